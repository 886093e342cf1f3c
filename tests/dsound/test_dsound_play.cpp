// Playing on the manual clock: cursors, notifications, stop, capture, mixing, teardown.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "DSoundTestUtil.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace {

// TearDown drops WAVEAUDIO_CAPTURE so a capture path set by one test does not carry into the next.
class DSoundPlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override { kvaudio::SelectAudioDevice("null:manual"); }
  void TearDown() override { unsetenv("WAVEAUDIO_CAPTURE"); }
};

// The editor's ring: four quarters of one second, notifications at the end of each and on stop.
struct Ring {
  // Quarter is a quarter of a second in bytes; for 16-bit stereo at 44100 Hz this is 176400 / 4 =
  // 44100, and the buffer is 4 * Quarter bytes.
  explicit Ring(IDirectSound8* ds, WAVEFORMATEXTENSIBLE fmt) : Fmt(fmt) {
    Quarter = fmt.Format.nAvgBytesPerSec / 4;
    Buffer = DsStreamBuffer(ds, Fmt, 4 * Quarter);
    // The QueryInterface result is not checked; the later SetNotificationPositions expectation
    // catches a failure.
    Buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&Notify));
    // The fourth offset is 4 * Quarter - 1 because an offset equal to the size is refused;
    // DSBPN_OFFSETSTOP is event 4.
    const DWORD offsets[5] = {Quarter, 2 * Quarter, 3 * Quarter, 4 * Quarter - 1, DSBPN_OFFSETSTOP};
    for (int i = 0; i < 5; ++i) {
      // The events are auto-reset, so a zero-timeout wait in Signaled also consumes the signal it
      // reports.
      Events[i] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
      Pos[i] = DSBPOSITIONNOTIFY{offsets[i], Events[i]};
    }
    EXPECT_EQ(Notify->SetNotificationPositions(5, Pos), DS_OK);
  }
  // Notify is released before Buffer, then the events are closed.
  ~Ring() {
    Notify->Release();
    Buffer->Release();
    for (HANDLE e : Events) CloseHandle(e);
  }
  // The index of the event set now, or -1.
  int Signaled() { return static_cast<int>(WaitForMultipleObjects(5, Events, FALSE, 0)); }

  // Fmt is kept as a copy because the buffer description points into it while the buffer is made.
  WAVEFORMATEXTENSIBLE Fmt;
  DWORD Quarter;
  IDirectSoundBuffer8* Buffer = nullptr;
  IDirectSoundNotify* Notify = nullptr;
  HANDLE Events[5];
  DSBPOSITIONNOTIFY Pos[5];
};

