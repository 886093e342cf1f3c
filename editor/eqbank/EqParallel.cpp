/*
 * Runs work on a team of helper threads started on first need, and schedules ordered tasks on that
 * team. RunOnEach publishes one function per generation under the mutex. Each helper wakes on a
 * new generation, runs the function outside the lock and counts itself out, while the caller runs
 * slot 0 and then waits for that count to reach zero. RunSplit, RunTasksInOrder and RunTasksAhead
 * are built on RunOnEach. RunSplit hands out fixed-size pieces through an atomic counter; the
 * other two let every thread do Work while slot 0 alone commits the results in task order.
 */
#include "EqParallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "Thread.h"

TEqTaskPool::~TEqTaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stop is set under the lock, so no helper can miss it between testing its predicate and
    // waiting.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void TEqTaskPool::Helper(int slot) {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    // fn_ stays valid until the caller's TJoin sees busy_ reach zero, and that needs this helper's
    // own decrement.
    const std::function<void(int)>* fn = fn_;
    lock.unlock();
    (*fn)(slot);
    lock.lock();
    // The last helper of a generation wakes the caller waiting in TJoin.
    if (--busy_ == 0) done_.notify_one();
  }
}

void TEqTaskPool::RunSplit(std::size_t count, std::size_t grain,
                           const std::function<void(std::size_t, std::size_t)>& fn) {
  std::atomic<std::size_t> next{0};
  RunOnEach([&](int) {
    for (;;) {
      // Each claim adds grain: with count 10 and grain 4, the pieces are [0,4), [4,8) and [8,10),
      // and a claim at 12 ends that thread's loop.
      const std::size_t a = next.fetch_add(grain, std::memory_order_relaxed);
      if (a >= count) return;
      fn(a, std::min(count, a + grain));
    }
  });
}

void TEqTaskPool::StartLocked() {
  // A full team adds nothing, so repeated Start calls are cheap.
  if (static_cast<int>(helpers_.size()) >= threads_ - 1) return;
  try {
    helpers_.reserve(static_cast<std::size_t>(threads_ - 1));
    while (static_cast<int>(helpers_.size()) < threads_ - 1) {
      const int slot = static_cast<int>(helpers_.size()) + 1;
      helpers_.push_back(StartTeamThread([this, slot] { Helper(slot); }));
    }
  } catch (const std::system_error&) {
    // A helper that cannot start shrinks the team to those running, which also keeps later calls
    // from trying again.
    threads_ = static_cast<int>(helpers_.size()) + 1;
  } catch (const std::bad_alloc&) {
    threads_ = static_cast<int>(helpers_.size()) + 1;
  }
}

int TEqTaskPool::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  StartLocked();
  return threads_;
}

