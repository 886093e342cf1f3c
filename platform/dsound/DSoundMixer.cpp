// The device's mixer: every playing buffer summed in the primary format, on the backend's
// clock.
#include <algorithm>

#include "DSoundImpl.h"
#include "SyncKernel.h"
#include "WinApi.h"

namespace kvds {

namespace {

std::mutex gInFlightLock;
// The vector is allocated and never freed, so it stays usable while the program exits.
std::vector<HANDLE>& InFlight() {
  static auto* events = new std::vector<HANDLE>;
  return *events;
}

HRESULT HResultOf(kvaudio::AudioResult r) {
  switch (r) {
    case kvaudio::AudioResult::Ok:
      return DS_OK;
    case kvaudio::AudioResult::NoDevice:
      return DSERR_NODRIVER;
    case kvaudio::AudioResult::Busy:
      return DSERR_ALLOCATED;
    case kvaudio::AudioResult::BadFormat:
      return DSERR_BADFORMAT;
    default:
      return DSERR_GENERIC;
  }
}

bool SameFormat(const kvaudio::StreamFormat& a, const kvaudio::StreamFormat& b) {
  return a.rate == b.rate && a.layout.channels == b.layout.channels && a.layout.bits == b.layout.bits &&
         a.layout.channelMask == b.layout.channelMask;
}

}  // namespace

void SetNotificationEvent(HANDLE event) {
  // An event is counted only if SetEvent succeeded. Each handle is kept once however often it is
  // set.
  if (!SetEvent(event)) return;
  std::lock_guard<std::mutex> guard(gInFlightLock);
  if (std::find(InFlight().begin(), InFlight().end(), event) == InFlight().end()) InFlight().push_back(event);
}

Mixer::Mixer(std::shared_ptr<kvaudio::AudioDevice> backend, int device)
    : FBackend(std::move(backend)), FDevice(device) {
  // What a device plays before the program sets a format.
  FPrimary.rate = 44100;
  // The default primary format is 44100 Hz, 2 channels, 16 bits, with channel mask 0.
  FPrimary.layout = kvaudio::SampleLayout{2, 16, 0};
  FStreamFormat = FPrimary;
}

Mixer::~Mixer() { Shutdown(); }

void Mixer::SetPrimaryFormat(const kvaudio::StreamFormat& format) {
  std::lock_guard<std::mutex> guard(Lock);
  FPrimary = format;
}

kvaudio::StreamFormat Mixer::PrimaryFormat() {
  std::lock_guard<std::mutex> guard(Lock);
  return FPrimary;
}

HRESULT Mixer::EnsureStream() {
  // FStreamLock orders opens and closes, and Lock is held only for short reads and writes inside
  // it.
  std::lock_guard<std::mutex> streamGuard(FStreamLock);
  kvaudio::StreamFormat want;
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (FShutDown) return DSERR_INVALIDCALL;
    // An open stream is kept as long as the primary format has not changed since it was opened.
    if (FStream && SameFormat(FStreamFormat, FPrimary)) return DS_OK;
    want = FPrimary;
  }
  // This happens outside Lock, because the callback being waited on takes Lock.
  FStream.reset();  // waits for a callback under way
  {
    // Set before the new stream's first callback can come.
    std::lock_guard<std::mutex> guard(Lock);
    FStreamFormat = want;
  }
  std::unique_ptr<kvaudio::AudioStream> stream;
  const kvaudio::AudioResult r = FBackend->OpenOutput(FDevice, want, *this, stream);
  // On failure FStream stays empty, so the next Play tries to open it again.
  if (r != kvaudio::AudioResult::Ok) return HResultOf(r);
  FStream = std::move(stream);
  return DS_OK;
}

void Mixer::Shutdown() {
  std::lock_guard<std::mutex> streamGuard(FStreamLock);
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Buffers are detached under Lock, and the stream is closed afterwards outside it, since its
    // callback takes Lock.
    FShutDown = true;
    for (SoundBuffer* b : FPlaying) b->DetachLocked();
    FPlaying.clear();
  }
  FStream.reset();
}

bool Mixer::IsShutDown() {
  std::lock_guard<std::mutex> guard(Lock);
  return FShutDown;
}

void Mixer::AddPlayingLocked(SoundBuffer* b) {
  // A buffer is never listed twice, so a repeated Play does not mix it twice.
  if (std::find(FPlaying.begin(), FPlaying.end(), b) == FPlaying.end()) FPlaying.push_back(b);
}

void Mixer::RemovePlayingLocked(SoundBuffer* b) {
  FPlaying.erase(std::remove(FPlaying.begin(), FPlaying.end(), b), FPlaying.end());
}

std::size_t Mixer::Render(std::uint8_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> guard(Lock);
  // The device frame counter advances even when nothing plays, so snapshots stay on the device's
  // clock.
  const std::uint64_t devStart = FDeviceFrames;
  FDeviceFrames += frames;
  if (FPlaying.empty()) return 0;
  const int ch = FStreamFormat.layout.channels;
  // The mix starts at zero and each buffer adds to it in the stream's format, then it is converted
  // to the stream's sample bits.
  FMix.assign(frames * static_cast<std::size_t>(ch), 0.0f);
  for (SoundBuffer* b : FPlaying) b->MixLocked(FMix.data(), frames, FStreamFormat, devStart, FScratch);
  kvaudio::FromFloat(FMix.data(), frames, ch, FStreamFormat.layout.bits, out);
  return frames;
}

void Mixer::Played(std::uint64_t deviceFrames) {
  std::lock_guard<std::mutex> guard(Lock);
  // A buffer that reaches its end leaves the list while it is walked.
  std::vector<SoundBuffer*> playing = FPlaying;
  // Removing a buffer that StopLocked already took out of the list changes nothing.
  for (SoundBuffer* b : playing)
    if (b->PlayedLocked(deviceFrames)) RemovePlayingLocked(b);
}

}  // namespace kvds

int DirectSoundNotificationsInFlight() {
  std::lock_guard<std::mutex> guard(kvds::gInFlightLock);
  std::vector<HANDLE>& events = kvds::InFlight();
  // An event still signalled has not been taken; a closed one is gone.
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](HANDLE h) {
                                std::shared_ptr<kvsync::WaitObject> obj = kvsync::FindHandle(h);
                                if (!obj) return true;
                                // SignaledLocked needs the kernel lock held.
                                std::lock_guard<std::mutex> kernel(kvsync::KernelLock());
                                return !obj->SignaledLocked();
                              }),
               events.end());
  return static_cast<int>(events.size());
}
