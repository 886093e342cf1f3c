#include "EqThreadFields.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "WorkerStatusPanel.h"

namespace {

std::unique_ptr<TWorkerStatusView> EqStatusPanel(TStaticText* ST, TStaticText* const (&ChST)[kWorkerChannels],
                                                 TShape* const (&ChCI)[kWorkerChannels]) {
  return std::make_unique<TClipStatusPanel>(ST, ChST, ChCI);
}

}  // namespace

TEqThread::TEqThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt,
                     TStaticText* xCh3STxt, TStaticText* xCh4STxt, TStaticText* xCh5STxt,
                     TStaticText* xCh6STxt, TStaticText* xCh7STxt, TStaticText* xCh8STxt, TShape* xCh1CI,
                     TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI, TShape* xCh5CI, TShape* xCh6CI,
                     TShape* xCh7CI, TShape* xCh8CI)
    : TWorkerThread(EqStatusPanel(
          xPrgSTxt, {xCh1STxt, xCh2STxt, xCh3STxt, xCh4STxt, xCh5STxt, xCh6STxt, xCh7STxt, xCh8STxt},
          {xCh1CI, xCh2CI, xCh3CI, xCh4CI, xCh5CI, xCh6CI, xCh7CI, xCh8CI})) {}

TWorkerStatus TEqThread::StatusShown() const {
  TWorkerStatus s;
  s.DoPrev = thDoPrev;
  s.Prefix = "Processing Frame: ";
  s.DoCh = thDoCh;
  s.ClipCount = thClipCount;
  return s;
}

void TEqThread::Execute() {
  TEqRunHooks hooks;
  // The bank's run keeps its own schedule (blocks of 16 frames, every 50 in a preview, every
  // 1,000 otherwise) and red flags; the clip counts it adds to are this worker's own fields.
  hooks.Status = [this](const TEqRunStatus& s, const TEqRunFields&) {
    std::copy(std::begin(s.ChRed), std::end(s.ChRed), RedArray);
    ShowProgress(s.Smp);
  };
  hooks.EscPressed = WorkerEscPressed;
  ResultFlag() = RunBank(hooks);
}
