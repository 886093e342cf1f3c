// The null backend: its manual and real-time clocks, the capture file and the recording input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AudioDevice.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace {

using namespace kvaudio;

// Builds a stream format with only the rate and layout set.
StreamFormat NullFmt(int rate, int channels, int bits, std::uint32_t mask = 0) {
  StreamFormat f;
  f.rate = rate;
  f.layout = SampleLayout{channels, bits, mask};
  return f;
}

// Plays bytes it was given, then nothing (as a program's queue that runs dry).
class NullTestSource : public OutputSource {
 public:
  // block is the number of bytes per frame.
  explicit NullTestSource(int block) : FBlock(static_cast<std::size_t>(block)) {}
  std::vector<std::uint8_t> Pending;
  // Copies as many whole pending frames as fit in frames and returns that count. Rendered grows by
  // every frame asked for, given or not, so it shows how far the device pulled.
  std::size_t Render(std::uint8_t* out, std::size_t frames) override {
    std::lock_guard<std::mutex> guard(FLock);
    const std::size_t n = std::min(frames, (Pending.size() - FPos) / FBlock);
    std::copy_n(Pending.begin() + static_cast<std::ptrdiff_t>(FPos), n * FBlock, out);
    FPos += n * FBlock;
    Rendered += frames;
    return n;
  }
  // Receives the total frames played so far, fails the test if it shrinks, and wakes waiters after
  // releasing the lock.
  void Played(std::uint64_t frames) override {
    {
      std::lock_guard<std::mutex> guard(FLock);
      EXPECT_GE(frames, PlayedFrames) << "played frames never go back";
      PlayedFrames = frames;
    }
    FChanged.notify_all();
  }
  std::uint64_t PlayedNow() {
    std::lock_guard<std::mutex> guard(FLock);
    return PlayedFrames;
  }
  // Returns false if limit passes before the played total reaches frames.
  bool WaitPlayed(std::uint64_t frames, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, limit, [&] { return PlayedFrames >= frames; });
  }
  std::uint64_t Rendered = 0;

 private:
  const std::size_t FBlock;
  std::size_t FPos = 0;
  std::uint64_t PlayedFrames = 0;
  std::mutex FLock;
  std::condition_variable FChanged;
};

class NullTestSink : public InputSink {
 public:
  std::vector<std::uint8_t> Got;
  // Appends frames times Block bytes, so Block must match the stream: 4 for 16-bit stereo and 2
  // for 16-bit mono.
  void Captured(const std::uint8_t* in, std::size_t frames) override {
    Got.insert(Got.end(), in, in + frames * Block);
  }
  std::size_t Block = 4;
};

class NullDeviceTest : public ::testing::Test {
 protected:
  // Tests set these before creating a device, so clearing them stops the next test from capturing
  // or reading a file.
  void TearDown() override {
    unsetenv("WAVEAUDIO_CAPTURE");
    unsetenv("WAVEAUDIO_INPUT");
  }
};

// The manual clock turns milliseconds into frames, so 100 ms at 44100 Hz is 4410. The 900 steps of
// 1 ms are 44.1 frames each, and the fraction is carried, so 4410 + 39690 = 44100 exactly.
TEST_F(NullDeviceTest, ManualClockMovesOnlyWhenAdvancedAndNeverDrifts) {
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  EXPECT_EQ(dev->Kind(), "null:manual");
  ASSERT_EQ(dev->OutputDevices().size(), 1u);
  NullTestSource src(4);
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenOutput(0, NullFmt(44100, 2, 16), src, s), AudioResult::Ok);
  // Wall time alone does not move the manual clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(src.PlayedNow(), 0u);
  EXPECT_TRUE(dev->AdvanceClock(100));
  EXPECT_EQ(src.PlayedNow(), 4410u);
  for (int i = 0; i < 900; ++i) dev->AdvanceClock(1);  // 44.1 frames each: no rounding loss
  EXPECT_EQ(src.PlayedNow(), 44100u);
  EXPECT_EQ(src.Rendered, 44100u);
  // Once the stream is closed an advance still succeeds, but Render is no longer called, so
  // Rendered stays put.
  s.reset();
  EXPECT_TRUE(dev->AdvanceClock(100)) << "a closed stream is no longer called";
  EXPECT_EQ(src.Rendered, 44100u);
}

