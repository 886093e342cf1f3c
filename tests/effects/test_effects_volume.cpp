// Set volume's gain, its run spread over the cores, and the peak scan's suggestions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "ChorusSteps.h"
#include "KernelRun.h"

namespace {

// Copies the listed gains into a channel array in order, leaving every unlisted channel at gain 0.
// It then runs SetVolRun over the samples through RunKernel, whose result holds the output samples
// and the clip count of each channel.
TKernelRun RunGain(const TEffectLayout& L, std::initializer_list<Integer> G,
                   const std::vector<std::int32_t>& In) {
  Integer gains[kEffectChannels] = {};
  int k = 0;
  for (Integer g : G) gains[k++] = g;
  TKernelRun r;
  RunKernel(L, In, r, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    SetVolRun(gains, L, i, o, n, c);
  });
  return r;
}

// Encodes the samples at the layout's bit width and scans them. The frame count is the byte count
// over BlockAlign, so four values in a two-channel 16-bit layout make 8 / 4 = 2 frames.
TPeakScan Scan(const TEffectLayout& L, const std::vector<std::int32_t>& In) {
  const auto bytes = kvtest::EncodeSamples(In, BitsOf(L));
  TPeakScan s;
  PeakScanRun(s, L, bytes.data(), static_cast<Int64>(bytes.size()) / L.BlockAlign);
  return s;
}

}  // namespace

TEST(SetVolKernel, GainsTruncateTowardZeroAndSaturate) {
  // Gains are in percent, and products are cut toward zero: 150 % of -3 is -4.5 and gives -4, and
  // 150 % of 3 is 4.5 and gives 4. 299 % of 20,000 is exactly 59,800. A product past the sample
  // range stops at the limit and counts one clip: 300 % of 20,000 in 16 bits gives 32,767, and 250
  // % of -100 in 8 bits gives -128.
  struct Case {
    TReadType Rt;
    Integer Gain;
    std::int32_t In, Out;
    Cardinal Clips;
  } cases[] = {
      {M16, 150, -3, -4, 0},
      {M16, 150, 3, 4, 0},
      {M16, 100, -32768, -32768, 0},
      {M16, 0, 12345, 0, 0},
      {M8, 0, 100, 0, 0},
      {MC24, 300, 8388607, 8388607, 1},
      {MC24, 300, -8388608, -8388608, 1},
      {MC24, 299, 20000, 59800, 0},
      {M16, 300, 20000, 32767, 1},
      {M8, 250, -100, -128, 1},
  };
  for (const Case& c : cases) {
    const TKernelRun r = RunGain(LayoutOf(c.Rt, 1), {c.Gain}, {c.In});
    EXPECT_EQ(r.Out[0], c.Out) << c.In << " x " << c.Gain;
    EXPECT_EQ(r.Clips[0], c.Clips);
  }
  // 0 % of 8-bit data is the byte 128.
  const TEffectLayout L = LayoutOf(S8, 2);
  // Two 8-bit values in a two-channel layout make one frame, so SetVolRun is called directly with
  // a frame count of 1 and both gains at 0.
  const auto in = kvtest::EncodeSamples({50, -50}, 8);
  std::vector<std::uint8_t> out(2);
  Integer g[kEffectChannels] = {0, 0};
  TKernelRun r;
  // The tally comes from a fresh TKernelRun only because SetVolRun needs one; its counts are not
  // checked here.
  TEffectClips clips = r.Tally();
  SetVolRun(g, L, in.data(), out.data(), 1, clips);
  // Raw bytes are compared, not decoded samples, so the stored byte value itself is checked.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{128, 128}));
}

// Channel k takes gain k of the list. 50 % of -7 is -3.5 and keeps only -3 by the cut toward zero,
// while 200 % of -7 is -14.
TEST(SetVolKernel, EachChannelItsOwnGain) {
  const TKernelRun r = RunGain(LayoutOf(MC16, 3), {50, 100, 200}, {1000, 1000, 1000, -7, -7, -7});
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{500, 1000, 2000, -3, -7, -14}));
}

