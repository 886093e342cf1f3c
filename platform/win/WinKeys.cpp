// The asynchronous state of the Esc key. Workers poll it while the user-interface thread is
// blocked in a wait, so no toolkit event can report the key then: a thread of its own reads
// raw key events of the X server through XInput2 (raw events reach it whatever window has
// the focus or a grab). The toolkit's key filter and the tests feed it too.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "WinShell.h"

void KvStartKeyWatcher();
void KvStopKeyWatcher();

namespace {

struct WkeyLatch {
  std::atomic<bool> down{false};
  std::atomic<bool> pressed{false};
  std::atomic<unsigned long> pressTime{0};
};

WkeyLatch& WkeyEsc() {
  static WkeyLatch* k = new WkeyLatch;
  return *k;
}

struct WkeyWatcher {
  std::mutex lock;  // start and stop
  std::thread thread;
  int stopFd = -1;
  std::atomic<bool> running{false};
};

WkeyWatcher& WkeyWatcherOf() {
  static WkeyWatcher* w = new WkeyWatcher;
  return *w;
}

void WkeyHandleXEvent(Display* dpy, int xiOpcode, KeyCode esc) {
  XEvent ev;
  XNextEvent(dpy, &ev);
  XGenericEventCookie* cookie = &ev.xcookie;
  if (cookie->type != GenericEvent || cookie->extension != xiOpcode) return;
  if (!XGetEventData(dpy, cookie)) return;
  const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
  if (raw->detail == esc) {
    if (cookie->evtype == XI_RawKeyPress) KvInjectKey(VK_ESCAPE, true, raw->time);
    if (cookie->evtype == XI_RawKeyRelease) KvInjectKey(VK_ESCAPE, false);
  }
  XFreeEventData(dpy, cookie);
}

void WkeyWatchLoop(Display* dpy, int xiOpcode, KeyCode esc, int stopFd) {
  const int xfd = ConnectionNumber(dpy);
  for (;;) {
    while (XPending(dpy) > 0) WkeyHandleXEvent(dpy, xiOpcode, esc);
    pollfd fds[2] = {{xfd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;  // EINTR
    if (fds[1].revents) break;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
  }
  XCloseDisplay(dpy);
}

// Opens a connection of its own and asks for raw key events on the root window.
Display* WkeyOpenDisplay(int& xiOpcode, KeyCode& esc) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  int event, error, major = 2, minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success || (major == 2 && minor < 1)) {
    XCloseDisplay(dpy);  // before 2.1 raw events stop under a grab
    return nullptr;
  }
  esc = XKeysymToKeycode(dpy, XK_Escape);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof(bits);
  mask.mask = bits;
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
  char keys[32];
  XQueryKeymap(dpy, keys);  // a key already held counts as down
  if (esc && (keys[esc / 8] & (1 << (esc % 8)))) WkeyEsc().down.store(true);
  XSync(dpy, False);  // the selection is in force before we report running
  return dpy;
}

}  // namespace

void KvStartKeyWatcher() {
  WkeyWatcher& w = WkeyWatcherOf();
  std::lock_guard<std::mutex> guard(w.lock);
  if (w.thread.joinable()) return;
  int xiOpcode = 0;
  KeyCode esc = 0;
  Display* dpy = WkeyOpenDisplay(xiOpcode, esc);
  if (!dpy) return;
  w.stopFd = ::eventfd(0, EFD_CLOEXEC);
  if (w.stopFd < 0) {
    XCloseDisplay(dpy);
    return;
  }
  w.running.store(true);
  const int stopFd = w.stopFd;
  w.thread = std::thread([dpy, xiOpcode, esc, stopFd] { WkeyWatchLoop(dpy, xiOpcode, esc, stopFd); });
}

void KvStopKeyWatcher() {
  WkeyWatcher& w = WkeyWatcherOf();
  std::lock_guard<std::mutex> guard(w.lock);
  if (!w.thread.joinable()) return;
  const std::uint64_t one = 1;
  (void)!::write(w.stopFd, &one, sizeof(one));
  w.thread.join();
  ::close(w.stopFd);
  w.stopFd = -1;
  w.running.store(false);
}

bool KvKeyWatcherRunning() { return WkeyWatcherOf().running.load(); }

void KvInjectKey(int VKey, bool Down, unsigned long Time) {
  if (VKey != VK_ESCAPE) return;
  WkeyLatch& k = WkeyEsc();
  if (Down && Time != 0) k.pressTime.store(Time);
  if (Down) k.pressed.store(true);
  k.down.store(Down);
}

unsigned long KvLastEscapePressTime() { return WkeyEsc().pressTime.load(); }

void KvTestPressEscape() {
  KvInjectKey(VK_ESCAPE, true);
  KvInjectKey(VK_ESCAPE, false);
}

void KvClearKeyLatch() { WkeyEsc().pressed.store(false); }

namespace {
thread_local bool tWkeyKept = false;
}  // namespace

TKeepKeyLatch::TKeepKeyLatch() : FOuter(tWkeyKept) { tWkeyKept = true; }
TKeepKeyLatch::~TKeepKeyLatch() { tWkeyKept = FOuter; }
bool KvKeyLatchKept() { return tWkeyKept; }

SHORT GetAsyncKeyState(int VKey) {
  if (VKey != VK_ESCAPE) return 0;
  WkeyLatch& k = WkeyEsc();
  const bool pressed = k.pressed.exchange(false);
  const unsigned state = (k.down.load() ? 0x8000u : 0u) | (pressed ? 1u : 0u);
  return static_cast<SHORT>(static_cast<std::uint16_t>(state));
}
