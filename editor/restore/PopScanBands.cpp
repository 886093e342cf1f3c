// Why the windows can share their work: after form A's bit-reversed copy, block m of the
// stage of size 2^s holds the 2^s-point transform of the window's samples r, r + 32 / 2^s,
// r + 2 x 32 / 2^s, ... (r the bit reverse of m), and every block of a stage runs the same
// butterflies with the same twiddles. So a block's values depend only on the samples it
// reads, wherever they sit in a window: the window at sample t finds its stage-s block r
// already made, as block 0 of the window at t + r. Here stage s is made once per starting
// sample u (G_s[u], over the samples u + k x 32 / 2^s), joining G_{s-1}[u] and
// G_{s-1}[u + 16 / 2^(s-1)] with the same operations in the same order as the transform
// does; the last stage makes only bins 2 to 13. Each value is then the same IEEE operation on
// the same operands as in FftRadix2A, so the same bits; the loops run over u, in as many
// vector lanes as the processor has. This file is built without errno for sqrt (so that it
// runs in lanes too; no magnitude is negative) and, as everywhere, without contraction.
#include "PopScanBands.h"

#include <cmath>
#include <cstring>

#include "RestoreFft.h"

#define KV_POP_INLINE inline __attribute__((always_inline))

namespace {

constexpr int kBlock = 32;  // windows per pass through the stages (their values stay in the L1 cache)
// The stages' lengths in starting samples: stage s at u reads stage s - 1 at u + 32 / 2^s,
// all rounded up to whole vectors so that no loop has a tail.
constexpr int kLen4 = kBlock + 8, kLen3 = kLen4 + 8, kLen2 = kLen3 + 8, kLen1 = kLen2 + 8, kLenX = kLen1 + 16;

struct TTwiddles {
  double Wr[6][16], Wi[6][16];  // [stage s][butterfly], s = 1 .. 5
  TTwiddles() {
    for (int s = 1; s <= 5; ++s) FftRadix2ATwiddles(1u << s, Wr[s], Wi[s]);
  }
};

const TTwiddles& Twiddles() {
  static const TTwiddles t;
  return t;
}

struct TStages {
  double X[1][kLenX];
  double R1[2][kLen1], I1[2][kLen1];
  double R2[4][kLen2], I2[4][kLen2];
  double R3[8][kLen3], I3[8][kLen3];
  double R4[16][kLen4], I4[16][kLen4];
  double Mag[kPopBands][kBlock];
};

// One stage of half size H: element n and n + H of G_s[u] from element n of G_{s-1}[u] and
// of G_{s-1}[u + 16 / H]; RealIn: the previous stage is the window itself, imaginary part 0.
template <int H, int Len, int PrevLen, bool RealIn>
KV_POP_INLINE void Stage(const double (&PR)[H][PrevLen], const double (&PI)[H][PrevLen], double (&R)[2 * H][Len],
                         double (&I)[2 * H][Len], const double* Wr, const double* Wi) {
  constexpr int D = 16 / H;
  static_assert(Len + D <= PrevLen);
  for (int n = 0; n < H; ++n) {
    const double wr = Wr[n], wi = Wi[n];
    for (int u = 0; u < Len; ++u) {
      const double rj = PR[n][u], rk = PR[n][u + D];
      const double ij = RealIn ? 0.0 : PI[n][u], ik = RealIn ? 0.0 : PI[n][u + D];
      const double tr = wr * rk - wi * ik;
      const double ti = wr * ik + wi * rk;
      R[n + H][u] = rj - tr;
      I[n + H][u] = ij - ti;
      R[n][u] = rj + tr;
      I[n][u] = ij + ti;
    }
  }
}

// The last stage, bins 2 to 13 only, and their magnitudes.
KV_POP_INLINE void LastStage(TStages& S, const TTwiddles& T) {
  for (int b = 0; b < kPopBands; ++b) {
    const int n = b + 2;
    const double wr = T.Wr[5][n], wi = T.Wi[5][n];
    for (int u = 0; u < kBlock; ++u) {
      const double rk = S.R4[n][u + 1], ik = S.I4[n][u + 1];
      const double tr = wr * rk - wi * ik;
      const double ti = wr * ik + wi * rk;
      const double re = S.R4[n][u] + tr, im = S.I4[n][u] + ti;
      S.Mag[b][u] = std::sqrt(re * re + im * im);
    }
  }
}

typedef double V4 __attribute__((vector_size(32)));

// Four bands' magnitudes at four positions (a vector per band) become the four positions'
// rows of those bands.
KV_POP_INLINE void Transpose4(V4 (&r)[4]) {
  const V4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
  const V4 t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
  const V4 t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
  r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Shuffled: the rows are made by shuffles four by four (faster with the widest vectors
// only); the rest, and the other forms, copy value by value.
template <bool Shuffled>
KV_POP_INLINE void Magnitudes(const double* Smp, int Count, double (*Out)[kPopBands]) {
  const TTwiddles& T = Twiddles();
  TStages S;
  for (int First = 0; First < Count; First += kBlock) {
    const int n = Count - First < kBlock ? Count - First : kBlock;
    // Past the samples given, zeros feed only windows that are not kept.
    if (First + kLenX <= Count + 31) {
      for (int i = 0; i < kLenX; ++i) S.X[0][i] = Smp[First + i];
    } else {
      for (int i = 0; i < kLenX; ++i) S.X[0][i] = i < n + 31 ? Smp[First + i] : 0.0;
    }
    Stage<1, kLen1, kLenX, true>(S.X, S.X, S.R1, S.I1, T.Wr[1], T.Wi[1]);
    Stage<2, kLen2, kLen1, false>(S.R1, S.I1, S.R2, S.I2, T.Wr[2], T.Wi[2]);
    Stage<4, kLen3, kLen2, false>(S.R2, S.I2, S.R3, S.I3, T.Wr[3], T.Wi[3]);
    Stage<8, kLen4, kLen3, false>(S.R3, S.I3, S.R4, S.I4, T.Wr[4], T.Wi[4]);
    LastStage(S, T);
    const int Quads = Shuffled ? n / 4 * 4 : 0;
    for (int u = 0; u < Quads; u += 4)
      for (int g = 0; g < kPopBands; g += 4) {
        V4 r[4];
        for (int k = 0; k < 4; ++k) std::memcpy(&r[k], &S.Mag[g + k][u], sizeof r[k]);
        Transpose4(r);
        for (int k = 0; k < 4; ++k) std::memcpy(&Out[First + u + k][g], &r[k], sizeof r[k]);
      }
    for (int u = Quads; u < n; ++u)
      for (int b = 0; b < kPopBands; ++b) Out[First + u][b] = S.Mag[b][u];
  }
}

// The twelve bands in three vectors of four: the same operations as band by band.
typedef long long M4 __attribute__((vector_size(32)));

// Vectors pass by reference only: by value their ABI differs between the forms.
KV_POP_INLINE void Load4(V4& v, const double* p) { std::memcpy(&v, p, sizeof v); }

KV_POP_INLINE int QuietRows(const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal,
                            int Trigger) {
  V4 a0, a1, a2, t0, t1, t2;
  Load4(a0, AvgMag);
  Load4(a1, AvgMag + 4);
  Load4(a2, AvgMag + 8);
  Load4(t0, ThrVal);
  Load4(t1, ThrVal + 4);
  Load4(t2, ThrVal + 8);
  int i = 0;
  for (; i < Count; ++i) {
    V4 m0, m1, m2;
    Load4(m0, Mag[i]);
    Load4(m1, Mag[i] + 4);
    Load4(m2, Mag[i] + 8);
    const M4 over = (m0 > a0 * t0) + (m1 > a1 * t1) + (m2 > a2 * t2);  // -1 per band over
    const M4 pairs = over + __builtin_shufflevector(over, over, 2, 3, 0, 1);
    if (-(pairs[0] + pairs[1]) > Trigger) break;
    a0 = (a0 + m0) / 2.0;
    a1 = (a1 + m1) / 2.0;
    a2 = (a2 + m2) / 2.0;
  }
  std::memcpy(AvgMag, &a0, sizeof a0);
  std::memcpy(AvgMag + 4, &a1, sizeof a1);
  std::memcpy(AvgMag + 8, &a2, sizeof a2);
  return i;
}

// Each form of the kernel: the same code built for wider vectors.
#define KV_POP_FORM(Name, Target, Shuffled)                                                                  \
  Target void Magnitudes##Name(const double* Smp, int Count, double (*Out)[kPopBands]) {                     \
    Magnitudes<Shuffled>(Smp, Count, Out);                                                                   \
  }                                                                                                          \
  Target int QuietRows##Name(const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal, \
                             int Trigger) {                                                                  \
    return QuietRows(Mag, Count, AvgMag, ThrVal, Trigger);                                                   \
  }
KV_POP_FORM(Plain, , false)
KV_POP_FORM(Avx2, __attribute__((target("avx2"))), false)
KV_POP_FORM(Avx512, __attribute__((target("avx512f"))), true)

struct TKernel {
  const char* Name;
  void (*Magnitudes)(const double*, int, double (*)[kPopBands]);
  int (*QuietRows)(const double (*)[kPopBands], int, double*, const double*, int);
};
const TKernel kKernels[] = {{"plain", MagnitudesPlain, QuietRowsPlain},
                            {"avx2", MagnitudesAvx2, QuietRowsAvx2},
                            {"avx512f", MagnitudesAvx512, QuietRowsAvx512}};

int Best() {
  static const int best = PopBandKernels() - 1;
  return best;
}

}  // namespace

int PopBandKernels() {
  static const int n = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") ? 3 : __builtin_cpu_supports("avx2") ? 2 : 1;
  }();
  return n;
}

const char* PopBandKernelName(int Kernel) { return kKernels[Kernel].Name; }

void PopBandMagnitudesWith(int Kernel, const double* Smp, int Count, double (*Out)[kPopBands]) {
  kKernels[Kernel].Magnitudes(Smp, Count, Out);
}

void PopBandMagnitudes(const double* Smp, int Count, double (*Out)[kPopBands]) {
  kKernels[Best()].Magnitudes(Smp, Count, Out);
}

int PopQuietRowsWith(int Kernel, const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal,
                     int Trigger) {
  return kKernels[Kernel].QuietRows(Mag, Count, AvgMag, ThrVal, Trigger);
}

int PopQuietRows(const double (*Mag)[kPopBands], int Count, double* AvgMag, const double* ThrVal, int Trigger) {
  return kKernels[Best()].QuietRows(Mag, Count, AvgMag, ThrVal, Trigger);
}
