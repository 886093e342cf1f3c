// The mixer's sample arithmetic against independent references: the balancing rounded as
// the x87 unit rounds (MixReferenceVectors.h, from mix_reference.py), the fades of the
// examples, the route-3 extraction and the image rows.
#include <gtest/gtest.h>

#include <vector>

#include "MixReferenceVectors.h"
#include "MxrPasses.h"
#include "MxrSamples.h"
#include "SampleCodec.h"

namespace {

TReadType MsLayout(int bits) { return bits == 24 ? MC24 : bits == 16 ? S16 : S8; }

TEST(MixerSamples, BalanceMatchesTheExtendedReference) {
  for (const TMixRefRow& r : kMixRefRows) {
    const TReadType rd = MsLayout(r.Bits);
    EXPECT_EQ(MxrBalance(r.Sum, MxrSmplFactor(r.Peak, rd)), r.Expected)
        << r.Bits << "-bit peak " << r.Peak << " sum " << r.Sum;
  }
}

TEST(MixerSamples, NarrowStoresTheDesignedBytes) {
  std::uint8_t b[3];
  // The loudest 8-bit samples become bytes 2 and 254; a silent mix stays at 128.
  MxrStoreNarrow(b, S8, MxrBalance(300, MxrSmplFactor(300, S8)));
  EXPECT_EQ(b[0], 254);
  MxrStoreNarrow(b, M8, MxrBalance(-300, MxrSmplFactor(300, M8)));
  EXPECT_EQ(b[0], 2);
  MxrStoreNarrow(b, M8, MxrBalance(0, MxrSmplFactor(0, M8)));
  EXPECT_EQ(b[0], 128);
  MxrStoreNarrow(b, MC24, -8388600);
  EXPECT_EQ(wave::LoadS24(b), -8388600);
  MxrStoreNarrow(b, S16, 32760);
  EXPECT_EQ(wave::LoadS16(b), 32760);
}

TEST(MixerSamples, FadeExamples) {
  struct Row {
    TReadType rd;
    int in;
    double gain;
    int out;
  } rows[] = {
      {S16, 1000, 0.2, 200},
      {S16, 3, 0.5, 2},
      {S16, 5, 0.5, 2},
      {S16, -3, 0.5, -2},
      {M8, 200 - 128, 0.5, 164 - 128},
      {MC24, -8388608, 0.5, -4194304},
      {MC24, 7, 0.5, 4},
  };
  for (const Row& r : rows) {
    std::uint8_t f[6] = {};
    const int b = MxrSampleBytes(r.rd);
    wave::StoreSample(f, b, r.in);
    MxrFadeFrame(f, r.rd, 1, r.gain);
    EXPECT_EQ(wave::LoadSample(f, b), r.out) << r.in << " x " << r.gain;
  }
  // Gains of a 4-frame fade-in are 0, 0.2, 0.4, 0.6; of a fade-out 1, 0.8, 0.6, 0.4.
  std::vector<std::uint8_t> lane(8);
  for (int k = 0; k < 4; ++k) wave::StoreSample(&lane[k * 2], 2, 1000);
  MxrFadeInSpan(lane.data(), 4, 0, 4, M16, 1, 2);
  EXPECT_EQ(wave::LoadS16(&lane[0]), 0);
  EXPECT_EQ(wave::LoadS16(&lane[2]), 200);
  EXPECT_EQ(wave::LoadS16(&lane[4]), 400);
  EXPECT_EQ(wave::LoadS16(&lane[6]), 600);
  for (int k = 0; k < 4; ++k) wave::StoreSample(&lane[k * 2], 2, 1000);
  MxrFadeOutSpan(lane.data(), 4, 0, 4, M16, 1, 2);
  EXPECT_EQ(wave::LoadS16(&lane[0]), 1000);
  EXPECT_EQ(wave::LoadS16(&lane[2]), 800);
  EXPECT_EQ(wave::LoadS16(&lane[6]), 400);
}

TEST(MixerSamples, FadeTouchesTheDesignedChannels) {
  // PCM: channels 0 and 1; EXTENSIBLE: every channel.
  std::uint8_t s16[4];
  wave::StoreSample(s16, 2, 1000);
  wave::StoreSample(s16 + 2, 2, 1000);
  MxrFadeFrame(s16, S16, 2, 0.5);
  EXPECT_EQ(wave::LoadS16(s16 + 2), 500);
  std::uint8_t mc[24];
  for (int c = 0; c < 8; ++c) wave::StoreSample(mc + 3 * c, 3, 1000 * (c + 1));
  MxrFadeFrame(mc, MC24, 8, 0.5);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(wave::LoadS24(mc + 3 * c), 500 * (c + 1));
}

TEST(MixerSamples, RouteThreeTakesTwoChannelsOfEight) {
  // 8 channels of 24 bits, channels 3 and 6 chosen: 8,192 frames of two samples per buffer,
  // channel 3 first, 196,608 source bytes consumed.
  const std::size_t frames = 8192 + 100;
  TMemoryStream src;
  std::vector<std::uint8_t> bytes(frames * 24);
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < 8; ++c) wave::StoreSample(&bytes[f * 24 + 3 * c], 3, static_cast<int>(f) * 10 + c);
  src.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  src.SetPosition(0);
  TMxrFormat fmt;
  fmt.NumChn = 8;
  fmt.BlockAlign = 24;
  fmt.RdType = MC24;
  std::vector<std::uint8_t> out(8192 * 6);
  ASSERT_EQ(MxrReadTwoChannels(src, fmt, 8192, 3, 6, out.data()), 8192u * 6);
  EXPECT_EQ(src.Position(), 196608);
  for (std::size_t f : {std::size_t{0}, std::size_t{1}, std::size_t{8191}}) {
    EXPECT_EQ(wave::LoadS24(&out[f * 6]), static_cast<int>(f) * 10 + 3);
    EXPECT_EQ(wave::LoadS24(&out[f * 6 + 3]), static_cast<int>(f) * 10 + 6);
  }
  // The rest of the stream, then nothing.
  EXPECT_EQ(MxrReadTwoChannels(src, fmt, 8192, 3, 6, out.data()), 100u * 6);
  EXPECT_EQ(MxrReadTwoChannels(src, fmt, 8192, 3, 6, out.data()), 0u);
  // One chosen channel is heard on both device channels.
  std::uint8_t frame[24] = {}, two[6];
  wave::StoreSample(frame + 9, 3, -77);
  ASSERT_EQ(MxrExtractTwo(frame, 1, 24, 8, 3, kMxrNoPlayCh, two), 6u);
  EXPECT_EQ(wave::LoadS24(two), -77);
  EXPECT_EQ(wave::LoadS24(two + 3), -77);
  EXPECT_EQ(MxrExtractTwo(frame, 1, 24, 8, kMxrNoPlayCh, kMxrNoPlayCh, two), 0u);
}

