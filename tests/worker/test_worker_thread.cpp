// The thread base with a status view that records each call: the status runs on the
// user-interface thread while the run waits, the run's start clears the red flags, the Esc
// test follows the schedule, and a worker freed while it runs is waited for first.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WinApi.h"
#include "WorkerThread.h"

namespace {

struct TShown {
  std::string progress;
  Cardinal count0 = 0;
  bool red0 = false;
  bool onMainThread = false;
};

class TRecordingView : public TWorkerStatusView {
 public:
  explicit TRecordingView(std::vector<TShown>& Log, std::function<void()> OnCall = {})
      : FLog(Log), FOnCall(std::move(OnCall)) {}
  void ShowStatus(const TWorkerStatus& s) override {
    FLog.push_back({WorkerProgressText(s), s.ClipCount[0], s.Red[0], IsMainThread()});
    if (FOnCall) FOnCall();
  }

 private:
  std::vector<TShown>& FLog;
  std::function<void()> FOnCall;
};

// A worker of the usual shape: frames counted from 1, a clip on channel 1 at frame thClipAt, a
// progress point every 4,000 frames.
class TCountingWorker : public TWorkerThread {
 public:
  TCountingWorker(std::unique_ptr<TWorkerStatusView> View, Integer Frames, bool Preview)
      : TWorkerThread(std::move(View)), thFrames(Frames), thDoPrev(Preview) {}
  ~TCountingWorker() override { WaitForRun(); }

  Integer thFrames;
  bool thDoPrev;
  bool thDoCh[kWorkerChannels] = {true};
  Cardinal thClipCount[kWorkerChannels] = {};
  bool thDone = false;
  Integer thLastFrame = 0;
  Integer thClipAt = 3;
  std::atomic<bool>* Gate = nullptr;  // the run waits here before its first frame

 protected:
  TWorkerStatus StatusShown() const override {
    TWorkerStatus s;
    s.DoPrev = thDoPrev;
    s.Prefix = "Processing Sample: ";
    s.DoCh = thDoCh;
    s.ClipCount = thClipCount;
    return s;
  }
  void Execute() override {
    BeginRun();
    while (Gate != nullptr && !Gate->load()) std::this_thread::yield();
    const TProgressSchedule schedule = TProgressSchedule::EffectFrames(thDoPrev);
    TClipTally tally = Tally(thClipCount);
    for (Integer f = 1; f <= thFrames; ++f) {
      thLastFrame = f;
      if (f == thClipAt) tally.Clip(0);
      if (schedule.IsPoint(f) && ProgressPoint(schedule, f)) return;
    }
    thDone = true;
  }
};

class WorkerThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    KvInjectKey(VK_ESCAPE, false);
    GetAsyncKeyState(VK_ESCAPE);
    SetWorkerShowsEveryPointForTests(true);
  }
  void TearDown() override { SetWorkerShowsEveryPointForTests(false); }
  std::vector<TShown> Log;
};

TEST_F(WorkerThreadTest, StatusRunsOnTheUserInterfaceThreadAtStartAndEveryPoint) {
  TCountingWorker w(std::make_unique<TRecordingView>(Log), 8000, false);
  w.thClipCount[0] = 7;  // counts go on from the creator's values
  EXPECT_TRUE(w.Suspended());
  EXPECT_FALSE(w.FreeOnTerminate());
  w.Resume();
  w.WaitFor();
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(Log[0].progress, "Processing Sample: 0");
  EXPECT_FALSE(Log[0].red0);
  EXPECT_EQ(Log[1].progress, "Processing Sample: 4000");
  EXPECT_EQ(Log[2].progress, "Processing Sample: 8000");
  EXPECT_EQ(Log[2].count0, 8u);
  EXPECT_TRUE(Log[2].red0);
  for (const TShown& s : Log) EXPECT_TRUE(s.onMainThread);
  EXPECT_TRUE(w.thDone);
}

// At the screen's pace: the start shows, most of the points in between do not, and the end
// shows the last point's count and the clips counted up to it.
TEST_F(WorkerThreadTest, AFastRunShowsItsStartAndItsLastValues) {
  SetWorkerShowsEveryPointForTests(false);
  constexpr Integer kFrames = 4000 * 500;
  TCountingWorker w(std::make_unique<TRecordingView>(Log), kFrames, false);
  w.thClipAt = kFrames;  // after every point but the last
  w.Resume();
  w.WaitFor();
  ASSERT_GE(Log.size(), 2u);
  EXPECT_LT(Log.size(), 501u);
  EXPECT_EQ(Log.front().progress, "Processing Sample: 0");
  EXPECT_EQ(Log.back().progress, "Processing Sample: " + std::to_string(kFrames));
  EXPECT_EQ(Log.back().count0, 1u);
  EXPECT_TRUE(Log.back().red0);
  for (const TShown& s : Log) EXPECT_TRUE(s.onMainThread);
}

TEST_F(WorkerThreadTest, EscStopsAnApplyAtTheNextPointButNotAPreview) {
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    Log.clear();
    // Esc pressed while the first point's status shows.
    TCountingWorker w(std::make_unique<TRecordingView>(Log,
                                                       [this] {
                                                         if (Log.size() == 2) KvTestPressEscape();
                                                       }),
                      12000, preview);
    w.Resume();
    w.WaitFor();
    EXPECT_EQ(w.thDone, preview);
    EXPECT_EQ(w.thLastFrame, preview ? 12000 : 4000);
    EXPECT_EQ(Log.back().progress, preview ? "Playing....." : "Processing Sample: 4000");
    GetAsyncKeyState(VK_ESCAPE);
  }
}

TEST_F(WorkerThreadTest, AnEscBeforeTheStartDoesNotStopTheRun) {
  KvTestPressEscape();  // the Esc that closed a dialog
  TCountingWorker w(std::make_unique<TRecordingView>(Log), 4000, false);
  w.Resume();
  w.WaitFor();
  EXPECT_TRUE(w.thDone);
}

TEST_F(WorkerThreadTest, AWorkerFreedWhileItRunsIsWaitedForFirst) {
  std::atomic<bool> gate{false};
  auto w = std::make_unique<TCountingWorker>(nullptr, 8000, false);  // shows nothing
  w->Gate = &gate;
  w->Resume();
  gate = true;
  w.reset();  // must not free the fields under the run
  SUCCEED();
}

}  // namespace
