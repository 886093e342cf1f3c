#include "ChorusSteps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ChorusApart.h"
#include "EqParallel.h"

namespace {

// Steps per task: enough frames that a task outweighs its hand-over and the delayed frames
// it widens besides its own.
constexpr int kStepsPerTask = 8;

// A task's buffers (a window's read positions, or a thread's widened input), reused by every
// task that lands on them.
struct TChorusSlot {
  std::vector<double> Pos;
  std::vector<std::int64_t> Decoded;
};

// Widens Frames input frames from First on, a value per channel.
void Widen(const TEffectLayout& L, const std::uint8_t* In, Int64 First, Int64 Frames, std::int64_t* To) {
  const int n = L.Channels(), bytes = L.SampleBytes();
  for (Int64 f = 0; f < Frames; ++f) {
    const std::uint8_t* p = In + (First + f) * L.BlockAlign;
    for (int c = 0; c < n; ++c) *To++ = wave::LoadSample(p + c * bytes, bytes);
  }
}

// Sizes a reused buffer for at least Size values without clearing what it held.
template <class T>
void Grow(std::vector<T>& V, size_t Size) {
  if (V.size() < Size) V.resize(Size);
}

}  // namespace

namespace {

// The frames done after each step.
std::vector<Int64> StepEnds(Int64 Frames, bool FromZero) {
  std::vector<Int64> ends;
  for (Int64 done = 0; done < Frames;)
    ends.push_back(done = std::min(EffectNextProgress(done, FromZero), Frames));
  return ends;
}

}  // namespace

bool EffectRunStepsApart(const TEffectLayout& L, const std::uint8_t* In, std::uint8_t* Out, Int64 Frames,
                         TEffectClips& Clips, bool FromZero, int Threads, const TEffectSpan& Run,
                         const TEffectStep& Step) {
  const Int64 inBa = L.BlockAlign, outBa = L.OutBytesPerFrame();
  const std::vector<Int64> ends = StepEnds(Frames, FromZero);
  const int steps = static_cast<int>(ends.size());
  auto stepStart = [&](int k) { return k == 0 ? Int64{0} : ends[static_cast<size_t>(k) - 1]; };
  if (Threads <= 1 || steps < 2) {
    for (int k = 0; k < steps; ++k) {
      const Int64 a = stepStart(k);
      Run(In + a * inBa, Out + a * outBa, ends[static_cast<size_t>(k)] - a, Clips);
      if (!Step(ends[static_cast<size_t>(k)])) return false;
    }
    return true;
  }
  const int tasks = (steps + kStepsPerTask - 1) / kStepsPerTask;
  TEqTaskPool pool(Threads);
  // The clip counts of every step and channel; the frames go straight to Out, so no thread
  // waits for another's task.
  std::vector<Cardinal> counts(static_cast<size_t>(steps) * kEffectChannels, 0);
  auto work = [&](int t, int) {
    const int first = t * kStepsPerTask, last = std::min(first + kStepsPerTask, steps);
    for (int k = first; k < last; ++k) {
      bool red[kEffectChannels] = {};
      TEffectClips clips{&counts[static_cast<size_t>(k) * kEffectChannels], red};
      const Int64 a = stepStart(k);
      Run(In + a * inBa, Out + a * outBa, ends[static_cast<size_t>(k)] - a, clips);
    }
  };
  auto commit = [&](int t) {
    const int first = t * kStepsPerTask, last = std::min(first + kStepsPerTask, steps);
    for (int k = first; k < last; ++k) {
      for (int c = 0; c < kEffectChannels; ++c) {
        const Cardinal n = counts[static_cast<size_t>(k) * kEffectChannels + c];
        Clips.Count[c] += n;
        if (n > 0) Clips.Red[c] = true;
      }
      if (!Step(ends[static_cast<size_t>(k)])) return false;
    }
    return true;
  };
  return RunTasksAhead(pool, tasks, work, commit);
}