TEST_F(DSoundPlayTest, PlayCursorMovesOnTheDeviceClockAndEventsFireAtEachOffset) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  {
    Ring r(ds, fmt);
    // At 16-bit stereo and 44100 Hz a quarter is exactly 44100 bytes.
    ASSERT_EQ(r.Quarter, 44100u);
    ASSERT_EQ(r.Buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD status = 0;
    r.Buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // 249 ms is 10980.9 frames, so the cursor sits on frame 10980 (43920 bytes), short of the
    // first offset at 44100.
    AudioAdvanceManualClock(249);
    EXPECT_EQ(r.Signaled(), static_cast<int>(WAIT_TIMEOUT));
    EXPECT_EQ(DsPlayCursor(r.Buffer), 10980u * 4);
    // At 250 ms the cursor reaches 11025 frames, 44100 bytes, which is the first quarter, so event
    // 0 is set.
    AudioAdvanceManualClock(1);
    EXPECT_EQ(DirectSoundNotificationsInFlight(), 1) << "set, and no waiter has taken it yet";
    EXPECT_EQ(r.Signaled(), 0);
    EXPECT_EQ(DirectSoundNotificationsInFlight(), 0);
    EXPECT_EQ(DsPlayCursor(r.Buffer), 44100u);
    std::vector<int> order;
    // A full second brings the cursor from the first quarter around to it again, passing 2Q, 3Q,
    // the last byte and Q, in the order 1, 2, 3, 0.
    for (int step = 0; step < 100; ++step) {  // 1 s in 10 ms steps
      AudioAdvanceManualClock(10);
      const int s = r.Signaled();
      if (s != static_cast<int>(WAIT_TIMEOUT)) order.push_back(s);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0})) << "the last byte's offset fires at the wrap";
    EXPECT_EQ(DsPlayCursor(r.Buffer), 44100u);
    ASSERT_EQ(r.Buffer->Stop(), DS_OK);
    EXPECT_EQ(r.Signaled(), 4) << "DSBPN_OFFSETSTOP on Stop";
    AudioAdvanceManualClock(500);
    EXPECT_EQ(DsPlayCursor(r.Buffer), 44100u) << "a stopped buffer holds its cursor";
    EXPECT_EQ(r.Signaled(), static_cast<int>(WAIT_TIMEOUT));
    // Pause and resume as the editor does: Stop, then Play on from the cursor.
    r.Buffer->Play(0, 0, DSBPLAY_LOOPING);
    AudioAdvanceManualClock(250);
    EXPECT_EQ(r.Signaled(), 1);
    EXPECT_EQ(r.Buffer->SetCurrentPosition(0), DS_OK);
    EXPECT_EQ(DsPlayCursor(r.Buffer), 0u);
    // A position equal to the 176400-byte size is out of range.
    EXPECT_EQ(r.Buffer->SetCurrentPosition(176400), DSERR_INVALIDPARAM);
    r.Buffer->Stop();
  }
  // The Ring's scope has closed, so its buffer and notify are gone and the device's count can
  // reach zero.
  EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(DSoundPlayTest, NotificationReachesAThreadWaitingWhileAnotherAdvances) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(1, 16, 11025);
  IDirectSound8* ds = DsDevice(fmt);
  {
    Ring r(ds, fmt);
    // Mono 16-bit at 11025 Hz is 22050 bytes a second; 22050 / 4 truncates to 5512, which is still
    // whole 2-byte frames.
    ASSERT_EQ(r.Quarter, 5512u);  // 22,050 / 4, a multiple of the block align
    r.Buffer->Play(0, 0, DSBPLAY_LOOPING);
    std::atomic<bool> stop{false};
    // The clock thread moves time 5 ms per 1 ms of real sleep, so each 250 ms quarter arrives well
    // within the 20 s wait.
    std::thread clock([&] {
      while (!stop) {
        AudioAdvanceManualClock(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
      const DWORD w = WaitForMultipleObjects(5, r.Events, FALSE, 20000);
      // A result below 4 is a position event; 4 would be the stop event and anything larger a
      // timeout or failure.
      ASSERT_LT(w, 4u) << "a position event, in time";
      seen.push_back(static_cast<int>(w));
    }
    stop = true;
    clock.join();
    // Six events in a row wrap the four-quarter ring once: 0, 1, 2, 3, then 0 and 1 again.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    r.Buffer->Stop();
  }
  ds->Release();
}

TEST_F(DSoundPlayTest, OneShotBufferStopsAtItsEndAndTheCaptureHoldsItsBytes) {
  const std::string dir = KvMakeTempSubdir("dscap");
  setenv("WAVEAUDIO_CAPTURE", (dir + "/ds.wav").c_str(), 1);
  WAVEFORMATEXTENSIBLE fmt = DsFormat(6, 24, 48000, 0x3F);
  IDirectSound8* ds = DsDevice(fmt);
  const std::vector<std::uint8_t> data = kvtest::EncodeSamples(kvtest::MakeNoise(4800, 6, 24, 5), 24);
  {
    Ring r(ds, fmt);
    // 6 channels of 24 bits give an 18-byte frame, 864000 bytes a second at 48000 Hz, and a
    // quarter of 216000.
    ASSERT_EQ(r.Quarter, 216000u);
    // The one-shot buffer holds 4800 frames, 100 ms at 48000 Hz; the Ring is used here only for
    // its stop event.
    IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, static_cast<DWORD>(data.size()));
    DsFill(b, data);
    IDirectSoundNotify* n = nullptr;
    b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n));
    DSBPOSITIONNOTIFY stopAt{DSBPN_OFFSETSTOP, r.Events[4]};
    n->SetNotificationPositions(1, &stopAt);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // At 99 ms the one-shot buffer has not reached its end; the next 1 ms ends it and fires
    // DSBPN_OFFSETSTOP.
    AudioAdvanceManualClock(99);
    EXPECT_EQ(r.Signaled(), static_cast<int>(WAIT_TIMEOUT));
    AudioAdvanceManualClock(1);
    EXPECT_EQ(r.Signaled(), 4) << "the end of a one-shot buffer stops it";
    DWORD status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // A one-shot buffer that ran to its end reports no status bits and a cursor back at 0.
    EXPECT_EQ(DsPlayCursor(b), 0u);
    AudioAdvanceManualClock(500);
    n->Release();
    b->Release();
  }
  ds->Release();
  const kvtest::ParsedWav w = kvtest::ReadWavForTest(kvtest::ReadFile(dir + "/ds.wav"));
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.channels, 6);
  EXPECT_EQ(w.channelMask, 0x3Fu);
  // An empty diff means the capture holds the buffer's bytes exactly, and nothing from the 500 ms
  // after it stopped.
  EXPECT_EQ(kvtest::DescribeByteDiff(w.data, data), "") << "one buffer in the primary format plays unchanged";
}

