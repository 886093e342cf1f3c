// One run of an equalizer worker without its thread: frames are read from the input
// memory and written to the output memory in place, the bank of the worker class runs
// over every block of 16 frames, and progress points call back for the status display
// and the Esc poll. The worker threads copy their fields in and out and wire the hooks.
#pragma once
#include <functional>

#include "EqFilterBank.h"
#include "SysTypes.h"

// The worker's public fields that a run uses (channel c of the worker's fields
// thDoCh<c>, thMainGainC<c>, thCh<c>ClipCount is element c - 1 here).
struct TEqRunFields {
  bool thFirst = false;      // start from a cleared filter state
  bool thDoPrev = false;     // preview chunk (progress every 50 blocks, else 1,000)
  bool thOutputTwo = false;  // write two-channel frames of thPlayBlockAlign bytes
  bool thDoCh[kEqChannels] = {};
  Byte thC1PosInSmpl = 0;
  Byte thC2PosInSmpl = 0;  // above 7: the second place is silence
  Word thBlockAlign = 0;
  Word thPlayBlockAlign = 0;
  Integer thFullEQFrames = 0;  // blocks of 16 frames
  Integer thPartEQFrames = 0;  // frames after them, 0 to 15
  Single thGains[15] = {};     // band 1 first; 15, 7 or 5 used
  Single thMainGain[kEqChannels] = {};
  Word thBits = 0;                         // 16 or 24
  Integer thSr = 0;                        // coefficient set: 0 44,100 Hz, 1 48,000 Hz, 2 96,000 Hz
  Cardinal thClipCount[kEqChannels] = {};  // the run adds to the values it is given
};

// The two streams' memory. The run reads from In + InPos on and writes to Out + OutPos
// on, and leaves both positions after the last frame it processed. Out must have room
// for EqRunOutputBytes; the two must not overlap. Bytes of Out from OutKept on are
// scratch until written: a run stopped by Esc may have filled them beyond OutPos.
struct TEqRunIo {
  const Byte* In = nullptr;
  Int64 InSize = 0;
  Int64 InPos = 0;
  Byte* Out = nullptr;
  Int64 OutSize = 0;
  Int64 OutPos = 0;
  Int64 OutKept = 0;  // below this, bytes the caller keeps: written only frame by frame
};

// What the worker's status display shows besides the fields: the progress count and the
// channels that clipped in this run.
struct TEqRunStatus {
  Integer Smp = 0;
  bool ChRed[kEqChannels] = {};
};

struct TEqRunHooks {
  // The worker's synchronized UpdateStatus: at the start and at every progress point.
  std::function<void(const TEqRunStatus&, const TEqRunFields&)> Status;
  // GetAsyncKeyState(VK_ESCAPE) != 0, asked right after each progress point's status.
  std::function<bool()> EscPressed;
  // Cores for the bank in large runs: 0 chooses, 1 keeps it on the calling thread.
  // The output is the same either way.
  int Threads = 0;
};

// The frame geometry a run accepts: 16- or 24-bit samples, a frame of 1 to eight
// channels of the sample width, a two-channel frame no larger than that.
bool EqFrameGeometryValid(const TEqRunFields& f);

// Bytes a complete run reads and writes.
Int64 EqRunInputBytes(const TEqRunFields& f);
Int64 EqRunOutputBytes(const TEqRunFields& f);

// The runs of the three worker classes. Each returns the result flag: true after a
// normal end, false when Esc stopped it (or the frame geometry was refused).
bool EQ15Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq15State& state = EQ15FilterState());
bool EQ7Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq7State& state = EQ7FilterState());
bool EQ3Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq3State& state = EQ3FilterState());
