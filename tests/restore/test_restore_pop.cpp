// The pop detector and repair over synthetic 16-bit streams: the edge cases of the scan,
// widths around the limits, bursts at the end, short files, a right-channel pop and Esc.
#include <gtest/gtest.h>

#include <vector>

#include "ManPopView.h"
#include "PopScan.h"
#include "WaveLE.h"

namespace {

constexpr int kHdr = 44;

// A stream of Frames silent frames of Chans channels behind a 44-byte header, sized exactly
// (a read past the data is caught by the address sanitizer).
struct TPopStream {
  std::vector<std::uint8_t> Bytes;
  int Chans;
  TPopStream(int Frames, int Chans_)
      : Bytes(kHdr + static_cast<std::size_t>(Frames) * 2 * Chans_), Chans(Chans_) {}
  std::int64_t Off(int Frame) const { return kHdr + static_cast<std::int64_t>(Frame) * 2 * Chans; }
  void Set(int Frame, int Chan, int v) {
    wave::StoreLE16(&Bytes[Off(Frame) + 2 * Chan], static_cast<std::uint16_t>(v));
  }
  int Get(int Frame, int Chan) const {
    return static_cast<std::int16_t>(wave::LoadLE16(&Bytes[Off(Frame) + 2 * Chan]));
  }
  void Burst(int First, int Width, int Chan, int v) {
    for (int i = 0; i < Width; ++i) Set(First + i, Chan, v);
  }
  TPopFrames Frames() {
    TPopFrames f;
    f.Data = Bytes.data();
    f.Size = static_cast<std::int64_t>(Bytes.size());
    f.HdrSize = kHdr;
    f.BlockAlign = 2 * Chans;
    return f;
  }
};

struct TPop {
  std::uint32_t Start, End;
  int Chan;
};

// Runs the automatic filter: every pop found is repaired.
std::vector<TPop> AutoRun(TPopStream& s, const TPopParams& p = {}, bool* Stopped = nullptr,
                          int StopAtSmp = -1) {
  std::vector<TPop> pops;
  const TPopFrames f = s.Frames();
  TPopScanner scan(p, f, s.Chans == 2);
  scan.OnPop = [&](std::uint32_t a, std::uint32_t b, int c) {
    pops.push_back({a, b, c});
    RepairPop(f, a, b, c);
  };
  scan.OnProgress = [&](std::int32_t Smp) { return StopAtSmp >= 0 && Smp >= StopAtSmp; };
  scan.Run();
  if (Stopped) *Stopped = scan.Stopped();
  return pops;
}

}  // namespace

TEST(RestorePop, TenSampleBurstInSilenceBecomesZero) {
  TPopStream s(2000, 1);
  s.Burst(500, 10, 0, 12000);
  const auto pops = AutoRun(s);
  ASSERT_EQ(pops.size(), 1u);
  EXPECT_EQ(pops[0].Start, s.Off(499));
  EXPECT_EQ(pops[0].End, s.Off(510));
  for (int i = 495; i < 515; ++i) EXPECT_EQ(s.Get(i, 0), 0) << i;
}

TEST(RestorePop, SingleSampleIsNotAPop) {
  TPopStream s(2000, 1);
  s.Set(700, 0, 20000);
  EXPECT_TRUE(AutoRun(s).empty());
  EXPECT_EQ(s.Get(700, 0), 20000);
}

// Widths from the minimum - 1 to the maximum at the default limits 5 and 20: a burst of
// exactly the minimum width ends its count at the unset flag after it and stays.
TEST(RestorePop, WidthsAroundTheLimits) {
  for (int w = 4; w <= 20; ++w) {
    TPopStream s(3000, 1);
    s.Burst(1000, w, 0, -9000);
    const auto pops = AutoRun(s);
    const bool Repaired = w > 5 && w < 20;
    ASSERT_EQ(pops.size(), Repaired ? 1u : 0u) << "width " << w;
    if (Repaired) {
      EXPECT_EQ(pops[0].End - pops[0].Start, static_cast<std::uint32_t>((w + 1) * 2)) << w;
      EXPECT_EQ(s.Get(1000, 0), 0) << w;
    } else {
      EXPECT_EQ(s.Get(1000, 0), -9000) << w;
    }
  }
}

