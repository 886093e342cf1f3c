// The frame stage and the run's control: decoding, saturation with clip counts, whole
// and two-channel output frames, progress and Esc points, carried state between runs,
// and the frame-geometry check.
#include <gtest/gtest.h>

#include <memory>

#include "EqFrameStage.h"
#include "EqTestSupport.h"

using namespace eqtest;

namespace {

// Samples are little-endian two's complement: 0xFF 0x7F decodes to 32767 and 0x00 0x80 to -32768,
// so the low byte comes first. Encoding each decoded value must give back the same bytes, which
// checks both ends of each width and the sign extension of -1.
TEST(EqFrames, DecodesTheSampleLimits) {
  struct Case {
    int bits;
    std::vector<Byte> bytes;
    Integer want;
  };
  const std::vector<Case> cases = {
      {16, {0x00, 0x80}, -32768},         {16, {0xFF, 0x7F}, 32767},         {16, {0xFF, 0xFF}, -1},
      {24, {0x00, 0x00, 0x80}, -8388608}, {24, {0xFF, 0xFF, 0x7F}, 8388607}, {24, {0xFF, 0xFF, 0xFF}, -1},
  };
  for (const Case& c : cases) {
    TEqRunFields f = Fields(1, c.bits, 16);
    const TEqFrameStage stage(f);
    EXPECT_EQ(stage.Decode(c.bytes.data(), 0), c.want);
    // Sized for the widest 24-bit sample; only bits/8 bytes are compared, so a 16-bit encode
    // leaves the third byte unchecked.
    Byte back[3] = {};
    stage.Encode(back, c.want);
    EXPECT_EQ(std::vector<Byte>(back, back + c.bits / 8), c.bytes);
  }
}

// Each case checks the saturated value, the clip count and the red flag together. Values exactly
// at a limit, such as 32767 or -8388608, are not clipped. Just past a limit they are clipped:
// 40000 at 16 bits becomes 32767, written as 0xFF 0x7F.
TEST(EqFrames, SaturatesAndCountsEveryClippedSampleOnce) {
  struct Case {
    int bits;
    Integer v;
    std::vector<Byte> bytes;
    bool clipped;
  };
  const std::vector<Case> cases = {
      {16, 40000, {0xFF, 0x7F}, true},         {16, -32769, {0x00, 0x80}, true},
      {16, 32767, {0xFF, 0x7F}, false},        {24, -9000000, {0x00, 0x00, 0x80}, true},
      {24, 8388608, {0xFF, 0xFF, 0x7F}, true}, {24, -8388608, {0x00, 0x00, 0x80}, false},
  };
  for (const Case& c : cases) {
    TEqRunFields f = Fields(1, c.bits, 16);
    const TEqFrameStage stage(f);
    Integer v = c.v;
    // The count starts at 7 rather than 0, so Clip must add to it, not overwrite it: a clip gives
    // 8 and no clip leaves 7.
    Cardinal count = 7;
    bool red = false;
    stage.Clip(&v, 1, 1, count, red);
    Byte out[3] = {};
    stage.Encode(out, v);
    EXPECT_EQ(std::vector<Byte>(out, out + c.bits / 8), c.bytes) << c.v;
    EXPECT_EQ(count, c.clipped ? 8u : 7u);
    EXPECT_EQ(red, c.clipped);
  }
}

// Channel c of a frame keeps its input bytes when it is not equalized, and its filter
// state is not touched.
TEST(EqFrames, DisabledChannelPassesByteForByte) {
  // A warm-up run leaves real filter state in every channel, so an untouched channel 2 can be told
  // apart from one that was merely zero.
  auto st = std::make_unique<TEq15State>();
  TEqRunFields warm = Fields(4, 16, 100);
  RunBytes(*st, warm, Pack(Noise(400, 16, 1), 16));
  // A full copy of the state before the second run, to compare channel 2's arrays with afterwards.
  auto before = std::make_unique<TEq15State>(*st);

  TEqRunFields f = Fields(4, 16, 1000, false);
  f.thDoCh[2] = false;
  const std::vector<Integer> in = Noise(4000, 16, 2);
  const TRunResult r = RunBytes(*st, f, Pack(in, 16));
  const std::vector<Integer> out = Unpack(r.out, 16);
  ASSERT_EQ(out.size(), in.size());
  size_t changed = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    // In interleaved four-channel frames, index i belongs to channel i % 4, so this picks channel
    // 2's samples.
    if (i % 4 == 2)
      ASSERT_EQ(out[i], in[i]) << i;
    else
      changed += out[i] != in[i];
  }
  // More than half the other samples must change, which shows the enabled channels really were
  // equalized.
  EXPECT_GT(changed, in.size() / 2);
  EXPECT_EQ(0, std::memcmp(st->EqInCarry[2], before->EqInCarry[2], sizeof st->EqInCarry[2]));
  EXPECT_EQ(0, std::memcmp(st->EqInSmpls[2], before->EqInSmpls[2], sizeof st->EqInSmpls[2]));
  EXPECT_EQ(0, std::memcmp(st->EqChOut[2], before->EqChOut[2], sizeof st->EqChOut[2]));
  EXPECT_EQ(0, std::memcmp(st->EqLPIntCarry[2], before->EqLPIntCarry[2], sizeof st->EqLPIntCarry[2]));
  for (int k = 0; k < 15; ++k)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(st->EqLPOut[2][k][j], before->EqLPOut[2][k][j]);
      EXPECT_EQ(st->EqHPOut[2][k][j], before->EqHPOut[2][k][j]);
    }
}