TEST_F(DSoundPlayTest, BuffersAreMixedFoldedAndRateStepped) {
  const std::string dir = KvMakeTempSubdir("dsmix");
  setenv("WAVEAUDIO_CAPTURE", (dir + "/mix.wav").c_str(), 1);
  WAVEFORMATEXTENSIBLE prim = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(prim);
  WAVEFORMATEXTENSIBLE st = DsFormat(2, 16, 44100);
  WAVEFORMATEXTENSIBLE six = DsFormat(6, 16, 44100, 0x3F);
  WAVEFORMATEXTENSIBLE half = DsFormat(2, 16, 22050);
  // a is 10 ms of stereo at 30000, b 10 ms of six channels, and c a silent 22050 Hz loop that is
  // never filled.
  IDirectSoundBuffer8* a = DsStreamBuffer(ds, st, 441 * 4);
  IDirectSoundBuffer8* b = DsStreamBuffer(ds, six, 441 * 12);
  IDirectSoundBuffer8* c = DsStreamBuffer(ds, half, 22050 * 4);
  DsFill(a, kvtest::EncodeSamples(std::vector<std::int32_t>(441 * 2, 30000), 16));
  std::vector<std::int32_t> sixSamples;
  for (int f = 0; f < 441; ++f) sixSamples.insert(sixSamples.end(), {1000, 0, 0, 32767, 0, 2000});
  DsFill(b, kvtest::EncodeSamples(sixSamples, 16));
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  c->Play(0, 0, DSBPLAY_LOOPING);
  AudioAdvanceManualClock(10);
  // 10 ms at 22050 Hz is 220.5 frames, which truncates to 220 frames of 4 bytes.
  EXPECT_EQ(DsPlayCursor(c), 220u * 4) << "a 22,050 Hz buffer moves at half the device's pace";
  c->Stop();
  AudioAdvanceManualClock(10);
  const kvtest::ParsedWav w = kvtest::ReadWavForTest(kvtest::ReadFile(dir + "/mix.wav"));
  ASSERT_TRUE(w.ok) << w.error;
  // 441 frames of 4 bytes is the 10 ms during which a, b and c played; the second 10 ms, with all
  // three stopped, adds nothing.
  ASSERT_EQ(w.data.size(), 441u * 4) << "only while something plays";
  // Only the first frame is decoded.
  const std::vector<std::int32_t> s = kvtest::DecodeSamples(w.data.data(), 4, 16);
  // With mask 0x3F the six samples are FL 1000, FR 0, FC 0, LFE 32767, BL 0, BR 2000; left is
  // 30000 + 1000 and right is 30000 + 2000, with the LFE dropped.
  EXPECT_EQ(s, (std::vector<std::int32_t>{31000, 32000})) << "summed, LFE dropped, back right to the right";
  a->Release();
  b->Release();
  c->Release();
  ds->Release();
}

