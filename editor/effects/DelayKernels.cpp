/*
 * Implements the echo, reverb and chorus/flange kernels over frame spans. Echo and reverb write
 * each clipped frame into a ring of R + 1 positions and read delayed frames at ReadPos, both
 * positions stepping by RingNext once a frame. The chorus builds its read position from the write
 * position and a sweep term that depends only on the cycle position, then interpolates between two
 * ring frames. ChorusFramesWith is the one per-frame loop: its callbacks let ChorusRun compute
 * positions inline, let ChorusRunAt take them precomputed, and let ChorusRunNoFeedback read
 * delayed frames from decoded input instead of the ring. The per-channel pair runs in order:
 * ChorusChannelAt fills the ring and the delayed values, then ChorusChannelOut mixes those with
 * the input and clips.
 */
#include "DelayKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The x87 sine: the chorus's sweep is the processor's FSIN of an extended argument.
inline long double X87Sin(long double X) {
#if defined(__i386__) || defined(__x86_64__)
  long double r;
  // The "t" constraints pass X in and take r out on the top of the x87 register stack, where FSIN
  // works in place.
  __asm__("fsin" : "=t"(r) : "0"(X));
  return r;
#else
  // Elsewhere the C library's extended sine takes the instruction's place.
  return sinl(X);
#endif
}

}  // namespace

void EchoRestart(TEchoState& S, Cardinal SampleRate, Cardinal DelayMs) {
  S.Ring.Clear(SampleRate);
  S.WritePos = 0;
  const Cardinal r = SampleRate;
  const Cardinal d = static_cast<Cardinal>(r * DelayMs) / 1000;
  // The r == 0 test avoids a modulo by zero. Example: R 44100 and 500 ms give D 22050 and ReadPos
  // 22052. With 44101 positions, the frame written at position k is read when the read position
  // comes round to k, 22049 frames later, which is D - 1.
  S.ReadPos = r == 0 ? 0 : ((r - d + 1) % r) + 1;
}

void EchoRun(TEchoState& S, const TEchoLevels& Lv, Cardinal SampleRate, const TEffectLayout& L,
             const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  const float echoVol = Lv.EchoVol, fnlVol = Lv.FnlVol;
  // Positions run from 0 to R, so they wrap at R + 1, the same count the ring is sized for.
  const Cardinal limit = SampleRate + 1;
  // One call handles one frame: v holds its n input samples, r takes its output, and bytes is the
  // sample width handed to the clip.
  auto op = [&](const std::int32_t* v, std::int32_t* r, int n, int bytes) {
    const std::int32_t* rd = S.Ring.Frame(S.ReadPos);
    std::int32_t* wr = S.Ring.Frame(S.WritePos);
    for (int c = 0; c < n; ++c) {
      const std::int64_t e = TruncLevel(rd[c], echoVol);
      // Within a frame each channel reads rd[c] before writing wr[c], so a read position equal to
      // the write position still sees the old frame.
      const std::int64_t x = Clips.Clip(TruncLevel(v[c] + e, fnlVol), bytes, c);
      // The ring keeps the clipped output rather than the input, so each echo is fed back and
      // echoed again at EchoVol.
      wr[c] = static_cast<std::int32_t>(x);
      r[c] = static_cast<std::int32_t>(x);
    }
    S.WritePos = RingNext(S.WritePos, limit);
    S.ReadPos = RingNext(S.ReadPos, limit);
  };
  EffectFrames(L, In, Out, Frames, op);
}

