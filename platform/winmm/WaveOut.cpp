// Wave output: a queue of written headers that the backend's stream pulls from, and the
// device clock that hands each one back when its last frame has been played.
#include <cstring>
#include <deque>

#include "WaveCommon.h"
#include "WaveFormat.h"

namespace {

// Source for one open output stream. Written headers wait in FQueue; Render copies from its head
// and moves each fully copied header to FRendered with the device frame its last byte will reach.
// Played, given how many device frames have played, turns FSegments into a position and returns
// rendered headers whose frame has passed. FLock guards all of it against the API thread.
class WaveOutDevice : public kvaudio::OutputSource {
 public:
  WaveOutDevice(const kvaudio::StreamFormat& format, kvwinmm::CallbackTarget target)
      : FFormat(format), FBlock(static_cast<std::size_t>(format.BlockAlign())), FTarget(target) {}

  void SetHandle(HWAVEOUT h) { FHandle = h; }
  HWAVEOUT Handle() const { return FHandle; }
  std::unique_ptr<kvaudio::AudioStream> Stream;  // set once after open, released by close

  MMRESULT Write(LPWAVEHDR hdr) {
    std::lock_guard<std::mutex> guard(FLock);
    // Same rules as input: prepared and not already queued; the done flag is cleared and the
    // header joins the tail.
    if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    FQueue.push_back(hdr);
    return MMSYSERR_NOERROR;
  }
  void SetPaused(bool paused) {
    std::lock_guard<std::mutex> guard(FLock);
    FPaused = paused;
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(FLock);
    // Buffers already rendered were written first; all go back in writing order.
    for (const Rendered& r : FRendered) Done(r.Hdr);
    FRendered.clear();
    for (LPWAVEHDR h : FQueue) Done(h);
    FQueue.clear();
    FHeadOffset = 0;
    FSegments.clear();
    FContentFrames = 0;
    // FDeviceFrames is left alone: it keeps counting the device's frames, which Played compares
    // against.
    FPositionFrames = 0;
    FPaused = false;
  }
  bool Busy() {
    std::lock_guard<std::mutex> guard(FLock);
    // Headers rendered but not yet played count too, so close waits until the device has played
    // them.
    return !FQueue.empty() || !FRendered.empty();
  }
  std::uint64_t PositionFrames() {
    std::lock_guard<std::mutex> guard(FLock);
    return FPositionFrames;
  }
  bool IsQueued(LPWAVEHDR hdr) {
    std::lock_guard<std::mutex> guard(FLock);
    return (hdr->dwFlags & WHDR_INQUEUE) != 0;
  }
  void Notify(UINT msg) {
    std::lock_guard<std::mutex> guard(FLock);
    FTarget.Notify(msg, FHandle, 0);
  }
  const kvaudio::StreamFormat& Format() const { return FFormat; }

  // ---- the backend's side ----
  std::size_t Render(std::uint8_t* out, std::size_t frames) override {
    // Called by the backend for a number of output frames; returns how many leading frames hold
    // data, a partial last frame rounded up.
    std::lock_guard<std::mutex> guard(FLock);
    const std::uint64_t devStart = FDeviceFrames;
    // Device frames advance even while paused, so segments and end frames stay on the device's
    // clock; a paused call places no data.
    FDeviceFrames += frames;
    if (FPaused) return 0;
    const std::size_t want = frames * FBlock;
    std::size_t placed = 0;
    while (!FQueue.empty()) {
      LPWAVEHDR h = FQueue.front();
      const std::size_t left = h->dwBufferLength - FHeadOffset;
      // take is 0 for a zero-length head, which then counts as finished at once.
      const std::size_t take = std::min(left, want - placed);
      if (take > 0) std::memcpy(out + placed, h->lpData + FHeadOffset, take);
      placed += take;
      FHeadOffset += take;
      if (FHeadOffset < h->dwBufferLength) break;  // the device has all it asked for
      // Its last byte lies in the frame now being placed (a zero-length buffer: in the last
      // frame placed before it); it is done once that frame has been played.
      FRendered.push_back(Rendered{h, devStart + (placed + FBlock - 1) / FBlock});
      FQueue.pop_front();
      FHeadOffset = 0;
      if (placed == want) {
        // Zero-length buffers right behind it are done with it.
        while (!FQueue.empty() && FQueue.front()->dwBufferLength == 0) {
          // They end at devStart + frames, the end of this render, rather than waiting for the
          // next one.
          FRendered.push_back(Rendered{FQueue.front(), devStart + frames});
          FQueue.pop_front();
        }
        break;
      }
    }
    // Rounded up to whole frames: 6 bytes with FBlock 4 give 2 frames, and the 2 bytes after the
    // data are padded with silence, 128 for 8-bit samples and 0 otherwise.
    std::size_t content = (placed + FBlock - 1) / FBlock;
    if (placed % FBlock)
      std::memset(out + placed, FFormat.layout.bits == 8 ? 128 : 0, content * FBlock - placed);
    if (content > 0) {
      // Each render with data records where its content starts on the device clock and in content
      // frames, so Played can map one to the other across paused or silent gaps.
      FSegments.push_back(Segment{devStart, FContentFrames, content});
      FContentFrames += content;
    }
    return content;
  }

