// Copies between a worker's public fields (the designed names, one per channel) and the
// run's fields, for the three worker classes alike.
#pragma once
#include <algorithm>
#include <iterator>

#include "EqRun.h"

template <class T>
TEqRunFields EqFieldsOf(const T& t) {
  TEqRunFields f;
  f.thFirst = t.thFirst;
  f.thDoPrev = t.thDoPrev;
  f.thOutputTwo = t.thOutputTwo;
  const bool doCh[8] = {t.thDoCh1, t.thDoCh2, t.thDoCh3, t.thDoCh4,
                        t.thDoCh5, t.thDoCh6, t.thDoCh7, t.thDoCh8};
  std::copy(std::begin(doCh), std::end(doCh), f.thDoCh);
  f.thC1PosInSmpl = t.thC1PosInSmpl;
  f.thC2PosInSmpl = t.thC2PosInSmpl;
  f.thBlockAlign = t.thBlockAlign;
  f.thPlayBlockAlign = t.thPlayBlockAlign;
  f.thFullEQFrames = t.thFullEQFrames;
  f.thPartEQFrames = t.thPartEQFrames;
  std::copy(std::begin(t.thGains), std::end(t.thGains), f.thGains);
  const Single gain[8] = {t.thMainGainC1, t.thMainGainC2, t.thMainGainC3, t.thMainGainC4,
                          t.thMainGainC5, t.thMainGainC6, t.thMainGainC7, t.thMainGainC8};
  std::copy(std::begin(gain), std::end(gain), f.thMainGain);
  f.thBits = t.thBits;
  f.thSr = t.thSr;
  const Cardinal clips[8] = {t.thCh1ClipCount, t.thCh2ClipCount, t.thCh3ClipCount, t.thCh4ClipCount,
                             t.thCh5ClipCount, t.thCh6ClipCount, t.thCh7ClipCount, t.thCh8ClipCount};
  std::copy(std::begin(clips), std::end(clips), f.thClipCount);
  return f;
}

template <class T>
void EqTakeClipCounts(T& t, const TEqRunFields& f) {
  Cardinal* clips[8] = {&t.thCh1ClipCount, &t.thCh2ClipCount, &t.thCh3ClipCount, &t.thCh4ClipCount,
                        &t.thCh5ClipCount, &t.thCh6ClipCount, &t.thCh7ClipCount, &t.thCh8ClipCount};
  for (int c = 0; c < 8; ++c) *clips[c] = f.thClipCount[c];
}