void ReverbRun(TReverbState& S, const TReverbLevels& Lv, Cardinal SampleRate, const TEffectLayout& L,
               const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  const float* vol = Lv.CombVol;
  const float preVol = Lv.PreVol, fnlVol = Lv.FnlVol;
  const Cardinal r = SampleRate;
  const Cardinal limit = r + 1;
  auto op = [&](const std::int32_t* v, std::int32_t* out, int n, int bytes) {
    const std::int32_t* taps[6];
    // Tap 1 sits at ReadPos, whose delay was set by the restart, so CombDelay[0] is not read here.
    taps[0] = S.Ring.Frame(S.ReadPos);
    for (int k = 1; k < 6; ++k) {
      // Taps 2 to 6 count their slider value in frames past tap 1, wrapping by R.
      Cardinal p = S.ReadPos + Lv.CombDelay[k];
      if (p > r) p -= r;
      taps[k] = S.Ring.Frame(p);
    }
    std::int32_t* wr = S.Ring.Frame(S.WritePos);
    for (int c = 0; c < n; ++c) {
      std::int64_t t[6];
      for (int k = 0; k < 6; ++k) t[k] = TruncLevel(taps[k][c], vol[k]);
      // Only tap 1 and the input, at the pre level, go into the ring, so only that path feeds
      // back.
      const std::int64_t x = Clips.Clip(TruncLevel(v[c] + t[0], preVol), bytes, c);
      wr[c] = static_cast<std::int32_t>(x);
      // Taps 2 to 6 join the output alone and never reach the ring.
      const std::int64_t y = Clips.Clip(TruncLevel(x + t[1] + t[2] + t[3] + t[4] + t[5], fnlVol), bytes, c);
      out[c] = static_cast<std::int32_t>(y);
    }
    S.WritePos = RingNext(S.WritePos, limit);
    S.ReadPos = RingNext(S.ReadPos, limit);
  };
  EffectFrames(L, In, Out, Frames, op);
}

Cardinal ChorusAdvance(Cardinal P, Int64 Frames, Cardinal Limit) {
  // No steps leave P as it is. A limit of 1 or less makes every RingNext step land on 0.
  if (Frames <= 0) return P;
  if (Limit <= 1) return 0;
  // From P at or past Limit the first step lands on 0, and the other Frames - 1 steps count from
  // there. Example: P 5, Limit 4, Frames 3 step to 0, 1, 2, and (3 - 1) % 4 is 2.
  if (P >= Limit) return static_cast<Cardinal>((Frames - 1) % Limit);
  // The sum is formed in 64 bits so P + Frames cannot wrap. Example: P 3, Limit 4, Frames 6 gives
  // 9 % 4 = 1.
  return static_cast<Cardinal>((std::uint64_t{P} + static_cast<std::uint64_t>(Frames)) % Limit);
}

void ChorusRestart(TChorusState& S, Cardinal SampleRate) {
  // Both counters restart at 0, so the run's first frame writes ring frame 0 at the start of a
  // sweep cycle.
  S.Ring.Clear(SampleRate);
  S.CyclePos = 0;
  S.InpPntr = 0;
}

TChorusParams ChorusParamsFrom(Cardinal SampleRate, int BaseDlyMs, int SwpDlyMs, int SwpRate, bool Triangle,
                               int PreMix, int SwpVol, int FdBk, bool InvSweep, bool InvFdBk) {
  TChorusParams p;
  const long double r = SampleRate;
  p.IsTriangle = Triangle;
  p.PreMixVol = EffectLevel(PreMix);
  p.DlyVol = EffectLevel(SwpVol);
  p.FdBakVol = EffectLevel(FdBk);
  p.InvSweep = InvSweep;
  p.InvFdBak = InvFdBk;
  // The two integer products are 32-bit, as the controls' values are.
  p.ModDepth =
      static_cast<double>(static_cast<long double>(static_cast<Integer>(SwpDlyMs * SampleRate)) / 1000);
  p.DlyOffs =
      static_cast<double>(static_cast<long double>(static_cast<Integer>(BaseDlyMs * SampleRate)) / 1000);
  // The sine's centre is the base delay plus half the sweep delay. Example: 10 ms and 5 ms at
  // 44100 give 12.5 x 44100 / 1000 = 551.25 frames.
  p.MdlOffs = static_cast<double>((BaseDlyMs + static_cast<long double>(SwpDlyMs) / 2) * r / 1000);
  // SwpRate is in tenths of a hertz. Example: 5 is 0.5 Hz, which gives 88200 frames a cycle at
  // 44100.
  p.SmplPerCycle = static_cast<double>(r / (static_cast<long double>(SwpRate) / 10));
  return p;
}

