/*
 * Maps between slider positions and pixels, with 64-bit products so that widths times ranges
 * cannot overflow int.
 */
#include "SliderGeometry.h"

TSliderLayout SliderLayout(int TrackW, int ThumbW, int ThumbH, int Pos, int Min, int Max) {
  TSliderLayout l;
  // Track 420, thumb 20, position 200 of 0..400: 400 * 200 / 400 puts X at 200.
  l.X = static_cast<int>(static_cast<long long>(TrackW - ThumbW) * (Pos - Min) / (Max - Min));
  l.ThumbBounds = TSliderRect{l.X + 1, 2, l.X + ThumbW - 1, ThumbH + 2};
  return l;
}

int SliderDragH(int StartPos, int StartX, int X, int Min, int Max, int TrackW, int ThumbW) {
  const int span = TrackW - ThumbW;
  // A thumb as wide as the track leaves no range to move over, so the drag keeps its start
  // position.
  if (span <= 0) return StartPos;
  return StartPos + static_cast<int>(static_cast<long long>(Max - Min) * (X - StartX) / span);
}

int SliderDragV(int StartPos, int StartY, int Y, int Min, int Max, int TrackH, int ThumbH) {
  const int span = TrackH - ThumbH;
  if (span <= 0) return StartPos;
  return StartPos + static_cast<int>(static_cast<long long>(StartY - Y) * (Max - Min) / span);
}
