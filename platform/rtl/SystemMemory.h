// The system's memory as the kernel counts it (/proc/meminfo), and the address space left to
// the process under its limit: what the memory status, and the stream blocks kept for reuse,
// decide by.
#pragma once
#include <functional>

#include "SysTypes.h"

struct TSystemMemory {
  UInt64 Total = 0;      // MemTotal
  UInt64 Available = 0;  // MemAvailable: what can be had without swapping
  UInt64 SwapTotal = 0;
  UInt64 SwapFree = 0;
  // The address space the process may still map under its limit (RLIMIT_AS less what it has
  // mapped), and the limit; both all there is when no limit is set.
  UInt64 SpaceLeft = ~UInt64{0};
  UInt64 SpaceLimit = ~UInt64{0};
};

// The figures in bytes; false when they cannot be read.
bool ReadSystemMemory(TSystemMemory& Figures);

// Test hook: ReadSystemMemory takes its figures from Source (an empty function restores
// /proc/meminfo).
void SetSystemMemoryForTests(std::function<bool(TSystemMemory&)> Source);
