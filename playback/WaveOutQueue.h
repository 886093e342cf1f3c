// The wave-output queue every window that plays through wave output carries: four wave
// headers and buffers in global memory, opened on the wave mapper with the owning window as
// callback, prepared once and reused for every playback. Buffers go back to the device in ring
// order as the window's MM_WOM_DONE handler (WavOutBuffDone) refills them.
//
// Each owner supplies how the next buffer is filled (OnFill), what its window restores when the
// queue has run dry (OnRanDry), its Stop for a failed write (OnWriteFailed) and how a failure's
// message is shown (OnError). No widgets here: the editor's windows and the player share it.
#pragma once
#include <array>
#include <functional>

#include "MMSystem.h"
#include "SysTypes.h"
#include "WinApi.h"

// The queue's state: plain fields under their usual names, held by the owning window (which
// reads them too: recording shares the device handle, the transport the paused flag) and
// taken by reference by the queue.
struct TWaveOutFields {
  static constexpr int kBuffs = 4;
  Integer gfNumWavBuffs = kBuffs;
  Integer gfWavBuffSize = 8192;   // bytes per buffer
  Integer gfWavBufIdx = 0;        // the next buffer to fill and write
  HANDLE ghWavDevHndl = nullptr;  // the open wave-output device
  HWND ghWavCallBack = nullptr;
  std::array<HGLOBAL, kBuffs> ghWavHdr{};
  std::array<WAVEHDR*, kBuffs> gWavHdr{};
  std::array<HGLOBAL, kBuffs> ghWavBuff{};
  std::array<char*, kBuffs> gWavBuff{};
  Integer gfFillOutBuffs = 0;  // filled with data since Start
  Integer gfProcOutBuffs = 0;  // returned by the device since Start
  Integer gfQueOutBuffs = 0;   // filled - returned
  bool gfContOutProc = false;  // refilling allowed
  bool gfOutActive = false;    // buffers still at the device
  bool gfPaused = false;
  bool gfWavOutDeviceOpen = false;
  MMTIME gTimeFmt{};
};

class TWaveOutQueue {
 public:
  static constexpr int kBuffs = TWaveOutFields::kBuffs;

  explicit TWaveOutQueue(TWaveOutFields& Fields) : F(Fields) {}
  ~TWaveOutQueue();
  TWaveOutQueue(const TWaveOutQueue&) = delete;
  TWaveOutQueue& operator=(const TWaveOutQueue&) = delete;

  TWaveOutFields& F;

  // ---- what the owner supplies ----
  // Places at most MaxBytes of the next data into Buff; returns the bytes placed (0: none).
  std::function<Integer(char* Buff, Integer MaxBytes)> OnFill;
  // The last buffer came back with nothing left to play (end of data, or after a stop).
  std::function<void()> OnRanDry;
  // A buffer write failed (after its message): the owner's Stop.
  std::function<void()> OnWriteFailed;
  // Start: every buffer is filled and none written yet (the owner shows "PLAYING" here).
  std::function<void()> OnStarting;
  // A failure's message: every owner shows it (an error box with OK in its window).
  std::function<void(const String& Text)> OnError;

  // ---- the queue's operations ----
  bool AllocWavHdrs();
  void FreeWavHdrs();
  bool AllocPCMBuffs();
  bool FreePCMBuffs();
  bool InitWavHdrs();
  enum class TOpenResult { Opened, AllocFailed, OpenFailed, PrepareFailed };
  // The common wave-output steps: allocate, open on the wave mapper with Callback, prepare the
  // headers. Each failure shows its message (the route's text followed by the error number),
  // and leaves the queue closed with nothing allocated.
  TOpenResult OpenAudioOut(const WAVEFORMATEX* Format, HWND Callback, const String& OpenMsg,
                           const String& PrepareMsg);
  // Unprepares, closes the device and frees buffers and headers.
  void CloseAudioOut();
  bool QueOutBuff();
  bool WavOutReadBuff(Integer J, Integer K);
  // One buffer came back (MM_WOM_DONE): refill it in ring order; calls OnRanDry when the
  // queue has run dry.
  void WavOutBuffDone(const TMessage& Msg);

  // ---- transport primitives ----
  enum class TStartResult { Started, NoData, WriteFailed };
  // Counters 0, refilling on, buffer 0 filled (NoData when it got nothing), buffers 1..3
  // filled whatever they get, OnStarting, then all four written in order.
  TStartResult Start();
  // Stops: resets the device, repeating while it fails, at most 1,001 attempts. True when a
  // reset succeeded within 1,000 (then the index is 0 and the queue not paused).
  bool Stop();
  bool Pause();    // true when the device paused
  bool Restart();  // true when the device resumed
  // Bytes played since open or the last reset (0 when closed).
  DWORD PlayedBytes();

 private:
  HWAVEOUT Dev() const { return static_cast<HWAVEOUT>(F.ghWavDevHndl); }
  void ResetDevice();
  void Error(const String& Text) const;
};