// 50 steps of 10 ms at 8000 Hz make 4000 frames. Another thread drives the clock while the test
// thread waits on the source.
TEST_F(NullDeviceTest, ManualClockAdvancedFromAnotherThreadWhileTheTestWaits) {
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  NullTestSource src(2);
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenOutput(0, NullFmt(8000, 1, 16), src, s), AudioResult::Ok);
  std::atomic<bool> returned{false};
  std::thread driver([&] {
    for (int i = 0; i < 50; ++i) dev->AdvanceClock(10);
    returned = true;
  });
  EXPECT_TRUE(src.WaitPlayed(4000, std::chrono::seconds(20)));
  driver.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(src.PlayedNow(), 4000u) << "every move was delivered before the advance returned";
}

// At twenty times real time, 48000 frames (one second of stream) take about 50 ms; the 30-second
// limit only guards against a stall.
TEST_F(NullDeviceTest, RealTimeClockRunsByItself) {
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:20");  // twenty times real time
  EXPECT_EQ(dev->Kind(), "null");
  EXPECT_FALSE(dev->AdvanceClock(10)) << "only the manual clock is advanced by hand";
  NullTestSource src(4);
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenOutput(0, NullFmt(48000, 2, 16), src, s), AudioResult::Ok);
  EXPECT_TRUE(src.WaitPlayed(48000, std::chrono::seconds(30)));
}

// 3000 frames of 6-channel 24-bit audio are captured under tag 0xFFFE with their mask. Advancing
// 1000 ms asks for 48000 frames, but only the 3000 given reach the file.
TEST_F(NullDeviceTest, CaptureHoldsExactlyTheBytesGivenOneFilePerStream) {
  const std::string dir = KvMakeTempSubdir("capture");
  setenv("WAVEAUDIO_CAPTURE", (dir + "/out.wav").c_str(), 1);
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  const std::vector<std::uint8_t> data =
      kvtest::EncodeSamples(kvtest::MakeRamp(3000, 6, 24), 24);  // 6-channel 24-bit
  const StreamFormat fmt = NullFmt(48000, 6, 24, 0x3F);
  {
    NullTestSource src(fmt.BlockAlign());
    src.Pending = data;
    std::unique_ptr<AudioStream> s;
    ASSERT_EQ(dev->OpenOutput(0, fmt, src, s), AudioResult::Ok);
    dev->AdvanceClock(1000);  // far more than the data: the rest is silence, not captured
  }
  // The stream closed at the end of the block above, so the file is complete here.
  const kvtest::ParsedWav w = kvtest::ReadWavForTest(kvtest::ReadFile(dir + "/out.wav"));
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.formatTag, 0xFFFE);
  EXPECT_EQ(w.channels, 6);
  EXPECT_EQ(w.bits, 24);
  EXPECT_EQ(w.sampleRate, 48000u);
  EXPECT_EQ(w.channelMask, 0x3Fu);
  EXPECT_EQ(kvtest::DescribeByteDiff(w.data, data), "");

  // A second stream on the same device writes out.2.wav, and plain 16-bit stereo uses tag 1.
  NullTestSource second(4);
  second.Pending = kvtest::EncodeSamples(kvtest::MakeRamp(10, 2, 16), 16);
  std::unique_ptr<AudioStream> s2;
  ASSERT_EQ(dev->OpenOutput(0, NullFmt(44100, 2, 16), second, s2), AudioResult::Ok);
  dev->AdvanceClock(10);
  const kvtest::ParsedWav w2 = kvtest::ReadWavForTest(kvtest::ReadFile(dir + "/out.2.wav"));
  ASSERT_TRUE(w2.ok) << w2.error;
  EXPECT_EQ(w2.formatTag, 1);
  EXPECT_EQ(kvtest::DescribeByteDiff(w2.data, second.Pending), "") << "readable while the stream is open";
}

