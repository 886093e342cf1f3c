// Sample-width conversion and channel folding.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AudioConvert.h"
#include "WavBuilder.h"

namespace {

using namespace kvaudio;
// The weight each side gets from a channel shared by both, such as the front centre.
constexpr float kC = 0.70710678f;  // -3 dB

// mask is the speaker bitmask, and left and right hold the expected weight of each input channel
// in outputs 0 and 1.
struct FoldCase {
  const char* name;
  int channels;
  std::uint32_t mask;
  std::vector<float> left, right;  // weight of each input channel
};

// Speakers on one side go wholly to that side, centres go to both at kC, and the LFE goes to
// neither. With mask 0x3 only front left and right are named, so channels 2 and 3 take front
// centre and LFE. In the last case 0x3D000 names top front left and right, then top back left,
// centre and right, giving left 1,0,1,kC,0.
TEST(AudioConvertFold, StereoWeightsFollowSpeakerPositions) {
  const std::vector<FoldCase> cases = {
      {"5.1 (FL FR FC LFE BL BR)", 6, 0x3F, {1, 0, kC, 0, 1, 0}, {0, 1, kC, 0, 0, 1}},
      {"5.1 with side speakers", 6, 0x60F, {1, 0, kC, 0, 1, 0}, {0, 1, kC, 0, 0, 1}},
      {"5.1 without a mask takes the usual order", 6, 0, {1, 0, kC, 0, 1, 0}, {0, 1, kC, 0, 0, 1}},
      {"7.1 (FL FR FC LFE BL BR SL SR)", 8, 0x63F, {1, 0, kC, 0, 1, 0, 1, 0}, {0, 1, kC, 0, 0, 1, 0, 1}},
      {"7.1 wide (front left/right of centre)",
       8,
       0xFF,
       {1, 0, kC, 0, 1, 0, 1, 0},
       {0, 1, kC, 0, 0, 1, 0, 1}},
      {"back centre and top centre go to both", 4, 0x903, {1, 0, kC, kC}, {0, 1, kC, kC}},
      {"channels beyond the mask take the next free speakers", 4, 0x3, {1, 0, kC, 0}, {0, 1, kC, 0}},
      {"top front and top back speakers", 5, 0x3D000, {1, 0, 1, kC, 0}, {0, 1, 0, kC, 1}},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelMatrix m = FoldMatrix(c.channels, c.mask, 2);
    ASSERT_EQ(m.inChannels, c.channels);
    ASSERT_EQ(m.outChannels, 2);
    for (int i = 0; i < c.channels; ++i) {
      EXPECT_FLOAT_EQ(m.Weight(0, i), c.left[static_cast<std::size_t>(i)]) << "channel " << i;
      EXPECT_FLOAT_EQ(m.Weight(1, i), c.right[static_cast<std::size_t>(i)]) << "channel " << i;
    }
  }
}

TEST(AudioConvertFold, SmallCountsMapDirectly) {
  // Mono goes to both sides at full weight, and stereo goes to mono at half weight each.
  // FoldedChannels gave 2 for six channels even with 32 allowed, and 1 for a mono input or for a
  // limit of 0 or 1.
  EXPECT_TRUE(FoldMatrix(2, 3, 2).IsIdentity());
  EXPECT_TRUE(FoldMatrix(8, 0x63F, 8).IsIdentity()) << "a device that takes all channels gets them unfolded";
  const ChannelMatrix mono = FoldMatrix(1, 0, 2);
  EXPECT_EQ(mono.Weight(0, 0), 1.0f);
  EXPECT_EQ(mono.Weight(1, 0), 1.0f);
  const ChannelMatrix down = FoldMatrix(2, 0, 1);
  EXPECT_EQ(down.Weight(0, 0), 0.5f);
  EXPECT_EQ(down.Weight(0, 1), 0.5f);
  EXPECT_EQ(FoldedChannels(6, 32), 2);
  EXPECT_EQ(FoldedChannels(1, 32), 1);
  EXPECT_EQ(FoldedChannels(1, 0), 1);
  EXPECT_EQ(FoldedChannels(2, 1), 1);
}

// Samples scale by 1/32768, so the first left is 8192/32768 + kC*16384/32768 + 4096/32768. The
// second frame's left, 1 + kC + 1, is held at 1.0.
TEST(AudioConvertFold, SixChannelFramesFoldToStereoAndHoldAtFullScale) {
  // FL FR FC LFE BL BR at 16 bits.
  const std::vector<std::int32_t> samples = {
      8192,  -8192, 16384, 32767, 4096,  0,  // ordinary: LFE ignored
      32767, 0,     32767, 0,     32767, 0,  // sums beyond full scale hold at it
  };
  const std::vector<std::uint8_t> bytes = kvtest::EncodeSamples(samples, 16);
  const SampleLayout in{6, 16, 0x3F};
  std::vector<float> out(4);
  ToFloat(bytes.data(), 2, in, FoldMatrix(6, 0x3F, 2), out.data());
  EXPECT_NEAR(out[0], 0.25f + kC * 0.5f + 0.125f, 1e-6);
  EXPECT_NEAR(out[1], -0.25f + kC * 0.5f, 1e-6);
  EXPECT_EQ(out[2], 1.0f);
  EXPECT_NEAR(out[3], kC * (32767 / 32768.0f), 1e-6);
}

struct WidthCase {
  int fromBits, toBits;
  std::int32_t in, expected;
};

// Going from 24 to 16 bits divides by 256 and rounds halves to even: 128 is 0.5 and gives 0, 384
// is 1.5 and gives 2, and -129 gives -1. 0x7FFF80 would round to 32768, so it is held at 32767.
// Widening multiplies: 1 becomes 256, and 127 at 8 bits becomes 32512.
TEST(AudioConvertWidth, SamplesRoundToNearestEvenAndSaturate) {
  const std::vector<WidthCase> cases = {
      {24, 16, 0x7FFFFF, 32767},
      {24, 16, -8388608, -32768},
      {24, 16, 256, 1},
      {24, 16, 128, 0},
      {24, 16, 384, 2},
      {24, 16, -129, -1},
      {24, 16, 0x7FFF80, 32767},
      {16, 24, -32768, -8388608},
      {16, 24, 1, 256},
      {8, 16, -128, -32768},
      {8, 16, 0, 0},
      {8, 16, 127, 32512},
      {16, 8, -32768, -128},
      {16, 8, 32767, 127},
      {16, 8, 127, 0},
      {16, 8, 128, 0},
      {16, 8, 384, 2},
      {16, 32, -32768, INT32_MIN},
      {32, 16, INT32_MAX, 32767},
      {32, 24, 256, 1},
      {24, 8, 65536, 1},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromBits << " -> " << c.toBits << " of " << c.in);
    const std::vector<std::uint8_t> in = kvtest::EncodeSamples({c.in}, static_cast<unsigned>(c.fromBits));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(c.toBits / 8));
    FrameConverter conv(SampleLayout{1, c.fromBits, 0}, SampleLayout{1, c.toBits, 0});
    conv.Convert(in.data(), 1, out.data());
    EXPECT_EQ(kvtest::DecodeSamples(out.data(), out.size(), static_cast<unsigned>(c.toBits))[0], c.expected);
  }
}

