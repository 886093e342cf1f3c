/*
 * Designs the two-pole low-pass and high-pass sections of the surround synthesis, keeps one global
 * set of each per rate index, and runs the mono cascade through them. Each sample goes through the
 * low-pass, whose rounded outputs feed the high-pass, and the result is scaled by 0.562, rounded
 * and clipped to the sample width. SetSynthBand or SetStraightCenterBand must fill the globals
 * before the SynthEQRun overload that reads them; the overload given a TSynthBand reads none of
 * them. A TSynthEQState carries the section histories between calls, so consecutive calls over
 * consecutive pieces continue one filter. Packed input takes a chunked path, with a lookup table
 * for 16-bit outputs.
 */
#include "SynthFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "EqFilterBank.h"
#include "SampleCodec.h"

// Indexed by SynthRateIndex; written only by SetSynthBand and SetStraightCenterBand, and read by
// the SynthEQRun overload without a band.
TSynthCoefSet SynthLPCoefs[3];
TSynthCoefSet SynthHPCoefs[3];

namespace {
constexpr Extended kPi = 3.14159265358979323846264338327950288L;
// Same order as the rate index, so SynthBandAt turns hertz into a fraction of the rate, e.g. 4,000
// / 44,100 ≈ 0.0907.
const Cardinal kSynthRates[3] = {44100, 48000, 96000};

// llrint rounds in the current mode, which by default sends ties to even (2.5 gives 2, 3.5 gives
// 4).
inline Integer RoundExt(Extended v) { return static_cast<Integer>(std::llrint(v)); }

// Reads a mono sample of Bytes bytes (2: 16-bit, 3: 24-bit), sign extended.
inline Integer LoadMono(const Byte* p, int Bytes) { return wave::LoadSample(p, Bytes); }
}  // namespace

void CalcFltrCoefs(int HighPass, Extended& A0, Extended& A1, Extended& B1, Extended& B2, Extended Fc) {
  const Extended half = 0.5L;
  // The pole of a two-pole prototype at angle pi/4. The next lines move it onto the Chebyshev
  // ellipse: the two exp differences are sinh and cosh of vx, divided by the cosh that replaces
  // kx.
  Extended rp = -std::cos(kPi / 4), ip = std::sin(kPi / 4);
  // 0.025 per cent ripple: r is the passband's peak over its floor.
  const Extended r = 100.0L / (100.0L - 0.025L);
  const Extended es = std::sqrt(r * r - 1);
  const Extended vx = half * std::log(1 / es + std::sqrt(1 / (es * es) + 1));
  Extended kx = half * std::log(1 / es + std::sqrt(1 / (es * es) - 1));
  kx = (std::exp(kx) + std::exp(-kx)) / 2;
  rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2) / kx;
  ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2) / kx;

  // The bilinear transform of the prototype, whose cut-off is 1 radian a sample (half the angle is
  // 0.5).
  const Extended t = 2 * std::tan(half);
  const Extended w = 2 * kPi * Fc;
  const Extended m = rp * rp + ip * ip;
  Extended d = 4 - 4 * rp * t + m * t * t;
  const Extended x0 = t * t / d, x1 = 2 * t * t / d, x2 = t * t / d;
  const Extended y1 = (8 - 2 * m * t * t) / d;
  const Extended y2 = (-4 - 4 * rp * t - m * t * t) / d;

  // Maps the prototype cut-off to w = 2 pi Fc, e.g. Fc 0.1 gives w ≈ 0.628. Low-pass uses the
  // low-pass-to-low-pass mapping; high-pass uses the low-pass-to-high-pass one, which also flips
  // the signs of a1 and b1 below.
  const Extended k = HighPass ? -std::cos(w / 2 + half) / std::cos(w / 2 - half)
                              : std::sin(half - w / 2) / std::sin(half + w / 2);
  d = 1 + y1 * k - y2 * k * k;
  Extended a0 = (x0 - x1 * k + x2 * k * k) / d;
  Extended a1 = (-2 * x0 * k + x1 + x1 * k * k - 2 * x2 * k) / d;
  // Since x0 equals x2, a2 comes out equal to a0, which is why only A0 is stored and the header's
  // equation uses a0 for x[n-2].
  Extended a2 = (x0 * k * k - x1 * k + x2) / d;
  Extended b1 = (2 * k + y1 + y1 * k * k - 2 * y2 * k) / d;
  const Extended b2 = (-k * k - y1 * k + y2) / d;
  if (HighPass) {
    a1 = -a1;
    b1 = -b1;
  }
  // The gain at DC (z = 1) for low-pass, or at Nyquist (z = -1) for high-pass. Dividing the a
  // terms by it makes the passband gain exactly 1.
  const Extended g = HighPass ? (a0 - a1 + a2) / (1 - (b2 - b1)) : (a0 + a1 + a2) / (1 - (b1 + b2));
  a0 /= g;
  a1 /= g;
  a2 /= g;
  A0 = a0;
  A1 = a1;
  B1 = b1;
  B2 = b2;
}

