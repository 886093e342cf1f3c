// The filter bank's arithmetic: the reference test vector, the rounding points, and whole
// runs against an independent 64-bit-significand model (EqReferenceVectors.h).
#include <gtest/gtest.h>

#include <memory>

#include "EqReferenceVectors.h"
#include "EqTestSupport.h"

using namespace eqtest;

namespace {

// One 16-bit channel with one full block of 16 frames, holding a single impulse of 10,000 at frame
// 0. It runs through the 15-band unit at unity gains, and the expected block is the impulse
// response as the bank rounds it.
TEST(EqBank, ImpulseGivesTheDesignedBlock) {
  auto st = std::make_unique<TEq15State>();
  TEqRunFields f = Fields(1, 16, 16);
  std::vector<Integer> in(16, 0);
  in[0] = 10000;
  const TRunResult r = RunBytes(*st, f, Pack(in, 16));
  ASSERT_TRUE(r.result);
  const std::vector<Integer> expected = {5977, 1697, 338,  -238, -659, 784, -1317, 1081,
                                         -971, 594,  -533, 344,  -320, 166, -149,  36};
  EXPECT_EQ(Unpack(r.out, 16), expected);
}

TEST(EqBank, TopBandLowPassRoundsAsDesigned) {
  Integer x[2 + 16] = {0, 0, 10000};
  Extended y[2] = {0, 0};
  Integer L[16];
  // EqCoefs15[0][14] is the top band of the first rate set. The two zeros ahead of x + 2 and the
  // zeroed y give the section a resting history.
  EqLowPass(x + 2, 16, EqCoefs15[0][14], y, L);
  EXPECT_EQ(L[0], 8995);
  EXPECT_EQ(L[1], 1900);
  EXPECT_EQ(L[2], -1685);
  EXPECT_EQ(L[3], 1475);
}

TEST(EqBank, ZeroInputGivesZeroInEveryBandAndChannel) {
  auto st = std::make_unique<TEq15State>();
  // Eight 24-bit channels over 40 frames, which is two full blocks and eight trailing frames.
  // Zeros in must give zeros out and leave the state equal to a fresh one.
  TEqRunFields f = Fields(8, 24, 40);
  const std::vector<Byte> in(40 * 24, 0);
  const TRunResult r = RunBytes(*st, f, in);
  EXPECT_EQ(r.out, in);
  auto zero = std::make_unique<TEq15State>();
  EXPECT_TRUE(SameState(*st, *zero));
}

TEST(EqBank, RoundingIsToNearestEvenOnTheLow32Bits) {
  struct Case {
    Extended v;
    Integer want;
  };
  // A half goes to the even neighbour in both signs. Values past the 32-bit range keep only their
  // low 32 bits: 2^32 + 5 gives 5, 2^31 gives INT32_MIN, and -2^31 - 1 gives INT32_MAX.
  const Case cases[] = {{2.5L, 2},
                        {3.5L, 4},
                        {-2.5L, -2},
                        {-3.5L, -4},
                        {0.5L, 0},
                        {1.5L, 2},
                        {7.5L, 8},
                        {6.5L, 6},
                        {-6.5L, -6},
                        {4294967301.0L, 5},
                        {2147483648.0L, INT32_MIN},
                        {-2147483649.0L, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(EqRoundExt(c.v), c.want) << static_cast<double>(c.v);
}

TEST(EqBank, ChannelGainAppliesToTheIntegerBandSum) {
  struct Case {
    std::vector<Integer> bands;
    Single gain;
    Integer want;
  };
  // The integer band outputs are summed first, then the gain is applied to the sum and the result
  // rounded to even. So 15 × 0.5 = 7.5 gives 8, 13 × 0.5 = 6.5 gives 6, and -6.5 gives -6.
  // INT32_MAX + 1 wraps to INT32_MIN in the 32-bit sum before the unit gain.
  const std::vector<Case> cases = {
      {std::vector<Integer>(15, 1), 0.5f, 8},                    // 7.5
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, 0.5f, 6},  // 6.5
      {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0}, 0.5f, -6},
      {{INT32_MAX, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f, INT32_MIN},  // 32-bit sum
  };
  for (const Case& c : cases) {
    Integer out = 0;
    EqSumBands(c.bands.data(), 15, 1, 1, c.gain, &out);
    EXPECT_EQ(out, c.want);
  }
}

template <class State>
void ExpectReferenceRun(State& st, TEqRunFields& f, const std::vector<Integer>& in, size_t from, size_t count,
                        const std::vector<Integer>& want, int bits) {
  // The channel count is the frame size over the bytes per sample. Frames from..from+count are cut
  // from both the input and the expected output, so a later call can resume where an earlier one
  // ended.
  const int ch = f.thBlockAlign / (bits / 8);
  const std::vector<Integer> chunk(in.begin() + from * ch, in.begin() + (from + count) * ch);
  const TRunResult r = RunBytes(st, f, Pack(chunk, bits));
  ASSERT_TRUE(r.result);
  const std::vector<Integer> got = Unpack(r.out, bits);
  const std::vector<Integer> exp(want.begin() + from * ch, want.begin() + (from + count) * ch);
  EXPECT_EQ(got, exp);
}

// The carried state at full precision: any change to the order of the additions shows
// here long before it shows in a rounded sample.
template <class State, int N, int Bands>
void ExpectReferenceState(const State& st, const int (&chans)[N], const Extended (&lp)[N][Bands][2],
                          const Extended (&hp)[N][Bands][2], const Integer (&lpInt)[N][Bands][2],
                          const Integer (&inCarry)[N][2]) {
  for (int i = 0; i < N; ++i) {
    const int c = chans[i];
    EXPECT_EQ(st.EqInCarry[c][0], inCarry[i][0]);
    EXPECT_EQ(st.EqInCarry[c][1], inCarry[i][1]);
    for (int k = 0; k < Bands; ++k)
      for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(st.EqLPOut[c][k][j], lp[i][k][j]) << "channel " << c + 1 << " band " << k + 1;
        EXPECT_EQ(st.EqHPOut[c][k][j], hp[i][k][j]) << "channel " << c + 1 << " band " << k + 1;
        EXPECT_EQ(st.EqLPIntCarry[c][k][j], lpInt[i][k][j]);
      }
  }
}

TEST(EqBank, MatchesTheReferenceModelFifteenBandsAcrossTwoRuns) {
  auto st = std::make_unique<TEq15State>();
  // Two 16-bit channels over 53 frames, which is three blocks plus a partial block of five.
  TEqRunFields f = Fields(2, 16, 53);
  f.thSr = 1;
  for (int k = 0; k < 15; ++k) f.thGains[k] = eqref::kAGains[k];
  f.thMainGain[0] = 1.5f;
  f.thMainGain[1] = 0.75f;
  f.thClipCount[0] = 10;
  // Channel 1's clip count starts at one below the 32-bit unsigned maximum, so the reference
  // counts decide what happens at the counter's top.
  f.thClipCount[1] = 4294967294u;
  ExpectReferenceRun(*st, f, eqref::kAInput, 0, 53, eqref::kAOutput, 16);
  EXPECT_EQ(f.thClipCount[0], eqref::kAClipsRun1[0]);
  EXPECT_EQ(f.thClipCount[1], eqref::kAClipsRun1[1]);
  // The second run continues from what the partial block left.
  f.thFirst = false;
  // The next 32 frames run as two full blocks without clearing, so the state the partial block
  // left carries on.
  f.thFullEQFrames = 2;
  f.thPartEQFrames = 0;
  ExpectReferenceRun(*st, f, eqref::kAInput, 53, 32, eqref::kAOutput, 16);
  EXPECT_EQ(f.thClipCount[0], eqref::kAClipsRun2[0]);
  EXPECT_EQ(f.thClipCount[1], eqref::kAClipsRun2[1]);
  ExpectReferenceState(*st, {0, 1}, eqref::kAStateLPOut, eqref::kAStateHPOut, eqref::kAStateLPInt,
                       eqref::kAStateInCarry);
}

TEST(EqBank, MatchesTheReferenceModelSevenBands24BitWithAChannelOff) {
  auto st = std::make_unique<TEq7State>();
  TEqRunFields f = Fields(3, 24, 71);
  // With channel 1 off, its clip count stays 0, and only channels 0 and 2 are compared with the
  // reference state.
  f.thDoCh[1] = false;
  f.thSr = 2;
  for (int k = 0; k < 7; ++k) f.thGains[k] = eqref::kBGains[k];
  f.thMainGain[0] = 8.0f;
  f.thMainGain[2] = 0.5f;
  ExpectReferenceRun(*st, f, eqref::kBInput, 0, 71, eqref::kBOutput, 24);
  EXPECT_EQ(f.thClipCount[0], eqref::kBClips[0]);
  EXPECT_EQ(f.thClipCount[1], 0u);
  EXPECT_EQ(f.thClipCount[2], eqref::kBClips[2]);
  ExpectReferenceState(*st, {0, 2}, eqref::kBStateLPOut, eqref::kBStateHPOut, eqref::kBStateLPInt,
                       eqref::kBStateInCarry);
}

TEST(EqBank, MatchesTheReferenceModelFiveBandsWithWrappedBandOutputs) {
  auto st = std::make_unique<TEq3State>();
  TEqRunFields f = Fields(1, 16, 32);
  // Band 2's gain of 300,000 makes that band's integer output wrap, and the main gain of 0.0001
  // scales the summed result back down.
  const Single gains[5] = {1.0f, 300000.0f, 1.0f, 1.0f, 1.0f};
  std::copy(gains, gains + 5, f.thGains);
  f.thMainGain[0] = 0.0001f;
  ExpectReferenceRun(*st, f, eqref::kCInput, 0, 32, eqref::kCOutput, 16);
  EXPECT_EQ(f.thClipCount[0], eqref::kCClips);
}

// A band at gain 0 adds nothing, but its sections keep running: turning it back on later
// continues the filter as if it had never been off.
TEST(EqBank, SilentBandKeepsItsFilterRunning) {
  const std::vector<Byte> a = Pack(Noise(2 * 160, 16, 5), 16);
  const std::vector<Byte> b = Pack(Noise(2 * 160, 16, 6), 16);
  auto muted = std::make_unique<TEq7State>();
  auto plain = std::make_unique<TEq7State>();
  TEqRunFields f = Fields(2, 16, 160);
  const TRunResult plain1 = RunBytes(*plain, f, a);
  f.thGains[3] = 0.0f;
  const TRunResult muted1 = RunBytes(*muted, f, a);
  // Muting band 3 changes the output but leaves every carried value equal to the unmuted run.
  EXPECT_NE(muted1.out, plain1.out);
  EXPECT_TRUE(SameState(*muted, *plain));
  f.thGains[3] = 1.0f;
  f.thFirst = false;
  // With the gain restored and no clearing, both states give the same bytes on the next input.
  EXPECT_EQ(RunBytes(*muted, f, b).out, RunBytes(*plain, f, b).out);
}

TEST(EqBank, RateSetsDifferAndUnknownSetsTakeTheFirst) {
  const std::vector<Byte> in = Pack(Noise(64, 16, 9), 16);
  std::vector<std::vector<Byte>> outs;
  for (Integer sr : {0, 1, 2, 3, -1}) {
    auto st = std::make_unique<TEq15State>();
    TEqRunFields f = Fields(1, 16, 64);
    f.thSr = sr;
    outs.push_back(RunBytes(*st, f, in).out);
  }
  EXPECT_NE(outs[0], outs[1]);
  EXPECT_NE(outs[1], outs[2]);
  EXPECT_EQ(outs[3], outs[0]);
  EXPECT_EQ(outs[4], outs[0]);
}

}  // namespace
