// Wave output on the manual clock: completion order, positions, pause and reset.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "TestEnv.h"
#include "WavBuilder.h"
#include "WinmmTestWindow.h"
#include "WaveFormat.h"

namespace {

// Headers and their data, as the programs keep them.
struct OutBuffers {
  // Data is declared before Hdr, so it is moved in before Hdr is sized from it. Each header points
  // into its own inner vector, and an empty vector gives a zero length.
  explicit OutBuffers(std::vector<std::vector<std::uint8_t>> datas)
      : Data(std::move(datas)), Hdr(Data.size()) {
    for (std::size_t i = 0; i < Data.size(); ++i) {
      Hdr[i] = WAVEHDR{};
      Hdr[i].lpData = reinterpret_cast<LPSTR>(Data[i].data());
      Hdr[i].dwBufferLength = static_cast<DWORD>(Data[i].size());
    }
  }
  std::vector<std::vector<std::uint8_t>> Data;
  std::vector<WAVEHDR> Hdr;
};

// TearDown clears the capture variable and the wake hook, so a test that fails early does not
// leave them set for the next test.
class WaveOutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    kvaudio::SelectAudioDevice("null:manual");
    DispatchPosted();
  }
  void TearDown() override {
    unsetenv("WAVEAUDIO_CAPTURE");
    SetWakeHook(nullptr);
  }
  // A failed open is reported without stopping the test and returns a null handle.
  HWAVEOUT Open(const WAVEFORMATEX& f) {
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, Win.Callback(), 0, CALLBACK_WINDOW | WAVE_ALLOWSYNC),
              MMSYSERR_NOERROR);
    return h;
  }
  // All headers are prepared before any is written. An ASSERT failure here leaves only this
  // helper, not the calling test.
  void PrepareAndWrite(HWAVEOUT h, OutBuffers& b) {
    for (WAVEHDR& hdr : b.Hdr) ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    for (WAVEHDR& hdr : b.Hdr) {
      hdr.dwFlags = WHDR_PREPARED;
      ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    }
  }
  // Reset comes first because unpreparing a queued header is refused. The final dispatch delivers
  // MM_WOM_CLOSE to Win.
  void Finish(HWAVEOUT h, OutBuffers& b) {
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    for (WAVEHDR& hdr : b.Hdr) EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    DispatchPosted();
  }
  // Also checks that the bytes type was served and not replaced by another type.
  DWORD PositionBytes(HWAVEOUT h) {
    MMTIME t{};
    t.wType = TIME_BYTES;
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, TIME_BYTES);
    return t.u.cb;
  }
  WinmmTestWindow Win;
};

TEST_F(WaveOutTest, EveryBufferComesBackOnceInOrderWhenItsLastFrameHasPlayed) {
  // 100 ms, empty, 50 ms, empty, empty, 25 ms at 44,100 Hz 16-bit stereo.
  OutBuffers b({std::vector<std::uint8_t>(4410 * 4, 1),
                {},
                std::vector<std::uint8_t>(2205 * 4, 2),
                {},
                {},
                std::vector<std::uint8_t>(1102 * 4 + 2, 3)});  // the last ends inside a frame
  HWAVEOUT h = Open(KvPcmWaveFormat(2, 16, 44100));
  PrepareAndWrite(h, b);
  DispatchPosted();
  EXPECT_EQ(Win.Count(MM_WOM_OPEN), 1);
  // 99 ms is about 4,366 frames, fewer than the 4,410 in the first buffer.
  WinmmAdvance(99);
  EXPECT_TRUE(Win.Headers(MM_WOM_DONE).empty()) << "copied is not played";
  // At 100 ms the first buffer's last frame has played. The empty buffer behind it comes back in
  // the same step.
  WinmmAdvance(1);
  EXPECT_EQ(Win.Headers(MM_WOM_DONE), (std::vector<WAVEHDR*>{&b.Hdr[0], &b.Hdr[1]}))
      << "an empty buffer comes back with the one before it";
  // At 150 ms buffer 2 (2,205 frames) ends, and empty buffers 3 and 4 follow it, making 5.
  WinmmAdvance(50);
  EXPECT_EQ(Win.Headers(MM_WOM_DONE).size(), 5u);
  WinmmAdvance(100);
  std::vector<WAVEHDR*> want;
  for (WAVEHDR& hdr : b.Hdr) want.push_back(&hdr);
  EXPECT_EQ(Win.Headers(MM_WOM_DONE), want);
  for (const WinmmMsg& m : Win.Got)
    if (m.Msg == MM_WOM_DONE) {
      EXPECT_EQ(m.WParam, reinterpret_cast<WPARAM>(h));
    }
  for (WAVEHDR& hdr : b.Hdr) EXPECT_EQ(hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
  // 1,102 frames plus 2 bytes round up to 1,103 frames, so the total is 7,718 frames × 4 bytes =
  // 30,872 bytes.
  EXPECT_EQ(PositionBytes(h), (4410u + 2205 + 1103) * 4) << "the part frame plays as a whole frame";
  WinmmAdvance(1000);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 6) << "nothing comes back twice";
  Finish(h, b);
  EXPECT_EQ(Win.Count(MM_WOM_CLOSE), 1);
}

