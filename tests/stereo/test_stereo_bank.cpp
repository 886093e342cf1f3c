// The stereolize conversion against an independent per-sample model, the reference impulse
// response, and its block, carry, progress and Esc rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EqCoeffTables.h"
#include "StereoBank.h"
#include "StereoReferenceVectors.h"
#include "WaveLE.h"

namespace {

struct TStereoOut {
  std::vector<SmallInt> Left, Right;
  TStereoRunFields F;
  bool Done = false;
  Int64 InPos = 0, OutPos = 0;
};

std::vector<Byte> StMono(const std::vector<SmallInt>& s) {
  std::vector<Byte> b(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) wave::StoreLE16(&b[2 * i], static_cast<std::uint16_t>(s[i]));
  return b;
}

TStereoOut StConvert(const std::vector<SmallInt>& in, Single gain, TStereoFilterState& st, bool first = true,
                     const TStereoRunHooks& hooks = {}) {
  const std::vector<Byte> mono = StMono(in);
  std::vector<Byte> out(in.size() * 4 + 8, 0xAB);
  TStereoOut r;
  r.F.thFirst = first;
  r.F.thGain = gain;
  r.F.thFullStereoFrames = static_cast<Cardinal>(in.size() / 16);
  r.F.thPartStereoFrames = static_cast<Cardinal>(in.size() % 16);
  TStereoRunIo io{mono.data(), static_cast<Int64>(mono.size()), 0,
                  out.data(),  static_cast<Int64>(out.size()),  0};
  r.Done = StereolizeRun(r.F, io, hooks, st);
  r.InPos = io.InPos;
  r.OutPos = io.OutPos;
  for (Int64 i = 0; i < io.OutPos / 4; ++i) {
    r.Left.push_back(static_cast<SmallInt>(wave::LoadLE16(&out[4 * i])));
    r.Right.push_back(static_cast<SmallInt>(wave::LoadLE16(&out[4 * i + 2])));
  }
  EXPECT_EQ(out[io.OutPos], 0xAB) << "wrote past the run";
  return r;
}

TEST(StereoBank, UsesTheEqualizersFortyFourOneSetExactly) {
  for (int k = 0; k < 15; ++k) {
    const TEqBandCoefs& c = EqCoefs15[0][k];
    const Extended got[8] = {c.LPb0, c.LPb1, c.LPa1, c.LPa2, c.HPb0, c.HPb1, c.HPa1, c.HPa2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], stref::kTable[k][i]) << "band " << k + 1 << " field " << i;
  }
}

TEST(StereoBank, ImpulseGivesTheDesignedBlockOnBothChannels) {
  TStereoFilterState st;
  std::vector<SmallInt> in(16, 0);
  in[0] = 10000;
  const TStereoOut r = StConvert(in, 1.0f, st);
  const std::vector<SmallInt> expected = {5977, 1697, 338,  -238, -659, 784, -1317, 1081,
                                          -971, 594,  -533, 344,  -320, 166, -149,  36};
  EXPECT_TRUE(r.Done);
  EXPECT_EQ(r.Left, expected);
  EXPECT_EQ(r.Right, expected);
  EXPECT_EQ(stref::kImpulseOut, expected);  // the model agrees with the expected values
}

TEST(StereoBank, MatchesThePerSampleModel) {
  for (const stref::TCase& c : stref::kCases) {
    SCOPED_TRACE(testing::Message() << c.In.size() << " frames at gain " << c.Gain);
    TStereoFilterState st;
    // A run that starts cleared ignores what an earlier run left.
    StConvert(std::vector<SmallInt>(40, 12345), 1.0f, st);
    const TStereoOut r = StConvert(c.In, c.Gain, st);
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(r.Left, c.Out);
    EXPECT_EQ(r.Right, c.Out);
    EXPECT_EQ(r.F.Ch1ClipCount, c.Clips);
    EXPECT_EQ(r.F.Ch2ClipCount, c.Clips);
    EXPECT_EQ(r.F.Ch1Red, c.Clips > 0);
    EXPECT_EQ(r.F.Ch2Red, c.Clips > 0);
    EXPECT_EQ(r.InPos, static_cast<Int64>(c.In.size() * 2));
    EXPECT_EQ(r.OutPos, static_cast<Int64>(c.In.size() * 4));
  }
}

