// The volume statistics: magnitudes and full scale per layout, averages ties to even, the
// progress points.
#include <gtest/gtest.h>

#include <vector>

#include "VolStats.h"
#include "WaveLE.h"

// For 8-bit data the magnitude is the distance from 128, capped at 127: bytes 0, 1 and 255 all
// give 127 and count as full scale, while 2 gives 126. Signed formats do the same around 0. The
// most negative value and its neighbour both read 32767 (or 8388607), and −1 (0xFFFF, 0xFFFFFF)
// reads 1.
TEST(RestoreVol, MagnitudeAndFullScalePerLayout) {
  struct Row {
    TReadType Rt;
    std::vector<std::uint8_t> Bytes;
    int Mag;
    bool Full;
  };
  const Row rows[] = {
      {M8, {0}, 127, true},
      {S8, {1}, 127, true},
      {M8, {255}, 127, true},
      {M8, {128}, 0, false},
      {M8, {2}, 126, false},
      {M16, {0x00, 0x80}, 32767, true},
      {S16, {0x01, 0x80}, 32767, true},
      {M16, {0xFF, 0x7F}, 32767, true},
      {M16, {0xFE, 0x7F}, 32766, false},
      {MC16, {0xFF, 0xFF}, 1, false},
      {MC24, {0x00, 0x00, 0x80}, 8388607, true},
      {MC24, {0xFF, 0xFF, 0x7F}, 8388607, true},
      {MC24, {0xFE, 0xFF, 0x7F}, 8388606, false},
      {MC24, {0xFF, 0xFF, 0xFF}, 1, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VolMagnitude(r.Bytes.data(), r.Rt), r.Mag) << int(r.Rt) << " " << r.Mag;
    EXPECT_EQ(VolAtFullScale(r.Mag, r.Rt), r.Full) << int(r.Rt) << " " << r.Mag;
  }
}

// Sums over counts round halves to even: 2.5 goes to 2 and 3.5 goes to 4. A count of 0 returns 0
// rather than dividing.
TEST(RestoreVol, AverageRoundsHalfToEven) {
  EXPECT_EQ(VolAverage(5, 2), 2);   // 2 and 3
  EXPECT_EQ(VolAverage(7, 2), 4);   // 3 and 4
  EXPECT_EQ(VolAverage(10, 4), 2);  // 2.5
  EXPECT_EQ(VolAverage(11, 4), 3);
  EXPECT_EQ(VolAverage(9, 4), 2);
  EXPECT_EQ(VolAverage(7, 1), 7);
  EXPECT_EQ(VolAverage(0, 0), 0);
}

// The left channel has three samples of magnitude 32767 and one of 32766, then zeros; the right
// alternates 2 and 3.
TEST(RestoreVol, ScanEdgeSamplesAndProgress) {
  // Stereo 16-bit: left -32768, -32767, 32767, 32766, ...; right 2, 3.
  const int Frames = 10000;
  std::vector<std::uint8_t> d(44 + Frames * 4);
  const int Left[] = {-32768, -32767, 32767, 32766};
  for (int i = 0; i < Frames; ++i) {
    wave::StoreLE16(&d[44 + i * 4], static_cast<std::uint16_t>(i < 4 ? Left[i] : 0));
    wave::StoreLE16(&d[44 + i * 4 + 2], static_cast<std::uint16_t>(i % 2 ? 3 : 2));
  }
  TVolStats st;
  st.NumChans = TVolStats::ChannelsOf(S16, 2);
  std::vector<std::uint32_t> Points;
  ScanVolume(d.data(), static_cast<std::int64_t>(d.size()), 44, Frames, 4, S16, st,
             [&](std::uint32_t s) { Points.push_back(s); });
  st.Finish();
  // Progress is reported every 4000 frames, starting at frame 0.
  EXPECT_EQ(Points, (std::vector<std::uint32_t>{0, 4000, 8000}));
  EXPECT_EQ(st.Frames, 10000u);
  // −32768, −32767 and 32767 all reach full scale, giving a count of 3, which also sets Yel.
  EXPECT_EQ(st.MaxCount[0], 3u);
  EXPECT_TRUE(st.Yel[0]);
  EXPECT_EQ(st.Peak[0], 32767);
  EXPECT_EQ(st.Avg[0], VolAverage(32767 + 32767 + 32767 + 32766, 10000));
  EXPECT_EQ(st.Peak[1], 3);
  // The right channel sums to 25000 over 10000 frames, exactly 2.5.
  EXPECT_EQ(st.Avg[1], 2);  // 2.5 to even
  EXPECT_FALSE(st.Yel[1]);

  // One frame: peak and average are its magnitude; a selection past the data stops there.
  TVolStats one;
  // NumChans is set directly here instead of through ChannelsOf.
  one.NumChans = 2;
  ScanVolume(d.data(), static_cast<std::int64_t>(d.size()), 44 + 3 * 4, 1, 4, S16, one, nullptr);
  one.Finish();
  EXPECT_EQ(one.Peak[0], 32766);
  EXPECT_EQ(one.Avg[0], 32766);
  TVolStats past;
  past.NumChans = 2;
  // Starting two frames before the end with 100 requested, the scan stops at the data and counts
  // only those 2 frames.
  ScanVolume(d.data(), static_cast<std::int64_t>(d.size()), 44 + (Frames - 2) * 4, 100, 4, S16, past,
             nullptr);
  EXPECT_EQ(past.Frames, 2u);
}

// Two frames of six 24-bit channels, 18 bytes each. Frame 1 is one larger in magnitude than frame
// 0, so it sets each channel's peak.
TEST(RestoreVol, SixChannelTwentyFourBit) {
  std::vector<std::uint8_t> d(6 * 3 * 2);
  for (int c = 0; c < 6; ++c) {
    wave::StoreLE24(&d[c * 3], static_cast<std::uint32_t>(c * 1000));
    wave::StoreLE24(&d[18 + c * 3], static_cast<std::uint32_t>(-(c * 1000 + 1)));
  }
  TVolStats st;
  st.NumChans = TVolStats::ChannelsOf(MC24, 6);
  ScanVolume(d.data(), static_cast<std::int64_t>(d.size()), 0, 2, 18, MC24, st, nullptr);
  st.Finish();
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(st.Peak[c], c * 1000 + 1);
    EXPECT_EQ(st.Avg[c], VolAverage(2 * c * 1000 + 1, 2));
  }
  // Asking for 9 channels of MC16 gives 8.
  EXPECT_EQ(TVolStats::ChannelsOf(MC16, 9), 8);
}
