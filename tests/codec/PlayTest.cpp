// Hordel2 as the player drives it: chunks with the equalizer and gains, clip flags, rewinding and
// seeking, and the bounds of the header's buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "PlayHelpers.h"

namespace codectest {
namespace {

// The level of one frequency in a channel (Goertzel), skipping the filters' settling time.
double ToneLevel(const std::vector<double>& x, double freq, int rate) {
  // Skips the first quarter second: at 44100 Hz the sum starts at sample 11025.
  const std::size_t from = static_cast<std::size_t>(rate) / 4;
  // The Goertzel recurrence needs only c = 2cos(w) for the one frequency freq.
  const double w = 2.0 * M_PI * freq / rate, c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < x.size(); ++i) {
    const double s0 = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The magnitude comes from the last two states and is divided by the samples summed. The tests
  // use only ratios of levels from runs of equal length, so the scale cancels. x must hold more
  // than from samples.
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(x.size() - from);
}

}  // namespace

TEST(Hordel2, PlayChunksWithUnityGainsEqualThePlainDecode) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string mp3 = OurMp3("unity" + std::to_string(channels), channels, 44100, 100000, 500.0, 0.5);
    const DecodedWav plain = DecodeMp3(mp3, DecTmp("unity.wav"));
    ASSERT_EQ(plain.rc, kDecodeOk);
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // With the equalizer on and every gain at 1, the output must match the plain decode sample for
    // sample and never clip.
    const Played on = PlayAll(unity, 1);
    EXPECT_EQ(on.samples, plain.samples);
    EXPECT_FALSE(on.anyLeftClip || on.anyRightClip);
    // Switched off, the gains are not looked at.
    Decoder().RewindPlay();
    // These values would wreck the output if used, so an exact match proves eqOn 0 bypasses them.
    const float wild[kEqGainCount] = {9, 0, NAN, 5, 5, 5, 5, 0, 100};
    EXPECT_EQ(PlayAll(wild, 0).samples, plain.samples);
    Decoder().Dispose();
  }
}