Cardinal ChorusTurn(const TChorusParams& Pm) {
  // Half the cycle, truncated. Example: 88200 frames turn at 44100.
  return static_cast<Cardinal>(static_cast<long double>(Pm.SmplPerCycle) / 2);
}

long double ChorusSweepTerm(const TChorusParams& Pm, Cardinal P, Cardinal Turn) {
  const long double s = Pm.SmplPerCycle;
  // The constant is 2 pi rounded; the sine term swings from -ModDepth to +ModDepth over a cycle.
  if (!Pm.IsTriangle) return X87Sin(P / s * 6.28318530718L) * Pm.ModDepth;
  // The triangle rises from 0 to ModDepth at the half cycle, then falls back towards 0 at P = s.
  // Example: s 88200, depth 220.5, P 22050 give 110.25.
  if (P < Turn) return static_cast<long double>(Pm.ModDepth) * 2 * P / s;
  return (s - P) * (static_cast<long double>(Pm.ModDepth) * 2) / s;
}

namespace {

// ChorusReadPosFrom, inlined in the loops.
inline double ReadPosFrom(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, long double Term) {
  const long double w = W;
  // The two shapes subtract in different orders. Reordering would change the rounding, and with it
  // the positions.
  const long double pos = Pm.IsTriangle ? w - Pm.DlyOffs - Term : w - Term - Pm.MdlOffs;
  // The clamp and both wraps below work on the double, not on the extended value.
  double d = static_cast<double>(pos);
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  // The controls allow delays the ring cannot hold: the delay stops at R - 2 frames.
  const long double maxDelay = ringLen > 1 ? ringLen - 1 : 0;
  // Example: R 44100 gives ringLen 44099 and maxDelay 44098. W 100 with d -50000 is a delay of
  // 50100, so d becomes 100 - 44098 = -43998, and the wrap below turns that into 101.
  if (w - d > maxDelay) d = static_cast<double>(w - maxDelay);
  if (d < 0) d = static_cast<double>(d + static_cast<long double>(ringLen));
  // An exact zero computed as a tiny negative lands on R - 1 after the wrap, and a negative
  // sine delay reads ahead of the write position: both wrap to the start.
  if (d >= ringLen) d = static_cast<double>(d - static_cast<long double>(ringLen));
  return d;
}

}  // namespace

double ChorusReadPosFrom(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, long double Term) {
  return ReadPosFrom(Pm, SampleRate, W, Term);
}

double ChorusReadPosAt(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, Cardinal P, Cardinal Turn) {
  return ChorusReadPosFrom(Pm, SampleRate, W, ChorusSweepTerm(Pm, P, Turn));
}

TChorusSweep::TChorusSweep(const TChorusParams& Pm, Int64 Frames) {
  const Cardinal cycle = ChorusCycle(Pm);
  // An empty table makes Term compute each value on demand through ChorusSweepTerm, which gives
  // the same values.
  if (cycle < 2 || cycle > kMaxFrames || Frames < 2 * Int64{cycle}) return;
  const Cardinal turn = ChorusTurn(Pm);
  FTerm.resize(cycle);
  // Filled by the same function Term falls back on, so table and fallback agree bit for bit.
  for (Cardinal p = 0; p < cycle; ++p) FTerm[p] = ChorusSweepTerm(Pm, p, turn);
}

double ChorusReadPos(const TChorusParams& Pm, Cardinal SampleRate, Cardinal W, Cardinal P) {
  return ChorusReadPosAt(Pm, SampleRate, W, P, ChorusTurn(Pm));
}

std::int64_t ChorusTapSumWide(const std::int64_t* Ring, const TChorusFixedTap& T, Cardinal RingLen) {
  if (T.Shift == 0) {
    // Shift 0 means N2 holds the position's own bits, so the double is rebuilt and TChorusTap's
    // extended weights are used.
    const TChorusTap tap(std::bit_cast<double>(T.N2), RingLen);
    return TruncScaled(Ring[tap.I1], tap.W1) + TruncScaled(Ring[tap.I2], tap.W2);
  }
  const Cardinal i2 = T.I1 + 1 >= RingLen ? 0 : T.I1 + 1;
  // Reached with a Shift when one product passed 64 bits. The weights are rebuilt exactly as
  // (2^Shift - N2) x 2^-Shift and N2 x 2^-Shift, the same values the integer path uses.
  const long double unit = std::ldexp(1.0L, -T.Shift);  // N and 2^-Shift widen exactly
  const std::uint64_t n1 = (std::uint64_t{1} << T.Shift) - T.N2;
  return TruncScaled(Ring[T.I1], static_cast<long double>(n1) * unit) +
         TruncScaled(Ring[i2], static_cast<long double>(T.N2) * unit);
}