TEST_F(DSoundPlayTest, FreeingABufferWhileTheMixerDeliversIsSafe) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  std::atomic<bool> stop{false};
  // The clock thread advances without pause, so each release below races the mixer's delivery.
  std::thread clock([&] {
    while (!stop) AudioAdvanceManualClock(1);
  });
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  for (int i = 0; i < 200; ++i) {
    // Each pass makes a looping buffer with notifications at offsets 0 and 200, so events are set
    // twice per 100-frame loop.
    IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 400);  // loops every 100 frames
    IDirectSoundNotify* n = nullptr;
    b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n));
    DSBPOSITIONNOTIFY p[2] = {{0, ev}, {200, ev}};
    n->SetNotificationPositions(2, p);
    n->Release();
    b->Play(0, 0, DSBPLAY_LOOPING);
    // On odd passes the wait lets a notification land first, so the release comes right after
    // delivery; the wait result is not checked.
    if (i % 2) WaitForSingleObject(ev, 2000);
    // Every buffer must be fully freed on its first Release even while it is playing and being
    // notified.
    EXPECT_EQ(b->Release(), 0u);
  }
  stop = true;
  clock.join();
  CloseHandle(ev);
  EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(DSoundPlayTest, ReleasingTheDeviceStopsItsBuffers) {
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 4000);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // The device reaches zero while its buffer still holds a reference; the buffer is then stopped
  // and refuses Play with DSERR_INVALIDCALL.
  EXPECT_EQ(ds->Release(), 0u);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDCALL);
  // Advancing the clock after the device is gone must not touch the orphaned buffer.
  AudioAdvanceManualClock(100);
  EXPECT_EQ(b->Release(), 0u);
}

// The real backend once: no device gives DSERR_NODRIVER; a device plays.
TEST_F(DSoundPlayTest, RealBackendCreatesOrFailsCleanly) {
  kvaudio::SelectAudioDevice("portaudio");
  std::vector<int> entries;
  DirectSoundEnumerateA(
      [](LPGUID, LPCSTR, LPCSTR, LPVOID ctx) -> BOOL {
        // Only the number of devices listed matters here, so each call just adds one entry.
        static_cast<std::vector<int>*>(ctx)->push_back(1);
        return TRUE;
      },
      &entries);
  IDirectSound8* ds = nullptr;
  const HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
  if (entries.empty()) {
    EXPECT_EQ(hr, DSERR_NODRIVER);
  } else {
    ASSERT_EQ(hr, DS_OK);
    WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    IDirectSoundBuffer8* b = DsStreamBuffer(ds, fmt, 17640);
    const HRESULT play = b->Play(0, 0, DSBPLAY_LOOPING);
    // A device that is listed may still fail to start; these four results are the accepted
    // outcomes.
    EXPECT_TRUE(play == DS_OK || play == DSERR_NODRIVER || play == DSERR_GENERIC || play == DSERR_ALLOCATED);
    if (play == DS_OK) {
      const DWORD start = DsPlayCursor(b);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // The cursor is polled every 10 ms for up to 10 s until it leaves its start position.
      while (DsPlayCursor(b) == start && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_NE(DsPlayCursor(b), start) << "the cursor moves on the device clock";
    }
    b->Stop();
    b->Release();
    ds->Release();
  }
  // Puts the manual device back after the real backend.
  kvaudio::SelectAudioDevice("null:manual");
}

// The real backend on ALSA's null device (it takes data as fast as it comes): the ring's
// notifications come from the PortAudio stream's clock.
TEST_F(DSoundPlayTest, RealBackendOnAnAlsaDeviceDrivesTheNotifications) {
  const std::string home = KvMakeTempSubdir("alsahome");
  // The .asoundrc makes ALSA's default device the null plugin, and HOME points at it so ALSA reads
  // this file.
  std::ofstream(home + "/.asoundrc") << "pcm.!default {\n  type null\n}\n";
  setenv("HOME", home.c_str(), 1);
  kvaudio::SelectAudioDevice("portaudio");
  WAVEFORMATEXTENSIBLE fmt = DsFormat(2, 16, 44100);
  IDirectSound8* ds = DsDevice(fmt);
  ASSERT_NE(ds, nullptr);
  {
    Ring r(ds, fmt);
    ASSERT_EQ(r.Buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Only the four position events are waited on, 20 s each; the stop event is left for the check
    // after Stop.
    for (int i = 0; i < 4; ++i) EXPECT_LT(WaitForMultipleObjects(4, r.Events, FALSE, 20000), 4u);
    r.Buffer->Stop();
    // Stop sets event 4 at once, so a zero-timeout wait finds it.
    EXPECT_EQ(WaitForSingleObject(r.Events[4], 0), WAIT_OBJECT_0);
  }
  ds->Release();
  kvaudio::SelectAudioDevice("null:manual");
}

}  // namespace
