// A disk that fails reads, for tests: every pread and read of the test process (its own code,
// the C++ library's file streams, and the codec libraries it loads, which find these
// definitions first) passes through here; a read counts from the descriptor's position. Reads of a
// file whose path contains PathPart and that reach FromOffset or beyond fail with Errno, as a
// bad sector fails them; everything else reads as usual. Linking this library is what turns
// the interception on; with no fault set it only forwards.
#pragma once
#include <cerrno>
#include <cstdint>
#include <string>

void KvFailReads(const std::string& PathPart, int Errno = EIO, std::int64_t FromOffset = 0);
void KvClearReadFaults();
// Reads failed since the fault was set: a test shows its fault was met.
int KvFailedReadCount();

// Clears the fault at the end of a scope.
struct KvReadFaultScope {
  KvReadFaultScope(const std::string& PathPart, int Errno = EIO, std::int64_t FromOffset = 0) {
    KvFailReads(PathPart, Errno, FromOffset);
  }
  ~KvReadFaultScope() { KvClearReadFaults(); }
  KvReadFaultScope(const KvReadFaultScope&) = delete;
  KvReadFaultScope& operator=(const KvReadFaultScope&) = delete;
};
