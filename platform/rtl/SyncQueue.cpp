// The queue of synchronized calls. It lives under the kernel lock, so a wait of the
// user-interface thread can sleep on "my thread finished or a call was queued" at once.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <deque>

#include "SyncKernel.h"
#include "SyncQueue.h"
#include "Thread.h"

namespace {

struct SqCall {
  std::function<void()> method;
  std::exception_ptr error;
  bool done = false;
};

struct SqState {
  std::deque<SqCall*> queue;  // under the kernel lock
  std::atomic<DWORD> mainThread{0};
  std::mutex hookLock;
  std::function<void()> wakeHook;
  std::function<void()> startHook;
};

SqState& SqStateOf() {
  static SqState* state = new SqState;  // outlives static destructors and late threads
  return *state;
}

std::function<void()> SqCopyHook(std::function<void()> SqState::*hook) {
  SqState& s = SqStateOf();
  std::lock_guard<std::mutex> guard(s.hookLock);
  return s.*hook;
}

}  // namespace

DWORD GetCurrentThreadId() {
  static thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

void SetMainThread() { SqStateOf().mainThread.store(GetCurrentThreadId()); }

bool IsMainThread() {
  DWORD main = SqStateOf().mainThread.load();
  return main != 0 && main == GetCurrentThreadId();
}

DWORD MainThreadID() { return SqStateOf().mainThread.load(); }

void SetSynchronizeWakeHook(std::function<void()> Hook) {
  SqState& s = SqStateOf();
  std::lock_guard<std::mutex> guard(s.hookLock);
  s.wakeHook = std::move(Hook);
}

void SetThreadStartHook(std::function<void()> Hook) {
  SqState& s = SqStateOf();
  std::lock_guard<std::mutex> guard(s.hookLock);
  s.startHook = std::move(Hook);
}

void kvsync::CallThreadStartHook() {
  if (auto hook = SqCopyHook(&SqState::startHook)) hook();
}

bool kvsync::QueueNotEmptyLocked() { return !SqStateOf().queue.empty(); }

bool kvsync::ServeOneSynchronized() {
  SqCall* call;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    auto& q = SqStateOf().queue;
    if (q.empty()) return false;
    call = q.front();
    q.pop_front();
  }
  try {
    call->method();
  } catch (...) {
    call->error = std::current_exception();
  }
  // The call's captures die here, on this thread, before the caller may go on and free
  // what they refer to.
  call->method = nullptr;
  std::lock_guard<std::mutex> guard(KernelLock());
  call->done = true;  // the caller owns *call again from here on; never touched after
  KernelChanged().notify_all();
  return true;
}

int ServeSynchronized() {
  if (!IsMainThread()) return 0;
  std::size_t pending;
  {
    std::lock_guard<std::mutex> guard(kvsync::KernelLock());
    pending = SqStateOf().queue.size();
  }
  int served = 0;
  // Nested serves (a call that waits for a worker) may take some of these; stop when empty.
  while (pending-- > 0 && kvsync::ServeOneSynchronized()) ++served;
  return served;
}

bool SynchronizedPending() {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  return !SqStateOf().queue.empty();
}

void SynchronizeCall(std::function<void()> Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  if (MainThreadID() == 0) throw EThread("Synchronize called before the user-interface thread was marked");
  SqCall call;
  call.method = std::move(Method);
  {
    std::lock_guard<std::mutex> guard(kvsync::KernelLock());
    SqStateOf().queue.push_back(&call);
    kvsync::KernelChanged().notify_all();
  }
  if (auto hook = SqCopyHook(&SqState::wakeHook)) {
    try {
      hook();
    } catch (...) {
      // The call is queued and refers to this frame: we must wait for it whatever happens.
    }
  }
  {
    std::unique_lock<std::mutex> lock(kvsync::KernelLock());
    kvsync::KernelChanged().wait(lock, [&call] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}
