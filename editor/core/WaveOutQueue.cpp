/*
 * Runs a ring of wave-output buffers over the Windows waveOut calls. OpenAudioOut allocates and
 * locks headers and buffers in global memory, opens the wave mapper with a window as callback and
 * prepares the headers. Start fills the buffers through OnFill and writes them. WavOutBuffDone,
 * run for each returned buffer, counts it, refills and rewrites the buffer at gfWavBufIdx, and
 * resets the device and calls OnRanDry once nothing filled is left queued. The state lives in
 * reference members bound either to the owner's fields or to a TOwnFields the queue allocates, and
 * only the latter is freed by the destructor.
 */
#include "WaveOutQueue.h"

#include <algorithm>
#include <cstring>

#include "Dialogs.h"

namespace {

constexpr UINT kWaveHdrFlags = 0x2042;   // movable, shareable, zero-filled
constexpr UINT kWaveBuffFlags = 0x2002;  // movable, shareable
// Stop's limit on waveOutReset calls; a reset that succeeds only on the last of these attempts is
// still reported as a failure.
constexpr int kResetAttempts = 1001;

// Modal error box with an OK button; every allocation, open, prepare and write failure shows one
// before returning.
void WaveQueueError(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

}  // namespace

// The storage of a queue that owns its state; Refs hands out references to these members, so the
// queue's reference members point into this heap object.
struct TWaveOutQueue::TOwnFields {
  // Defaults: four buffers of 8192 bytes each.
  Integer NumWavBuffs = kBuffs;
  Integer WavBuffSize = 8192;
  Integer WavBufIdx = 0;
  HANDLE WavDevHndl = nullptr;
  HWND WavCallBack = nullptr;
  std::array<HGLOBAL, 4> hWavHdr{};
  std::array<WAVEHDR*, 4> WavHdr{};
  std::array<HGLOBAL, 4> hWavBuff{};
  std::array<char*, 4> WavBuff{};
  Integer FillOutBuffs = 0, ProcOutBuffs = 0, QueOutBuffs = 0;
  bool ContOutProc = false, OutActive = false, Paused = false, WavOutDeviceOpen = false;
  MMTIME TimeFmt{};
  TWaveOutFields Refs() {
    return TWaveOutFields{NumWavBuffs, WavBuffSize, WavBufIdx, WavDevHndl,       WavCallBack,  hWavHdr,
                          WavHdr,      hWavBuff,    WavBuff,   FillOutBuffs,     ProcOutBuffs, QueOutBuffs,
                          ContOutProc, OutActive,   Paused,    WavOutDeviceOpen, TimeFmt};
  }
};

// Builds the owned fields first, then delegates so the references are bound to them.
TWaveOutQueue::TWaveOutQueue() : TWaveOutQueue(std::make_unique<TOwnFields>()) {}

// Refs() runs before Own is moved into FOwn; moving the unique_ptr does not move the heap object,
// so the bound references stay valid.
TWaveOutQueue::TWaveOutQueue(std::unique_ptr<TOwnFields> Own) : TWaveOutQueue(Own->Refs()) {
  FOwn = std::move(Own);
}

// Binds every reference member to the caller's fields, which must outlive the queue; FOwn stays
// null, so the destructor frees nothing beyond what CloseAudioOut frees.
TWaveOutQueue::TWaveOutQueue(const TWaveOutFields& F)
    : gfNumWavBuffs(F.gfNumWavBuffs),
      gfWavBuffSize(F.gfWavBuffSize),
      gfWavBufIdx(F.gfWavBufIdx),
      ghWavDevHndl(F.ghWavDevHndl),
      ghWavCallBack(F.ghWavCallBack),
      ghWavHdr(F.ghWavHdr),
      gWavHdr(F.gWavHdr),
      ghWavBuff(F.ghWavBuff),
      gWavBuff(F.gWavBuff),
      gfFillOutBuffs(F.gfFillOutBuffs),
      gfProcOutBuffs(F.gfProcOutBuffs),
      gfQueOutBuffs(F.gfQueOutBuffs),
      gfContOutProc(F.gfContOutProc),
      gfOutActive(F.gfOutActive),
      gfPaused(F.gfPaused),
      gfWavOutDeviceOpen(F.gfWavOutDeviceOpen),
      gTimeFmt(F.gTimeFmt) {}

TWaveOutQueue::~TWaveOutQueue() {
  // Runs first so an open device is reset, unprepared and closed before its memory goes.
  CloseAudioOut();
  // A queue of its own also owns what is still allocated; bound fields belong to the owner.
  if (FOwn) {
    FreePCMBuffs();
    FreeWavHdrs();
  }
}

// Allocates and locks one header per slot; on any failure FreeWavHdrs releases the slots already
// done, since it skips null handles.
bool TWaveOutQueue::AllocWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    ghWavHdr[i] = GlobalAlloc(kWaveHdrFlags, sizeof(WAVEHDR));
    if (ghWavHdr[i] == nullptr) {
      FreeWavHdrs();
      WaveQueueError("Error allocating wave header memory");
      return false;
    }
    gWavHdr[i] = static_cast<WAVEHDR*>(GlobalLock(ghWavHdr[i]));
    if (gWavHdr[i] == nullptr) {
      FreeWavHdrs();
      WaveQueueError("Could not lock header memory");
      return false;
    }
  }
  return true;
}

