// The notification thread: positions reach the user-interface thread (also while it waits for
// a worker), the limit of 63 positions, and teardown while a delivery is under way.
#include <atomic>
#include <chrono>
#include <thread>

#include "DSLayerTestUtil.h"

namespace {

// 8 kHz 16-bit stereo: 32 bytes a millisecond; a ring of four 250 ms quarters.
constexpr Cardinal kDSTQuarter = 8000;

class DSNotifyTest : public DSLayerTest {
 protected:
  void SetUp() override {
    DSLayerTest::SetUp();
    ASSERT_TRUE(LoadDirectSound());
    DS = new TDirectSound(0, 0);
    Fmt = KvPcmWaveFormat(2, 16, 8000);
    Buf = DSTestStreamBuffer(*DS, Fmt, 4 * kDSTQuarter);
    Buf->OnPosition = [this](TObject* Sender, Integer Index) {
      EXPECT_TRUE(IsMainThread());
      EXPECT_EQ(Sender, Buf);
      Reached.push_back(Index);
      Delivered.fetch_add(1);
    };
  }
  void TearDown() override {
    delete DS;
    DSLayerTest::TearDown();
  }
  void SetRingPositions() {
    const Integer pos[5] = {static_cast<Integer>(kDSTQuarter), static_cast<Integer>(2 * kDSTQuarter),
                            static_cast<Integer>(3 * kDSTQuarter), static_cast<Integer>(4 * kDSTQuarter - 1),
                            -1};
    Buf->SetNotificationPositions(5, pos);
  }
  // Serves synchronized calls until Count deliveries arrived (bounded).
  void ServeUntil(int Count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Delivered.load() < Count && std::chrono::steady_clock::now() < end) {
      ServeSynchronized();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  TDirectSound* DS = nullptr;
  WAVEFORMATEX Fmt{};
  TDirectSoundBuffer* Buf = nullptr;
  std::vector<Integer> Reached;  // user-interface thread only
  std::atomic<int> Delivered{0};
};

TEST_F(DSNotifyTest, EachPositionReachedArrivesOnTheUserInterfaceThreadInOrder) {
  SetRingPositions();
  Buf->SetPlayPosition(0);
  Buf->Play(1);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(AudioAdvanceManualClock(250));
    ServeUntil(i + 1);
  }
  Buf->Stop();
  ServeUntil(5);
  EXPECT_EQ(Reached, (std::vector<Integer>{0, 1, 2, 3, 4}));
}

// A worker that makes the device play past a position and then waits for the delivery: the
// user-interface thread, blocked in WaitFor, must serve it.
class DSTestAdvancingWorker : public TThread {
 public:
  explicit DSTestAdvancingWorker(std::atomic<int>& Delivered) : TThread(true), FDelivered(Delivered) {}
  bool SawDelivery = false;

 protected:
  void Execute() override {
    AudioAdvanceManualClock(250);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FDelivered.load() == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SawDelivery = FDelivered.load() > 0;
  }

 private:
  std::atomic<int>& FDelivered;
};

TEST_F(DSNotifyTest, ANotificationIsServedWhileTheUserInterfaceThreadWaitsForAWorker) {
  SetRingPositions();
  Buf->Play(1);
  DSTestAdvancingWorker worker(Delivered);
  worker.Resume();
  worker.WaitFor();
  EXPECT_TRUE(worker.SawDelivery);
  EXPECT_EQ(Reached, (std::vector<Integer>{0}));
  Buf->Stop();
  ServeUntil(2);
}

TEST_F(DSNotifyTest, SixtyThreePositionsAreAcceptedAndSixtyFourRefused) {
  std::vector<Integer> pos;
  for (Integer i = 0; i < 63; ++i) pos.push_back(static_cast<Integer>((i + 1) * 500));
  EXPECT_NO_THROW(Buf->SetNotificationPositions(63, pos.data()));
  Buf->Play(1);
  ASSERT_TRUE(AudioAdvanceManualClock(16));  // 512 bytes: past the first position only
  ServeUntil(1);
  EXPECT_EQ(Reached, (std::vector<Integer>{0}));
  Buf->Stop();

  pos.push_back(32000 - 1);
  try {
    Buf->SetNotificationPositions(64, pos.data());
    ADD_FAILURE() << "64 positions were accepted";
  } catch (const EDirectSoundError& e) {
    EXPECT_STREQ(e.what(), "Notification positions exceed maximum of 64");
  }
  // The refused set leaves no thread behind: later positions reach nobody.
  Reached.clear();
  Delivered = 0;
  Buf->SetPlayPosition(0);
  Buf->Play(1);
  ASSERT_TRUE(AudioAdvanceManualClock(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ServeSynchronized();
  EXPECT_TRUE(Reached.empty());
  Buf->Stop();
}

TEST_F(DSNotifyTest, FreeingABufferWhileItsThreadDeliversServesOnlyThatDelivery) {
  // A window whose posted messages must wait: teardown serves synchronized calls only.
  int dispatched = 0;
  HWND wnd = AllocateHandle([&](TMessage&) { ++dispatched; });
  SetRingPositions();
  Buf->Play(1);
  ASSERT_TRUE(AudioAdvanceManualClock(250));
  // The thread is now blocked in its synchronized call, not yet served.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!SynchronizedPending() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(SynchronizedPending());
  ASSERT_TRUE(PostMessage(wnd, 0x3BD, 0, 0));
  EXPECT_EQ(Delivered.load(), 0);
  Buf->Stop();
  delete Buf;  // ends the thread: the delivery runs, the posted message does not
  Buf = nullptr;
  EXPECT_EQ(Reached, (std::vector<Integer>{0}));
  EXPECT_EQ(dispatched, 0);
  EXPECT_FALSE(SynchronizedPending());
  EXPECT_EQ(DS->BufferCount(), 1);  // the primary buffer only
  DispatchPosted();
  EXPECT_EQ(dispatched, 1);
  ReleaseHandle(wnd);
}

TEST_F(DSNotifyTest, NewPositionsReplaceTheThreadAndItsEvents) {
  SetRingPositions();
  const Integer one[1] = {static_cast<Integer>(2 * kDSTQuarter)};
  Buf->SetNotificationPositions(1, one);
  Buf->Play(1);
  ASSERT_TRUE(AudioAdvanceManualClock(250));
  ASSERT_TRUE(AudioAdvanceManualClock(250));
  ServeUntil(1);
  Buf->Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ServeSynchronized();
  EXPECT_EQ(Reached, (std::vector<Integer>{0}));  // the second quarter's end, index 0 of the new set
}

}  // namespace
