// The surround geometry (scale, speaker positions, delays, levels, layouts, names) and the
// pipeline's sample steps (peak, normalise, delayed copy, front sum, near/far mix,
// interleave, the temporaries' header).
#include <gtest/gtest.h>

#include <vector>

#include "SynthGeometry.h"
#include "SynthOps.h"
#include "WavBuilder.h"

TEST(SynthGeometry, ScaleAndPixels) {
  EXPECT_FLOAT_EQ(RoomScaleFact(10, 10), 40.0f);
  EXPECT_FLOAT_EQ(RoomGridScaleFact(10, 10), 1.0f);
  EXPECT_FLOAT_EQ(RoomScaleFact(200, 50), 2.0f);
  EXPECT_EQ(RoomPixels(200, 2.0f), 400);
  EXPECT_EQ(RoomPixels(50, 2.0f), 100);
  EXPECT_EQ(RoomPixels(5, 0.5f), 2);  // 2.5 rounds to even
  EXPECT_EQ(RoomPixels(7, 0.5f), 4);  // 3.5 rounds to even
}

TEST(SynthGeometry, SubwooferPositionBothWays) {
  TSpkrSliders s;
  s.FLLW = 5;
  s.FRRW = 5;
  TSpkrLocArray loc;
  TSpkrTexts t;
  CalcSpkrLoc(25, 50, RoomScaleFact(25, 50), s, 0, false, loc, t);
  EXPECT_EQ(loc[spLFS].X, 8);
  EXPECT_EQ(t.LFSSTxt1, "Distance to Left Wall:");
  EXPECT_EQ(t.LFSLWSTxt, "8 ft.");
  EXPECT_FALSE(t.FCSet);
  EXPECT_EQ(loc[spBL].X, 0);  // speakers the layout lacks read 0
  CalcSpkrLoc(25, 50, RoomScaleFact(25, 50), s, 0, true, loc, t);
  EXPECT_EQ(loc[spLFS].X, 16);
  EXPECT_EQ(t.LFSSTxt1, "Distance to Right Wall:");
  EXPECT_EQ(t.LFSLWSTxt, "9 ft.");
}

TEST(SynthGeometry, PositionsMarkersAndTheDesignedDelay) {
  TSpkrSliders s;  // every wall distance 1 ft, side offsets 0
  TSpkrLocArray loc;
  TSpkrTexts t;
  const Single S = RoomScaleFact(25, 50);  // 8 pixels per foot
  CalcSpkrLoc(25, 50, S, s, 4, false, loc, t);
  EXPECT_EQ(loc[spFL].X, 1);
  EXPECT_EQ(loc[spFL].Y, 1);
  EXPECT_EQ(loc[spBL].Y, 49);
  EXPECT_EQ(SpkrDelay(loc[spFL], loc[spBL], 44100), 1924);
  EXPECT_EQ(loc[spFR].X, 24);
  EXPECT_EQ(loc[spFR].Left, std::min(24 * 8 - 6, 200 - 13));
  EXPECT_EQ(loc[spFC].X, 12);
  EXPECT_EQ(t.FCLWSTxt, "12 ft.");
  EXPECT_EQ(loc[spSL].Y, 25);
  EXPECT_EQ(loc[spSL].Left, 1);  // 8 - 11 raised to 1
  EXPECT_EQ(loc[spBR].Top, std::min(49 * 8 - 1, 400 - 13));
  EXPECT_EQ(loc[spFL].Left, 2);
  EXPECT_EQ(loc[spFL].Top, 1);
}

TEST(SynthGeometry, LevelsLayoutsAndNames) {
  struct {
    Integer depth;
    double back, side;
  } rows[] = {{20, 0.891, 0.891},  {49, 0.794, 0.891}, {74, 0.707, 0.794}, {99, 0.63, 0.794},
              {149, 0.562, 0.707}, {150, 0.501, 0.63}, {200, 0.501, 0.63}};
  for (const auto& r : rows) {
    EXPECT_EQ(BackLevel(r.depth), r.back) << r.depth;
    EXPECT_EQ(SideLevel(r.depth), r.side) << r.depth;
  }
  const std::uint32_t masks[5] = {0x0B, 0x37, 0x3F, 0x637, 0x63F};
  const int counts[5] = {3, 5, 6, 7, 8};
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(SynthLayout(l).Mask, masks[l]);
    EXPECT_EQ(SynthLayout(l).Count, counts[l]);
    std::uint32_t m = 0;
    for (int c = 0; c < counts[l]; ++c) m |= SpkrMask(SynthLayout(l).Order[c]);
    EXPECT_EQ(m, masks[l]);
  }
  EXPECT_EQ(SynthOutputName("song.wav", "_51"), "song_51.wav");
  EXPECT_EQ(SynthOutputName("Take1.Wav", "_71"), "Take1_71.Wav");
  EXPECT_EQ(SynthOutputName("take", "_21"), "_21take");
}

