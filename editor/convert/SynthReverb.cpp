// The echo / reverb delay line: the extended arithmetic of any sample width, and for 16-bit
// samples the same values from tables, in two steps (the stored samples, then the output from
// them) so the output can be shared out by pieces.
#include <algorithm>
#include <cmath>

#include "SampleCodec.h"
#include "SynthFilters.h"

namespace {
inline Integer RvrbRound(Extended v) { return static_cast<Integer>(std::llrint(v)); }
}  // namespace

void SynthRvrbTaps(Cardinal D1, Cardinal SR, Cardinal (&Taps)[6]) {
  static const int kMul[6] = {0, 1100, 1500, 1300, 1400, 1200};
  Taps[0] = D1;
  for (int k = 1; k < 6; ++k)
    Taps[k] = SR == 0 ? 0 : static_cast<Cardinal>(std::llrint(static_cast<Extended>(D1) / SR * kMul[k]));
}

namespace {

// Round(v x 0.5) to even: the product is exact, so the integer halving is the same value.
inline Int64 HalveToEven(Int64 s) {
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
  f.thRvrbOk = false;
  s.SR = f.thSampleRate;
  s.Bytes = f.thReadType == 5 ? 3 : (f.thReadType == 3 || f.thReadType == 4) ? 2 : 0;
  s.N = s.Bytes == 0 ? 0 : f.thNumSmpl;
  if (s.SR == 0 || UInt64{s.N} * static_cast<UInt64>(s.Bytes) > InAvail ||
      UInt64{s.N} * static_cast<UInt64>(s.Bytes) > OutAvail)
    return false;
  s.BufSize = std::max<std::size_t>(96001, std::size_t{s.SR} + 1);
  s.D1 = std::max<Cardinal>(f.thCombDelay1, 800);
  SynthRvrbTaps(s.D1, s.SR, f.CombDelay);
  const Cardinal WritePos = 0;
  s.ReadPos = ((WritePos - s.D1 + s.SR + 1) % s.SR) + 1;
  return true;
}

void RvrbWeights(Single CombVol, Extended (&W)[6]) {
  const Extended V = CombVol;
  const Extended w[6] = {V, V - 0.05L, V - 0.1L, V - 0.15L, V - 0.2L, V - 0.25L};
  std::copy(w, w + 6, W);
}

}  // namespace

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
  if (s.Bytes != 2) return SynthRvrbRunExtended(f, In, InAvail, Out, OutAvail, Progress);
  TSynthRvrb16 plan;
  SynthRvrb16Plan(f, plan);
  SynthRvrb16Line(plan, In, Out, Progress);
  TSynthRvrbRing ring;
  SynthRvrb16Ring(plan, Out, 0, ring);
  SynthRvrb16Out(plan, ring, Out, 0, s.N);
  f.thRvrbOk = true;
  return true;
}

bool SynthRvrbRunExtended(TSynthRvrbFields& f, const Byte* In, UInt64 InAvail, Byte* Out, UInt64 OutAvail,
                          const std::function<void(Cardinal)>& Progress) {
  TRvrbSetup s;
  if (!RvrbSetup(f, InAvail, OutAvail, s)) return false;
  const Cardinal SR = s.SR, n = s.N;
  const int bytes = s.Bytes;
  std::vector<Integer> DelayBuf(s.BufSize, 0);
  Cardinal WritePos = 0;
  Cardinal ReadPos = s.ReadPos;
  if (Progress) Progress(0);
  const Integer hi = bytes ? wave::MaxSample(bytes) : 0, lo = bytes ? wave::MinSample(bytes) : 0;
  Extended W[6];
  RvrbWeights(f.thCombVol, W);
  for (Cardinal c = 0; c < n; ++c) {
    Integer x = wave::LoadSample(In + static_cast<std::size_t>(c) * bytes, bytes);
    Integer cv[6];
    cv[0] = DelayBuf[ReadPos];
    for (int k = 1; k < 6; ++k) {
      Cardinal t = ReadPos + f.CombDelay[k];
      if (t > SR) t -= SR;
      cv[k] = DelayBuf[std::min<std::size_t>(t, DelayBuf.size() - 1)];
    }
    for (int k = 0; k < 6; ++k) cv[k] = RvrbRound(cv[k] * W[k]);
    x = std::clamp(RvrbRound((Int64{x} + cv[0]) * 0.6L), lo, hi);
    DelayBuf[WritePos] = x;
    if (f.thDoReverb)
      x = RvrbRound((Int64{x} + cv[1] + cv[2] + cv[3] + cv[4] + cv[5]) * 0.5L);
    else
      x = RvrbRound(x * 0.5L);
    wave::StoreSample(Out + static_cast<std::size_t>(c) * bytes, bytes, std::clamp(x, lo, hi));
    if (++WritePos == SR + 1) WritePos = 0;
    if (++ReadPos == SR + 1) ReadPos = 0;
    if (c % 1000 == 0 && Progress) Progress(c);
  }
  f.thRvrbOk = true;
  return true;
}

