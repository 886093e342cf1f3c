// Primary and secondary sound buffers: data, cursors, notifications.
#include <cmath>
#include <cstring>

#include "DSoundImpl.h"
#include "WaveFormat.h"
#include "WinApi.h"

namespace kvds {

// FFrames is the byte size divided by the block and rounded down, so 1001 bytes at a 4-byte block
// give 250 frames: the cursors wrap at byte 1000, but FData keeps all 1001 bytes. A primary buffer
// gets 0 frames and no data.
SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, DWORD flags, const kvaudio::StreamFormat& format,
                         const WAVEFORMATEX* rawFormat, DWORD bytes)
    : FMixer(std::move(mixer)),
      FFlags(flags),
      FPrimary((flags & DSBCAPS_PRIMARYBUFFER) != 0),
      FFormat(format),
      FBlock(static_cast<std::uint32_t>(format.BlockAlign())),
      FFrames(FPrimary ? 0 : bytes / static_cast<std::uint32_t>(format.BlockAlign())) {
  if (FPrimary) return;
  // For PCM only the 18-byte base record is kept, whatever cbSize the caller passed; other tags
  // also keep cbSize extra bytes.
  const std::size_t rawSize =
      sizeof(WAVEFORMATEX) + (rawFormat->wFormatTag == WAVE_FORMAT_PCM ? 0 : rawFormat->cbSize);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(rawFormat);
  FRawFormat.assign(raw, raw + rawSize);
  // Bytes 16 and 17 of the copy are cbSize, zeroed so GetFormat reports a PCM record of 18 bytes.
  if (rawFormat->wFormatTag == WAVE_FORMAT_PCM) FRawFormat[16] = FRawFormat[17] = 0;  // cbSize
  // The buffer starts out silent: 8-bit samples are unsigned with silence at 128, other depths
  // have silence at 0.
  FData.assign(bytes, format.layout.bits == 8 ? 128 : 0);
}

SoundBuffer::~SoundBuffer() {
  // Removing the buffer under the mixer's lock means no Render or Played call can reach it once it
  // is freed.
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  FMixer->RemovePlayingLocked(this);
}

