// The hiss window's marking stage as a model its mouse handlers call: up to three segments
// per channel (1 a plain drag, 2 with Shift, 3 with Ctrl; Shift tested first) in frame
// indices, the lock that gives the other channel the same segments, and the drag lines.
#pragma once
#include <cstdint>

#include "HissGate.h"

class THissMarking {
 public:
  THissSegments Seg[2];  // 0 left, 1 right; frame indices
  int MoveX[2][3] = {};  // the last drag line of each segment
  bool Lock = true;      // "Lock Right Channel"
  bool UseLeft = true;
  bool Selecting = false;
  std::int64_t HSFact = 1;  // frames per pixel, at least 1

  static int SegmentOf(bool Shift, bool Ctrl) { return Shift ? 1 : Ctrl ? 2 : 0; }
  void Clear();
  // Button down at x in box Chan: the segment starts and stops at x x HSFact.
  void Down(int Chan, int x, bool Shift, bool Ctrl);
  // A move while selecting: the segment of the current Shift/Ctrl state; OldX is the line to
  // erase, the returned x (at most Width - 1) the one to draw. False when not selecting.
  bool Move(int Chan, int x, int Width, bool Shift, bool Ctrl, int& Seg, int& OldX, int& NewX);
  // Button up: x limited to the box, the stop set, start and stop swapped when reversed.
  void Up(int Chan, int x, int Width);
  // Checking the lock copies each segment from left to right, or from right to left when the
  // left one is empty; unchecking changes nothing.
  void SetLock(bool Checked);
  bool AllEmpty() const { return Seg[0].AllEmpty() && Seg[1].AllEmpty(); }

 private:
  int FSeg = 0;  // the segment of the drag under way
  void Mirror(int Chan, int s);
};

// "<prefix>" + whole seconds + "." + tenth of frame Frame at Rate; empty when Frame is 0.
struct THissTime {
  std::int64_t Secs = 0, Tenth = 0;
};
THissTime HissMouseTime(std::int64_t Frame, std::uint32_t Rate);

// Frames per pixel of the waveform view: frames div width, at least 1.
std::int64_t HissFramesPerPixel(std::int64_t Frames, int Width);
