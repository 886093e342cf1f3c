// Wave input on the manual clock, recording a WAV file given as the input.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestEnv.h"
#include "WavBuilder.h"
#include "WinmmTestWindow.h"

namespace {

// Builds a PCM format with the EXTENSIBLE tag, valid bits equal to the container and the given
// channel mask. For 2 channels of 24 bits the block align is 6.
WAVEFORMATEXTENSIBLE InExtensible(WORD channels, WORD bits, DWORD rate, DWORD mask) {
  WAVEFORMATEXTENSIBLE x{};
  x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  x.Format.nChannels = channels;
  x.Format.nSamplesPerSec = rate;
  x.Format.wBitsPerSample = bits;
  x.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  x.Format.nAvgBytesPerSec = rate * x.Format.nBlockAlign;
  x.Format.cbSize = 22;
  x.Samples.wValidBitsPerSample = bits;
  x.dwChannelMask = mask;
  x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return x;
}

// Each test records from a fresh WAV file: 10,000 frames of noise, 2 channels of 24 bits at 96
// kHz. WAVEAUDIO_INPUT is set before the device is selected, so the selected device reads that
// file.
class WaveInTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    Dir = KvMakeTempSubdir("wavein");
    kvtest::WavSpec spec = kvtest::WavSpec::Extensible(2, 24, 3, 96000);
    spec.SetSamples(kvtest::MakeNoise(10000, 2, 24, 11));  // 60,000 bytes
    FileData = spec.data;
    kvtest::WriteFile(Dir + "/in.wav", kvtest::BuildWav(spec));
    setenv("WAVEAUDIO_INPUT", (Dir + "/in.wav").c_str(), 1);
    kvaudio::SelectAudioDevice("null:manual");
    // Drains any messages left from earlier tests before this test starts counting.
    DispatchPosted();
  }
  // Unsets the variable so later suites do not record from this file.
  void TearDown() override { unsetenv("WAVEAUDIO_INPUT"); }

  std::string Dir;
  std::vector<std::uint8_t> FileData;
  WinmmTestWindow Win;
};