  void Played(std::uint64_t deviceFrames) override {
    std::lock_guard<std::mutex> guard(FLock);
    // Example: for a segment at DevStart 1000, ContentStart 500 with 200 frames, a deviceFrames of
    // 1050 gives position 550, while 1300 gives 700 and drops the segment; between segments the
    // position stays at the end of the last one played.
    while (!FSegments.empty()) {
      const Segment& s = FSegments.front();
      if (deviceFrames >= s.DevStart + s.Frames) {
        FPositionFrames = s.ContentStart + s.Frames;
        FSegments.pop_front();
        continue;
      }
      if (deviceFrames > s.DevStart) FPositionFrames = s.ContentStart + (deviceFrames - s.DevStart);
      break;
    }
    // Headers go back in the order they were rendered, each once its end frame has been played.
    while (!FRendered.empty() && FRendered.front().EndFrame <= deviceFrames) {
      Done(FRendered.front().Hdr);
      FRendered.pop_front();
    }
  }

 private:
  // A header copied in full and waiting for the device to play its last frame.
  struct Rendered {
    LPWAVEHDR Hdr;
    std::uint64_t EndFrame;  // played once the device has played this many frames
  };
  struct Segment {  // content frames placed in one render
    std::uint64_t DevStart, ContentStart, Frames;
  };

  // Under FLock, so the messages go out in order.
  void Done(LPWAVEHDR h) {
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    FTarget.Notify(MM_WOM_DONE, FHandle, reinterpret_cast<LPARAM>(h));
  }

  const kvaudio::StreamFormat FFormat;
  const std::size_t FBlock;
  const kvwinmm::CallbackTarget FTarget;
  HWAVEOUT FHandle = nullptr;
  std::mutex FLock;
  std::deque<LPWAVEHDR> FQueue;  // written, not wholly rendered; the head from FHeadOffset
  // Bytes of the head header already copied into output.
  std::size_t FHeadOffset = 0;
  // Ascending in EndFrame, since Render appends in device order.
  std::deque<Rendered> FRendered;
  std::deque<Segment> FSegments;
  std::uint64_t FDeviceFrames = 0;   // frames the device has asked for, silence included
  std::uint64_t FContentFrames = 0;  // frames of data placed since open or reset
  // Content frames played, as Played derives them from FSegments.
  std::uint64_t FPositionFrames = 0;
  bool FPaused = false;
};

kvwinmm::DeviceTable<WaveOutDevice>& OutDevices() {
  static auto* table = new kvwinmm::DeviceTable<WaveOutDevice>(0x5A000);
  return *table;
}

std::shared_ptr<WaveOutDevice> OutFind(HWAVEOUT h) { return OutDevices().Find(h); }

}  // namespace

UINT waveOutGetNumDevs() { return static_cast<UINT>(kvaudio::CurrentAudioDevice()->OutputDevices().size()); }

