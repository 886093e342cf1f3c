// The noise print, the thresholds and the apply pass of the hiss filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "HissGate.h"
#include "HissMarking.h"
#include "WaveLE.h"

namespace {

struct THissStream {
  std::vector<std::uint8_t> Bytes;
  int Hdr, Chans;
  THissStream(int Frames, int Chans_, int Hdr_ = 44)
      : Bytes(static_cast<std::size_t>(Hdr_) + static_cast<std::size_t>(Frames) * 2 * Chans_),
        Hdr(Hdr_),
        Chans(Chans_) {
    for (int i = 0; i < Hdr; ++i) Bytes[i] = static_cast<std::uint8_t>(i + 1);
  }
  int Frames() const { return static_cast<int>((Bytes.size() - Hdr) / (2 * Chans)); }
  std::int64_t Off(int f) const { return Hdr + static_cast<std::int64_t>(f) * 2 * Chans; }
  void Set(int f, int c, int v) { wave::StoreLE16(&Bytes[Off(f) + 2 * c], static_cast<std::uint16_t>(v)); }
  static int Get(const std::vector<std::uint8_t>& b, std::int64_t o) {
    return static_cast<std::int16_t>(wave::LoadLE16(&b[o]));
  }
  THissFrames View() const {
    return {Bytes.data(), static_cast<std::int64_t>(Bytes.size()), Hdr, 2 * Chans, Chans == 2};
  }
};

// Deterministic noise of amplitude about A.
int HissTestNoise(unsigned& Seed, int A) {
  Seed = Seed * 1103515245u + 12345u;
  return static_cast<int>((Seed >> 16) % (2 * A + 1)) - A;
}

std::vector<double> Print(const THissStream& s, int Chan, std::int64_t Start, std::int64_t Stop, int N) {
  std::vector<double> Acc(N / 2 + 1), w0(N), w1(N), w2(N), w3(N);
  double* const Work[4] = {w0.data(), w1.data(), w2.data(), w3.data()};
  AccumulateSegmentPrint(s.View(), Chan, Start, Stop, N, Acc.data(), Work);
  return Acc;
}

}  // namespace

TEST(RestoreHiss, LevelsAndSizes) {
  EXPECT_FLOAT_EQ(HissThreshLvl(-5), 1.7782794f);
  EXPECT_FLOAT_EQ(HissThreshLvl(0), 1.0f);
  EXPECT_FLOAT_EQ(HissThreshLvl(-10), 3.1622777f);
  EXPECT_DOUBLE_EQ(HissAttnLvl(0), 1.0);
  EXPECT_NEAR(HissAttnLvl(9), 0.35481338923357547, 1e-16);
  EXPECT_EQ(HissFftLength(0), 4096);
  EXPECT_EQ(HissFftLength(1), 2048);
  EXPECT_EQ(HissFftLength(3), 512);
}

TEST(RestoreHiss, SegmentOfSixNBytesIsUsedOneLessDropped) {
  THissSegments L, R;
  L.Start[0] = 44;
  L.Stop[0] = 44 + 6 * 512;
  L.Start[1] = 1000;
  L.Stop[1] = 1000 + 6 * 512 - 1;
  EXPECT_TRUE(DropShortSegments(L, R, 512));
  EXPECT_FALSE(L.Empty(0));
  EXPECT_TRUE(L.Empty(1));
  EXPECT_FALSE(DropShortSegments(L, R, 1024));
  EXPECT_TRUE(L.AllEmpty());
}

TEST(RestoreHiss, StepBackEndsWithinTwoN) {
  // A stereo file with a 46-byte header never reaches a multiple of 2 x N.
  for (std::int64_t Start : {46 + 4 * 1000, 46 + 4 * 5000, 46 + 4 * 257}) {
    const std::int64_t s = SteppedBackStart(Start, 46, 4, 512);
    EXPECT_LE(Start - s, 1024);
    EXPECT_GT(s, 46);
  }
  EXPECT_EQ(SteppedBackStart(44 + 2 * 3000, 44, 2, 512), 5120);  // reaches 5 x 1024
  EXPECT_EQ(SteppedBackStart(44 + 1024, 44, 2, 512), 44);
  EXPECT_EQ(SteppedBackStart(44, 44, 2, 512), 44);
}

