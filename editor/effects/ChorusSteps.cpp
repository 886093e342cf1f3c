#include "ChorusSteps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "EqParallel.h"

namespace {

// Steps per task: enough frames that a task outweighs its hand-over and the delayed frames
// it widens besides its own.
constexpr int kStepsPerTask = 8;

// One task's buffers, reused by every task that lands on it.
struct TChorusSlot {
  std::vector<double> Pos;
  std::vector<std::int64_t> Decoded;
  std::vector<std::uint8_t> Out;
  std::vector<Cardinal> Clips;  // kEffectChannels per step
  std::vector<char> Red;
};

// One step's clips per channel.
struct TStepClips {
  Cardinal Count[kEffectChannels] = {};
  bool Red[kEffectChannels] = {};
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
  for (Int64 done = 0; done < Frames;) ends.push_back(done = std::min(EffectNextProgress(done, FromZero), Frames));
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
  const int window = 3 * pool.Threads();
  // Each task's clip counts per step and channel; its frames go straight to Out.
  std::vector<std::vector<Cardinal>> counts(static_cast<size_t>(window));
  auto work = [&](int t, int buf) {
    std::vector<Cardinal>& cn = counts[static_cast<size_t>(buf)];
    const int first = t * kStepsPerTask, last = std::min(first + kStepsPerTask, steps);
    cn.assign(static_cast<size_t>(last - first) * kEffectChannels, 0);
    for (int k = first; k < last; ++k) {
      bool red[kEffectChannels] = {};
      TEffectClips clips{&cn[static_cast<size_t>(k - first) * kEffectChannels], red};
      const Int64 a = stepStart(k);
      Run(In + a * inBa, Out + a * outBa, ends[static_cast<size_t>(k)] - a, clips);
    }
  };
  auto commit = [&](int t) {
    const std::vector<Cardinal>& cn = counts[static_cast<size_t>(t % window)];
    const int first = t * kStepsPerTask, last = std::min(first + kStepsPerTask, steps);
    for (int k = first; k < last; ++k) {
      for (int c = 0; c < kEffectChannels; ++c) {
        const Cardinal n = cn[static_cast<size_t>(k - first) * kEffectChannels + c];
        Clips.Count[c] += n;
        if (n > 0) Clips.Red[c] = true;
      }
      if (!Step(ends[static_cast<size_t>(k)])) return false;
    }
    return true;
  };
  return RunTasksInOrder(pool, tasks, window, 0, work, commit);
}

bool ChorusRunSteps(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                    const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips, bool FromZero,
                    int Threads, const TEffectStep& Step) {
  const Int64 inBa = L.BlockAlign, outBa = L.OutBytesPerFrame();
  const std::vector<Int64> ends = StepEnds(Frames, FromZero);
  auto stepStart = [&](int k) { return k == 0 ? Int64{0} : ends[static_cast<size_t>(k) - 1]; };

  const Cardinal ringLen = ChorusRingLen(SampleRate);
  const bool noFeedback = Pm.FdBakVol == 0.0f && S.InpPntr < ringLen;
  if (Threads <= 1 || ends.size() < 2) {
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
  // Tasks in flight: enough to keep every thread busy, few enough that the buffers stay
  // small beside the file.
  const int window = 3 * pool.Threads();
  std::vector<TChorusSlot> slots(static_cast<size_t>(window));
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
    auto work = [&](int t, int buf) {
      TChorusSlot& sl = slots[static_cast<size_t>(buf)];
      const Int64 a = stepStart(firstStep(t)), b = ends[static_cast<size_t>(lastStep(t))];
      const Int64 from = std::max<Int64>(a - maxLag, 0);
      Grow(sl.Decoded, static_cast<size_t>((b - from) * L.Channels()));
      Widen(L, In, from, b - from, sl.Decoded.data());
      Grow(sl.Out, static_cast<size_t>((b - a) * outBa));
      const int nSteps = lastStep(t) - firstStep(t) + 1;
      sl.Clips.assign(static_cast<size_t>(nSteps) * kEffectChannels, 0);
      sl.Red.assign(static_cast<size_t>(nSteps) * kEffectChannels, 0);
      for (int k = 0; k < nSteps; ++k) {
        const Int64 s0 = stepStart(firstStep(t) + k), s1 = ends[static_cast<size_t>(firstStep(t) + k)];
        bool red[kEffectChannels] = {};
        TEffectClips clips{&sl.Clips[static_cast<size_t>(k) * kEffectChannels], red};
        const TChorusSource src{p0, c0, s0, sl.Decoded.data(), from};
        ChorusRunNoFeedback(S, src, Pm, sweep, SampleRate, L, In + s0 * inBa, sl.Out.data() + (s0 - a) * outBa, s1 - s0,
                            clips);
        std::copy(std::begin(red), std::end(red), sl.Red.begin() + k * kEffectChannels);
      }
    };
    auto commit = [&](int t) {
      TChorusSlot& sl = slots[static_cast<size_t>(t % window)];
      const Int64 a = stepStart(firstStep(t));
      for (int k = 0; k <= lastStep(t) - firstStep(t); ++k) {
        const Int64 s0 = stepStart(firstStep(t) + k), s1 = ends[static_cast<size_t>(firstStep(t) + k)];
        std::memcpy(Out + s0 * outBa, sl.Out.data() + (s0 - a) * outBa, static_cast<size_t>((s1 - s0) * outBa));
        for (int c = 0; c < kEffectChannels; ++c) {
          Clips.Count[c] += sl.Clips[static_cast<size_t>(k) * kEffectChannels + c];
          if (sl.Red[static_cast<size_t>(k) * kEffectChannels + c]) Clips.Red[c] = true;
        }
        committed = s1;
        if (!Step(s1)) return false;
      }
      return true;
    };
    whole = RunTasksInOrder(pool, tasks, window, 0, work, commit);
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
    auto work = [&](int t, int buf) {
      positions(slots[static_cast<size_t>(buf)], stepStart(firstStep(t)), ends[static_cast<size_t>(lastStep(t))]);
    };
    // With feedback each channel still feeds only itself: the channels run apart, each on a
    // ring of its own, when the output frames hold the input's samples and nothing else.
    const int n = L.Channels(), bytes = L.SampleBytes();
    const bool apart = n > 1 && !L.PlayOnly() && inBa == Int64{n} * bytes;
    std::unique_ptr<TEqTaskPool> channelPool;
    std::vector<std::vector<std::int64_t>> rings(apart ? static_cast<size_t>(n) : 0);
    std::vector<std::vector<std::int32_t>> vals(rings.size());
    for (size_t c = 0; c < rings.size(); ++c) {
      rings[c].resize(S.Ring.Frames());
      for (Cardinal i = 0; i < S.Ring.Frames(); ++i) rings[c][i] = S.Ring.Frame(i)[c];
    }
    if (apart) channelPool = std::make_unique<TEqTaskPool>(std::min(n, Threads));
    std::vector<std::vector<std::int64_t>> saved(rings.size());
    std::vector<TStepClips> stepClips;  // a task's counts, per step
    // Channel C over the steps from K0 on up to frame B, from ring frame W on, its clips
    // counted per step or, given Into, there.
    auto runChannel = [&](int c, int K0, Int64 B, Cardinal W, const double* Pos, TEffectClips* Into) {
      const Int64 a = stepStart(K0);
      std::vector<std::int32_t>& v = vals[static_cast<size_t>(c)];
      for (int k = K0; stepStart(k) < B; ++k) {
        const Int64 s0 = stepStart(k), s1 = std::min(ends[static_cast<size_t>(k)], B);
        TStepClips& sc = stepClips[static_cast<size_t>(k - K0)];
        TEffectClips own{sc.Count, sc.Red};
        ChorusChannelAt(rings[static_cast<size_t>(c)].data(), Pm, SampleRate, W, L, c, In + s0 * inBa,
                        v.data() + (s0 - a), s1 - s0, Into ? *Into : own, Pos + (s0 - a));
        W = ChorusAdvance(W, s1 - s0, ringLen);
      }
    };
    // A task's frames run apart in one go; a stop part-way puts back the ring frames the
    // task wrote and runs its channels again up to the stop.
    auto commitApart = [&](int t, const double* Pos) {
      const int k0 = firstStep(t), k1 = lastStep(t);
      const Int64 a = stepStart(k0), b = ends[static_cast<size_t>(k1)];
      const Cardinal w0 = S.InpPntr;
      const Int64 span = std::min<Int64>(b - a, ringLen);
      stepClips.assign(static_cast<size_t>(k1 - k0 + 1), TStepClips{});
      channelPool->RunOnEach([&](int slot) {
        for (int c = slot; c < n; c += channelPool->Threads()) {
          const std::vector<std::int64_t>& ring = rings[static_cast<size_t>(c)];
          std::vector<std::int64_t>& keep = saved[static_cast<size_t>(c)];
          Grow(keep, static_cast<size_t>(span));
          Cardinal w = w0;
          for (Int64 g = 0; g < span; ++g, w = RingNext(w, ringLen)) keep[static_cast<size_t>(g)] = ring[w];
          Grow(vals[static_cast<size_t>(c)], static_cast<size_t>(b - a));
          runChannel(c, k0, b, w0, Pos, nullptr);
        }
      });
      for (int k = k0; k <= k1; ++k) {
        const Int64 s0 = stepStart(k), s1 = ends[static_cast<size_t>(k)];
        std::uint8_t* o = Out + s0 * outBa;
        for (Int64 f = s0 - a; f < s1 - a; ++f, o += outBa)
          for (int c = 0; c < n; ++c)
            wave::StoreSample(o + c * bytes, bytes, vals[static_cast<size_t>(c)][static_cast<size_t>(f)]);
        const TStepClips& sc = stepClips[static_cast<size_t>(k - k0)];
        for (int c = 0; c < n; ++c) {
          Clips.Count[c] += sc.Count[c];
          if (sc.Red[c]) Clips.Red[c] = true;
        }
        S.InpPntr = ChorusAdvance(S.InpPntr, s1 - s0, ringLen);
        S.CyclePos = ChorusAdvance(S.CyclePos, s1 - s0, cycle);
        if (Step(s1)) continue;
        if (k == k1) return false;
        for (int c = 0; c < n; ++c) {
          std::vector<std::int64_t>& ring = rings[static_cast<size_t>(c)];
          Cardinal w = w0;
          for (Int64 g = 0; g < span; ++g, w = RingNext(w, ringLen))
            ring[w] = saved[static_cast<size_t>(c)][static_cast<size_t>(g)];
          Cardinal scratch[kEffectChannels] = {};
          bool scratchRed[kEffectChannels] = {};
          TEffectClips none{scratch, scratchRed};
          runChannel(c, k0, s1, w0, Pos, &none);
        }
        return false;
      }
      return true;
    };
    auto commit = [&](int t) {
      const TChorusSlot& sl = slots[static_cast<size_t>(t % window)];
      if (apart) return commitApart(t, sl.Pos.data());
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
    for (size_t c = 0; c < rings.size(); ++c)
      for (Cardinal i = 0; i < S.Ring.Frames(); ++i) S.Ring.Frame(i)[c] = rings[c][i];
  }
  return whole;
}
