/*
 * Simulates a device that makes no sound. Output streams pull frames from their source, and input
 * streams push generated frames to their sink, in chunks paced either by a real-time thread or by
 * AdvanceClock calls. NullDevice keeps raw stream pointers under FLock: each stream is added when
 * opened and removes itself in its destructor, and every clock step walks that list under the same
 * lock. Environment variables read at stream creation can copy output into a numbered capture WAV,
 * and can feed input from a WAV file or a sine tone.
 */
#include "NullDevice.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "WavFile.h"

namespace kvaudio {

namespace {

using Clock = std::chrono::steady_clock;
// Example: a manual step that makes 10000 frames due is delivered as 4096, 4096 and 1808.
constexpr std::size_t kChunkFrames = 4096;  // a clock step is delivered in pieces of this size
constexpr double kTwoPi = 6.283185307179586;

// Capture files opened so far, by the name given: the first keeps it, later ones are numbered.
std::mutex gCaptureLock;
// The map is allocated once and never destroyed.
std::map<std::string, int>& CaptureCounts() {
  static auto* counts = new std::map<std::string, int>;
  return *counts;
}
int NextCaptureNumber(const std::string& base) {
  std::lock_guard<std::mutex> guard(gCaptureLock);
  // A new name starts at 0, so its first caller gets 1 and later callers get 2, 3 and so on,
  // counted per name for the whole process.
  return ++CaptureCounts()[base];
}

std::string EnvOr(const char* name, const char* dflt) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(dflt);
}

// The name of the n-th capture file (n from 1): the given name, then "<stem>.<n>.wav".
std::string CaptureName(const std::string& base, int n) {
  // Example: base "out/a.wav" stays "out/a.wav" for n = 1 and becomes "out/a.2.wav" for n = 2.
  if (n <= 1) return base;
  std::string stem = base;
  const std::size_t slash = stem.rfind('/');
  const std::size_t dot = stem.rfind('.');
  // A dot before the last slash belongs to a directory, so "dir.x/cap" keeps its whole name and
  // becomes "dir.x/cap.2.wav".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
  return stem + "." + std::to_string(n) + ".wav";
}

}  // namespace

// Turns clock steps into a running total of due frames and passes it to Tick, which each subclass
// fills or drains up to.
class NullStream : public AudioStream {
 public:
  NullStream(std::shared_ptr<NullDevice> device, const StreamFormat& format, double speed)
      : FKeep(std::move(device)), FDevice(*FKeep), FFormat(format), FSpeed(speed), FStart(Clock::now()) {}

  // Called under the device's clock lock.
  void Advance(int ms) {
    // Due frames are computed from the accumulated milliseconds, not per step, so rounding never
    // adds up: at 44100 Hz three 1 ms steps give 44, 88 and 132 frames.
    FElapsedMs += static_cast<std::uint64_t>(ms);
    Tick(FElapsedMs * static_cast<std::uint64_t>(FFormat.rate) / 1000u);
  }
  void AdvanceRealTime(Clock::time_point now) {
    // Time since the stream was created, scaled by the speed: at speed 2 and 48000 Hz, 0.5 s of
    // real time makes 48000 frames due.
    const double s = std::chrono::duration<double>(now - FStart).count() * FSpeed;
    Tick(static_cast<std::uint64_t>(s * FFormat.rate));
  }

 protected:
  virtual void Tick(std::uint64_t dueFrames) = 0;
  const std::shared_ptr<NullDevice> FKeep;  // the device outlives its streams
  NullDevice& FDevice;
  const StreamFormat FFormat;

 private:
  const double FSpeed;
  const Clock::time_point FStart;
  std::uint64_t FElapsedMs = 0;
};

namespace {

class NullOutput : public NullStream {
 public:
  NullOutput(std::shared_ptr<NullDevice> device, const StreamFormat& format, double speed,
             OutputSource& source)
      : NullStream(std::move(device), format, speed), FSource(source) {
    FBuffer.resize(kChunkFrames * static_cast<std::size_t>(format.BlockAlign()));
    // An empty value turns capture off.
    FCapturePath = EnvOr("WAVEAUDIO_CAPTURE", "");
  }
  ~NullOutput() override { FDevice.Remove(this); }
  AudioResult Start() override { return AudioResult::Ok; }
  void Stop() override {}

