// A small team of helper threads for one equalizer run: every thread of the team, the
// calling one included, runs the same work loop, which takes its tasks from a scheduler
// of its own. The helpers start at the first call that needs them (or at Start) and end with
// the team. A helper the system cannot start leaves the team smaller: it goes on with the
// threads it has, at least the calling one, and Threads() says how many that is.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TEqTaskPool {
 public:
  explicit TEqTaskPool(int threads) : threads_(threads < 1 ? 1 : threads) {}
  ~TEqTaskPool();
  TEqTaskPool(const TEqTaskPool&) = delete;
  TEqTaskPool& operator=(const TEqTaskPool&) = delete;

  // The threads asked for until the helpers have started, then those the team has.
  int Threads() const { return threads_; }
  // Starts the helpers now; the threads the team has. A caller whose slots must run side by
  // side sizes its work by this.
  int Start();

  // Calls fn(slot) once on every thread of the team, slot 0 on the calling thread and
  // 1 .. Threads() - 1 on the helpers, and returns when all calls have returned.
  void RunOnEach(const std::function<void(int)>& fn);
  // Calls fn(first, end) for pieces of [0, count) of at most grain, every thread taking the
  // next piece when done with one, so a thread the system holds back delays only its own.
  void RunSplit(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& fn);

 private:
  void Helper(int slot);
  void StartLocked();

  int threads_;  // changes only on the calling thread, before the helpers are woken
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* fn_ = nullptr;
  unsigned long generation_ = 0;
  int busy_ = 0;  // helpers still inside the current generation
  bool stop_ = false;
};

// The processors a run may use when its caller leaves the choice open (those the process
// may run on, at most 16).
int EqDefaultThreads();

// Count tasks over the team with their results taken in order. Work(task, buffer) runs on
// any thread of the team, buffer = task % Window, never more than Window tasks past the
// oldest one not yet committed, so Window buffers hold every task in flight. Commit(task)
// runs on the calling thread in task order, once Work has finished for that task and for
// the Lead tasks after it (those that read what the commit changes); Lead < Window. A false
// Commit stops the run: no later task is committed, and work under way ends first. True
// when every task was committed.
bool RunTasksInOrder(TEqTaskPool& Pool, int Count, int Window, int Lead, const std::function<void(int, int)>& Work,
                     const std::function<bool(int)>& Commit);

// Count tasks over the team with no window, for tasks that write their results where they
// belong and keep only a small record for their commit: every thread takes the next task as
// soon as it is free, so a thread the system holds back delays only its own task, never the
// others'. Work(task, slot) runs on any thread (slot: that thread's, 0 .. Threads() - 1, for
// the scratch a thread keeps); Commit(task) runs on the calling thread in task order once
// Work has finished for that task. A false Commit stops the run: no task starts after it and
// the tasks under way end first (later tasks may have run). True when every task was
// committed. A throw stops the run likewise and is passed on from the calling thread.
bool RunTasksAhead(TEqTaskPool& Pool, int Count, const std::function<void(int, int)>& Work,
                   const std::function<bool(int)>& Commit);
