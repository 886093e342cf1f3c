// Wave input: the backend's recorded frames fill the added headers in order; each goes back
// when it is full (or when a stop or reset returns it).
#include <cstring>
#include <deque>

#include "WaveCommon.h"
#include "WaveFormat.h"

namespace {

// Sink for one open input stream: the API functions add, return and inspect headers while the
// backend calls Captured with recorded frames. FLock serializes both sides, so a stop or reset
// never runs in the middle of a copy and the MM_WIM_DATA messages go out in order.
class WaveInDevice : public kvaudio::InputSink {
 public:
  WaveInDevice(const kvaudio::StreamFormat& format, kvwinmm::CallbackTarget target)
      : FFormat(format), FTarget(target) {}

  void SetHandle(HWAVEIN h) { FHandle = h; }
  std::unique_ptr<kvaudio::AudioStream> Stream;  // set once after open, released by close

  MMRESULT Add(LPWAVEHDR hdr) {
    std::lock_guard<std::mutex> guard(FLock);
    // A header must be prepared and not already queued; its done flag is cleared and its byte
    // count zeroed so a reused header starts empty, and it is filled only after every header added
    // before it.
    if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    hdr->dwBytesRecorded = 0;
    FQueue.push_back(hdr);
    return MMSYSERR_NOERROR;
  }
  void SetStarted(bool started) {
    std::lock_guard<std::mutex> guard(FLock);
    FStarted = started;
  }
  // Stop: the buffer being filled goes back when it holds data.
  void ReturnPartial() {
    std::lock_guard<std::mutex> guard(FLock);
    FStarted = false;
    // Only the head can hold data, since Captured fills in order; an empty head stays queued for
    // the next start.
    if (!FQueue.empty() && FQueue.front()->dwBytesRecorded > 0) {
      Done(FQueue.front());
      FQueue.pop_front();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(FLock);
    FStarted = false;
    // Every queued header goes back, empty or not, and the position restarts at 0; a plain stop
    // leaves the position counting on.
    for (LPWAVEHDR h : FQueue) Done(h);
    FQueue.clear();
    FPositionFrames = 0;
  }
  bool Busy() {
    std::lock_guard<std::mutex> guard(FLock);
    return !FQueue.empty();
  }
  bool IsQueued(LPWAVEHDR hdr) {
    std::lock_guard<std::mutex> guard(FLock);
    return (hdr->dwFlags & WHDR_INQUEUE) != 0;
  }
  std::uint64_t PositionFrames() {
    std::lock_guard<std::mutex> guard(FLock);
    return FPositionFrames;
  }
  void Notify(UINT msg) {
    std::lock_guard<std::mutex> guard(FLock);
    FTarget.Notify(msg, FHandle, 0);
  }
  const kvaudio::StreamFormat& Format() const { return FFormat; }

  void Captured(const std::uint8_t* in, std::size_t frames) override {
    std::lock_guard<std::mutex> guard(FLock);
    // Frames arriving while not started are dropped and not counted.
    if (!FStarted) return;
    // The position counts every frame captured while started, including frames lost for want of a
    // buffer.
    FPositionFrames += frames;
    // Example: with a block align of 4, 100 frames give 400 bytes; if the head holds 800 of 1000,
    // it takes 200, is returned on the next pass as full, and the next header takes the other 200.
    std::size_t bytes = frames * static_cast<std::size_t>(FFormat.BlockAlign());
    for (;;) {
      // Full buffers (zero-length ones at once) go back as soon as they are reached.
      while (!FQueue.empty() && FQueue.front()->dwBytesRecorded >= FQueue.front()->dwBufferLength) {
        Done(FQueue.front());
        FQueue.pop_front();
      }
      if (bytes == 0 || FQueue.empty()) break;  // with no buffer, the data is lost
      LPWAVEHDR h = FQueue.front();
      const std::size_t take = std::min<std::size_t>(bytes, h->dwBufferLength - h->dwBytesRecorded);
      std::memcpy(h->lpData + h->dwBytesRecorded, in, take);
      h->dwBytesRecorded += static_cast<DWORD>(take);
      in += take;
      bytes -= take;
    }
  }

 private:
  // Marks the header done and posts MM_WIM_DATA with it as the LPARAM; every caller holds FLock.
  void Done(LPWAVEHDR h) {
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    FTarget.Notify(MM_WIM_DATA, FHandle, reinterpret_cast<LPARAM>(h));
  }

  const kvaudio::StreamFormat FFormat;
  const kvwinmm::CallbackTarget FTarget;
  HWAVEIN FHandle = nullptr;
  std::mutex FLock;
  std::deque<LPWAVEHDR> FQueue;  // added and not returned; the head is being filled
  bool FStarted = false;
  std::uint64_t FPositionFrames = 0;
};

kvwinmm::DeviceTable<WaveInDevice>& InDevices() {
  // Allocated once and never deleted, so no destructor runs on it at process exit.
  static auto* table = new kvwinmm::DeviceTable<WaveInDevice>(0x5B000);
  return *table;
}

std::shared_ptr<WaveInDevice> InFind(HWAVEIN h) { return InDevices().Find(h); }

}  // namespace

UINT waveInGetNumDevs() { return static_cast<UINT>(kvaudio::CurrentAudioDevice()->InputDevices().size()); }

MMRESULT waveInGetDevCaps(UINT_PTR DeviceID, WAVEINCAPSA* Caps, UINT CapsSize) {
  if (!Caps || CapsSize < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
  const std::vector<kvaudio::DeviceInfo> list = kvaudio::CurrentAudioDevice()->InputDevices();
  // WAVE_MAPPER and UINT_PTR(-1) both stand for the first device.
  const std::size_t index = DeviceID == WAVE_MAPPER || DeviceID == UINT_PTR(-1) ? 0 : DeviceID;
  if (index >= list.size()) return MMSYSERR_BADDEVICEID;
  // Zeroed first so the name copied below, cut to MAXPNAMELEN - 1 characters, ends with a
  // terminator.
  std::memset(Caps, 0, sizeof(WAVEINCAPSA));
  std::strncpy(Caps->szPname, list[index].name.c_str(), MAXPNAMELEN - 1);
  Caps->dwFormats = 0xFFFFF;
  Caps->wChannels = static_cast<WORD>(std::min(list[index].maxInputChannels, 0xFFFF));
  return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(LPHWAVEIN WaveIn, UINT DeviceID, LPCWAVEFORMATEX Format, DWORD_PTR Callback,
                    DWORD_PTR Instance, DWORD Flags) {
  (void)Instance;
  const bool query = (Flags & WAVE_FORMAT_QUERY) != 0;
  if (!query && !WaveIn) return MMSYSERR_INVALPARAM;
  if (WaveIn) *WaveIn = nullptr;
  kvaudio::StreamFormat format;
  // Checks run format, device index, then the query return, so a format query neither checks the
  // callback nor creates a device; *WaveIn was nulled first so it stays null on every failure.
  if (MMRESULT r = KvStreamFormatOf(Format, format)) return r;
  std::shared_ptr<kvaudio::AudioDevice> backend = kvaudio::CurrentAudioDevice();
  const int count = static_cast<int>(backend->InputDevices().size());
  // A large ID is clamped to stay positive and then fails the count check.
  const int index = DeviceID == WAVE_MAPPER ? 0 : static_cast<int>(std::min<UINT>(DeviceID, 0x7FFFFFFF));
  if (index >= count) return MMSYSERR_BADDEVICEID;
  if (query) return MMSYSERR_NOERROR;
  const kvwinmm::CallbackTarget target{Flags & CALLBACK_TYPEMASK, Callback};
  if (MMRESULT r = target.Check()) return r;

  auto device = std::make_shared<WaveInDevice>(format, target);
  // The device is entered and given its handle before OpenInput, so any callback from the new
  // stream already carries it; a failed open removes it again.
  HWAVEIN h = static_cast<HWAVEIN>(InDevices().Add(device));
  device->SetHandle(h);
  std::unique_ptr<kvaudio::AudioStream> stream;
  const kvaudio::AudioResult r = backend->OpenInput(index, format, *device, stream);
  if (r != kvaudio::AudioResult::Ok) {
    InDevices().Remove(h);
    return KvMMResultOf(r);
  }
  // Stored only on success; start, stop, reset and close all go through it.
  device->Stream = std::move(stream);
  *WaveIn = h;
  device->Notify(MM_WIM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  if (d->IsQueued(Hdr)) return WAVERR_STILLPLAYING;
  Hdr->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  if (d->IsQueued(Hdr)) return WAVERR_STILLPLAYING;
  Hdr->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  return d->Add(Hdr);
}

MMRESULT waveInStart(HWAVEIN WaveIn) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  // The flag is set before the stream starts so its first frames are not dropped, and cleared
  // again if the start fails.
  d->SetStarted(true);
  // Outside our lock: the stream's first callback may come at once.
  const kvaudio::AudioResult r = d->Stream->Start();
  if (r != kvaudio::AudioResult::Ok) {
    d->SetStarted(false);
    return KvMMResultOf(r);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN WaveIn) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  // The backend stops first, then the partly filled head goes back; headers that received no data
  // stay queued for a later start.
  d->Stream->Stop();
  d->ReturnPartial();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN WaveIn) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Unlike stop, every queued header is returned and the position is zeroed.
  d->Stream->Stop();
  d->Reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN WaveIn, LPMMTIME Time, UINT TimeSize) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  return kvwinmm::FillPosition(Time, TimeSize, d->PositionFrames(), d->Format().BlockAlign(),
                               d->Format().rate);
}

MMRESULT waveInClose(HWAVEIN WaveIn) {
  std::shared_ptr<WaveInDevice> d = InFind(WaveIn);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Refused while any header is queued; Remove succeeds for one caller only, so two racing closes
  // cannot both release the stream, and d keeps the device alive until this call ends.
  if (d->Busy()) return WAVERR_STILLPLAYING;
  if (!InDevices().Remove(WaveIn)) return MMSYSERR_INVALHANDLE;
  d->Stream.reset();
  d->Notify(MM_WIM_CLOSE);
  return MMSYSERR_NOERROR;
}
