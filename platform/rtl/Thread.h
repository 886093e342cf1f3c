// TThread and the queue of synchronized calls.
//
// The user-interface thread is the one that called SetMainThread() (the platform's
// initialisation does it). Synchronize() from any other thread queues the call for that
// thread and blocks until it has run there; every loop of the user-interface thread runs
// queued calls through ServeSynchronized(), and TThread::WaitFor() on that thread serves
// them (and nothing else) while it waits, so a worker reporting progress never deadlocks
// its waiting creator. The queue is re-entrant: a synchronized call may itself start a
// worker and wait for it.
#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "SysTypes.h"

namespace kvsync {
class ThreadObject;
}

// ---- the user-interface thread and its queue ----

// Marks the calling thread as the user-interface thread (once, at start-up).
void SetMainThread();
bool IsMainThread();
DWORD MainThreadID();  // the kernel thread id of the user-interface thread, 0 before SetMainThread

// Runs the synchronized calls queued when it was entered (calls queued while it runs wait
// for the next serve, so a busy worker cannot starve the caller's loop). Returns how many
// ran. User-interface thread only; a call of another thread runs nothing.
int ServeSynchronized();
bool SynchronizedPending();  // a call is queued and not yet being run

// Queues Method for the user-interface thread and waits until it has run there; an exception
// it raises passes to the caller. Called on the user-interface thread, runs Method directly.
// The queued call (and whatever it captured) is destroyed on the user-interface thread
// before the caller is released.
// Throws EThread when no user-interface thread was marked.
void SynchronizeCall(std::function<void()> Method);

// Called (on the queuing thread, outside any lock) whenever a synchronized call is queued, so
// the toolkit's loop wakes up and serves it. platform_win installs it.
void SetSynchronizeWakeHook(std::function<void()> Hook);
// Called on the starting thread by every TThread::Resume/Start before the worker runs.
void SetThreadStartHook(std::function<void()> Hook);

DWORD GetCurrentThreadId();  // the kernel thread id (gettid)

// ---- teams of threads ----

// The processors the calling thread, and the threads it starts, may run on (its affinity, as
// `taskset` or a container sets it), at least 1: what every team of threads is sized by.
unsigned UsableProcessors();

// Starts a helper thread of a team. Throws std::system_error as std::thread does when the
// system cannot start one (no room for its stack under an address-space limit, too many
// threads); every team then goes on with the threads it has, the calling one at least.
std::thread StartTeamThread(std::function<void()> Fn);

// Test hook: after Allowed more team threads have started, the next Count starts fail as the
// system fails them (Count < 0: every start until the hook is set again; (0, 0) ends it).
void FailTeamThreadStartsForTests(int Allowed, int Count);

// Calls Fn(From, To) over [0, Bytes) in page-aligned stretches, one a thread: as many threads
// as there are usable processors, at most MaxThreads, and none for less than MinStretch bytes.
// The calling thread takes the first stretch, and those no helper could be started for.
void RunInStretches(std::size_t Bytes, std::size_t MinStretch, unsigned MaxThreads,
                    const std::function<void(std::size_t From, std::size_t To)>& Fn);

// ---- TThread ----

// Ordinals as the class library numbers them (stored settings hold 3, 4, 5).
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
 public:
  // The thread exists from here on (Handle and ThreadID are valid); created suspended it
  // waits for Resume/Start. Created running, it starts at AfterConstruction(), which the
  // most derived constructor calls last: Execute must not run on a half-built object.
  explicit TThread(bool CreateSuspended);
  void AfterConstruction();
  // A thread still running is terminated and waited for (serving synchronized calls on the
  // user-interface thread); a thread never started ends without running Execute.
  // A derived class whose Execute uses its own members must wait before they go.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();  // starts a suspended thread; nothing when already started
  void Start() { Resume(); }
  // Waits for the end of Execute and returns ReturnValue. On the user-interface thread it
  // serves queued synchronized calls while waiting. Throws EThread for a thread never
  // started (it would wait forever) and when a thread waits for itself.
  Integer WaitFor();
  void Terminate();  // sets Terminated; Execute decides when to stop

  bool Terminated() const;
  bool Suspended() const;
  bool Finished() const;
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
  TThreadPriority Priority() const;
  // Best effort (the nice value of the thread); lacking the right to raise it is no error.
  void SetPriority(TThreadPriority Value);
  void* Handle() const { return FHandle; }  // waitable; owned by the thread object
  DWORD ThreadID() const { return FThreadID; }
  Integer ReturnValue() const { return FReturnValue; }
  std::exception_ptr FatalException() const { return FFatalException; }  // escaped Execute

  // Runs synchronized on the user-interface thread after Execute (Sender is the thread).
  TNotifyEvent OnTerminate;

  // The class library's class form: Synchronize(nullptr, ...) from any thread.
  static void Synchronize(TThread* AThread, std::function<void()> Method);

 protected:
  virtual void Execute() = 0;
  void Synchronize(std::function<void()> Method) { SynchronizeCall(std::move(Method)); }
  template <class T>
  void Synchronize(void (T::*Method)()) {
    T* self = static_cast<T*>(this);
    SynchronizeCall([self, Method] { (self->*Method)(); });
  }
  void SetReturnValue(Integer Value) { FReturnValue = Value; }
  virtual void DoTerminate();  // calls OnTerminate through Synchronize when assigned

 private:
  bool FStartAfterConstruction = false;
  void Run();
  void ApplyPriority(TThreadPriority Value);

  std::shared_ptr<kvsync::ThreadObject> FObject;
  std::thread FThread;
  void* FHandle = nullptr;
  DWORD FThreadID = 0;
  // Guarded by the kernel lock: started (gate open), terminated, priority.
  bool FStarted = false;
  bool FTerminated = false;
  bool FDestroyedUnstarted = false;
  TThreadPriority FPriority = tpNormal;
  bool FFreeOnTerminate = false;
  Integer FReturnValue = 0;
  std::exception_ptr FFatalException;
};
