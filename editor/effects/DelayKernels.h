// The delay effects' arithmetic over frame spans: echo, reverb and chorus/flange. Each run
// takes its state (the delay ring, its positions) and hands it back, so a preview chunk's
// worker works on the dialog's state without sharing it, and Apply is the same code over the
// whole file. Products are formed in extended precision and truncated toward zero; results
// are saturated to the sample width and counted per channel.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "EffectLayout.h"

// The delay ring: frames x 8 channels, indexed by frame then channel. It holds R + 1 frames
// of a file at R frames per second, and never fewer than 96,001, so the positions (0 to R)
// always fall inside it.
template <class T>
class TDelayBuf {
 public:
  static constexpr Cardinal kMinFrames = 96001;
  static Cardinal FramesFor(Cardinal SampleRate) {
    const std::uint64_t need = std::uint64_t{SampleRate} + 1;
    return need > kMinFrames ? static_cast<Cardinal>(need) : kMinFrames;
  }
  // A ring of at least the frames Rate needs, all zero.
  void Clear(Cardinal SampleRate) {
    const std::size_t n = std::size_t{FramesFor(SampleRate)} * kEffectChannels;
    if (FData.size() != n)
      FData.assign(n, T{});
    else
      std::fill(FData.begin(), FData.end(), T{});
  }
  Cardinal Frames() const { return static_cast<Cardinal>(FData.size() / kEffectChannels); }
  T* Frame(Cardinal F) { return FData.data() + std::size_t{F} * kEffectChannels; }
  const T* Frame(Cardinal F) const { return FData.data() + std::size_t{F} * kEffectChannels; }

 private:
  std::vector<T> FData;
};

// Ring positions and cycle counters advance by one and wrap from Limit to 0.
inline Cardinal RingNext(Cardinal P, Cardinal Limit) { return P + 1 >= Limit ? 0 : P + 1; }

// ---- echo ---------------------------------------------------------------------------------

struct TEchoState {
  TDelayBuf<std::int32_t> Ring;  // output samples
  Cardinal ReadPos = 0;          // frame read for the next frame's echo
  Cardinal WritePos = 0;         // frame written with the next output frame
};
// Ring cleared, WritePos 0 and ReadPos ((R - D + 1) mod R) + 1 with D = R x DelayMs div 1000:
// the echo comes D - 1 frames after the sound.
void EchoRestart(TEchoState& S, Cardinal SampleRate, Cardinal DelayMs);
struct TEchoLevels {
  float EchoVol = 0;  // slider / 100
  float FnlVol = 0;
};
void EchoRun(TEchoState& S, const TEchoLevels& Lv, Cardinal SampleRate, const TEffectLayout& L,
             const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);

// ---- reverb -------------------------------------------------------------------------------

// The echo's ring and positions; tap 1 is the echo's read position.
using TReverbState = TEchoState;
struct TReverbLevels {
  float CombVol[6] = {};
  Cardinal CombDelay[6] = {};  // slider positions; taps 2 to 6 count frames past tap 1
  float PreVol = 0;
  float FnlVol = 0;
};
// The echo's restart with the tap-1 delay.
inline void ReverbRestart(TReverbState& S, Cardinal SampleRate, Cardinal Delay1Ms) {
  EchoRestart(S, SampleRate, Delay1Ms);
}
void ReverbRun(TReverbState& S, const TReverbLevels& Lv, Cardinal SampleRate, const TEffectLayout& L,
               const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);

// ---- chorus and flange --------------------------------------------------------------------

struct TChorusState {
  // Input plus feedback, unclipped: held in 64 bits, since full sweep and feedback add the
  // input again on every pass.
  TDelayBuf<std::int64_t> Ring;
  Cardinal CyclePos = 0;  // frames into the sweep cycle
  Cardinal InpPntr = 0;   // ring frame written next
};
void ChorusRestart(TChorusState& S, Cardinal SampleRate);

struct TChorusParams {
  float PreMixVol = 0, DlyVol = 0, FdBakVol = 0;
  bool IsTriangle = true, InvSweep = false, InvFdBak = false;
  double SmplPerCycle = 0;  // frames per sweep cycle
  double ModDepth = 0;      // sweep depth in frames
  double MdlOffs = 0;       // sine: centre delay in frames
  double DlyOffs = 0;       // triangle: base delay in frames
};
// The worker's values from the controls: delays in ms, the rate in tenths of a hertz, levels
// as slider positions.
TChorusParams ChorusParamsFrom(Cardinal SampleRate, int BaseDlyMs, int SwpDlyMs, int SwpRate, bool Triangle,
                               int PreMix, int SwpVol, int FdBk, bool InvSweep, bool InvFdBk);