TEST(RestorePop, WidthCountTable) {
  struct Row {
    int SetFrom, SetTo, Gap1, Gap2, Want;
  };
  // Flags SetFrom..SetTo set, except the gap indexes (-1 none); minimum 5, maximum 20.
  const Row rows[] = {
      {0, 41, -1, -1, 43},  // 42 windows: a 10-frame burst
      {0, 35, -1, -1, 2},   // a burst of the minimum width: index 36 unset, below 37
      {0, 36, -1, -1, 38},  // one frame wider
      {0, 41, 10, -1, 42},  // one gap is passed over without counting
      {0, 41, 10, 11, 2},   // two gaps in a row before index 37 reject it
      {0, 50, 40, 41, 50},  // gaps at or after index 37 are passed over
      {0, 63, -1, -1, 2},   // too wide
  };
  for (const Row& r : rows) {
    bool f[64] = {};
    for (int i = r.SetFrom; i <= r.SetTo; ++i) f[i] = i != r.Gap1 && i != r.Gap2;
    EXPECT_EQ(PopWidthCount(f, 5, 20), r.Want) << r.SetTo << " " << r.Gap1;
  }
}

TEST(RestorePop, NeverReadsPastTheData) {
  // Bursts in the last 64 frames end the pass; a 90-frame file is not scanned.
  for (int last : {1, 5, 20, 40, 63, 64, 70}) {
    TPopStream s(1000, 2);
    s.Burst(1000 - last, 8 < last ? 8 : last, 0, 15000);
    s.Burst(1000 - last, 8 < last ? 8 : last, 1, 15000);
    AutoRun(s);  // the sanitizer catches any read beyond the vector
  }
  TPopStream tiny(90, 1);
  tiny.Burst(40, 10, 0, 15000);
  EXPECT_TRUE(AutoRun(tiny).empty());
  EXPECT_EQ(tiny.Get(40, 0), 15000);
}

TEST(RestorePop, RightChannelPopOnTheSecondPass) {
  TPopStream s(3000, 2);
  s.Set(1505, 0, 20000);  // a single left sample: no pop on the left pass
  s.Burst(1500, 12, 1, 8000);
  const auto pops = AutoRun(s);
  ASSERT_EQ(pops.size(), 1u);
  EXPECT_EQ(pops[0].Chan, 1);
  for (int i = 1500; i < 1512; ++i) EXPECT_EQ(s.Get(i, 1), 0);
  EXPECT_EQ(s.Get(1505, 0), 20000);
}

TEST(RestorePop, EscDuringTheLeftPassLeavesTheRightUnscanned) {
  TPopStream s(5000, 2);
  s.Burst(4000, 12, 1, 8000);
  bool Stopped = false;
  EXPECT_TRUE(AutoRun(s, {}, &Stopped, 1000).empty());
  EXPECT_TRUE(Stopped);
  EXPECT_EQ(s.Get(4000, 1), 8000);
}

