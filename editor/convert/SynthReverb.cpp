// The echo / reverb delay line: the extended arithmetic of any sample width, and for 16-bit
// samples the same values from tables, in two steps (the stored samples, then the output from
// them) so the output can be shared out by pieces.
#include <algorithm>
#include <cmath>

#include "SampleCodec.h"
#include "SynthFilters.h"

namespace {
// Rounds to nearest, halves to even in the default rounding mode, then narrows to Integer.
inline Integer RvrbRound(Extended v) { return static_cast<Integer>(std::llrint(v)); }
}  // namespace

// Tap 0 is D1 itself. The other taps are D1 / SR times their multiplier, rounded: D1 = 4800 at SR
// = 48000 gives 110, 150, 130, 140 and 120. A rate of 0 gives taps of 0.
void SynthRvrbTaps(Cardinal D1, Cardinal SR, Cardinal (&Taps)[6]) {
  static const int kMul[6] = {0, 1100, 1500, 1300, 1400, 1200};
  Taps[0] = D1;
  for (int k = 1; k < 6; ++k)
    Taps[k] = SR == 0 ? 0 : static_cast<Cardinal>(std::llrint(static_cast<Extended>(D1) / SR * kMul[k]));
}

namespace {

// Round(v x 0.5) to even: the product is exact, so the integer halving is the same value.
inline Int64 HalveToEven(Int64 s) {
  // q is s / 2 rounded down, and 1 is added only when both s and q are odd. So 3 gives 2, 5 gives
  // 2, -3 gives -2 and -1 gives 0.
  const Int64 q = s >> 1;
  return q + ((s & q & 1) != 0 ? 1 : 0);
}

struct TRvrbSetup {
  Cardinal SR = 0;
  int Bytes = 0;
  Cardinal N = 0;
  Cardinal D1 = 0;
  Cardinal ReadPos = 0;
  std::size_t BufSize = 0;
};

// The checks, the taps and the start position shared by both paths; false: nothing to run.
bool RvrbSetup(TSynthRvrbFields& f, UInt64 InAvail, UInt64 OutAvail, TRvrbSetup& s) {
  // Cleared first, so a setup that fails leaves the run marked as not done.
  f.thRvrbOk = false;
  s.SR = f.thSampleRate;
  // Read types 3 and 4 mean 2 bytes and 5 means 3 bytes. Any other type gives 0 bytes and N = 0.
  s.Bytes = f.thReadType == 5 ? 3 : (f.thReadType == 3 || f.thReadType == 4) ? 2 : 0;
  s.N = s.Bytes == 0 ? 0 : f.thNumSmpl;
  // Fails on a rate of 0, or when N samples do not fit in the input or the output.
  if (s.SR == 0 || UInt64{s.N} * static_cast<UInt64>(s.Bytes) > InAvail ||
      UInt64{s.N} * static_cast<UInt64>(s.Bytes) > OutAvail)
    return false;
  // The line holds at least 96,001 slots, but positions only cycle through SR + 1 of them.
  s.BufSize = std::max<std::size_t>(96001, std::size_t{s.SR} + 1);
  s.D1 = std::max<Cardinal>(f.thCombDelay1, 800);
  SynthRvrbTaps(s.D1, s.SR, f.CombDelay);
  const Cardinal WritePos = 0;
  // The arithmetic is unsigned. Example: SR = 48000 and D1 = 4800 give ReadPos 43202, which reads
  // the slot written 4,799 samples earlier.
  s.ReadPos = ((WritePos - s.D1 + s.SR + 1) % s.SR) + 1;
  return true;
}

// Each later tap's weight is 0.05 lower than the one before.
void RvrbWeights(Single CombVol, Extended (&W)[6]) {
  const Extended V = CombVol;
  const Extended w[6] = {V, V - 0.05L, V - 0.1L, V - 0.15L, V - 0.2L, V - 0.25L};
  std::copy(w, w + 6, W);
}

}  // namespace