// With no data at all, 1 ms is enough for every buffer to come back, and the position stays at
// zero.
TEST_F(WaveOutTest, OnlyEmptyBuffersStillComeBack) {
  OutBuffers b({{}, {}, {}});
  HWAVEOUT h = Open(KvPcmWaveFormat(1, 8, 8000));
  PrepareAndWrite(h, b);
  WinmmAdvance(1);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 3);
  EXPECT_EQ(PositionBytes(h), 0u);
  Finish(h, b);
}

TEST_F(WaveOutTest, PositionsCountPlayedFramesInEachUnit) {
  // One second of 16-bit stereo at 44,100 Hz.
  OutBuffers b({std::vector<std::uint8_t>(44100 * 4)});
  HWAVEOUT h = Open(KvPcmWaveFormat(2, 16, 44100));
  PrepareAndWrite(h, b);
  WinmmAdvance(250);
  // 250 ms is 11,025 frames of 4 bytes each.
  EXPECT_EQ(PositionBytes(h), 11025u * 4);
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  waveOutGetPosition(h, &t, sizeof t);
  EXPECT_EQ(t.u.sample, 11025u);
  t.wType = TIME_MS;
  waveOutGetPosition(h, &t, sizeof t);
  EXPECT_EQ(t.u.ms, 250u);
  t.wType = TIME_SMPTE;
  waveOutGetPosition(h, &t, sizeof t);
  // The call rewrites wType to TIME_BYTES, so the next call asks for bytes again.
  EXPECT_EQ(t.wType, TIME_BYTES) << "a type not served is answered in bytes";
  // A size one byte short of MMTIME is refused.
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t - 1), MMSYSERR_INVALPARAM);
  WinmmAdvance(2000);
  // After 2,250 ms in total, the position stops at the buffer's 176,400 bytes.
  EXPECT_EQ(PositionBytes(h), 44100u * 4) << "silence after the data does not count";
  Finish(h, b);
}