TEST(RestorePop, RepairScalesToTheNeighbours) {
  TPopStream s(20, 1);
  // before 1, before 2, three pop frames, after 1, after 2
  const int v[] = {4, -3, 3, -2, 1, 2, -1};
  for (int i = 0; i < 7; ++i) s.Set(5 + i, 0, v[i]);
  EXPECT_TRUE(RepairPop(s.Frames(), s.Off(6), s.Off(10), 0));
  // k = (10 / 4) / 3, products truncated toward zero
  EXPECT_EQ(s.Get(7, 0), 2);
  EXPECT_EQ(s.Get(8, 0), -1);
  EXPECT_EQ(s.Get(9, 0), 0);
  EXPECT_EQ(s.Get(6, 0), -3);
  EXPECT_EQ(s.Get(10, 0), 2);

  // -32,768 counts as 32,768; an all-zero pop stays as it is.
  EXPECT_EQ(PopMagnitude(-32768), 32768);
  EXPECT_EQ(ScaledPopSample(-32768, PopScale(0, 0, 0, 16384, 32768)), -4096);
  TPopStream z(20, 1);
  z.Set(5, 0, 100);
  z.Set(11, 0, 100);
  EXPECT_FALSE(RepairPop(z.Frames(), z.Off(6), z.Off(10), 0));
  EXPECT_EQ(z.Get(5, 0), 100);
  EXPECT_EQ(z.Get(8, 0), 0);
}

// The manual repair's view of a pop near either end of the data: only the neighbours and
// windows that exist are shown.
TEST(RestorePop, ManualViewBoundsNearBothEnds) {
  struct Row {
    int SFrame, EFrame, Frames;  // 0-based frames of S and E, data frames
    int Pre, Post;
    std::int64_t WinStart, WinEnd;
    int Slots;
  };
  const Row rows[] = {
      {20, 25, 100, 2, 2, 12, 35, 24},  // room on both sides
      {5, 10, 100, 1, 2, 5, 20, 16},    // fewer than nine frames before: no before window
      {0, 4, 100, 0, 2, 2, 14, 13},     // nothing before the start frame: the pop from x = 0
      {80, 91, 100, 2, 1, 72, 93, 22},  // near the end: neighbours only
      {80, 99, 100, 2, 0, 72, 99, 28},  // the end frame is the last one
  };
  for (const Row& r : rows) {
    const TManPopView v = TManPopView::Of(44 + 2 * r.SFrame, 44 + 2 * r.EFrame, 44, 2, 44 + 2 * r.Frames);
    EXPECT_EQ(v.PrePopValid, r.Pre) << r.SFrame;
    EXPECT_EQ(v.PostPopValid, r.Post) << r.SFrame;
    EXPECT_EQ(v.APopStart, r.SFrame + 2);
    EXPECT_EQ(v.APopEnd, r.EFrame);
    EXPECT_EQ(v.AWinStart, r.WinStart) << r.SFrame;
    EXPECT_EQ(v.AWinEnd, r.WinEnd) << r.SFrame;
    EXPECT_EQ(v.Slots(), r.Slots) << r.SFrame;
    EXPECT_EQ(v.Slots(), v.AWinEnd - v.AWinStart + 1);
    EXPECT_EQ(v.Frames[static_cast<std::size_t>(v.PopFirst)], 44 + 2 * (r.SFrame + 1));
    EXPECT_EQ(v.NeighbourSlot(0) < 0, r.Pre == 0);
    EXPECT_EQ(v.NeighbourSlot(3) < 0, r.Post == 0);
  }
  const TManPopView v = TManPopView::Of(44 + 40, 44 + 52, 44, 2, 1000);
  EXPECT_EQ(ManPopLineClass(v, 1), 0);               // before window: lime
  EXPECT_EQ(ManPopLineClass(v, v.PopFirst), 1);      // into the pop: yellow
  EXPECT_EQ(ManPopLineClass(v, v.PopFirst + 1), 2);  // through the pop: red
  EXPECT_EQ(ManPopLineClass(v, v.PopFirst + 5), 1);  // out of it: yellow
  EXPECT_EQ(ManPopLineClass(v, v.Slots() - 1), 0);
  EXPECT_EQ(ManPopY(32767), 0);
  EXPECT_EQ(ManPopY(0), 175);
  EXPECT_EQ(ManPopY(-32768), 350);  // the bottom
}

