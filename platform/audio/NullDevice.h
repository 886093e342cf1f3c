// The null backend: no sound, one output and one input device, clocked at real time (times a
// speed factor) by a thread of its own, or by AdvanceClock alone. Always owned by a shared_ptr;
// its streams keep it alive.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioDevice.h"

namespace kvaudio {

class NullStream;

class NullDevice : public AudioDevice, public std::enable_shared_from_this<NullDevice> {
 public:
  // speed <= 0: the manual clock.
  explicit NullDevice(double speed);
  ~NullDevice() override;

  std::string Kind() const override { return FSpeed > 0 ? "null" : "null:manual"; }
  std::vector<DeviceInfo> OutputDevices() override;
  std::vector<DeviceInfo> InputDevices() override;
  AudioResult OpenOutput(int device, const StreamFormat& format, OutputSource& source,
                         std::unique_ptr<AudioStream>& stream) override;
  AudioResult OpenInput(int device, const StreamFormat& format, InputSink& sink,
                        std::unique_ptr<AudioStream>& stream) override;
  bool AdvanceClock(int ms) override;

  // Streams join and leave under the clock lock, so no callback runs after a stream left.
  void Add(NullStream* s);
  void Remove(NullStream* s);

 private:
  void ClockLoop();

  const double FSpeed;
  std::mutex FLock;  // the streams; held while callbacks run
  std::vector<NullStream*> FStreams;
  std::thread FClock;
  std::mutex FClockLock;  // the clock thread's stop flag
  std::condition_variable FClockWake;
  bool FStopClock = false;
};

}  // namespace kvaudio
