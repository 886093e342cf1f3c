#include "EqParallel.h"

#include <algorithm>

TEqTaskPool::~TEqTaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
    const std::function<void(int)>* fn = fn_;
    lock.unlock();
    (*fn)(slot);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

void TEqTaskPool::RunOnEach(const std::function<void(int)>& fn) {
  if (threads_ == 1) {
    fn(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (static_cast<int>(helpers_.size()) < threads_ - 1) {
      const int slot = static_cast<int>(helpers_.size()) + 1;
      helpers_.emplace_back([this, slot] { Helper(slot); });
    }
    fn_ = &fn;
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
      pool.fn_ = nullptr;
    }
  } join{*this};
  fn(0);
}

int EqDefaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 16u));
}
