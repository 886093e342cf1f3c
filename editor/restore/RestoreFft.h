// The radix-2 decimation-in-time FFT of the spectral tools, in three forms that differ only in
// how the twiddles are generated (their results differ in the last bits, so every user keeps
// its own form). No window, no scaling except form B's inverse; the input arrays are only
// read and the outputs are overwritten, in natural order. Everything is double precision and
// relies on -ffp-contract=off. Sizes are powers of two from 2 to 16,384; nothing allocates.
#pragma once
#include <cmath>
#include <cstdint>

// Position of the lowest set bit of N (bit 0 upward), 0 when none is set.
int FftBitsNeeded(std::uint16_t N);
// The lowest NumBits bits of Index in reverse order.
std::uint16_t FftReverseBits(std::uint16_t Index, int NumBits);

// One array set: input real/imaginary (read), output real/imaginary (written), N entries each.
struct TFftArrays {
  const double* ReIn;
  const double* ImIn;
  double* ReOut;
  double* ImOut;
};

// Form A: three-term recurrence turning by +2 pi / BlockSize, so the result is the complex
// conjugate of the usual forward spectrum (its users read magnitudes only).
void FftRadix2A(std::uint16_t N, const TFftArrays& A);
// Form A's BlockSize / 2 twiddles of the stage of BlockSize, in the order of a block's
// butterflies (every block of a stage uses the same ones).
void FftRadix2ATwiddles(std::uint32_t BlockSize, double* Wr, double* Wi);

// Form B: rotation recurrence; forward, or inverse with 1/N scaling.
void FftRadix2B(bool Inverse, std::uint16_t N, const TFftArrays& A);

// Form C: form B's forward recurrence over one or two array sets in one pass; a null set
// takes no part.
void FftRadix2Pair(std::uint16_t N, const TFftArrays* Set1, const TFftArrays* Set2);

// Magnitude of bin K of an output: sqrt(Re^2 + Im^2).
inline double FftMagnitude(const double* Re, const double* Im, int K) {
  return std::sqrt(Re[K] * Re[K] + Im[K] * Im[K]);
}