TEST(StereoBank, SilenceStaysSilentAndFullBlocksCarryAcrossRuns) {
  TStereoFilterState st;
  const TStereoOut zero = StConvert(std::vector<SmallInt>(37, 0), 1.0f, st);
  EXPECT_EQ(zero.Left, std::vector<SmallInt>(37, 0));

  // Two runs of whole blocks, the second not cleared, give one run over both.
  const stref::TCase& loud = stref::kCases[6];  // 33 samples
  std::vector<SmallInt> joined;
  for (int i = 0; i < 4; ++i) joined.insert(joined.end(), loud.In.begin(), loud.In.begin() + 16);
  TStereoFilterState one, two;
  const TStereoOut whole = StConvert(joined, 0.891f, one);
  const TStereoOut a = StConvert({joined.begin(), joined.begin() + 32}, 0.891f, two);
  const TStereoOut b = StConvert({joined.begin() + 32, joined.end()}, 0.891f, two, false);
  std::vector<SmallInt> parts = a.Left;
  parts.insert(parts.end(), b.Left.begin(), b.Left.end());
  EXPECT_EQ(parts, whole.Left);
}

TEST(StereoBank, ReportsEveryThousandBlocksAndStopsOnEsc) {
  TStereoFilterState st;
  std::vector<SmallInt> in(2500 * 16 + 5, 100);
  std::vector<Integer> seen;
  int escAsked = 0;
  TStereoRunHooks hooks;
  hooks.Status = [&](const TStereoRunFields& f) { seen.push_back(f.Smp); };
  hooks.EscPressed = [&] { return ++escAsked == 2; };
  const TStereoOut r = StConvert(in, 1.0f, st, true, hooks);
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1000, 2000}));
  EXPECT_EQ(r.OutPos, 2000 * 16 * 4);  // the frames up to the stop stay written
  EXPECT_EQ(r.InPos, 2000 * 16 * 2);

  seen.clear();
  hooks.EscPressed = [] { return false; };
  const TStereoOut all = StConvert(in, 1.0f, st, true, hooks);
  EXPECT_TRUE(all.Done);
  EXPECT_EQ(seen, (std::vector<Integer>{0, 1000, 2000}));  // none for the last block
  EXPECT_EQ(all.OutPos, static_cast<Int64>(in.size() * 4));
}

TEST(StereoBank, CoresChangeNothing) {
  // A long loud run through one core and through three, continued by a second run.
  std::vector<SmallInt> in;
  const stref::TCase& loud = stref::kCases[6];
  while (in.size() < 3000 * 16 + 7) in.insert(in.end(), loud.In.begin(), loud.In.end());
  in.resize(3000 * 16 + 7);
  TStereoFilterState one, three;
  TStereoRunHooks single, multi;
  single.Threads = 1;
  multi.Threads = 3;
  const TStereoOut a = StConvert(in, 1.0f, one, true, single);
  const TStereoOut b = StConvert(in, 1.0f, three, true, multi);
  EXPECT_EQ(a.Left, b.Left);
  EXPECT_EQ(a.F.Ch1ClipCount, b.F.Ch1ClipCount);
  EXPECT_GT(a.F.Ch1ClipCount, 0u);
  const TStereoOut a2 = StConvert({in.begin(), in.begin() + 1600}, 1.0f, one, false, single);
  const TStereoOut b2 = StConvert({in.begin(), in.begin() + 1600}, 1.0f, three, false, multi);
  EXPECT_EQ(a2.Left, b2.Left);
}

TEST(StereoBank, RefusesShortStreamsBeforeReading) {
  TStereoFilterState st;
  std::vector<Byte> mono(30), out(200);
  TStereoRunFields f;
  f.thFirst = true;
  f.thPartStereoFrames = 16;
  TStereoRunIo io{mono.data(), 30, 0, out.data(), 200, 0};
  EXPECT_FALSE(StereolizeRun(f, io, {}, st));  // a part of 16 frames is no partial block
  f.thPartStereoFrames = 0;
  f.thFullStereoFrames = 1;  // 32 bytes wanted, 30 there
  EXPECT_THROW(StereolizeRun(f, io, {}, st), EReadError);
  TStereoRunIo small{mono.data(), 30, 0, out.data(), 60, 0};
  f.thFullStereoFrames = 0;
  f.thPartStereoFrames = 15;  // 60 bytes out is exactly enough
  EXPECT_TRUE(StereolizeRun(f, small, {}, st));
  f.thPartStereoFrames = 15;
  small.OutPos = 4;
  small.InPos = 0;
  EXPECT_THROW(StereolizeRun(f, small, {}, st), EWriteError);
}

}  // namespace
