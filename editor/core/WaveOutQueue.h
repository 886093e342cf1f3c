// The wave-output queue every window that plays through wave output carries: four wave
// headers and buffers in global memory, opened on the wave mapper with the owning window as
// callback, prepared once and reused for every playback. Buffers go back to the device in ring
// order as the window's MM_WOM_DONE handler (WavOutBuffDone) refills them.
//
// Each owner supplies how the next buffer is filled (OnFill) and what its window restores when
// the queue has run dry (OnRanDry), plus its Stop for a failed write (OnWriteFailed).
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "MMSystem.h"
#include "SysTypes.h"
#include "WinApi.h"

// The queue's state: the designed fields of the owning window. A window that declares them
// itself binds the queue to them (so other code of the window, recording for one, sees the
// same headers and buffers); otherwise the queue keeps its own.
struct TWaveOutFields {
  Integer& gfNumWavBuffs;
  Integer& gfWavBuffSize;
  Integer& gfWavBufIdx;
  HANDLE& ghWavDevHndl;
  HWND& ghWavCallBack;
  std::array<HGLOBAL, 4>& ghWavHdr;
  std::array<WAVEHDR*, 4>& gWavHdr;
  std::array<HGLOBAL, 4>& ghWavBuff;
  std::array<char*, 4>& gWavBuff;
  Integer& gfFillOutBuffs;
  Integer& gfProcOutBuffs;
  Integer& gfQueOutBuffs;
  bool& gfContOutProc;
  bool& gfOutActive;
  bool& gfPaused;
  bool& gfWavOutDeviceOpen;
  MMTIME& gTimeFmt;
};

class TWaveOutQueue {
  struct TOwnFields;
  std::unique_ptr<TOwnFields> FOwn;  // only when the owner declares no fields of its own
  explicit TWaveOutQueue(std::unique_ptr<TOwnFields> Own);

 public:
  static constexpr int kBuffs = 4;

  TWaveOutQueue();
  explicit TWaveOutQueue(const TWaveOutFields& Fields);
  ~TWaveOutQueue();
  TWaveOutQueue(const TWaveOutQueue&) = delete;
  TWaveOutQueue& operator=(const TWaveOutQueue&) = delete;

  // ---- state ----
  Integer& gfNumWavBuffs;  // 4
  Integer& gfWavBuffSize;  // bytes per buffer
  Integer& gfWavBufIdx;    // the next buffer to fill and write
  HANDLE& ghWavDevHndl;    // the open wave-output device
  HWND& ghWavCallBack;
  std::array<HGLOBAL, 4>& ghWavHdr;
  std::array<WAVEHDR*, 4>& gWavHdr;
  std::array<HGLOBAL, 4>& ghWavBuff;
  std::array<char*, 4>& gWavBuff;
  Integer& gfFillOutBuffs;  // filled with data since Start
  Integer& gfProcOutBuffs;  // returned by the device since Start
  Integer& gfQueOutBuffs;   // filled - returned
  bool& gfContOutProc;      // refilling allowed
  bool& gfOutActive;        // buffers still at the device
  bool& gfPaused;
  bool& gfWavOutDeviceOpen;
  MMTIME& gTimeFmt;

  // ---- what the owner supplies ----
  // Places at most MaxBytes of the next data into Buff; returns the bytes placed (0: none).
  std::function<Integer(char* Buff, Integer MaxBytes)> OnFill;
  // The last buffer came back with nothing left to play (end of data, or after a stop).
  std::function<void()> OnRanDry;
  // A buffer write failed (after its message): the owner's Stop.
  std::function<void()> OnWriteFailed;
  // Start: every buffer is filled and none written yet (the owner shows "PLAYING" here).
  std::function<void()> OnStarting;

  // ---- designed operations ----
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
  HWAVEOUT Dev() const { return static_cast<HWAVEOUT>(ghWavDevHndl); }
  void ResetDevice();
};