// A 24-bit sample fits a float's 24-bit significand, so 8, 16 and 24 bits all survive the round
// trip unchanged.
TEST(AudioConvertWidth, EveryWidthComesBackByteExactThroughFloat) {
  for (int bits : {8, 16, 24}) {
    SCOPED_TRACE(bits);
    const std::vector<std::uint8_t> bytes = kvtest::EncodeSamples(
        kvtest::MakeNoise(4096, 2, static_cast<unsigned>(bits), 7), static_cast<unsigned>(bits));
    const SampleLayout l{2, bits, 0};
    std::vector<float> f(8192);
    ToFloat(bytes.data(), 4096, l, FoldMatrix(2, 0, 2), f.data());
    std::vector<std::uint8_t> back(bytes.size());
    FromFloat(f.data(), 4096, 2, bits, back.data());
    EXPECT_EQ(kvtest::DescribeByteDiff(bytes, back), "");
  }
}

// 0x100000 and 0x200000 divided by 256 give 4096 and 8192. The centre is 0, so it adds nothing,
// and the full-scale LFE adds nothing either.
TEST(AudioConvertWidth, ConverterFoldsAndNarrowsInOnePass) {
  // 8-channel 24-bit (7.1) to 16-bit stereo.
  std::vector<std::int32_t> frame = {0x100000, 0x200000, 0, 0x7FFFFF, 0, 0, 0, 0};
  const std::vector<std::uint8_t> in = kvtest::EncodeSamples(frame, 24);
  std::vector<std::uint8_t> out(4);
  FrameConverter(SampleLayout{8, 24, 0x63F}, SampleLayout{2, 16, 0}).Convert(in.data(), 1, out.data());
  const std::vector<std::int32_t> got = kvtest::DecodeSamples(out.data(), 4, 16);
  EXPECT_EQ(got, (std::vector<std::int32_t>{4096, 8192})) << "the low-frequency channel is dropped";
}

