// The chorus and flange run spread over the cores against the same run on one core: bytes,
// clip counts, ring and counters, and the steps reported, whole or stopped in the middle, on
// 8-bit, 16-bit and 24-bit multichannel frames; sweeps of many cycles (their positions from
// the cycle's table) and of less than two.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ChorusSteps.h"
#include "KernelRun.h"
#include "Thread.h"

namespace {

// The ring values a run at Rate from the state S reads and writes: its counters wrap below the
// ring's length for the rate, a small part of the ring's 6 MB at the rates here; only a write
// position a run at a higher rate left lies past it, and is written first.
size_t RingValuesInUse(Cardinal Rate, const TChorusState& S) {
  return size_t{std::max(ChorusRingLen(Rate), S.InpPntr + 1)} * kEffectChannels;
}

// A run's results. Its buffers, the ring above all, are reused from run to run: under the
// sanitizers, fresh pages and copies into them cost more than the run itself.
struct TStepRun {
  std::vector<std::uint8_t> Out;
  Cardinal Clips[kEffectChannels] = {};
  bool Red[kEffectChannels] = {};
  std::vector<Int64> Steps;
  bool Whole = false;
  TChorusState State;
  size_t RingValues = 0;  // those of the ring in use

  // Starts over from From at Rate, the output's OutBytes filled with a pattern, so bytes the
  // run must not write show.
  void Reset(const TChorusState& From, Cardinal Rate, size_t OutBytes) {
    RingValues = RingValuesInUse(Rate, From);
    if (State.Ring.Frames() != From.Ring.Frames()) {
      State = From;
    } else {
      // A ring of the same size: the frames in use copied into the one held.
      std::copy_n(From.Ring.Frame(0), RingValues, State.Ring.Frame(0));
      State.CyclePos = From.CyclePos;
      State.InpPntr = From.InpPntr;
    }
    Out.assign(OutBytes, 0xA5);
    std::fill(std::begin(Clips), std::end(Clips), 0u);
    std::fill(std::begin(Red), std::end(Red), false);
    Steps.clear();
    Whole = false;
  }
};

// Runs Frames frames of In from State through ChorusRunSteps on Threads cores into R,
// stopping at step StopAt (-1: never).
void RunSteps(TStepRun& R, const TChorusState& State, const TChorusParams& Pm, Cardinal Rate,
              const TEffectLayout& L, const std::uint8_t* In, Int64 Frames, int Threads, int StopAt) {
  R.Reset(State, Rate, static_cast<size_t>(Frames * L.OutBytesPerFrame()));
  TEffectClips clips{R.Clips, R.Red};
  R.Whole =
      ChorusRunSteps(R.State, Pm, Rate, L, In, R.Out.data(), Frames, clips, false, Threads, [&](Int64 Done) {
        R.Steps.push_back(Done);
        return static_cast<int>(R.Steps.size()) - 1 != StopAt;
      });
}
void RunSteps(TStepRun& R, const TChorusState& State, const TChorusParams& Pm, Cardinal Rate,
              const TEffectLayout& L, const std::vector<std::uint8_t>& In, int Threads, int StopAt) {
  RunSteps(R, State, Pm, Rate, L, In.data(), static_cast<Int64>(In.size()) / L.BlockAlign, Threads, StopAt);
}

// UpToStop: a stopped run's frames are compared up to the stop only (without feedback, frames
// run ahead on other cores may be written past it).
void ExpectSame(const TStepRun& A, const TStepRun& B, const TEffectLayout& L, bool UpToStop) {
  EXPECT_EQ(A.Whole, B.Whole);
  EXPECT_EQ(A.Steps, B.Steps);
  const size_t upTo = !UpToStop || A.Whole || A.Steps.empty()
                          ? A.Out.size()
                          : static_cast<size_t>(A.Steps.back() * L.OutBytesPerFrame());
  ASSERT_EQ(A.Out.size(), B.Out.size());
  EXPECT_TRUE(std::equal(A.Out.begin(), A.Out.begin() + static_cast<std::ptrdiff_t>(upTo), B.Out.begin()))
      << "output bytes differ";
  for (int c = 0; c < kEffectChannels; ++c) {
    EXPECT_EQ(A.Clips[c], B.Clips[c]) << "channel " << c;
    EXPECT_EQ(A.Red[c], B.Red[c]) << "channel " << c;
  }
  EXPECT_EQ(A.State.InpPntr, B.State.InpPntr);
  EXPECT_EQ(A.State.CyclePos, B.State.CyclePos);
  ASSERT_EQ(A.RingValues, B.RingValues);
  EXPECT_EQ(0, std::memcmp(A.State.Ring.Frame(0), B.State.Ring.Frame(0), A.RingValues * 8)) << "ring differs";
}

}  // namespace

