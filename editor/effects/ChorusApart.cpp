#include "ChorusApart.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "EqParallel.h"

namespace {

// Steps per task: enough frames that a task outweighs its hand-over.
constexpr int kApartStepsPerTask = 8;

// One task's buffers, filled first by the threads that write them: its taps; per channel its
// delayed sound and the ring values it overwrote.
struct TApartSlot {
  std::unique_ptr<TChorusFixedTap[]> Taps;
  std::vector<std::unique_ptr<std::int32_t[]>> Delayed;
  std::vector<std::unique_ptr<std::int64_t[]>> Saved;
  int Ready = -1;  // the task whose taps are in Taps
};

class TChorusApart {
 public:
  TChorusApart(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
               const std::uint8_t* In, std::uint8_t* Out, const std::vector<Int64>& Ends)
      : FS(S),
        FPm(Pm),
        FRate(SampleRate),
        FL(L),
        FIn(In),
        FOut(Out),
        FEnds(Ends),
        FRingLen(ChorusRingLen(SampleRate)),
        FCycle(ChorusCycle(Pm)),
        FP0(S.InpPntr),
        FC0(S.CyclePos),
        FN(L.Channels()),
        FSweep(Pm, Ends.back()),
        FUsed(std::min(S.Ring.Frames(), std::max(FRingLen, FP0 + 1))),
        FRings(static_cast<size_t>(FN)) {
    for (int c = 0; c < FN; ++c) {
      std::vector<std::int64_t>& ring = FRings[static_cast<size_t>(c)];
      ring.resize(FUsed);
      for (Cardinal i = 0; i < FUsed; ++i) ring[i] = S.Ring.Frame(i)[c];
    }
  }
  // The rings back into the state, whole or stopped.
  ~TChorusApart() {
    for (int c = 0; c < FN; ++c)
      for (Cardinal i = 0; i < FUsed; ++i) FS.Ring.Frame(i)[c] = FRings[static_cast<size_t>(c)][i];
  }
  TChorusApart(const TChorusApart&) = delete;
  TChorusApart& operator=(const TChorusApart&) = delete;

  // Step by step on the calling thread.
  bool RunHere(TEffectClips& Clips, const TEffectStep& Step) {
    Int64 longest = 0;
    for (int k = 0; k < Steps(); ++k) longest = std::max(longest, End(k) - Start(k));
    TApartSlot sl;
    Size(sl, longest, false);
    for (int k = 0; k < Steps(); ++k) {
      Positions(Start(k), End(k), sl);
      for (int c = 0; c < FN; ++c) RunChannel(c, Start(k), End(k), sl);
      if (!Commit(k, Start(k), sl, Clips, Step)) return false;
    }
    return true;
  }

