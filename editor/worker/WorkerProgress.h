// What every whole-file worker shares besides its thread: when it shows progress and tests
// Esc, how it counts clipped samples per channel, and the texts of its status display.
// Channel c of per-channel fields (thCh<c>ClipCount, Ch<c>Red, thDoCh<c>) is element c - 1.
#pragma once
#include <cstdint>

#include "SysTypes.h"

constexpr int kWorkerChannels = 8;

// Progress points every Interval units of the worker's own count (frames or blocks); at each
// one the status is shown, and Esc is tested unless the run is a preview that tests none.
class TProgressSchedule {
 public:
  TProgressSchedule(Int64 Interval, bool Preview, bool EscInPreview)
      : FInterval(Interval), FPreview(Preview), FEscInPreview(EscInPreview) {}
  // The equalizers count blocks of 16 frames: every 50 in a preview, every 1,000 otherwise,
  // with the Esc test in both.
  static TProgressSchedule EqualizerBlocks(bool Preview) { return {Preview ? 50 : 1000, Preview, true}; }
  // The time-domain effects count frames: every 4,000, the Esc test outside a preview only.
  static TProgressSchedule EffectFrames(bool Preview) { return {4000, Preview, false}; }

  Int64 Interval() const { return FInterval; }
  // Count is a progress point: a positive multiple of the interval, or 0 when the worker
  // counts from 0 and reports after its first unit too.
  bool IsPoint(Int64 Count) const { return FInterval > 0 && Count % FInterval == 0; }
  bool TestsEsc() const { return !FPreview || FEscInPreview; }

 private:
  Int64 FInterval;
  bool FPreview;
  bool FEscInPreview;
};

// The clip counts and red flags of one run. The counts belong to the worker's fields and go
// on from the creator's values (wrapping as 32-bit counters do); the red flags start clear.
struct TClipTally {
  Cardinal (&Count)[kWorkerChannels];
  bool (&Red)[kWorkerChannels];
  void Clip(int Chan) {
    ++Count[Chan];
    Red[Chan] = true;
  }
};

// Saturates V to a sample of Bytes bytes (1: 8-bit offset, 2, 3: 24-bit), stores it at P and
// counts a clip of channel Chan when it had to saturate.
void StoreCountingClips(std::uint8_t* P, int Bytes, Int64 V, TClipTally& Tally, int Chan);

// What a worker's UpdateStatus shows: the progress text, the clip counts of the channels that
// take part, and the channels that clipped in this run.
struct TWorkerStatus {
  bool DoPrev = false;      // a preview chunk shows "Playing....."
  const char* Prefix = "";  // otherwise Prefix followed by Smp
  Integer Smp = 0;
  const bool* DoCh = nullptr;  // kWorkerChannels: the count text is set
  const Cardinal* ClipCount = nullptr;
  const bool* Red = nullptr;
};

// "Playing....." in a preview, else the prefix followed by Smp in decimal.
String WorkerProgressText(const TWorkerStatus& Status);
// A clip count in decimal, as the unsigned number it is.
String WorkerClipText(Cardinal Count);