namespace {

// Calls Put(f, position) for Frames frames from the counters InpPntr and CyclePos on.
template <class PutFn>
void ForPositions(const TChorusParams& Pm, const TChorusSweep& Sweep, Cardinal SampleRate, Cardinal InpPntr,
                  Cardinal CyclePos, Int64 Frames, PutFn&& Put) {
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const Cardinal cycle = ChorusCycle(Pm);
  const Cardinal turn = ChorusTurn(Pm);
  const TChorusParams pm = Pm;  // held apart from the positions written
  for (Int64 f = 0; f < Frames; ++f) {
    // The counters step exactly as ChorusFramesWith steps them, so entry f is the position that
    // loop would compute for its frame f.
    Put(f, ReadPosFrom(pm, SampleRate, InpPntr, Sweep.Term(pm, CyclePos, turn)));
    InpPntr = RingNext(InpPntr, ringLen);
    CyclePos = RingNext(CyclePos, cycle);
  }
}

}  // namespace

void ChorusPositions(const TChorusParams& Pm, const TChorusSweep& Sweep, Cardinal SampleRate,
                     Cardinal InpPntr, Cardinal CyclePos, Int64 Frames, double* Pos) {
  ForPositions(Pm, Sweep, SampleRate, InpPntr, CyclePos, Frames, [&](Int64 f, double P) { Pos[f] = P; });
}

void ChorusFixedTaps(const TChorusParams& Pm, const TChorusSweep& Sweep, Cardinal SampleRate,
                     Cardinal InpPntr, Cardinal CyclePos, Int64 Frames, TChorusFixedTap* Taps) {
  ForPositions(Pm, Sweep, SampleRate, InpPntr, CyclePos, Frames,
               [&](Int64 f, double P) { Taps[f] = TChorusFixedTap(P); });
}

