/*
 * Plays PCM through the wave-out device with a ring of headers and buffers held in the owner's
 * fields F. OpenAudioOut allocates them, opens the device with window-message callbacks and
 * prepares the headers. Start fills each buffer through OnFill and queues them, and each done
 * message (WavOutBuffDone) refills and requeues the next buffer in ring order. The queue depth is
 * gfFillOutBuffs minus gfProcOutBuffs, and when it reaches zero the output ends and OnRanDry is
 * called. CloseAudioOut undoes the open and also runs from the destructor; errors go to OnError.
 */
#include "WaveOutQueue.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"

namespace {

constexpr UINT kWaveHdrFlags = 0x2042;   // movable, shareable, zero-filled
constexpr UINT kWaveBuffFlags = 0x2002;  // movable, shareable
constexpr int kResetAttempts = 1001;

}  // namespace

TWaveOutQueue::~TWaveOutQueue() { CloseAudioOut(); }

void TWaveOutQueue::Error(const String& Text) const {
  if (OnError) OnError(Text);
}

// A header is allocated and locked for each of the kBuffs slots, not just gfNumWavBuffs. Any
// failure frees every header made so far.
bool TWaveOutQueue::AllocWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    F.ghWavHdr[i] = GlobalAlloc(kWaveHdrFlags, sizeof(WAVEHDR));
    if (F.ghWavHdr[i] == nullptr) {
      FreeWavHdrs();
      Error("Error allocating wave header memory");
      return false;
    }
    F.gWavHdr[i] = static_cast<WAVEHDR*>(GlobalLock(F.ghWavHdr[i]));
    if (F.gWavHdr[i] == nullptr) {
      FreeWavHdrs();
      Error("Could not lock header memory");
      return false;
    }
  }
  return true;
}

// Empty slots are skipped, so a partial allocation or a repeated call is handled.
void TWaveOutQueue::FreeWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    if (F.ghWavHdr[i] == nullptr) continue;
    GlobalUnlock(F.ghWavHdr[i]);
    GlobalFree(F.ghWavHdr[i]);
    F.ghWavHdr[i] = nullptr;
    F.gWavHdr[i] = nullptr;
  }
}

// Only gfNumWavBuffs buffers are made, clamped to 0 to kBuffs, and a negative size allocates zero
// bytes. A buffer is attached to its header only when that header exists.
bool TWaveOutQueue::AllocPCMBuffs() {
  const int n = std::clamp(F.gfNumWavBuffs, 0, kBuffs);
  for (int i = 0; i < n; ++i) {
    F.ghWavBuff[i] = GlobalAlloc(kWaveBuffFlags, static_cast<SIZE_T>(std::max(F.gfWavBuffSize, 0)));
    if (F.ghWavBuff[i] == nullptr) {
      FreePCMBuffs();
      Error("Error allocating wave buffer memory");
      return false;
    }
    F.gWavBuff[i] = static_cast<char*>(GlobalLock(F.ghWavBuff[i]));
    if (F.gWavBuff[i] == nullptr) {
      FreePCMBuffs();
      Error("Error Locking wave buffer memory");
      return false;
    }
    if (F.gWavHdr[i] != nullptr) F.gWavHdr[i]->lpData = F.gWavBuff[i];
  }
  return true;
}

// Returns whether any buffer was freed. The headers stay allocated but lose their data pointer.
bool TWaveOutQueue::FreePCMBuffs() {
  bool freed = false;
  for (int i = 0; i < kBuffs; ++i) {
    if (F.ghWavBuff[i] == nullptr) continue;
    GlobalUnlock(F.ghWavBuff[i]);
    GlobalFree(F.ghWavBuff[i]);
    F.ghWavBuff[i] = nullptr;
    F.gWavBuff[i] = nullptr;
    if (F.gWavHdr[i] != nullptr) F.gWavHdr[i]->lpData = nullptr;
    freed = true;
  }
  return freed;
}

// Clearing each header wipes its flags before preparation, and each header gets the full buffer
// size as its length.
bool TWaveOutQueue::InitWavHdrs() {
  for (int i = 0; i < kBuffs; ++i) {
    if (F.gWavHdr[i] == nullptr) continue;
    *F.gWavHdr[i] = WAVEHDR{};
    F.gWavHdr[i]->lpData = F.gWavBuff[i];
    F.gWavHdr[i]->dwBufferLength = static_cast<DWORD>(F.gfWavBuffSize);
  }
  return true;
}

