// The band-split filter bank of the equalizer workers: per channel, every band is a
// low-pass section whose rounded output feeds a high-pass section; the gained band
// outputs are summed as integers and the sum is weighted by the channel gain.
// Arithmetic is x87 80-bit extended with rounding to nearest, ties to even, at exactly
// three points per band and frame; nothing here may be reordered or contracted.
#pragma once
#include <cmath>
#include <cstdint>

#include "EqCoeffTables.h"
#include "SysTypes.h"

constexpr int kEqChannels = 8;
constexpr int kEqBlockFrames = 16;

// Nearest integer, ties to even (the default rounding mode), formed as a 64-bit integer
// whose low 32 bits are the result.
inline Integer EqRoundExt(Extended v) {
  return static_cast<Integer>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::llrint(v))));
}

// Filter state of one worker class. It starts at zero, is never freed and carries the
// filters from one run to the next. Per band only the two carried elements of the
// 18-element arrays are kept (y[t-2], y[t-1] order: element 1 is the later).
template <int Bands>
struct TEqFilterState {
  static constexpr int kBands = Bands;
  Integer EqInSmpls[kEqChannels][2 + kEqBlockFrames];  // 0..1 carried, 2..17 the block
  Integer EqInCarry[kEqChannels][2];                   // last two inputs of the last full block
  Extended EqLPOut[kEqChannels][Bands][2];             // low-pass outputs, full precision
  Integer EqLPIntCarry[kEqChannels][Bands][2];         // rounded low-pass outputs
  Extended EqHPOut[kEqChannels][Bands][2];             // high-pass outputs before the band gain
  Integer EqChOut[kEqChannels][kEqBlockFrames];        // the block's channel outputs
};

using TEq15State = TEqFilterState<15>;
using TEq7State = TEqFilterState<7>;
using TEq3State = TEqFilterState<5>;

// The one state of each worker class, shared by its successive workers.
TEq15State& EQ15FilterState();
TEq7State& EQ7FilterState();
TEq3State& EQ3FilterState();

// The coefficient set sr (0..2) of a bank size, band 1 first.
template <int Bands>
const TEqBandCoefs* EqCoefSet(Integer sr);
template <>
inline const TEqBandCoefs* EqCoefSet<15>(Integer sr) {
  return EqCoefs15[sr];
}
template <>
inline const TEqBandCoefs* EqCoefSet<7>(Integer sr) {
  return EqCoefs7[sr];
}
template <>
inline const TEqBandCoefs* EqCoefSet<5>(Integer sr) {
  return EqCoefs3[sr];
}

// The two sections of a band, each run over n frames of one channel. x (and L) point
// at the first frame's value, with [-2] and [-1] the two values before it.
// Low-pass: y holds the carried outputs (element 1 the later) and is left updated; L
// receives the n rounded outputs, the high-pass section's input.
void EqLowPass(const Integer* x, int n, const TEqBandCoefs& C, Extended* y, Integer* L);
// High-pass on the rounded low-pass outputs: z carried likewise; out receives the n
// outputs times the band gain, rounded.
void EqHighPass(const Integer* L, int n, const TEqBandCoefs& C, Single gain, Extended* z, Integer* out);

// Band sum and channel gain for n frames: out[i] = round(sum over bands of band[k][i] * G),
// the sum taken as 32-bit integers. bandStride is the distance between two bands' rows.
void EqSumBands(const Integer* band, int bands, int bandStride, int n, Single G, Integer* out);

// Clears the carried filter elements of channel c (the cleared start of a run's first block).
template <int Bands>
void EqClearChannelFilters(TEqFilterState<Bands>& st, int c) {
  for (int k = 0; k < Bands; ++k) {
    st.EqLPOut[c][k][0] = st.EqLPOut[c][k][1] = 0;
    st.EqHPOut[c][k][0] = st.EqHPOut[c][k][1] = 0;
    st.EqLPIntCarry[c][k][0] = st.EqLPIntCarry[c][k][1] = 0;
  }
}

// One block of the bank for channel c: EqInSmpls[c] (with its carried elements) in,
// EqChOut[c] out. clearStart gives the cleared start of a run's first block.
template <int Bands>
void EqBankBlock(TEqFilterState<Bands>& st, const TEqBandCoefs* set, int c, const Single* gains,
                 Single chGain, bool clearStart) {
  if (clearStart) EqClearChannelFilters(st, c);
  Integer band[Bands][kEqBlockFrames];
  for (int k = 0; k < Bands; ++k) {
    Integer L[2 + kEqBlockFrames];
    L[0] = st.EqLPIntCarry[c][k][0];
    L[1] = st.EqLPIntCarry[c][k][1];
    EqLowPass(&st.EqInSmpls[c][2], kEqBlockFrames, set[k], st.EqLPOut[c][k], L + 2);
    EqHighPass(L + 2, kEqBlockFrames, set[k], gains[k], st.EqHPOut[c][k], band[k]);
    st.EqLPIntCarry[c][k][0] = L[kEqBlockFrames];
    st.EqLPIntCarry[c][k][1] = L[kEqBlockFrames + 1];
  }
  EqSumBands(&band[0][0], Bands, kEqBlockFrames, kEqBlockFrames, chGain, st.EqChOut[c]);
}
