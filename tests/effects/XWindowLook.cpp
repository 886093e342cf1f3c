/*
 * Reads what the X server holds for a window through a connection from KvXOpen, passed as an
 * opaque pointer and ended by KvXClose: a rectangle's pixels, the Motif hint functions, the
 * running manager's name and its allowed actions. XLongs does the 32-bit property reads, and
 * KvXAllowedActions asks KvXWindowManager first.
 */
#include "XWindowLook.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <set>
#include <string>
#include <vector>

void* KvXOpen() { return XOpenDisplay(nullptr); }

void KvXClose(void* Dpy) {
  if (Dpy) XCloseDisplay(static_cast<Display*>(Dpy));
}

KvXLook KvXLookAt(void* Dpy, unsigned long Win, int X, int Y, int W, int H) {
  KvXLook l;
  auto* dpy = static_cast<Display*>(Dpy);
  XWindowAttributes a{};
  // Any failure returns the default with Ok false; Width and Height are kept even when the image
  // read then fails.
  if (!dpy || !XGetWindowAttributes(dpy, Win, &a)) return l;
  l.Width = a.width;
  l.Height = a.height;
  XImage* img = XGetImage(dpy, Win, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H), AllPlanes, ZPixmap);
  if (!img) return l;
  std::set<unsigned long> seen;
  // Colours counts distinct pixel values over all W by H pixels.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) seen.insert(XGetPixel(img, x, y));
  l.Pixel = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  l.Colours = static_cast<int>(seen.size());
  l.Ok = true;
  return l;
}

namespace {

// The 32-bit items of property Name on Win (empty when it is missing).
std::vector<unsigned long> XLongs(Display* dpy, Window win, const char* Name, Atom Type) {
  std::vector<unsigned long> out;
  Atom got = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom prop = XInternAtom(dpy, Name, False);
  // At most 64 items are requested. Only format-32 data is kept, which Xlib returns as longs, and
  // data is freed whatever its format.
  if (XGetWindowProperty(dpy, win, prop, 0, 64, False, Type, &got, &format, &n, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    out.assign(v, v + n);
  }
  if (data != nullptr) XFree(data);
  return out;
}

}  // namespace

int KvXWmFunctions(void* Dpy, unsigned long Win) {
  auto* dpy = static_cast<Display*>(Dpy);
  const std::vector<unsigned long> h = XLongs(dpy, Win, "_MOTIF_WM_HINTS", AnyPropertyType);
  // Bit 1 of the first item marks the functions item as set; otherwise -1. The bits 32, 8 and 16
  // map to close, minimize and maximize, so {1, 32} gives kXFuncClose.
  if (h.size() < 2 || (h[0] & 1) == 0) return -1;
  return ((h[1] & 32) ? kXFuncClose : 0) | ((h[1] & 8) ? kXFuncMinimize : 0) | ((h[1] & 16) ? kXFuncMaximize : 0);
}

std::string KvXWindowManager(void* Dpy) {
  auto* dpy = static_cast<Display*>(Dpy);
  const std::vector<unsigned long> check = XLongs(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return {};
  Atom got = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, check[0], XInternAtom(dpy, "_NET_WM_NAME", False), 0, 64, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &got, &format, &n, &after, &data) == Success &&
      data != nullptr)
    name.assign(reinterpret_cast<const char*>(data), n);
  if (data != nullptr) XFree(data);
  // A check window without a readable name still counts as a running manager, so the result is
  // empty only when the root has no check property.
  return name.empty() ? std::string("unnamed") : name;
}

int KvXAllowedActions(void* Dpy, unsigned long Win) {
  auto* dpy = static_cast<Display*>(Dpy);
  // -1 both when no manager runs and when the window has no allowed-actions list yet.
  if (KvXWindowManager(Dpy).empty()) return -1;
  const std::vector<unsigned long> a = XLongs(dpy, Win, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
  if (a.empty()) return -1;
  int out = 0;
  for (unsigned long atom : a) {
    if (atom == XInternAtom(dpy, "_NET_WM_ACTION_CLOSE", False)) out |= kXFuncClose;
    if (atom == XInternAtom(dpy, "_NET_WM_ACTION_MINIMIZE", False)) out |= kXFuncMinimize;
    // Either maximize direction sets kXFuncMaximize, so close plus horizontal maximize gives 1 | 4
    // = 5.
    if (atom == XInternAtom(dpy, "_NET_WM_ACTION_MAXIMIZE_HORZ", False) ||
        atom == XInternAtom(dpy, "_NET_WM_ACTION_MAXIMIZE_VERT", False))
      out |= kXFuncMaximize;
  }
  return out;
}
