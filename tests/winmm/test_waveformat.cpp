// Formats, device numbers and results; the real backend under wave output and input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "TestEnv.h"
#include "WinmmTestWindow.h"

namespace {

// One row of the format table; left at their defaults, the fields describe stereo-style PCM that
// must open, and a row changes only the fields that make it invalid. blockAlignDelta is added to
// the computed block align to make it inconsistent. cbSize is used only when the tag is
// WAVE_FORMAT_EXTENSIBLE.
struct FormatCase {
  const char* name;
  WORD tag, channels, bits;
  DWORD rate;
  int blockAlignDelta = 0;
  const GUID* sub = &KSDATAFORMAT_SUBTYPE_PCM;
  WORD cbSize = 22;
  WORD validBits = 0;  // 0: the container's
  MMRESULT expected = MMSYSERR_NOERROR;
};

// Subformat GUID for the "EXTENSIBLE float" row, which must be refused even though every other
// field is consistent.
const GUID kFloatSub = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Derives the dependent fields from the row, so each row only states what it wants to break. For 2
// channels of 16 bits at 44,100 Hz the block align is 4 and the byte rate is 176,400.
WAVEFORMATEXTENSIBLE Build(const FormatCase& c) {
  WAVEFORMATEXTENSIBLE x{};
  x.Format.wFormatTag = c.tag;
  x.Format.nChannels = c.channels;
  x.Format.nSamplesPerSec = c.rate;
  x.Format.wBitsPerSample = c.bits;
  // Integer division: 12-bit stereo gives 3 bytes and 4-bit stereo gives 1 byte, so those rows
  // fail on their sample size, not on the block align.
  x.Format.nBlockAlign = static_cast<WORD>(c.channels * c.bits / 8 + c.blockAlignDelta);
  x.Format.nAvgBytesPerSec = c.rate * x.Format.nBlockAlign;
  // Non-EXTENSIBLE tags get cbSize 0, so the extensible part filled in below lies outside the
  // declared format for them.
  x.Format.cbSize = c.tag == WAVE_FORMAT_EXTENSIBLE ? c.cbSize : 0;
  x.Samples.wValidBitsPerSample = c.validBits ? c.validBits : c.bits;
  // Every row gets the same mask, whatever its channel count, so the mask alone never decides a
  // row's result.
  x.dwChannelMask = 0x3F;
  x.SubFormat = *c.sub;
  return x;
}

// PlatformInitialize runs once for the suite. Each test then starts on the "null:manual" backend,
// so a test that switches to "portaudio" leaves nothing behind for the next one.
class WaveFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override { kvaudio::SelectAudioDevice("null:manual"); }
};

// Each row is checked three ways: a query-only output open, a real output open with a window
// callback, and an input open. All three must give the row's expected result.
TEST_F(WaveFormatTest, FormatsAreServedUnlessNoConversionCan) {
  constexpr WORD PCM = WAVE_FORMAT_PCM, EXT = WAVE_FORMAT_EXTENSIBLE;
  const std::vector<FormatCase> cases = {
      {"PCM 16-bit stereo", PCM, 2, 16, 44100},
      {"PCM 8-bit mono at 8 kHz", PCM, 1, 8, 8000},
      {"PCM with eight channels", PCM, 8, 16, 48000},
      {"EXTENSIBLE 5.1 24-bit 96 kHz", EXT, 6, 24, 96000},
      {"EXTENSIBLE 18 channels", EXT, 18, 16, 44100},
      {"EXTENSIBLE 20 valid bits in 24", EXT, 2, 24, 48000, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 20},
      {"EXTENSIBLE 32-bit", EXT, 2, 32, 48000},
      {"float tag", WAVE_FORMAT_IEEE_FLOAT, 2, 32, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0,
       WAVERR_BADFORMAT},
      {"ADPCM tag", 2, 2, 4, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0, WAVERR_BADFORMAT},
      {"zero rate", PCM, 2, 16, 0, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0, WAVERR_BADFORMAT},
      {"zero channels", PCM, 0, 16, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0, WAVERR_BADFORMAT},
      {"12-bit container", PCM, 2, 12, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0, WAVERR_BADFORMAT},
      {"wrong block align", PCM, 2, 16, 44100, 1, &KSDATAFORMAT_SUBTYPE_PCM, 22, 0, WAVERR_BADFORMAT},
      {"EXTENSIBLE float", EXT, 2, 32, 44100, 0, &kFloatSub, 22, 0, WAVERR_BADFORMAT},
      {"EXTENSIBLE without its extra part", EXT, 2, 16, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 0, 0,
       WAVERR_BADFORMAT},
      {"valid bits above the container", EXT, 2, 16, 44100, 0, &KSDATAFORMAT_SUBTYPE_PCM, 22, 24,
       WAVERR_BADFORMAT},
  };
  WinmmTestWindow win;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WAVEFORMATEXTENSIBLE x = Build(c);
    // With WAVE_FORMAT_QUERY and a null handle pointer, only support for the format is asked
    // about; no device is opened.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &x.Format, 0, 0, WAVE_FORMAT_QUERY), c.expected);
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &x.Format, win.Callback(), 0, CALLBACK_WINDOW), c.expected);
    // A handle is written back only on success, and a refused open leaves it null.
    EXPECT_EQ(h != nullptr, c.expected == MMSYSERR_NOERROR);
    if (h) {
      EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    }
    HWAVEIN hi = nullptr;
    EXPECT_EQ(waveInOpen(&hi, WAVE_MAPPER, &x.Format, 0, 0, CALLBACK_NULL), c.expected);
    if (hi) {
      EXPECT_EQ(waveInClose(hi), MMSYSERR_NOERROR);
    }
  }
  // Delivers the open and close notifications posted to win during the loop while win still
  // exists.
  DispatchPosted();
  HWAVEOUT h = nullptr;
  // A missing format is a parameter error, not WAVERR_BADFORMAT.
  EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
}

