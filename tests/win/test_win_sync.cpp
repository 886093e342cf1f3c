// Events, waits and thread handles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WinApi.h"

namespace {

// Fixture that records each event made through NewEvent and closes them all at teardown.
class WinSyncTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void TearDown() override {
    for (HANDLE h : FEvents) CloseHandle(h);
  }
  HANDLE NewEvent(bool manual, bool initial) {
    HANDLE h = CreateEvent(nullptr, manual ? TRUE : FALSE, initial ? TRUE : FALSE, nullptr);
    // EXPECT_NE records a failure but still returns, so a null handle reaches the caller.
    EXPECT_NE(h, nullptr);
    FEvents.push_back(h);
    return h;
  }

 private:
  std::vector<HANDLE> FEvents;
};

// Table of the two reset modes and the two initial states; each case makes two zero-time-out
// waits, then a set and a reset.
TEST_F(WinSyncTest, ResetModesAndInitialState) {
  struct Case {
    bool manual, initial;
    DWORD first, second;  // results of two waits with no time-out
  };
  const Case cases[] = {
      {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},  // auto reset: one wait takes the signal
      {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},  // manual: stays set
      {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "manual " << c.manual << " initial " << c.initial);
    HANDLE e = NewEvent(c.manual, c.initial);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.second);
    // Whatever the mode, a set makes the next wait succeed and a reset makes it time out.
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  }
}

