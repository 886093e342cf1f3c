// The real backend: PortAudio streams of float samples at the program's rate (or at the
// device's own, converted, when it refuses that one), with the program's format converted on
// the stream's own thread. Played positions come from the stream's timing (the time the first
// frame of each callback reaches the converter), so a buffer counts as played when it has been
// heard, not when it was copied.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "AudioDevice.h"

namespace kvaudio {

namespace {

// ALSA and JACK print their probing failures to stderr; the program reports errors itself.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilentJack(const char*) {}

void SilenceLibraries() {
  // ALSA's handler is set through a direct call.
  snd_lib_error_set_handler(&SilentAlsa);
  using JackSetter = void (*)(void (*)(const char*));
  // The JACK setters are looked up at run time; when no loaded library exports them, nothing is
  // called.
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
    if (void* f = dlsym(RTLD_DEFAULT, name)) reinterpret_cast<JackSetter>(f)(&SilentJack);
}

// Any PortAudio error not listed here becomes Failed.
AudioResult ResultOf(PaError e) {
  switch (e) {
    case paNoError:
      return AudioResult::Ok;
    case paInvalidDevice:
    case paNoDevice:
      return AudioResult::NoDevice;
    case paDeviceUnavailable:
      return AudioResult::Busy;
    default:
      return AudioResult::Failed;
  }
}

// Plays the program's frames through a float32 PortAudio stream: each callback renders from the
// source, maps the channels to the device's count through FMatrix, optionally resamples, and
// reports the program frames heard so far.
class PaOutput : public AudioStream {
 public:
  PaOutput(std::shared_ptr<void> keep, const StreamFormat& format, OutputSource& source, int deviceChannels)
      : FKeep(std::move(keep)),
        FFormat(format),
        FSource(source),
        FDeviceChannels(deviceChannels),
        FMatrix(FoldMatrix(format.layout.channels, format.layout.channelMask, deviceChannels)) {
    // 8192 program frames bound each Render call that RenderFrames makes.
    FBuffer.resize(8192 * static_cast<std::size_t>(format.BlockAlign()));
  }
  // FStream is null when Open failed, so only an opened stream is aborted and closed.
  ~PaOutput() override {
    if (FStream) {
      Pa_AbortStream(FStream);
      Pa_CloseStream(FStream);
    }
  }
  AudioResult Open(PaDeviceIndex index, const PaDeviceInfo* info) {
    PaStreamParameters p{};
    p.device = index;
    p.channelCount = FDeviceChannels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = info->defaultHighOutputLatency;
    // A device that refuses the stream's rate plays at its own, converted here.
    FDeviceRate = FFormat.rate;
    // The device's rate is used only when the stream's rate is refused and the device's default is
    // accepted; if both are refused, the stream's rate is still tried and Pa_OpenStream reports
    // the error.
    if (Pa_IsFormatSupported(nullptr, &p, FFormat.rate) != paFormatIsSupported &&
        info->defaultSampleRate > 0 &&
        Pa_IsFormatSupported(nullptr, &p, info->defaultSampleRate) == paFormatIsSupported) {
      FDeviceRate = info->defaultSampleRate;
      FConverter =
          std::make_unique<RateConverter>(FDeviceChannels, FFormat.rate, static_cast<int>(FDeviceRate));
    }
    PaError e = Pa_OpenStream(&FStream, nullptr, &p, FDeviceRate, paFramesPerBufferUnspecified, paNoFlag,
                              &PaOutput::Callback, this);
    if (e != paNoError) {
      // Cleared so the destructor does not close a stream that never opened.
      FStream = nullptr;
      return ResultOf(e);
    }
    // The reported latency is the fallback when a callback's timing gives no usable DAC time.
    if (const PaStreamInfo* si = Pa_GetStreamInfo(FStream)) FLatency = si->outputLatency;
    // Playback begins as soon as the stream opens.
    e = Pa_StartStream(FStream);
    return ResultOf(e);
  }
  AudioResult Start() override { return AudioResult::Ok; }
  void Stop() override {}

 private:
  static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags, void* self) {
    static_cast<PaOutput*>(self)->Fill(static_cast<float*>(output), frames, time);
    // Always continues; the stream ends only through the destructor.
    return paContinue;
  }
  static void PullFrames(void* self, float* dst, std::size_t frames) {
    // Lets the rate converter pull program frames through a plain function pointer.
    static_cast<PaOutput*>(self)->RenderFrames(dst, frames);
  }

