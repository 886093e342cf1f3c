// The spectrum analyzer's and the frequency query's arithmetic: steps, bands, captions, the
// ramp, pages, one page's pixels and the readout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SpectrumColumns.h"
#include "WaveLE.h"

// Each expected step equals half the rate divided by N/2+1 bins: 22050/257 ≈ 85.7977 for 512
// points, 22050/129 ≈ 170.9302 for 256, and 24000/65 ≈ 369.2308 for 128 at 48 kHz. EXPECT_FLOAT_EQ
// allows only a few single-precision ulps, so the step must come out as a float of that quotient.
TEST(RestoreSpec, StepsHeldAsSingles) {
  EXPECT_FLOAT_EQ(SpecFreqStep(44100, 512), 85.797668f);
  EXPECT_FLOAT_EQ(SpecFreqStep(44100, 256), 170.930237f);
  EXPECT_FLOAT_EQ(SpecFreqStep(44100, 128), 339.230774f);
  EXPECT_FLOAT_EQ(SpecFreqStep(48000, 512), 93.385216f);
  EXPECT_FLOAT_EQ(SpecFreqStep(48000, 256), 186.046509f);
  EXPECT_FLOAT_EQ(SpecFreqStep(48000, 128), 369.230774f);
  // One rule above 48 kHz: the bins span half the file's rate.
  EXPECT_FLOAT_EQ(SpecFreqStep(96000, 512), 48000.0f / 257);
  // The frequency query: the first position shows 85, position 257 shows 22,050.
  EXPECT_EQ(static_cast<int>(FreqQueryStep(44100, 512)), 85);
  // The product is formed in double, rounded to float and only then truncated by the int cast. 257
  // × 85.7977 lands on 22050 and 33 × (48000/33) on 48000; a product a hair below either whole
  // number would truncate one lower.
  EXPECT_EQ(static_cast<int>(static_cast<float>(257 * static_cast<double>(FreqQueryStep(44100, 512)))),
            22050);
  EXPECT_EQ(static_cast<int>(static_cast<float>(33 * static_cast<double>(FreqQueryStep(96000, 64)))), 48000);
}

// Each row pairs a bin number r with the band it reads out. Hi is the truncation of r times the
// step: 2 × 85.7977 = 171.6 gives 171, and 129 × 186.0465 falls just under 24000 and gives 23999.
// The lowest band starts at 1, not 0.
TEST(RestoreSpec, ReadoutBands) {
  struct Row {
    std::uint32_t Rate;
    int N, r;
    std::int64_t Lo, Hi;
  };
  const Row rows[] = {
      {44100, 512, 1, 1, 85},          {44100, 512, 2, 87, 171}, {44100, 512, 257, 21966, 22050},
      {48000, 256, 129, 23814, 23999}, {48000, 128, 1, 1, 369},  {96000, 512, 257, 47815, 48000},
  };
  for (const Row& w : rows) {
    const TSpecBand b = SpecBand(w.r, SpecFreqStep(w.Rate, w.N));
    EXPECT_EQ(b.Lo, w.Lo) << w.Rate << " " << w.N << " " << w.r;
    EXPECT_EQ(b.Hi, w.Hi) << w.Rate << " " << w.N << " " << w.r;
  }
}

// The seven captions run from the top of the axis down to 1 at the bottom. SpecVertMult gives rows
// per bin, so 65, 129 and 257 bins paint 260, 258 and 257 rows.
TEST(RestoreSpec, AxisCaptions) {
  using A = std::array<std::string, 7>;
  EXPECT_EQ(SpecAxisCaptions(44100), (A{"22k", "18.5k", "14.7k", "11k", "7.3k", "3.6k", "1"}));
  EXPECT_EQ(SpecAxisCaptions(48000), (A{"24k", " 20k", " 16k", "12k", "7.9k", "3.9k", "1"}));
  EXPECT_EQ(SpecAxisCaptions(96000), (A{"48k", " 40k", " 32k", "24k", "15.8k", "7.8k", "1"}));
  EXPECT_EQ(SpecVertMult(128), 4);
  EXPECT_EQ(SpecVertMult(256), 2);
  EXPECT_EQ(SpecVertMult(512), 1);
}

// The ramp climbs in 256-step segments: black to blue, then green rising to cyan, then on to
// green, yellow and red. Value 300 is 44 steps into the second segment, so its green byte is 0x2C.
// The colour index divides magnitude by sensitivity and then by 40, so 320/8 = 40 gives 1. Without
// the flag the index caps at 1279. With the flag the divisor becomes 8936, as the last line shows.
TEST(RestoreSpec, RampAndColourIndex) {
  struct Row {
    int n;
    std::uint32_t rgb;
  };
  const Row rows[] = {{0, 0x000000},    {255, 0x0000FF},  {256, 0x0000FF}, {300, 0x002CFF},
                      {511, 0x00FFFF},  {512, 0x00FFFF},  {767, 0x00FF00}, {768, 0x00FF00},
                      {1023, 0xFFFF00}, {1024, 0xFFFF00}, {1279, 0xFF0000}};
  for (const Row& r : rows) EXPECT_EQ(SpecRampRgb(r.n), r.rgb) << r.n;
  EXPECT_EQ(SpecColourIndex(0.0, 8.0f, false), 0);
  EXPECT_EQ(SpecColourIndex(319.99, 8.0f, false), 0);  // q = 39
  EXPECT_EQ(SpecColourIndex(320.0, 8.0f, false), 1);   // q = 40
  EXPECT_EQ(SpecColourIndex(409280.0, 8.0f, false), 1279);
  EXPECT_EQ(SpecColourIndex(1e9, 1.0f, false), 1279);
  EXPECT_EQ(SpecColourIndex(1e12, 1.0f, true), 1278);  // 11,428,570 div 8,936
  EXPECT_EQ(SpecColourIndex(8936.0 * 8, 8.0f, true), 1);
}