// 53 frames is not a multiple of 16, so the copy must also cover a final partial block.
TEST(EqFrames, NoChannelEnabledCopiesTheFrames) {
  auto st = std::make_unique<TEq7State>();
  TEqRunFields f = Fields(6, 24, 53);
  for (bool& d : f.thDoCh) d = false;
  const std::vector<Byte> in = Pack(Noise(6 * 53, 24, 3), 24);
  const TRunResult r = RunBytes(*st, f, in);
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.out, in);
}

// Input bytes are frames × channels × bits/8. Two-channel output holds two sample places a frame,
// so 24-bit six-channel frames shrink from 18 bytes to 6. Mono keeps one place, and zero frames
// read and write nothing.
TEST(EqFrames, ReadsAndWritesWholeFrames) {
  struct Case {
    int channels, bits;
    Integer frames;
    bool two;
    Int64 inBytes, outBytes;
  };
  const Case cases[] = {
      {2, 16, 53, false, 53 * 4, 53 * 4},    // 16-bit stereo: 4 bytes a frame
      {6, 24, 53, false, 53 * 18, 53 * 18},  // 24-bit, six channels: 18 bytes
      {6, 24, 53, true, 53 * 18, 53 * 6},    // two-channel frames of 6 bytes
      {1, 16, 5, true, 5 * 2, 5 * 2},        // mono: one sample place
      {8, 16, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto st = std::make_unique<TEq3State>();
    TEqRunFields f = Fields(c.channels, c.bits, c.frames);
    f.thOutputTwo = c.two;
    // Mono gets a second place of 10, above 7, but its output still has only one place.
    f.thC2PosInSmpl = c.channels > 1 ? 1 : 10;
    const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(c.channels * c.frames), c.bits, 4), c.bits);
    const TRunResult r = RunBytes(*st, f, in);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.inPos, c.inBytes);
    EXPECT_EQ(static_cast<Int64>(r.out.size()), c.outBytes);
  }
}