// Skips null handles, so it can follow a partial allocation or run twice.
void TWaveOutQueue::FreeWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    if (ghWavHdr[i] == nullptr) continue;
    GlobalUnlock(ghWavHdr[i]);
    GlobalFree(ghWavHdr[i]);
    ghWavHdr[i] = nullptr;
    gWavHdr[i] = nullptr;
  }
}

bool TWaveOutQueue::AllocPCMBuffs() {
  // Only min(gfNumWavBuffs, 4) buffers are made, keeping the index inside the arrays; a negative
  // buffer size allocates 0 bytes.
  const int n = std::clamp(gfNumWavBuffs, 0, kBuffs);
  for (int i = 0; i < n; ++i) {
    ghWavBuff[i] = GlobalAlloc(kWaveBuffFlags, static_cast<SIZE_T>(std::max(gfWavBuffSize, 0)));
    if (ghWavBuff[i] == nullptr) {
      FreePCMBuffs();
      WaveQueueError("Error allocating wave buffer memory");
      return false;
    }
    gWavBuff[i] = static_cast<char*>(GlobalLock(ghWavBuff[i]));
    if (gWavBuff[i] == nullptr) {
      FreePCMBuffs();
      WaveQueueError("Error Locking wave buffer memory");
      return false;
    }
    // Points an existing header at its buffer; InitWavHdrs sets lpData again during an open.
    if (gWavHdr[i] != nullptr) gWavHdr[i]->lpData = gWavBuff[i];
  }
  return true;
}

// Returns whether any buffer was freed; clearing lpData keeps no header pointing into freed
// memory.
bool TWaveOutQueue::FreePCMBuffs() {
  bool freed = false;
  for (int i = 0; i < kBuffs; ++i) {
    if (ghWavBuff[i] == nullptr) continue;
    GlobalUnlock(ghWavBuff[i]);
    GlobalFree(ghWavBuff[i]);
    ghWavBuff[i] = nullptr;
    gWavBuff[i] = nullptr;
    if (gWavHdr[i] != nullptr) gWavHdr[i]->lpData = nullptr;
    freed = true;
  }
  return freed;
}

// Zeroes each existing header, then gives it its buffer and the full buffer size, so preparing
// starts from cleared flags.
bool TWaveOutQueue::InitWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    if (gWavHdr[i] == nullptr) continue;
    *gWavHdr[i] = WAVEHDR{};
    gWavHdr[i]->lpData = gWavBuff[i];
    gWavHdr[i]->dwBufferLength = static_cast<DWORD>(gfWavBuffSize);
  }
  return true;
}

