#include "WorkerThread.h"

#include <algorithm>
#include <iterator>

#include "WinShell.h"

bool WorkerEscPressed() { return GetAsyncKeyState(VK_ESCAPE) != 0; }

TWorkerThread::TWorkerThread(std::unique_ptr<TWorkerStatusView> View)
    : TThread(true), FView(std::move(View)) {
  SetFreeOnTerminate(false);
}

TWorkerThread::~TWorkerThread() = default;

void TWorkerThread::UpdateStatus() {
  if (!FView) return;
  TWorkerStatus s = StatusShown();
  s.Smp = Smp;
  s.Red = RedArray;
  FView->ShowStatus(s);
}

void TWorkerThread::BeginRun() {
  std::fill(std::begin(RedArray), std::end(RedArray), false);
  ShowProgress(0);
}

void TWorkerThread::ShowProgress(Integer Count) {
  Smp = Count;
  Synchronize(&TWorkerThread::UpdateStatus);
}

bool TWorkerThread::ProgressPoint(const TProgressSchedule& Schedule, Integer Count) {
  ShowProgress(Count);
  return Schedule.TestsEsc() && WorkerEscPressed();
}

void TWorkerThread::WaitForRun() {
  if (!Suspended() && !Finished()) WaitFor();
}