bool SynthRvrb16Plan(TSynthRvrbFields& f, TSynthRvrb16& P) {
  TRvrbSetup s;
  if (!RvrbSetup(f, ~UInt64{0}, ~UInt64{0}, s) || s.Bytes != 2) return false;
  P.N = s.N;
  P.SR = s.SR;
  P.R0 = s.ReadPos;
  P.Last = s.BufSize - 1;
  std::copy(f.CombDelay, f.CombDelay + 6, P.Off);
  P.Reverb = f.thDoReverb;
  P.T = SynthRvrbTables(f.thCombVol);
  for (const auto& row : P.T.Tap)
    for (Integer v : row) P.Narrow = P.Narrow && v >= -32768 && v <= 32767;
  if (P.Narrow)
    P.Rows16.assign(65536, TSynthRvrbRow16{});
  else
    P.Rows32.assign(65536, TSynthRvrbRow32{});
  for (std::size_t v = 0; v < 65536; ++v)
    for (std::size_t k = 1; k < 6; ++k) {
      if (P.Narrow)
        P.Rows16[v].P[k] = static_cast<std::int16_t>(P.T.Tap[v][k]);
      else
        P.Rows32[v].P[k] = P.T.Tap[v][k];
    }
  return true;
}

void SynthRvrb16Line(const TSynthRvrb16& P, const Byte* In, Byte* X, const std::function<void(Cardinal)>& Progress) {
  // The slot read at sample c was last written at c - lag (none yet before: silence).
  const Cardinal lag = P.SR + 1 - P.R0;
  std::vector<Integer> p0(65536);
  std::vector<std::int16_t> mixTable(P.T.Mix.begin(), P.T.Mix.end());
  for (std::size_t v = 0; v < p0.size(); ++v) p0[v] = P.T.Tap[v][0];
  const Integer* cv = p0.data() + 32768;
  const std::int16_t* mix = mixTable.data() - P.T.MixLo;
  if (Progress) Progress(0);
  for (Cardinal from = 0; from < P.N; from += 1000) {
    if (Progress) Progress(from);
    const Cardinal to = std::min<Cardinal>(P.N, from + 1000);
    for (Cardinal c = from; c < to; ++c) {
      const Integer x0 = wave::LoadSample(In + std::size_t{c} * 2, 2);
      const Integer back = c >= lag ? cv[wave::LoadSample(X + std::size_t{c - lag} * 2, 2)] : 0;
      wave::StoreSample(X + std::size_t{c} * 2, 2, mix[x0 + back]);
    }
  }
}

namespace {

std::vector<TSynthRvrbRow16>& RingOf(TSynthRvrbRing& R, const TSynthRvrbRow16*) { return R.R16; }
std::vector<TSynthRvrbRow32>& RingOf(TSynthRvrbRing& R, const TSynthRvrbRow32*) { return R.R32; }
const TSynthRvrbRow16* RowsOf(const TSynthRvrb16& P, const TSynthRvrbRow16*) { return P.Rows16.data(); }
const TSynthRvrbRow32* RowsOf(const TSynthRvrb16& P, const TSynthRvrbRow32*) { return P.Rows32.data(); }

// The ring of tap products as the line left it at From: the samples stored before it.
template <typename TRow>
void RvrbRing16(const TSynthRvrb16& P, const Byte* X, Cardinal From, TSynthRvrbRing& Ring) {
  auto& ring = RingOf(Ring, static_cast<const TRow*>(nullptr));
  ring.assign(P.Last + 1, TRow{});
  const TRow* tap = RowsOf(P, static_cast<const TRow*>(nullptr)) + 32768;
  const Cardinal S = P.SR + 1;
  for (Cardinal c = From > S ? From - S : 0; c < From; ++c)
    ring[c % S] = tap[wave::LoadSample(X + std::size_t{c} * 2, 2)];
}

// The run's own loop from From with the stored samples given, the output over them.
template <typename TRow>
void RvrbOut16(const TSynthRvrb16& P, TSynthRvrbRing& Ring, Byte* X, Cardinal From, Cardinal To) {
  TRow* ring = RingOf(Ring, static_cast<const TRow*>(nullptr)).data();
  const TRow* tap = RowsOf(P, static_cast<const TRow*>(nullptr)) + 32768;
  const Cardinal S = P.SR + 1;
  Cardinal WritePos = From % S, ReadPos = static_cast<Cardinal>((UInt64{P.R0} + From) % S);
  auto step = [&](Cardinal c, Integer sum) {
    const Integer x = wave::LoadSample(X + std::size_t{c} * 2, 2);
    ring[WritePos] = tap[x];
    const Int64 y = HalveToEven(Int64{x} + sum);
    wave::StoreSample(X + std::size_t{c} * 2, 2, static_cast<Integer>(std::clamp<Int64>(y, -32768, 32767)));
  };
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

void SynthRvrb16Ring(const TSynthRvrb16& P, const Byte* X, Cardinal From, TSynthRvrbRing& Ring) {
  if (!P.Reverb) return;
  if (P.Narrow)
    RvrbRing16<TSynthRvrbRow16>(P, X, From, Ring);
  else
    RvrbRing16<TSynthRvrbRow32>(P, X, From, Ring);
}

void SynthRvrb16Out(const TSynthRvrb16& P, TSynthRvrbRing& Ring, Byte* X, Cardinal From, Cardinal To) {
  if (!P.Reverb) {
    // The echo: half of each stored sample.
    for (Cardinal c = From; c < To; ++c)
      wave::StoreSample(X + std::size_t{c} * 2, 2,
                        static_cast<Integer>(HalveToEven(wave::LoadSample(X + std::size_t{c} * 2, 2))));
    return;
  }
  if (P.Narrow)
    RvrbOut16<TSynthRvrbRow16>(P, Ring, X, From, To);
  else
    RvrbOut16<TSynthRvrbRow32>(P, Ring, X, From, To);
}