// Each 16-bit value gets a row of its six rounded tap products. Mix then holds round(0.6 x s),
// clamped, for every sum s a sample plus its tap-0 product can reach. It is indexed by s - MixLo.
TSynthRvrbTables SynthRvrbTables(Single CombVol) {
  Extended W[6];
  RvrbWeights(CombVol, W);
  TSynthRvrbTables t;
  t.Tap.resize(65536);
  Integer p0Lo = 0, p0Hi = 0;
  for (Integer v = -32768; v <= 32767; ++v) {
    auto& row = t.Tap[static_cast<std::size_t>(v + 32768)];
    for (int k = 0; k < 6; ++k) row[static_cast<std::size_t>(k)] = RvrbRound(v * W[k]);
    p0Lo = std::min(p0Lo, row[0]);
    p0Hi = std::max(p0Hi, row[0]);
  }
  t.MixLo = -32768 + p0Lo;
  for (Integer s = t.MixLo; s <= 32767 + p0Hi; ++s)
    t.Mix.push_back(std::clamp(RvrbRound(Int64{s} * 0.6L), Integer{-32768}, Integer{32767}));
  return t;
}

bool SynthRvrbRun(TSynthRvrbFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                  const std::function<void(Cardinal)>& Progress) {
  TRvrbSetup s;
  if (!RvrbSetup(f, InAvail, OutAvail, s)) return false;
  // Other widths take the extended path, which runs the setup again.
  if (s.Bytes != 2) return SynthRvrbRunExtended(f, In, InAvail, Out, OutAvail, Progress);
  TSynthRvrb16 plan;
  SynthRvrb16Plan(f, plan);
  TSynthRvrb16Line line;
  TSynthRvrbRing ring;
  // The ring is built here from a history that is still empty, so it starts all zeros, just as the
  // extended line does.
  SynthRvrb16Ring(plan, line, ring);
  // The line writes the stored samples into Out; SynthRvrb16Out then turns them into the output in
  // place.
  SynthRvrb16Line(plan, line, In, Out, s.N, Progress);
  SynthRvrb16Out(plan, ring, Out, 0, s.N);
  f.thRvrbOk = true;
  return true;
}

bool SynthRvrbRunExtended(TSynthRvrbFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                          const std::function<void(Cardinal)>& Progress) {
  TRvrbSetup s;
  if (!RvrbSetup(f, InAvail, OutAvail, s)) return false;
  TSynthRvrbExt x;
  SynthRvrbExtBegin(f, x);
  SynthRvrbExtRun(f, x, In, Out, s.N, Progress);
  f.thRvrbOk = true;
  return true;
}

std::size_t SynthRvrbLineBytes(Cardinal SampleRate) {
  return std::max<std::size_t>(96001, std::size_t{SampleRate} + 1) * sizeof(Integer);
}

// Starts a run: a zeroed line, the setup's positions, and Next = 0. SynthRvrbExtRun can then
// continue across calls.
bool SynthRvrbExtBegin(TSynthRvrbFields& f, TSynthRvrbExt& X) {
  TRvrbSetup s;
  if (!RvrbSetup(f, ~UInt64{0}, ~UInt64{0}, s) || s.Bytes == 0) return false;
  X.DelayBuf.assign(s.BufSize, 0);
  X.WritePos = 0;
  X.ReadPos = s.ReadPos;
  X.Next = 0;
  return true;
}