TEST(PeakScan, SuggestedGains) {
  // 16,384 -> 199 %; full scale or -32,768 -> 100 % and the message; silence -> 300 %.
  EXPECT_EQ(SuggestedPosition(16384, 32767), -199);
  EXPECT_EQ(SuggestedPosition(0, 32767), -300);
  EXPECT_EQ(SuggestedPosition(10000, 32767), -300);
  EXPECT_EQ(SuggestedPosition(20000, 32767), -163);
  // With Linked, both channels take the suggestion of the louder channel; unlinked, each channel
  // takes its own. A negative peak counts by its size, so -20,000 suggests -163. -32,768 or 32,767
  // in any channel sets FullScaleFound and gives that channel -100.
  struct Case {
    std::vector<std::int32_t> In;
    bool Linked;
    Integer P1, P2;
    bool Full;
  } cases[] = {
      {{16384, -100}, true, -199, -199, false},     {{32767, 0}, true, -100, -100, true},
      {{-32768, 5}, false, -100, -300, true},       {{0, 0}, true, -300, -300, false},
      {{10000, 20000}, true, -163, -163, false},    {{10000, 20000}, false, -300, -163, false},
      {{-10000, -20000}, false, -300, -163, false},
  };
  for (const Case& c : cases) {
    const TPeakScan s = Scan(LayoutOf(S16, 2), c.In);
    const TGainSuggestion g = SuggestGains(s, 2, 32767, c.Linked);
    EXPECT_EQ(g.Positions[0], c.P1);
    EXPECT_EQ(g.Positions[1], c.P2);
    EXPECT_EQ(g.FullScaleFound, c.Full);
  }
}

TEST(PeakScan, NegativeLimitCountsForItsOwnChannelOnly) {
  // Three values make one frame. Channel 0 sees -32,768 and 5, channel 1 sees 100 and -32,767, and
  // channel 2 sees 32,000 and 0. Both -32,768 and -32,767 record a peak of 32,767 and one
  // full-scale hit, while 32,000 leaves channel 2 below full scale.
  const TPeakScan s = Scan(LayoutOf(MC16, 3), {-32768, 100, 32000, 5, -32767, 0});
  EXPECT_EQ(s.IntMaxValArray[0], 32767);
  EXPECT_EQ(s.IntMaxValArray[1], 32767);
  EXPECT_EQ(s.IntMaxValArray[2], 32000);
  EXPECT_EQ(s.FullCount[0], 1u);
  EXPECT_EQ(s.FullCount[1], 1u);
  EXPECT_EQ(s.FullCount[2], 0u);
  EXPECT_FALSE(s.YelArray[2]);
  // 8-bit: the stored byte 0 is full scale; 24-bit: the negative limit.
  EXPECT_EQ(Scan(LayoutOf(M8, 1), {-128}).IntMaxValArray[0], 127);
  EXPECT_EQ(Scan(LayoutOf(MC24, 1), {-8388608}).FullCount[0], 1u);
  // In 24 bits, -8,388,607 also counts as full scale, but 8,388,606 does not.
  EXPECT_EQ(Scan(LayoutOf(MC24, 1), {-8388607}).FullCount[0], 1u);
  EXPECT_EQ(Scan(LayoutOf(MC24, 1), {8388606}).FullCount[0], 0u);
}