TEST(ChorusCores, SameAsOneCoreOnEveryLayoutWholeOrStopped) {
  struct TLayoutCase {
    TReadType Rt;
    int Chans;
  };
  const TLayoutCase layouts[] = {{S8, 2}, {S16, 2}, {MC24, 6}};
  const Cardinal rate = 8000;
  struct TParamCase {
    const char* Name;
    TChorusParams Pm;
  };
  const TParamCase params[] = {
      {"chorus", ChorusParamsFrom(rate, 60, 10, 5, true, 65, 40, 0, false, false)},
      {"sine without feedback, inverted, loud",
       ChorusParamsFrom(rate, 5, 40, 31, false, 100, 100, 0, true, true)},
      {"flanger", ChorusParamsFrom(rate, 1, 2, 5, false, 70, 70, 50, false, false)},
      {"triangle with inverted feedback", ChorusParamsFrom(rate, 20, 900, 35, true, 80, 90, 60, true, true)},
      {"delays past the ring", ChorusParamsFrom(rate, 900, 800, 25, true, 50, 60, 0, false, false)},
  };
  TChorusState fresh;
  ChorusRestart(fresh, rate);
  TStepRun used, one, many;
  for (const TLayoutCase& lc : layouts) {
    const TEffectLayout l = LayoutOf(lc.Rt, lc.Chans);
    const int bits = l.SampleBytes() * 8;
    const std::vector<std::uint8_t> in =
        kvtest::EncodeSamples(BusyInput(20001, l.Channels(), bits, 5), static_cast<unsigned>(bits));
    for (const TParamCase& pc : params) {
      // A fresh ring, and one a preview left part-way through its cycle and ring.
      RunSteps(used, fresh, pc.Pm, rate, l, in.data(), 12345, 1, -1);
      const std::pair<const TChorusState*, int> runs[] = {
          {&fresh, -1}, {&fresh, 3}, {&used.State, -1}, {&used.State, 0}};
      for (const auto& [start, stopAt] : runs) {
        SCOPED_TRACE(testing::Message() << pc.Name << ", " << lc.Chans << " x " << bits << " bits, stop "
                                        << stopAt << (start == &used.State ? ", used ring" : ""));
        RunSteps(one, *start, pc.Pm, rate, l, in, 1, stopAt);
        RunSteps(many, *start, pc.Pm, rate, l, in, 3, stopAt);
        ExpectSame(one, many, l, pc.Pm.FdBakVol == 0.0f);
      }
    }
  }
}

// Threads the system will not start leave a smaller team, or none: the channels that run apart
// (with feedback) and the stretches that do (without) give the one-core run's result, never wait
// for a thread that is not there.
TEST(ChorusCores, ThreadsTheSystemCannotStartLeaveTheOneCoreResult) {
  const Cardinal rate = 8000;
  const TEffectLayout l = LayoutOf(MC24, 6);
  const std::vector<std::uint8_t> in = kvtest::EncodeSamples(BusyInput(20001, 6, 24, 9), 24);
  const TChorusParams withFeedback = ChorusParamsFrom(rate, 20, 30, 35, true, 80, 90, 60, true, false);
  const TChorusParams without = ChorusParamsFrom(rate, 60, 10, 5, true, 65, 40, 0, false, false);
  TChorusState fresh;
  ChorusRestart(fresh, rate);
  TStepRun one, r;
  for (const TChorusParams* pm : {&withFeedback, &without}) {
    RunSteps(one, fresh, *pm, rate, l, in, 1, -1);
    for (int allowed : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << (pm == &withFeedback ? "feedback" : "no feedback") << ", " << allowed
                                      << " thread starts allowed");
      FailTeamThreadStartsForTests(allowed, -1);
      RunSteps(r, fresh, *pm, rate, l, in, 4, -1);
      FailTeamThreadStartsForTests(0, 0);
      ExpectSame(r, one, l, false);
    }
  }
}