TSynthBand SynthBandAt(Extended LowPassHz, Extended HighPassHz, int RateIndex) {
  // A rate index outside 0 to 2 falls back to 0, the 44,100 Hz rate.
  const int r = RateIndex >= 0 && RateIndex < 3 ? RateIndex : 0;
  TSynthBand b;
  CalcFltrCoefs(0, b.LP.A0, b.LP.A1, b.LP.B1, b.LP.B2, LowPassHz / kSynthRates[r]);
  CalcFltrCoefs(1, b.HP.A0, b.HP.A1, b.HP.B1, b.HP.B2, HighPassHz / kSynthRates[r]);
  return b;
}

TSynthBand SynthStraightCenterBandAt(int RateIndex) {
  // Fixed sets, not computed here. In each low-pass row A1 is twice A0; in each high-pass row A1
  // is minus twice A0. An index out of range falls back to 0.
  static const TSynthCoefSet lp[3] = {{0.0563752567L, 0.1127505134L, 1.2303496395L, -0.4558506663L},
                                      {0.0487517171L, 0.0975034343L, 1.2905696728L, -0.4855765414L},
                                      {0.0141424500L, 0.0282849001L, 1.6397063814L, -0.6962761816L}};
  static const TSynthCoefSet hp[3] = {{0.9040908821L, -1.8081817643L, 1.7987708234L, -0.8175927051L},
                                      {0.9115364157L, -1.8230728314L, 1.8150678539L, -0.8310778089L},
                                      {0.9547681412L, -1.9095362825L, 1.9074446149L, -0.9116279501L}};
  const int r = RateIndex >= 0 && RateIndex < 3 ? RateIndex : 0;
  return {lp[r], hp[r]};
}

// Overwrites both global sets at all three rates, so every later run without a band of its own
// uses this band.
void SetSynthBand(const Extended LowPassHz[3], const Extended HighPassHz[3]) {
  for (int r = 0; r < 3; ++r) {
    const TSynthBand b = SynthBandAt(LowPassHz[r], HighPassHz[r], r);
    SynthLPCoefs[r] = b.LP;
    SynthHPCoefs[r] = b.HP;
  }
}

void SetStraightCenterBand() {
  for (int r = 0; r < 3; ++r) {
    const TSynthBand b = SynthStraightCenterBandAt(r);
    SynthLPCoefs[r] = b.LP;
    SynthHPCoefs[r] = b.HP;
  }
}

// Only the exact rates match, so, for example, 88,200 Hz uses the 44,100 Hz sets.
int SynthRateIndex(Cardinal SampleRate) { return SampleRate == 48000 ? 1 : SampleRate == 96000 ? 2 : 0; }

TSynthEQState& SynthEQState() {
  // Built on first use with all histories zero, by the member initialisers.
  static TSynthEQState state;
  return state;
}

bool SynthEQSameState(const TSynthEQState& A, const TSynthEQState& B) {
  // An extended value's 10 bytes; the padding after them is never read.
  auto same = [](const Extended& a, const Extended& b) { return std::memcmp(&a, &b, 10) == 0; };
  // The integer histories are compared by value and the extended ones by bits, so +0 and -0 count
  // as different.
  return A.In1[0] == B.In1[0] && A.In1[1] == B.In1[1] && A.In2[0] == B.In2[0] && A.In2[1] == B.In2[1] &&
         same(A.Out1[0], B.Out1[0]) && same(A.Out1[1], B.Out1[1]) && same(A.Out2[0], B.Out2[0]) &&
         same(A.Out2[1], B.Out2[1]);
}

bool SynthEQRun(TSynthEQFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                TSynthEQState& st, const std::function<void(Cardinal)>& Progress) {
  // An out-of-range thSr falls back to 0. The global sets are copied at this call, so later setter
  // calls do not change a run already under way.
  const Cardinal sr = f.thSr < 3 ? f.thSr : 0;
  return SynthEQRun(f, TSynthBand{SynthLPCoefs[sr], SynthHPCoefs[sr]}, In, InAvail, Out, OutAvail, st, Progress);
}

