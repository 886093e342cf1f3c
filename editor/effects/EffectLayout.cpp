/*
 * Picks the frame count of the next preview chunk from the chunk's kind.
 */
#include "EffectLayout.h"

Int64 EffectChunkFrames(int Kind, const TChunkSizes& Sizes, int BlockAlign, Int64 Pos, Int64 Size) {
  if (BlockAlign <= 0) return 0;
  Int64 nominal = 0;
  if (Kind == 1)
    nominal = Sizes.Route3Frames;
  else if (Kind == 2)
    nominal = Sizes.NotifySize / BlockAlign;
  else
    nominal = Sizes.BuffSize / BlockAlign;
  // Partial trailing frames are dropped; when Pos is at or past Size, the result is 0.
  const Int64 left = Size > Pos ? (Size - Pos) / BlockAlign : 0;
  return nominal < left ? nominal : left;
}