void SynthRvrbExtRun(const TSynthRvrbFields& f, TSynthRvrbExt& X, const Byte* In, Byte* Out, Cardinal n,
                     const std::function<void(Cardinal)>& Progress) {
  const Cardinal SR = f.thSampleRate;
  const int bytes = f.thReadType == 5 ? 3 : 2;
  std::vector<Integer>& DelayBuf = X.DelayBuf;
  Cardinal WritePos = X.WritePos, ReadPos = X.ReadPos;
  // Progress(0) is reported only at the start of the whole run.
  if (X.Next == 0 && Progress) Progress(0);
  const Integer hi = wave::MaxSample(bytes), lo = wave::MinSample(bytes);
  Extended W[6];
  RvrbWeights(f.thCombVol, W);
  for (Cardinal i = 0; i < n; ++i) {
    const Cardinal c = X.Next + i;
    Integer x = wave::LoadSample(In + static_cast<std::size_t>(i) * bytes, bytes);
    Integer cv[6];
    cv[0] = DelayBuf[ReadPos];
    for (int k = 1; k < 6; ++k) {
      Cardinal t = ReadPos + f.CombDelay[k];
      // A tap past SR is brought back by SR, and the index is then capped at the last slot.
      if (t > SR) t -= SR;
      cv[k] = DelayBuf[std::min<std::size_t>(t, DelayBuf.size() - 1)];
    }
    // Each tap's product is rounded before any sum.
    for (int k = 0; k < 6; ++k) cv[k] = RvrbRound(cv[k] * W[k]);
    // The stored sample is the input plus tap 0, times 0.6, clipped. The output is then made from
    // it.
    x = std::clamp(RvrbRound((Int64{x} + cv[0]) * 0.6L), lo, hi);
    DelayBuf[WritePos] = x;
    if (f.thDoReverb)
      x = RvrbRound((Int64{x} + cv[1] + cv[2] + cv[3] + cv[4] + cv[5]) * 0.5L);
    else
      x = RvrbRound(x * 0.5L);
    wave::StoreSample(Out + static_cast<std::size_t>(i) * bytes, bytes, std::clamp(x, lo, hi));
    // Both positions wrap at SR + 1.
    if (++WritePos == SR + 1) WritePos = 0;
    if (++ReadPos == SR + 1) ReadPos = 0;
    // c counts samples across every call, so progress falls on whole thousands of the run.
    if (c % 1000 == 0 && Progress) Progress(c);
  }
  X.WritePos = WritePos;
  X.ReadPos = ReadPos;
  X.Next += n;
}

// Narrow remains set only while taps 1..5 of every value fit in 16 bits. The rows are then 16-bit;
// otherwise they are 32-bit.
std::shared_ptr<const TSynthRvrb16Tables> SynthRvrb16MakeTables(Single CombVol) {
  const TSynthRvrbTables t = SynthRvrbTables(CombVol);
  auto T = std::make_shared<TSynthRvrb16Tables>();
  T->MixLo = t.MixLo;
  T->Mix.assign(t.Mix.begin(), t.Mix.end());
  T->Tap0.resize(65536);
  for (std::size_t v = 0; v < 65536; ++v) {
    T->Tap0[v] = t.Tap[v][0];
    for (std::size_t k = 1; k < 6; ++k) T->Narrow = T->Narrow && t.Tap[v][k] >= -32768 && t.Tap[v][k] <= 32767;
  }
  if (T->Narrow)
    T->Rows16.assign(65536, TSynthRvrbRow16{});
  else
    T->Rows32.assign(65536, TSynthRvrbRow32{});
  for (std::size_t v = 0; v < 65536; ++v)
    for (std::size_t k = 1; k < 6; ++k) {
      if (T->Narrow)
        T->Rows16[v].P[k] = static_cast<std::int16_t>(t.Tap[v][k]);
      else
        T->Rows32[v].P[k] = t.Tap[v][k];
    }
  return T;
}

// This is an upper bound: it counts the wide rows and the largest possible mix.
std::size_t SynthRvrb16TablesBytes() {
  // Tap 0, the mix (no sum reaches past 65,536 + 2 x 32,768) and the wide rows.
  return 65536 * sizeof(Integer) + 131072 * sizeof(std::int16_t) + 65536 * sizeof(TSynthRvrbRow32);
}

// Fails unless samples are 16-bit. Tables passed in are shared; otherwise they are made from
// thCombVol.
bool SynthRvrb16Plan(TSynthRvrbFields& f, TSynthRvrb16& P, std::shared_ptr<const TSynthRvrb16Tables> Tables) {
  TRvrbSetup s;
  if (!RvrbSetup(f, ~UInt64{0}, ~UInt64{0}, s) || s.Bytes != 2) return false;
  P.N = s.N;
  P.SR = s.SR;
  P.R0 = s.ReadPos;
  P.Last = s.BufSize - 1;
  std::copy(f.CombDelay, f.CombDelay + 6, P.Off);
  P.Reverb = f.thDoReverb;
  P.T = Tables ? std::move(Tables) : SynthRvrb16MakeTables(f.thCombVol);
  return true;
}

