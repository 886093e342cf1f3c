// Writing a whole file so that the old one survives every failure (SafeFileWriter): the
// pieces stream into a temporary beside the target, which replaces it once its size is
// checked and it is synced.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "SysTypes.h"

struct TSaveOutcome {
  enum TKind { Ok, SizeMismatch, Failed };
  TKind Kind = Failed;
  String Error;  // the system's text for a failure (a refused target included)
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