// These cases accept 1, 18 and 64 channels and refuse 0 and 65, and they refuse 12 and 0 bits.
TEST(AudioConvertLayout, SupportedLayouts) {
  EXPECT_TRUE(IsSupportedLayout({1, 8, 0}));
  EXPECT_TRUE(IsSupportedLayout({18, 24, 0x3FFFF}));
  EXPECT_TRUE(IsSupportedLayout({64, 32, 0}));
  EXPECT_FALSE(IsSupportedLayout({0, 16, 0}));
  EXPECT_FALSE(IsSupportedLayout({65, 16, 0}));
  EXPECT_FALSE(IsSupportedLayout({2, 12, 0}));
  EXPECT_FALSE(IsSupportedLayout({2, 0, 0}));
  // Speakers come in ascending bit order, and a channel left over takes the lowest unused one:
  // 0x104 gives 0x4, 0x100, then 0x1.
  EXPECT_EQ(SpeakersOf(3, 0x104), (std::vector<std::uint32_t>{0x4, 0x100, 0x1}));
  EXPECT_EQ(SpeakersOf(20, 0).back(), 0u) << "a channel beyond every speaker has none";
}

}  // namespace

namespace {

// A source of float frames counting up from 0 (one channel) for the rate converter.
struct RateTestRamp {
  // Next is the value of the next frame, so each pulled frame equals its input index.
  float Next = 0;
  // Matches the converter's callback, where self is the ramp passed to Process.
  static void Pull(void* self, float* dst, std::size_t frames) {
    auto* r = static_cast<RateTestRamp*>(self);
    for (std::size_t i = 0; i < frames; ++i) dst[i] = r->Next++;
  }
};

// At equal rates the output is the input, including across the boundary between the two Process
// calls, with no frame lost or repeated.
TEST(AudioConvertRate, EqualRatesGiveTheInputBack) {
  kvaudio::RateConverter conv(1, 44100, 44100);
  RateTestRamp ramp;
  std::vector<float> out(2000);
  conv.Process(out.data(), 1000, &RateTestRamp::Pull, &ramp);
  conv.Process(out.data() + 1000, 1000, &RateTestRamp::Pull, &ramp);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<float>(i));
}

TEST(AudioConvertRate, OtherRatesInterpolateBetweenNeighbours) {
  struct Case {
    int from, to;
    float step;  // input frames per output frame
  };
  for (const Case& c : {Case{22050, 44100, 0.5f}, Case{11025, 44100, 0.25f}, Case{96000, 48000, 2.0f},
                        Case{48000, 44100, 48000.0f / 44100}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    kvaudio::RateConverter conv(1, c.from, c.to);
    RateTestRamp ramp;  // a straight line stays one under linear interpolation
    std::vector<float> out(3000);
    conv.Process(out.data(), out.size(), &RateTestRamp::Pull, &ramp);
    // Output frame i sits at input position i*step, so 96000 to 48000 gives 2i.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], static_cast<float>(i) * c.step, 1e-2);
    // 3000 output frames at step 2 need at least 6000 input frames pulled.
    EXPECT_GE(conv.FramesPulled(), static_cast<std::uint64_t>(3000 * c.step));
  }
}

}  // namespace
