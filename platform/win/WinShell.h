// The seam with the toolkit (platform initialisation, window handles, the posted-message
// queue, the wake hook), the asynchronous key state and the shell's "Open".
#pragma once
#include <functional>

#include "Thread.h"  // ServeSynchronized, SynchronizedPending, IsMainThread
#include "WinTypes.h"

// ---- initialisation ----
// Marks the calling thread as the user-interface thread, sets the thread-start hook that
// clears the Esc latch and, when DISPLAY is set, starts the key watcher. Called once from
// each program's main and each test main, before any window or worker exists.
void PlatformInitialize();
// Stops the key watcher (idempotent). Optional at exit.
void PlatformFinalize();

// One wake hook, called whenever a synchronized call or a message is queued, on the queuing
// thread and outside every lock of this layer (vcl installs it; it must be thread-safe).
void SetWakeHook(std::function<void()> Hook);

// ---- window handles and posted messages ----
using KvDispatch = std::function<void(TMessage& Msg)>;
// A new window handle whose messages go to Dispatch (on the user-interface thread).
// Handles are never reused within a process.
HWND AllocateHandle(KvDispatch Dispatch);
void ReleaseHandle(HWND Wnd);  // its queued and later messages are dropped
bool IsWindowHandle(HWND Wnd);

// Queues the message for the user-interface thread; safe from any thread. FALSE (and
// ERROR_INVALID_WINDOW_HANDLE) when the handle is not a live window.
BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Dispatches, in posting order, the messages queued when it was entered; a message whose
// window was released meanwhile is dropped. Re-entrant: a loop opened inside a handler goes
// on with the later messages. User-interface thread only (elsewhere it does nothing).
// Returns how many were dispatched.
int DispatchPosted();
bool PostedPending();

// ---- key state ----
// VK_ESCAPE: 0x8000 when the key is down now, | 1 when it was pressed since the last call
// (which clears that). Other keys: 0.
SHORT GetAsyncKeyState(int VKey);
// The toolkit's key filter (and the X watcher) report key transitions here, a press with the
// window system's time of the event when it is known (0 when not).
void KvInjectKey(int VKey, bool Down, unsigned long Time = 0);
// The window system's time of the latest press of Esc reported with one (0 before any).
unsigned long KvLastEscapePressTime();
// Test hook: a press and release of Esc.
void KvTestPressEscape();
// Clears the "pressed since" latch (the thread-start hook calls it).
void KvClearKeyLatch();
// While one lives, threads that this thread starts keep the latch: a worker that continues a
// run (the next chunk of a preview) must still see a press made since the run's last test.
class TKeepKeyLatch {
 public:
  TKeepKeyLatch();
  ~TKeepKeyLatch();
  TKeepKeyLatch(const TKeepKeyLatch&) = delete;
  TKeepKeyLatch& operator=(const TKeepKeyLatch&) = delete;

 private:
  bool FOuter;
};
// True inside a TKeepKeyLatch of the calling thread.
bool KvKeyLatchKept();
// True once the X watcher receives raw key events (false without a display or XInput2).
bool KvKeyWatcherRunning();

// ---- shell ----
// Verb "Open" (or null): a URL or a document goes to xdg-open, an executable file is started
// directly with posix_spawn (never a shell) in Directory. A bare program name is looked for
// in Directory, then on PATH. Parameters are split at blanks, "..." keeps blanks. Returns a
// value above 32 on success, SE_ERR_FNF / SE_ERR_ACCESSDENIED / SE_ERR_NOASSOC / SE_ERR_OOM.
INT_PTR ShellExecute(HWND Wnd, LPCSTR Operation, LPCSTR File, LPCSTR Parameters,
                     LPCSTR Directory, int ShowCmd);

struct KvShellRequest {
  String Operation, File, Parameters, Directory;
  int ShowCmd;
};
// Test hook: while set, ShellExecute records the request through it and starts nothing
// (returning 42). An empty function restores the real behaviour.
void SetShellExecuteRecorder(std::function<void(const KvShellRequest&)> Recorder);