void SynthRvrb16Line(const TSynthRvrb16& P, TSynthRvrb16Line& L, const Byte* In, Byte* X, Cardinal n,
                     const std::function<void(Cardinal)>& Progress) {
  // Sample c reads the slot written at c - lag, lag = SR + 1 - R0 (none yet before: a slot
  // never written holds 0, whose product is 0).
  const Cardinal S = P.SR + 1;
  // The history is reset only when its size changes, so a later call continues the same line.
  if (L.Hist.size() != S) L.Hist.assign(S, 0);
  std::int16_t* hist = L.Hist.data();
  const Integer* cv = P.T->Tap0.data() + 32768;
  const std::int16_t* mix = P.T->Mix.data() - P.T->MixLo;
  // The positions resume from L.Next, and the read position leads the write position by R0 modulo
  // S.
  Cardinal w = L.Next % S, r = (w + P.R0) % S;
  const Cardinal end = L.Next + n;
  if (L.Next == 0 && Progress) Progress(0);
  for (Cardinal from = L.Next; from < end;) {
    // Pieces end on whole thousands of samples, where the counter shows.
    const Cardinal to = std::min<Cardinal>(end, (from / 1000 + 1) * 1000);
    if (from % 1000 == 0 && Progress) Progress(from);
    for (Cardinal c = from; c < to; ++c) {
      const Integer x0 = wave::LoadSample(In + std::size_t{c - L.Next} * 2, 2);
      // The stored sample is mix(x0 + the tap-0 product of the read slot), the same value as the
      // extended arithmetic. X receives stored samples, not output.
      const std::int16_t x = mix[x0 + cv[hist[r]]];
      hist[w] = x;
      wave::StoreSample(X + std::size_t{c - L.Next} * 2, 2, x);
      if (++w == S) w = 0;
      if (++r == S) r = 0;
    }
    from = to;
  }
  L.Next = end;
}