namespace {

// The levels widened once for the run: a single widens exactly, so TruncLevel's products
// keep their values.
struct TChorusLevels {
  double PreMix, Dly, FdBak;
  bool InvSweep, InvFdBak;
  explicit TChorusLevels(const TChorusParams& Pm)
      : PreMix(Pm.PreMixVol),
        Dly(Pm.DlyVol),
        FdBak(Pm.FdBakVol),
        InvSweep(Pm.InvSweep),
        InvFdBak(Pm.InvFdBak) {}
};
// TruncLevel with its level widened.
inline std::int64_t TruncWide(std::int64_t V, double Level) {
  // A float level has a 24-bit significand, and below 2^29 the product fits in a double's 53 bits.
  // The double product is then exact, and the cast truncates toward zero.
  constexpr std::int64_t kExact = std::int64_t{1} << 29;
  if (V > -kExact && V < kExact) return static_cast<std::int64_t>(static_cast<double>(V) * Level);
  return TruncScaled(V, Level);
}

// A sample's parts: the delayed sound from D, the tap's two products summed; the output from
// the input O and that, within the sample width; what the ring gets.
inline std::int64_t ChorusDelayed(const TChorusLevels& Lv, std::int64_t D) {
  const std::int64_t d = TruncWide(D, Lv.Dly);
  return Lv.InvSweep ? -d : d;
}
inline std::int64_t ChorusOutput(const TChorusLevels& Lv, std::int64_t O, std::int64_t Delayed,
                                 TEffectClips& Clips, int Bytes, int C) {
  // Input at the premix level plus the delayed sound, clipped to the sample width and counted for
  // channel C.
  return Clips.Clip(TruncWide(O, Lv.PreMix) + Delayed, Bytes, C);
}
// The delayed sound kept for the output in 32 bits: past them the output clips either way (the
// input at its level stays within 24 bits), at the same limit.
inline std::int32_t ChorusDelayedHeld(std::int64_t Delayed) {
  constexpr std::int32_t kHeld = INT32_MAX;
  const auto held = static_cast<std::int32_t>(Delayed);
  if (held == Delayed) return held;  // a branch, rarely taken: cheaper than a clamp here
  // Saturates symmetrically at plus or minus INT32_MAX; INT32_MIN is never stored.
  return Delayed < 0 ? -kHeld : kHeld;
}
inline std::int64_t ChorusFeed(const TChorusLevels& Lv, std::int64_t O, std::int64_t Delayed) {
  const std::int64_t d = TruncWide(Delayed, Lv.FdBak);
  // Left unclipped: the ring's 64 bits take input plus feedback.
  return O + (Lv.InvFdBak ? -d : d);
}

// Runs the frames with the read position of each from PosOf(InpPntr, CyclePos, frame) and
// the ring's frames from RingAt(ring frame, frame, InpPntr); a null Write leaves the ring
// alone.
template <class PosFn, class RingFn>
void ChorusFramesWith(Cardinal& InpPntr, Cardinal& CyclePos, TDelayBuf<std::int64_t>* const Write,
                      const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                      const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                      PosFn&& PosOf, RingFn&& RingAt) {
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const Cardinal cycle = ChorusCycle(Pm);
  const TChorusLevels lv(Pm);
  // f counts the span's frames for PosOf and RingAt; the ring counters wrap on their own.
  Int64 f = 0;
  auto op = [&](const std::int32_t* v, std::int32_t* out, int n, int bytes) {
    const TChorusTap tap(PosOf(InpPntr, CyclePos, f), ringLen);
    const std::int64_t* r1 = RingAt(tap.I1, f, InpPntr);
    const std::int64_t* r2 = RingAt(tap.I2, f, InpPntr);
    // The taps are read before the write, channel by channel, so a tap on InpPntr reads the frame
    // from a ring length ago.
    std::int64_t* wr = Write ? Write->Frame(InpPntr) : nullptr;
    for (int c = 0; c < n; ++c) {
      const std::int64_t d = ChorusDelayed(lv, TruncScaled(r1[c], tap.W1) + TruncScaled(r2[c], tap.W2));
      out[c] = static_cast<std::int32_t>(ChorusOutput(lv, v[c], d, Clips, bytes, c));
      // With a null Write nothing is stored, so the ring stays as the caller handed it.
      if (wr) wr[c] = ChorusFeed(lv, v[c], d);
    }
    InpPntr = RingNext(InpPntr, ringLen);
    CyclePos = RingNext(CyclePos, cycle);
    ++f;
  };
  EffectFrames(L, In, Out, Frames, op);
}

}  // namespace

void ChorusRun(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
               const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  const Cardinal turn = ChorusTurn(Pm);
  ChorusFramesWith(
      S.InpPntr, S.CyclePos, &S.Ring, Pm, SampleRate, L, In, Out, Frames, Clips,
      [&](Cardinal W, Cardinal P, Int64) { return ChorusReadPosAt(Pm, SampleRate, W, P, turn); },
      [&](Cardinal i, Int64, Cardinal) -> const std::int64_t* { return S.Ring.Frame(i); });
}

void ChorusRunAt(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                 const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                 const double* Pos) {
  ChorusFramesWith(
      S.InpPntr, S.CyclePos, &S.Ring, Pm, SampleRate, L, In, Out, Frames, Clips,
      [&](Cardinal, Cardinal, Int64 f) { return Pos[f]; },
      [&](Cardinal i, Int64, Cardinal) -> const std::int64_t* { return S.Ring.Frame(i); });
}