MMRESULT waveOutGetDevCaps(UINT_PTR DeviceID, WAVEOUTCAPSA* Caps, UINT CapsSize) {
  if (!Caps || CapsSize < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
  const std::vector<kvaudio::DeviceInfo> list = kvaudio::CurrentAudioDevice()->OutputDevices();
  // WAVE_MAPPER and UINT_PTR(-1) both stand for the first device; the zeroing below keeps the cut
  // name terminated.
  const std::size_t index = DeviceID == WAVE_MAPPER || DeviceID == UINT_PTR(-1) ? 0 : DeviceID;
  if (index >= list.size()) return MMSYSERR_BADDEVICEID;
  std::memset(Caps, 0, sizeof(WAVEOUTCAPSA));
  std::strncpy(Caps->szPname, list[index].name.c_str(), MAXPNAMELEN - 1);
  Caps->dwFormats = 0xFFFFF;  // every standard rate, width and channel count
  Caps->wChannels = static_cast<WORD>(std::min(list[index].maxOutputChannels, 0xFFFF));
  Caps->dwSupport = WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT WaveOut, UINT DeviceID, LPCWAVEFORMATEX Format, DWORD_PTR Callback,
                     DWORD_PTR Instance, DWORD Flags) {
  (void)Instance;
  const bool query = (Flags & WAVE_FORMAT_QUERY) != 0;
  if (!query && !WaveOut) return MMSYSERR_INVALPARAM;
  if (WaveOut) *WaveOut = nullptr;
  kvaudio::StreamFormat format;
  if (MMRESULT r = KvStreamFormatOf(Format, format)) return r;
  std::shared_ptr<kvaudio::AudioDevice> backend = kvaudio::CurrentAudioDevice();
  const int count = static_cast<int>(backend->OutputDevices().size());
  const int index = DeviceID == WAVE_MAPPER ? 0 : static_cast<int>(std::min<UINT>(DeviceID, 0x7FFFFFFF));
  if (index >= count) return MMSYSERR_BADDEVICEID;
  // A format query returns here, after the format and device checks, without touching the callback
  // or creating a device.
  if (query) return MMSYSERR_NOERROR;
  const kvwinmm::CallbackTarget target{Flags & CALLBACK_TYPEMASK, Callback};
  if (MMRESULT r = target.Check()) return r;

  auto device = std::make_shared<WaveOutDevice>(format, target);
  std::unique_ptr<kvaudio::AudioStream> stream;
  // The handle exists before the stream runs: the first callbacks already carry it.
  HWAVEOUT h = static_cast<HWAVEOUT>(OutDevices().Add(device));
  device->SetHandle(h);
  // The device itself is the stream's source; a failed open takes its handle out of the table
  // again, and that handle value is not handed out again.
  const kvaudio::AudioResult r = backend->OpenOutput(index, format, *device, stream);
  if (r != kvaudio::AudioResult::Ok) {
    OutDevices().Remove(h);
    return KvMMResultOf(r);
  }
  device->Stream = std::move(stream);
  *WaveOut = h;
  // Sent only once the handle has been stored for the caller.
  device->Notify(MM_WOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  // A header still queued or awaiting play cannot be re-prepared; preparing only sets the flag.
  if (d->IsQueued(Hdr)) return WAVERR_STILLPLAYING;
  Hdr->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  if (d->IsQueued(Hdr)) return WAVERR_STILLPLAYING;
  Hdr->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = kvwinmm::CheckHeader(Hdr, HdrSize)) return r;
  return d->Write(Hdr);
}

MMRESULT waveOutPause(HWAVEOUT WaveOut) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Only a flag: the stream keeps running and Render copies no new data, so the position holds
  // while paused.
  d->SetPaused(true);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT WaveOut) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->SetPaused(false);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT WaveOut) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  // The stream is not stopped; every header goes back at once with MM_WOM_DONE, rendered ones
  // first.
  d->Reset();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT WaveOut, LPMMTIME Time, UINT TimeSize) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  return kvwinmm::FillPosition(Time, TimeSize, d->PositionFrames(), d->Format().BlockAlign(),
                               d->Format().rate);
}

MMRESULT waveOutClose(HWAVEOUT WaveOut) {
  std::shared_ptr<WaveOutDevice> d = OutFind(WaveOut);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Refused while headers are queued or rendered but unplayed; Remove succeeds for one caller
  // only.
  if (d->Busy()) return WAVERR_STILLPLAYING;
  if (!OutDevices().Remove(WaveOut)) return MMSYSERR_INVALHANDLE;
  // Closing the stream waits for a callback under way; none holds our lock then.
  d->Stream.reset();
  d->Notify(MM_WOM_CLOSE);
  return MMSYSERR_NOERROR;
}
