// The merge overlap against an independent x87-rounding reference (merge_reference.py), the
// entry's unit conversions and checks, and the append that leaves the stream unchanged on
// every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FileOpsMerge.h"
#include "WavBuilder.h"

using namespace fileops;

namespace {

// Encodes the samples at 16 bits as one mono buffer, 2 bytes per frame.
std::vector<std::uint8_t> Mono16(const std::vector<std::int32_t>& v) { return kvtest::EncodeSamples(v, 16); }

// The signs alternate and the magnitude falls by 677 per frame, from 30000 down to 889 at k = 43.
std::vector<std::int32_t> RefA() {
  std::vector<std::int32_t> a;
  for (int k = 0; k < 44; ++k) a.push_back((k % 2 ? -1 : 1) * (30000 - 677 * k));
  return a;
}
// The signs are opposite to RefA and the magnitude grows by 523, plus an offset of 17. At k = 0:
// 30000 + (−1000 + 17) = 29017, the first value of the no-fade row.
std::vector<std::int32_t> RefB() {
  std::vector<std::int32_t> b;
  for (int k = 0; k < 44; ++k) b.push_back((k % 2 ? 1 : -1) * (1000 + 523 * k) + 17);
  return b;
}

}  // namespace

TEST(FileOpsMerge, OverlapOf44AgainstReference) {
  // Rows of merge_reference.py: no fade, fade-out, fade-in, both.
  const std::vector<std::int32_t> want[4] = {
      {29017,  -27783, 26617,  -25383, 24217,  -22983, 21817, -20583, 19417, -18183, 17017,
       -15783, 14617,  -13383, 12217,  -10983, 9817,   -8583, 7417,   -6183, 5017,   -3783,
       2617,   -1383,  217,    1017,   -2183,  3417,   -4583, 5817,   -6983, 8217,   -9383,
       10617,  -11783, 13017,  -14183, 15417,  -16583, 17817, -18983, 20217, -21383, 22617},
      {28350, -26480, 24707, -22897, 21185, -19434, 17782,  -16092, 14500,  -12870, 11339,
       -9769, 8297,   -6788, 5376,   -3927, 2576,   -1187,  -104,   1433,   -2664,  3933,
       -5104, 6312,   -7423, 8571,   -9622, 10710,  -11700, 12728,  -13658, 14626,  -15496,
       16404, -17213, 18061, -18810, 19598, -20287, 21014,  -21643, 22310,  -22879, 23486},
      {29978,  -29255, 28511,  -27739, 26950,  -26131, 25297,  -24429, 23551,  -22635, 21711,
       -20748, 19779,  -18767, 17754,  -16694, 15635,  -14528, 13424,  -12269, 11120,  -9916,
       8723,   -7471,  6233,   -4933,  3649,   -2302,  973,    422,    -1796,  3239,   -4658,
       6150,   -7613,  9153,   -10661, 12249,  -13802, 15438,  -17036, 18720,  -20363, 22095},
      {29311,  -27952, 26601,  -25253, 23918, -22582, 21262, -19938, 18634, -17322, 16033,
       -14734, 13459,  -12172, 10913,  -9638, 8394,   -7132, 5903,   -4653, 3439,   -2200,
       1002,   224,    -1407,  2621,   -3790, 4991,   -6144, 7333,   -8471, 9648,   -10771,
       11937,  -13043, 14197,  -15288, 16430, -17506, 18635, -19696, 20813, -21859, 22964},
  };
  // Bit 0 of mode fades a out and bit 1 fades b in; the mix then adds b into a in place.
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    auto a = Mono16(RefA());
    auto b = Mono16(RefB());
    if (mode & 1) FadeOverlap(a.data(), 44, 2, M16, false);
    if (mode & 2) FadeOverlap(b.data(), 44, 2, M16, true);
    MixOverlap(a.data(), b.data(), 44, 2, M16);
    EXPECT_EQ(kvtest::DecodeSamples(a.data(), a.size(), 16), want[mode]);
  }
}