const std::int16_t* SynthOutScale16() {
  // Made once, by the very expression; band outputs beyond the table are computed.
  static const std::vector<std::int16_t> table = [] {
    // 131,073 entries, one for every v from -65,536 to 65,536. The returned pointer is offset so
    // that scaled[v] indexes it directly. For example, v = 1,000 gives 562, and v = 65,536 gives
    // 36,831.232, clipped to 32,767.
    std::vector<std::int16_t> t(2 * kSynthOutScaleRange + 1);
    for (Integer v = -kSynthOutScaleRange; v <= kSynthOutScaleRange; ++v)
      t[static_cast<std::size_t>(v + kSynthOutScaleRange)] =
          static_cast<std::int16_t>(std::clamp(RoundExt(v * 0.562L), Integer{-32768}, Integer{32767}));
    return t;
  }();
  return table.data() + kSynthOutScaleRange;
}

namespace {

// Full blocks First to Last (1-based) of contiguous samples of Bytes bytes, none the first of a
// run that starts cleared: the blocks of SynthEQRun with the sample width known, which keeps
// their loads, stores and the scale's factor out of the per-sample branches and spills. The
// sections take kChunkBlocks blocks a call (the same values: the carried state passes between
// calls whole), so their coefficients and state are loaded and stored once a chunk.
constexpr Cardinal kChunkBlocks = 64;
template <int Bytes>
void SynthFullBlocks(const TEqBandCoefs& C, const Byte*& In, Byte*& Out, Cardinal First, Cardinal Last,
                     TSynthEQState& st, const std::function<void(Cardinal)>& Progress) {
  constexpr int kChunk = kChunkBlocks * kEqBlockFrames;
  const Integer hi = wave::MaxSample(Bytes), lo = wave::MinSample(Bytes);
  const Extended scale = 0.562L;
  const std::int16_t* scaled = Bytes == 2 ? SynthOutScale16() : nullptr;
  for (Cardinal b = First; b <= Last;) {
    const Cardinal blocks = std::min(kChunkBlocks, Last - b + 1);
    const int n = static_cast<int>(blocks) * kEqBlockFrames;
    // x[0] and x[1] carry the last two inputs of the previous chunk (st.In1) ahead of the new
    // ones; L does the same for the section-2 inputs.
    Integer x[2 + kChunk] = {st.In1[0], st.In1[1]};
    for (int i = 0; i < n; ++i) x[2 + i] = wave::LoadSample(In + Bytes * i, Bytes);
    Integer L[2 + kChunk] = {st.In2[0], st.In2[1]};
    Integer hp[kChunk];
    EqLowPass(x + 2, n, C, st.Out1, L + 2);
    EqHighPass(L + 2, n, C, 1.0f, st.Out2, hp);
    for (int i = 0; i < n; ++i) {
      const Integer v = hp[i];
      // Adding the range and casting to unsigned turns any v below -kSynthOutScaleRange into a
      // huge value, so one comparison checks both ends. 24-bit runs never use the table.
      const bool inTable =
          Bytes == 2 && static_cast<std::uint32_t>(v + kSynthOutScaleRange) <= 2u * kSynthOutScaleRange;
      wave::StoreSample(Out + Bytes * i, Bytes,
                        inTable ? scaled[v] : std::clamp(RoundExt(v * scale), lo, hi));
    }
    // The last two loaded samples become the history for the next chunk or call.
    st.In1[0] = x[n];
    st.In1[1] = x[n + 1];
    st.In2[0] = L[n];
    st.In2[1] = L[n + 1];
    In += Bytes * n;
    Out += Bytes * n;
    // Reports every block number in the chunk that is a multiple of 1,000, so the progress calls
    // match those of the block-by-block loop.
    for (const Cardinal end = b + blocks; b < end; ++b)
      if (b % 1000 == 0 && Progress) Progress(b);
  }
}

}  // namespace

std::size_t SynthEQTableBytes(int Bytes) {
  // 131,073 × 2 = 262,146 bytes for 16-bit samples; 24-bit runs build no table.
  return Bytes == 2 ? (2 * kSynthOutScaleRange + 1) * sizeof(std::int16_t) : 0;
}

