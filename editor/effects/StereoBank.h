// The stereolize conversion without its thread: a mono 16-bit stream runs through the
// 15-band bank of the 44,100 Hz equalizer set (unit band gains, the attenuation as the
// channel gain) and both channels of the stereo output get the result. The two
// banks see the same input and the same coefficients, so one bank computes both.
#pragma once
#include <functional>

#include "EqCoeffTables.h"
#include "SysTypes.h"

// The filter state of the conversion, apart from every equalizer's: it starts at zero
// and carries from one run to the next unless a run starts cleared.
struct TStereoFilterState {
  static constexpr int kBands = 15;
  Integer InCarry[2] = {};             // the last two input samples of the last full block
  Extended LPOut[kBands][2] = {};      // low-pass outputs (element 1 the later)
  Integer LPIntCarry[kBands][2] = {};  // rounded low-pass outputs
  Extended HPOut[kBands][2] = {};      // high-pass outputs
};

// The one state of the stereolize worker class.
TStereoFilterState& StereoFilterState();

// The worker's fields a run uses; the clip counts are this run's alone.
struct TStereoRunFields {
  bool thFirst = false;
  Cardinal thFullStereoFrames = 0;  // blocks of 16 frames
  Cardinal thPartStereoFrames = 0;  // frames after them, 0 to 15
  Single thGain = 1.0f;             // the attenuation factor
  Cardinal Ch1ClipCount = 0, Ch2ClipCount = 0;
  bool Ch1Red = false, Ch2Red = false;
  Integer Smp = 0;  // blocks done at the last progress point
};

// The two streams' memory: mono samples are read from In + InPos, stereo frames written
// to Out + OutPos; both positions end after the last frame processed.
struct TStereoRunIo {
  const Byte* In = nullptr;
  Int64 InSize = 0;
  Int64 InPos = 0;
  Byte* Out = nullptr;
  Int64 OutSize = 0;
  Int64 OutPos = 0;
};

struct TStereoRunHooks {
  std::function<void(const TStereoRunFields&)> Status;  // the synchronized UpdateStatus
  std::function<bool()> EscPressed;                     // GetAsyncKeyState(VK_ESCAPE) != 0
  // Cores for long runs (the equalizer's pipeline): 0 chooses, 1 keeps the run on the calling
  // thread. The output is the same either way.
  int Threads = 0;
};

// One conversion run: status at the start and after every 1,000th block, Esc asked there; the
// frames after a stop keep what the stereo stream held.
// The last partial block is computed on all 16 positions (zeros after the input) and its
// clips counted there, but only its real frames are written. Returns thDoStereo: false
// when Esc stopped the run. Streams too short for the run throw EReadError/EWriteError
// before anything is read.
bool StereolizeRun(TStereoRunFields& f, TStereoRunIo& io, const TStereoRunHooks& hooks,
                   TStereoFilterState& state = StereoFilterState());