HRESULT SoundBuffer::QueryInterface(REFIID Iid, void** Object) {
  if (!Object) return E_POINTER;
  *Object = nullptr;
  // One reference count covers both interfaces. The notify interface is offered only on secondary
  // buffers created with DSBCAPS_CTRLPOSITIONNOTIFY.
  if (IsEqualGUID(Iid, IID_IUnknown) || IsEqualGUID(Iid, IID_IDirectSoundBuffer) ||
      IsEqualGUID(Iid, IID_IDirectSoundBuffer8)) {
    *Object = static_cast<IDirectSoundBuffer8*>(this);
  } else if (IsEqualGUID(Iid, IID_IDirectSoundNotify) && (FFlags & DSBCAPS_CTRLPOSITIONNOTIFY) && !FPrimary) {
    *Object = static_cast<IDirectSoundNotify*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG SoundBuffer::AddRef() { return ++FRefs; }

ULONG SoundBuffer::Release() {
  const ULONG left = --FRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) {
  // Primary and zero-frame buffers report 0 for both cursors without taking the lock.
  if (FPrimary || FFrames == 0) {
    if (PlayCursor) *PlayCursor = 0;
    if (WriteCursor) *WriteCursor = 0;
    return DS_OK;
  }
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  // Positions grow without wrapping, so they are reduced to a frame in the buffer and then to
  // bytes. With 1000 frames, a 4-byte block and a position of 2500.7, the frame is 500 and the
  // result is byte 2000.
  const auto at = [this](double pos) {
    return static_cast<DWORD>((static_cast<std::uint64_t>(pos) % FFrames) * FBlock);
  };
  if (PlayCursor) *PlayCursor = at(FPlayPos);
  // While the buffer plays, the write cursor is the mix position, and everything before it has
  // already been copied into the device's mix. While it is stopped, both cursors are the same.
  if (WriteCursor) *WriteCursor = FPlaying ? at(FMixPos) : at(FPlayPos);
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX Format, DWORD Size, DWORD* Written) {
  std::vector<std::uint8_t> raw = FRawFormat;
  if (FPrimary) {
    const kvaudio::StreamFormat f = FMixer->PrimaryFormat();
    WAVEFORMATEXTENSIBLE w{};
    // The extensible form is used above 2 channels or 16 bits. For 6 channels at 16 bits it is
    // reported with cbSize 22 after the base record.
    const bool ext = f.layout.channels > 2 || f.layout.bits > 16;
    w.Format.wFormatTag = ext ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    w.Format.nChannels = static_cast<WORD>(f.layout.channels);
    w.Format.nSamplesPerSec = static_cast<DWORD>(f.rate);
    w.Format.nBlockAlign = static_cast<WORD>(f.BlockAlign());
    w.Format.nAvgBytesPerSec = static_cast<DWORD>(f.rate * f.BlockAlign());
    w.Format.wBitsPerSample = static_cast<WORD>(f.layout.bits);
    w.Format.cbSize = ext ? 22 : 0;
    w.Samples.wValidBitsPerSample = static_cast<WORD>(f.layout.bits);
    w.dwChannelMask = f.layout.channelMask;
    w.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&w);
    raw.assign(p, p + (ext ? sizeof w : sizeof w.Format));
  }
  // A null Format asks for the size only, and that needs Written.
  if (!Format) {
    if (!Written) return DSERR_INVALIDPARAM;
    *Written = static_cast<DWORD>(raw.size());
    return DS_OK;
  }
  // The copy is cut to Size, and Written reports the bytes actually copied, not the full size.
  const std::size_t n = std::min<std::size_t>(raw.size(), Size);
  std::memcpy(Format, raw.data(), n);
  if (Written) *Written = static_cast<DWORD>(n);
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* Status) {
  if (!Status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  *Status = (FPlaying ? DSBSTATUS_PLAYING : 0) | (FPlaying && FLooping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD Offset, DWORD Bytes, void** Audio1, DWORD* Bytes1, void** Audio2,
                          DWORD* Bytes2, DWORD Flags) {
  if (FPrimary) return DSERR_PRIOLEVELNEEDED;  // writing the primary buffer is not offered
  if (!Audio1 || !Bytes1) return DSERR_INVALIDPARAM;
  const DWORD size = static_cast<DWORD>(FData.size());
  // DSBLOCK_FROMWRITECURSOR replaces Offset with the current write cursor; GetCurrentPosition
  // takes the mixer's lock for this.
  if (Flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &Offset);
  if (Flags & DSBLOCK_ENTIREBUFFER) Bytes = size;
  // A lock may cover the whole buffer and wrap. With size 1000, Offset 800 and Bytes 400, the
  // first region is bytes 800 to 999 and the second is 200 bytes from 0.
  if (Offset >= size || Bytes == 0 || Bytes > size) return DSERR_INVALIDPARAM;
  const DWORD first = std::min(Bytes, size - Offset);
  *Audio1 = FData.data() + Offset;
  *Bytes1 = first;
  if (Audio2) *Audio2 = nullptr;
  if (Bytes2) *Bytes2 = 0;
  // When the caller passes no second region, a wrapping lock hands back only the first part.
  if (Bytes > first && Audio2 && Bytes2) {
    *Audio2 = FData.data();
    *Bytes2 = Bytes - first;
  }
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(void* Audio1, DWORD Bytes1, void* Audio2, DWORD Bytes2) {
  if (FPrimary) return DSERR_INVALIDCALL;
  const auto inside = [this](void* p, DWORD n) {
    // A null region is accepted only with 0 bytes. Callers write straight into FData, so Unlock
    // copies nothing.
    if (!p) return n == 0;
    const auto* b = static_cast<const std::uint8_t*>(p);
    return b >= FData.data() && static_cast<std::size_t>(b - FData.data()) + n <= FData.size();
  };
  if (!Audio1 || !inside(Audio1, Bytes1) || !inside(Audio2, Bytes2)) return DSERR_INVALIDPARAM;
  // Taking the mixer's lock orders what was written before what the mixer reads next.
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD Reserved, DWORD Priority, DWORD Flags) {
  (void)Priority;
  if (Reserved != 0) return DSERR_INVALIDPARAM;
  if (FPrimary) return DS_OK;  // the primary buffer always plays while anything does
  if (FFrames == 0) return DSERR_INVALIDCALL;
  // The stream is opened before Lock is taken, because EnsureStream takes FStreamLock and then
  // Lock itself.
  if (HRESULT hr = FMixer->EnsureStream(); FAILED(hr)) return hr;
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  // The looping flag is updated even when the buffer is already playing, so a second Play can
  // switch a playing buffer between looping and one-shot.
  FLooping = (Flags & DSBPLAY_LOOPING) != 0;
  if (FPlaying) return DS_OK;
  FPlaying = true;
  FMixPos = FPlayPos;
  // A one-shot buffer ends at the end of its current lap. With 1000 frames and FPlayPos 2500,
  // FEndPos is 3000.
  FEndPos = (std::floor(FPlayPos / FFrames) + 1) * FFrames;
  FMixEnded = false;
  // Snapshots from an earlier run would map device frames onto stale positions.
  FSnapshots.clear();
  FMixer->AddPlayingLocked(this);
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD NewPosition) {
  if (FPrimary) return DSERR_INVALIDCALL;
  if (NewPosition >= FData.size()) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  // The byte offset is rounded down to a frame and capped at the last frame. With a 4-byte block,
  // 1003 becomes frame 250. Both cursors restart in the first lap, so the end moves back to
  // FFrames.
  FPlayPos = FMixPos = static_cast<double>(std::min<std::uint32_t>(NewPosition / FBlock, FFrames - 1));
  FEndPos = FFrames;
  FMixEnded = false;
  FSnapshots.clear();
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX Format) {
  if (!FPrimary) return DSERR_INVALIDCALL;
  kvaudio::StreamFormat f;
  const MMRESULT r = KvStreamFormatOf(Format, f);
  if (r == MMSYSERR_INVALPARAM) return DSERR_INVALIDPARAM;
  if (r != MMSYSERR_NOERROR) return DSERR_BADFORMAT;
  // The new format reaches the device only at the next Play, when EnsureStream sees it differs
  // from the open stream's.
  FMixer->SetPrimaryFormat(f);
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  if (FPrimary) return DS_OK;
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  // Stopping a buffer that is already stopped sets no DSBPN_OFFSETSTOP events.
  if (FPlaying) {
    StopLocked();
    FireStopLocked();
  }
  return DS_OK;
}

HRESULT SoundBuffer::SetNotificationPositions(DWORD Count, LPCDSBPOSITIONNOTIFY Positions) {
  // Count 0 clears all notifications. Offsets at or past the byte size, other than
  // DSBPN_OFFSETSTOP, are rejected, and so are null events.
  if (Count > DSBNOTIFICATIONS_MAX || (Count > 0 && !Positions)) return DSERR_INVALIDPARAM;
  for (DWORD i = 0; i < Count; ++i)
    if ((Positions[i].dwOffset >= FData.size() && Positions[i].dwOffset != DSBPN_OFFSETSTOP) ||
        !Positions[i].hEventNotify)
      return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(FMixer->Lock);
  if (FPlaying) return DSERR_INVALIDCALL;
  FNotify.assign(Positions, Positions + Count);
  return DS_OK;
}

// ---- the mixer's side ----

void SoundBuffer::MixLocked(float* mix, std::size_t frames, const kvaudio::StreamFormat& primary,
                            std::uint64_t devStart, std::vector<float>& scratch) {
  const int ch = primary.layout.channels;
  // The fold matrix is cached per primary channel count and rebuilt when a reopened stream has a
  // different count.
  if (FMatrixFor != ch) {
    FMatrix = kvaudio::FoldMatrix(FFormat.layout.channels, FFormat.layout.channelMask, ch);
    FMatrixFor = ch;
  }
  // step is source frames per device frame. A 22050 Hz buffer on a 44100 Hz stream steps 0.5, so
  // each source frame is read twice without interpolation.
  const double step = static_cast<double>(FFormat.rate) / primary.rate;
  // Each mix records which buffer position device frame devStart maps to; PlayedLocked works out
  // the play cursor from this.
  FSnapshots.push_back(Snapshot{devStart, FMixPos, step});
  std::size_t k = 0;
  while (k < frames && !FMixEnded) {
    if (!FLooping && FMixPos >= FEndPos) {
      FMixEnded = true;
      break;
    }
    const std::uint64_t idx = static_cast<std::uint64_t>(FMixPos) % FFrames;
    std::size_t run = 1;
    // At step 1 whole runs are copied, each stopping at the frames still needed, the buffer's end,
    // or a one-shot's end. With 1000 frames, idx 900 and 256 frames to fill, the first run is 100
    // and the next starts at frame 0. Any other step goes one frame at a time.
    if (step == 1.0) {
      run = std::min<std::size_t>(frames - k, FFrames - idx);
      if (!FLooping) run = std::min<std::size_t>(run, static_cast<std::size_t>(FEndPos - FMixPos));
    }
    scratch.resize(run * static_cast<std::size_t>(ch));
    kvaudio::ToFloat(FData.data() + idx * FBlock, run, FFormat.layout, FMatrix, scratch.data());
    float* m = mix + k * static_cast<std::size_t>(ch);
    // The mix is a sum over all playing buffers, and nothing is clamped here.
    for (std::size_t s = 0; s < scratch.size(); ++s) m[s] += scratch[s];
    k += run;
    FMixPos += step == 1.0 ? static_cast<double>(run) : step;
  }
  // This also marks the end when the loop stopped exactly on FEndPos with no frames left to fill.
  if (!FLooping && FMixPos >= FEndPos) FMixEnded = true;
}

bool SoundBuffer::PlayedLocked(std::uint64_t deviceFrames) {
  // The latest snapshot at or before deviceFrames tells where the device is in this buffer.
  while (FSnapshots.size() > 1 && FSnapshots[1].Dev <= deviceFrames) FSnapshots.pop_front();
  // No snapshot applies yet, so the device has not reached this buffer's mixed audio.
  if (FSnapshots.empty() || FSnapshots.front().Dev > deviceFrames) return false;
  const Snapshot& s = FSnapshots.front();
  // Example: a snapshot with Dev 1000, Pos 200 and Step 0.5 puts device frame 1300 at position
  // 350.
  double pos = s.Pos + static_cast<double>(deviceFrames - s.Dev) * s.Step;
  // The play cursor never passes what has been mixed, nor a one-shot's end.
  pos = std::min(pos, FMixPos);
  if (!FLooping) pos = std::min(pos, FEndPos);
  if (pos > FPlayPos) {
    FireCrossedLocked(FPlayPos, pos);
    FPlayPos = pos;
  }
  // A one-shot buffer stops only when the listener reaches the end, not when mixing ends. Its
  // cursors go back to 0 and the stop events are set.
  if (!FLooping && FMixEnded && FPlayPos >= FEndPos) {
    StopLocked();
    FPlayPos = FMixPos = 0;
    FireStopLocked();
    return true;
  }
  return false;
}

void SoundBuffer::DetachLocked() {
  // The buffer is not taken out of the list here, because Shutdown clears the whole list itself.
  // No events are set.
  FPlaying = false;
  FMixPos = FPlayPos;
  FSnapshots.clear();
}

void SoundBuffer::StopLocked() {
  FPlaying = false;
  FMixPos = FPlayPos;  // playing on starts where the listener was
  FSnapshots.clear();
  FMixer->RemovePlayingLocked(this);
}

void SoundBuffer::FireStopLocked() {
  for (const DSBPOSITIONNOTIFY& n : FNotify)
    if (n.dwOffset == DSBPN_OFFSETSTOP) SetNotificationEvent(n.hEventNotify);
}

void SoundBuffer::FireCrossedLocked(double fromFrames, double toFrames) {
  // Frame positions are turned into byte counts, and fractional frames are dropped.
  const std::uint64_t size = static_cast<std::uint64_t>(FFrames) * FBlock;
  const std::uint64_t from = static_cast<std::uint64_t>(fromFrames) * FBlock;
  const std::uint64_t to = static_cast<std::uint64_t>(toFrames) * FBlock;
  if (to <= from || size == 0) return;
  const std::uint64_t moved = to - from;
  const std::uint64_t at = from % size;
  for (const DSBPOSITIONNOTIFY& n : FNotify) {
    if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
    // Reached when the cursor moves from before the offset to it or beyond.
    const std::uint64_t ahead = (n.dwOffset % size + size - at) % size;
    if (moved >= size || (ahead > 0 && ahead <= moved)) SetNotificationEvent(n.hEventNotify);
  }
}

}  // namespace kvds
