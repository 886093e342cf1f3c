#include "EqThreadStatus.h"

#include <string>

#include "GraphCtrls.h"
#include "StdCtrls.h"
#include "WinShell.h"

void EqShowStatus(const TEqStatusView& view, bool doPrev, Integer smp, const bool (&doCh)[8],
                  const Cardinal (&clipCount)[8], const bool (&red)[8]) {
  view.ST->SetCaption(doPrev ? String("Playing.....") : "Processing Frame: " + std::to_string(smp));
  for (int c = 0; c < 8; ++c)
    if (doCh[c]) view.ChST[c]->SetCaption(std::to_string(clipCount[c]));  // Cardinal: never negative
  for (int c = 0; c < 8; ++c) view.ChST[c]->Repaint();
  // Never set back here: the dialog sets its indicators before a whole-file apply.
  for (int c = 0; c < 8; ++c)
    if (red[c]) {
      view.ChCI[c]->Brush()->SetColor(clRed);
      view.ChCI[c]->Repaint();
    }
}

bool EqEscPressed() { return GetAsyncKeyState(VK_ESCAPE) != 0; }
