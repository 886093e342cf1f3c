// A small team of helper threads for one equalizer run: every thread of the team, the
// calling one included, runs the same work loop, which takes its tasks from a scheduler
// of its own. The helpers start at the first call that needs them and end with the team.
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

  int Threads() const { return threads_; }

  // Calls fn(slot) once on every thread of the team, slot 0 on the calling thread and
  // 1 .. Threads() - 1 on the helpers, and returns when all calls have returned.
  void RunOnEach(const std::function<void(int)>& fn);

 private:
  void Helper(int slot);

  const int threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* fn_ = nullptr;
  unsigned long generation_ = 0;
  int busy_ = 0;  // helpers still inside the current generation
  bool stop_ = false;
};

// The cores a run may use when its caller leaves the choice open.
int EqDefaultThreads();