bool ChorusRunSteps(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                    const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                    bool FromZero, int Threads, const TEffectStep& Step) {
  const Int64 inBa = L.BlockAlign, outBa = L.OutBytesPerFrame();
  const std::vector<Int64> ends = StepEnds(Frames, FromZero);
  auto stepStart = [&](int k) { return k == 0 ? Int64{0} : ends[static_cast<size_t>(k) - 1]; };

  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const bool noFeedback = Pm.FdBakVol == 0.0f && S.InpPntr < ringLen;
  const bool spread = Threads > 1 && ends.size() >= 2;
  // Each channel feeds only itself: apart, the channels run on rings of their own. Without
  // feedback the stretches of frames run apart instead, all cores at once; a run shorter than
  // the ring (a preview's chunk) stays frame by frame, as copying the rings would cost more.
  if (ChorusCanRunApart(L) && !(spread && noFeedback) && (spread || Frames >= Int64{ringLen}))
    return ChorusRunApart(S, Pm, SampleRate, L, In, Out, ends, Clips, spread ? Threads : 1, Step);
  if (!spread) {
    for (size_t k = 0; k < ends.size(); ++k) {
      const Int64 a = stepStart(static_cast<int>(k)), n = ends[k] - a;
      ChorusRun(S, Pm, SampleRate, L, In + a * inBa, Out + a * outBa, n, Clips);
      if (!Step(ends[k])) return false;
    }
    return true;
  }

  const int steps = static_cast<int>(ends.size());
  const int tasks = (steps + kStepsPerTask - 1) / kStepsPerTask;
  auto firstStep = [&](int t) { return t * kStepsPerTask; };
  auto lastStep = [&](int t) { return std::min(firstStep(t) + kStepsPerTask, steps) - 1; };
  TEqTaskPool pool(Threads);
  const Cardinal p0 = S.InpPntr, c0 = S.CyclePos, cycle = ChorusCycle(Pm);

  const TChorusSweep sweep(Pm, Frames);
  auto positions = [&](TChorusSlot& sl, Int64 a, Int64 b) {
    Grow(sl.Pos, static_cast<size_t>(b - a));
    ChorusPositions(Pm, sweep, SampleRate, ChorusAdvance(p0, a, ringLen), ChorusAdvance(c0, a, cycle), b - a,
                    sl.Pos.data());
  };
  Int64 committed = 0;  // frames whose output and counts are final
  bool whole;
  if (noFeedback) {
    const Int64 maxLag = ChorusMaxLag(Pm, SampleRate);
    // The frames go straight to Out and each step's clips to a record of its own, so no thread
    // waits for another's task; a thread widens what its task reads in a buffer of its own.
    std::vector<Cardinal> stepClips(static_cast<size_t>(steps) * kEffectChannels, 0);
    std::vector<char> stepRed(stepClips.size(), 0);
    std::vector<TChorusSlot> own(static_cast<size_t>(pool.Start()));
    auto work = [&](int t, int slot) {
      TChorusSlot& sl = own[static_cast<size_t>(slot)];
      const Int64 a = stepStart(firstStep(t)), b = ends[static_cast<size_t>(lastStep(t))];
      const Int64 from = std::max<Int64>(a - maxLag, 0);
      Grow(sl.Decoded, static_cast<size_t>((b - from) * L.Channels()));
      Widen(L, In, from, b - from, sl.Decoded.data());
      for (int k = firstStep(t); k <= lastStep(t); ++k) {
        const Int64 s0 = stepStart(k), s1 = ends[static_cast<size_t>(k)];
        bool red[kEffectChannels] = {};
        TEffectClips clips{&stepClips[static_cast<size_t>(k) * kEffectChannels], red};
        const TChorusSource src{p0, c0, s0, sl.Decoded.data(), from};
        ChorusRunNoFeedback(S, src, Pm, sweep, SampleRate, L, In + s0 * inBa, Out + s0 * outBa, s1 - s0, clips);
        std::copy(std::begin(red), std::end(red), stepRed.begin() + k * kEffectChannels);
      }
    };
    auto commit = [&](int t) {
      for (int k = firstStep(t); k <= lastStep(t); ++k) {
        for (int c = 0; c < kEffectChannels; ++c) {
          Clips.Count[c] += stepClips[static_cast<size_t>(k) * kEffectChannels + c];
          if (stepRed[static_cast<size_t>(k) * kEffectChannels + c]) Clips.Red[c] = true;
        }
        committed = ends[static_cast<size_t>(k)];
        if (!Step(committed)) return false;
      }
      return true;
    };
    whole = RunTasksAhead(pool, tasks, work, commit);
    // The ring and counters as the frames run leave them: the input of the last ring's
    // length of frames, nothing fed back.
    const Int64 back = std::min<Int64>(committed, ringLen);
    std::vector<std::int64_t> last(static_cast<size_t>(back * L.Channels()));
    Widen(L, In, committed - back, back, last.data());
    for (Int64 g = committed - back; g < committed; ++g) {
      std::int64_t* wr = S.Ring.Frame(ChorusAdvance(p0, g, ringLen));
      const std::int64_t* v = &last[static_cast<size_t>((g - (committed - back)) * L.Channels())];
      for (int c = 0; c < L.Channels(); ++c) wr[c] = v[c];
    }
    S.InpPntr = ChorusAdvance(p0, committed, ringLen);
    S.CyclePos = ChorusAdvance(c0, committed, cycle);
  } else {
    // Tasks in flight: enough to keep every thread busy, few enough that the buffers stay
    // small beside the file.
    const int window = 3 * pool.Threads();
    std::vector<TChorusSlot> slots(static_cast<size_t>(window));
    auto work = [&](int t, int buf) {
      positions(slots[static_cast<size_t>(buf)], stepStart(firstStep(t)),
                ends[static_cast<size_t>(lastStep(t))]);
    };
    auto commit = [&](int t) {
      const TChorusSlot& sl = slots[static_cast<size_t>(t % window)];
      const Int64 a = stepStart(firstStep(t));
      for (int k = firstStep(t); k <= lastStep(t); ++k) {
        const Int64 s0 = stepStart(k), s1 = ends[static_cast<size_t>(k)];
        ChorusRunAt(S, Pm, SampleRate, L, In + s0 * inBa, Out + s0 * outBa, s1 - s0, Clips,
                    sl.Pos.data() + (s0 - a));
        if (!Step(s1)) return false;
      }
      return true;
    };
    whole = RunTasksInOrder(pool, tasks, window, 0, work, commit);
  }
  return whole;
}
