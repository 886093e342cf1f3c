// A small pool of helper threads for one equalizer run: runs numbered tasks across the
// calling thread and the helpers and returns when all are done. The helpers start at the
// first call that has work for them and end with the pool.
#pragma once
#include <atomic>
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

  int Threads() const { return threads_; }

  // Calls fn(task, slot) for task 0 .. tasks - 1, each once, in any order and on any of
  // the threads; slot (0 .. Threads() - 1) tells the threads apart, for scratch memory.
  void Run(int tasks, const std::function<void(int, int)>& fn);

 private:
  void Helper(int slot);
  void Work(int slot);

  const int threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int, int)>* fn_ = nullptr;
  int tasks_ = 0;
  unsigned long generation_ = 0;
  int busy_ = 0;  // helpers still inside the current generation
  bool stop_ = false;
  std::atomic<int> next_{0};
};

// The cores a run may use when its caller leaves the choice open.
int EqDefaultThreads();
