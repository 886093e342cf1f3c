// The overview image for each layout.
#include <gtest/gtest.h>

#include "DisplayFixtures.h"

namespace {

constexpr int kBox = 10;      // columns
constexpr int kHeight = 100;  // D: 3 (8 bits), 656 (16 bits), 167,773 (24 bits)

// 2 x kBox frames, so column i shows frame 2i; frames not shown hold `other`.
std::vector<std::int32_t> Frames(unsigned channels, const std::vector<std::vector<std::int32_t>>& shown,
                                 std::int32_t other) {
  std::vector<std::int32_t> s;
  for (int i = 0; i < 2 * kBox; ++i) {
    for (unsigned c = 0; c < channels; ++c) {
      const std::size_t col = static_cast<std::size_t>(i / 2);
      const bool isShown = i % 2 == 0 && col < shown.size();
      s.push_back(isShown ? shown[col][c] : other);
    }
  }
  return s;
}

struct ImageRow {
  const char* name;
  kvtest::WavSpec spec;
  std::vector<std::vector<std::int32_t>> shown;  // signed samples of columns 0, 1, ...
  std::vector<Integer> expected;                 // entries 0, 1, ...
};

TEST(DisplayOverview, ValuesForEachLayout) {
  const ImageRow rows[] = {
      // 8 bits, signed here (stored +128): bytes 255, 0, 128.
      {"M8", kvtest::WavSpec::Pcm(1, 8), {{127}, {-128}, {0}}, {0, 85, 42}},
      // Stereo 8 bits: the mean of the two channels' y values.
      {"S8", kvtest::WavSpec::Pcm(2, 8), {{127, -128}, {72, -28}}, {(0 + 85) / 2, (55 / 3 + 155 / 3) / 2}},
      {"M16", kvtest::WavSpec::Pcm(1, 16), {{32767}, {-32768}, {0}}, {0, 99, 49}},
      // The channels' mean truncates toward zero: (0 + -65) div 2 = -32, y = 32,799 div 656.
      {"S16", kvtest::WavSpec::Pcm(2, 16), {{100, -301}, {0, -65}}, {32867 / 656, 49}},
      // Six channels: the first two make the value, whatever the others hold.
      {"MC16 six",
       kvtest::WavSpec::Extensible(6, 16, 0x3F),
       {{1000, 3000, 32767, -32768, 5, 5}, {0, -65, -32768, -32768, -32768, -32768}},
       {30767 / 656, 49}},
      {"MC16 one", kvtest::WavSpec::Extensible(1, 16, 0x4), {{-32768}, {0}}, {99, 49}},
      {"MC24 two",
       kvtest::WavSpec::Extensible(2, 24, 0x3),
       {{8388607, 8388607}, {-8388608, -8388607}},
       {0, 99}},
      {"MC24 one", kvtest::WavSpec::Extensible(1, 24, 0x4), {{-8388608}, {0}}, {99, 49}},
  };
  for (const ImageRow& r : rows) {
    SCOPED_TRACE(r.name);
    const dispfix::File f = dispfix::Make(r.spec, Frames(r.spec.channels, r.shown, 0));
    std::array<Integer, kImageArrayLen> image;
    image.fill(-7);
    ASSERT_TRUE(ComputeWaveImage(f.bytes.data(), f.bytes.size(), f.file, kBox, kHeight, image));
    for (std::size_t i = 0; i < r.expected.size(); ++i) EXPECT_EQ(image[i], r.expected[i]) << "entry " << i;
    // Every column of the box is filled; the rest of the image is clear.
    const Integer silence = r.spec.bits == 8 ? 127 / 3 : (r.spec.bits == 16 ? 32767 / 656 : 8388607 / 167773);
    for (int i = static_cast<int>(r.expected.size()); i < kBox; ++i)
      EXPECT_EQ(image[i], silence) << "entry " << i;
    for (int i = kBox; i < kImageArrayLen; ++i) ASSERT_EQ(image[i], 0) << "entry " << i;
  }
}

TEST(DisplayOverview, TooShortForAnOverview) {
  // 19 frames over 10 columns: fewer than two frames per column.
  const dispfix::File f = dispfix::Make(kvtest::WavSpec::Pcm(2, 16), std::vector<std::int32_t>(38, 1000));
  std::array<Integer, kImageArrayLen> image;
  image.fill(5);
  EXPECT_FALSE(ComputeWaveImage(f.bytes.data(), f.bytes.size(), f.file, kBox, kHeight, image));
  for (Integer v : image) ASSERT_EQ(v, 0);
}

TEST(DisplayOverview, TheLastFrameNeedsMoreThanOneStepBehindIt) {
  // 21 frames over 10 columns: after column 9 (frame 18) exactly two frames remain, which is
  // not more than one step, so frame 20 is not read and no entry past the box is written.
  std::vector<std::int32_t> s(21, 0);
  s[20] = -32768;
  const dispfix::File f = dispfix::Make(kvtest::WavSpec::Pcm(1, 16), s);
  std::array<Integer, kImageArrayLen> image{};
  ASSERT_TRUE(ComputeWaveImage(f.bytes.data(), f.bytes.size(), f.file, kBox, kHeight, image));
  EXPECT_EQ(image[9], 49);
  EXPECT_EQ(image[10], 0);
}

TEST(DisplayOverview, LaterColumnsOverwriteTheLastEntry) {
  // 3,836 mono frames over 1,279 columns: two frames per column, and frames beyond
  // column 1,278 keep landing in entry 1,278; the last one read is frame 3,834.
  const std::uint32_t frames = 1279 * 3 - 1;
  std::vector<std::int32_t> s(frames);
  for (std::uint32_t i = 0; i < frames; ++i) s[i] = static_cast<std::int32_t>(i * 8);
  const dispfix::File f = dispfix::Make(kvtest::WavSpec::Pcm(1, 16), s);
  std::array<Integer, kImageArrayLen> image{};
  ASSERT_TRUE(ComputeWaveImage(f.bytes.data(), f.bytes.size(), f.file, 1279, kHeight, image));
  EXPECT_EQ(image[1], (32767 - 2 * 8) / 656);
  EXPECT_EQ(image[1277], (32767 - 2554 * 8) / 656);
  EXPECT_EQ(image[1278], (32767 - 3834 * 8) / 656);
  EXPECT_EQ(image[1279], 0);
}

}  // namespace
