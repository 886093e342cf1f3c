// The chorus and flange run spread over the cores against the same run on one core: bytes,
// clip counts, ring and counters, and the steps reported, whole or stopped in the middle, on
// 8-bit, 16-bit and 24-bit multichannel frames; sweeps of many cycles (their positions from
// the cycle's table) and of less than two.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ChorusSteps.h"
#include "KernelRun.h"

namespace {

struct TStepRun {
  std::vector<std::uint8_t> Out;
  Cardinal Clips[kEffectChannels] = {};
  bool Red[kEffectChannels] = {};
  std::vector<Int64> Steps;
  bool Whole = false;
  TChorusState State;
};

// Runs In from State through ChorusRunSteps on Threads cores, stopping at step StopAt (-1:
// never). The output buffer starts filled with a pattern, so bytes the run must not write
// show.
TStepRun RunSteps(const TChorusState& State, const TChorusParams& Pm, Cardinal Rate, const TEffectLayout& L,
                  const std::vector<std::uint8_t>& In, int Threads, int StopAt) {
  TStepRun r;
  r.State = State;
  const Int64 frames = static_cast<Int64>(In.size()) / L.BlockAlign;
  r.Out.assign(static_cast<size_t>(frames * L.OutBytesPerFrame()), 0xA5);
  TEffectClips clips{r.Clips, r.Red};
  r.Whole = ChorusRunSteps(r.State, Pm, Rate, L, In.data(), r.Out.data(), frames, clips, false, Threads,
                           [&](Int64 Done) {
                             r.Steps.push_back(Done);
                             return static_cast<int>(r.Steps.size()) - 1 != StopAt;
                           });
  return r;
}

void ExpectSame(const TStepRun& A, const TStepRun& B, Cardinal Rate) {
  EXPECT_EQ(A.Whole, B.Whole);
  EXPECT_EQ(A.Steps, B.Steps);
  EXPECT_TRUE(A.Out == B.Out) << "output bytes differ";
  for (int c = 0; c < kEffectChannels; ++c) {
    EXPECT_EQ(A.Clips[c], B.Clips[c]) << "channel " << c;
    EXPECT_EQ(A.Red[c], B.Red[c]) << "channel " << c;
  }
  EXPECT_EQ(A.State.InpPntr, B.State.InpPntr);
  EXPECT_EQ(A.State.CyclePos, B.State.CyclePos);
  const size_t ringBytes = size_t{TDelayBuf<std::int64_t>::FramesFor(Rate)} * kEffectChannels * 8;
  EXPECT_EQ(0, std::memcmp(A.State.Ring.Frame(0), B.State.Ring.Frame(0), ringBytes)) << "ring differs";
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
      {"sine without feedback, inverted, loud", ChorusParamsFrom(rate, 5, 40, 31, false, 100, 100, 0, true, true)},
      {"flanger", ChorusParamsFrom(rate, 1, 2, 5, false, 70, 70, 50, false, false)},
      {"triangle with inverted feedback", ChorusParamsFrom(rate, 20, 900, 35, true, 80, 90, 60, true, true)},
      {"delays past the ring", ChorusParamsFrom(rate, 900, 800, 25, true, 50, 60, 0, false, false)},
  };
  for (const TLayoutCase& lc : layouts) {
    const TEffectLayout l = LayoutOf(lc.Rt, lc.Chans);
    const int bits = l.SampleBytes() * 8;
    const std::vector<std::uint8_t> in =
        kvtest::EncodeSamples(BusyInput(20001, l.Channels(), bits, 5), static_cast<unsigned>(bits));
    for (const TParamCase& pc : params) {
      // A fresh ring, and one a preview left part-way through its cycle and ring.
      TChorusState fresh;
      ChorusRestart(fresh, rate);
      TChorusState used = RunSteps(fresh, pc.Pm, rate, l,
                                   std::vector<std::uint8_t>(in.begin(), in.begin() + 12345 * l.BlockAlign), 1, -1)
                              .State;
      const std::pair<const TChorusState*, int> runs[] = {{&fresh, -1}, {&fresh, 3}, {&used, -1}, {&used, 0}};
      for (const auto& [start, stopAt] : runs) {
        SCOPED_TRACE(testing::Message() << pc.Name << ", " << lc.Chans << " x " << bits << " bits, stop " << stopAt
                                        << (start == &used ? ", used ring" : ""));
        ExpectSame(RunSteps(*start, pc.Pm, rate, l, in, 1, stopAt), RunSteps(*start, pc.Pm, rate, l, in, 3, stopAt),
                   rate);
      }
    }
  }
}