TEST(FileOpsMerge, EightBitHalfGainAndClampedMix) {
  // U = 1: q = 0.5, so the fade-in's only gain is exactly 0.5; 255 (127) x 0.5 = 63.5 -> 64.
  std::uint8_t b8[2] = {255, 0};  // stereo 8-bit: 127 and -128
  // The 8-bit stored value 255 is 127 and 0 is −128. Halved, 127 gives 63.5, which becomes 64 and
  // is stored as 192; −128 gives −64, stored as 64.
  FadeOverlap(b8, 1, 2, S8, true);
  EXPECT_EQ(b8[0], 192);
  EXPECT_EQ(b8[1], 64);  // -64 stored + 128
  std::uint8_t x[2] = {250, 5}, y[2] = {250, 5};
  // 250 stands for 122, and 122 + 122 = 244 clamps to 127, stored as 255. 5 stands for −123, and
  // the sum −246 clamps to −128, stored as 0.
  MixOverlap(x, y, 1, 2, S8);
  EXPECT_EQ(x[0], 255);
  EXPECT_EQ(x[1], 0);
  auto s = kvtest::EncodeSamples({30000, -30000}, 16);
  const auto t = kvtest::EncodeSamples({10000, -10000}, 16);
  MixOverlap(s.data(), t.data(), 1, 4, S16);
  EXPECT_EQ(kvtest::DecodeSamples(s.data(), 4, 16), (std::vector<std::int32_t>{32767, -32768}));
  auto s24 = kvtest::EncodeSamples({8000000, -8000000}, 24);
  const auto t24 = kvtest::EncodeSamples({8000000, -8000000}, 24);
  // 24-bit sums clamp to 8388607 and −8388608.
  MixOverlap(s24.data(), t24.data(), 1, 6, MC24);
  EXPECT_EQ(kvtest::DecodeSamples(s24.data(), 6, 24), (std::vector<std::int32_t>{8388607, -8388608}));
}

TEST(FileOpsMerge, GainsNeverReachZeroOrOne) {
  auto v = Mono16(std::vector<std::int32_t>(3, 32767));
  // The gain steps by 1/(n + 1), so it never reaches 0 or 1. 32767 × 0.5 = 16383.5 becomes 16384
  // and 32767 × 0.25 = 8191.75 becomes 8192.
  FadeOverlap(v.data(), 3, 2, M16, false);  // 3/4, 2/4, 1/4
  EXPECT_EQ(kvtest::DecodeSamples(v.data(), v.size(), 16), (std::vector<std::int32_t>{24575, 16384, 8192}));
  v = Mono16(std::vector<std::int32_t>(3, 32767));
  FadeOverlap(v.data(), 3, 2, M16, true);
  EXPECT_EQ(kvtest::DecodeSamples(v.data(), v.size(), 16), (std::vector<std::int32_t>{8192, 16384, 24575}));
}

TEST(FileOpsMerge, UnitConversions) {
  EXPECT_EQ(FramesToMs(44100, 44100), 1000u);
  EXPECT_EQ(FramesToMs(20, 44100), 0u);  // round(0.45...)
  EXPECT_EQ(FramesToMs(30, 44100), 1u);  // round(0.68...)
  EXPECT_EQ(FramesToMs(22, 44000), 0u);  // 0.5 -> even
  EXPECT_EQ(FramesToMs(33, 44000), 1u);  // 0.75
  EXPECT_EQ(MsToFrames(1, 44100), 44u);
  // The 4000 ms ceiling at 96 kHz; this is the 384000 upper bound the entry check reports.
  EXPECT_EQ(MsToFrames(4000, 96000), 384000u);
  EXPECT_EQ(MsToFrames(1000, 44100), 44100u);
  // 32-bit unsigned: the product wraps.
  EXPECT_EQ(MsToFrames(100000, 96000), static_cast<std::uint32_t>(100000u * 96000u) / 1000u);
}

// On a refusal, NewText is what the entry is reset to: 44100 for samples and for non-numeric text,
// 1000 for milliseconds.
TEST(FileOpsMerge, OverlapEntryChecks) {
  struct Row {
    const char* text;
    bool samples;
    bool ok;
    std::uint32_t frames;
    const char* message;
    const char* newText;
  } rows[] = {
      {"44", true, true, 44, "", ""},
      {"43", true, false, 0, "Overlap Sample Out of Range: 44 - 384000 !", "44100"},
      {"384001", true, false, 0, "Overlap Sample Out of Range: 44 - 384000 !", "44100"},
      {"1", false, true, 44, "", ""},
      {"4000", false, true, 176400, "", ""},
      {"0", false, false, 0, "Overlap Time Out of Range: 1 - 4000 milliseconds !", "1000"},
      {"abc", false, false, 0, "Overlap requires a Numeric Input!", "44100"},
      {"", true, false, 0, "Overlap requires a Numeric Input!", "44100"},
      {"4294967340", true, true, 44, "", ""},  // only the low 32 bits count
  };
  for (const Row& r : rows) {
    const TOverlapCheck c = CheckOverlapEntry(r.text, r.samples, 44100);
    EXPECT_EQ(c.Ok, r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(c.Frames, r.frames) << r.text;
    } else {
      EXPECT_EQ(c.Message, r.message) << r.text;
      EXPECT_EQ(c.NewText, r.newText) << r.text;
    }
  }
}

namespace {

// The open file is 200 stereo 16-bit frames, 800 data bytes after a 44-byte header. The file to
// merge holds 300 frames of noise, 1200 data bytes.
struct MergeFixture {
  TMemoryStream wrk;
  std::vector<std::uint8_t> other;  // the file to merge
  std::vector<std::uint8_t> before;
  std::uint32_t dataStart = 44;