namespace {
std::vector<Byte> Enc(const std::vector<std::int32_t>& v, int bytes) {
  return kvtest::EncodeSamples(v, static_cast<unsigned>(bytes * 8));
}
}  // namespace

TEST(SynthOps, PeakNormaliseAndSilence) {
  for (int bytes : {2, 3}) {
    const auto in = Enc({60, -200, 30}, bytes);
    EXPECT_EQ(SynthPeak(in.data(), 3, bytes), 200);
    std::vector<Byte> out(in.size());
    SynthNormalise(in.data(), out.data(), 3, bytes, SynthNormFactor(200, bytes));
    const Integer F = SynthFullScale(bytes);
    EXPECT_EQ(out, bytes == 2 ? Enc({9830, -F, 4915}, 2) : Enc({2516582, -F, 1258291}, 3));
    // A silent stream stays silent.
    const auto zero = Enc({0, 0}, bytes);
    std::vector<Byte> z(zero.size(), 0x11);
    EXPECT_EQ(SynthNormFactor(SynthPeak(zero.data(), 2, bytes), bytes), 0.0);
    SynthNormalise(zero.data(), z.data(), 2, bytes, 0.0);
    EXPECT_EQ(z, zero);
    SynthMergeFronts(zero.data(), zero.data(), z.data(), 2, bytes);
    EXPECT_EQ(z, zero);
    SynthMixNearFar(zero.data(), zero.data(), z.data(), 2, bytes, 0.891);
    EXPECT_EQ(z, zero);
  }
}

// The 16-bit peaks (vectors, a table of the far channel's fifths) give what the arithmetic of
// any width gives for the same values: every 16-bit value as near, far and front, the extremes
// beside each other, an odd count.
TEST(SynthOps, SixteenBitPeaksEqualTheWideArithmetic) {
  std::vector<std::int32_t> a, b;
  for (std::int32_t v = -32768; v <= 32767; ++v) {
    a.push_back(v);
    b.push_back(static_cast<std::int16_t>(v * 7919));  // every value once, in another order
  }
  a.push_back(-32768);
  b.push_back(-32768);
  for (std::size_t n : {a.size(), std::size_t{7}, std::size_t{0}}) {
    SCOPED_TRACE(n);
    const std::vector<std::int32_t> x(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n)),
        y(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    const auto x2 = Enc(x, 2), y2 = Enc(y, 2), x3 = Enc(x, 3), y3 = Enc(y, 3);
    EXPECT_EQ(SynthPeak(x2.data(), n, 2), SynthPeak(x3.data(), n, 3));
    EXPECT_EQ(SynthPeak(y2.data(), n, 2), SynthPeak(y3.data(), n, 3));
    EXPECT_EQ(SynthMergePeak(x2.data(), y2.data(), n, 2), SynthMergePeak(x3.data(), y3.data(), n, 3));
    EXPECT_EQ(SynthMixPeak(x2.data(), y2.data(), n, 2), SynthMixPeak(x3.data(), y3.data(), n, 3));
    EXPECT_EQ(SynthMixPeak(y2.data(), x2.data(), n, 2), SynthMixPeak(y3.data(), x3.data(), n, 3));
  }
  const auto lone = Enc({5, -32768, 7}, 2);
  EXPECT_EQ(SynthPeak(lone.data(), 3, 2), 32768);
  EXPECT_EQ(SynthMergePeak(lone.data(), lone.data(), 3, 2), 65536);
}

