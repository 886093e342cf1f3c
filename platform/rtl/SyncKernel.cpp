/*
 * Keeps the process-wide table that maps opaque handle values to shared wait objects, and waits on
 * one or all of a set of those objects. Every function here takes the single kernel lock, so
 * signal states, the table and multi-object waits change atomically with respect to each other.
 * Setting an object wakes waiters through the shared condition variable, and each waiter re-checks
 * its condition after every wake.
 */
#include "SyncKernel.h"

#include <chrono>
#include <unordered_map>

namespace kvsync {

namespace {

// Entries hold shared ownership, so an object lives at least as long as its handle stays in the
// table.
struct SkHandleTable {
  std::unordered_map<std::uintptr_t, std::shared_ptr<WaitObject>> objects;
  // Multiples of 4 from an odd-looking base, as kernel handles look; never reused.
  std::uintptr_t next = 0x1000;
};

SkHandleTable& SkTable() {
  static SkHandleTable* table = new SkHandleTable;  // outlives every static destructor
  return *table;
}

// Caller holds KernelLock(); an empty list counts as all signaled.
bool SkAllSignaled(const std::vector<std::shared_ptr<WaitObject>>& objs) {
  for (const auto& o : objs)
    if (!o->SignaledLocked()) return false;
  return true;
}

// Scans in order, so the lowest signaled index wins.
int SkFirstSignaled(const std::vector<std::shared_ptr<WaitObject>>& objs) {
  for (std::size_t i = 0; i < objs.size(); ++i)
    if (objs[i]->SignaledLocked()) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::mutex& KernelLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable& KernelChanged() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

// Only setting notifies: a reset cannot satisfy any waiter, so sleepers are left alone.
void Signal(const std::shared_ptr<WaitObject>& obj, bool signaled) {
  std::lock_guard<std::mutex> guard(KernelLock());
  obj->SetLocked(signaled);
  if (signaled) KernelChanged().notify_all();
}

void* AddHandle(std::shared_ptr<WaitObject> obj) {
  std::lock_guard<std::mutex> guard(KernelLock());
  SkHandleTable& t = SkTable();
  std::uintptr_t id = t.next;
  t.next += 4;
  t.objects.emplace(id, std::move(obj));
  return reinterpret_cast<void*>(id);
}

std::shared_ptr<WaitObject> FindHandle(void* handle) {
  std::lock_guard<std::mutex> guard(KernelLock());
  SkHandleTable& t = SkTable();
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  // The returned copy keeps the object alive after the lock is released, even if the handle is
  // closed meanwhile.
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(void* handle) {
  std::shared_ptr<WaitObject> doomed;  // released outside the lock
  // doomed is declared before the guard, so it is destroyed after the guard unlocks and no object
  // destructor runs under the kernel lock.
  std::lock_guard<std::mutex> guard(KernelLock());
  SkHandleTable& t = SkTable();
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::uint32_t WaitFor(const std::vector<std::shared_ptr<WaitObject>>& objs, bool waitAll,
                      std::uint32_t milliseconds) {
  if (objs.empty()) return kWaitFailed;
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so wakes that do not satisfy the wait do not extend the total
  // time; with 0 ms the first timed wait times out at once, making the call a poll.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(KernelLock());
  for (;;) {
    if (waitAll) {
      if (SkAllSignaled(objs)) {
        // All signals are taken in the same locked step in which all were seen set, so no other
        // waiter can take one in between.
        for (const auto& o : objs) o->AcquireLocked();
        return 0;
      }
    } else {
      int i = SkFirstSignaled(objs);
      if (i >= 0) {
        objs[static_cast<std::size_t>(i)]->AcquireLocked();
        return static_cast<std::uint32_t>(i);
      }
    }
    if (milliseconds == kInfinite) {
      // Every wake, spurious or not, goes back to the checks at the top of the loop.
      KernelChanged().wait(lock);
    } else if (KernelChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: a signal and the deadline may have crossed.
      if (waitAll ? SkAllSignaled(objs) : SkFirstSignaled(objs) >= 0) continue;
      return kWaitTimeout;
    }
  }
}

}  // namespace kvsync