  MergeFixture() {
    const auto a = kvtest::BuildWav(kvtest::WavSpec::Pcm(2, 16).SetSamples(kvtest::MakeRamp(200, 2, 16)));
    wrk.SetSize(static_cast<Int64>(a.size()));
    std::memcpy(wrk.Memory(), a.data(), a.size());
    before = a;
    other = kvtest::BuildWav(kvtest::WavSpec::Pcm(2, 16).SetSamples(kvtest::MakeNoise(300, 2, 16, 7)));
  }
  // Simulates reads of the other file at byte pos. A read reaching past failAfter comes back
  // short, which is how a failing read at a chosen byte is produced.
  TMergeRead Reader(std::size_t failAfter = SIZE_MAX) {
    return [this, failAfter](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
      // Reads are first clipped to the end of the file.
      std::size_t k = pos >= other.size() ? 0 : std::min<std::size_t>(n, other.size() - pos);
      // Then they are cut at failAfter; a read starting at or after it returns 0.
      if (pos + k > failAfter) k = pos >= failAfter ? 0 : failAfter - pos;
      std::memcpy(dst, other.data() + pos, k);
      return k;
    };
  }
  std::vector<std::uint8_t> Now() {
    const auto* m = static_cast<const std::uint8_t*>(wrk.Memory());
    return {m, m + wrk.Size()};
  }
};

}  // namespace

TEST(FileOpsMerge, AbruptAppendsByteExact) {
  MergeFixture f;
  // By the values they match: 4-byte frames, the other file's data at byte 44 and 1200 bytes long,
  // an overlap of 0 frames, and both fades off.
  TMergeJob j{4, S16, 44, 1200, 0, false, false};
  std::vector<std::string> stages;
  ASSERT_EQ(MergeIntoStream(f.wrk, 44, j, f.Reader(), [&](const char* s) { stages.push_back(s); }),
            TMergeResult::Ok);
  std::vector<std::uint8_t> want = f.before;
  want.insert(want.end(), f.other.begin() + 44, f.other.end());
  EXPECT_EQ(kvtest::DescribeByteDiff(f.Now(), want), "");
  // An abrupt append reports only the final stage.
  EXPECT_EQ(stages, (std::vector<std::string>{"Finishing Mix....."}));
}

TEST(FileOpsMerge, OverlapReplacesTheLastFramesAndAppendsTheRest) {
  MergeFixture f;
  TMergeJob j{4, S16, 44, 1200, 50, true, true};
  ASSERT_EQ(MergeIntoStream(f.wrk, 44, j, f.Reader(), [](const char*) {}), TMergeResult::Ok);
  const auto now = f.Now();
  // 50 frames of 4 bytes, 200 bytes, are replaced rather than appended.
  ASSERT_EQ(now.size(), f.before.size() + 1200 - 200);
  std::vector<std::uint8_t> a(f.before.end() - 200, f.before.end()),
      b(f.other.begin() + 44, f.other.begin() + 244);
  FadeOverlap(a.data(), 50, 4, S16, false);
  FadeOverlap(b.data(), 50, 4, S16, true);
  MixOverlap(a.data(), b.data(), 50, 4, S16);
  // Everything before the overlap stays as it was, the overlap holds the faded mix, and the other
  // file's data after its first 200 bytes follows.
  EXPECT_TRUE(kvtest::SameBytes(now, 0, f.before, 0, f.before.size() - 200));
  EXPECT_TRUE(kvtest::SameBytes(now, f.before.size() - 200, a, 0, 200));
  EXPECT_TRUE(kvtest::SameBytes(now, f.before.size(), f.other, 244, 1000));
}

TEST(FileOpsMerge, FailuresLeaveTheStreamAsItWas) {
  struct Row {
    std::uint32_t overlap;
    std::size_t failAfter;
    TMergeResult want;
  } rows[] = {
      {0, 600, TMergeResult::FinalCopyError},
      {50, 100, TMergeResult::Buffer2Error},
      {50, 600, TMergeResult::FinalCopyError},
      {201, SIZE_MAX, TMergeResult::Buffer1Error},  // longer than the open file's data
  };
  for (const Row& r : rows) {
    MergeFixture f;
    TMergeJob j{4, S16, 44, 1200, r.overlap, true, true};
    EXPECT_EQ(MergeIntoStream(f.wrk, 44, j, f.Reader(r.failAfter), [](const char*) {}), r.want);
    // Whatever fails, the stream comes back byte for byte as it was.
    EXPECT_EQ(kvtest::DescribeByteDiff(f.Now(), f.before), "") << r.overlap << " " << r.failAfter;
  }
}
