// Coefficient records of the three equalizer banks (15, 7 and 5 filter bands), one set
// per sample rate: 0 = 44,100 Hz, 1 = 48,000 Hz, 2 = 96,000 Hz. The values are generated
// by tools/eqgen at high precision; the table is constant and read by any thread.
#pragma once
#include "SysTypes.h"

// One filter band: a low-pass section at the band's upper edge feeding a high-pass
// section at its lower edge. The third feed-forward coefficient of each section equals
// its b0; the feedback coefficients carry the sign with which they are added.
struct TEqBandCoefs {
  Extended LPb0, LPb1, LPa1, LPa2;
  Extended HPb0, HPb1, HPa1, HPa2;
};

constexpr int kEqRateSets = 3;

extern const TEqBandCoefs EqCoefs15[kEqRateSets][15];
extern const TEqBandCoefs EqCoefs7[kEqRateSets][7];
extern const TEqBandCoefs EqCoefs3[kEqRateSets][5];  // the 3-band equalizer drives five bands
