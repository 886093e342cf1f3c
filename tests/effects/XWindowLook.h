// What the X server shows of a window, read through a connection of the test's own so that
// looking flushes nothing of the toolkit's connection. Xlib stays inside XWindowLook.cpp:
// its names clash with the toolkit's and ours.
#pragma once
#include <string>

struct KvXLook {
  bool Ok = false;
  int Width = 0, Height = 0;  // the window's size
  int Colours = 0;            // distinct pixel values in the rectangle looked at
  unsigned long Pixel = 0;    // its top-left pixel
};

// A connection to $DISPLAY, or null.
void* KvXOpen();
void KvXClose(void* Dpy);
// The window's size and the colours of its rectangle (X, Y, W, H).
KvXLook KvXLookAt(void* Dpy, unsigned long Win, int X, int Y, int W, int H);

// What the window's title bar offers: the functions of its _MOTIF_WM_HINTS (-1 when it names
// none, that is all of them), and, when a window manager runs, what the manager allows in
// _NET_WM_ALLOWED_ACTIONS (-1 when no manager runs or it has not said yet).
enum : int { kXFuncClose = 1, kXFuncMinimize = 2, kXFuncMaximize = 4 };
int KvXWmFunctions(void* Dpy, unsigned long Win);
int KvXAllowedActions(void* Dpy, unsigned long Win);
// The name a running window manager gives itself; empty when none runs.
std::string KvXWindowManager(void* Dpy);