TEST(Hordel2, EachBandRaisesItsOwnCentre) {
  // One tone per band centre, each band in turn at +12 dB (the player's factor 3.981).
  const int rate = 44100;
  for (int band = 0; band < kEqBandCount; ++band) {
    SCOPED_TRACE(kEqBandCentresHz[band]);
    const double f = kEqBandCentresHz[band];
    const std::string mp3 =
        OurMp3("band" + std::to_string(band), 1, rate, rate * 3 / 2, f, 0.05, "bitrate=192");
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    const float flat[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Played ref = PlayAll(flat, 1);
    float gains[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // 3.981 is 10^(12/20), a +12 dB amplitude factor.
    gains[band] = 3.981f;
    Decoder().RewindPlay();
    const Played up = PlayAll(gains, 1);
    // Disposed here, so the check on a neighbouring band must open the file again.
    Decoder().Dispose();
    // Both runs use the same file and length, so the ratio of levels is the band's gain at its own
    // centre.
    const double gain =
        ToneLevel(Channel(up.samples, 1, 0), f, rate) / ToneLevel(Channel(ref.samples, 1, 0), f, rate);
    EXPECT_NEAR(gain, 3.981, 0.2);
    // A band two centres away barely touches this tone.
    if (band + 2 < kEqBandCount) {
      float other[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
      other[band + 2] = 3.981f;
      ASSERT_NE(OpenForPlay(mp3), nullptr);
      const Played side = PlayAll(other, 1);
      Decoder().Dispose();
      const double g2 =
          ToneLevel(Channel(side.samples, 1, 0), f, rate) / ToneLevel(Channel(ref.samples, 1, 0), f, rate);
      EXPECT_LT(g2, 1.3);
    }
  }
}

TEST(Hordel2, ClipFlagsFollowEachChannel) {
  // The test expects no clipping with flat gains, clipping on both channels with the 1 kHz band
  // raised, and clipping on one channel only when gain entry 7 or 8 is raised.
  const std::string mp3 = OurMp3("loud", 2, 44100, 44100, 1000.0, 0.8, "bitrate=192");
  struct Case {
    const char* what;
    float gains[kEqGainCount];
    bool left, right;
  } cases[] = {
      {"flat", {1, 1, 1, 1, 1, 1, 1, 1, 1}, false, false},
      {"1 kHz band +12 dB", {1, 1, 1, 3.981f, 1, 1, 1, 1, 1}, true, true},
      {"left gain +12 dB", {1, 1, 1, 1, 1, 1, 1, 3.981f, 1}, true, false},
      {"right gain +12 dB", {1, 1, 1, 1, 1, 1, 1, 1, 3.981f}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    // Each case opens the file afresh, so the clip flags start from a fresh stream.
    const Played p = PlayAll(c.gains, 1);
    EXPECT_EQ(p.anyLeftClip, c.left);
    EXPECT_EQ(p.anyRightClip, c.right);
    Decoder().Dispose();
  }
}

TEST(Hordel2, SeekResumesExactlyWhereItSays) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string mp3 = OurMp3("seek" + std::to_string(channels), channels, 44100, 150000, 700.0, 0.5);
    const DecodedWav plain = DecodeMp3(mp3, DecTmp("seek.wav"));
    ASSERT_EQ(plain.rc, kDecodeOk);
    // Frames in the plain decode: samples divided by channels.
    const std::uint32_t total =
        static_cast<std::uint32_t>(plain.samples.size() / static_cast<std::size_t>(channels));
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Targets in 16-bit stereo bytes: start, inside a frame, mid-way, the last frame, past the end.
    for (std::uint32_t target : {0u, 4u * 1000u + 3u, 4u * 77777u, 4u * (total - 1), 4u * total + 4000u}) {
      SCOPED_TRACE(target);
      std::uint8_t a = 1, b = 1;
      // Seeks follow each other without a rewind, so each must land on its target whatever was
      // played before.
      const std::uint32_t at = Decoder().Seek(target, &a, &b);
      EXPECT_EQ(at % 4, 0u);
      EXPECT_EQ(at, std::min(target / 4, total) * 4);
      // Frame index times channels gives the first matching sample in the interleaved plain
      // decode.
      const std::size_t from = static_cast<std::size_t>(at / 4) * static_cast<std::size_t>(channels);
      const std::vector<std::int16_t> want(plain.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                           plain.samples.end());
      EXPECT_EQ(PlayAll(unity, 1).samples, want);
    }
    Decoder().Dispose();
  }
}

TEST(Hordel2, RewindRestartsAtTheBeginning) {
  const std::string mp3 = OurMp3("rewind", 2, 44100, 30000, 300.0, 0.5);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const Played first = PlayAll(unity, 1);
  // 30000 stereo frames give 60000 samples.
  EXPECT_EQ(first.samples.size(), 60000u);
  // Once at the end, playing again yields nothing until a rewind.
  EXPECT_TRUE(PlayAll(unity, 1).samples.empty());
  Decoder().RewindPlay();
  EXPECT_EQ(PlayAll(unity, 1).samples, first.samples);
  Decoder().Dispose();
}

TEST(Hordel2, ChunksNeverOverrunTheHeadersBuffer) {
  const std::string mp3 = OurMp3("overrun", 2, 44100, 30000, 300.0, 0.5);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  // Three bytes past the 1000 the header reports are filled with 'x' to catch a write past its
  // length.
  std::vector<char> buf(1003, 'x');
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = 1000;
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The limit of 4000 exceeds the buffer, so the result is held to 1000 bytes, 250 whole 4-byte
  // frames.
  EXPECT_EQ(Decoder().PlayChunk(&hdr, 4000, &a, &b, unity, 1, &l, &r),
            1000);  // whole frames within the buffer
  EXPECT_EQ(std::string(buf.data() + 1000, 3), "xxx");
  // A limit of 3 is less than one 4-byte frame, so nothing is written.
  EXPECT_EQ(Decoder().PlayChunk(&hdr, 3, &a, &b, unity, 1, &l, &r), 0);  // less than a frame
  Decoder().Dispose();
  // Once disposed, a chunk request returns 0 rather than failing.
  EXPECT_EQ(Decoder().PlayChunk(&hdr, 1000, &a, &b, unity, 1, &l, &r), 0);  // nothing open
}

}  // namespace codectest

namespace codectest {

TEST(Hordel2, UnusableGainsAreMadeSafe) {
  // Not-a-number counts as 1.0 and a negative channel gain as 0.
  const std::string mp3 = OurMp3("wildgains", 2, 44100, 20000, 440.0, 0.5);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  const float flat[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const Played plain = PlayAll(flat, 1);
  Decoder().RewindPlay();
  // Eight NaN gains and a right gain of -5: the left channel must equal the flat output and the
  // right must be silent.
  const float wild[kEqGainCount] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, -5};
  const Played p = PlayAll(wild, 1);
  Decoder().Dispose();
  ASSERT_EQ(p.samples.size(), plain.samples.size());
  EXPECT_EQ(Channel(p.samples, 2, 0), Channel(plain.samples, 2, 0));
  EXPECT_EQ(Rms(Channel(p.samples, 2, 1)), 0.0);
}

}  // namespace codectest