// The ring position read for write position W at cycle position P. The delay is limited to
// R - 2 frames, and a position of R - 1 or more wraps to the start, so every read stays inside
// the ring's R - 1 frames.
double ChorusReadPos(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, Cardinal P);
void ChorusRun(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
               const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);

// The pieces of a chorus run spread over the cores. The read positions depend on the frame
// counters alone, so they are computed ahead; without feedback the ring holds nothing but the
// input, so a stretch of frames reads its delayed frames from the input itself.
// The ring frames in use, the cycle's frames and where the triangle turns.
inline Cardinal ChorusRingLen(Cardinal SampleRate) { return SampleRate > 1 ? SampleRate - 1 : 1; }
inline Cardinal ChorusCycle(const TChorusParams& Pm) { return static_cast<Cardinal>(Pm.SmplPerCycle); }
Cardinal ChorusTurn(const TChorusParams& Pm);
double ChorusReadPosAt(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, Cardinal P, Cardinal Turn);
// The read position's part that depends on the cycle position alone (in extended precision),
// and the position from it.
long double ChorusSweepTerm(const TChorusParams& Pm, Cardinal P, Cardinal Turn);
double ChorusReadPosFrom(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, long double Term);
// That part for every position of a cycle, computed once for a run over many cycles (the
// same extended values, so the same positions); empty for a run shorter than two cycles or
// a cycle of more than kMaxFrames.
class TChorusSweep {
 public:
  static constexpr Cardinal kMaxFrames = Cardinal{1} << 20;
  TChorusSweep(const TChorusParams& Pm, Int64 Frames);
  long double Term(const TChorusParams& Pm, Cardinal P, Cardinal Turn) const {
    return P < FTerm.size() ? FTerm[P] : ChorusSweepTerm(Pm, P, Turn);
  }

 private:
  std::vector<long double> FTerm;
};
// The interpolation between ring frames I1 and I1 + 1 (wrapped to 0 at RingLen) at a read
// position.
struct TChorusTap {
  Cardinal I1, I2;
  long double W1, W2;
  TChorusTap(double DOffs, Cardinal RingLen) {
    // DOffs is never negative: its integer part is its truncation.
    I1 = static_cast<Cardinal>(DOffs);
    I2 = I1 + 1 >= RingLen ? 0 : I1 + 1;
    const long double whole = static_cast<long double>(I1);
    W2 = DOffs - whole;  // the fractional part
    W1 = whole + 1 - DOffs;
  }
};

// The same tap in integers, for a read position of 1 or more. Such a double is M x 2^-S with
// M of 53 bits and S from 21 to 52, so its whole part is M >> S, W2 (its fraction) is
// N2 x 2^-S with N2 = M's low S bits, and W1 (whole + 1 - DOffs) is (2^S - N2) x 2^-S: both
// exact, as the extended subtractions are. Shift 0 for a position below 1, a negative one,
// an infinity or a NaN: N2 then holds the position's bits, for the extended path.
struct TChorusFixedTap {
  std::uint64_t N2;
  Cardinal I1;
  int Shift;
  TChorusFixedTap() = default;  // left unset: buffers of taps are written before they are read
  explicit TChorusFixedTap(double DOffs) {
    const auto bits = std::bit_cast<std::uint64_t>(DOffs);
    N2 = bits;
    I1 = 0;
    Shift = 0;
    // The exponent above 1.0's: the cases refused all land past 31.
    const std::uint64_t e = (bits >> 52) - 1023;
    if (e > 31) return;
    constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
    const std::uint64_t m = (bits & (kHidden - 1)) | kHidden;
    Shift = 52 - static_cast<int>(e);
    I1 = static_cast<Cardinal>(m >> Shift);
    N2 = m & ((std::uint64_t{1} << Shift) - 1);
  }
};
// TruncScaled(R, N x 2^-Shift) into *Out when |R| x N is below 2^64 (else false). R x W is
// |R| x N x 2^-Shift with R's sign; a 64-bit |R| x N is an extended significand, so the
// extended product is exact and truncates to |R| x N >> Shift.
inline bool ChorusTruncFixed(std::int64_t R, std::uint64_t N, int Shift, std::int64_t* Out) {
  const auto sign = static_cast<std::uint64_t>(R >> 63);  // all ones when negative
  const std::uint64_t mag = (static_cast<std::uint64_t>(R) ^ sign) - sign;
  const unsigned __int128 p = static_cast<unsigned __int128>(mag) * N;
  *Out = static_cast<std::int64_t>(((static_cast<std::uint64_t>(p) >> Shift) ^ sign) - sign);
  return (p >> 64) == 0;
}
// ChorusTapSum's extended path: a position below 1, or products past 64 bits.
[[gnu::cold]] std::int64_t ChorusTapSumWide(const std::int64_t* Ring, const TChorusFixedTap& T,
                                            Cardinal RingLen);