TWaveOutQueue::TOpenResult TWaveOutQueue::OpenAudioOut(const WAVEFORMATEX* Format, HWND Callback,
                                                       const String& OpenMsg, const String& PrepareMsg) {
  F.gWavBuff.fill(nullptr);
  if (!AllocWavHdrs()) return TOpenResult::AllocFailed;
  if (!AllocPCMBuffs()) {
    FreeWavHdrs();
    return TOpenResult::AllocFailed;
  }
  F.gfWavBufIdx = 0;
  F.ghWavCallBack = Callback;
  // The owner's record may sit unaligned inside a packed structure: the device gets an aligned
  // copy of it (the header and, for EXTENSIBLE, its extra bytes).
  alignas(8) WAVEFORMATEXTENSIBLE fmt{};
  std::memcpy(
      &fmt, Format,
      Format->wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX));
  HWAVEOUT dev = nullptr;
  // WAVE_MAPPER lets the system pick the device. With CALLBACK_WINDOW each returned buffer is
  // posted to Callback, whose handler passes it to WavOutBuffDone.
  const MMRESULT r = waveOutOpen(&dev, WAVE_MAPPER, &fmt.Format, reinterpret_cast<DWORD_PTR>(Callback), 0,
                                 CALLBACK_WINDOW | WAVE_ALLOWSYNC);
  if (r != MMSYSERR_NOERROR) {
    Error(OpenMsg + IntToStr(static_cast<Integer>(r)));
    FreePCMBuffs();
    FreeWavHdrs();
    F.gfWavOutDeviceOpen = false;
    return TOpenResult::OpenFailed;
  }
  F.ghWavDevHndl = dev;
  F.gfWavOutDeviceOpen = true;
  F.gTimeFmt.wType = TIME_BYTES;
  InitWavHdrs();
  for (int i = 0; i < F.gfNumWavBuffs; ++i) {
    const MMRESULT p = waveOutPrepareHeader(Dev(), F.gWavHdr[i], sizeof(WAVEHDR));
    if (p != MMSYSERR_NOERROR) {
      Error(PrepareMsg + IntToStr(static_cast<Integer>(p)));
      // The device is already open here, so CloseAudioOut undoes the whole open.
      CloseAudioOut();
      return TOpenResult::PrepareFailed;
    }
  }
  return TOpenResult::Opened;
}

void TWaveOutQueue::CloseAudioOut() {
  F.gfPaused = false;
  F.gfContOutProc = false;
  F.gfOutActive = false;
  // Without an open output the handle, headers and buffers may be a recording's.
  if (!F.gfWavOutDeviceOpen) return;
  if (F.ghWavDevHndl != nullptr) {
    // Buffers still queued (a paused output) would keep the device from closing.
    waveOutReset(Dev());
    for (int i = 0; i < F.gfNumWavBuffs; ++i) {
      if (F.gWavHdr[i] != nullptr) waveOutUnprepareHeader(Dev(), F.gWavHdr[i], sizeof(WAVEHDR));
    }
    waveOutClose(Dev());
    F.ghWavDevHndl = nullptr;
  }
  FreePCMBuffs();
  FreeWavHdrs();
  F.gfWavOutDeviceOpen = false;
}

