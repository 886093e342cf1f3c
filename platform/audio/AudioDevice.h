// The audio device backends under wave output, wave input and DirectSound.
//
// A backend opens streams in the program's own sample format and converts what the device
// cannot take (AudioConvert.h). An output stream pulls frames from its OutputSource on the
// backend's thread and reports, on the device clock, how many frames have been played; an
// input stream pushes recorded frames to its InputSink. Backends, chosen by WAVEAUDIO_DEVICE:
//   portaudio (default)  real output and input through PortAudio (ALSA, PulseAudio, PipeWire)
//   null                 no sound, paced at real time; "null:<factor>" runs that many times faster
//   null:manual          no sound; time moves only through AudioAdvanceManualClock
// The null backend writes what each output stream was given to WAVEAUDIO_CAPTURE (a WAV file,
// made when the stream first plays data; later streams of the process go to "<name>.2.wav",
// "<name>.3.wav" ...; silence the program did not write is left out) and records from
// WAVEAUDIO_INPUT: a PCM or EXTENSIBLE WAV file (its frames in the recording's sample layout,
// its rate unchanged, then silence), "tone" / "tone:<hz>" (a sine at half scale), or silence
// when unset.
//
// Callbacks of one stream never run concurrently with each other; destroying a stream waits
// for a callback under way and none runs afterwards. Callbacks must not open or close streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioConvert.h"

namespace kvaudio {

struct StreamFormat {
  int rate = 44100;
  SampleLayout layout;
  int BlockAlign() const { return layout.BlockAlign(); }
};

enum class AudioResult { Ok, NoDevice, Busy, Failed, BadFormat };

struct DeviceInfo {
  std::string name;       // as the user sees it
  int maxOutputChannels;  // 0 for an input-only device
  int maxInputChannels;
};

class OutputSource {
 public:
  virtual ~OutputSource() = default;
  // Fills at most `frames` frames of the stream's format; returns how many frames of content
  // it placed from the start. The rest plays as silence and is not captured.
  virtual std::size_t Render(std::uint8_t* out, std::size_t frames) = 0;
  // Every frame up to `deviceFrames` (counted since open, silence included) has been played.
  virtual void Played(std::uint64_t deviceFrames) = 0;
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  // `frames` frames of the stream's format have been recorded (device time).
  virtual void Captured(const std::uint8_t* in, std::size_t frames) = 0;
};

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Input streams deliver only between Start and Stop; output streams run from open.
  virtual AudioResult Start() = 0;
  virtual void Stop() = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string Kind() const = 0;  // "portaudio", "null", "null:manual"
  // Entry 0 is the default device; an empty list means no device.
  virtual std::vector<DeviceInfo> OutputDevices() = 0;
  virtual std::vector<DeviceInfo> InputDevices() = 0;
  virtual AudioResult OpenOutput(int device, const StreamFormat& format, OutputSource& source,
                                 std::unique_ptr<AudioStream>& stream) = 0;
  virtual AudioResult OpenInput(int device, const StreamFormat& format, InputSink& sink,
                                std::unique_ptr<AudioStream>& stream) = 0;
  // The manual clock: moves every stream on by ms and returns when every callback it caused
  // has run. False when this backend has no manual clock.
  virtual bool AdvanceClock(int ms) {
    (void)ms;
    return false;
  }
};

// The backend named by spec ("" means WAVEAUDIO_DEVICE, then "portaudio"). An unknown name
// gives the null backend at real time.
std::shared_ptr<AudioDevice> CreateAudioDevice(const std::string& spec);

// The process's backend, created from WAVEAUDIO_DEVICE at first use. Safe from any thread.
std::shared_ptr<AudioDevice> CurrentAudioDevice();
// Replaces it (tests). Streams already open keep their backend alive until they close.
void SelectAudioDevice(const std::string& spec);

}  // namespace kvaudio

// Advances the process's manual clock (the test driver's advanceAudio); false when the backend
// has none. Safe from any thread; returns after every cursor move, event and posted message
// it caused.
bool AudioAdvanceManualClock(int ms);