  // Tasks of steps: their positions on a pool, each channel's frames on a thread of the
  // channels' team, the finished steps written in order on the calling thread.
  bool RunSpread(int Threads, TEffectClips& Clips, const TEffectStep& Step) {
    const int tasks = (Steps() + kApartStepsPerTask - 1) / kApartStepsPerTask;
    int chThreads = std::min(FN, Threads);
    TEqTaskPool team(chThreads + 1);
    // The channel threads run side by side, each waiting for the tasks the others share: the
    // team the system started sets how many there are, and with none the run goes on here.
    chThreads = team.Start() - 1;
    if (chThreads < 1) return RunHere(Clips, Step);
    TEqTaskPool pool(std::max(2, Threads - chThreads));
    // Tasks in flight: a few, so the taps keep ahead of the channels and the buffers, each
    // faulted in by the thread that fills it, stay small; never more than the run's tasks.
    const int window = std::min(std::min(pool.Threads(), 4) + 2, tasks);
    std::vector<TApartSlot> slots(static_cast<size_t>(window));
    for (TApartSlot& sl : slots) Size(sl, TaskEnd(0) - Start(0), true);
    auto slotOf = [&](int t) -> TApartSlot& { return slots[static_cast<size_t>(t % window)]; };

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    std::vector<int> done(static_cast<size_t>(chThreads), -1);  // each channel thread's last task
    int stopTask = -1;
    Int64 stopEnd = 0;
    auto work = [&](int t, int buf) {
      TApartSlot& sl = slots[static_cast<size_t>(buf)];
      Positions(Start(FirstStep(t)), TaskEnd(t), sl);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        sl.Ready = t;
      }
      changed.notify_all();
    };
    auto commit = [&](int t) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return *std::min_element(done.begin(), done.end()) >= t; });
      }
      const TApartSlot& sl = slotOf(t);
      for (int k = FirstStep(t); k <= LastStep(t); ++k) {
        if (Commit(k, Start(FirstStep(t)), sl, Clips, Step)) continue;
        stopTask = t;
        stopEnd = End(k);
        return false;
      }
      return true;
    };
    bool whole = true;
    team.RunOnEach([&](int slot) {
      if (slot == 0) {
        // The channel threads end with the run, however it ends.
        struct TEnd {
          std::mutex& M;
          std::condition_variable& Cv;
          bool& Stop;
          ~TEnd() {
            {
              const std::lock_guard<std::mutex> lock(M);
              Stop = true;
            }
            Cv.notify_all();
          }
        } end{mutex, changed, stop};
        whole = RunTasksInOrder(pool, tasks, window, 0, work, commit);
        return;
      }
      const int j = slot - 1;
      for (int t = 0; t < tasks; ++t) {
        TApartSlot& sl = slotOf(t);
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || sl.Ready == t; });
          if (stop) return;
        }
        for (int c = j; c < FN; c += chThreads) {
          Save(c, t, sl);
          RunChannel(c, Start(FirstStep(t)), TaskEnd(t), sl);
        }
        {
          const std::lock_guard<std::mutex> lock(mutex);
          done[static_cast<size_t>(j)] = t;
        }
        changed.notify_all();
      }
    });
    if (stopTask >= 0) {
      // The channels ran on past the stop: their rings go back to the stopped task's start,
      // and its frames run again up to the stop.
      TApartSlot& sl = slotOf(stopTask);
      for (int c = 0; c < FN; ++c) {
        for (int t = done[static_cast<size_t>(c % chThreads)]; t >= stopTask; --t) Restore(c, t, slotOf(t));
        RunChannel(c, Start(FirstStep(stopTask)), stopEnd, sl);
      }
    }
    return whole;
  }

 private:
  int Steps() const { return static_cast<int>(FEnds.size()); }
  Int64 Start(int K) const { return K == 0 ? 0 : FEnds[static_cast<size_t>(K) - 1]; }
  Int64 End(int K) const { return FEnds[static_cast<size_t>(K)]; }
  static int FirstStep(int T) { return T * kApartStepsPerTask; }
  int LastStep(int T) const { return std::min(FirstStep(T) + kApartStepsPerTask, Steps()) - 1; }
  Int64 TaskEnd(int T) const { return End(LastStep(T)); }
  // The ring frame written first by frame F of the run.
  Cardinal WriteAt(Int64 F) const { return ChorusAdvance(FP0, F, FRingLen); }

  // Buffers for Frames frames, with room for the ring values a task overwrites when Saves.
  void Size(TApartSlot& Sl, Int64 Frames, bool Saves) const {
    const auto n = static_cast<size_t>(Frames);
    Sl.Taps = std::make_unique_for_overwrite<TChorusFixedTap[]>(n);
    for (int c = 0; c < FN; ++c) {
      Sl.Delayed.push_back(std::make_unique_for_overwrite<std::int32_t[]>(n));
      if (Saves)
        Sl.Saved.push_back(std::make_unique_for_overwrite<std::int64_t[]>(std::min(n, size_t{FRingLen})));
    }
  }
  // The taps of frames A to B, the first of the slot's.
  void Positions(Int64 A, Int64 B, TApartSlot& Sl) const {
    ChorusFixedTaps(FPm, FSweep, FRate, WriteAt(A), ChorusAdvance(FC0, A, FCycle), B - A, Sl.Taps.get());
  }
  // Channel C's frames A to B, the first of the slot's: their delayed sound into the slot.
  void RunChannel(int C, Int64 A, Int64 B, TApartSlot& Sl) {
    ChorusChannelAt(FRings[static_cast<size_t>(C)].data(), FPm, FRate, WriteAt(A), FL, C,
                    FIn + A * FL.BlockAlign, Sl.Delayed[static_cast<size_t>(C)].get(), B - A, Sl.Taps.get());
  }
  // The ring frames task T writes, as they were before it, and back.
  Int64 Span(int T) const { return std::min<Int64>(TaskEnd(T) - Start(FirstStep(T)), FRingLen); }
  void Save(int C, int T, TApartSlot& Sl) const {
    const std::vector<std::int64_t>& ring = FRings[static_cast<size_t>(C)];
    std::int64_t* keep = Sl.Saved[static_cast<size_t>(C)].get();
    Cardinal w = WriteAt(Start(FirstStep(T)));
    for (Int64 g = 0; g < Span(T); ++g, w = RingNext(w, FRingLen)) keep[g] = ring[w];
  }
  void Restore(int C, int T, const TApartSlot& Sl) {
    std::vector<std::int64_t>& ring = FRings[static_cast<size_t>(C)];
    const std::int64_t* keep = Sl.Saved[static_cast<size_t>(C)].get();
    Cardinal w = WriteAt(Start(FirstStep(T)));
    for (Int64 g = 0; g < Span(T); ++g, w = RingNext(w, FRingLen)) ring[w] = keep[g];
  }
  // Step K's output from Sl (its delayed sound from frame A on) into Out, its clips counted;
  // the counters advance and Step is told.
  bool Commit(int K, Int64 A, const TApartSlot& Sl, TEffectClips& Clips, const TEffectStep& Step) {
    const Int64 s0 = Start(K), n = End(K) - s0;
    for (int c = 0; c < FN; ++c)
      ChorusChannelOut(FPm, FL, c, FIn + s0 * FL.BlockAlign,
                       Sl.Delayed[static_cast<size_t>(c)].get() + (s0 - A), FOut + s0 * FL.OutBytesPerFrame(),
                       n, Clips);
    FS.InpPntr = ChorusAdvance(FS.InpPntr, n, FRingLen);
    FS.CyclePos = ChorusAdvance(FS.CyclePos, n, FCycle);
    return Step(End(K));
  }

  TChorusState& FS;
  const TChorusParams& FPm;
  const Cardinal FRate;
  const TEffectLayout& FL;
  const std::uint8_t* const FIn;
  std::uint8_t* const FOut;
  const std::vector<Int64>& FEnds;
  const Cardinal FRingLen, FCycle, FP0, FC0;
  const int FN;
  const TChorusSweep FSweep;
  // The ring frames the run reads or writes: the counters wrap below the ring's length, and
  // only a first write position left by another rate lies past it.
  const Cardinal FUsed;
  std::vector<std::vector<std::int64_t>> FRings;  // per channel, one value a ring frame in use
};

}  // namespace

bool ChorusCanRunApart(const TEffectLayout& L) {
  return !L.PlayOnly() && L.BlockAlign == L.Channels() * L.SampleBytes();
}

bool ChorusRunApart(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                    const std::uint8_t* In, std::uint8_t* Out, const std::vector<Int64>& Ends,
                    TEffectClips& Clips, int Threads, const TEffectStep& Step) {
  if (Ends.empty()) return true;
  TChorusApart run(S, Pm, SampleRate, L, In, Out, Ends);
  return Threads <= 1 ? run.RunHere(Clips, Step) : run.RunSpread(Threads, Clips, Step);
}