// Queues the header at gfWavBufIdx and advances the index around the ring, for example from 3 to 0
// with 4 buffers. Setting dwFlags to WHDR_PREPARED alone clears the done flag left by the previous
// pass. On failure the index stays where it was.
bool TWaveOutQueue::QueOutBuff() {
  WAVEHDR* hdr = F.gWavHdr[F.gfWavBufIdx];
  hdr->dwFlags = WHDR_PREPARED;
  if (waveOutWrite(Dev(), hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    Error("Wav Out Write Error");
    if (OnWriteFailed) OnWriteFailed();
    return false;
  }
  F.gfWavBufIdx = (F.gfWavBufIdx + 1) % F.gfNumWavBuffs;
  return true;
}

// Asks OnFill for up to min(K, buffer size) bytes and clamps the answer to 0 to K, which becomes
// the header length. Once output is stopped (gfContOutProc false) no fill happens. Only a buffer
// that received data counts as filled.
bool TWaveOutQueue::WavOutReadBuff(Integer J, Integer K) {
  if (!F.gfContOutProc || F.gWavHdr[J] == nullptr) return false;
  Integer placed = 0;
  if (K > 0 && OnFill) placed = std::clamp(OnFill(F.gWavBuff[J], std::min(K, F.gfWavBuffSize)), 0, K);
  F.gWavHdr[J]->dwBufferLength = static_cast<DWORD>(placed);
  if (placed > 0) ++F.gfFillOutBuffs;
  F.gfQueOutBuffs = F.gfFillOutBuffs - F.gfProcOutBuffs;
  return placed > 0;
}

void TWaveOutQueue::WavOutBuffDone(const TMessage& Msg) {
  // A buffer of an output closed since (its memory is gone) has nothing to tell.
  if (!F.gfWavOutDeviceOpen || reinterpret_cast<HWAVEOUT>(Msg.WParam) != Dev()) return;
  // A return from before a reset whose buffer has been written again since: that buffer
  // comes back once more, with a message of its own.
  const auto* hdr = reinterpret_cast<const WAVEHDR*>(Msg.LParam);
  if (hdr != nullptr && std::find(F.gWavHdr.begin(), F.gWavHdr.end(), hdr) != F.gWavHdr.end() &&
      (hdr->dwFlags & WHDR_INQUEUE) != 0) {
    return;
  }
  // Every return counts as processed. Example: if Start found data for buffer 0 alone, filled is
  // 1, so buffer 0's return makes the depth 0 and ends the playback.
  ++F.gfProcOutBuffs;
  F.gfQueOutBuffs = F.gfFillOutBuffs - F.gfProcOutBuffs;
  F.gfOutActive = F.gfQueOutBuffs > 0;
  if (WavOutReadBuff(F.gfWavBufIdx, F.gfWavBuffSize)) QueOutBuff();
  if (F.gfOutActive) return;
  F.gfWavBufIdx = 0;
  F.gfPaused = false;
  F.gfContOutProc = false;
  ResetDevice();
  if (OnRanDry) OnRanDry();
}

// The counters are zeroed. If buffer 0 gets no data, nothing is queued. OnStarting runs after
// every buffer is filled and before the first write.
TWaveOutQueue::TStartResult TWaveOutQueue::Start() {
  F.gfFillOutBuffs = 0;
  F.gfProcOutBuffs = 0;
  F.gfQueOutBuffs = 0;
  F.gfContOutProc = true;
  F.gfOutActive = true;
  F.gfWavBufIdx = 0;
  if (!WavOutReadBuff(0, F.gfWavBuffSize)) return TStartResult::NoData;
  for (int j = 1; j < F.gfNumWavBuffs; ++j) WavOutReadBuff(j, F.gfWavBuffSize);
  if (OnStarting) OnStarting();
  if (!QueOutBuff()) return TStartResult::WriteFailed;
  // The empty ones go too: each comes back once, which ends a short playback.
  for (int j = 1; j < F.gfNumWavBuffs; ++j) {
    if (!QueOutBuff()) break;
  }
  return TStartResult::Started;
}

// The reset is retried up to kResetAttempts times. Output processing stops even when every attempt
// fails; then false is returned and the index and pause flag keep their values.
bool TWaveOutQueue::Stop() {
  F.gfOutActive = false;
  int attempts = 0;
  MMRESULT r = MMSYSERR_ERROR;
  do {
    r = waveOutReset(Dev());
    ++attempts;
  } while (r != MMSYSERR_NOERROR && attempts < kResetAttempts);
  F.gfContOutProc = false;
  if (r != MMSYSERR_NOERROR || attempts >= kResetAttempts) return false;
  F.gfWavBufIdx = 0;
  F.gfPaused = false;
  return true;
}

bool TWaveOutQueue::Pause() {
  if (waveOutPause(Dev()) != MMSYSERR_NOERROR) return false;
  F.gfPaused = true;
  return true;
}

bool TWaveOutQueue::Restart() {
  if (waveOutRestart(Dev()) != MMSYSERR_NOERROR) return false;
  F.gfPaused = false;
  return true;
}

// Bytes played, as the driver counts them; 0 without a device or when the query fails.
DWORD TWaveOutQueue::PlayedBytes() {
  if (F.ghWavDevHndl == nullptr) return 0;
  F.gTimeFmt.wType = TIME_BYTES;
  if (waveOutGetPosition(Dev(), &F.gTimeFmt, sizeof(MMTIME)) != MMSYSERR_NOERROR) return 0;
  return F.gTimeFmt.u.cb;
}

void TWaveOutQueue::ResetDevice() {
  if (F.ghWavDevHndl != nullptr) waveOutReset(Dev());
}