  // `frames` frames of the program's data as device floats, silence where it has none.
  void RenderFrames(float* out, std::size_t frames) {
    const std::size_t block = static_cast<std::size_t>(FFormat.BlockAlign());
    const std::size_t ch = static_cast<std::size_t>(FDeviceChannels);
    std::size_t done = 0;
    while (done < frames) {
      // Chunks are bounded by FBuffer, and frames the source did not render are zeroed, so the
      // device always gets the full count.
      std::size_t n = std::min<std::size_t>(frames - done, FBuffer.size() / block);
      std::size_t content = std::min(FSource.Render(FBuffer.data(), n), n);
      float* q = out + done * ch;
      ToFloat(FBuffer.data(), content, FFormat.layout, FMatrix, q);
      std::memset(q + content * ch, 0, (n - content) * ch * sizeof(float));
      done += n;
    }
  }

  void Fill(float* out, unsigned long frames, const PaStreamCallbackTimeInfo* time) {
    if (FConverter)
      FConverter->Process(out, frames, &PaOutput::PullFrames, this);
    else
      RenderFrames(out, frames);
    // The frames given to the device before this callback have been heard, but for those
    // still between here and the converter.
    double latency = FLatency;
    // The callback's own timing is used only when its DAC time is set and not earlier than the
    // current time.
    if (time && time->outputBufferDacTime > 0 && time->outputBufferDacTime >= time->currentTime)
      latency = time->outputBufferDacTime - time->currentTime;
    // Example: 48000 device frames rendered before this callback with 0.1 s latency at 48000 Hz
    // gives 43200 heard; at a program rate of 44100 that is 43200 × 44100 / 48000 = 39690 program
    // frames.
    const double heard = std::max(0.0, static_cast<double>(FRendered) - latency * FDeviceRate);
    std::uint64_t played = static_cast<std::uint64_t>(heard * FFormat.rate / FDeviceRate);
    // With resampling, never report more frames than the converter has taken from the source.
    if (FConverter) played = std::min(played, FConverter->FramesPulled());
    // The played count never goes backwards, even when the latency estimate grows between
    // callbacks.
    FPlayed = std::max(played, FPlayed);
    // Added after the estimate, so only frames handed over in earlier callbacks can count as
    // heard.
    FRendered += frames;
    FSource.Played(FPlayed);
  }

  const std::shared_ptr<void> FKeep;  // PortAudio stays initialised while the stream exists
  const StreamFormat FFormat;
  OutputSource& FSource;
  const int FDeviceChannels;
  const ChannelMatrix FMatrix;
  std::vector<std::uint8_t> FBuffer;
  PaStream* FStream = nullptr;
  double FLatency = 0;
  double FDeviceRate = 0;
  std::unique_ptr<RateConverter> FConverter;  // when the device plays at another rate
  std::uint64_t FRendered = 0;                // device frames; callback thread only
  std::uint64_t FPlayed = 0;                  // the program's frames
};

// Records from a float32 PortAudio stream, mixing device channels down or up to the program's
// count and converting to its sample format before passing each callback's frames to the sink.
class PaInput : public AudioStream {
 public:
  PaInput(std::shared_ptr<void> keep, const StreamFormat& format, InputSink& sink, int deviceChannels)
      : FKeep(std::move(keep)),
        FFormat(format),
        FSink(sink),
        FDeviceChannels(deviceChannels),
        FMatrix(FoldMatrix(deviceChannels, 0, format.layout.channels)) {}
  ~PaInput() override {
    if (FStream) {
      Pa_AbortStream(FStream);
      Pa_CloseStream(FStream);
    }
  }
  AudioResult Open(PaDeviceIndex index, const PaDeviceInfo* info) {
    PaStreamParameters p{};
    p.device = index;
    p.channelCount = FDeviceChannels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = info->defaultHighInputLatency;
    // Opened at the program's rate with no fallback; recording begins only in Start.
    const PaError e = Pa_OpenStream(&FStream, &p, nullptr, FFormat.rate, paFramesPerBufferUnspecified,
                                    paNoFlag, &PaInput::Callback, this);
    if (e != paNoError) FStream = nullptr;
    return ResultOf(e);
  }
  AudioResult Start() override {
    // Pa_IsStreamStopped gives 1 when stopped, 0 when running and a negative error otherwise; only
    // a stopped stream is started.
    if (Pa_IsStreamStopped(FStream) != 1) return AudioResult::Ok;  // already recording
    return ResultOf(Pa_StartStream(FStream));
  }
  void Stop() override {
    // Only a running stream is stopped.
    if (Pa_IsStreamStopped(FStream) == 0) Pa_StopStream(FStream);
  }

 private:
  static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    static_cast<PaInput*>(self)->Take(static_cast<const float*>(input), frames);
    return paContinue;
  }