// The null backend reports exactly one output and one input device, so ids 1, 3 and 7 are out of
// range.
TEST_F(WaveFormatTest, DevicesCallbacksAndTexts) {
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  EXPECT_EQ(waveInGetNumDevs(), 1u);
  WAVEFORMATEXTENSIBLE x = Build({"", WAVE_FORMAT_PCM, 2, 16, 44100});
  HWAVEOUT h = nullptr;
  EXPECT_EQ(waveOutOpen(&h, 1, &x.Format, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&h, 0, &x.Format, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALFLAG);
  // 0x999999 was never returned by AllocateHandle, so the window callback target is refused.
  EXPECT_EQ(waveOutOpen(&h, 0, &x.Format, 0x999999, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM)
      << "no such window";
  HWAVEIN hi = nullptr;
  EXPECT_EQ(waveInOpen(&hi, 7, &x.Format, 0, 0, 0), MMSYSERR_BADDEVICEID);
  WAVEOUTCAPSA caps{};
  // WAVE_MAPPER is accepted as a device id for the caps query, and the device must report a
  // non-empty name.
  EXPECT_EQ(waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STRNE(caps.szPname, "");
  EXPECT_EQ(waveOutGetDevCaps(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  char text[256];
  EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, "The specified format is not supported or cannot be translated.");
  // An unknown error number gives MMSYSERR_BADERRNUM instead of a text.
  EXPECT_EQ(waveInGetErrorText(12345, text, sizeof text), MMSYSERR_BADERRNUM);
  // A 5-byte buffer receives the first four characters plus the terminator, and the call still
  // succeeds.
  EXPECT_EQ(waveOutGetErrorText(MMSYSERR_ALLOCATED, text, 5), MMSYSERR_NOERROR);
  EXPECT_STREQ(text, "The ");
}

// The real backend once: fails with a device result when there is no device, plays otherwise.
TEST_F(WaveFormatTest, RealBackendOpensOrFailsCleanly) {
  // The device count now depends on the machine, so the checks below accept either outcome.
  kvaudio::SelectAudioDevice("portaudio");
  const UINT devices = waveOutGetNumDevs();
  WAVEFORMATEXTENSIBLE x = Build({"", WAVE_FORMAT_PCM, 2, 16, 44100});
  WinmmTestWindow win;
  HWAVEOUT h = nullptr;
  const MMRESULT r = waveOutOpen(&h, WAVE_MAPPER, &x.Format, win.Callback(), 0, CALLBACK_WINDOW);
  // With no output device, the failure must be MMSYSERR_BADDEVICEID specifically.
  if (devices == 0) {
    EXPECT_EQ(r, MMSYSERR_BADDEVICEID);
  }
  if (r != MMSYSERR_NOERROR) {
    // Any other failure must be one of these three results, and the handle stays null.
    EXPECT_TRUE(r == MMSYSERR_BADDEVICEID || r == MMSYSERR_ERROR || r == MMSYSERR_ALLOCATED) << r;
    EXPECT_EQ(h, nullptr);
  } else {
    // 4,410 frames of 4 bytes each.
    std::vector<char> data(4410 * 4);  // 100 ms of silence
    WAVEHDR hdr{};
    hdr.lpData = data.data();
    hdr.dwBufferLength = static_cast<DWORD>(data.size());
    ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    // Real time is used here, not the manual clock. The deadline bounds a device that never
    // finishes, and each pass dispatches so MM_WOM_DONE can reach win.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (win.Count(MM_WOM_DONE) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      DispatchPosted();
    }
    EXPECT_EQ(win.Count(MM_WOM_DONE), 1) << "the device plays the buffer and hands it back";
    // The results of reset and unprepare are not checked; only the close result is.
    waveOutReset(h);
    waveOutUnprepareHeader(h, &hdr, sizeof hdr);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  }
  HWAVEIN hi = nullptr;
  const MMRESULT ri = waveInOpen(&hi, WAVE_MAPPER, &x.Format, 0, 0, CALLBACK_NULL);
  // For input, the only requirement is the result when no device exists.
  if (waveInGetNumDevs() == 0) {
    EXPECT_EQ(ri, MMSYSERR_BADDEVICEID);
  }
  if (hi) {
    EXPECT_EQ(waveInClose(hi), MMSYSERR_NOERROR);
  }
  DispatchPosted();
  // Restores the default backend for the rest of this test.
  kvaudio::SelectAudioDevice("null:manual");
}

// The real backend on ALSA's null device (it takes data as fast as it comes): every buffer
// comes back once and in order through PortAudio too.
TEST_F(WaveFormatTest, RealBackendOnAnAlsaDeviceReturnsEveryBufferInOrder) {
  // A temporary HOME whose .asoundrc maps ALSA's default PCM to the null plugin. It is written
  // before the backend is selected, so the backend finds that device.
  const std::string home = KvMakeTempSubdir("alsahome");
  std::ofstream(home + "/.asoundrc") << "pcm.!default {\n  type null\n}\n";
  setenv("HOME", home.c_str(), 1);
  kvaudio::SelectAudioDevice("portaudio");
  // The null PCM must give at least one device; without one, the rest of the test cannot run.
  ASSERT_GE(waveOutGetNumDevs(), 1u);
  // 6 channels of 24 bits make 18-byte frames at 48,000 Hz.
  WAVEFORMATEXTENSIBLE x = Build({"", WAVE_FORMAT_EXTENSIBLE, 6, 24, 48000});
  WinmmTestWindow win;
  HWAVEOUT h = nullptr;
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &x.Format, win.Callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  // Sizes are whole frames: 4,800 frames (100 ms), an empty buffer, 100 frames and 9,000 frames.
  std::vector<std::vector<char>> data = {
      std::vector<char>(18 * 4800), {}, std::vector<char>(18 * 100), std::vector<char>(18 * 9000)};
  std::vector<WAVEHDR> hdr(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    hdr[i] = WAVEHDR{};
    hdr[i].lpData = data[i].data();
    hdr[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    ASSERT_EQ(waveOutPrepareHeader(h, &hdr[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &hdr[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits for all four buffers, including the empty one, for up to 20 seconds of real time.
  while (win.Count(MM_WOM_DONE) < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DispatchPosted();
  }
  std::vector<WAVEHDR*> want;
  for (WAVEHDR& w : hdr) want.push_back(&w);
  // The done notifications must carry the header addresses in write order, each exactly once.
  EXPECT_EQ(win.Headers(MM_WOM_DONE), want);
  MMTIME t{};
  t.wType = TIME_BYTES;
  waveOutGetPosition(h, &t, sizeof t);
  // The position counts every played frame: 18 × 13,900 = 250,200 bytes. The empty buffer adds
  // nothing.
  EXPECT_EQ(t.u.cb, 18u * (4800 + 100 + 9000));
  // No reset is needed before unpreparing, because every buffer has already come back.
  for (WAVEHDR& w : hdr) EXPECT_EQ(waveOutUnprepareHeader(h, &w, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  DispatchPosted();
  kvaudio::SelectAudioDevice("null:manual");
}

}  // namespace