void ChorusRunNoFeedback(const TChorusState& S0, const TChorusSource& Src, const TChorusParams& Pm,
                         const TChorusSweep& Sweep, Cardinal SampleRate, const TEffectLayout& L,
                         const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const Cardinal turn = ChorusTurn(Pm);
  const int n = L.Channels();
  // The stretch's counters, Src.Frame steps past the run's first frame.
  Cardinal w = ChorusAdvance(Src.RunInpPntr, Src.Frame, ringLen);
  Cardinal p = ChorusAdvance(Src.RunCyclePos, Src.Frame, ChorusCycle(Pm));
  ChorusFramesWith(
      w, p, nullptr, Pm, SampleRate, L, In, Out, Frames, Clips,
      [&](Cardinal W, Cardinal P, Int64) {
        return ChorusReadPosFrom(Pm, SampleRate, W, Sweep.Term(Pm, P, turn));
      },
      [&](Cardinal i, Int64 f, Cardinal at) -> const std::int64_t* {
        // The frame that last wrote ring frame i before this one.
        if (i >= ringLen) return S0.Ring.Frame(i);
        // at is the write position. Example: at 10 and i 7 give lag 3; at 5 and i 7 with a ring of
        // 100 give lag 98. With feedback zero, the frame written at run frame k is that frame's
        // widened input, which is Decoded's row.
        const Int64 from = Src.Frame + f - ChorusSourceLag(at, i, ringLen);
        // A negative frame means the run has not yet written ring frame i, so its content is S0's.
        if (from < 0) return S0.Ring.Frame(i);
        // Decoded holds n values a frame, from frame DecodedFrom on.
        return Src.Decoded + (from - Src.DecodedFrom) * n;
      });
}

namespace {

template <bool Invert>
inline std::int64_t Inverted(std::int64_t V) {
  return Invert ? -V : V;
}

// ChorusChannelAt for Bytes-wide samples and the inversions set: ChorusDelayed and ChorusFeed
// with the taps' products in integers where they are exact.
template <int Bytes, bool InvSweep, bool InvFdBak>
void ChorusChannelFast(std::int64_t* Ring, const TChorusLevels& Lv, Cardinal RingLen, Cardinal InpPntr,
                       int BlockAlign, const std::uint8_t* In, std::int32_t* Delayed, Int64 Frames,
                       const TChorusFixedTap* Taps) {
  for (Int64 f = 0; f < Frames; ++f, In += BlockAlign) {
    // Here the ring holds one value a frame for this channel alone.
    const std::int64_t d = Inverted<InvSweep>(TruncWide(ChorusTapSum(Ring, Taps[f], RingLen), Lv.Dly));
    Delayed[f] = ChorusDelayedHeld(d);
    // Feedback uses the unheld 64-bit d, so the ring matches ChorusFeed even when Delayed
    // saturates.
    Ring[InpPntr] = wave::LoadSample(In, Bytes) + Inverted<InvFdBak>(TruncWide(d, Lv.FdBak));
    InpPntr = RingNext(InpPntr, RingLen);
  }
}
template <int Bytes>
void ChorusChannelFor(std::int64_t* Ring, const TChorusLevels& Lv, Cardinal RingLen, Cardinal InpPntr,
                      int BlockAlign, const std::uint8_t* In, std::int32_t* Delayed, Int64 Frames,
                      const TChorusFixedTap* Taps) {
  // Each case picks one of four instantiations, so the inversions are constants inside the loop.
  if (Lv.InvSweep && Lv.InvFdBak)
    ChorusChannelFast<Bytes, true, true>(Ring, Lv, RingLen, InpPntr, BlockAlign, In, Delayed, Frames, Taps);
  else if (Lv.InvSweep)
    ChorusChannelFast<Bytes, true, false>(Ring, Lv, RingLen, InpPntr, BlockAlign, In, Delayed, Frames, Taps);
  else if (Lv.InvFdBak)
    ChorusChannelFast<Bytes, false, true>(Ring, Lv, RingLen, InpPntr, BlockAlign, In, Delayed, Frames, Taps);
  else
    ChorusChannelFast<Bytes, false, false>(Ring, Lv, RingLen, InpPntr, BlockAlign, In, Delayed, Frames, Taps);
}

template <int Bytes>
void ChorusOutFast(const TChorusParams& Pm, int C, int InBa, const std::uint8_t* In,
                   const std::int32_t* Delayed, int OutBa, std::uint8_t* Out, Int64 Frames,
                   TEffectClips& Clips) {
  const double preMix = TChorusLevels(Pm).PreMix;
  // ChorusOutput's clip without a branch a sample: loud input clips at random.
  const std::int64_t hi = wave::MaxSample(Bytes), lo = wave::MinSample(Bytes);
  Cardinal clipped = 0;
  for (Int64 f = 0; f < Frames; ++f, In += InBa, Out += OutBa) {
    // A Delayed value saturated to 32 bits, with input at most 24 bits, still lands past the limit
    // it would have crossed, so the clip is unchanged.
    const std::int64_t x = TruncWide(wave::LoadSample(In, Bytes), preMix) + Delayed[f];
    clipped += static_cast<Cardinal>(x > hi) + static_cast<Cardinal>(x < lo);
    wave::StoreSample(Out, Bytes, static_cast<std::int32_t>(std::clamp(x, lo, hi)));
  }
  // Clips are tallied locally and added once. Red is set only when some sample clipped.
  if (clipped > 0) {
    Clips.Count[C] += clipped;
    Clips.Red[C] = true;
  }
}

}  // namespace