TEST(SynthOps, MergeMixDelayAndInterleave) {
  // Sum peak 3: 32767 / 3 = 10922.33..; 2 x that rounds to 21845.
  const auto a = Enc({1, 1, -1}, 2), b = Enc({2, 0, -1}, 2);
  std::vector<Byte> m(6);
  SynthMergeFronts(a.data(), b.data(), m.data(), 3, 2);
  EXPECT_EQ(m, Enc({32767, 10922, -21845}, 2));

  // Near 100, far 50: peak 100 + round(10) = 110; factor 32767 / 110 x 0.891 = 265.41..;
  // the samples are (0.2 x far + near) x factor: 29195.4 and -4.4 x 265.41 = -1167.8.
  const auto n = Enc({100, -5}, 2), f = Enc({50, 3}, 2);
  std::vector<Byte> o(4);
  SynthMixNearFar(n.data(), f.data(), o.data(), 2, 2, 0.891);
  EXPECT_EQ(o, Enc({29195, -1168}, 2));

  const auto src = Enc({7, 8, 9}, 3);
  std::vector<Byte> d(6 * 3, 0xAA);
  SynthDelayedCopy(src.data(), 3, d.data(), 6, 2, 3);
  EXPECT_EQ(d, Enc({0, 0, 7, 8, 9, 0}, 3));
  SynthDelayedCopy(src.data(), 3, d.data(), 4, 2, 3);  // the stream's end cuts the copy
  EXPECT_EQ(std::vector<Byte>(d.begin(), d.begin() + 12), Enc({0, 0, 7, 8}, 3));

  const auto c0 = Enc({1, 2, 3}, 2), c1 = Enc({10, 20}, 2), c2 = Enc({100, 200, 300}, 2);
  const Byte* chans[3] = {c0.data(), c1.data(), c2.data()};
  const std::size_t lens[3] = {3, 2, 3};
  std::vector<Byte> out(3 * 3 * 2);
  SynthInterleave(chans, lens, 3, out.data(), 3, 2);
  EXPECT_EQ(out, Enc({1, 10, 100, 2, 20, 200, 3, 20, 300}, 2));  // the short one repeats its last
}

TEST(SynthOps, TemporaryHeaders) {
  // PCM source: the 80-byte EXTENSIBLE header with the source's first 12 bytes.
  auto spec = kvtest::WavSpec::Pcm(2, 16, 48000);
  spec.data = std::vector<std::uint8_t>(16, 0);
  const auto pcm = kvtest::BuildWav(spec);
  Word ba = 0;
  const auto h = SynthTempHeader(pcm.data(), 44, kWaveFormatPcm, 48000, 16, 4, 2, ba);
  ASSERT_EQ(h.size(), 80u);
  EXPECT_EQ(ba, 2);
  EXPECT_TRUE(std::equal(h.begin(), h.begin() + 12, pcm.begin()));
  EXPECT_EQ(kvtest::Le16(h, 22), 1);
  EXPECT_EQ(kvtest::Le32(h, 28), 96000u);
  EXPECT_EQ(kvtest::Le16(h, 32), 2);
  EXPECT_EQ(kvtest::Le16(h, 34), 16);
  EXPECT_EQ(kvtest::Le16(h, 38), 16);
  EXPECT_EQ(kvtest::Le32(h, 40), 1u);

  // EXTENSIBLE source with JUNK before "fmt ": the fields go into its "fmt " chunk, and a
  // canonical header gets the same bytes at 22, 28, 32, 40.
  auto ext = kvtest::WavSpec::Extensible(2, 24, 0x3);
  ext.sampleRate = 96000;
  ext.chunksBeforeFmt.push_back(kvtest::WavChunk::Filler("JUNK", 28));
  ext.data = std::vector<std::uint8_t>(12, 0);
  const auto e = kvtest::BuildWav(ext);
  const std::size_t hs = e.size() - 12;
  const auto eh = SynthTempHeader(e.data(), hs, kWaveFormatExtensible, 96000, 24, 6, 2, ba);
  ASSERT_EQ(eh.size(), hs);
  EXPECT_EQ(ba, 3);
  const std::size_t c = 12 + 8 + 28;
  EXPECT_EQ(FindFmtChunk(eh.data(), eh.size()), c);
  EXPECT_EQ(kvtest::Le16(eh, c + 10), 1);
  EXPECT_EQ(kvtest::Le32(eh, c + 16), 288000u);
  EXPECT_EQ(kvtest::Le16(eh, c + 20), 3);
  EXPECT_EQ(kvtest::Le32(eh, c + 28), 1u);
  EXPECT_TRUE(std::equal(eh.begin() + 12, eh.begin() + 48, e.begin() + 12));  // JUNK untouched

  const auto canon = kvtest::BuildWav(kvtest::WavSpec::Extensible(2, 24, 0x3));
  std::vector<Byte> ch(canon.begin(), canon.begin() + 80);
  ASSERT_TRUE(PatchFmtFields(ch.data(), ch.size(), 1, 288000, 3, 0x4));
  EXPECT_EQ(kvtest::Le16(ch, 22), 1);
  EXPECT_EQ(kvtest::Le32(ch, 28), 288000u);
  EXPECT_EQ(kvtest::Le16(ch, 32), 3);
  EXPECT_EQ(kvtest::Le32(ch, 40), 4u);
  // Another format tag gives no header.
  EXPECT_TRUE(SynthTempHeader(pcm.data(), 44, 3, 48000, 16, 4, 2, ba).empty());
}
