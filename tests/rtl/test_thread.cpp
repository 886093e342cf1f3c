// TThread and the queue of synchronized calls. The gtest main thread plays the
// user-interface thread.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Thread.h"
#include "FalseWarnings.h"

namespace {

class ThreadTest : public ::testing::Test {
 protected:
  // Marks the gtest main thread as the user-interface thread once for the suite, so IsMainThread
  // and the serving of synchronized calls refer to it.
  static void SetUpTestSuite() { SetMainThread(); }
};

// A worker whose run is a function given by the test.
class FnThread : public TThread {
 public:
  // The base is always built suspended and resumed only in this body, after FBody exists, so the
  // run cannot start before its body is set.
  explicit FnThread(std::function<void(FnThread&)> body, bool suspended = true)
      : TThread(true), FBody(std::move(body)) {
    if (!suspended) Resume();
  }
  // Waits only for a started thread; WaitFor on a never-resumed one throws, as a later test shows.
  ~FnThread() override {
    if (!Suspended()) WaitFor();  // the body captures the test's locals
  }
  using TThread::SetReturnValue;
  using TThread::Synchronize;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(FnThread&)> FBody;
};

// Serves synchronized calls until done() holds; fails after a generous time instead of
// hanging the run.
bool ServeUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps only when nothing was served, so a busy queue is drained without pause.
    if (ServeSynchronized() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// 200 calls are served on the main thread while it is blocked in WaitFor, so WaitFor itself must
// run queued calls. They arrive in posting order, and the value set by SetReturnValue comes back
// from WaitFor.
TEST_F(ThreadTest, WorkerReportsThroughSynchronizeWhileCreatorWaits) {
  // The worker pattern of the programs: created suspended, filled, resumed, waited for.
  int shown = 0;  // touched only on the user-interface thread
  std::vector<int> seen;
  bool allOnMain = true;
  FnThread worker([&](FnThread& self) {
    for (int i = 1; i <= 200; ++i)
      self.Synchronize([&, i] {
        allOnMain = allOnMain && IsMainThread();
        shown = i;
        seen.push_back(i);
      });
    self.SetReturnValue(77);
  });
  EXPECT_TRUE(worker.Suspended());
  // A suspended thread already has its own id and a handle, before any Resume.
  EXPECT_NE(worker.ThreadID(), 0u);
  EXPECT_NE(worker.ThreadID(), GetCurrentThreadId());
  EXPECT_NE(worker.Handle(), nullptr);
  worker.Resume();
  EXPECT_EQ(worker.WaitFor(), 77);
  EXPECT_TRUE(worker.Finished());
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(shown, 200);
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
}

class ReportingWorker : public TThread {
 public:
  ReportingWorker() : TThread(true) {}
  int Updates = 0;
  bool OnMain = true;

 protected:
  void Execute() override {
    // The member-function form; both calls run UpdateStatus on the main thread while the test
    // waits.
    Synchronize(&ReportingWorker::UpdateStatus);
    Synchronize(&ReportingWorker::UpdateStatus);
  }

 private:
  void UpdateStatus() {
    ++Updates;
    OnMain = OnMain && IsMainThread();
  }
};

TEST_F(ThreadTest, MemberFunctionFormRunsOnTheUserInterfaceThread) {
  ReportingWorker w;
  w.Resume();
  w.WaitFor();
  EXPECT_EQ(w.Updates, 2);
  EXPECT_TRUE(w.OnMain);
}

TEST_F(ThreadTest, SynchronizedCallMayStartAndWaitForAnInnerWorker) {
  // A refill (synchronized call) runs a preview worker and waits for it; the inner wait
  // must serve the inner worker's own reports or both threads would hang.
  std::vector<std::string> log;
  FnThread outer([&](FnThread& self) {
    self.Synchronize([&] {
      log.push_back("outer call begins");
      FnThread inner([&](FnThread& in) {
        for (int i = 0; i < 3; ++i) in.Synchronize([&, i] { log.push_back("inner " + std::to_string(i)); });
        in.SetReturnValue(5);
      });
      inner.Resume();
      // This wait runs inside a call being served on the main thread, while the outer worker is
      // still blocked in its first Synchronize.
      int r = inner.WaitFor();
      log.push_back("inner returned " + std::to_string(r));
    });
    KV_FALSE_WARNINGS_BEGIN(BOUNDS)
    self.Synchronize([&] { log.push_back("outer second call"); });
    KV_FALSE_WARNINGS_END
  });
  outer.Resume();
  outer.WaitFor();
  const std::vector<std::string> expected = {"outer call begins", "inner 0", "inner 1", "inner 2",
                                             "inner returned 5", "outer second call"};
  // The inner calls run between the start and the end of the outer call, and the outer second call
  // runs only afterwards.
  EXPECT_EQ(log, expected);
}

// The exception comes back to the worker's Synchronize with its type intact. The worker catches it
// there, so nothing escapes Execute and FatalException stays null.
TEST_F(ThreadTest, ExceptionOfASynchronizedCallReachesTheCaller) {
  std::string caught;
  bool typeKept = false;
  FnThread worker([&](FnThread& self) {
    try {
      self.Synchronize([] { throw EConvertError("'x' is not a valid integer value"); });
    } catch (const EConvertError& e) {
      typeKept = true;
      caught = e.Message();
    } catch (...) {
      caught = "wrong type";
    }
    // The queue still works after a failed call.
    self.Synchronize([&] { caught += " / next call ran"; });
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(typeKept);
  EXPECT_EQ(caught, "'x' is not a valid integer value / next call ran");
  EXPECT_EQ(worker.FatalException(), nullptr);
}

// An exception leaving Execute is stored rather than ending the process, and rethrowing it gives
// the original type.
TEST_F(ThreadTest, ExceptionEscapingExecuteIsKeptNotFatal) {
  FnThread worker([](FnThread&) { throw EReadError("Stream read error"); });
  worker.Resume();
  worker.WaitFor();
  ASSERT_NE(worker.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(worker.FatalException()), EReadError);
}

// Counts its live copies and records where the last one died.
struct CaptureProbe {
  // Copies share these counters, and the test swaps in its own so it can read them after the probe
  // is gone.
  std::shared_ptr<std::atomic<int>> destroyedOnMain = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> destroyedElsewhere = std::make_shared<std::atomic<int>>(0);
  bool armed = true;
  CaptureProbe() = default;
  CaptureProbe(const CaptureProbe& o) = default;
  CaptureProbe(CaptureProbe&& o) noexcept
      : destroyedOnMain(o.destroyedOnMain), destroyedElsewhere(o.destroyedElsewhere), armed(o.armed) {
    o.armed = false;  // a moved-from probe holds nothing
  }
  // Only an armed copy counts, so moves add nothing, and the count goes to the thread that ran the
  // destructor.
  ~CaptureProbe() {
    if (!armed) return;
    (IsMainThread() ? *destroyedOnMain : *destroyedElsewhere) += 1;
  }
};

// The queued lambda holds the only armed probe. By the time SynchronizeCall returns in the worker,
// the lambda has already been destroyed on the main thread, so the worker reads 1.
TEST_F(ThreadTest, QueuedCallIsDestroyedOnTheUserInterfaceThreadBeforeTheCallerGoesOn) {
  auto onMain = std::make_shared<std::atomic<int>>(0);
  auto elsewhere = std::make_shared<std::atomic<int>>(0);
  int onMainWhenReleased = -1;
  FnThread worker([&](FnThread&) {
    CaptureProbe probe;
    probe.destroyedOnMain = onMain;
    probe.destroyedElsewhere = elsewhere;
    SynchronizeCall([p = std::move(probe)] { (void)p; });
    onMainWhenReleased = onMain->load();
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(onMainWhenReleased, 1);
  EXPECT_EQ(elsewhere->load(), 0);
}

// On the main thread the call runs at once, even when nested, and nothing is queued, so a later
// serve finds no calls.
TEST_F(ThreadTest, SynchronizeOnTheUserInterfaceThreadRunsAtOnce) {
  int depth = 0;
  SynchronizeCall([&] {
    ++depth;
    SynchronizeCall([&] { ++depth; });
  });
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(ServeSynchronized(), 0);
}

// Calls from different workers may interleave, but each worker's 50 calls must run in its own
// order.
TEST_F(ThreadTest, SeveralWorkersKeepTheirOwnOrder) {
  constexpr int kWorkers = 4, kCalls = 50;
  std::vector<std::vector<int>> seen(kWorkers);
  std::vector<std::unique_ptr<FnThread>> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.push_back(std::make_unique<FnThread>([&, w](FnThread& self) {
      for (int i = 0; i < kCalls; ++i)
        self.Synchronize([&, w, i] { seen[static_cast<std::size_t>(w)].push_back(i); });
    }));
  for (auto& w : workers) w->Resume();
  for (auto& w : workers) w->WaitFor();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)], i);
  }
}

// A thread that is never resumed is destroyed without running its body.
TEST_F(ThreadTest, NeverStartedThreadIsDestroyedWithoutRunning) {
  std::atomic<bool> ran{false};
  {
    FnThread worker([&](FnThread&) { ran = true; });
    EXPECT_TRUE(worker.Suspended());
    EXPECT_FALSE(worker.Finished());
    EXPECT_THROW(worker.WaitFor(), EThread);  // would wait forever
  }
  EXPECT_FALSE(ran.load());
}

// Runs until asked to stop; its destructor stops it, since its members go first.
class LoopUntilTerminated : public TThread {
 public:
  // Created running rather than suspended. AfterConstruction is called once FLoops is bound, and
  // the test expects the thread running without a Resume.
  explicit LoopUntilTerminated(std::atomic<int>& loops) : TThread(false), FLoops(loops) {
    AfterConstruction();
  }
  // Without Terminate the loop never ends and this wait would hang.
  ~LoopUntilTerminated() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      ++FLoops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SetReturnValue(FLoops.load());
  }

 private:
  std::atomic<int>& FLoops;
};

TEST_F(ThreadTest, TerminateAsksTheRunToStop) {
  std::atomic<int> loops{0};
  LoopUntilTerminated worker(loops);
  EXPECT_FALSE(worker.Suspended());
  while (loops.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(worker.Terminated());
  EXPECT_FALSE(worker.Finished());
  worker.Terminate();
  EXPECT_TRUE(worker.Terminated());
  EXPECT_GE(worker.WaitFor(), 3);
  EXPECT_EQ(worker.WaitFor(), loops.load()) << "waiting again returns at once";
}

// The destructor raises a flag so the test can see FreeOnTerminate deleting the thread.
class SelfFreeingThread : public TThread {
 public:
  explicit SelfFreeingThread(std::atomic<bool>& gone) : TThread(true), FGone(gone) {
    SetFreeOnTerminate(true);
  }
  ~SelfFreeingThread() override { FGone = true; }

 protected:
  void Execute() override {}

 private:
  std::atomic<bool>& FGone;
};

TEST_F(ThreadTest, FreeOnTerminateRunsOnTerminateOnTheUserInterfaceThreadThenFreesItself) {
  std::atomic<bool> gone{false};
  bool terminatedOnMain = false;
  TObject* sender = nullptr;
  auto* t = new SelfFreeingThread(gone);
  t->OnTerminate = [&](TObject* s) {
    sender = s;
    terminatedOnMain = IsMainThread();
  };
  // t deletes itself after it finishes, so the pointer is kept as a plain value for comparison
  // only.
  TObject* expectedSender = t;
  t->Resume();
  // The main thread must keep serving the queue until the destructor has run, and OnTerminate must
  // be among the calls it serves.
  ASSERT_TRUE(ServeUntil([&] { return gone.load(); }));
  EXPECT_TRUE(terminatedOnMain);
  EXPECT_EQ(sender, expectedSender);
}

// The hook runs once, on the thread calling Resume and before Execute, so the worker already sees
// 1.
TEST_F(ThreadTest, StartHookRunsOnTheStartingThreadBeforeTheWorker) {
  std::atomic<int> hookCalls{0};
  std::atomic<bool> hookOnMain{false};
  SetThreadStartHook([&] {
    hookOnMain = IsMainThread();
    ++hookCalls;
  });
  int seenByWorker = -1;
  FnThread worker([&](FnThread&) { seenByWorker = hookCalls.load(); });
  worker.Resume();
  worker.Resume();  // already started: nothing
  worker.WaitFor();
  // The hook is process-wide, so it is cleared before the test ends.
  SetThreadStartHook(nullptr);
  EXPECT_EQ(hookCalls.load(), 1);
  EXPECT_TRUE(hookOnMain.load());
  EXPECT_EQ(seenByWorker, 1);
}

// Five queued calls should fire the wake hook five times, once for each call.
TEST_F(ThreadTest, WakeHookFiresForEveryQueuedCall) {
  std::atomic<int> wakes{0};
  SetSynchronizeWakeHook([&] { ++wakes; });
  FnThread worker([](FnThread& self) {
    for (int i = 0; i < 5; ++i) self.Synchronize([] {});
  });
  worker.Resume();
  worker.WaitFor();
  SetSynchronizeWakeHook(nullptr);
  EXPECT_EQ(wakes.load(), 5);
}

TEST_F(ThreadTest, PriorityIsAdviceThatNeverFails) {
  // Lowering works without privileges, so it can be checked; raising may be refused.
  int niceSeen = 0;
  const int base = getpriority(PRIO_PROCESS, 0);
  FnThread low([&](FnThread& self) { niceSeen = getpriority(PRIO_PROCESS, self.ThreadID()); });
  low.SetPriority(tpIdle);
  low.Resume();
  low.WaitFor();
  // tpIdle adds 19 to the process's nice value, capped at 19, so a base of 0 gives 19.
  EXPECT_EQ(niceSeen, std::min(base + 19, 19));
  EXPECT_EQ(low.Priority(), tpIdle);

  // Raising may be refused, yet WaitFor must not throw and Priority reports the requested level.
  for (TThreadPriority p : {tpNormal, tpHigher, tpHighest, tpTimeCritical}) {
    // go keeps the thread alive so the second SetPriority reaches a running thread.
    std::atomic<bool> go{false};
    FnThread t([&](FnThread&) {
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.SetPriority(p);
    t.Resume();
    t.SetPriority(p);  // while running as well
    go = true;
    EXPECT_NO_THROW(t.WaitFor());
    EXPECT_EQ(t.Priority(), p);
  }
}

TEST_F(ThreadTest, AThreadCannotWaitForItself) {
  bool refused = false;
  FnThread worker([&](FnThread& self) {
    try {
      // Waiting for itself throws EThread instead of deadlocking.
      self.WaitFor();
    } catch (const EThread&) {
      refused = true;
    }
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(refused);
}


class CountingRun : public TThread {
 public:
  CountingRun() : TThread(true) {}
  ~CountingRun() override { WaitFor(); }
  std::atomic<int> Runs{0};

 protected:
  void Execute() override {
    ++Runs;
    // Returns 1 when Execute sees the stop request already set.
    SetReturnValue(Terminated() ? 1 : 0);
  }
};

TEST_F(ThreadTest, AThreadTerminatedBeforeItRunsStillRunsAndEnds) {
  // Terminate before Resume does not skip the run: across twenty rounds, Execute runs exactly once
  // each time and sees Terminated.
  for (int i = 0; i < 20; ++i) {
    CountingRun worker;
    worker.Terminate();
    worker.Resume();
    EXPECT_EQ(worker.WaitFor(), 1) << "Execute runs once and sees Terminated";
    EXPECT_EQ(worker.Runs.load(), 1);
  }
}

// The threads a stretch run had, and whether every byte of [0, Bytes) was taken once.
struct TStretchRun {
  std::set<std::thread::id> Threads;
  bool EachByteOnce = true;
};

// Hands Bytes out through RunInStretches in 4096-byte units and counts how often each unit is
// taken. The lock guards the thread set and the counts, since the callback runs on several
// threads.
TStretchRun RunStretches(std::size_t Bytes) {
  TStretchRun r;
  // One slot per 4096 bytes; Bytes is kept a multiple of 4096 so no tail goes unchecked.
  std::vector<int> taken(Bytes / 4096);
  std::mutex lock;
  RunInStretches(Bytes, 4096, 16, [&](std::size_t From, std::size_t To) {
    std::lock_guard<std::mutex> guard(lock);
    r.Threads.insert(std::this_thread::get_id());
    // From and To are treated as multiples of 4096, so division maps a stretch onto whole slots.
    for (std::size_t p = From / 4096; p < To / 4096; ++p) ++taken[p];
  });
  for (int t : taken) r.EachByteOnce = r.EachByteOnce && t == 1;
  return r;
}

// Teams are sized by the processors this process may run on, not by the machine's: limited to
// one processor (as taskset limits it), a stretch run starts no helper.
TEST(ThreadTeams, AreSizedByTheProcessorsTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor: nothing to limit";
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  // Pins the calling thread to the first allowed processor, then restores the full set before any
  // expectation is checked.
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned limited = UsableProcessors();
  // 8 << 20 bytes is 2048 units of 4096.
  const TStretchRun r = RunStretches(std::size_t{8} << 20);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(limited, 1u);
  EXPECT_EQ(r.Threads.size(), 1u);
  EXPECT_TRUE(r.EachByteOnce);
  // With the full set back, UsableProcessors reports it again, so the count is not fixed at the
  // limited value.
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
}

// Helpers the system cannot start leave their stretches to the calling thread: every byte is
// still taken once, by as many threads as could start.
TEST(ThreadTeams, StretchesNoHelperCouldStartForRunOnTheCallingThread) {
  if (UsableProcessors() < 3) GTEST_SKIP() << "too few processors for a team of three";
  for (int allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    // Lets only the given number of helper starts succeed until (0, 0) restores normal starts. The
    // thread count then includes the calling thread.
    FailTeamThreadStartsForTests(allowed, -1);
    const TStretchRun r = RunStretches(std::size_t{8} << 20);
    FailTeamThreadStartsForTests(0, 0);
    EXPECT_EQ(r.Threads.size(), static_cast<std::size_t>(allowed + 1));
    EXPECT_TRUE(r.EachByteOnce);
  }
}

}  // namespace