void TEqTaskPool::RunOnEach(const std::function<void(int)>& fn) {
  // Start can lower threads_ to 1, so the test is made again after it.
  if (threads_ > 1) Start();
  if (threads_ == 1) {
    fn(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = &fn;
    // Only the helpers are counted; the caller's own call is not.
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  // The helpers are waited for even when the caller's own call throws.
  struct TJoin {
    TEqTaskPool& pool;
    ~TJoin() {
      std::unique_lock<std::mutex> lock(pool.mutex_);
      pool.done_.wait(lock, [&] { return pool.busy_ == 0; });
      // fn_ is cleared only once no helper can still read it.
      pool.fn_ = nullptr;
    }
  } join{*this};
  fn(0);
}

int EqDefaultThreads() {
  // Benchmarks time a command on one core beside all of them through this variable.
  if (const char* v = std::getenv("KV_BENCH_THREADS"); v != nullptr && std::atoi(v) > 0) return std::atoi(v);
  // The team is capped at 16 threads.
  return static_cast<int>(std::min(UsableProcessors(), 16u));
}

bool RunTasksInOrder(TEqTaskPool& Pool, int Count, int Window, int Lead, const std::function<void(int, int)>& Work,
                     const std::function<bool(int)>& Commit) {
  if (Count <= 0) return true;
  // Committing task t needs tasks up to t + Lead finished, so a Window of Lead or less would leave
  // the committer waiting forever.
  Window = std::max(Window, Lead + 1);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> done(static_cast<size_t>(Count), 0);
  int nextWork = 0, nextCommit = 0;
  bool stop = false;
  std::exception_ptr failure;
  // With Lead 2 and Count 5, ready(3) checks only tasks 3 and 4.
  auto ready = [&](int task) {
    for (int k = task; k <= std::min(task + Lead, Count - 1); ++k)
      if (!done[static_cast<size_t>(k)]) return false;
    return true;
  };
  // Runs Fn outside the lock; a throw stops the run and is passed on from the calling thread.
  auto unlocked = [&](std::unique_lock<std::mutex>& lock, const auto& fn) {
    lock.unlock();
    try {
      fn();
    } catch (...) {
      lock.lock();
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
      return false;
    }
    lock.lock();
    return true;
  };
  Pool.RunOnEach([&](int slot) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (stop || nextCommit == Count) return;
      // Committing comes before new work, so the window and its buffers move on as soon as they
      // can.
      if (slot == 0 && ready(nextCommit)) {
        const int task = nextCommit;
        bool go = false;
        if (!unlocked(lock, [&] { go = Commit(task); })) return;
        if (go)
          ++nextCommit;
        else
          stop = true;
        changed.notify_all();
        continue;
      }
      // Work stays within Window of the oldest uncommitted task, so buffer task % Window is free
      // again by then.
      if (nextWork < Count && nextWork < nextCommit + Window) {
        const int task = nextWork++;
        if (!unlocked(lock, [&] { Work(task, task % Window); })) return;
        done[static_cast<size_t>(task)] = 1;
        changed.notify_all();
        continue;
      }
      // Woken when a Work finishes, a commit moves on or the run stops.
      changed.wait(lock);
    }
  });
  // Rethrown only after every thread of the team has returned.
  if (failure) std::rethrow_exception(failure);
  return !stop;
}

bool RunTasksAhead(TEqTaskPool& Pool, int Count, const std::function<void(int, int)>& Work,
                   const std::function<bool(int)>& Commit) {
  if (Count <= 0) return true;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  // The store in release order and the load in acquire order make each task's results visible
  // before its Commit.
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<size_t>(Count)]);
  for (int t = 0; t < Count; ++t) done[static_cast<size_t>(t)].store(false, std::memory_order_relaxed);
  std::mutex mutex;
  std::condition_variable finished;
  bool committerWaits = false;
  std::exception_ptr failure;
  auto fail = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
    stop = true;
    finished.notify_all();
  };
  int committed = 0;
  bool whole = true;
  Pool.RunOnEach([&](int slot) {
    for (;;) {
      if (slot == 0) {
        // The calling thread commits what has finished, in order, between its own tasks.
        try {
          for (; committed < Count && !stop && done[static_cast<size_t>(committed)].load(std::memory_order_acquire);
               ++committed)
            if (!Commit(committed)) {
              whole = false;
              stop = true;
              return;
            }
        } catch (...) {
          fail();
          return;
        }
        // The committer leaves only when all tasks are committed or the run has stopped.
        if (committed == Count || stop) return;
      }
      if (stop) return;
      const int t = next.fetch_add(1, std::memory_order_relaxed);
      if (t < Count) {
        try {
          Work(t, slot);
        } catch (...) {
          fail();
          return;
        }
        done[static_cast<size_t>(t)].store(true, std::memory_order_release);
        // The notification is made under the mutex, so a committer that has just set
        // committerWaits cannot miss it.
        std::lock_guard<std::mutex> lock(mutex);
        if (committerWaits) finished.notify_all();
        continue;
      }
      // Helpers end once every task is taken; slot 0 stays to commit the rest.
      if (slot != 0) return;
      // Every task is taken: wait for the next to commit.
      std::unique_lock<std::mutex> lock(mutex);
      committerWaits = true;
      finished.wait(lock, [&] { return stop || done[static_cast<size_t>(committed)].load(std::memory_order_acquire); });
      committerWaits = false;
    }
  });
  if (failure) std::rethrow_exception(failure);
  // False after a false Commit, and also after a stop that left tasks uncommitted.
  return whole && committed == Count;
}