// The file holds 1000 stereo frames, 4000 bytes. After Start, 100 ms at 44100 Hz yield 4410 frames
// of 4 bytes: the file's bytes, then zeros. Advances before Start or after Stop record nothing.
TEST_F(NullDeviceTest, InputRecordsTheFileThenSilenceOnlyWhileStarted) {
  const std::string dir = KvMakeTempSubdir("input");
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16, 44100);
  spec.SetSamples(kvtest::MakeRamp(1000, 2, 16));
  kvtest::WriteFile(dir + "/in.wav", kvtest::BuildWav(spec));
  setenv("WAVEAUDIO_INPUT", (dir + "/in.wav").c_str(), 1);
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  NullTestSink sink;
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenInput(0, NullFmt(44100, 2, 16), sink, s), AudioResult::Ok);
  dev->AdvanceClock(100);
  EXPECT_TRUE(sink.Got.empty()) << "nothing is recorded before Start";
  ASSERT_EQ(s->Start(), AudioResult::Ok);
  dev->AdvanceClock(100);  // 4410 frames: the file's 1000, then silence
  ASSERT_EQ(sink.Got.size(), 4410u * 4);
  EXPECT_TRUE(kvtest::SameBytes(sink.Got, 0, spec.data, 0, spec.data.size()));
  EXPECT_TRUE(std::all_of(sink.Got.begin() + 4000, sink.Got.end(), [](std::uint8_t b) { return b == 0; }));
  s->Stop();
  dev->AdvanceClock(100);
  EXPECT_EQ(sink.Got.size(), 4410u * 4);
}

// 8-bit mono is widened and copied to both channels, so -128, 0 and 127 become -32768, 0 and 32512
// on each side. 1 ms at 8000 Hz is 8 frames, and only the first three are checked.
TEST_F(NullDeviceTest, InputFileIsConvertedToTheRecordingLayout) {
  const std::string dir = KvMakeTempSubdir("input8");
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(1, 8, 8000);
  spec.SetSamples({-128, 0, 127});
  kvtest::WriteFile(dir + "/in.wav", kvtest::BuildWav(spec));
  setenv("WAVEAUDIO_INPUT", (dir + "/in.wav").c_str(), 1);
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  NullTestSink sink;
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenInput(0, NullFmt(8000, 2, 16), sink, s), AudioResult::Ok);
  s->Start();
  dev->AdvanceClock(1);  // 8 frames
  ASSERT_GE(sink.Got.size(), 12u);
  const std::vector<std::int32_t> got = kvtest::DecodeSamples(sink.Got.data(), 12, 16);
  EXPECT_EQ(got, (std::vector<std::int32_t>{-32768, -32768, 0, 0, 32512, 32512}));
}

// At 8000 Hz a 1 kHz tone has 8 samples per period. 1000 ms give 8000 samples, starting at 0 and
// peaking at 16384, half of full scale.
TEST_F(NullDeviceTest, ToneInputIsAHalfScaleSine) {
  setenv("WAVEAUDIO_INPUT", "tone:1000", 1);
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  NullTestSink sink;
  sink.Block = 2;
  std::unique_ptr<AudioStream> s;
  ASSERT_EQ(dev->OpenInput(0, NullFmt(8000, 1, 16), sink, s), AudioResult::Ok);
  s->Start();
  dev->AdvanceClock(1000);
  const std::vector<std::int32_t> v = kvtest::DecodeSamples(sink.Got.data(), sink.Got.size(), 16);
  ASSERT_EQ(v.size(), 8000u);
  EXPECT_EQ(*std::max_element(v.begin(), v.end()), 16384);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[2], 16384) << "a quarter period of 1 kHz at 8 kHz";
}

// Output 1 does not exist, and a rate of 0 and 20-bit samples are refused as formats; s stays null
// after each failure.
TEST_F(NullDeviceTest, RefusesWhatNoConversionServes) {
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("null:manual");
  NullTestSource src(4);
  std::unique_ptr<AudioStream> s;
  EXPECT_EQ(dev->OpenOutput(1, NullFmt(44100, 2, 16), src, s), AudioResult::NoDevice);
  EXPECT_EQ(dev->OpenOutput(0, NullFmt(0, 2, 16), src, s), AudioResult::BadFormat);
  EXPECT_EQ(dev->OpenOutput(0, NullFmt(44100, 2, 20), src, s), AudioResult::BadFormat);
  EXPECT_EQ(s, nullptr);
}

// The process-wide device follows SelectAudioDevice, and AudioAdvanceManualClock works only while
// the manual one is selected.
TEST_F(NullDeviceTest, TheProcessDeviceFollowsTheSelection) {
  SelectAudioDevice("null:manual");
  EXPECT_EQ(CurrentAudioDevice()->Kind(), "null:manual");
  EXPECT_TRUE(AudioAdvanceManualClock(5));
  SelectAudioDevice("null");
  EXPECT_FALSE(AudioAdvanceManualClock(5));
  SelectAudioDevice("null:manual");
}

}  // namespace
