/*
 * Runs tasks that wait on earlier tasks, either in the order they were added on the calling thread
 * or spread over a team of worker threads. Add only records a task, and Run decides how the tasks
 * run. On a team, RunTeam builds shared state guarded by one mutex. Each worker takes the ready
 * task of highest priority, runs it outside the lock, then releases the tasks that wait on it.
 * Meanwhile the calling thread replays the captions in task order. The first exception stops new
 * starts and is rethrown once the run is over.
 */
#include "SynthTaskGraph.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "EqParallel.h"

// The index returned is the task's place in Tasks, which is what later tasks list in their Deps.
int TSynthTaskGraph::Add(std::vector<int> Deps, TFn Fn, int Priority) {
  Tasks.push_back({std::move(Deps), std::move(Fn), Priority});
  return static_cast<int>(Tasks.size()) - 1;
}

namespace {

// The calling thread's own run: captions and counts go straight to the hooks.
class TDirectCtx : public TSynthTaskCtx {
 public:
  // Holds references to Run's own hook parameters, so it must not outlive that call.
  TDirectCtx(const std::function<void(const String&)>& S, const std::function<void(Cardinal)>& C)
      : S_(S), C_(C) {}
  void Stage(const String& Caption) override {
    if (S_) S_(Caption);
  }
  void Count(Cardinal Frame) override {
    if (C_) C_(Frame);
  }
  // Only one thread runs in this mode, so every task shares the first thread's buffers.
  int Slot() const override { return 0; }

 private:
  const std::function<void(const String&)>& S_;
  const std::function<void(Cardinal)>& C_;
};

struct TTeamState {
  std::mutex M;
  std::condition_variable Changed;
  std::vector<int> Pending;  // prerequisites not yet ended
  std::vector<std::vector<int>> Next;
  std::vector<char> Started, Done;
  std::vector<std::vector<String>> Captions;
  // Atomic because Count stores here without the mutex while the showing thread loads it.
  std::unique_ptr<std::atomic<Cardinal>[]> Counts;
  int NStarted = 0, NDone = 0;
  // Lets the showing thread tell a real change from a timeout or a spurious wakeup.
  unsigned long Version = 0;  // grows with every caption and every ended task
  bool Stop = false;
  std::exception_ptr Failure;
};

class TTeamCtx : public TSynthTaskCtx {
 public:
  TTeamCtx(TTeamState& St, int Task, int Slot) : St_(St), Task_(Task), Slot_(Slot) {}
  void Stage(const String& Caption) override {
    std::lock_guard<std::mutex> l(St_.M);
    St_.Captions[static_cast<std::size_t>(Task_)].push_back(Caption);
    ++St_.Version;
    St_.Changed.notify_all();
  }
  void Count(Cardinal Frame) override { St_.Counts[static_cast<std::size_t>(Task_)].store(Frame); }
  int Slot() const override { return Slot_; }

 private:
  TTeamState& St_;
  int Task_, Slot_;
};

}  // namespace

void TSynthTaskGraph::Run(int Threads, const std::function<void(const String&)>& Stage,
                          const std::function<void(Cardinal)>& Count) {
  // One thread or one task gains nothing from a team.
  if (Threads > 1 && Tasks.size() > 1) {
    // The calling thread shows, the others work: a team that got no helper runs the tasks
    // on the calling thread alone, in their order, as one thread would.
    TEqTaskPool pool(Threads + 1);
    // The pool has Threads + 1 slots: slot 0 shows the captions and the others work.
    if (pool.Start() > 1) {
      RunTeam(pool, Stage, Count);
      return;
    }
  }
  TDirectCtx ctx(Stage, Count);
  // Deps always name earlier tasks, so running in added order meets every prerequisite.
  for (TTask& t : Tasks) t.Fn(ctx);
}