 protected:
  void Tick(std::uint64_t due) override {
    // Each chunk counts as played even when the source renders fewer frames, so playback time
    // advances as on a real device.
    while (FDone < due) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - FDone, kChunkFrames));
      std::size_t content = FSource.Render(FBuffer.data(), n);
      if (content > n) content = n;
      // Only frames that carry data are captured, so stretches where the source was empty leave no
      // silence in the file.
      if (content > 0 && !FCapturePath.empty()) Capture(content);
      FDone += n;
      FSource.Played(FDone);
    }
  }

 private:
  void Capture(std::size_t frames) {
    // The file is opened once, on the first frames with data; if that open fails, later Write
    // calls return without writing.
    if (!FWriterTried) {
      FWriterTried = true;
      FWriter.Open(CaptureName(FCapturePath, NextCaptureNumber(FCapturePath)), FFormat);
    }
    FWriter.Write(FBuffer.data(), frames * static_cast<std::size_t>(FFormat.BlockAlign()));
  }

  OutputSource& FSource;
  std::vector<std::uint8_t> FBuffer;
  std::uint64_t FDone = 0;
  std::string FCapturePath;
  bool FWriterTried = false;
  WavWriter FWriter;
};

class NullInput : public NullStream {
 public:
  NullInput(std::shared_ptr<NullDevice> device, const StreamFormat& format, double speed, InputSink& sink)
      : NullStream(std::move(device), format, speed), FSink(sink) {
    FBuffer.resize(kChunkFrames * static_cast<std::size_t>(format.BlockAlign()));
    const std::string spec = EnvOr("WAVEAUDIO_INPUT", "");
    // "tone:440" gives 440 Hz; "tone", "tone:" and an unparsable or non-positive number all fall
    // back to 1000 Hz.
    if (spec == "tone" || spec.rfind("tone:", 0) == 0) {
      FTone = true;
      if (spec.size() > 5) FToneHz = std::atof(spec.c_str() + 5);
      if (!(FToneHz > 0)) FToneHz = 1000;
    } else if (!spec.empty()) {
      StreamFormat fileFormat;
      std::vector<std::uint8_t> data;
      if (ReadWavFile(spec, fileFormat, data)) {
        // The file's frames in the stream's layout; its rate is not changed.
        const std::size_t frames = data.size() / static_cast<std::size_t>(fileFormat.BlockAlign());
        FFile.resize(frames * static_cast<std::size_t>(format.BlockAlign()));
        FrameConverter(fileFormat.layout, format.layout).Convert(data.data(), frames, FFile.data());
      }
    }
  }
  ~NullInput() override { FDevice.Remove(this); }
  AudioResult Start() override {
    // Tick reads the flag on the clock thread, hence the lock.
    std::lock_guard<std::mutex> guard(FStartLock);
    FStarted = true;
    return AudioResult::Ok;
  }
  void Stop() override {
    std::lock_guard<std::mutex> guard(FStartLock);
    FStarted = false;
  }

 protected:
  void Tick(std::uint64_t due) override {
    bool started;
    {
      std::lock_guard<std::mutex> guard(FStartLock);
      started = FStarted;
    }
    // While stopped, the due count is still followed, so after Start only frames due from then on
    // are delivered, with no backlog.
    if (!started) {
      FDone = due;  // time passes unrecorded
      return;
    }
    const std::size_t block = static_cast<std::size_t>(FFormat.BlockAlign());
    while (FDone < due) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - FDone, kChunkFrames));
      Fill(n, block);
      FDone += n;
      FSink.Captured(FBuffer.data(), n);
    }
  }

 private:
  void Fill(std::size_t n, std::size_t block) {
    const std::size_t bytes = n * block;
    // 8-bit samples are unsigned with their midpoint at 128; wider ones are silent at 0.
    const std::uint8_t silence = FFormat.layout.bits == 8 ? 128 : 0;
    std::size_t fromFile = 0;
    if (FFilePos < FFile.size()) {
      // The file plays once: after FFilePos reaches its end, only silence follows.
      fromFile = std::min(bytes, FFile.size() - FFilePos);
      std::memcpy(FBuffer.data(), FFile.data() + FFilePos, fromFile);
      FFilePos += fromFile;
    }
    std::memset(FBuffer.data() + fromFile, silence, bytes - fromFile);
    // Tone mode never loads a file, so the tone overwrites the silence in every frame.
    if (!FTone) return;
    const int width = FFormat.layout.bits / 8;
    for (std::size_t f = 0; f < n; ++f) {
      const float v = 0.5f * static_cast<float>(std::sin(FPhase));
      // At 1000 Hz and a 48000 Hz rate the step is about 0.131 radians per frame; wrapping keeps
      // the phase small over long runs.
      FPhase += kTwoPi * FToneHz / FFormat.rate;
      if (FPhase > kTwoPi) FPhase -= kTwoPi;
      // Every channel gets the same sample, at byte offset c × width within the frame.
      for (int c = 0; c < FFormat.layout.channels; ++c)
        EncodeSample(v, FBuffer.data() + f * block + static_cast<std::size_t>(c * width),
                     FFormat.layout.bits);
    }
  }

  InputSink& FSink;
  std::vector<std::uint8_t> FBuffer;
  std::uint64_t FDone = 0;
  std::mutex FStartLock;
  bool FStarted = false;
  bool FTone = false;
  double FToneHz = 1000;
  double FPhase = 0;
  std::vector<std::uint8_t> FFile;  // the input file's frames in the stream's layout
  std::size_t FFilePos = 0;
};

}  // namespace