// Two-channel frames hold the heard channels: equalized when enabled, else as read; a
// first place above 7 keeps the frame's first sample, a second one is silence.
TEST(EqFrames, TwoChannelFramesHoldTheHeardChannels) {
  struct Case {
    int channels, bits;
    std::vector<int> enabled;  // 0-based
    Byte c1, c2;
  };
  // A place above 7, such as c1 = 9 or c2 = 10, selects no channel.
  const std::vector<Case> cases = {
      {2, 16, {0}, 0, 1}, {2, 16, {0, 1}, 0, 1}, {4, 16, {1, 3}, 1, 10}, {6, 24, {2, 4}, 2, 4},
      {6, 24, {0}, 3, 5}, {1, 16, {0}, 0, 10},   {3, 24, {0, 1}, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << " " << int(c.c1) << "/" << int(c.c2));
    const Integer frames = 37;
    const std::vector<Integer> in = Noise(static_cast<size_t>(c.channels * frames), c.bits, 8);
    TEqRunFields f = Fields(c.channels, c.bits, frames);
    for (bool& d : f.thDoCh) d = false;
    for (int e : c.enabled) f.thDoCh[e] = true;
    auto whole = std::make_unique<TEq15State>();
    // The whole-frame run with the same enabled channels gives the equalized value that each place
    // should carry.
    const std::vector<Integer> eq = Unpack(RunBytes(*whole, f, Pack(in, c.bits)).out, c.bits);

    f.thOutputTwo = true;
    f.thC1PosInSmpl = c.c1;
    f.thC2PosInSmpl = c.c2;
    auto two = std::make_unique<TEq15State>();
    const std::vector<Integer> out = Unpack(RunBytes(*two, f, Pack(in, c.bits)).out, c.bits);
    const int places = c.channels > 1 ? 2 : 1;
    ASSERT_EQ(out.size(), static_cast<size_t>(frames * places));
    for (Integer n = 0; n < frames; ++n) {
      const size_t frame = static_cast<size_t>(n * c.channels);
      // A first place above 7 takes the frame's raw first input sample, not an equalized one.
      const Integer first = c.c1 > 7 ? in[frame] : eq[frame + c.c1];
      EXPECT_EQ(out[n * places], first) << n;
      if (places == 2) {
        // A second place above 7 is written as silence, 0.
        EXPECT_EQ(out[n * places + 1], c.c2 > 7 ? 0 : eq[frame + c.c2]) << n;
      }
    }
  }
}

// Channel 1 starts at the largest Cardinal but is disabled, so it must stay there. Channel 2's
// tiny gain keeps its 77 unchanged.
TEST(EqFrames, ClipCountsGoOnFromTheCreatorsValues) {
  auto st = std::make_unique<TEq7State>();
  TEqRunFields f = Fields(3, 16, 16 * 60 + 9);
  f.thDoPrev = true;
  f.thMainGain[0] = 50.0f;  // clips a good part of channel 1
  f.thMainGain[2] = 0.01f;  // never clips
  f.thClipCount[0] = 5;
  f.thClipCount[1] = 4294967295u;
  f.thClipCount[2] = 77;
  f.thDoCh[1] = false;
  TRecorder rec;
  const std::vector<Byte> in = Pack(Noise(3 * (16 * 60 + 9), 16, 12, 0.5), 16);
  const TRunResult r = RunBytes(*st, f, in, rec.Hooks());
  ASSERT_TRUE(r.result);
  // Count the saturated samples that were written.
  const std::vector<Integer> out = Unpack(r.out, 16);
  Cardinal clipped = 0;
  // The step of 3 walks channel 0 of each three-channel frame, counting the samples written at a
  // 16-bit limit.
  for (size_t i = 0; i < out.size(); i += 3) clipped += out[i] == 32767 || out[i] == -32768;
  EXPECT_GT(clipped, 100u);
  // The count grows by exactly the saturated samples written: a start of 5 plus each clip.
  EXPECT_EQ(f.thClipCount[0], 5u + clipped);
  EXPECT_EQ(f.thClipCount[1], 4294967295u);
  EXPECT_EQ(f.thClipCount[2], 77u);
  // The start shows the creator's counts and no red; the progress point shows growth.
  ASSERT_EQ(rec.clipCounts.size(), 2u);
  EXPECT_EQ(rec.clipCounts[0][0], 5u);
  EXPECT_FALSE(rec.red[0][0]);
  EXPECT_GT(rec.clipCounts[1][0], 5u);
  EXPECT_TRUE(rec.red[1][0]);
  EXPECT_FALSE(rec.red[1][1]);
  EXPECT_FALSE(rec.red[1][2]);
}

}  // namespace