  void Take(const float* in, unsigned long frames) {
    // A callback without input data delivers nothing to the sink.
    if (!in) return;
    const int outCh = FFormat.layout.channels;
    // The scratch buffers are resized to each callback's frame count and keep their capacity
    // between callbacks.
    FFloat.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(outCh));
    FBytes.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(FFormat.BlockAlign()));
    for (unsigned long f = 0; f < frames; ++f)
      for (int o = 0; o < outCh; ++o) {
        float v = 0;
        // Each output channel is the weighted sum of every device channel in the same frame.
        for (int i = 0; i < FDeviceChannels; ++i) v += FMatrix.Weight(o, i) * in[f * FDeviceChannels + i];
        FFloat[f * outCh + o] = v;
      }
    FromFloat(FFloat.data(), frames, outCh, FFormat.layout.bits, FBytes.data());
    FSink.Captured(FBytes.data(), frames);
  }

  const std::shared_ptr<void> FKeep;
  const StreamFormat FFormat;
  InputSink& FSink;
  const int FDeviceChannels;
  const ChannelMatrix FMatrix;
  std::vector<float> FFloat;
  std::vector<std::uint8_t> FBytes;
  PaStream* FStream = nullptr;
};

// Owns PortAudio's initialisation; streams hold the device through FKeep, so Pa_Terminate runs
// only after the last stream is gone.
class PortAudioDevice : public AudioDevice, public std::enable_shared_from_this<PortAudioDevice> {
 public:
  PortAudioDevice() {
    SilenceLibraries();
    // A failed initialisation leaves nothing to list or open, and Pa_Terminate is then skipped.
    FReady = Pa_Initialize() == paNoError;
  }
  ~PortAudioDevice() override {
    if (FReady) Pa_Terminate();
  }
  std::string Kind() const override { return "portaudio"; }

  std::vector<DeviceInfo> OutputDevices() override { return Infos(Devices(true)); }
  std::vector<DeviceInfo> InputDevices() override { return Infos(Devices(false)); }

  AudioResult OpenOutput(int device, const StreamFormat& format, OutputSource& source,
                         std::unique_ptr<AudioStream>& stream) override {
    if (!IsSupportedLayout(format.layout) || format.rate <= 0) return AudioResult::BadFormat;
    const std::vector<PaDeviceIndex> list = Devices(true);
    if (device < 0 || device >= static_cast<int>(list.size())) return AudioResult::NoDevice;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(list[static_cast<std::size_t>(device)]);
    if (!info) return AudioResult::NoDevice;
    // The device channel count comes from FoldedChannels, given the program's channel count and
    // the device's maximum.
    auto s = std::make_unique<PaOutput>(shared_from_this(), format, source,
                                        FoldedChannels(format.layout.channels, info->maxOutputChannels));
    const AudioResult r = s->Open(list[static_cast<std::size_t>(device)], info);
    // On failure the new stream is destroyed here and the caller's pointer is left untouched.
    if (r == AudioResult::Ok) stream = std::move(s);
    return r;
  }

  AudioResult OpenInput(int device, const StreamFormat& format, InputSink& sink,
                        std::unique_ptr<AudioStream>& stream) override {
    if (!IsSupportedLayout(format.layout) || format.rate <= 0) return AudioResult::BadFormat;
    const std::vector<PaDeviceIndex> list = Devices(false);
    if (device < 0 || device >= static_cast<int>(list.size())) return AudioResult::NoDevice;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(list[static_cast<std::size_t>(device)]);
    if (!info) return AudioResult::NoDevice;
    // Clamped to between one and the device's input channels: a stereo program on a mono input
    // opens one device channel, and FMatrix maps it to two.
    const int channels = std::max(1, std::min(format.layout.channels, info->maxInputChannels));
    auto s = std::make_unique<PaInput>(shared_from_this(), format, sink, channels);
    const AudioResult r = s->Open(list[static_cast<std::size_t>(device)], info);
    if (r == AudioResult::Ok) stream = std::move(s);
    return r;
  }

 private:
  // The default device first, then every other device of that direction.
  std::vector<PaDeviceIndex> Devices(bool output) {
    std::vector<PaDeviceIndex> list;
    if (!FReady) return list;
    const PaDeviceIndex dflt = output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
    // Without a default device the list is empty, so index 0 always means the default.
    if (dflt == paNoDevice) return list;
    list.push_back(dflt);
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      // Devices with no channels in the requested direction are left out.
      if (i != dflt && info && (output ? info->maxOutputChannels : info->maxInputChannels) > 0)
        list.push_back(i);
    }
    return list;
  }
  static std::vector<DeviceInfo> Infos(const std::vector<PaDeviceIndex>& list) {
    std::vector<DeviceInfo> out;
    for (PaDeviceIndex i : list) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info)
        out.push_back(
            DeviceInfo{info->name ? info->name : "", info->maxOutputChannels, info->maxInputChannels});
    }
    return out;
  }

  bool FReady = false;
};

}  // namespace

// make_shared is needed because the device hands shared_from_this to its streams.
std::shared_ptr<AudioDevice> CreatePortAudioDevice() { return std::make_shared<PortAudioDevice>(); }

}  // namespace kvaudio