// Runs the same input on one thread and on four, stopping never (-1) or at progress step 3 or 13.
// Both runs must give the same step lists, the same output bytes up to the last reported frame,
// and the same clip and red counts per channel.
TEST(SetVolKernel, StepsOnManyCoresMatchOneCoreWholeOrStopped) {
  struct TLayoutCase {
    TReadType Rt;
    int Chans;
  };
  const TLayoutCase layouts[] = {{S8, 2}, {S16, 2}, {MC24, 6}};
  // Loud enough that some steps clip and others do not; several tasks of steps.
  const Integer gains[kEffectChannels] = {150, 250, 100, 300, 0, 180, 100, 100};
  for (const TLayoutCase& lc : layouts) {
    const TEffectLayout l = LayoutOf(lc.Rt, lc.Chans);
    const std::vector<std::uint8_t> in = kvtest::EncodeSamples(BusyInput(97234, l.Channels(), BitsOf(l), 3), BitsOf(l));
    const Int64 frames = static_cast<Int64>(in.size()) / l.BlockAlign;
    struct TRun {
      std::vector<std::uint8_t> Out;
      TKernelRun Counts;
      std::vector<Int64> Steps;
      bool Whole = false;
    };
    // The output is prefilled with 0xA5. The progress callback records each Done count and returns
    // false on the step whose index equals StopAt, which must end the run with Whole false.
    auto run = [&](int Threads, int StopAt) {
      TRun r;
      r.Out.assign(static_cast<size_t>(frames * l.OutBytesPerFrame()), 0xA5);
      TEffectClips clips = r.Counts.Tally();
      r.Whole = EffectRunStepsApart(
          l, in.data(), r.Out.data(), frames, clips, false, Threads,
          [&](const std::uint8_t* I, std::uint8_t* O, Int64 N, TEffectClips& C) { SetVolRun(gains, l, I, O, N, C); },
          [&](Int64 Done) {
            r.Steps.push_back(Done);
            // Indices count from 0, so with StopAt 3 the fourth report returns false; with -1 no
            // index matches and the run goes to the end.
            return static_cast<int>(r.Steps.size()) - 1 != StopAt;
          });
      return r;
    };
    for (int stopAt : {-1, 3, 13}) {
      SCOPED_TRACE(testing::Message() << lc.Chans << " x " << BitsOf(l) << " bits, stop " << stopAt);
      const TRun one = run(1, stopAt), many = run(4, stopAt);
      EXPECT_EQ(one.Whole, stopAt < 0);
      EXPECT_EQ(one.Whole, many.Whole);
      EXPECT_EQ(one.Steps, many.Steps);
      // Only bytes up to the last reported frame are compared; past that point the two runs are
      // not required to agree.
      const size_t written = static_cast<size_t>(one.Steps.back() * l.OutBytesPerFrame());
      EXPECT_TRUE(std::equal(one.Out.begin(), one.Out.begin() + static_cast<std::ptrdiff_t>(written), many.Out.begin()))
          << "output bytes differ";
      for (int c = 0; c < kEffectChannels; ++c) {
        EXPECT_EQ(one.Counts.Clips[c], many.Counts.Clips[c]) << "channel " << c;
        EXPECT_EQ(one.Counts.Red[c], many.Counts.Red[c]) << "channel " << c;
      }
      // Channel 1 runs at 250 %, so a whole run over this input must clip there at least once.
      // This keeps the clip comparison from passing on all zeros.
      if (stopAt < 0) {
        EXPECT_GT(one.Counts.Clips[1], 0u);
      }
    }
  }
}

namespace {

// A run whose first stretch the system holds back (its thread waits there until every other
// stretch has run, or a deadline passes): the others go on meanwhile instead of waiting for it.
TEST(SetVolKernel, AStretchHeldBackDelaysNoOther) {
  const TEffectLayout l = LayoutOf(M16, 1);
  constexpr Int64 kSteps = 120;  // many more tasks of steps than threads
  // 120 progress steps of input, split between two threads below.
  constexpr Int64 kFrames = kSteps * kEffectProgressFrames;
  const std::vector<std::uint8_t> in = kvtest::EncodeSamples(BusyInput(kFrames, 1, 16, 7), 16);
  std::vector<std::uint8_t> out(in.size());
  const Integer gains[kEffectChannels] = {150};
  std::mutex m;
  std::condition_variable others;
  int otherSteps = 0;
  bool heldTooLong = false;
  TKernelRun counts;
  TEffectClips clips = counts.Tally();
  std::vector<Int64> steps;
  // The step that starts at the input's first byte waits on the condition variable until 60 other
  // steps have counted themselves. The wait releases the mutex, so the other steps can run. If 20
  // seconds pass first, heldTooLong is set.
  const bool whole = EffectRunStepsApart(
      l, in.data(), out.data(), kFrames, clips, false, 2,
      [&](const std::uint8_t* I, std::uint8_t* O, Int64 N, TEffectClips& C) {
        std::unique_lock<std::mutex> lock(m);
        if (I == in.data()) {
          // The first step's thread: half the run goes on without it first.
          heldTooLong =
              !others.wait_for(lock, std::chrono::seconds(20), [&] { return otherSteps >= kSteps / 2; });
        } else {
          // Each other step counts itself and wakes the waiter so it rechecks its condition.
          ++otherSteps;
          others.notify_all();
        }
        // Unlocking before SetVolRun keeps the gain work itself outside the lock.
        lock.unlock();
        SetVolRun(gains, l, I, O, N, C);
      },
      [&](Int64 Done) {
        steps.push_back(Done);
        return true;
      });
  EXPECT_TRUE(whole);
  EXPECT_FALSE(heldTooLong) << "the other stretches waited for the one held back";
  // Despite the late first stretch, there is still one report per step, and the last one is at the
  // full frame count.
  EXPECT_EQ(steps.size(), static_cast<size_t>(kSteps));
  EXPECT_EQ(steps.back(), kFrames);
}

}  // namespace