// TruncScaled(Ring[I1], W1) + TruncScaled(Ring[I2], W2) for the tap T: in integers where they
// are exact, else in extended precision with the same weights.
inline std::int64_t ChorusTapSum(const std::int64_t* Ring, const TChorusFixedTap& T, Cardinal RingLen) {
  if (T.Shift != 0) {
    const Cardinal i2 = T.I1 + 1 >= RingLen ? 0 : T.I1 + 1;
    std::int64_t d1, d2;
    const bool exact1 = ChorusTruncFixed(Ring[T.I1], (std::uint64_t{1} << T.Shift) - T.N2, T.Shift, &d1);
    if (exact1 & ChorusTruncFixed(Ring[i2], T.N2, T.Shift, &d2)) return d1 + d2;
  }
  return ChorusTapSumWide(Ring, T, RingLen);
}
inline std::int64_t ChorusTapSum(const std::int64_t* Ring, double DOffs, Cardinal RingLen) {
  return ChorusTapSum(Ring, TChorusFixedTap(DOffs), RingLen);
}
// A counter at P after Frames steps of RingNext.
Cardinal ChorusAdvance(Cardinal P, Int64 Frames, Cardinal Limit);
// The read positions of Frames frames from the counters InpPntr and CyclePos on.
void ChorusPositions(const TChorusParams& Pm, const TChorusSweep& Sweep, Cardinal SampleRate,
                     Cardinal InpPntr, Cardinal CyclePos, Int64 Frames, double* Pos);
// The same as integer taps.
void ChorusFixedTaps(const TChorusParams& Pm, const TChorusSweep& Sweep, Cardinal SampleRate,
                     Cardinal InpPntr, Cardinal CyclePos, Int64 Frames, TChorusFixedTap* Taps);
// ChorusRun with the frames' read positions given.
void ChorusRunAt(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                 const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                 const double* Pos);
// ChorusRunAt for channel C alone, its ring frames in Ring (one value a frame), the counters
// from InpPntr on (the caller advances them), the frames' taps given: the delayed sound of
// each output sample (the taps' products at the sweep's level, inverted as set, held within
// 32 bits) goes to Delayed, one a frame.
void ChorusChannelAt(std::int64_t* Ring, const TChorusParams& Pm, Cardinal SampleRate, Cardinal InpPntr,
                     const TEffectLayout& L, int C, const std::uint8_t* In, std::int32_t* Delayed,
                     Int64 Frames, const TChorusFixedTap* Taps);
// Channel C's output samples from those into Out's frames (L's output frames), its clips
// counted.
void ChorusChannelOut(const TChorusParams& Pm, const TEffectLayout& L, int C, const std::uint8_t* In,
                      const std::int32_t* Delayed, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);
// How many frames back the frame that last wrote ring frame I is, seen from the frame that
// writes ring frame At (1 to RingLen).
inline Int64 ChorusSourceLag(Cardinal At, Cardinal I, Cardinal RingLen) {
  return At > I ? Int64{At} - I : Int64{At} + RingLen - I;
}
// Where a stretch of a run without feedback reads its delayed frames.
struct TChorusSource {
  Cardinal RunInpPntr = 0;                // the counters at the run's first frame (the ring frame below the
  Cardinal RunCyclePos = 0;               // ring length)
  Int64 Frame = 0;                        // the run's frame number of the stretch's first frame
  const std::int64_t* Decoded = nullptr;  // the input's widened frames, a value per channel,
  Int64 DecodedFrom = 0;                  // from this frame of the run on
};
// A stretch of a run whose feedback level is zero: the output ChorusRun gives there, with
// S0 the ring as the run found it (read where the run has written nothing yet) and the
// ring left alone. Src.Decoded holds the frames from ChorusMaxLag frames before the stretch.
void ChorusRunNoFeedback(const TChorusState& S0, const TChorusSource& Src, const TChorusParams& Pm,
                         const TChorusSweep& Sweep, Cardinal SampleRate, const TEffectLayout& L,
                         const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips);
// The most frames back from the frame being written that a read reaches (at most the ring's
// length).
Int64 ChorusMaxLag(const TChorusParams& Pm, Cardinal SampleRate);
