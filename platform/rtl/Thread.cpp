#include "Thread.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "SyncKernel.h"
#include "SyncQueue.h"

namespace {

// Nice values relative to the process's own; raising needs a right we may lack (RLIMIT_NICE
// or CAP_SYS_NICE), and without it the thread keeps its value: priority is advice. Higher
// and Highest are steps a real-time preview can feel on a loaded machine.
int ThNiceOffset(TThreadPriority p) {
  switch (p) {
    case tpIdle: return 19;
    case tpLowest: return 2;
    case tpLower: return 1;
    case tpNormal: return 0;
    case tpHigher: return -5;
    case tpHighest: return -10;
    case tpTimeCritical: return -15;
  }
  return 0;
}

int ThProcessNice() {
  static const int base = [] {
    errno = 0;
    int n = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? n : 0;
  }();
  return base;
}

}  // namespace

TThread::TThread(bool CreateSuspended) : FObject(std::make_shared<kvsync::ThreadObject>()) {
  ThProcessNice();  // read before any thread changes its own value
  FHandle = kvsync::AddHandle(FObject);
  DWORD id = 0;
  bool idKnown = false;
  // The new thread reports its kernel id and then waits at the start gate, as a thread
  // created suspended does; Resume opens the gate.
  try {
    FThread = std::thread([this, &id, &idKnown] {
      {
        std::lock_guard<std::mutex> guard(kvsync::KernelLock());
        id = GetCurrentThreadId();
        idKnown = true;
        kvsync::KernelChanged().notify_all();
      }
      Run();
    });
  } catch (const std::system_error& e) {
    kvsync::RemoveHandle(FHandle);
    throw EThread(String("Thread creation error: ") + e.what());
  }
  std::unique_lock<std::mutex> lock(kvsync::KernelLock());
  kvsync::KernelChanged().wait(lock, [&idKnown] { return idKnown; });
  FThreadID = id;
  lock.unlock();
  FStartAfterConstruction = !CreateSuspended;
}

void TThread::AfterConstruction() {
  if (FStartAfterConstruction) {
    FStartAfterConstruction = false;
    Resume();
  }
}

TThread::~TThread() {
  if (FThread.get_id() == std::this_thread::get_id()) {
    FThread.detach();  // freed on its own thread (FreeOnTerminate)
  } else if (FThread.joinable()) {
    bool started;
    {
      std::lock_guard<std::mutex> guard(kvsync::KernelLock());
      FTerminated = true;
      started = FStarted;
      if (!started) FDestroyedUnstarted = true;  // Run skips Execute
      FStarted = true;                             // opens the gate
      kvsync::KernelChanged().notify_all();
    }
    if (started) WaitFor();
    FThread.join();
  }
  kvsync::RemoveHandle(FHandle);
}

void TThread::Run() {
  {
    std::unique_lock<std::mutex> lock(kvsync::KernelLock());
    kvsync::KernelChanged().wait(lock, [this] { return FStarted; });
    // Destroyed before it was started. A thread resumed and then terminated before it got
    // here still runs Execute (which sees Terminated) and signals its end as usual.
    if (FDestroyedUnstarted) return;
  }
  ApplyPriority(Priority());
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  bool freeIt = FFreeOnTerminate;
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException) FFatalException = std::current_exception();
  }
  std::shared_ptr<kvsync::ThreadObject> obj = FObject;
  {
    std::lock_guard<std::mutex> guard(kvsync::KernelLock());
    obj->SetExitCodeLocked(static_cast<DWORD>(FReturnValue));
    obj->SetLocked(true);
    kvsync::KernelChanged().notify_all();
  }
  // From here on the creator may free the object: touch nothing of it unless it is ours.
  if (freeIt) delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Resume() {
  {
    std::lock_guard<std::mutex> guard(kvsync::KernelLock());
    if (FStarted) return;
  }
  kvsync::CallThreadStartHook();
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  FStarted = true;
  kvsync::KernelChanged().notify_all();
}

