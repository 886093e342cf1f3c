// The asynchronous Esc state: the latch, its clearing at a worker's start, and real key
// events of the X server reaching it while the user-interface thread is blocked.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "WinApi.h"

extern char** environ;

namespace {

class WinKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    KvInjectKey(VK_ESCAPE, false);
    GetAsyncKeyState(VK_ESCAPE);  // start from a cleared latch
  }
};

TEST_F(WinKeysTest, PressIsReportedOnceSinceTheLastCall) {
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  KvTestPressEscape();
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
}

TEST_F(WinKeysTest, HeldKeyStaysDown) {
  KvInjectKey(VK_ESCAPE, true);
  const SHORT first = GetAsyncKeyState(VK_ESCAPE);
  EXPECT_NE(first, 0);
  EXPECT_EQ(static_cast<std::uint16_t>(first), 0x8001u);
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8000u);
  KvInjectKey(VK_ESCAPE, false);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

// Polls Esc as the workers do at their progress points.
class EscPoller : public TThread {
 public:
  explicit EscPoller(int pollMs) : TThread(true), FPollMs(pollMs) {}
  SHORT FirstState = 0;

 protected:
  void Execute() override {
    FirstState = GetAsyncKeyState(VK_ESCAPE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FPollMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (GetAsyncKeyState(VK_ESCAPE) != 0) {
        SetReturnValue(1);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  int FPollMs;
};

TEST_F(WinKeysTest, AnEscBeforeAWorkerStartsDoesNotStopIt) {
  KvTestPressEscape();  // the Esc that closed a dialog
  EscPoller worker(0);
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(worker.FirstState, 0);
}

// The later workers of a run (a preview's next chunk) keep a press made since the last
// test; the scope ends with its object, nested scopes included.
TEST_F(WinKeysTest, AWorkerThatContinuesARunKeepsAPressSinceTheLastTest) {
  struct Case {
    bool keep, nested;
    SHORT seen;
  };
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 1}}) {
    SCOPED_TRACE(c.keep);
    KvTestPressEscape();
    EscPoller worker(0);
    {
      std::optional<TKeepKeyLatch> keep;
      if (c.keep) keep.emplace();
      if (c.nested) TKeepKeyLatch inner;
      EXPECT_EQ(KvKeyLatchKept(), c.keep);
      worker.Resume();
    }
    worker.WaitFor();
    EXPECT_EQ(worker.FirstState, c.seen);
    EXPECT_FALSE(KvKeyLatchKept());
  }
}

TEST_F(WinKeysTest, EscFromTheXServerReachesAWorkerWhileTheCreatorWaits) {
  // A real press reaches every program on the display: only on one of the test's own.
  if (!std::getenv("KV_OWN_DISPLAY")) GTEST_SKIP() << "needs an X display of its own (its .x11 run)";
  ASSERT_TRUE(KvKeyWatcherRunning()) << "XInput2 raw key events are not available";
  EscPoller worker(20000);
  worker.Resume();
  // Another thread presses Esc through the X server; this thread stays blocked in WaitFor.
  std::thread presser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char prog[] = "xdotool", key[] = "key", esc[] = "Escape";
    char* argv[] = {prog, key, esc, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  });
  EXPECT_EQ(worker.WaitFor(), 1);
  presser.join();
  // The watcher stops at finalisation and starts again with the platform.
  PlatformFinalize();
  EXPECT_FALSE(KvKeyWatcherRunning());
  PlatformInitialize();
  EXPECT_TRUE(KvKeyWatcherRunning());
}

}  // namespace
