/*
 * Lays out the manual pop view from the byte offsets of the clean frames around a pop. It gives
 * the pop's 1-based frame numbers and the ordered frames to draw, locates the pop and neighbour
 * slots, and classes each drawn line.
 */
#include "ManPopView.h"

TManPopView TManPopView::Of(std::int64_t S, std::int64_t E, std::int64_t H, int BlockAlign,
                            std::int64_t Size) {
  const std::int64_t B = BlockAlign;
  TManPopView v;
  // With HdrSize 44, B 4, S 84 and E 100, S is frame 11, so the pop is frames 12 to 14 (APopLen
  // 3).
  v.APopStart = (S - H) / B + 2;
  v.APopEnd = (E - H) / B;
  v.APopLen = v.APopEnd - v.APopStart + 1;
  // Level 2 needs S - 9B above HdrSize: eight window frames from S - 9B, then the neighbours S - B
  // and S.
  v.PrePopValid = H < S - 9 * B ? 2 : H < S - B ? 1 : 0;
  v.AWinStart = v.APopStart - (v.PrePopValid == 2 ? 10 : v.PrePopValid == 1 ? 2 : 0);
  v.PostPopValid = E + 9 * B < Size ? 2 : E + B < Size ? 1 : 0;
  v.AWinEnd = v.APopEnd + (v.PostPopValid == 2 ? 10 : v.PostPopValid == 1 ? 2 : 0);
  if (v.PrePopValid == 2)
    for (std::int64_t o = S - 9 * B; o <= S - 2 * B; o += B) v.Frames.push_back(o);
  if (v.PrePopValid >= 1) {
    v.Frames.push_back(S - B);
    v.Frames.push_back(S);
  }
  v.PopFirst = v.Slots();
  for (std::int64_t o = S + B; o <= E - B; o += B) v.Frames.push_back(o);
  if (v.PostPopValid >= 1) {
    v.Frames.push_back(E);
    v.Frames.push_back(E + B);
  }
  if (v.PostPopValid == 2)
    for (std::int64_t o = E + 2 * B; o <= E + 9 * B; o += B) v.Frames.push_back(o);
  return v;
}

int TManPopView::NeighbourSlot(int i) const {
  const int PopEndSlot = PopFirst + static_cast<int>(APopLen);
  switch (i) {
    case 0:
      return PrePopValid >= 1 ? PopFirst - 2 : -1;
    case 1:
      return PrePopValid >= 1 ? PopFirst - 1 : -1;
    case 2:
      return PostPopValid >= 1 ? PopEndSlot : -1;
    default:
      return PostPopValid >= 1 ? PopEndSlot + 1 : -1;
  }
}

int ManPopLineClass(const TManPopView& V, int i) {
  const bool a = V.IsPop(i - 1), b = V.IsPop(i);
  if (a && b) return 2;
  if (a || b) return 1;
  return 0;
}