TEST(RestoreHiss, PrintOfASineOnABin) {
  THissStream s(8192, 1);
  for (int i = 0; i < 8192; ++i)
    s.Set(i, 0, static_cast<int>(std::lround(10000 * std::sin(2 * M_PI * 16 * i / 512.0))));
  const auto Acc = Print(s, 0, s.Off(0), s.Off(8192), 512);
  int Peak = 0;
  for (int k = 0; k <= 256; ++k)
    if (Acc[k] > Acc[Peak]) Peak = k;
  EXPECT_EQ(Peak, 16);
  EXPECT_NEAR(Acc[16], 256 * 10000.0, 256 * 10000.0 * 1e-3);
}

TEST(RestoreHiss, AttenuationZeroReturnsTheInputAfterTheFadeIn) {
  for (int N : {512, 2048}) {
    THissStream s(N * 7 + 123, 2);
    unsigned seed = 7;
    for (int i = 0; i < s.Frames(); ++i) {
      s.Set(i, 0, HissTestNoise(seed, 20000));
      s.Set(i, 1, HissTestNoise(seed, 300));
    }
    std::vector<double> Thr(N / 2 + 1, 1e12);  // every bin below its threshold
    THissApply a;
    a.N = N;
    a.AttnLvl = HissAttnLvl(0);
    a.LThrsh = Thr.data();
    a.RThrsh = Thr.data();
    std::vector<std::uint8_t> Out(s.Bytes.size());
    ASSERT_TRUE(a.Run(s.View(), Out.data()));
    for (int i = 0; i < 44; ++i) EXPECT_EQ(Out[i], s.Bytes[i]);
    for (int f = N / 2; f < s.Frames(); ++f)
      for (int c = 0; c < 2; ++c)
        ASSERT_LE(
            std::abs(THissStream::Get(Out, s.Off(f) + 2 * c) - THissStream::Get(s.Bytes, s.Off(f) + 2 * c)),
            1)
            << N << " frame " << f;
    EXPECT_EQ(THissStream::Get(Out, s.Off(0)), 0);  // faded in from 0
  }
}

TEST(RestoreHiss, GateRemovesHissButNotTheTone) {
  const int N = 2048;
  THissStream s(44100, 2);
  unsigned seed = 3;
  const int ToneFrom = 20000;
  for (int i = 0; i < s.Frames(); ++i) {
    const int tone =
        i >= ToneFrom ? static_cast<int>(std::lround(8000 * std::sin(2 * M_PI * 1000 * i / 44100.0))) : 0;
    s.Set(i, 0, tone + HissTestNoise(seed, 400));
    s.Set(i, 1, HissTestNoise(seed, 400));
  }
  // Print of the left noise-only part; the right channel has no segment.
  const auto Acc = Print(s, 0, s.Off(0), s.Off(ToneFrom - 1), N);
  std::vector<double> LThr(N / 2 + 1), RThr(N / 2 + 1, 0.0);
  const float t = HissThreshLvl(-5);
  for (int k = 0; k <= N / 2; ++k) LThr[k] = Acc[k] * t;
  THissApply a;
  a.N = N;
  a.AttnLvl = HissAttnLvl(15);
  a.LThrsh = LThr.data();
  a.RThrsh = RThr.data();
  std::vector<std::uint8_t> Out(s.Bytes.size());
  ASSERT_TRUE(a.Run(s.View(), Out.data()));
  auto Rms = [&](const std::vector<std::uint8_t>& b, int c, int From, int To) {
    double sum = 0;
    for (int f = From; f < To; ++f) sum += std::pow(THissStream::Get(b, s.Off(f) + 2 * c), 2);
    return std::sqrt(sum / (To - From));
  };
  EXPECT_LT(Rms(Out, 0, 4000, 16000), Rms(s.Bytes, 0, 4000, 16000) / 4);  // hiss down by > 12 dB
  const double ToneIn = Rms(s.Bytes, 0, 25000, 40000), ToneOut = Rms(Out, 0, 25000, 40000);
  EXPECT_NEAR(ToneOut, ToneIn, ToneIn * 0.05);
  // An unmarked right channel passes, apart from the fade-in and a step of rounding.
  for (int f = N / 2; f < s.Frames(); f += 97)
    ASSERT_LE(std::abs(THissStream::Get(Out, s.Off(f) + 2) - THissStream::Get(s.Bytes, s.Off(f) + 2)), 1);
}

