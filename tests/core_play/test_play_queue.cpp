// The wave-output queue as a component, on a window of its own: every buffer written once and
// returned once in ring order, empty buffers included; a reset returning what was queued;
// returns that arrive after a reset or a close changing nothing.
#include <cstring>

#include "PlayTestSupport.h"
#include "WaveOutQueue.h"

namespace {

// Drives a TWaveOutQueue on the manual null device: a window forwards each done message to
// WavOutBuffDone, OnFill hands out Source from Pos, and Fills and RanDry count the callbacks.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("queue");
    kvaudio::SelectAudioDevice("null:manual");
    Capture = Dir + "/cap.wav";
    setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
    // Only MM_WOM_DONE reaches the queue; TearDown closes the queue and pumps pending messages
    // before releasing this window.
    Window = AllocateHandle([this](TMessage& m) {
      if (m.Msg == MM_WOM_DONE) Q.WavOutBuffDone(m);
    });
    Q.OnFill = [this](char* Buff, Integer K) {
      ++Fills;
      // Copies at most K bytes of what is left and returns the count, 0 once Source is used up:
      // 1000 bytes with a K of 16384 give 1000, then 0.
      const Integer n = std::min<Integer>(K, static_cast<Integer>(Source.size() - Pos));
      if (n > 0) std::memcpy(Buff, Source.data() + Pos, static_cast<std::size_t>(n));
      Pos += static_cast<std::size_t>(std::max(n, 0));
      return n;
    };
    Q.OnRanDry = [this] { ++RanDry; };
    Q.OnError = [](const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); };
    Fmt.wFormatTag = WAVE_FORMAT_PCM;
    Fmt.nChannels = 2;
    Fmt.nSamplesPerSec = 44100;
    Fmt.wBitsPerSample = 16;
    Fmt.nBlockAlign = 4;
    Fmt.nAvgBytesPerSec = 176400;
    W.gfWavBuffSize = 16384;
  }
  void TearDown() override {
    Q.CloseAudioOut();
    KvPump();
    ReleaseHandle(Window);
    unsetenv("WAVEAUDIO_CAPTURE");
  }
  void Open() {
    ASSERT_EQ(Q.OpenAudioOut(&Fmt, Window, "open ", "prepare "), TWaveOutQueue::TOpenResult::Opened);
  }
  void Advance(int Ms) {
    AudioAdvanceManualClock(Ms);
    KvPump();
  }
  std::vector<std::uint8_t> Captured() const {
    return FileExists(Capture) ? kvtest::ReadWavForTest(kvtest::ReadFile(Capture)).data
                               : std::vector<std::uint8_t>{};
  }
  static std::vector<std::uint8_t> Bytes(std::size_t N) {
    std::vector<std::uint8_t> v(N);
    for (std::size_t i = 0; i < N; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return v;
  }

  std::string Dir, Capture;
  HWND Window = nullptr;
  TWaveOutFields W;
  // W is declared before Q, so it exists when Q is built from it.
  TWaveOutQueue Q{W};
  WAVEFORMATEX Fmt{};
  std::vector<std::uint8_t> Source;
  std::size_t Pos = 0;
  int Fills = 0, RanDry = 0;
};

TEST_F(QueueTest, DataShorterThanOneBufferStillWritesTheEmptyOnesAndEndsAfterTheFirstReturn) {
  Source = Bytes(1000);
  Open();
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  EXPECT_EQ(W.gfFillOutBuffs, 1);
  // Headers 1 to 3 are still written, each with length 0, after the single fill of 1000 bytes.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(W.gWavHdr[i]->dwBufferLength, 0u);
  Advance(10);
  EXPECT_GE(RanDry, 1);
  EXPECT_FALSE(W.gfContOutProc);
  // The first return ends playback and leaves the ring index at buffer 0.
  EXPECT_EQ(W.gfWavBufIdx, 0);
  EXPECT_EQ(Captured(), Source);
}

TEST_F(QueueTest, BuffersGoBackInRingOrderUntilTheDataEnds) {
  // Six full buffers and 100 bytes: seven fills with data, then one run dry.
  Source = Bytes(16384 * 6 + 100);
  Open();
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  for (int i = 0; i < 20 && RanDry == 0; ++i) Advance(50);
  EXPECT_EQ(RanDry, 1);
  EXPECT_EQ(W.gfFillOutBuffs, 7);
  EXPECT_EQ(Captured(), Source);
}

TEST_F(QueueTest, StopReturnsEveryQueuedBufferWithoutRefilling) {
  Source = Bytes(16384 * 40);
  Open();
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  Advance(20);
  const int fills = Fills;
  // Stop must return every queued buffer without asking for more data, and leave the played count
  // at 0.
  ASSERT_TRUE(Q.Stop());
  EXPECT_FALSE(W.gfContOutProc);
  KvPump();
  EXPECT_EQ(Fills, fills);
  EXPECT_GE(RanDry, 1);
  for (WAVEHDR* h : W.gWavHdr) EXPECT_EQ(h->dwFlags & WHDR_INQUEUE, 0u);
  EXPECT_EQ(Q.PlayedBytes(), 0u);
}

TEST_F(QueueTest, ReturnsFromBeforeAResetDoNotEndTheNextPlayback) {
  Source = Bytes(16384 * 40);
  Open();
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  Advance(20);
  ASSERT_TRUE(Q.Stop());
  // Played again before the window has seen the reset's returns.
  Pos = 0;
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  KvPump();
  EXPECT_TRUE(W.gfContOutProc);
  EXPECT_EQ(RanDry, 0);
  Advance(200);
  EXPECT_TRUE(W.gfContOutProc);
  // 200 ms at 176400 bytes per second is 35280 bytes, so more than 30000 shows the device kept
  // playing.
  EXPECT_GT(Q.PlayedBytes(), 30000u);
}

TEST_F(QueueTest, ReturnsAfterCloseAreIgnored) {
  Source = Bytes(16384 * 40);
  Open();
  ASSERT_EQ(Q.Start(), TWaveOutQueue::TStartResult::Started);
  Advance(20);
  // Closing frees every buffer while its returns are still pending; those returns must not call
  // OnRanDry.
  Q.CloseAudioOut();
  EXPECT_FALSE(W.gfWavOutDeviceOpen);
  for (HGLOBAL h : W.ghWavBuff) EXPECT_EQ(h, nullptr);
  KvPump();  // the reset's returns name memory that is gone
  EXPECT_EQ(RanDry, 0);
}

TEST_F(QueueTest, FirstBufferWithoutDataIsNoStart) {
  Open();
  // Source is empty, so the first fill returns 0 and Start reports NoData.
  EXPECT_EQ(Q.Start(), TWaveOutQueue::TStartResult::NoData);
}

TEST_F(QueueTest, AFormatNoConversionServesIsRefusedWithItsNumber) {
  TestDriver driver;
  // The message is the open prefix passed below followed by a number; the local driver checks that
  // it is shown.
  driver.expectMessage("Can NOT open Wave Device PCM - 32");
  Fmt.wFormatTag = 3;
  EXPECT_EQ(Q.OpenAudioOut(&Fmt, Window, "Can NOT open Wave Device PCM - ", "x"),
            TWaveOutQueue::TOpenResult::OpenFailed);
  EXPECT_FALSE(W.gfWavOutDeviceOpen);
  // A failed open leaves no header memory allocated.
  for (HGLOBAL h : W.ghWavHdr) EXPECT_EQ(h, nullptr);
  driver.verify();
}

}  // namespace
