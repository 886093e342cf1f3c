// What the manual pop repair shows of one pop: frame numbers, the before and after windows
// that exist, and the displayed sequence (before window, before neighbours, the pop, after
// neighbours, after window) with its points on the 250 x 350 display.
#pragma once
#include <cstdint>
#include <vector>

struct TManPopView {
  std::int64_t APopStart = 0, APopEnd = 0, APopLen = 0;  // 1-based frame numbers
  std::int64_t AWinStart = 0, AWinEnd = 0;
  int PrePopValid = 0, PostPopValid = 0;  // 0, 1 (neighbours) or 2 (neighbours and window)
  std::vector<std::int64_t> Frames;       // byte offsets of the displayed frames, in order
  int PopFirst = 0;                       // slot of the first pop frame
  // S: the last clean frame before the pop, E: the first clean frame after it.
  static TManPopView Of(std::int64_t S, std::int64_t E, std::int64_t HdrSize, int BlockAlign,
                        std::int64_t StreamSize);
  int Slots() const { return static_cast<int>(Frames.size()); }
  bool IsPop(int Slot) const { return Slot >= PopFirst && Slot < PopFirst + APopLen; }
  // The four neighbours (before 1, before 2, after 1, after 2); -1 for one not shown.
  int NeighbourSlot(int i) const;
};

// y of a sample on the display: |v div 187 - 175| (32,767 at the top, -32,768 at the bottom).
inline int ManPopY(int v) {
  const int y = v / 187 - 175;
  return y < 0 ? -y : y;
}

// Colour class of the line from slot i - 1 to slot i: 0 lime, 1 yellow, 2 red.
int ManPopLineClass(const TManPopView& V, int i);
