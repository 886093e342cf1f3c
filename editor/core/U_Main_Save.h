// Writing a whole file so that the old one survives every failure: the bytes go to a
// temporary file in the target's folder, whose size is checked and which is synced and
// then renamed over the target (a symbolic link's target is replaced and the link kept;
// the old file's mode is kept).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "SysTypes.h"

struct TSaveOutcome {
  enum TKind { Ok, SizeMismatch, Failed };
  TKind Kind = Failed;
  String Error;  // the system's text for a failure
};

struct TSavePiece {
  const void* Data;
  std::size_t Size;
};

// Writes the pieces, in order, as the new contents of Path.
TSaveOutcome SaveFileSafely(const String& Path, const std::vector<TSavePiece>& Pieces);

// Test hook: the size the written temporary file is taken to have (to exercise the size
// check); an empty function restores the real size.
void SetSaveSizeProbeForTests(std::function<long long(long long RealSize)> Probe);
