/*
 * Reports a worker's progress. ShowProgress stores the count and shows the status through
 * Synchronize, skipping points that come within one display interval of the last one shown.
 * DoTerminate shows a skipped last point. BeginRun opens each run: it clears the red flags and
 * forces the run's first point onto the screen.
 */
#include "WorkerThread.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "WinShell.h"

namespace {
// About one frame of a 60 Hz screen.
constexpr std::chrono::microseconds kStatusInterval{16667};
std::atomic<bool> gShowEveryPoint{false};
}  // namespace

bool WorkerEscPressed() { return GetAsyncKeyState(VK_ESCAPE) != 0; }

void SetWorkerShowsEveryPointForTests(bool Every) { gShowEveryPoint = Every; }

TWorkerThread::TWorkerThread(std::unique_ptr<TWorkerStatusView> View)
    : TThread(true), FView(std::move(View)) {
  SetFreeOnTerminate(false);
}

TWorkerThread::~TWorkerThread() = default;

void TWorkerThread::UpdateStatus() {
  if (!FView) return;
  TWorkerStatus s = StatusShown();
  // Smp and RedArray replace whatever StatusShown put in those fields.
  s.Smp = Smp;
  s.Red = RedArray;
  FView->ShowStatus(s);
}

void TWorkerThread::BeginRun() {
  std::fill(std::begin(RedArray), std::end(RedArray), false);
  FShownInRun = false;
  ShowProgress(0);
}

void TWorkerThread::ShowProgress(Integer Count) {
  Smp = Count;
  // Each status costs a round trip to the user-interface thread and a repaint there.
  const auto now = std::chrono::steady_clock::now();
  // With an instant repaint, points every 5 ms show at 0 ms and 20 ms, and the three between only
  // set FUnshown; gShowEveryPoint turns the skipping off.
  if (FShownInRun && now - FLastShown < kStatusInterval && !gShowEveryPoint.load(std::memory_order_relaxed)) {
    FUnshown = true;
    return;
  }
  FUnshown = false;
  FShownInRun = true;
  Synchronize(&TWorkerThread::UpdateStatus);
  FLastShown = std::chrono::steady_clock::now();
}

void TWorkerThread::DoTerminate() {
  if (FUnshown) {
    FUnshown = false;
    Synchronize(&TWorkerThread::UpdateStatus);
  }
  TThread::DoTerminate();
}

bool TWorkerThread::ProgressPoint(const TProgressSchedule& Schedule, Integer Count) {
  ShowProgress(Count);
  return Schedule.TestsEsc() && WorkerEscPressed();
}

void TWorkerThread::WaitForRun() {
  if (!Suspended() && !Finished()) WaitFor();
}
