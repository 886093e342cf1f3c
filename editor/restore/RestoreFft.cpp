/*
 * Three radix-2 FFT forms share one path. Each copies the input into the outputs in bit-reversed
 * order, then runs log2 N stages of in-place butterflies over block sizes 2, 4, ... N. Form A
 * takes each stage's twiddles from TFftATurn's recurrence. Forms B and C share RotationStages,
 * which can drive two array sets with the same twiddles in one pass.
 */
#include "RestoreFft.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// Writes each input to its bit-reversed slot. For example, with N = 8 and NumBits 3, input 1 (001)
// lands at output 4 (100).
void BitReversedCopy(std::uint16_t N, int NumBits, const TFftArrays& A) {
  for (std::uint32_t i = 0; i < N; ++i) {
    const std::uint16_t j = FftReverseBits(static_cast<std::uint16_t>(i), NumBits);
    A.ReOut[j] = A.ReIn[i];
    A.ImOut[j] = A.ImIn[i];
  }
}

// Forms X[j] + wX[k] and X[j] - wX[k]. The product is taken before either slot is written, and
// slot j is overwritten last because the new X[k] needs its old value.
inline void Butterfly(double* Re, double* Im, std::uint32_t j, std::uint32_t k, double wr, double wi) {
  const double tr = wr * Re[k] - wi * Im[k];
  const double ti = wr * Im[k] + wi * Re[k];
  Re[k] = Re[j] - tr;
  Im[k] = Im[j] - ti;
  Re[j] = Re[j] + tr;
  Im[j] = Im[j] + ti;
}

// Forms B and C: per stage s = sin(theta / 2), alpha = 2 s^2, beta = sin theta; each block
// starts at (1, 0) and every butterfly is followed by one rotation step.
void RotationStages(bool Inverse, std::uint32_t N, const TFftArrays* Set1, const TFftArrays* Set2) {
  std::uint32_t HalfSize = 1;
  for (std::uint32_t BlockSize = 2; BlockSize <= N; BlockSize <<= 1) {
    const double Theta = (Inverse ? kTwoPi : -kTwoPi) / static_cast<double>(BlockSize);
    const double s = std::sin(Theta / 2.0);
    const double Alpha = 2.0 * s * s;
    const double Beta = std::sin(Theta);
    for (std::uint32_t Start = 0; Start < N; Start += BlockSize) {
      double wr = 1.0, wi = 0.0;
      for (std::uint32_t n = 0; n < HalfSize; ++n) {
        const std::uint32_t j = Start + n, k = j + HalfSize;
        if (Set1) Butterfly(Set1->ReOut, Set1->ImOut, j, k, wr, wi);
        if (Set2) Butterfly(Set2->ReOut, Set2->ImOut, j, k, wr, wi);
        // Multiplies (wr, wi) by (1 - Alpha, Beta), which is (cos theta, sin theta). The new wi
        // must be formed before wr is overwritten, because both updates read the old wr.
        const double t = Alpha * wr + Beta * wi;
        wi = wi - (Alpha * wi - Beta * wr);
        wr = wr - t;
      }
    }
    HalfSize = BlockSize;
  }
}

// Form A's three-term recurrence over one stage: the twiddle of butterfly n + 1 from those of
// n and n - 1, restarted at every block.
class TFftATurn {
 public:
  struct TStep {
    double ar2, ar1, ai2, ai1;
  };
  // Seeds the recurrence with the twiddles at -2 Delta and -Delta. The first NextRe is then 2 cos
  // Delta cos Delta - cos 2 Delta = 1, and the first NextIm is 2 cos Delta sin(-Delta) - sin(-2
  // Delta) = 0. After that it turns by +Delta per call. NextRe and NextIm advance separate halves
  // of TStep, so each is called once per butterfly.
  explicit TFftATurn(std::uint32_t BlockSize) {
    const double Delta = kTwoPi / static_cast<double>(BlockSize);
    sm2 = std::sin(-2.0 * Delta);
    sm1 = std::sin(-Delta);
    cm2 = std::cos(-2.0 * Delta);
    cm1 = std::cos(-Delta);
    w = 2.0 * cm1;
  }
  TStep First() const { return TStep{cm2, cm1, sm2, sm1}; }
  double NextRe(TStep& t) const {
    const double wr = w * t.ar1 - t.ar2;
    t.ar2 = t.ar1;
    t.ar1 = wr;
    return wr;
  }
  double NextIm(TStep& t) const {
    const double wi = w * t.ai1 - t.ai2;
    t.ai2 = t.ai1;
    t.ai1 = wi;
    return wi;
  }

 private:
  double sm2, sm1, cm2, cm1, w;
};

}  // namespace

// For the power-of-two sizes used, the lowest set bit equals log2 N; for example, 512 gives 9.
int FftBitsNeeded(std::uint16_t N) {
  for (int i = 0; i <= 16; ++i)
    if (N & (1u << i)) return i;
  return 0;
}

std::uint16_t FftReverseBits(std::uint16_t Index, int NumBits) {
  std::uint32_t Rev = 0;
  for (int i = 0; i < NumBits; ++i) {
    Rev = (Rev << 1) | (Index & 1u);
    Index = static_cast<std::uint16_t>(Index >> 1);
  }
  return static_cast<std::uint16_t>(Rev);
}

void FftRadix2A(std::uint16_t N, const TFftArrays& A) {
  BitReversedCopy(N, FftBitsNeeded(N), A);
  double* Re = A.ReOut;
  double* Im = A.ImOut;
  std::uint32_t HalfSize = 1;
  for (std::uint32_t BlockSize = 2; BlockSize <= N; BlockSize <<= 1) {
    const TFftATurn Turn(BlockSize);
    for (std::uint32_t Start = 0; Start < N; Start += BlockSize) {
      TFftATurn::TStep t = Turn.First();
      for (std::uint32_t n = 0; n < HalfSize; ++n) {
        const double wr = Turn.NextRe(t);
        const double wi = Turn.NextIm(t);
        Butterfly(Re, Im, Start + n, Start + n + HalfSize, wr, wi);
      }
    }
    HalfSize = BlockSize;
  }
}

// Runs the same recurrence steps as each block of FftRadix2A. Wr and Wi need BlockSize / 2 entries
// each.
void FftRadix2ATwiddles(std::uint32_t BlockSize, double* Wr, double* Wi) {
  const TFftATurn Turn(BlockSize);
  TFftATurn::TStep t = Turn.First();
  for (std::uint32_t n = 0; n < BlockSize / 2; ++n) {
    Wr[n] = Turn.NextRe(t);
    Wi[n] = Turn.NextIm(t);
  }
}

void FftRadix2B(bool Inverse, std::uint16_t N, const TFftArrays& A) {
  BitReversedCopy(N, FftBitsNeeded(N), A);
  RotationStages(Inverse, N, &A, nullptr);
  // The forward pass stays unscaled; only the inverse divides by N, once all stages are done.
  if (Inverse) {
    const double Div = static_cast<double>(N);
    for (std::uint32_t i = 0; i < N; ++i) {
      A.ReOut[i] = A.ReOut[i] / Div;
      A.ImOut[i] = A.ImOut[i] / Div;
    }
  }
}

void FftRadix2Pair(std::uint16_t N, const TFftArrays* Set1, const TFftArrays* Set2) {
  const int NumBits = FftBitsNeeded(N);
  if (Set1) BitReversedCopy(N, NumBits, *Set1);
  if (Set2) BitReversedCopy(N, NumBits, *Set2);
  RotationStages(false, N, Set1, Set2);
}