TEST(MixerSamples, ImageRowsOfAThirtyNinePixelDisplay) {
  EXPECT_EQ(MxrImageDivisor(24, 39), 430186u);
  EXPECT_EQ(MxrImageDivisor(16, 39), 1681u);
  EXPECT_EQ(MxrImageDivisor(8, 39), 7u);
  EXPECT_EQ(MxrImageDivisor(8, 400), 1u);
  const std::uint32_t d16 = MxrImageDivisor(16, 39), d8 = MxrImageDivisor(8, 39);
  std::uint8_t f[4];
  auto row16 = [&](int v) {
    wave::StoreSample(f, 2, v);
    return MxrImageRow(f, M16, 1, 0, kMxrNoPlayCh, d16);
  };
  EXPECT_EQ(row16(32767), 0);
  EXPECT_EQ(row16(0), 19);
  EXPECT_EQ(row16(-32768), 38);
  for (auto [byte, row] : {std::pair{0, 0}, std::pair{128, 18}, std::pair{255, 36}}) {
    f[0] = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(MxrImageRow(f, M8, 1, 0, kMxrNoPlayCh, d8), row);
  }
  // Stereo draws the mean of left and right, toward zero.
  wave::StoreSample(f, 2, 32767);
  wave::StoreSample(f + 2, 2, -32768);
  EXPECT_EQ(MxrImageRow(f, S16, 2, 0, kMxrNoPlayCh, 1), 32767);
  // Short streams: at least one frame per column.
  EXPECT_EQ(MxrHFactor(10, 700), 1u);
  EXPECT_EQ(MxrHFactor(7000, 700), 10u);
}

}  // namespace