Integer TThread::WaitFor() {
  if (GetCurrentThreadId() == FThreadID) throw EThread("A thread cannot wait for itself");
  std::unique_lock<std::mutex> lock(kvsync::KernelLock());
  if (!FStarted) throw EThread("Cannot wait for a thread that was never started");
  const bool serve = IsMainThread();
  while (!FObject->SignaledLocked()) {
    if (serve && kvsync::QueueNotEmptyLocked()) {
      lock.unlock();
      kvsync::ServeOneSynchronized();
      lock.lock();
      continue;
    }
    kvsync::KernelChanged().wait(lock);
  }
  return FReturnValue;
}

void TThread::Terminate() {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  FTerminated = true;
}

bool TThread::Terminated() const {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  return FTerminated;
}

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  return !FStarted;
}

bool TThread::Finished() const {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  return FObject->SignaledLocked();
}

TThreadPriority TThread::Priority() const {
  std::lock_guard<std::mutex> guard(kvsync::KernelLock());
  return FPriority;
}

void TThread::SetPriority(TThreadPriority Value) {
  bool running;
  {
    std::lock_guard<std::mutex> guard(kvsync::KernelLock());
    FPriority = Value;
    running = FStarted && !FObject->SignaledLocked();
  }
  if (running) ApplyPriority(Value);  // before the start the thread applies it itself
}

void TThread::ApplyPriority(TThreadPriority Value) {
  int nice = ThProcessNice() + ThNiceOffset(Value);
  if (nice > 19) nice = 19;
  if (nice < -20) nice = -20;
  // The thread may just have ended; an error for a gone id is as harmless as a refused raise.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(FThreadID), nice);
}

void TThread::Synchronize(TThread* /*AThread*/, std::function<void()> Method) {
  SynchronizeCall(std::move(Method));
}

unsigned UsableProcessors() {
  // The set may name more processors than a cpu_set_t holds: grow it until the system takes it.
  for (int n = CPU_SETSIZE; n <= (1 << 16); n *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(n));
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<std::size_t>(n));
    CPU_ZERO_S(size, set);
    const int r = ::sched_getaffinity(0, size, set);
    const int count = r == 0 ? CPU_COUNT_S(size, set) : 0;
    const int err = errno;
    CPU_FREE(set);
    if (r == 0) return static_cast<unsigned>(std::max(count, 1));
    if (err != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

std::mutex gThStartLock;
int gThStartsAllowed = 0;  // before the failures begin
int gThStartsFailing = 0;  // < 0: every one

bool ThStartRefusedForTests() {
  std::lock_guard<std::mutex> guard(gThStartLock);
  if (gThStartsFailing == 0) return false;
  if (gThStartsAllowed > 0) {
    --gThStartsAllowed;
    return false;
  }
  if (gThStartsFailing > 0) --gThStartsFailing;
  return true;
}

}  // namespace

std::thread StartTeamThread(std::function<void()> Fn) {
  if (ThStartRefusedForTests())
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(Fn));
}

void FailTeamThreadStartsForTests(int Allowed, int Count) {
  std::lock_guard<std::mutex> guard(gThStartLock);
  gThStartsAllowed = Count == 0 ? 0 : std::max(Allowed, 0);
  gThStartsFailing = Count;
}

void RunInStretches(std::size_t Bytes, std::size_t MinStretch, unsigned MaxThreads,
                    const std::function<void(std::size_t, std::size_t)>& Fn) {
  constexpr std::size_t kPage = 4096;
  const std::size_t cores = UsableProcessors();
  const std::size_t teams = std::min<std::size_t>({cores, std::max(1u, MaxThreads), Bytes / MinStretch + 1});
  const std::size_t stretch = std::max(kPage, ((Bytes + teams - 1) / teams + kPage - 1) & ~(kPage - 1));
  auto run = [&](std::size_t From) { Fn(From, std::min(Bytes, From + stretch)); };
  std::vector<std::thread> team;
  std::size_t at = stretch;  // the first stretch is this thread's
  try {
    team.reserve(teams);
    for (; at < Bytes; at += stretch) team.push_back(StartTeamThread([&run, at] { run(at); }));
  } catch (const std::system_error&) {
    // fewer helpers: this thread takes what none took
  } catch (const std::bad_alloc&) {
  }
  if (Bytes != 0) run(0);
  for (; at < Bytes; at += stretch) run(at);
  for (std::thread& t : team) t.join();
}