// The tap's products in integers against the extended ones, over read positions at and
// between whole frames (below 1 too, where the extended path takes over) and ring values at
// every power of two and either side of it: the integer path's products reach 2^64 there.
TEST(ChorusCores, TapSumIsTheExtendedOneForEveryPositionAndValue) {
  const Cardinal ringLen = 7999;
  std::vector<double> positions = {0.0,      1e-300, 0.25,   std::nextafter(1.0, 0.0),   1.0, 1.5, 2.0, 88.2,
                                   4095.999, 7997.5, 7998.0, std::nextafter(7999.0, 0.0)};
  for (Cardinal whole : {1u, 2u, 3u, 63u, 64u, 1023u, 4096u, 7997u, 7998u})
    for (double frac : {0x1p-52, 0x1p-30, 0.1, 0.5, 0.75, 1 - 0x1p-40}) positions.push_back(whole + frac);
  std::vector<std::int64_t> values = {0, 1, -1, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int k = 1; k < 63; ++k)
    for (std::int64_t v : {(std::int64_t{1} << k) - 1, std::int64_t{1} << k, (std::int64_t{1} << k) + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  std::vector<std::int64_t> ring(ringLen + 1);
  for (double pos : positions) {
    const TChorusTap tap(pos, ringLen);
    for (size_t a = 0; a < values.size(); ++a) {
      // Each value beside its neighbour in the list and beside its negation's neighbour.
      for (std::int64_t other : {values[(a + 1) % values.size()], values[(a + 7) % values.size()]}) {
        ring[tap.I1] = values[a];
        ring[tap.I2] = other;
        const std::int64_t want = TruncScaled(values[a], tap.W1) + TruncScaled(other, tap.W2);
        ASSERT_EQ(want, ChorusTapSum(ring.data(), pos, ringLen))
            << "position " << pos << ", values " << values[a] << " and " << other;
      }
    }
  }
}

namespace {

// ChorusRunSteps on one core and on three against the plain run of the same frames, whole and
// stopped at step 4, from a fresh ring or from From; the runs' buffers are kept from case to case.
class TPlainCheck {
 public:
  void Expect(const TChorusParams& Pm, Cardinal Rate, const TEffectLayout& L,
              const std::vector<std::uint8_t>& In, const TChorusState* From = nullptr) {
    const Int64 frames = static_cast<Int64>(In.size()) / L.BlockAlign;
    if (FFreshRate != Rate) {  // a fresh ring, cleared once: no run writes it
      ChorusRestart(FFresh, Rate);
      FFreshRate = Rate;
    }
    const TChorusState& start = From != nullptr ? *From : FFresh;
    for (int stopAt : {-1, 4}) {
      const Int64 upTo = stopAt < 0 ? frames : std::min<Int64>((stopAt + 1) * kEffectProgressFrames, frames);
      FPlain.Reset(start, Rate, In.size());
      TEffectClips clips{FPlain.Clips, FPlain.Red};
      ChorusRun(FPlain.State, Pm, Rate, L, In.data(), FPlain.Out.data(), upTo, clips);
      FPlain.Whole = stopAt < 0;
      for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "stop " << stopAt << ", threads " << threads);
        RunSteps(FRun, start, Pm, Rate, L, In, threads, stopAt);
        FPlain.Steps = FRun.Steps;
        ExpectSame(FRun, FPlain, L, false);
        EXPECT_EQ(FRun.Steps.back(), upTo);
      }
    }
  }

 private:
  TChorusState FFresh;
  Cardinal FFreshRate = 0;
  TStepRun FPlain, FRun;
};

}  // namespace