TWaveOutQueue::TOpenResult TWaveOutQueue::OpenAudioOut(const WAVEFORMATEX* Format, HWND Callback,
                                                       const String& OpenMsg, const String& PrepareMsg) {
  // Entries AllocPCMBuffs does not reach stay null, so InitWavHdrs gives their headers no data
  // pointer.
  gWavBuff.fill(nullptr);
  if (!AllocWavHdrs()) return TOpenResult::AllocFailed;
  // A buffer failure has already freed its buffers; the headers are freed here.
  if (!AllocPCMBuffs()) {
    FreeWavHdrs();
    return TOpenResult::AllocFailed;
  }
  gfWavBufIdx = 0;
  ghWavCallBack = Callback;
  // The owner's record may sit unaligned inside a packed structure: the device gets an aligned
  // copy of it (the header and, for EXTENSIBLE, its extra bytes).
  alignas(8) WAVEFORMATEXTENSIBLE fmt{};
  // Copies the extensible size only when the tag says EXTENSIBLE, so the caller's record must hold
  // that many bytes then; otherwise the tail of fmt stays zero.
  std::memcpy(
      &fmt, Format,
      Format->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX));
  HWAVEOUT dev = nullptr;
  // The driver posts completion messages to Callback's window, which must route MM_WOM_DONE to
  // WavOutBuffDone.
  const MMRESULT r = waveOutOpen(&dev, WAVE_MAPPER, &fmt.Format, reinterpret_cast<DWORD_PTR>(Callback), 0,
                                 CALLBACK_WINDOW | WAVE_ALLOWSYNC);
  // The message is OpenMsg followed by the error number; everything allocated is freed and the
  // queue stays closed.
  if (r != MMSYSERR_NOERROR) {
    WaveQueueError(OpenMsg + IntToStr(static_cast<Integer>(r)));
    FreePCMBuffs();
    FreeWavHdrs();
    gfWavOutDeviceOpen = false;
    return TOpenResult::OpenFailed;
  }
  ghWavDevHndl = dev;
  gfWavOutDeviceOpen = true;
  // Position queries are asked in bytes.
  gTimeFmt.wType = TIME_BYTES;
  InitWavHdrs();
  // With the device-open flag now set, a prepare failure goes through CloseAudioOut, which resets,
  // unprepares, closes and frees.
  for (int i = 0; i < gfNumWavBuffs; ++i) {
    const MMRESULT p = waveOutPrepareHeader(Dev(), gWavHdr[i], sizeof(WAVEHDR));
    if (p != MMSYSERR_NOERROR) {
      WaveQueueError(PrepareMsg + IntToStr(static_cast<Integer>(p)));
      CloseAudioOut();
      return TOpenResult::PrepareFailed;
    }
  }
  return TOpenResult::Opened;
}

void TWaveOutQueue::CloseAudioOut() {
  gfPaused = false;
  // These flags are cleared even when nothing is open.
  gfContOutProc = false;
  gfOutActive = false;
  // Without an open output the handle, headers and buffers may be a recording's.
  if (!gfWavOutDeviceOpen) return;
  if (ghWavDevHndl != nullptr) {
    // Buffers still queued (a paused output) would keep the device from closing.
    waveOutReset(Dev());
    for (int i = 0; i < gfNumWavBuffs; ++i) {
      if (gWavHdr[i] != nullptr) waveOutUnprepareHeader(Dev(), gWavHdr[i], sizeof(WAVEHDR));
    }
    waveOutClose(Dev());
    ghWavDevHndl = nullptr;
  }
  FreePCMBuffs();
  FreeWavHdrs();
  gfWavOutDeviceOpen = false;
}