namespace {

// Everything a run gives out, in order: passes, pops and progress points.
struct TPopLog {
  std::vector<std::int64_t> Calls;  // pass: -1 - chan; pop: start, end, chan; point: frame
  std::vector<std::uint8_t> Bytes;
  std::int64_t Pos = 0;
  bool Stopped = false;
};

TPopLog LoggedRun(TPopStream s, int Threads, int StopAtPoint, int PrimeFrames = 4096) {
  TPopLog log;
  const TPopFrames f = s.Frames();
  TPopScanner scan(TPopParams{}, f, s.Chans == 2);
  scan.Threads = Threads;
  scan.PrimeFrames = PrimeFrames;
  int points = 0;
  scan.OnPass = [&](int c) { log.Calls.push_back(-1 - c); };
  scan.OnPop = [&](std::uint32_t a, std::uint32_t b, int c) {
    log.Calls.insert(log.Calls.end(), {a, b, c});
    RepairPop(f, a, b, c);
  };
  scan.OnProgress = [&](std::int32_t Smp) {
    log.Calls.push_back(Smp);
    return points++ == StopAtPoint;
  };
  log.Pos = scan.Run();
  log.Stopped = scan.Stopped();
  log.Bytes = s.Bytes;
  return log;
}

}  // namespace

// The scan on several cores against the one on one core: pops all along, across the cuts
// between stretches and at the very end, stopped or not; and with no priming, where most
// stretches start from a state the scan before them does not end in and are scanned again.
TEST(RestorePop, CoresGiveTheRunOfOneCore) {
  struct TCase {
    int Chans, Frames;
  };
  const TCase cases[] = {{1, 270000}, {2, 140001}, {1, 5000}};
  for (const TCase& k : cases) {
    TPopStream s(k.Frames, k.Chans);
    unsigned seed = 3;
    for (int f = 0; f < k.Frames; ++f)
      for (int c = 0; c < k.Chans; ++c) {
        seed = seed * 1103515245u + 12345u;
        s.Set(f, c, static_cast<int>((seed >> 16) % 401) - 200);
      }
    // Bursts of every width about the limits, densest around the cuts at 95 + j x 2^17.
    int w = 3;
    for (int at = 600; at + 40 < k.Frames; at += ((at - 95) % 131072 > 129000 || (at - 95) % 131072 < 2000 ? 97 : 3001), w = w % 24 + 1)
      s.Burst(at, w, at % 2 == 0 ? 0 : k.Chans - 1, (at / 7) % 2 ? 15000 : -15000);
    s.Burst(k.Frames - 30, 6, 0, 14000);
    // Before each cut a loud stretch, then a quiet one, then a small burst just after the cut:
    // the scan finds it because its running average has fallen, a scan primed on the loud
    // frames alone would not.
    for (int cut = 95 + 131072; cut + 100 < k.Frames; cut += 131072)
      for (int c = 0; c < k.Chans; ++c) {
        for (int f = cut - 300; f < cut - 60; ++f) s.Set(f, c, f % 2 ? 20000 : -20000);
        for (int f = cut - 60; f < cut + 100; ++f) s.Set(f, c, 0);
        s.Burst(cut + 5, 8, c, 3000);
      }
    const int points = k.Frames * 2 * k.Chans / 4000 * k.Chans;
    for (int stopAt : {-1, 0, points * 2 / 3}) {
      SCOPED_TRACE(testing::Message() << k.Chans << " channels, " << k.Frames << " frames, stop " << stopAt);
      const TPopLog one = LoggedRun(s, 1, stopAt);
      EXPECT_GT(one.Calls.size(), 3u);
      for (int prime : {4096, 0}) {
        const TPopLog cores = LoggedRun(s, 3, stopAt, prime);
        EXPECT_EQ(one.Calls, cores.Calls) << "priming " << prime;
        EXPECT_TRUE(one.Bytes == cores.Bytes) << "priming " << prime;
        EXPECT_EQ(one.Pos, cores.Pos) << "priming " << prime;
        EXPECT_EQ(one.Stopped, cores.Stopped) << "priming " << prime;
      }
    }
  }
}