TEST(RestoreHiss, FileShorterThanNAndEsc) {
  THissStream s(300, 1);
  for (int i = 0; i < 300; ++i) s.Set(i, 0, 1000);
  std::vector<double> Thr(257, 0.0);
  THissApply a;
  a.N = 512;
  a.LThrsh = Thr.data();
  a.RThrsh = Thr.data();
  std::vector<std::uint8_t> Out(s.Bytes.size());
  ASSERT_TRUE(a.Run(s.View(), Out.data()));  // the last-frame step alone
  EXPECT_EQ(THissStream::Get(Out, s.Off(0)), 0);
  EXPECT_NEAR(THissStream::Get(Out, s.Off(255)), 1000, 1);  // the rising window ends at N/2 - 1
  EXPECT_NEAR(THissStream::Get(Out, s.Off(299)), 1000, 1);  // no falling window on the last frame

  THissStream big(512 * 300, 1);
  int calls = 0;
  a.OnProgress = [&](std::int32_t) { return ++calls == 1; };
  std::vector<std::uint8_t> Out2(big.Bytes.size());
  EXPECT_FALSE(a.Run(big.View(), Out2.data()));
  EXPECT_EQ(calls, 1);
}

TEST(RestoreHiss, OutputBeyondSixteenBitsSaturates) {
  // A full-scale square wave overshoots when rebuilt from a gated spectrum.
  THissStream s(4096, 1);
  for (int i = 0; i < 4096; ++i) s.Set(i, 0, (i / 16) % 2 ? 32767 : -32768);
  std::vector<double> Thr(257, 0.0);
  for (int k = 100; k <= 256; ++k) Thr[k] = 1e12;  // cut the high harmonics: Gibbs overshoot
  THissApply a;
  a.N = 512;
  a.AttnLvl = 0.0;
  a.LThrsh = Thr.data();
  a.RThrsh = Thr.data();
  std::vector<std::uint8_t> Out(s.Bytes.size());
  ASSERT_TRUE(a.Run(s.View(), Out.data()));
  int Hi = 0, Lo = 0;
  for (int f = 0; f < 4096; ++f) {
    Hi = std::max(Hi, THissStream::Get(Out, s.Off(f)));
    Lo = std::min(Lo, THissStream::Get(Out, s.Off(f)));
  }
  EXPECT_EQ(Hi, 32767);  // saturated, not wrapped round to a negative value
  EXPECT_EQ(Lo, -32768);
}

// The marking stage as a table of gestures: segment by modifier, lock, reversed drags, the
// lock's copy and the drag lines.
TEST(RestoreHiss, MarkingModel) {
  THissMarking m;
  m.HSFact = 100;
  struct Gesture {
    int Chan, Down, Up;
    bool Shift, Ctrl, Lock;
    int WantSeg;
    std::int64_t Start, Stop;
    bool OtherSame;
  };
  const Gesture rows[] = {
      {0, 10, 50, false, false, true, 0, 1000, 5000, true},     // plain drag: segment 1, locked
      {0, 80, 60, true, false, true, 1, 6000, 8000, true},      // Shift: segment 2, right to left
      {0, 90, 95, true, true, true, 1, 9000, 9500, true},       // Shift is tested before Ctrl
      {1, 20, 30, false, true, false, 2, 2000, 3000, false},    // Ctrl, unlocked: right only
      {1, 5, 9999, false, false, false, 0, 500, 19900, false},  // up beyond the box: width - 1
  };
  for (const Gesture& g : rows) {
    m.Lock = g.Lock;
    m.Down(g.Chan, g.Down, g.Shift, g.Ctrl);
    EXPECT_TRUE(m.Selecting);
    m.Up(g.Chan, g.Up, 200);
    EXPECT_FALSE(m.Selecting);
    EXPECT_EQ(m.Seg[g.Chan].Start[g.WantSeg], g.Start) << g.Down;
    EXPECT_EQ(m.Seg[g.Chan].Stop[g.WantSeg], g.Stop) << g.Down;
    EXPECT_EQ(m.Seg[1 - g.Chan].Start[g.WantSeg] == g.Start && m.Seg[1 - g.Chan].Stop[g.WantSeg] == g.Stop,
              g.OtherSame)
        << g.Down;
  }
  // Checking the lock copies left to right, or right to left where the left is empty.
  m.Seg[0].Start[2] = m.Seg[0].Stop[2] = 0;
  m.SetLock(true);
  EXPECT_EQ(m.Seg[1].Start[0], 1000);  // left segment 1 won over the right one
  EXPECT_EQ(m.Seg[0].Start[2], 2000);  // the right's segment 3 came to the left
  // Drag lines: the segment of the current modifiers; x kept inside the box.
  m.Down(0, 10, false, false);
  int s = -1, oldx = -1, newx = -1;
  ASSERT_TRUE(m.Move(0, 500, 200, false, true, s, oldx, newx));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(newx, 199);
  m.Up(0, 12, 200);
  EXPECT_FALSE(m.Move(0, 5, 200, false, false, s, oldx, newx));
  m.Clear();
  EXPECT_TRUE(m.AllEmpty());

  EXPECT_EQ(HissMouseTime(66150, 44100).Secs, 1);
  EXPECT_EQ(HissMouseTime(66150, 44100).Tenth, 5);
  EXPECT_EQ(HissFramesPerPixel(100, 500), 1);  // a file shorter than the box
  EXPECT_EQ(HissFramesPerPixel(441000, 1000), 441);
}