void ChorusChannelAt(std::int64_t* Ring, const TChorusParams& Pm, Cardinal SampleRate, Cardinal InpPntr,
                     const TEffectLayout& L, int C, const std::uint8_t* In, std::int32_t* Delayed,
                     Int64 Frames, const TChorusFixedTap* Taps) {
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const int bytes = L.SampleBytes(), ba = L.BlockAlign;
  const TChorusLevels lv(Pm);
  // Channel C's sample sits C x bytes into each frame, and frames step by BlockAlign.
  In += C * bytes;
  // The sample width and inversions fixed for the loop.
  if (bytes == 1)
    ChorusChannelFor<1>(Ring, lv, ringLen, InpPntr, ba, In, Delayed, Frames, Taps);
  else if (bytes == 2)
    ChorusChannelFor<2>(Ring, lv, ringLen, InpPntr, ba, In, Delayed, Frames, Taps);
  else
    ChorusChannelFor<3>(Ring, lv, ringLen, InpPntr, ba, In, Delayed, Frames, Taps);
}

void ChorusChannelOut(const TChorusParams& Pm, const TEffectLayout& L, int C, const std::uint8_t* In,
                      const std::int32_t* Delayed, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  // Input frames step by BlockAlign and output frames by OutBytesPerFrame, which may differ. Both
  // are offset by C x bytes.
  const int bytes = L.SampleBytes(), inBa = L.BlockAlign, outBa = L.OutBytesPerFrame();
  In += C * bytes;
  Out += C * bytes;
  if (bytes == 1)
    ChorusOutFast<1>(Pm, C, inBa, In, Delayed, outBa, Out, Frames, Clips);
  else if (bytes == 2)
    ChorusOutFast<2>(Pm, C, inBa, In, Delayed, outBa, Out, Frames, Clips);
  else
    ChorusOutFast<3>(Pm, C, inBa, In, Delayed, outBa, Out, Frames, Clips);
}

Int64 ChorusMaxLag(const TChorusParams& Pm, Cardinal SampleRate) {
  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const long double depth = Pm.ModDepth;
  long double lo, hi;  // the shortest and longest delays in frames
  if (Pm.IsTriangle) {
    // min and max keep lo below hi when the depth is negative.
    lo = Pm.DlyOffs + std::min(0.0L, 2 * depth);
    hi = Pm.DlyOffs + std::max(0.0L, 2 * depth);
  } else {
    lo = Pm.MdlOffs - std::fabs(depth);
    hi = Pm.MdlOffs + std::fabs(depth);
  }
  // Delays under two frames read the frame the ring overwrites next, and delays near the
  // ring's end stop there or wrap: any frame of the ring may be read.
  if (!(lo >= 2) || !(hi + 3 < static_cast<long double>(ringLen) - 1)) return ringLen;
  // Two frames are added over the longest delay's whole part, for the interpolation's second
  // frame. Example: MdlOffs 551.25 and depth 220.5 give hi 771.75 and a lag of 772 + 2 = 774.
  return static_cast<Int64>(std::ceil(hi)) + 2;
}