TEST_F(WaveInTest, RecordingYieldsTheInputFileBufferByBufferInOrder) {
  WAVEFORMATEXTENSIBLE fmt = InExtensible(2, 24, 96000, 3);
  HWAVEIN h = nullptr;
  ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &fmt.Format, Win.Callback(), 0, CALLBACK_WINDOW | WAVE_ALLOWSYNC),
            MMSYSERR_NOERROR);
  // Four buffers of 8,192 frames of 6 bytes each, which is 49,152 bytes.
  std::vector<std::vector<char>> data(4, std::vector<char>(6 * 8192));  // the editor's buffer size
  std::vector<WAVEHDR> hdr(4);
  for (int i = 0; i < 4; ++i) {
    hdr[i] = WAVEHDR{};
    hdr[i].lpData = data[i].data();
    hdr[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    ASSERT_EQ(waveInPrepareHeader(h, &hdr[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  for (int i = 0; i < 2; ++i) {
    // Leaves only WHDR_PREPARED set, so any WHDR_DONE seen later can only come from the driver.
    // Only the first two buffers are queued.
    hdr[i].dwFlags = WHDR_PREPARED;
    ASSERT_EQ(waveInAddBuffer(h, &hdr[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  WinmmAdvance(200);
  EXPECT_TRUE(Win.Headers(MM_WIM_DATA).empty()) << "nothing is recorded before start";
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  // 85 ms at 96 kHz is 8,160 frames, which is below 8,192.
  WinmmAdvance(85);  // 8,160 frames: not yet one buffer
  EXPECT_TRUE(Win.Headers(MM_WIM_DATA).empty());
  // At 86 ms, 8,256 frames have passed, so buffer 0 is full and 64 frames have gone into buffer 1.
  WinmmAdvance(1);
  ASSERT_EQ(Win.Headers(MM_WIM_DATA), std::vector<WAVEHDR*>{&hdr[0]});
  EXPECT_EQ(hdr[0].dwBytesRecorded, hdr[0].dwBufferLength);
  EXPECT_EQ(hdr[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
  MMTIME t{};
  t.wType = TIME_BYTES;
  waveInGetPosition(h, &t, sizeof t);
  // The position counts all frames recorded since start (8,256), not only those handed back in
  // full buffers.
  EXPECT_EQ(t.u.cb, 8256u * 6);

  hdr[2].dwFlags = WHDR_PREPARED;
  waveInAddBuffer(h, &hdr[2], sizeof(WAVEHDR));
  // At 186 ms, 17,856 frames have passed: buffers 0 and 1 take 16,384, and buffer 2 receives the
  // remaining 1,472.
  WinmmAdvance(100);  // buffer 1 fills; buffer 2 holds the rest
  EXPECT_EQ(Win.Headers(MM_WIM_DATA), (std::vector<WAVEHDR*>{&hdr[0], &hdr[1]}));
  ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
  DispatchPosted();
  EXPECT_EQ(Win.Headers(MM_WIM_DATA), (std::vector<WAVEHDR*>{&hdr[0], &hdr[1], &hdr[2]}))
      << "stop returns the part-filled buffer";
  // 1,472 frames × 6 bytes = 8,832 bytes.
  EXPECT_EQ(hdr[2].dwBytesRecorded, (17856u - 16384u) * 6);

  // The recorded bytes (49,152 × 2 + 8,832) are more than the 60,000 bytes in the file. They must
  // start with the file's data and be zero after it.
  std::vector<std::uint8_t> got;
  for (int i = 0; i < 3; ++i)
    got.insert(got.end(), data[i].begin(), data[i].begin() + hdr[i].dwBytesRecorded);
  ASSERT_GE(got.size(), FileData.size());
  EXPECT_TRUE(kvtest::SameBytes(got, 0, FileData, 0, FileData.size()));
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(FileData.size()), got.end(),
                          [](std::uint8_t b) { return b == 0; }));

  // Buffer 3 is queued while recording is stopped. While it stays queued, close and unprepare are
  // refused.
  hdr[3].dwFlags = WHDR_PREPARED;
  waveInAddBuffer(h, &hdr[3], sizeof(WAVEHDR));
  EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(h, &hdr[3], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  // Reset hands buffer 3 back with no bytes and rewinds the position to zero.
  ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
  DispatchPosted();
  EXPECT_EQ(Win.Count(MM_WIM_DATA), 4) << "reset returns the empty buffer too";
  EXPECT_EQ(hdr[3].dwBytesRecorded, 0u);
  waveInGetPosition(h, &t, sizeof t);
  EXPECT_EQ(t.u.cb, 0u);
  for (WAVEHDR& x : hdr) EXPECT_EQ(waveInUnprepareHeader(h, &x, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  DispatchPosted();
  // Each open and close produces exactly one notification.
  EXPECT_EQ(Win.Count(MM_WIM_OPEN), 1);
  EXPECT_EQ(Win.Count(MM_WIM_CLOSE), 1);
}

// This test opens device 0 directly and does not use the mapper.
TEST_F(WaveInTest, ZeroLengthAndUnpreparedBuffers) {
  WAVEFORMATEXTENSIBLE fmt = InExtensible(2, 24, 96000, 3);
  HWAVEIN h = nullptr;
  ASSERT_EQ(waveInOpen(&h, 0, &fmt.Format, Win.Callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  std::vector<char> data(600);
  WAVEHDR empty{}, full{};
  full.lpData = data.data();
  full.dwBufferLength = 600;
  // Queuing an unprepared header is refused before anything is queued.
  EXPECT_EQ(waveInAddBuffer(h, &full, sizeof full), WAVERR_UNPREPARED);
  waveInPrepareHeader(h, &empty, sizeof empty);
  waveInPrepareHeader(h, &full, sizeof full);
  waveInAddBuffer(h, &empty, sizeof empty);
  waveInAddBuffer(h, &full, sizeof full);
  // Queuing a header that is already queued is refused.
  EXPECT_EQ(waveInAddBuffer(h, &full, sizeof full), WAVERR_STILLPLAYING);
  waveInStart(h);
  // 2 ms is 192 frames, more than the 100 frames in full. The empty buffer comes back first, then
  // full comes back completely filled.
  WinmmAdvance(2);
  EXPECT_EQ(Win.Headers(MM_WIM_DATA), (std::vector<WAVEHDR*>{&empty, &full}));
  EXPECT_EQ(full.dwBytesRecorded, 600u);
  waveInReset(h);
  EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
  DispatchPosted();
}

}  // namespace
