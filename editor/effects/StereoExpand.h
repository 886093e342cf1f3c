// The stereo expansion without its thread: a cross-fed delay over 16-bit stereo frames.
// Each output channel is its input times the pre-mix factor plus the other channel's
// earlier output times the expansion factor, both products rounded ties to even, the sum
// saturated. The delay ring outlives one run, so preview chunks continue one another.
#pragma once
#include <functional>
#include <vector>

#include "SysTypes.h"

// SR + 1 entries, each the right output first, then the left.
class TExpRing {
 public:
  struct TEntry {
    SmallInt Right = 0;
    SmallInt Left = 0;
  };
  void Clear(Integer SampleRate) { Entries.assign(static_cast<std::size_t>(SampleRate) + 1, TEntry{}); }
  std::vector<TEntry> Entries;
};

// The ring of the expansion worker class.
TExpRing& ExpansionRing();

// Where a run reads the ring, from the carried write position W, the rate SR and the
// delay slider's milliseconds: D = t x SR div 1000, read = ((W + SR - D + 1) mod SR) + 1.
// A delay of 0 ms reads the entry written one frame before (the formula would feed back
// a value almost a second old).
Integer ExpReadPos(Integer WritePos, Integer SampleRate, Integer DelayMs);

struct TExpRunFields {
  Single thMainGain = 0;  // pre-mix factor
  Single thEchoGain = 0;  // expansion factor
  bool thDoPrev = false;  // preview run: no Esc test
  Integer thReadPos = 0, thWritePos = 0;
  Integer thSampleRate = 44100;
  Cardinal thCh1ClipCount = 0, thCh2ClipCount = 0;  // carried in and out
  Cardinal thExpSelLngth = 0;                       // frames to process
  bool Ch1Red = false, Ch2Red = false;
  Integer Smp = 0;
};

struct TExpRunHooks {
  std::function<void(const TExpRunFields&)> Status;  // the synchronized UpdateStatus
  std::function<bool()> EscPressed;                  // asked after each status outside preview
};

// One run over thExpSelLngth frames of In (4 bytes each) into Out; status at the start and
// every 4,000 frames. Returns thDoExp: false when Esc stopped the run. A ring of another
// size than thSampleRate + 1 entries is cleared to that size first, and a position outside
// it starts at 0; short spans throw EReadError/EWriteError before anything is read.
bool ExpansionRun(TExpRunFields& f, const Byte* In, Int64 InBytes, Byte* Out, Int64 OutBytes,
                  const TExpRunHooks& hooks, TExpRing& ring = ExpansionRing());
