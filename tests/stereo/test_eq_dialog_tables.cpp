// The equalizer dialogs' gain table, slider convention, 3-band rule, coefficient set and
// the stored warning and priority word.
#include <gtest/gtest.h>

#include <cmath>

#include "EqDialogTables.h"

namespace {

TEST(EqDialogTables, GainTableIsTenToTheDbOverTwentyTruncatedToThreeDecimals) {
  const float expected[31] = {0.177f, 0.199f, 0.223f, 0.251f, 0.281f, 0.316f, 0.354f, 0.398f,
                              0.446f, 0.501f, 0.562f, 0.630f, 0.707f, 0.794f, 0.891f, 1.000f,
                              1.122f, 1.258f, 1.412f, 1.584f, 1.778f, 1.995f, 2.238f, 2.511f,
                              2.818f, 3.162f, 3.548f, 3.981f, 4.466f, 5.011f, 5.623f};
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(EqGainTable[i], expected[i]) << i;
    // The rule itself, in thousandths: floor(1000 x 10^((i - 15) / 20)).
    const long milli = static_cast<long>(std::floor(1000.0L * std::pow(10.0L, (i - 15) / 20.0L)));
    EXPECT_EQ(EqGainTable[i], static_cast<float>(milli / 1000.0L)) << i;
  }
  struct Row {
    int position;
    float gain;
  } ends[] = {{-15, 5.623f}, {0, 1.0f}, {15, 0.177f}, {-16, 5.623f}, {16, 0.177f}};
  for (const Row& r : ends) EXPECT_EQ(EqSliderGain(r.position), r.gain) << r.position;
}

TEST(EqDialogTables, ThreeBandDialogDerivesFiveFilterGains) {
  // Shown dB of LOW, MID, HI and of the five filter bands, as the dialog designs them.
  struct Row {
    int low, mid, hi;
    int five[5];
  } rows[] = {
      {0, 0, 0, {0, 0, 0, 0, 0}},
      {15, 15, 15, {15, 15, 15, 15, 15}},
      {-15, -15, -15, {-15, -15, -15, -15, -15}},
      {15, -15, 15, {15, -1, -15, -1, 15}},
      {-15, 15, -15, {-15, 0, 15, 0, -15}},
      {6, 0, -6, {6, 2, 0, -3, -6}},
      {12, 12, 12, {12, 13, 12, 13, 12}},
      {0, 10, 0, {0, 6, 10, 6, 0}},
      {15, 15, 0, {15, 15, 15, 8, 0}},  // (30 + 30) div 2 x 105 div 100 = 31, kept at 30
  };
  for (const Row& r : rows) {
    int idx[5];
    Eq3FilterIndexes(-r.low, -r.mid, -r.hi, idx);  // a slider's position is the negated dB
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(idx[k] - 15, r.five[k]) << r.low << "," << r.mid << "," << r.hi << " band " << k;
  }
}

TEST(EqDialogTables, CoefficientSetOfARate) {
  EXPECT_EQ(EqThSr(44100), 0);
  EXPECT_EQ(EqThSr(48000), 1);
  EXPECT_EQ(EqThSr(96000), 2);
  EXPECT_EQ(EqThSr(22050), 0);
}

TEST(EqDialogTables, WarnPriorityWord) {
  struct Row {
    Word stored;
    bool showWarn;
    Integer priority;  // from a start of 4, the dialog's own
  } rows[] = {
      {0x0FFF, true, 4},  {0x00FF, true, 3}, {0xF000, false, 5},
      {0x0F00, false, 4}, {0x0001, true, 3}, {0x3300, false, 4},  // an unknown high byte keeps Higher
  };
  for (const Row& r : rows) {
    bool show = !r.showWarn;
    Integer prio = 4;
    Eq15WarnPrtyDecode(r.stored, show, prio);
    EXPECT_EQ(show, r.showWarn) << std::hex << r.stored;
    EXPECT_EQ(prio, r.priority) << std::hex << r.stored;
  }
  EXPECT_EQ(Eq15WarnPrtyEncode(true, 4), 0x0FFF);
  EXPECT_EQ(Eq15WarnPrtyEncode(false, 5), 0xF000);
  EXPECT_EQ(Eq15WarnPrtyEncode(true, 3), 0x00FF);
  EXPECT_EQ(Eq15WarnPrtyEncode(false, 0), 0x0000);
  EXPECT_EQ(Eq15WarnPrtyResetWarning(0xF000), 0xF0FF);
  EXPECT_EQ(kEq15WarnPrtyDefault, 0x0FFF);
}

}  // namespace
