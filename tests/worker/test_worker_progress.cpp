// When workers report and test Esc, how a saturating store counts clips, and the texts of the
// status display.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WorkerProgress.h"

namespace {

// Each kind has its own interval and Esc rule. Points fall on every multiple of the interval,
// including 0, and never between multiples.
TEST(WorkerSchedule, PointsAndEscTestsOfEachKind) {
  struct Row {
    const char* name;
    TProgressSchedule s;
    Int64 interval;
    bool esc;
  } rows[] = {
      {"equalizer preview", TProgressSchedule::EqualizerBlocks(true), 50, true},
      {"equalizer apply", TProgressSchedule::EqualizerBlocks(false), 1000, true},
      {"effect preview", TProgressSchedule::EffectFrames(true), 4000, false},
      {"effect apply", TProgressSchedule::EffectFrames(false), 4000, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.s.Interval(), r.interval);
    EXPECT_EQ(r.s.TestsEsc(), r.esc);
    EXPECT_TRUE(r.s.IsPoint(0));  // a worker counting from 0 reports after its first unit
    EXPECT_FALSE(r.s.IsPoint(r.interval - 1));
    EXPECT_TRUE(r.s.IsPoint(r.interval));
    EXPECT_FALSE(r.s.IsPoint(r.interval + 1));
    EXPECT_TRUE(r.s.IsPoint(3 * r.interval));
  }
  // With a zero interval, no position is a point, not even 0.
  EXPECT_FALSE(TProgressSchedule(0, false, true).IsPoint(0));  // no interval, no points
}

// One-byte stores are offset by 128, so 127 is stored as 255 and -128 as 0. Wider stores are
// little-endian two's complement. A value outside the range is stored at the nearest limit and
// counts as a clip on its channel.
TEST(WorkerClips, SaturatingStoresCountPerChannelAndMarkRed) {
  struct Row {
    int bytes;
    Int64 value;
    std::vector<std::uint8_t> stored;
    bool clipped;
  } rows[] = {
      {1, 127, {255}, false},
      {1, 128, {255}, true},
      {1, -128, {0}, false},
      {1, -129, {0}, true},
      {2, 32767, {0xFF, 0x7F}, false},
      {2, 32768, {0xFF, 0x7F}, true},
      {2, -32769, {0x00, 0x80}, true},
      {3, 8388607, {0xFF, 0xFF, 0x7F}, false},
      {3, -8388609, {0x00, 0x00, 0x80}, true},
      {3, -1, {0xFF, 0xFF, 0xFF}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    // Counts start at 5 so that one added clip shows as 6. Channel 5 is a neighbour that must stay
    // untouched.
    Cardinal counts[kWorkerChannels] = {5, 5, 5, 5, 5, 5, 5, 5};
    bool red[kWorkerChannels] = {};
    TClipTally tally{counts, red};
    // The output is prefilled with 0xAA, so every byte of the stored width must be written.
    std::uint8_t out[3] = {0xAA, 0xAA, 0xAA};
    StoreCountingClips(out, r.bytes, r.value, tally, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + r.bytes), r.stored);
    EXPECT_EQ(counts[6], r.clipped ? 6u : 5u);
    EXPECT_EQ(red[6], r.clipped);
    EXPECT_EQ(counts[5], 5u);
    EXPECT_FALSE(red[5]);
  }
}

// A count of 0xFFFFFFFF wraps to 0 on the next clip, yet the channel is still marked red.
TEST(WorkerClips, CountsWrapAsThirtyTwoBitCounters) {
  Cardinal counts[kWorkerChannels] = {0xFFFFFFFFu};
  bool red[kWorkerChannels] = {};
  TClipTally tally{counts, red};
  tally.Clip(0);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_TRUE(red[0]);
}

// The progress text is the prefix followed by Smp, unless DoPrev replaces it with the playing
// text. Clip counts print as full unsigned 32-bit numbers.
TEST(WorkerTexts, ProgressAndCounts) {
  TWorkerStatus s;
  s.Prefix = "Processing Frame: ";
  s.Smp = 1000;
  EXPECT_EQ(WorkerProgressText(s), "Processing Frame: 1000");
  s.DoPrev = true;
  EXPECT_EQ(WorkerProgressText(s), "Playing.....");
  EXPECT_EQ(WorkerClipText(4294967295u), "4294967295");
  EXPECT_EQ(WorkerClipText(0), "0");
}

}  // namespace