bool SynthEQRun(TSynthEQFields& f, const TSynthBand& Band, const Byte* In, UInt64 InAvail, Byte* Out,
                UInt64 OutAvail, TSynthEQState& st, const std::function<void(Cardinal)>& Progress) {
  const int ba = f.thBlockAlign;
  // Any width other than 24 bits is treated as 16.
  const int bytes = f.thBits == 24 ? 3 : 2;
  // Example: 2 full blocks and 5 partial frames give n = 2 × kEqBlockFrames + 5 frames, each ba
  // bytes apart in both buffers.
  const UInt64 n = UInt64{f.thFullEQFrames} * kEqBlockFrames + f.thPartEQFrames;
  if (ba < bytes || n * static_cast<UInt64>(ba) > InAvail || n * static_cast<UInt64>(ba) > OutAvail)
    return false;
  TEqBandCoefs C;
  C.LPb0 = Band.LP.A0;
  C.LPb1 = Band.LP.A1;
  C.LPa1 = Band.LP.B1;
  C.LPa2 = Band.LP.B2;
  C.HPb0 = Band.HP.A0;
  C.HPb1 = Band.HP.A1;
  C.HPa1 = Band.HP.B1;
  C.HPa2 = Band.HP.B2;
  const Integer hi = wave::MaxSample(bytes), lo = wave::MinSample(bytes);

  if (Progress) Progress(0);
  if (f.thFirst) st.In1[0] = st.In1[1] = 0;
  bool first = f.thFirst;
  auto block = [&](int count) {
    // The entries after the given inputs are zero, so a partial block is filtered as a full one
    // padded with zeros; only count outputs are stored.
    Integer x[2 + kEqBlockFrames] = {st.In1[0], st.In1[1]};
    // Only the first bytes samples of each ba-byte frame are read and written; the rest of each
    // output frame is left as it was.
    for (int i = 0; i < count; ++i) x[2 + i] = LoadMono(In + static_cast<std::ptrdiff_t>(i) * ba, bytes);
    if (first) {
      st.Out1[0] = st.Out1[1] = 0;
      st.In2[0] = st.In2[1] = 0;
      st.Out2[0] = st.Out2[1] = 0;
    }
    Integer L[2 + kEqBlockFrames] = {st.In2[0], st.In2[1]};
    Integer hp[kEqBlockFrames];
    EqLowPass(x + 2, kEqBlockFrames, C, st.Out1, L + 2);
    EqHighPass(L + 2, kEqBlockFrames, C, 1.0f, st.Out2, hp);
    for (int i = 0; i < count; ++i) {
      // The same rounding as the 16-bit table, so both paths give the same bytes.
      Integer v = RoundExt(hp[i] * 0.562L);
      v = std::clamp(v, lo, hi);
      wave::StoreSample(Out + static_cast<std::ptrdiff_t>(i) * ba, bytes, v);
    }
    st.In1[0] = x[kEqBlockFrames];
    st.In1[1] = x[kEqBlockFrames + 1];
    st.In2[0] = L[kEqBlockFrames];
    st.In2[1] = L[kEqBlockFrames + 1];
    // Both the field and the local are cleared, so the next call continues the filter instead of
    // restarting it.
    f.thFirst = first = false;
    In += static_cast<std::ptrdiff_t>(count) * ba;
    Out += static_cast<std::ptrdiff_t>(count) * ba;
  };
  Cardinal b = 1;
  // A cleared run's first block must go through block(), which zeroes the remaining histories;
  // SynthFullBlocks assumes none of its blocks is first. With no full blocks, the partial block is
  // the first one.
  if (first && f.thFullEQFrames > 0) {
    block(kEqBlockFrames);  // the block that clears a run started cleared
    ++b;
  }
  // The chunked path needs packed mono samples (ba == bytes). It takes every remaining full block,
  // so the loop below then does nothing.
  if (ba == bytes && b <= f.thFullEQFrames) {
    if (bytes == 2)
      SynthFullBlocks<2>(C, In, Out, b, f.thFullEQFrames, st, Progress);
    else
      SynthFullBlocks<3>(C, In, Out, b, f.thFullEQFrames, st, Progress);
    b = f.thFullEQFrames + 1;
  }
  for (; b <= f.thFullEQFrames; ++b) {
    block(kEqBlockFrames);
    if (b % 1000 == 0 && Progress) Progress(b);
  }
  // A partial count larger than one block is capped at kEqBlockFrames.
  if (f.thPartEQFrames != 0) block(static_cast<int>(std::min<Cardinal>(f.thPartEQFrames, kEqBlockFrames)));
  // Set only on success; the early return leaves it unchanged.
  f.thDoEQ = true;
  return true;
}