NullDevice::NullDevice(double speed) : FSpeed(speed) {
  // Only a positive speed starts the real-time clock thread; otherwise streams move only through
  // AdvanceClock.
  if (FSpeed > 0) FClock = std::thread([this] { ClockLoop(); });
}

NullDevice::~NullDevice() {
  if (FClock.joinable()) {
    {
      std::lock_guard<std::mutex> guard(FClockLock);
      // Set under FClockLock so the clock thread cannot miss it between its check and its wait.
      FStopClock = true;
    }
    FClockWake.notify_all();
    FClock.join();
  }
}

std::vector<DeviceInfo> NullDevice::OutputDevices() { return {DeviceInfo{"Null Audio Output", 64, 0}}; }
std::vector<DeviceInfo> NullDevice::InputDevices() { return {DeviceInfo{"Null Audio Input", 0, 64}}; }

AudioResult NullDevice::OpenOutput(int device, const StreamFormat& format, OutputSource& source,
                                   std::unique_ptr<AudioStream>& stream) {
  if (device != 0) return AudioResult::NoDevice;
  if (!IsSupportedLayout(format.layout) || format.rate <= 0) return AudioResult::BadFormat;
  // shared_from_this requires the device itself to be owned by a shared_ptr.
  auto s = std::make_unique<NullOutput>(shared_from_this(), format, FSpeed, source);
  // Registered before the caller gets the stream, so the clock drives it from its first step.
  Add(s.get());
  stream = std::move(s);
  return AudioResult::Ok;
}

AudioResult NullDevice::OpenInput(int device, const StreamFormat& format, InputSink& sink,
                                  std::unique_ptr<AudioStream>& stream) {
  if (device != 0) return AudioResult::NoDevice;
  if (!IsSupportedLayout(format.layout) || format.rate <= 0) return AudioResult::BadFormat;
  auto s = std::make_unique<NullInput>(shared_from_this(), format, FSpeed, sink);
  Add(s.get());
  stream = std::move(s);
  return AudioResult::Ok;
}

void NullDevice::Add(NullStream* s) {
  std::lock_guard<std::mutex> guard(FLock);
  FStreams.push_back(s);
}

void NullDevice::Remove(NullStream* s) {
  std::lock_guard<std::mutex> guard(FLock);
  for (auto it = FStreams.begin(); it != FStreams.end(); ++it)
    if (*it == s) {
      FStreams.erase(it);
      return;
    }
}

bool NullDevice::AdvanceClock(int ms) {
  // Manual steps are refused while the real-time thread runs; a zero or negative step is accepted
  // and does nothing.
  if (FSpeed > 0) return false;
  if (ms <= 0) return true;
  std::lock_guard<std::mutex> guard(FLock);
  // Callbacks run with FLock held, so a stream's Remove waits until a step in progress finishes.
  for (NullStream* s : FStreams) s->Advance(ms);
  return true;
}

void NullDevice::ClockLoop() {
  std::unique_lock<std::mutex> wait(FClockLock);
  while (!FStopClock) {
    // Wakes every 5 ms, or at once when the destructor notifies.
    FClockWake.wait_for(wait, std::chrono::milliseconds(5));
    if (FStopClock) break;
    // FClockLock is released while the streams run, so the destructor can set the stop flag
    // without waiting for callbacks; this loop never holds both locks at once.
    wait.unlock();
    {
      std::lock_guard<std::mutex> guard(FLock);
      const Clock::time_point now = Clock::now();
      for (NullStream* s : FStreams) s->AdvanceRealTime(now);
    }
    wait.lock();
  }
}

}  // namespace kvaudio
