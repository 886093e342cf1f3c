// A dialog's own copy of the first eight entries of the caller's channel table: the channel
// dialogs of the editing commands and the volume statistics window keep one.
#pragma once
#include <algorithm>

#include "WaveSpeakers.h"

// TInp8ChansArr itself is declared with the channel tables in wave/WaveSpeakers.h.
inline TInp8ChansArr CopyFirst8Chans(const TExtensChansArray& Table) {
  TInp8ChansArr Out;
  std::copy_n(Table.begin(), Out.size(), Out.begin());
  return Out;
}