TEST_F(WaveOutTest, PausePlaysSilenceAndHoldsThePosition) {
  OutBuffers b(
      {std::vector<std::uint8_t>(8000), std::vector<std::uint8_t>(8000)});  // 8 kHz mono 8-bit: 1 s each
  HWAVEOUT h = Open(KvPcmWaveFormat(1, 8, 8000));
  PrepareAndWrite(h, b);
  // One byte per frame, so 300 ms is 2,400 bytes.
  WinmmAdvance(300);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutPause(h), MMSYSERR_NOERROR) << "pausing twice is harmless";
  WinmmAdvance(5000);
  EXPECT_EQ(PositionBytes(h), 2400u);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 0);
  ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
  // The remaining 5,600 frames take 700 ms, which ends exactly at the end of the first buffer.
  WinmmAdvance(700);
  EXPECT_EQ(Win.Headers(MM_WOM_DONE), std::vector<WAVEHDR*>{&b.Hdr[0]});
  EXPECT_EQ(PositionBytes(h), 8000u);
  Finish(h, b);
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferInOrderAndRewinds) {
  OutBuffers b({std::vector<std::uint8_t>(4000),
                std::vector<std::uint8_t>(4000),
                {},
                std::vector<std::uint8_t>(4000)});
  // 16-bit mono at 8 kHz: each 4,000-byte buffer holds 2,000 frames, or 250 ms.
  HWAVEOUT h = Open(KvPcmWaveFormat(1, 16, 8000));
  PrepareAndWrite(h, b);
  WinmmAdvance(100);  // half of the first buffer
  // Close and unprepare are refused while buffers are queued, and so is writing a header that is
  // already queued.
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(h, &b.Hdr[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutWrite(h, &b.Hdr[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(b.Hdr[1].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  DispatchPosted();
  // Reset returns the partly played, the waiting and the empty buffers together, in write order.
  EXPECT_EQ(Win.Headers(MM_WOM_DONE), (std::vector<WAVEHDR*>{&b.Hdr[0], &b.Hdr[1], &b.Hdr[2], &b.Hdr[3]}));
  EXPECT_EQ(PositionBytes(h), 0u);
  WinmmAdvance(1000);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 4) << "reset buffers never come back again";

  // The queue is reusable after a reset, and a reset clears a pause.
  waveOutPause(h);
  // The pause set just before is cleared by this reset, so the write below plays at once.
  waveOutReset(h);
  b.Hdr[0].dwFlags = WHDR_PREPARED;
  ASSERT_EQ(waveOutWrite(h, &b.Hdr[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // 250 ms is 2,000 frames, which is all of buffer 0. The position counts from the reset, giving
  // 4,000 bytes.
  WinmmAdvance(250);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 5);
  EXPECT_EQ(PositionBytes(h), 4000u);
  Finish(h, b);
}

TEST_F(WaveOutTest, HeaderCallsCheckTheirState) {
  OutBuffers b({std::vector<std::uint8_t>(100)});
  HWAVEOUT h = Open(KvPcmWaveFormat(2, 16, 44100));
  // The header has not been prepared yet.
  EXPECT_EQ(waveOutWrite(h, &b.Hdr[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(h, &b.Hdr[0], sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(h, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
  // An address that Open never returned is not a handle.
  EXPECT_EQ(waveOutPrepareHeader(reinterpret_cast<HWAVEOUT>(0x1234), &b.Hdr[0], sizeof(WAVEHDR)),
            MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutUnprepareHeader(h, &b.Hdr[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR)
      << "not prepared: nothing to do";
  Finish(h, b);
  // After Finish has closed the handle, every call with it is refused.
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE) << "a closed handle is gone";
  EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, CaptureHoldsExactlyTheWrittenBytes) {
  const std::string dir = KvMakeTempSubdir("wocap");
  // The variable is set before the backend is selected again, so the new device writes the capture
  // file.
  setenv("WAVEAUDIO_CAPTURE", (dir + "/play.wav").c_str(), 1);
  kvaudio::SelectAudioDevice("null:manual");  // a device that sees the variable
  // 5,000 frames of 16-bit stereo noise, 20,000 bytes, split at 8,192 bytes around an empty
  // buffer.
  const std::vector<std::uint8_t> all = kvtest::EncodeSamples(kvtest::MakeNoise(5000, 2, 16, 3), 16);
  OutBuffers b({std::vector<std::uint8_t>(all.begin(), all.begin() + 8192),
                {},
                std::vector<std::uint8_t>(all.begin() + 8192, all.end())});
  HWAVEOUT h = Open(KvPcmWaveFormat(2, 16, 22050));
  PrepareAndWrite(h, b);
  WinmmAdvance(100);
  waveOutPause(h);
  WinmmAdvance(100);  // silence while paused is not written
  waveOutRestart(h);
  // 5,000 frames at 22,050 Hz take about 227 ms, so this advance plays everything.
  WinmmAdvance(5000);
  Finish(h, b);
  // The file is read only after Finish has closed the device.
  const kvtest::ParsedWav w = kvtest::ReadWavForTest(kvtest::ReadFile(dir + "/play.wav"));
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.formatTag, 1);
  EXPECT_EQ(w.sampleRate, 22050u);
  // An empty diff text means the captured data equals the written bytes exactly.
  EXPECT_EQ(kvtest::DescribeByteDiff(w.data, all), "");
}

TEST_F(WaveOutTest, ClockAdvancedByAnotherThreadWakesTheWaitingThread) {
  std::mutex lock;
  std::condition_variable woke;
  int wakes = 0;
  // The hook can run on the thread that advances the clock, so the counter is guarded by the mutex
  // and read only under it.
  SetWakeHook([&] {
    std::lock_guard<std::mutex> guard(lock);
    ++wakes;
    woke.notify_all();
  });
  OutBuffers b({std::vector<std::uint8_t>(800), std::vector<std::uint8_t>(800)});
  HWAVEOUT h = Open(KvPcmWaveFormat(1, 8, 8000));
  // Delivers MM_WOM_OPEN before the buffers are written.
  DispatchPosted();
  PrepareAndWrite(h, b);
  // 40 steps of 5 ms make 200 ms, which covers both 100 ms buffers.
  std::thread clock([] {
    for (int i = 0; i < 40; ++i) AudioAdvanceManualClock(5);
  });
  {
    std::unique_lock<std::mutex> wait(lock);
    // The predicate is checked under the lock, so wakes counted before this wait began are not
    // missed.
    EXPECT_TRUE(woke.wait_for(wait, std::chrono::seconds(20), [&] { return wakes >= 3; }));
  }
  clock.join();
  // After the join, every clock step has happened; dispatching delivers the done messages in
  // order.
  DispatchPosted();
  EXPECT_EQ(Win.Headers(MM_WOM_DONE), (std::vector<WAVEHDR*>{&b.Hdr[0], &b.Hdr[1]}));
  SetWakeHook(nullptr);
  Finish(h, b);
}

TEST_F(WaveOutTest, AnOpenDeviceOutlivesAChangeOfBackend) {
  OutBuffers b({std::vector<std::uint8_t>(800)});
  HWAVEOUT h = Open(KvPcmWaveFormat(1, 8, 8000));
  PrepareAndWrite(h, b);
  // Selecting a backend again creates a new one, but the open device keeps the backend it was
  // opened on.
  kvaudio::SelectAudioDevice("null:manual");  // the old backend stays with the open device
  WinmmAdvance(1000);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 0) << "the new clock does not drive the old device";
  Finish(h, b);
  EXPECT_EQ(Win.Count(MM_WOM_DONE), 1) << "reset hands the buffer back";
}

TEST_F(WaveOutTest, EventCallbackIsSetForEachBuffer) {
  // An auto-reset event: each zero-timeout wait that succeeds also clears the signal.
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX f = KvPcmWaveFormat(1, 8, 8000);
  HWAVEOUT h = nullptr;
  ASSERT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(ev), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0) << "set on open";
  OutBuffers b({std::vector<std::uint8_t>(80)});
  PrepareAndWrite(h, b);
  // The open signal was consumed by the wait above, and writing a buffer does not set the event.
  EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // 80 bytes at 8 kHz mono 8-bit take 10 ms. The event and WHDR_DONE are set by the clock advance
  // itself, with no dispatch.
  AudioAdvanceManualClock(10);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(b.Hdr[0].dwFlags & WHDR_DONE);
  Finish(h, b);
  CloseHandle(ev);
}

}  // namespace
