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

// The sections run one after the other over the frames (a fixed stage order);
// each keeps its four coefficients and two carried outputs on the x87 stack, so the loop
// is bound by the latency of its own recurrence. Two frames a pass let the carried
// outputs swap roles instead of moving, which saves the stack shuffles of a plain loop
// (about a quarter of its time). Filtering two channels of a band in one loop was slower:
// their eight coefficients and carried values leave no register for the sums, and the
// 80-bit spills cost more than the overlap gains.
void EqLowPass(const Integer* x, int n, const TEqBandCoefs& C, Extended* y, Integer* L) {
  const Extended b0 = C.LPb0, b1 = C.LPb1, a1 = C.LPa1, a2 = C.LPa2;
  Extended y2 = y[0], y1 = y[1];
  int i = 0;
  // The fixed order of the five steps; each product and sum rounds to 64 bits.
  for (; i + 1 < n; i += 2) {
    Extended lp = x[i] * b0;
    lp = lp + x[i - 1] * b1;
    lp = lp + x[i - 2] * b0;
    lp = lp + a1 * y1;
    y2 = lp + a2 * y2;  // the newer output now
    L[i] = EqRoundExt(y2);
    lp = x[i + 1] * b0;
    lp = lp + x[i] * b1;
    lp = lp + x[i - 1] * b0;
    lp = lp + a1 * y2;
    y1 = lp + a2 * y1;
    L[i + 1] = EqRoundExt(y1);
  }
  if (i < n) {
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

// out may be L - 2 (the band output written over the low-pass values it no longer needs):
// every output is stored after the three values it reads.
void EqHighPass(const Integer* L, int n, const TEqBandCoefs& C, Single gain, Extended* z, Integer* out) {
  const Extended b0 = C.HPb0, b1 = C.HPb1, a1 = C.HPa1, a2 = C.HPa2;
  // A single converts to extended exactly; the product rounds before the integer.
  const Extended g = gain;
  Extended z2 = z[0], z1 = z[1];
  int i = 0;
  for (; i + 1 < n; i += 2) {
    Extended hp = L[i] * b0;
    hp = hp + L[i - 1] * b1;
    hp = hp + L[i - 2] * b0;
    hp = hp + a1 * z1;
    z2 = hp + a2 * z2;
    out[i] = EqRoundExt(z2 * g);
    hp = L[i + 1] * b0;
    hp = hp + L[i] * b1;
    hp = hp + L[i - 1] * b0;
    hp = hp + a1 * z2;
    z1 = hp + a2 * z1;
    out[i + 1] = EqRoundExt(z1 * g);
  }
  if (i < n) {
    Extended hp = L[i] * b0;
    hp = hp + L[i - 1] * b1;
    hp = hp + L[i - 2] * b0;
    hp = hp + a1 * z1;
    hp = hp + a2 * z2;
    z2 = z1;
    z1 = hp;
    out[i] = EqRoundExt(hp * g);
  }
  z[0] = z2;
  z[1] = z1;
}

void EqSumBands(const Integer* band, int bands, int bandStride, int n, Single G, Integer* out) {
  const Extended g = G;
  // The 32-bit integer sums (wrapping as 32-bit adds do) a stretch at a time, band
  // by band, so the adds run as vectors; then the gain and the rounding per frame.
  constexpr int kPiece = 256;
  std::uint32_t s[kPiece];
  for (int from = 0; from < n; from += kPiece) {
    const int m = n - from < kPiece ? n - from : kPiece;
    const Integer* row = band + from;
    for (int i = 0; i < m; ++i) s[i] = static_cast<std::uint32_t>(row[i]);
    for (int k = 1; k < bands; ++k) {
      row += bandStride;
      for (int i = 0; i < m; ++i) s[i] += static_cast<std::uint32_t>(row[i]);
    }
    for (int i = 0; i < m; ++i)
      out[from + i] = EqRoundExt(static_cast<Extended>(static_cast<Integer>(s[i])) * g);
  }
}
