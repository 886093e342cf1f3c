// Platform initialisation, the window handle table and the posted-message queue.
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "WinKernel.h"
#include "WinShell.h"

// Key watcher (WinKeys.cpp).
void KvStartKeyWatcher();
void KvStopKeyWatcher();

namespace {

struct WmsgPosted {
  std::uint64_t seq;
  HWND wnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

struct WmsgState {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KvDispatch>> windows;
  std::uintptr_t nextHandle = 0x10010;
  std::deque<WmsgPosted> queue;
  std::uint64_t nextSeq = 1;
  std::function<void()> wake;
};

WmsgState& WmsgStateOf() {
  static WmsgState* s = new WmsgState;
  return *s;
}

void WmsgWake() {
  std::function<void()> hook;
  {
    WmsgState& s = WmsgStateOf();
    std::lock_guard<std::mutex> guard(s.lock);
    hook = s.wake;
  }
  if (hook) hook();
}

}  // namespace

void PlatformInitialize() {
  SetMainThread();
  // A write past the file-size limit is a failed write ("File too large") that the writer
  // reports with the file, never a signal that ends the program and loses what it holds.
  std::signal(SIGXFSZ, SIG_IGN);
  // An Esc that closed a dialog must not stop the next run: each run's first worker starts
  // unlatched; the later workers of a run keep a press made since its last test.
  SetThreadStartHook([] {
    if (!KvKeyLatchKept()) KvClearKeyLatch();
  });
  KvStartKeyWatcher();
}

void PlatformFinalize() { KvStopKeyWatcher(); }

void SetWakeHook(std::function<void()> Hook) {
  SetSynchronizeWakeHook(Hook);
  WmsgState& s = WmsgStateOf();
  std::lock_guard<std::mutex> guard(s.lock);
  s.wake = std::move(Hook);
}

HWND AllocateHandle(KvDispatch Dispatch) {
  WmsgState& s = WmsgStateOf();
  std::lock_guard<std::mutex> guard(s.lock);
  std::uintptr_t id = s.nextHandle;
  s.nextHandle += 2;
  s.windows.emplace(id, std::make_shared<KvDispatch>(std::move(Dispatch)));
  return reinterpret_cast<HWND>(id);
}

void ReleaseHandle(HWND Wnd) {
  std::shared_ptr<KvDispatch> doomed;  // destroyed outside the lock
  WmsgState& s = WmsgStateOf();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(Wnd));
  if (it == s.windows.end()) return;
  doomed = std::move(it->second);
  s.windows.erase(it);
}

bool IsWindowHandle(HWND Wnd) {
  WmsgState& s = WmsgStateOf();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.windows.count(reinterpret_cast<std::uintptr_t>(Wnd)) != 0;
}

BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  {
    WmsgState& s = WmsgStateOf();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.windows.count(reinterpret_cast<std::uintptr_t>(Wnd))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    s.queue.push_back(WmsgPosted{s.nextSeq++, Wnd, Msg, WParam, LParam});
  }
  WmsgWake();
  return TRUE;
}

int DispatchPosted() {
  if (!IsMainThread()) return 0;
  WmsgState& s = WmsgStateOf();
  std::uint64_t last;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    last = s.nextSeq - 1;
  }
  int dispatched = 0;
  for (;;) {
    WmsgPosted m;
    std::shared_ptr<KvDispatch> target;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.queue.empty() || s.queue.front().seq > last) break;
      m = s.queue.front();
      s.queue.pop_front();
      auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(m.wnd));
      if (it == s.windows.end()) continue;  // its window is gone
      target = it->second;  // kept alive even if the handler releases its own window
    }
    TMessage msg{m.msg, m.wParam, m.lParam, 0};
    if (*target) (*target)(msg);
    ++dispatched;
  }
  return dispatched;
}

bool PostedPending() {
  WmsgState& s = WmsgStateOf();
  std::lock_guard<std::mutex> guard(s.lock);
  return !s.queue.empty();
}