// The run over the cores and the run on one core against the plain frame-by-frame run, bit
// for bit: output, clip counts, ring and counters, whole and stopped. The feedback cases run
// each channel on its own ring; full sweep and feedback grow the ring past the integer
// products' range, and delays under two frames read what the frame before wrote.
TEST(ChorusCores, FeedbackRunsMatchThePlainRun) {
  struct TLayoutCase {
    TReadType Rt;
    int Chans;
  };
  const TLayoutCase layouts[] = {{S16, 2}, {M16, 1}, {MC24, 2}, {S8, 2}};
  struct TParamCase {
    const char* Name;
    Cardinal Rate;
    TChorusParams Pm;
  };
  const TParamCase params[] = {
      {"flanger", 8000, ChorusParamsFrom(8000, 1, 2, 5, false, 70, 70, 50, false, false)},
      {"flanger at 44.1 kHz", 44100, ChorusParamsFrom(44100, 1, 2, 5, false, 70, 70, 50, false, false)},
      {"triangle, inverted sweep", 8000, ChorusParamsFrom(8000, 20, 30, 35, true, 80, 90, 60, true, false)},
      {"sine, inverted feedback", 8000, ChorusParamsFrom(8000, 5, 40, 31, false, 60, 80, 70, false, true)},
      {"full sweep and feedback", 8000, ChorusParamsFrom(8000, 3, 2, 7, false, 100, 100, 100, false, false)},
      {"full and inverted", 8000, ChorusParamsFrom(8000, 2, 1, 13, true, 100, 100, 100, true, true)},
      {"no base delay: lags under two frames", 8000,
       ChorusParamsFrom(8000, 0, 1, 50, true, 50, 100, 90, false, false)},
      {"fixed delay of a frame", 8000, ChorusParamsFrom(8000, 0, 0, 5, false, 50, 100, 100, false, false)},
      {"delays past the ring", 8000, ChorusParamsFrom(8000, 900, 800, 25, true, 50, 60, 40, false, false)},
  };
  TPlainCheck check;
  for (const TLayoutCase& lc : layouts) {
    const TEffectLayout l = LayoutOf(lc.Rt, lc.Chans);
    const int bits = l.SampleBytes() * 8;
    for (const TParamCase& pc : params) {
      SCOPED_TRACE(testing::Message() << pc.Name << ", " << lc.Chans << " x " << bits << " bits");
      // Past the ring's first wrap at either rate, from where the fed-back sound of 16 and 24
      // bits takes the tap's products past 64 bits, and two steps past the stop at step 4; at
      // 44.1 kHz three of the channel threads' tasks of eight steps.
      const std::uint32_t frames = pc.Rate > 8000 ? 70001 : 24001;
      check.Expect(
          pc.Pm, pc.Rate, l,
          kvtest::EncodeSamples(BusyInput(frames, l.Channels(), bits, 3), static_cast<unsigned>(bits)));
    }
  }
  // A loud steady 24-bit input under full sweep and feedback: the delayed sound passes 32
  // bits, where the output clips either way.
  const TEffectLayout l = LayoutOf(MC24, 2);
  const std::vector<std::int32_t> loud(2 * 40001, 8000000);
  SCOPED_TRACE("loud steady input");
  check.Expect(ChorusParamsFrom(8000, 3, 2, 7, false, 100, 100, 100, false, false), 8000, l,
               kvtest::EncodeSamples(loud, 24));
}

// A preview at 44.1 kHz leaves the write position past the ring a run at 8 kHz wraps in: that
// run writes its first frame there, then goes on from the ring's start.
TEST(ChorusCores, AStateLeftAtAHigherRateRunsOnAtALowerOne) {
  const TEffectLayout l = LayoutOf(S16, 2);
  const std::vector<std::uint8_t> in = kvtest::EncodeSamples(BusyInput(16001, 2, 16, 11), 16);
  TChorusState left;
  ChorusRestart(left, 44100);
  {
    Cardinal clips[kEffectChannels] = {};
    bool red[kEffectChannels] = {};
    TEffectClips c{clips, red};
    std::vector<std::uint8_t> out(in.size());
    ChorusRun(left, ChorusParamsFrom(44100, 20, 30, 35, true, 80, 90, 60, false, false), 44100, l, in.data(),
              out.data(), 12000, c);
  }
  ASSERT_GT(left.InpPntr, ChorusRingLen(8000));
  TPlainCheck check;
  for (const int feedback : {60, 0}) {
    SCOPED_TRACE(testing::Message() << "feedback " << feedback);
    check.Expect(ChorusParamsFrom(8000, 20, 30, 35, true, 80, 90, feedback, true, false), 8000, l, in, &left);
  }
}
