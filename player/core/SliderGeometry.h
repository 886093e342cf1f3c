// The position slider's geometry: where the thumb is drawn, where it can be grabbed, and the
// position a drag reaches. Integers truncating toward zero, products before the division.
#pragma once

struct TSliderRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
};

struct TSliderLayout {
  int X = 0;                // the thumb's left edge; it is drawn at (X, 2)
  TSliderRect ThumbBounds;  // the hit area, right and bottom edges excluded
};

// Track and thumb sizes, range and position; Min must differ from Max.
TSliderLayout SliderLayout(int TrackW, int ThumbW, int ThumbH, int Pos, int Min, int Max);
// The unclamped position of a horizontal drag from (StartX, StartPos) to X.
int SliderDragH(int StartPos, int StartX, int X, int Min, int Max, int TrackW, int ThumbW);
// A vertical drag: moving up raises the position.
int SliderDragV(int StartPos, int StartY, int Y, int Min, int Max, int TrackH, int ThumbH);