void TSynthTaskGraph::RunTeam(TEqTaskPool& Pool, const std::function<void(const String&)>& Stage,
                              const std::function<void(Cardinal)>& Count) {
  const std::size_t n = Tasks.size();
  TTeamState st;
  st.Pending.resize(n);
  st.Next.resize(n);
  st.Started.assign(n, 0);
  st.Done.assign(n, 0);
  st.Captions.resize(n);
  st.Counts = std::make_unique<std::atomic<Cardinal>[]>(n);
  for (std::size_t t = 0; t < n; ++t) {
    // Pending counts the unfinished prerequisites, and Next is the reverse edge list used to
    // release dependents.
    st.Pending[t] = static_cast<int>(Tasks[t].Deps.size());
    for (int d : Tasks[t].Deps) st.Next[static_cast<std::size_t>(d)].push_back(static_cast<int>(t));
  }
  const int all = static_cast<int>(n);
  // A strict > keeps the lowest index among equal priorities. For example, with ready tasks 2 and
  // 5 at priority 1 and task 7 at priority 2, task 7 is picked, and task 2 is picked if task 7 is
  // not ready.
  auto ready = [&]() -> int {
    int best = -1;
    for (std::size_t t = 0; t < n; ++t)
      if (!st.Started[t] && st.Pending[t] == 0 &&
          (best < 0 || Tasks[t].Priority > Tasks[static_cast<std::size_t>(best)].Priority))
        best = static_cast<int>(t);
    return best;
  };
  auto work = [&](int Slot) {
    for (;;) {
      int t = -1;
      {
        std::unique_lock<std::mutex> l(st.M);
        // The predicate sets t as a side effect. Once every task has started, it returns true with
        // t still -1, so an idle worker leaves.
        st.Changed.wait(l, [&] { return st.Stop || st.NStarted == all || (t = ready()) >= 0; });
        if (st.Stop || t < 0) return;
        // Marking the task started under the lock stops two workers from taking the same task.
        st.Started[static_cast<std::size_t>(t)] = 1;
        ++st.NStarted;
      }
      TTeamCtx ctx(st, t, Slot);
      std::exception_ptr failed;
      try {
        Tasks[static_cast<std::size_t>(t)].Fn(ctx);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard<std::mutex> l(st.M);
      // Only the first failure is kept. Stop blocks new starts, but tasks already running finish.
      if (failed && !st.Failure) st.Failure = failed;
      if (failed) st.Stop = true;
      st.Done[static_cast<std::size_t>(t)] = 1;
      ++st.NDone;
      // Releasing dependents and notifying wakes workers waiting for a ready task, and it also
      // wakes the showing thread.
      for (int d : st.Next[static_cast<std::size_t>(t)]) --st.Pending[static_cast<std::size_t>(d)];
      ++st.Version;
      st.Changed.notify_all();
    }
  };
  // The calling thread shows each task's captions once the tasks before it have ended.
  auto show = [&] {
    // cursor is the first task not yet fully shown. shown is how many of its captions have already
    // been passed on.
    std::size_t cursor = 0, shown = 0;
    unsigned long seen = 0;
    for (;;) {
      std::vector<String> captions;
      bool end = false;
      {
        std::unique_lock<std::mutex> l(st.M);
        // The 40 ms limit refreshes the counter even when nothing else changed.
        st.Changed.wait_for(l, std::chrono::milliseconds(40), [&] { return st.Version != seen; });
        seen = st.Version;
        // For example, if task 0 is done with 2 captions and task 1 is running with 1, both of
        // task 0's captions and task 1's one caption are passed on, and the loop stops at task 1
        // with shown = 1.
        while (cursor < n) {
          const auto& c = st.Captions[cursor];
          captions.insert(captions.end(), c.begin() + static_cast<std::ptrdiff_t>(shown), c.end());
          shown = c.size();
          if (!st.Done[cursor]) break;
          ++cursor;
          shown = 0;
        }
        // After a stop, showing ends once every started task has ended.
        end = st.NDone == all || (st.Stop && st.NDone == st.NStarted);
      }
      // The hooks run outside the lock, so a slow hook never holds the workers up.
      for (const String& c : captions)
        if (Stage) Stage(c);
      if (cursor < n && Count) Count(st.Counts[cursor].load());
      if (end) return;
    }
  };
  // Worker slots are shifted down by one, so task contexts see slots that start at 0.
  Pool.RunOnEach([&](int slot) {
    if (slot == 0)
      show();
    else
      work(slot - 1);
  });
  // The first failure is rethrown on the calling thread once RunOnEach returns.
  if (st.Failure) std::rethrow_exception(st.Failure);
}