// Pages hold 273 columns each, and a click counts only when its column is below that page's column
// count. An exact multiple adds no empty page, and a length of 0 gives one page of no columns.
TEST(RestoreSpec, Pages) {
  const TSpecPages p(300, 273);  // two pages, the second of 27 columns
  EXPECT_EQ(p.ScrollMax(), 1);
  EXPECT_EQ(p.Columns(0), 273);
  EXPECT_EQ(p.Columns(1), 27);
  EXPECT_TRUE(p.ClickCounts(0, 272));
  EXPECT_TRUE(p.ClickCounts(1, 26));
  EXPECT_FALSE(p.ClickCounts(1, 27));
  const TSpecPages x(546, 273);  // an exact multiple: the last page is full
  EXPECT_EQ(x.ScrollMax(), 1);
  EXPECT_EQ(x.Columns(1), 273);
  EXPECT_TRUE(x.ClickCounts(1, 272));
  const TSpecPages s(100, 273);
  EXPECT_EQ(s.ScrollMax(), 0);
  EXPECT_EQ(s.Columns(0), 100);
  EXPECT_FALSE(s.ClickCounts(0, 100));
  const TSpecPages z(0, 273);  // nothing to show: black, no clicks
  EXPECT_EQ(z.ScrollMax(), 0);
  EXPECT_EQ(z.Columns(0), 0);
  EXPECT_FALSE(z.ClickCounts(0, 0));
}

// Frames are 4 bytes after a 44-byte header, left then right. A sine of 40 cycles per 512 samples
// puts all its energy in bin 40. Row 257 − bin − 1 places bin 0 on the bottom row. Only the 10
// requested columns are painted. A full-scale sine reads about N/2 × 32767 at its bin. Reading
// from frame 11 needs frames up to 522, one past the 522 that exist.
TEST(RestoreSpec, FullScaleSineSaturatesItsBin) {
  const int N = 512, Frames = N + 10;
  std::vector<std::uint8_t> Data(44 + Frames * 4);
  for (int i = 0; i < Frames; ++i) {
    const int v = static_cast<int>(std::lround(32767 * std::sin(2 * M_PI * 40 * i / N)));
    wave::StoreLE16(&Data[44 + i * 4], static_cast<std::uint16_t>(v));      // left: the sine
    wave::StoreLE16(&Data[44 + i * 4 + 2], static_cast<std::uint16_t>(0));  // right: silence
  }
  TSpecSource Src{Data.data(), static_cast<std::int64_t>(Data.size()), 4, S16, 0};
  std::vector<std::uint32_t> Img;
  PaintSpecPage(Src, 44, 10, N, 8.0f, Img, 273);
  ASSERT_EQ(Img.size(), 257u * 273u);
  EXPECT_EQ(Img[(257 - 40 - 1) * 273 + 0], 0xFF0000u);  // bin 40 on the row above bin 39
  EXPECT_EQ(Img[(257 - 40 - 1) * 273 + 9], 0xFF0000u);
  EXPECT_EQ(Img[(257 - 40 - 1) * 273 + 10], 0u);  // not painted
  EXPECT_EQ(Img[(257 - 200 - 1) * 273 + 0], 0u);  // a quiet bin stays black
  const double m = SpecReadoutMagnitude(Src, 44, N, 40);
  EXPECT_NEAR(m, 256 * 32767.0, 256 * 32767.0 * 1e-3);
  EXPECT_LT(SpecReadoutMagnitude(Src, 44 + 11 * 4, N, 40), 0.0);  // past the end: refused
  Src.Chan = 1;
  PaintSpecPage(Src, 44, 10, N, 8.0f, Img, 273);
  EXPECT_EQ(Img[(257 - 40 - 1) * 273 + 0], 0u);
}

// Each 6-byte frame holds two 24-bit channels after an 80-byte header, and only channel 1 is
// written, with the most negative value. A constant signal is pure DC. At N = 128 the 65 bins
// times 4 rows give 260 rows of width 4, so bin 1 begins at row 255.
TEST(RestoreSpec, TwentyFourBitSamplesAndRows) {
  const int N = 128;
  std::vector<std::uint8_t> Data(80 + (N + 1) * 6);
  for (int i = 0; i < N + 1; ++i)
    wave::StoreLE24(&Data[80 + i * 6 + 3], static_cast<std::uint32_t>(-8388608));
  TSpecSource Src{Data.data(), static_cast<std::int64_t>(Data.size()), 6, MC24, 1};
  EXPECT_EQ(Src.SampleAt(80), -8388608.0);
  std::vector<std::uint32_t> Img;
  PaintSpecPage(Src, 80, 1, N, 8.0f, Img, 4);
  ASSERT_EQ(Img.size(), 65u * 4u * 4u);
  // Bin 0 (DC) takes the four lowest rows.
  for (int row = 256; row < 260; ++row) EXPECT_EQ(Img[row * 4], SpecRampRgb(1278)) << row;
  EXPECT_EQ(Img[255 * 4], 0u);
}
