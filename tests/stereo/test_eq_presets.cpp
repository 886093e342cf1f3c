// The preset record: bytes, link, widening, names and the duplicate test.
#include <gtest/gtest.h>

#include "EqPresetRecord.h"

namespace {

TEST(EqPresets, RecordBytesAndLink) {
  EXPECT_EQ(kEq15Presets.RecordSize(), 24);
  EXPECT_EQ(kEq7Presets.RecordSize(), 16);
  EXPECT_EQ(kEq3Presets.RecordSize(), 12);
  EXPECT_EQ(EqPresetDefaults(kEq3Presets), std::vector<Byte>(12, 15));

  const int bands[3] = {-15, 0, 15};  // +15, 0, -15 dB
  const int chans[8] = {0, 1, 2, 3, 4, 5, 6, -7};
  EXPECT_EQ(EqPresetBuild(kEq3Presets, bands, chans, true),
            (std::vector<Byte>{30, 15, 0, 15, 14, 13, 12, 11, 10, 9, 22, 240}));
  EXPECT_EQ(EqPresetBuild(kEq3Presets, bands, chans, false).back(), 15);

  struct Row {
    Byte gain;
    int position;
  } gains[] = {{0, 15}, {15, 0}, {30, -15}, {31, -15}, {255, -15}};
  struct Link {
    Byte byte;
    bool linked;
  } links[] = {{240, true}, {16, true}, {15, false}, {0, false}, {0x80, true}};
  for (const Row& g : gains)
    for (const Link& l : links) {
      std::vector<Byte> rec(12, g.gain);
      rec[11] = l.byte;
      int b[3], c[8];
      bool linked = !l.linked;
      EqPresetLoad(kEq3Presets, rec, b, c, linked);
      EXPECT_EQ(b[0], g.position);
      EXPECT_EQ(c[7], g.position);
      EXPECT_EQ(linked, l.linked) << int(l.byte);
    }
}

TEST(EqPresets, ShortRecordsWiden) {
  // 15 bands and channels 1 and 2, no link byte: channels 3 to 8 copy channel 1.
  std::vector<Byte> stored(17, 20);
  stored[15] = 3;
  stored[16] = 9;
  std::vector<Byte> want(24, 20);
  want[15] = 3;
  want[16] = 9;
  for (int c = 17; c < 23; ++c) want[c] = 3;
  want[23] = 15;
  EXPECT_EQ(EqPresetWiden(kEq15Presets, stored), want);

  struct Row {
    const TEqPresetKind* kind;
    std::vector<Byte> stored, widened;
  } rows[] = {
      {&kEq3Presets, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 4, 4, 4, 4, 4, 4, 15}},
      {&kEq7Presets, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 8, 8, 8, 8, 8, 15}},
      // Shorter than the bands and one channel: what is absent is 15.
      {&kEq3Presets, {1, 2}, {1, 2, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}},
      {&kEq3Presets, {}, std::vector<Byte>(12, 15)},
      {&kEq3Presets, {1, 2, 3, 4}, {1, 2, 3, 4, 15, 4, 4, 4, 4, 4, 4, 15}},
      // At the threshold and above nothing is copied; a longer value is cut.
      {&kEq3Presets, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 15, 15, 15, 15, 15, 15}},
      {&kEq3Presets, std::vector<Byte>(14, 7), std::vector<Byte>(12, 7)},
  };
  for (const Row& r : rows) EXPECT_EQ(EqPresetWiden(*r.kind, r.stored), r.widened) << r.stored.size();
}

TEST(EqPresets, NamesArePaddedAndComparedInAsciiUpperCase) {
  EXPECT_EQ(EqPresetPadName("ab"), "ab______");
  EXPECT_EQ(EqPresetPadName("Rock1234"), "Rock1234");
  EXPECT_EQ(EqPresetPadName("K\xC3\xB6ln"), "K\xC3\xB6ln____");  // four letters
  EXPECT_FALSE(EqPresetNameValid(""));
  EXPECT_FALSE(EqPresetNameValid(" rock"));
  EXPECT_TRUE(EqPresetNameValid("rock "));

  const std::vector<String> listed = {"Defaults", "Rock____", "K\xC3\xB6ln____"};
  EXPECT_TRUE(EqPresetIsDuplicate(EqPresetPadName("rOCK"), listed));
  EXPECT_TRUE(EqPresetIsDuplicate("DEFAULTS", listed));
  EXPECT_FALSE(EqPresetIsDuplicate(EqPresetPadName("rock_1"), listed));
  // Only a to z change case: a non-ASCII letter in another case is another name.
  EXPECT_FALSE(EqPresetIsDuplicate(EqPresetPadName("K\xC3\x96ln"), listed));
  EXPECT_TRUE(EqPresetIsDuplicate(EqPresetPadName("k\xC3\xB6LN"), listed));
}

}  // namespace
