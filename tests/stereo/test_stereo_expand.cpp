// The stereo expansion: identity, the cross-fed lag, the read positions, the 0 ms lag,
// rounding, saturation and the carried ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "StereoExpand.h"
#include "WaveLE.h"

namespace {

struct TExpFrames {
  std::vector<SmallInt> L, R;
};

std::vector<Byte> ExPack(const TExpFrames& f) {
  std::vector<Byte> b(f.L.size() * 4);
  for (std::size_t i = 0; i < f.L.size(); ++i) {
    wave::StoreLE16(&b[4 * i], static_cast<std::uint16_t>(f.L[i]));
    wave::StoreLE16(&b[4 * i + 2], static_cast<std::uint16_t>(f.R[i]));
  }
  return b;
}

TExpFrames ExUnpack(const std::vector<Byte>& b) {
  TExpFrames f;
  for (std::size_t i = 0; i + 3 < b.size(); i += 4) {
    f.L.push_back(static_cast<SmallInt>(wave::LoadLE16(&b[i])));
    f.R.push_back(static_cast<SmallInt>(wave::LoadLE16(&b[i + 2])));
  }
  return f;
}

// One run as Apply makes it: a cleared ring, write position 0.
TExpFrames ExApply(const TExpFrames& in, int preMix, int expansion, int delayMs,
                   TExpRunFields* out = nullptr) {
  TExpRing ring;
  ring.Clear(44100);
  TExpRunFields f;
  f.thMainGain = static_cast<Single>(preMix) / 100;
  f.thEchoGain = static_cast<Single>(expansion) / 100;
  f.thWritePos = 0;
  f.thReadPos = ExpReadPos(0, 44100, delayMs);
  f.thExpSelLngth = static_cast<Cardinal>(in.L.size());
  const std::vector<Byte> bytes = ExPack(in);
  std::vector<Byte> res(bytes.size());
  EXPECT_TRUE(ExpansionRun(f, bytes.data(), static_cast<Int64>(bytes.size()), res.data(),
                           static_cast<Int64>(res.size()), {}, ring));
  if (out) *out = f;
  return ExUnpack(res);
}

TExpFrames ExImpulse(std::size_t n, std::size_t at, SmallInt l, SmallInt r) {
  TExpFrames f{std::vector<SmallInt>(n, 0), std::vector<SmallInt>(n, 0)};
  f.L[at] = l;
  f.R[at] = r;
  return f;
}

TEST(StereoExpansion, FullPreMixWithoutExpansionIsTheInput) {
  TExpFrames in;
  for (int i = 0; i < 9000; ++i) {
    in.L.push_back(static_cast<SmallInt>((i * 7919) % 65536 - 32768));
    in.R.push_back(static_cast<SmallInt>((i * 104729) % 65536 - 32768));
  }
  const TExpFrames out = ExApply(in, 100, 0, 60);
  EXPECT_EQ(out.L, in.L);
  EXPECT_EQ(out.R, in.R);
}

TEST(StereoExpansion, SixtyMillisecondsFeedsTheOtherChannelBack2645FramesLater) {
  const TExpFrames out = ExApply(ExImpulse(8000, 0, 1000, 0), 100, 100, 60);
  for (std::size_t n = 1; n < 8000; ++n) {
    // Back and forth: left at 0, right at 2,645, left at 5,290, right at 7,935.
    const SmallInt wantL = n == 5290 ? 1000 : 0;
    const SmallInt wantR = n == 2645 || n == 7935 ? 1000 : 0;
    ASSERT_EQ(out.L[n], wantL) << n;
    ASSERT_EQ(out.R[n], wantR) << n;
  }
  EXPECT_EQ(out.L[0], 1000);
}

TEST(StereoExpansion, ZeroMillisecondsIsALagOfOneFrame) {
  const TExpFrames out = ExApply(ExImpulse(50000, 10, 0, 2000), 100, 50, 0);
  EXPECT_EQ(out.R[10], 2000);
  EXPECT_EQ(out.L[11], 1000);
  EXPECT_EQ(out.R[12], 500);
  EXPECT_EQ(out.L[13], 250);
  EXPECT_EQ(out.R[44109], 0);  // nothing comes back a second later
  EXPECT_EQ(out.L[44110], 0);
}

TEST(StereoExpansion, ReadPositions) {
  struct Row {
    Integer w, ms, read;
  } rows[] = {
      {0, 60, 41456},     // lag D - 1 = 2,645
      {2644, 60, 44100},  // W = D - 2: still D - 1
      {2645, 60, 1},      // W >= D - 1: D - 2
      {3000, 60, 356},    //
      {0, 500, 22052},    // D = 22,050, lag 22,049
      {0, 1, 44058},      // D = 44, lag 43
      {0, 0, 44100},      // the entry written one frame before
      {5, 0, 4},          //
      {44100, 0, 44099},  //
  };
  for (const Row& r : rows) EXPECT_EQ(ExpReadPos(r.w, 44100, r.ms), r.read) << r.w << " " << r.ms;
}

TEST(StereoExpansion, ProductsRoundHalfToEvenAndSumsSaturatePerChannel) {
  TExpFrames in{{3, 5, -5, 7}, {1, -3, 9, -7}};
  const TExpFrames half = ExApply(in, 50, 0, 60);
  EXPECT_EQ(half.L, (std::vector<SmallInt>{2, 2, -2, 4}));
  EXPECT_EQ(half.R, (std::vector<SmallInt>{0, -2, 4, -4}));

  // Loud equal channels at 100/100 with a short delay: both saturate alike.
  TExpFrames loud{std::vector<SmallInt>(6000, 30000), std::vector<SmallInt>(6000, 30000)};
  loud.R[0] = -30000;
  TExpRunFields f;
  const TExpFrames out = ExApply(loud, 100, 100, 1, &f);
  EXPECT_EQ(out.L[100], 32767);
  EXPECT_EQ(out.R[100], 32767);
  EXPECT_GT(f.thCh1ClipCount, 0u);
  EXPECT_EQ(f.thCh1ClipCount, f.thCh2ClipCount);
  EXPECT_TRUE(f.Ch1Red && f.Ch2Red);
  const TExpFrames quiet = ExApply({{100}, {100}}, 100, 100, 1, &f);
  EXPECT_EQ(f.thCh1ClipCount, 0u);
  EXPECT_FALSE(f.Ch1Red || f.Ch2Red);
}

TEST(StereoExpansion, EqualChannelsStayEqual) {
  TExpFrames in;
  for (int i = 0; i < 12000; ++i) {
    const SmallInt v = static_cast<SmallInt>((i * 31337) % 40000 - 20000);
    in.L.push_back(v);
    in.R.push_back(v);
  }
  const TExpFrames out = ExApply(in, 90, 35, 60);
  EXPECT_EQ(out.L, out.R);
}

TEST(StereoExpansion, TheRingCarriesFromChunkToChunkAndOnlyApplyTestsEsc) {
  TExpRing ring;
  ring.Clear(44100);
  const std::vector<Byte> first = ExPack(ExImpulse(4000, 0, 1000, 0));
  const std::vector<Byte> second = ExPack(ExImpulse(4000, 0, 0, 0));
  std::vector<Byte> out(first.size());
  TExpRunFields f;
  f.thMainGain = 1.0f;
  f.thEchoGain = 1.0f;
  f.thDoPrev = true;
  f.thReadPos = ExpReadPos(0, 44100, 60);
  f.thExpSelLngth = 2000;
  int escAsked = 0;
  std::vector<Integer> smp;
  TExpRunHooks hooks{[&](const TExpRunFields& s) { smp.push_back(s.Smp); }, [&] { return ++escAsked > 0; }};
  ASSERT_TRUE(ExpansionRun(f, first.data(), 8000, out.data(), 8000, hooks, ring));
  EXPECT_EQ(f.thWritePos, 2000);
  // The next chunk reads from the carried write position: lag 2,645 again (W < D - 1).
  f.thReadPos = ExpReadPos(f.thWritePos, 44100, 60);
  ASSERT_TRUE(ExpansionRun(f, second.data(), 8000, out.data(), 8000, hooks, ring));
  const TExpFrames got = ExUnpack(std::vector<Byte>(out.begin(), out.begin() + 8000));
  for (std::size_t n = 0; n < 2000; ++n) ASSERT_EQ(got.R[n], n == 645 ? 1000 : 0) << n;
  EXPECT_EQ(escAsked, 0);  // a preview run never asks

  // Apply reports every 4,000 frames and stops when Esc was pressed.
  smp.clear();
  f.thDoPrev = false;
  f.thExpSelLngth = 4000;
  EXPECT_FALSE(ExpansionRun(f, first.data(), 16000, out.data(), 16000, hooks, ring));
  EXPECT_EQ(escAsked, 1);
  EXPECT_EQ(smp, (std::vector<Integer>{0, 4000}));
}

// The frame-by-frame run as the expansion is designed, in extended precision: the reference
// for runs that go through the frames a stretch at a time.
void ExModel(TExpRunFields& f, const std::vector<Byte>& In, std::vector<TExpRing::TEntry>& Ring,
             std::vector<Byte>& Out) {
  auto scale = [](Integer v, Single g) {
    return static_cast<Integer>(std::llrint(static_cast<long double>(v) * static_cast<long double>(g)));
  };
  auto sat = [](Integer v, Cardinal& n, bool& red) {
    if (v >= -32768 && v <= 32767) return v;
    ++n;
    red = true;
    return v > 0 ? 32767 : -32768;
  };
  const Integer wrap = static_cast<Integer>(Ring.size());
  for (Cardinal n = 0; n < f.thExpSelLngth; ++n) {
    const TExpRing::TEntry fed = Ring[static_cast<std::size_t>(f.thReadPos)];
    const Integer l = sat(scale(static_cast<SmallInt>(wave::LoadLE16(&In[4 * n])), f.thMainGain) +
                              scale(fed.Right, f.thEchoGain),
                          f.thCh1ClipCount, f.Ch1Red);
    const Integer r = sat(scale(static_cast<SmallInt>(wave::LoadLE16(&In[4 * n + 2])), f.thMainGain) +
                              scale(fed.Left, f.thEchoGain),
                          f.thCh2ClipCount, f.Ch2Red);
    Ring[static_cast<std::size_t>(f.thWritePos)] = {static_cast<SmallInt>(r), static_cast<SmallInt>(l)};
    wave::StoreLE16(&Out[4 * n], static_cast<std::uint16_t>(l));
    wave::StoreLE16(&Out[4 * n + 2], static_cast<std::uint16_t>(r));
    f.thWritePos = (f.thWritePos + 1) % wrap;
    f.thReadPos = (f.thReadPos + 1) % wrap;
  }
}

// Loud noise over more than two turns of the ring, in two runs (the second from the positions
// the first left): outputs, clip counts, positions and ring as the frame-by-frame run leaves
// them, at lags of one frame, a few, 60 ms and 500 ms.
TEST(StereoExpansion, StretchesGiveTheFrameByFrameRun) {
  TExpFrames in;
  std::uint32_t seed = 5;
  for (int i = 0; i < 100003; ++i) {
    seed = seed * 1664525u + 1013904223u;
    in.L.push_back(static_cast<SmallInt>(seed >> 16));
    in.R.push_back(static_cast<SmallInt>((seed >> 8) & 0xFFFF));
  }
  const std::vector<Byte> bytes = ExPack(in);
  for (const int delayMs : {0, 1, 60, 500}) {
    SCOPED_TRACE(delayMs);
    TExpRing ring;
    ring.Clear(44100);
    std::vector<TExpRing::TEntry> model = ring.Entries;
    std::vector<Byte> got(bytes.size()), want(bytes.size());
    TExpRunFields f, m;
    f.thMainGain = m.thMainGain = 0.9f;
    f.thEchoGain = m.thEchoGain = 1.0f;
    Cardinal done = 0;
    for (const Cardinal part : {Cardinal{12345}, static_cast<Cardinal>(in.L.size()) - 12345}) {
      f.thReadPos = m.thReadPos = ExpReadPos(f.thWritePos, 44100, delayMs);
      f.thExpSelLngth = m.thExpSelLngth = part;
      ASSERT_TRUE(
          ExpansionRun(f, &bytes[4 * done], 4 * Int64{part}, &got[4 * done], 4 * Int64{part}, {}, ring));
      const std::vector<Byte> from(bytes.begin() + 4 * done, bytes.begin() + 4 * (done + part));
      std::vector<Byte> to(from.size());
      ExModel(m, from, model, to);
      std::copy(to.begin(), to.end(), want.begin() + 4 * done);
      done += part;
    }
    EXPECT_TRUE(got == want);
    EXPECT_GT(f.thCh1ClipCount, 0u);
    EXPECT_EQ(f.thCh1ClipCount, m.thCh1ClipCount);
    EXPECT_EQ(f.thCh2ClipCount, m.thCh2ClipCount);
    EXPECT_EQ(f.Ch1Red, m.Ch1Red);
    EXPECT_EQ(f.thReadPos, m.thReadPos);
    EXPECT_EQ(f.thWritePos, m.thWritePos);
    for (std::size_t e = 0; e < model.size(); ++e) {
      ASSERT_EQ(ring.Entries[e].Left, model[e].Left) << e;
      ASSERT_EQ(ring.Entries[e].Right, model[e].Right) << e;
    }
  }
}

}  // namespace
