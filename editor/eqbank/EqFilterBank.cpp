#include "EqFilterBank.h"

TEq15State& EQ15FilterState() {
  static TEq15State state{};
  return state;
}
TEq7State& EQ7FilterState() {
  static TEq7State state{};
  return state;
}
TEq3State& EQ3FilterState() {
  static TEq3State state{};
  return state;
}

// The sections run one after the other over the frames (the designed stage order);
// each keeps its four coefficients and two carried outputs in registers, so the loop
// is bound by the latency of its own recurrence only.
void EqLowPass(const Integer* x, int n, const TEqBandCoefs& C, Extended* y, Integer* L) {
  const Extended b0 = C.LPb0, b1 = C.LPb1, a1 = C.LPa1, a2 = C.LPa2;
  Extended y2 = y[0], y1 = y[1];
  for (int i = 0; i < n; ++i) {
    // The designed order of the five steps; each product and sum rounds to 64 bits.
    Extended lp = x[i] * b0;
    lp = lp + x[i - 1] * b1;
    lp = lp + x[i - 2] * b0;
    lp = lp + a1 * y1;
    lp = lp + a2 * y2;
    y2 = y1;
    y1 = lp;
    L[i] = EqRoundExt(lp);
  }
  y[0] = y2;
  y[1] = y1;
}

void EqHighPass(const Integer* L, int n, const TEqBandCoefs& C, Single gain, Extended* z, Integer* out) {
  const Extended b0 = C.HPb0, b1 = C.HPb1, a1 = C.HPa1, a2 = C.HPa2;
  Extended z2 = z[0], z1 = z[1];
  for (int i = 0; i < n; ++i) {
    Extended hp = L[i] * b0;
    hp = hp + L[i - 1] * b1;
    hp = hp + L[i - 2] * b0;
    hp = hp + a1 * z1;
    hp = hp + a2 * z2;
    z2 = z1;
    z1 = hp;
    // A single converts to extended exactly; the product rounds before the integer.
    out[i] = EqRoundExt(hp * static_cast<Extended>(gain));
  }
  z[0] = z2;
  z[1] = z1;
}

void EqSumBands(const Integer* band, int bands, int bandStride, int n, Single G, Integer* out) {
  const Extended g = G;
  for (int i = 0; i < n; ++i) {
    std::uint32_t s = 0;  // 32-bit integer sum; wraps as the designed adds do
    for (int k = 0; k < bands; ++k) s += static_cast<std::uint32_t>(band[k * bandStride + i]);
    out[i] = EqRoundExt(static_cast<Extended>(static_cast<Integer>(s)) * g);
  }
}
