// The hiss filter's arithmetic over 16-bit PCM frames held in memory: the noise print (per
// bin, the largest magnitude in the marked noise segments), the gate thresholds and the apply
// pass (gate each bin below its threshold, back to time samples, triangular overlap-add).
// Form B of the FFT throughout.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// The three segments of one channel: byte offsets in the stream (start, stop); a segment
// whose stop equals its start is empty.
struct THissSegments {
  std::int64_t Start[3] = {};
  std::int64_t Stop[3] = {};
  bool Empty(int i) const { return Stop[i] == Start[i]; }
  bool AllEmpty() const { return Empty(0) && Empty(1) && Empty(2); }
};

// The stream as the print and the apply pass read it.
struct THissFrames {
  const std::uint8_t* Data = nullptr;
  std::int64_t Size = 0;
  std::int64_t HdrSize = 0;
  int BlockAlign = 2;
  bool Stereo = false;
};

// FFT length N of the size group's items 0..3: 4096, 2048, 1024, 512.
int HissFftLength(int ItemIndex);

// Empties every segment shorter than 6 x N bytes; true when one remains.
bool DropShortSegments(THissSegments& L, THissSegments& R, int N);

// Where a stored segment start moves once the print has read from it: back to a multiple
// of 2 x N, one frame at a time but never more than 2 x N bytes; to HdrSize when it lies at
// most 2 x N beyond it.
std::int64_t SteppedBackStart(std::int64_t Start, std::int64_t HdrSize, int BlockAlign, int N);

// Running per-bin maximum of the magnitudes over one segment of channel Chan, reading N frames
// from Start and hopping N/2 frames while the read position is below Stop - N x BlockAlign.
// Acc has N/2 + 1 entries; Work is four arrays of N doubles (real, imaginary in and out).
void AccumulateSegmentPrint(const THissFrames& F, int Chan, std::int64_t Start, std::int64_t Stop, int N,
                            double* Acc, double* const (&Work)[4]);

// 10^(-T/20) as a single (the threshold factor; T = -10..0) and 10^(-A/20) as a double (the
// attenuation; A = 0..15).
float HissThreshLvl(int TrackPos);
double HissAttnLvl(int TrackPos);

// The apply pass's frames between progress points.
constexpr int kHissProgressHops = 200;

// The apply pass: gates the whole input into Out (the same size; the header copied), frame by
// frame with a hop of N/2 frames. LThrsh and RThrsh have N/2 + 1 entries. OnProgress is called
// every ProgressHops frames (200; a test sets fewer, so that a short input has several points)
// with the frame number and stops the pass when it returns true (the output is then
// incomplete). Filtered values beyond 16 bits saturate.
// On more than one core the frames' transforms and gates run apart, each stretch of hops
// written by the thread that made it, giving the same bytes; OnProgress is called on the
// calling thread, in order, and a stop leaves Out up to that point as the frame-by-frame pass
// leaves it (stretches past it may be written too: a stopped pass's output is thrown away).
struct THissApply {
  int N = 2048;
  double AttnLvl = 1.0;
  const double* LThrsh = nullptr;
  const double* RThrsh = nullptr;
  std::function<bool(std::int32_t Smp)> OnProgress;
  int ProgressHops = kHissProgressHops;
  int Threads = 0;  // cores; 0 all of them
  // False when stopped.
  bool Run(const THissFrames& In, std::uint8_t* Out);

 private:
  bool RunOnCores(const THissFrames& In, std::uint8_t* Out, int ThreadCount);
};
