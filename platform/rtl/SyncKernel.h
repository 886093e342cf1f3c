// The waitable objects behind kernel handles (events, threads) and the one lock that orders
// them. Everything that signals or waits goes through this lock and its condition variable,
// so waiting for several objects at once ("all" included) is atomic without per-object locks;
// the platform has few threads, so one lock costs nothing measurable.
// platform_win builds CreateEvent and the waits on this; TThread's handle is one of these.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvsync {

// The lock and the condition variable notified (to all) on every signal and on every
// queued synchronized call.
std::mutex& KernelLock();
std::condition_variable& KernelChanged();

// A waitable object. Its state is read and changed only under KernelLock().
class WaitObject {
 public:
  explicit WaitObject(bool manualReset, bool signaled)
      : FManualReset(manualReset), FSignaled(signaled) {}
  virtual ~WaitObject() = default;
  bool SignaledLocked() const { return FSignaled; }
  // A satisfied wait takes the signal of an auto-reset object.
  void AcquireLocked() {
    if (!FManualReset) FSignaled = false;
  }
  void SetLocked(bool signaled) { FSignaled = signaled; }

 private:
  bool FManualReset;
  bool FSignaled;
};

// A thread's waitable side: signaled (for good) once the thread has finished.
class ThreadObject : public WaitObject {
 public:
  ThreadObject() : WaitObject(true, false) {}
  std::uint32_t ExitCodeLocked() const { return FExitCode; }
  void SetExitCodeLocked(std::uint32_t code) { FExitCode = code; }

 private:
  std::uint32_t FExitCode = 259;  // still active
};

// Sets (true) or resets (false) an object and wakes every waiter.
void Signal(const std::shared_ptr<WaitObject>& obj, bool signaled);

// The handle table. Handles are opaque non-null values, never reused in a process, so a
// closed handle can never reach a newer object.
void* AddHandle(std::shared_ptr<WaitObject> obj);
std::shared_ptr<WaitObject> FindHandle(void* handle);  // null when unknown or closed
bool RemoveHandle(void* handle);                       // false when unknown

constexpr std::uint32_t kWaitTimeout = 0x102;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// Waits until one (waitAll false: the lowest index signaled) or all of the objects are
// signaled together, then takes the signals of the auto-reset ones that satisfied it.
// Returns the index (0 for "all"), kWaitTimeout, or kWaitFailed for an empty list.
std::uint32_t WaitFor(const std::vector<std::shared_ptr<WaitObject>>& objs, bool waitAll,
                      std::uint32_t milliseconds);

}  // namespace kvsync