// Writes the header at the ring index and advances it; with 4 buffers index 3 wraps to 0. Setting
// dwFlags to WHDR_PREPARED drops the flags the device set on the buffer's last return. On failure
// the index stays, and OnWriteFailed runs after the message.
bool TWaveOutQueue::QueOutBuff() {
  WAVEHDR* hdr = gWavHdr[gfWavBufIdx];
  hdr->dwFlags = WHDR_PREPARED;
  if (waveOutWrite(Dev(), hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    WaveQueueError("Wav Out Write Error");
    if (OnWriteFailed) OnWriteFailed();
    return false;
  }
  gfWavBufIdx = (gfWavBufIdx + 1) % gfNumWavBuffs;
  return true;
}

// J is the buffer, K the most bytes to ask for: OnFill gets min(K, buffer size) and its answer is
// clamped to 0..K, so a return of 10000 with K 8192 places 8192. An empty result leaves
// dwBufferLength 0 and does not count as filled.
bool TWaveOutQueue::WavOutReadBuff(Integer J, Integer K) {
  if (!gfContOutProc || gWavHdr[J] == nullptr) return false;
  Integer placed = 0;
  if (K > 0 && OnFill) placed = std::clamp(OnFill(gWavBuff[J], std::min(K, gfWavBuffSize)), 0, K);
  gWavHdr[J]->dwBufferLength = static_cast<DWORD>(placed);
  if (placed > 0) ++gfFillOutBuffs;
  // Queued is always recomputed as filled minus returned.
  gfQueOutBuffs = gfFillOutBuffs - gfProcOutBuffs;
  return placed > 0;
}

void TWaveOutQueue::WavOutBuffDone(const TMessage& Msg) {
  // A buffer of an output closed since (its memory is gone) has nothing to tell.
  if (!gfWavOutDeviceOpen || reinterpret_cast<HWAVEOUT>(Msg.WParam) != Dev()) return;
  // A return from before a reset whose buffer has been written again since: that buffer
  // comes back once more, with a message of its own.
  const auto* hdr = reinterpret_cast<const WAVEHDR*>(Msg.LParam);
  // Only this queue's headers are checked; one still marked WHDR_INQUEUE is skipped without
  // counting.
  if (hdr != nullptr && std::find(gWavHdr.begin(), gWavHdr.end(), hdr) != gWavHdr.end() &&
      (hdr->dwFlags & WHDR_INQUEUE) != 0) {
    return;
  }
  // Example: Start filled two buffers, so filled is 2; the second return makes queued 0 and the
  // output inactive.
  ++gfProcOutBuffs;
  gfQueOutBuffs = gfFillOutBuffs - gfProcOutBuffs;
  gfOutActive = gfQueOutBuffs > 0;
  // After Start wrote all four the index has wrapped to 0, so when buffers return in write order
  // the one refilled is the one that came back; it is only rewritten when OnFill placed data.
  if (WavOutReadBuff(gfWavBufIdx, gfWavBuffSize)) QueOutBuff();
  if (gfOutActive) return;
  // Ran dry: rewinds the ring, stops refilling and resets the device so empty buffers still queued
  // come back.
  gfWavBufIdx = 0;
  gfPaused = false;
  gfContOutProc = false;
  ResetDevice();
  if (OnRanDry) OnRanDry();
}

TWaveOutQueue::TStartResult TWaveOutQueue::Start() {
  // Counters start at zero and refilling is allowed before the first OnFill.
  gfFillOutBuffs = 0;
  gfProcOutBuffs = 0;
  gfQueOutBuffs = 0;
  gfContOutProc = true;
  gfOutActive = true;
  gfWavBufIdx = 0;
  // Buffer 0 must get data; later buffers may stay empty and are written with length 0.
  if (!WavOutReadBuff(0, gfWavBuffSize)) return TStartResult::NoData;
  for (int j = 1; j < gfNumWavBuffs; ++j) WavOutReadBuff(j, gfWavBuffSize);
  if (OnStarting) OnStarting();
  // A failed first write reports WriteFailed; QueOutBuff has already shown the message and called
  // OnWriteFailed.
  if (!QueOutBuff()) return TStartResult::WriteFailed;
  // The empty ones go too: each comes back once, which ends a short playback.
  for (int j = 1; j < gfNumWavBuffs; ++j) {
    // A later failed write stops writing the rest, yet the result is Started.
    if (!QueOutBuff()) break;
  }
  return TStartResult::Started;
}

bool TWaveOutQueue::Stop() {
  // Output is marked inactive before the reset, so buffers returned by it read as not active.
  gfOutActive = false;
  int attempts = 0;
  MMRESULT r = MMSYSERR_ERROR;
  do {
    r = waveOutReset(Dev());
    ++attempts;
  } while (r != MMSYSERR_NOERROR && attempts < kResetAttempts);
  // Refilling stops whether or not a reset succeeded; on failure the index and the pause flag keep
  // their values.
  gfContOutProc = false;
  if (r != MMSYSERR_NOERROR || attempts >= kResetAttempts) return false;
  gfWavBufIdx = 0;
  gfPaused = false;
  return true;
}

bool TWaveOutQueue::Pause() {
  // The pause flag changes only when the device call succeeds; the same holds for Restart.
  if (waveOutPause(Dev()) != MMSYSERR_NOERROR) return false;
  gfPaused = true;
  return true;
}

bool TWaveOutQueue::Restart() {
  if (waveOutRestart(Dev()) != MMSYSERR_NOERROR) return false;
  gfPaused = false;
  return true;
}

DWORD TWaveOutQueue::PlayedBytes() {
  if (ghWavDevHndl == nullptr) return 0;
  // The type is set again before every query, since the call may answer in another format than
  // asked.
  gTimeFmt.wType = TIME_BYTES;
  if (waveOutGetPosition(Dev(), &gTimeFmt, sizeof(MMTIME)) != MMSYSERR_NOERROR) return 0;
  return gTimeFmt.u.cb;
}

void TWaveOutQueue::ResetDevice() {
  // Resets only when a device handle is held.
  if (ghWavDevHndl != nullptr) waveOutReset(Dev());
}