TEST_F(WinSyncTest, WaitAnyReportsTheLowestSignaledIndexAndTakesOnlyThatSignal) {
  std::vector<HANDLE> h;
  for (int i = 0; i < 4; ++i) h.push_back(NewEvent(false, false));
  SetEvent(h[3]);
  SetEvent(h[1]);
  // With events 1 and 3 set, wait-any reports the lowest index and consumes only that auto-reset
  // signal, so the next call finds event 3; after that the third call times out after 20 ms.
  EXPECT_EQ(WaitForMultipleObjects(4, h.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(4, h.data(), FALSE, 0), WAIT_OBJECT_0 + 3);
  EXPECT_EQ(WaitForMultipleObjects(4, h.data(), FALSE, 20), WAIT_TIMEOUT);
}

TEST_F(WinSyncTest, WaitAllTakesNothingUntilEveryObjectIsSignaled) {
  HANDLE a = NewEvent(false, true);
  HANDLE b = NewEvent(false, false);
  HANDLE m = NewEvent(true, true);
  HANDLE h[] = {a, b, m};
  // b is unset, so the wait-all times out and must not consume a's auto-reset signal.
  EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a failed wait-all must leave a's signal";
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  // After a successful wait-all, the auto-reset events a and b are consumed while the manual-reset
  // m stays set.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
}

TEST_F(WinSyncTest, WaitAllCompletesWhenTheLastEventIsSetFromAnotherThread) {
  HANDLE h[] = {NewEvent(false, false), NewEvent(false, false), NewEvent(true, false)};
  // Sets the three events 5 ms apart; the infinite wait-all may return only after the third one.
  std::thread setter([&] {
    for (HANDLE e : h) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      SetEvent(e);
    }
  });
  EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST_F(WinSyncTest, TimeOutElapsesWithoutASignal) {
  HANDLE e = NewEvent(true, false);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
  // A time-out must not end early: at least 50 ms must pass on the steady clock.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
}

TEST_F(WinSyncTest, SignalFromAnotherThreadWakesAnInfiniteWait) {
  HANDLE e = NewEvent(false, false);
  HANDLE stop = NewEvent(true, false);
  HANDLE h[] = {e, stop};
  std::thread t([&] { SetEvent(stop); });
  // The stop event is at index 1, so a SetEvent from another thread must wake the infinite
  // wait-any with WAIT_OBJECT_0 + 1.
  EXPECT_EQ(WaitForMultipleObjects(2, h, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  t.join();
}

TEST_F(WinSyncTest, SixtyFourObjectsAreTheLimit) {
  std::vector<HANDLE> h;
  // Makes 65 events so that one beyond the limit exists; 64 handles work, while 65 or 0 handles
  // give WAIT_FAILED.
  for (int i = 0; i < 65; ++i) h.push_back(NewEvent(false, false));
  SetEvent(h[63]);
  EXPECT_EQ(WaitForMultipleObjects(64, h.data(), FALSE, 0), WAIT_OBJECT_0 + 63);
  EXPECT_EQ(WaitForMultipleObjects(65, h.data(), FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, h.data(), FALSE, 0), WAIT_FAILED);
}

TEST_F(WinSyncTest, ClosedOrUnknownHandlesFail) {
  // Made directly rather than through NewEvent, so that teardown does not close it a second time.
  HANDLE e = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(e));
  EXPECT_FALSE(SetEvent(nullptr));
  HANDLE fresh = NewEvent(false, false);
  // Handle values are never reused, so the closed e cannot alias a later event.
  EXPECT_NE(fresh, e) << "a handle value is never given out twice";
}

// A worker for handle tests: waits for an event, then ends with a value.
class GateThread : public TThread {
 public:
  // The thread is created suspended, so its exit code can be read before Resume.
  GateThread(HANDLE gate, Integer result) : TThread(true), FGate(gate), FResult(result) {}

 protected:
  void Execute() override {
    // Blocks on the gate, so the thread stays active until the test sets it, then ends with
    // FResult as its exit code.
    WaitForSingleObject(FGate, INFINITE);
    SetReturnValue(FResult);
  }

 private:
  HANDLE FGate;
  Integer FResult;
};

TEST_F(WinSyncTest, ThreadHandleIsWaitableAndReportsItsExitCode) {
  HANDLE gate = NewEvent(true, false);
  GateThread t(gate, 1234);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t.Handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE) << "suspended counts as active";
  t.Resume();
  EXPECT_EQ(WaitForSingleObject(t.Handle(), 20), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeThread(t.Handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE both[] = {t.Handle(), gate};
  SetEvent(gate);
  // The thread handle becomes signalled once the thread has ended, so waiting on it together with
  // the gate returns only after Execute is done.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t.Handle(), &code));
  EXPECT_EQ(code, 1234u);
  // The handle belongs to the thread object, so CloseHandle fails; a thread handle is not an
  // event, and an event has no exit code.
  EXPECT_FALSE(CloseHandle(t.Handle())) << "the thread object owns its handle";
  EXPECT_FALSE(SetEvent(t.Handle()));
  EXPECT_FALSE(GetExitCodeThread(gate, &code));
}

class NotifyLikeThread : public TThread {
 public:
  // As a notification thread: waits for position events or stop, reports synchronized.
  NotifyLikeThread(std::vector<HANDLE> events, std::vector<int>& reached)
      : TThread(true), FEvents(std::move(events)), FReached(reached) {}

 protected:
  // Loops until Terminated; each wake-up on a position event reports its index, and a wake-up on
  // the stop event only rechecks Terminated.
  void Execute() override {
    const DWORD n = static_cast<DWORD>(FEvents.size());
    while (!Terminated()) {
      DWORD r = WaitForMultipleObjects(n, FEvents.data(), FALSE, INFINITE);
      // The stop event is last, at index n - 1, so with three events the results 0 and 1 are
      // positions and 2 is the stop; WAIT_FAILED is also above the bound and is ignored.
      if (r < WAIT_OBJECT_0 + n - 1) {
        int index = static_cast<int>(r - WAIT_OBJECT_0);
        // Synchronize blocks until the test thread serves it, so FReached is only changed on the
        // test thread.
        Synchronize([this, index] { FReached.push_back(index); });
      }
    }
  }

 private:
  std::vector<HANDLE> FEvents;  // the positions, the stop event last
  std::vector<int>& FReached;
};

TEST_F(WinSyncTest, NotificationThreadDeliversPositionsAndStopsOnItsStopEvent) {
  std::vector<HANDLE> events = {NewEvent(false, false), NewEvent(false, false), NewEvent(true, false)};
  std::vector<int> reached;
  NotifyLikeThread t(events, reached);
  t.Resume();
  // Each event is set only after the previous report has arrived, so the auto-reset event 0 is
  // never set twice before its signal is taken.
  for (int i : {0, 1, 0}) {
    const std::size_t before = reached.size();
    SetEvent(events[static_cast<std::size_t>(i)]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reached.size() == before && std::chrono::steady_clock::now() < deadline) ServeSynchronized();
  }
  // Terminate comes before the stop event, so the woken loop sees Terminated and exits.
  t.Terminate();
  SetEvent(events[2]);
  // Teardown: pump until the thread has left any synchronized call.
  DWORD code = STILL_ACTIVE;
  while (GetExitCodeThread(t.Handle(), &code) && code == STILL_ACTIVE) ServeSynchronized();
  EXPECT_EQ(reached, (std::vector<int>{0, 1, 0}));
}

// A WaitFor on the user-interface thread serves Synchronize calls, without which the worker could
// never finish, but it leaves posted messages queued for DispatchPosted.
TEST_F(WinSyncTest, WaitForOnTheUserInterfaceThreadServesSynchronizedCallsButNoMessages) {
  int dispatched = 0;
  HWND wnd = AllocateHandle([&](TMessage&) { ++dispatched; });
  ASSERT_TRUE(PostMessage(wnd, MM_WOM_DONE, 0, 0));
  bool reported = false;
  class Reporter : public TThread {
   public:
    explicit Reporter(bool& flag) : TThread(true), FFlag(flag) {}

   protected:
    void Execute() override {
      Synchronize([this] { FFlag = true; });
    }

   private:
    bool& FFlag;
  } worker(reported);
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(reported);
  EXPECT_EQ(dispatched, 0);
  EXPECT_TRUE(PostedPending());
  EXPECT_EQ(DispatchPosted(), 1);
  EXPECT_EQ(dispatched, 1);
  ReleaseHandle(wnd);
}

}  // namespace
