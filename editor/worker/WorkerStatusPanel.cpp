/*
 * Copies the dialog's control pointers once and, for each status, sets the progress text and the
 * counts of the channels that take part, repaints every count text and turns each flagged
 * indicator red.
 */
#include "WorkerStatusPanel.h"

#include <algorithm>
#include <iterator>

#include "GraphCtrls.h"
#include "StdCtrls.h"

TClipStatusPanel::TClipStatusPanel(TStaticText* xPrgSTxt, TStaticText* const (&xChSTxt)[kWorkerChannels],
                                   TShape* const (&xChCI)[kWorkerChannels])
    : ST(xPrgSTxt) {
  std::copy(std::begin(xChSTxt), std::end(xChSTxt), ChST);
  std::copy(std::begin(xChCI), std::end(xChCI), ChCI);
}

void TClipStatusPanel::ShowStatus(const TWorkerStatus& Status) {
  ST->SetCaption(WorkerProgressText(Status));
  // A null DoCh or ClipCount leaves every count text as it was.
  for (int c = 0; c < kWorkerChannels; ++c)
    if (Status.DoCh && Status.ClipCount && Status.DoCh[c])
      ChST[c]->SetCaption(WorkerClipText(Status.ClipCount[c]));
  for (TStaticText* t : ChST) t->Repaint();
  for (int c = 0; c < kWorkerChannels; ++c)
    if (Status.Red && Status.Red[c]) {
      ChCI[c]->Brush()->SetColor(clRed);
      ChCI[c]->Repaint();
    }
}