namespace {

// Overloads chosen by the row type's null pointer pick the matching ring and rows.
std::vector<TSynthRvrbRow16>& RingOf(TSynthRvrbRing& R, const TSynthRvrbRow16*) { return R.R16; }
std::vector<TSynthRvrbRow32>& RingOf(TSynthRvrbRing& R, const TSynthRvrbRow32*) { return R.R32; }
const TSynthRvrbRow16* RowsOf(const TSynthRvrb16& P, const TSynthRvrbRow16*) { return P.T->Rows16.data(); }
const TSynthRvrbRow32* RowsOf(const TSynthRvrb16& P, const TSynthRvrbRow32*) { return P.T->Rows32.data(); }

// The ring of tap products of the stored samples a line keeps (a slot never written holds
// 0, whose products are 0).
template <typename TRow>
void RvrbRing16(const TSynthRvrb16& P, const TSynthRvrb16Line& L, TSynthRvrbRing& Ring) {
  auto& ring = RingOf(Ring, static_cast<const TRow*>(nullptr));
  // The ring has P.Last + 1 zeroed slots; only the history's S slots are filled.
  ring.assign(P.Last + 1, TRow{});
  const TRow* tap = RowsOf(P, static_cast<const TRow*>(nullptr)) + 32768;
  for (std::size_t j = 0; j < L.Hist.size(); ++j) ring[j] = tap[L.Hist[j]];
}

// The run's own loop from From with the stored samples given (X[0] is sample From), the
// output over them.
template <typename TRow>
void RvrbOut16(const TSynthRvrb16& P, TSynthRvrbRing& Ring, Byte* X, Cardinal From, Cardinal To) {
  TRow* ring = RingOf(Ring, static_cast<const TRow*>(nullptr)).data();
  const TRow* tap = RowsOf(P, static_cast<const TRow*>(nullptr)) + 32768;
  const Cardinal S = P.SR + 1;
  // Starting positions come from From alone, so a piece can start anywhere once the ring matches
  // that point.
  Cardinal WritePos = From % S, ReadPos = static_cast<Cardinal>((UInt64{P.R0} + From) % S);
  // Each step reads the stored sample, puts its tap products at WritePos, and writes round((x +
  // sum) / 2), clipped, over it.
  auto step = [&](Cardinal c, Integer sum) {
    Byte* at = X + std::size_t{c - From} * 2;
    const Integer x = wave::LoadSample(at, 2);
    ring[WritePos] = tap[x];
    const Int64 y = HalveToEven(Int64{x} + sum);
    wave::StoreSample(at, 2, static_cast<Integer>(std::clamp<Int64>(y, -32768, 32767)));
  };
  // When every tap offset is within SR, taps advance in straight runs; otherwise the taps are
  // wrapped one sample at a time.
  const bool nearTaps = *std::max_element(P.Off + 1, P.Off + 6) <= P.SR;
  for (Cardinal c = From; c < To;) {
    if (!nearTaps) {
      Integer sum = 0;
      for (int k = 1; k < 6; ++k) {
        Cardinal p = ReadPos + P.Off[k];
        if (p > P.SR) p -= P.SR;
        sum += ring[std::min<std::size_t>(p, P.Last)].P[k];
      }
      step(c++, sum);
      if (++WritePos == S) WritePos = 0;
      if (++ReadPos == S) ReadPos = 0;
      continue;
    }
    // A stretch in which no position wraps: every tap moves one slot a sample.
    Cardinal len = std::min({To - c, S - WritePos, S - ReadPos});
    const TRow* tp[6];
    for (int k = 1; k < 6; ++k) {
      const Cardinal r = ReadPos + P.Off[k];
      // A tap at r within SR may read no further than slot SR in this stretch.
      if (r <= P.SR) len = std::min(len, P.SR + 1 - r);
      tp[k] = ring + (r > P.SR ? r - P.SR : r);
    }
    for (Cardinal i = 0; i < len; ++i) {
      const Integer sum = tp[1][i].P[1] + tp[2][i].P[2] + tp[3][i].P[3] + tp[4][i].P[4] + tp[5][i].P[5];
      step(c + i, sum);
      ++WritePos;
    }
    c += len;
    ReadPos += len;
    if (WritePos == S) WritePos = 0;
    if (ReadPos == S) ReadPos = 0;
  }
}

}  // namespace

void SynthRvrb16Ring(const TSynthRvrb16& P, const TSynthRvrb16Line& L, TSynthRvrbRing& Ring) {
  // The echo uses no products, so no ring is built.
  if (!P.Reverb) return;
  if (P.T->Narrow)
    RvrbRing16<TSynthRvrbRow16>(P, L, Ring);
  else
    RvrbRing16<TSynthRvrbRow32>(P, L, Ring);
}

// This is an upper bound, counted with the wide rows.
std::size_t SynthRvrb16RingBytes(Cardinal SampleRate) {
  return std::max<std::size_t>(96001, std::size_t{SampleRate} + 1) * sizeof(TSynthRvrbRow32);
}

void SynthRvrb16Out(const TSynthRvrb16& P, TSynthRvrbRing& Ring, Byte* X, Cardinal From, Cardinal To) {
  if (!P.Reverb) {
    // The echo: half of each stored sample.
    for (Cardinal c = From; c < To; ++c) {
      Byte* at = X + std::size_t{c - From} * 2;
      wave::StoreSample(at, 2, static_cast<Integer>(HalveToEven(wave::LoadSample(at, 2))));
    }
    return;
  }
  // The row width follows the tables' Narrow flag.
  if (P.T->Narrow)
    RvrbOut16<TSynthRvrbRow16>(P, Ring, X, From, To);
  else
    RvrbOut16<TSynthRvrbRow32>(P, Ring, X, From, To);
}
