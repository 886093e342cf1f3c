// The coefficient records against the check records and held values, and the
// properties every record has: unit gain where it passes, half power at its band edge.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "EqCoeffTables.h"
#include "EqReferenceVectors.h"

namespace {

struct TUnitTable {
  const char* name;
  int bands;
  const TEqBandCoefs* sets;  // kEqRateSets x bands
  std::vector<int> edges;
};

const std::vector<TUnitTable>& Units() {
  static const std::vector<TUnitTable> units = {
      {"15 bands",
       15,
       &EqCoefs15[0][0],
       {20, 45, 73, 120, 190, 303, 488, 800, 1250, 1900, 2900, 4350, 6500, 9900, 15000, 21000}},
      {"7 bands", 7, &EqCoefs7[0][0], {20, 95, 257, 687, 1650, 3800, 8650, 21000}},
      {"5 bands", 5, &EqCoefs3[0][0], {20, 160, 625, 2500, 8000, 21000}},
  };
  return units;
}

const TEqBandCoefs& Rec(const TUnitTable& u, int set, int band) { return u.sets[set * u.bands + (band - 1)]; }

constexpr int kRates[kEqRateSets] = {44100, 48000, 96000};

void ExpectRecord(const TEqBandCoefs& r, const Extended (&v)[8]) {
  EXPECT_EQ(r.LPb0, v[0]);
  EXPECT_EQ(r.LPb1, v[1]);
  EXPECT_EQ(r.LPa1, v[2]);
  EXPECT_EQ(r.LPa2, v[3]);
  EXPECT_EQ(r.HPb0, v[4]);
  EXPECT_EQ(r.HPb1, v[5]);
  EXPECT_EQ(r.HPa1, v[6]);
  EXPECT_EQ(r.HPa2, v[7]);
}

TEST(EqCoeffs, CheckRecordsAreHeldExactly) {
  ExpectRecord(EqCoefs15[0][0],
               {0.00001000984951348L, 0.00002001969902696L, 1.99113148819485778L, -0.99117152759291169L,
                0.99798781799713439L, -1.99597563599426878L, 1.99597149470360250L, -0.99597977728493506L});
  ExpectRecord(EqCoefs15[0][14],
               {0.89953836854082374L, 1.79907673708164748L, -1.78874983104527513L, -0.80940364311801983L,
                0.14361955640618825L, -0.28723911281237650L, -0.68614160765973923L, -0.26061983328449223L});
  ExpectRecord(EqCoefs7[1][3],
               {0.00990088470485913L, 0.01980176940971826L, 1.70218719699665458L, -0.74179073581609111L,
                0.93837044029094361L, -1.87674088058188721L, 1.87285742780369435L, -0.88062433336008008L});
}

// The compiler's reading of the decimal literals against the nearest extended values
// worked out at high precision.
TEST(EqCoeffs, LiteralsAreTheNearestExtendedValues) {
  const TEqBandCoefs* recs[3] = {&EqCoefs15[0][0], &EqCoefs15[0][14], &EqCoefs7[1][3]};
  for (int i = 0; i < 3; ++i) {
    const TEqBandCoefs& r = *recs[i];
    const Extended got[8] = {r.LPb0, r.LPb1, r.LPa1, r.LPa2, r.HPb0, r.HPb1, r.HPa1, r.HPa2};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(got[f], eqref::kCheckRecords[i][f]) << i << " field " << f;
  }
}

TEST(EqCoeffs, ValuesHeldOneUnitAwayFromTheRounding) {
  EXPECT_EQ(EqCoefs15[0][9].LPa1, 1.43606484093278512L);
  EXPECT_EQ(EqCoefs15[0][11].HPa2, -0.41871519150164262L);
  EXPECT_EQ(EqCoefs15[1][11].HPb1, -1.33220737137925740L);
  EXPECT_EQ(EqCoefs15[1][13].LPb0, 0.41650540904441506L);
  EXPECT_EQ(EqCoefs15[1][14].HPa2, -0.21713222524724724L);
  EXPECT_EQ(EqCoefs15[2][11].HPb0, 0.81725435566250312L);
  EXPECT_EQ(EqCoefs15[2][14].LPa1, 0.24413115164680405L);
  EXPECT_EQ(EqCoefs7[2][6].LPa1, 0.24413115164680405L);
  EXPECT_EQ(EqCoefs3[2][4].LPa1, 0.24413115164680405L);
}

// The held values are exact multiples of 10^-17, so the gains at 0 Hz and at half the
// sample rate come out within one unit; the extended evaluation adds well under 10^-18.
TEST(EqCoeffs, EveryRecordHasUnitGainWhereItPasses) {
  const Extended tol = 1.05e-17L;
  for (const TUnitTable& u : Units())
    for (int s = 0; s < kEqRateSets; ++s)
      for (int b = 1; b <= u.bands; ++b) {
        SCOPED_TRACE(testing::Message() << u.name << " set " << s << " band " << b);
        const TEqBandCoefs& r = Rec(u, s, b);
        EXPECT_LE(std::fabs(r.LPb1 - 2 * r.LPb0), tol);
        EXPECT_LE(std::fabs((2 * r.LPb0 + r.LPb1) - (1 - r.LPa1 - r.LPa2)), tol);
        EXPECT_LE(std::fabs(2 * r.LPb0 - r.LPb1), tol);
        EXPECT_LE(std::fabs(r.HPb1 + 2 * r.HPb0), tol);
        EXPECT_LE(std::fabs((2 * r.HPb0 - r.HPb1) - (1 + r.HPa1 - r.HPa2)), tol);
        EXPECT_LT(r.LPa2, 0);
        EXPECT_LT(r.HPa2, 0);
      }
}

// |H| of one section at frequency f, relative to its gain where it passes.
long double SectionMagnitude(Extended b0, Extended b1, Extended a1, Extended a2, double f, int fs) {
  using C = std::complex<long double>;
  const long double w = 2 * 3.14159265358979323846264338327950288L * f / fs;
  const C z1 = std::polar(1.0L, -w), z2 = z1 * z1;
  return std::abs((b0 + b1 * z1 + b0 * z2) / (1.0L - a1 * z1 - a2 * z2));
}

TEST(EqCoeffs, EverySectionIsHalfPowerAtItsEdge) {
  const long double half = 0.70728360208706929172L;
  for (const TUnitTable& u : Units())
    for (int s = 0; s < kEqRateSets; ++s)
      for (int b = 1; b <= u.bands; ++b) {
        SCOPED_TRACE(testing::Message() << u.name << " set " << s << " band " << b);
        const TEqBandCoefs& r = Rec(u, s, b);
        const double lo = u.edges[b - 1], hi = u.edges[b];
        EXPECT_NEAR(SectionMagnitude(r.LPb0, r.LPb1, r.LPa1, r.LPa2, hi, kRates[s]), half, 1e-9L);
        EXPECT_NEAR(SectionMagnitude(r.HPb0, r.HPb1, r.HPa1, r.HPa2, lo, kRates[s]), half, 1e-9L);
        // The passband peak stands 1/0.99975 above the gain where the section passes.
        EXPECT_LE(SectionMagnitude(r.LPb0, r.LPb1, r.LPa1, r.LPa2, hi / 2, kRates[s]),
                  1.00025006251562891L + 1e-9L);
      }
}

TEST(EqCoeffs, SharedEdgesGiveIdenticalHalvesInTheThreeUnits) {
  for (int s = 0; s < kEqRateSets; ++s) {
    SCOPED_TRACE(s);
    const TEqBandCoefs& lo15 = EqCoefs15[s][0];
    const TEqBandCoefs& top15 = EqCoefs15[s][14];
    for (const TEqBandCoefs* lo : {&EqCoefs7[s][0], &EqCoefs3[s][0]}) {
      EXPECT_EQ(lo->HPb0, lo15.HPb0);
      EXPECT_EQ(lo->HPb1, lo15.HPb1);
      EXPECT_EQ(lo->HPa1, lo15.HPa1);
      EXPECT_EQ(lo->HPa2, lo15.HPa2);
    }
    for (const TEqBandCoefs* top : {&EqCoefs7[s][6], &EqCoefs3[s][4]}) {
      EXPECT_EQ(top->LPb0, top15.LPb0);
      EXPECT_EQ(top->LPb1, top15.LPb1);
      EXPECT_EQ(top->LPa1, top15.LPa1);
      EXPECT_EQ(top->LPa2, top15.LPa2);
    }
  }
  // 21,000 Hz lies above a quarter of 44,100 Hz but below a quarter of 96,000 Hz.
  EXPECT_EQ(EqCoefs15[0][14].LPa1, -1.78874983104527513L);
  EXPECT_GT(EqCoefs15[2][14].LPa1, 0);
}

// Adjacent bands meet at their shared edge: the lower band's low-pass and the upper
// band's high-pass both stand at half power there.
TEST(EqCoeffs, AdjacentBandsMeetAtTheirSharedEdge) {
  for (const TUnitTable& u : Units())
    for (int s = 0; s < kEqRateSets; ++s)
      for (int b = 1; b < u.bands; ++b) {
        const TEqBandCoefs& lower = Rec(u, s, b);
        const TEqBandCoefs& upper = Rec(u, s, b + 1);
        const double edge = u.edges[b];
        EXPECT_NEAR(SectionMagnitude(lower.LPb0, lower.LPb1, lower.LPa1, lower.LPa2, edge, kRates[s]),
                    SectionMagnitude(upper.HPb0, upper.HPb1, upper.HPa1, upper.HPa2, edge, kRates[s]), 1e-9L)
            << u.name << " set " << s << " edge " << edge;
      }
}

}  // namespace
