// What the X server shows of a window, read through a connection of the test's own so that
// looking flushes nothing of the toolkit's connection. Xlib stays inside XWindowLook.cpp:
// its names clash with the toolkit's and ours.
#pragma once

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
