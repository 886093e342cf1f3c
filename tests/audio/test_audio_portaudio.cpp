// The real backend, opened once: without a sound card it fails cleanly, with one (or a sound
// server) it plays; either way the libraries below it print nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "AudioDevice.h"
#include "TestEnv.h"

namespace {

using namespace kvaudio;

class PaTestSource : public OutputSource {
 public:
  std::size_t Block = 4;
  std::size_t Render(std::uint8_t* out, std::size_t frames) override {
    std::fill(out, out + frames * Block, std::uint8_t{0x40});
    return frames;
  }
  void Played(std::uint64_t frames) override {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FPlayed = frames;
    }
    FChanged.notify_all();
  }
  bool WaitPlayed(std::uint64_t frames) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FPlayed >= frames; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::uint64_t FPlayed = 0;
};

// Runs f with stderr going to a file; returns what was written there.
template <class F>
std::string StderrOf(F f) {
  const std::string path = KvMakeTempSubdir("stderr") + "/err.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PortAudioDevice, OpensOnceAndSucceedsOrFailsCleanlyAndQuietly) {
  std::shared_ptr<AudioDevice> dev;
  std::vector<DeviceInfo> outputs;
  AudioResult result = AudioResult::Failed;
  PaTestSource src;
  std::unique_ptr<AudioStream> stream;
  StreamFormat fmt;  // 44,100 Hz 16-bit stereo
  const std::string noise = StderrOf([&] {
    dev = CreateAudioDevice("portaudio");
    outputs = dev->OutputDevices();
    dev->InputDevices();
    result = dev->OpenOutput(0, fmt, src, stream);
  });
  EXPECT_EQ(noise, "") << "ALSA and JACK must not print";
  EXPECT_EQ(dev->Kind(), "portaudio");
  EXPECT_FALSE(dev->AdvanceClock(10));
  if (outputs.empty()) {
    EXPECT_EQ(result, AudioResult::NoDevice);
    EXPECT_EQ(stream, nullptr);
    return;
  }
  RecordProperty("device", outputs[0].name);
  if (result != AudioResult::Ok) {
    // A device that is listed but cannot be opened here (busy, or no server behind it).
    EXPECT_TRUE(result == AudioResult::Busy || result == AudioResult::Failed ||
                result == AudioResult::NoDevice);
    EXPECT_EQ(stream, nullptr);
    return;
  }
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(src.WaitPlayed(4410)) << "the device clock moves while a stream plays";
  stream.reset();
}

// ALSA's null device as the default: the real PortAudio and ALSA path with a sink that takes
// data as fast as it comes (so its clock runs far ahead of real time).
void PaUseAlsaNullDevice() {
  const std::string home = KvMakeTempSubdir("alsahome");
  std::ofstream(home + "/.asoundrc") << "pcm.!default {\n  type null\n}\n";
  setenv("HOME", home.c_str(), 1);
}

class PaTestSink : public InputSink {
 public:
  void Captured(const std::uint8_t*, std::size_t frames) override {
    std::lock_guard<std::mutex> guard(FLock);
    Frames += frames;
  }
  std::uint64_t Count() {
    std::lock_guard<std::mutex> guard(FLock);
    return Frames;
  }

 private:
  std::mutex FLock;
  std::uint64_t Frames = 0;
};

TEST(PortAudioDevice, PlaysAndRecordsThroughAnAlsaDevice) {
  PaUseAlsaNullDevice();
  std::shared_ptr<AudioDevice> dev = CreateAudioDevice("portaudio");
  ASSERT_FALSE(dev->OutputDevices().empty());
  PaTestSource src;
  src.Block = 18;
  std::unique_ptr<AudioStream> out;
  StreamFormat six;
  six.rate = 48000;
  six.layout = SampleLayout{6, 24, 0x3F};  // folded to what the device takes
  ASSERT_EQ(dev->OpenOutput(0, six, src, out), AudioResult::Ok);
  EXPECT_TRUE(src.WaitPlayed(48000));
  out.reset();

  ASSERT_FALSE(dev->InputDevices().empty());
  PaTestSink sink;
  std::unique_ptr<AudioStream> in;
  ASSERT_EQ(dev->OpenInput(0, StreamFormat{}, sink, in), AudioResult::Ok);
  EXPECT_EQ(sink.Count(), 0u);
  ASSERT_EQ(in->Start(), AudioResult::Ok);
  EXPECT_EQ(in->Start(), AudioResult::Ok) << "starting twice goes on recording";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink.Count() < 4410 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(sink.Count(), 4410u);
  in->Stop();
  in.reset();
}

}  // namespace
