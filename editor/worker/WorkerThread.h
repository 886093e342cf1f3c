// The base of a whole-file worker thread: created suspended and not freed on terminate (its
// creator fills the public th fields, resumes it, waits for it and frees it), a progress count
// Smp and per-channel red flags, UpdateStatus run on the user-interface thread through
// Synchronize, and the Esc test at progress points. A worker class adds its public fields,
// its Execute (the kernel's loop) and what its status shows.
//
// The status display is the dialog's: a TWorkerStatusView that the worker owns but whose
// controls stay the dialog's. Only UpdateStatus touches it, on the user-interface thread,
// while the run waits in Synchronize; the run writes what it shows only between such calls.
//
// A run reaches many thousands of progress points, more than a screen can show: the status
// goes to the screen at the run's start, then at most once per display interval, and once
// more at the run's end when a later point was not shown, so the last values always show.
#pragma once
#include <chrono>
#include <memory>

#include "Thread.h"
#include "WorkerProgress.h"

class TWorkerStatusView {
 public:
  virtual ~TWorkerStatusView() = default;
  // User-interface thread only.
  virtual void ShowStatus(const TWorkerStatus& Status) = 0;
};

// Esc is down now or was pressed since the last test (the asynchronous key state); the
// latch is cleared when a worker starts.
bool WorkerEscPressed();

// Tests that follow every progress point's status (and press Esc in one) show all of them;
// false restores the display interval.
void SetWorkerShowsEveryPointForTests(bool Every);

class TWorkerThread : public TThread {
 public:
  // A worker may exist without a display (a kernel test, a scan that shows nothing).
  explicit TWorkerThread(std::unique_ptr<TWorkerStatusView> View);
  ~TWorkerThread() override;

 protected:
  Integer Smp = 0;
  bool RedArray[kWorkerChannels] = {};

  // What UpdateStatus shows besides Smp and RedArray: the worker's preview flag, progress
  // prefix, channel selection and clip counts.
  virtual TWorkerStatus StatusShown() const = 0;

  // Run start: Smp 0, no channel red, one status call.
  void BeginRun();
  // Smp := Count and one status call.
  void ShowProgress(Integer Count);
  // A progress point of Schedule at Count: the status, then the Esc test when the schedule
  // has one. True when the run must stop.
  bool ProgressPoint(const TProgressSchedule& Schedule, Integer Count);
  // The red flags and counts as a TClipTally over the given counts.
  TClipTally Tally(Cardinal (&Counts)[kWorkerChannels]) { return TClipTally{Counts, RedArray}; }

  // Execute reads the derived object's fields: a derived destructor calls this first, so a
  // worker freed while it runs is waited for before its fields go.
  void WaitForRun();
  // The status of a point that was not shown yet, after Execute.
  void DoTerminate() override;

 private:
  void UpdateStatus();
  std::unique_ptr<TWorkerStatusView> FView;
  // Run thread only.
  std::chrono::steady_clock::time_point FLastShown;
  bool FShownInRun = false;
  bool FUnshown = false;
};