// The pass on several cores against the frame-by-frame one: mono and stereo, every size,
// a file that ends on a progress point, one with a partial last frame, and Esc at the first,
// a middle and the last point, which must leave the same output bytes and points. Progress
// points every 8 hops (tasks of two) give short inputs several tasks and points; one case
// keeps the pass's own 200.
TEST(RestoreHiss, CoresGiveTheBytesOfTheFrameByFramePass) {
  struct TCase {
    int N, Chans, Frames, ProgressHops;
  };
  const TCase cases[] = {{512, 1, 256 * 8 * 5 + 512, 8},
                         {512, 2, 256 * 8 * 5 + 300, 8},
                         {1024, 2, 512 * 23 + 77, 8},
                         {2048, 1, 1024 * 17 + 1500, 8},
                         {4096, 2, 2048 * 10 + 9, 8},
                         {512, 2, 400, 8},
                         {512, 1, 256 * 201 + 512, kHissProgressHops}};
  for (const TCase& k : cases) {
    THissStream s(k.Frames, k.Chans);
    unsigned seed = 7;
    for (int f = 0; f < k.Frames; ++f)
      for (int c = 0; c < k.Chans; ++c)
        s.Set(f, c, HissTestNoise(seed, 300) + static_cast<int>(20000 * std::sin(0.01 * f * (c + 1))));
    std::vector<double> LThr(k.N / 2 + 1), RThr(k.N / 2 + 1);
    for (int b = 0; b <= k.N / 2; ++b) {
      LThr[b] = 3000.0 + 10.0 * b;
      RThr[b] = 9000.0 - 5.0 * b;
    }
    const int points = (k.Frames - k.N) / (k.N / 2) / k.ProgressHops;
    for (int stopAt : {-1, 0, points / 2, points - 1}) {
      std::vector<std::uint8_t> Out[2];
      std::vector<std::int32_t> Seen[2];
      bool Whole[2];
      for (int run = 0; run < 2; ++run) {
        THissApply a;
        a.N = k.N;
        a.AttnLvl = HissAttnLvl(12);
        a.LThrsh = LThr.data();
        a.RThrsh = RThr.data();
        a.Threads = run == 0 ? 1 : 3;
        a.ProgressHops = k.ProgressHops;
        a.OnProgress = [&, run](std::int32_t Smp) {
          Seen[run].push_back(Smp);
          return static_cast<int>(Seen[run].size()) - 1 == stopAt;
        };
        Out[run].assign(s.Bytes.size(), 0x5A);
        Whole[run] = a.Run(s.View(), Out[run].data());
      }
      SCOPED_TRACE(testing::Message()
                   << "N " << k.N << ", " << k.Chans << " channels, " << k.Frames << " frames, points every "
                   << k.ProgressHops << " hops, stop at point " << stopAt);
      EXPECT_EQ(Whole[0], Whole[1]);
      EXPECT_EQ(Seen[0], Seen[1]);
      // Up to a stop: past it, stretches run ahead on other cores may be written too.
      const std::size_t upTo = Whole[0] ? Out[0].size() : static_cast<std::size_t>(s.Off(Seen[0].back()));
      EXPECT_TRUE(std::equal(Out[0].begin(), Out[0].begin() + static_cast<std::ptrdiff_t>(upTo), Out[1].begin()));
    }
  }
}
