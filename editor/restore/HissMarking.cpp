/*
 * Tracks the mouse-drawn noise segments for the hiss filter, three per channel. Down opens a
 * segment at the pressed pixel, Move hands back the previous and clamped pixel while dragging, and
 * Up closes the segment with its ends in order. While Lock is set, every edit is copied to the
 * other channel.
 */
#include "HissMarking.h"

void THissMarking::Clear() {
  for (THissSegments& s : Seg) s = THissSegments{};
  for (auto& m : MoveX)
    for (int& x : m) x = 0;
  Selecting = false;
}

void THissMarking::Mirror(int Chan, int s) {
  if (!Lock) return;
  Seg[1 - Chan].Start[s] = Seg[Chan].Start[s];
  Seg[1 - Chan].Stop[s] = Seg[Chan].Stop[s];
}

void THissMarking::Down(int Chan, int x, bool Shift, bool Ctrl) {
  FSeg = SegmentOf(Shift, Ctrl);
  // Both ends are the pixel times HSFact, so a click without a drag leaves an empty segment.
  Seg[Chan].Start[FSeg] = Seg[Chan].Stop[FSeg] = x * HSFact;
  Mirror(Chan, FSeg);
  Selecting = true;
  MoveX[Chan][FSeg] = x;
}

bool THissMarking::Move(int Chan, int x, int Width, bool Shift, bool Ctrl, int& S, int& OldX, int& NewX) {
  if (!Selecting) return false;
  S = SegmentOf(Shift, Ctrl);
  OldX = MoveX[Chan][S];
  NewX = x > Width - 1 ? Width - 1 : x;
  MoveX[Chan][S] = NewX;
  return true;
}

void THissMarking::Up(int Chan, int x, int Width) {
  Selecting = false;
  if (x < 0) x = 0;
  if (x > Width - 1) x = Width - 1;
  THissSegments& s = Seg[Chan];
  s.Stop[FSeg] = x * HSFact;
  // A leftward drag leaves Stop below Start, and the swap keeps Start the smaller.
  if (s.Stop[FSeg] < s.Start[FSeg]) {
    const std::int64_t t = s.Start[FSeg];
    s.Start[FSeg] = s.Stop[FSeg];
    s.Stop[FSeg] = t;
  }
  Mirror(Chan, FSeg);
}

void THissMarking::SetLock(bool Checked) {
  Lock = Checked;
  if (!Checked) return;
  UseLeft = true;
  for (int s = 0; s < 3; ++s) {
    // Turning Lock on copies the left segment over the right where the left has one, else the
    // right over the left.
    if (!Seg[0].Empty(s)) {
      Seg[1].Start[s] = Seg[0].Start[s];
      Seg[1].Stop[s] = Seg[0].Stop[s];
    } else if (!Seg[1].Empty(s)) {
      Seg[0].Start[s] = Seg[1].Start[s];
      Seg[0].Stop[s] = Seg[1].Stop[s];
    }
  }
}

THissTime HissMouseTime(std::int64_t Frame, std::uint32_t Rate) {
  THissTime t;
  if (Frame <= 0 || Rate < 10) return t;
  t.Secs = Frame / Rate;
  // With Rate 44100 and Frame 66150: Secs is 1 and the tenths are 66150 / 4410 - 10 = 5. A Rate
  // under 10 would make Rate / 10 zero.
  t.Tenth = Frame / (Rate / 10) - 10 * t.Secs;
  return t;
}

std::int64_t HissFramesPerPixel(std::int64_t Frames, int Width) {
  const std::int64_t f = Width > 0 ? Frames / Width : 0;
  // Never below 1, including when Width is zero or Frames is under Width.
  return f < 1 ? 1 : f;
}
