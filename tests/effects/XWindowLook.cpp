#include "XWindowLook.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

void* KvXOpen() { return XOpenDisplay(nullptr); }

void KvXClose(void* Dpy) {
  if (Dpy) XCloseDisplay(static_cast<Display*>(Dpy));
}

KvXLook KvXLookAt(void* Dpy, unsigned long Win, int X, int Y, int W, int H) {
  KvXLook l;
  auto* dpy = static_cast<Display*>(Dpy);
  XWindowAttributes a{};
  if (!dpy || !XGetWindowAttributes(dpy, Win, &a)) return l;
  l.Width = a.width;
  l.Height = a.height;
  XImage* img = XGetImage(dpy, Win, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H), AllPlanes, ZPixmap);
  if (!img) return l;
  std::set<unsigned long> seen;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) seen.insert(XGetPixel(img, x, y));
  l.Pixel = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  l.Colours = static_cast<int>(seen.size());
  l.Ok = true;
  return l;
}
