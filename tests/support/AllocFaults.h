// Memory the system refuses, for tests: every throwing operator new and new[] of the test process
// (its own code, the C++ library's, and that of the codec libraries it loads, which find these
// definitions first) passes through here. Once a fault is set on a thread, the allocations that
// thread makes fail with std::bad_alloc from the Nth on, as when memory has run out; other
// threads allocate as usual. Linking this library is what turns the interception on; with no
// fault set it only forwards.
#pragma once

// The Nth allocation of the calling thread from now (1: the next one) and every one after it
// fail, until cleared.
void KvFailAllocationsFrom(int N);
void KvClearAllocationFaults();
// Allocations failed on the calling thread since its fault was set: a test shows its fault was met.
int KvFailedAllocationCount();

// Clears the calling thread's fault at the end of a scope.
struct KvAllocationFaultScope {
  explicit KvAllocationFaultScope(int N) { KvFailAllocationsFrom(N); }
  ~KvAllocationFaultScope() { KvClearAllocationFaults(); }
  KvAllocationFaultScope(const KvAllocationFaultScope&) = delete;
  KvAllocationFaultScope& operator=(const KvAllocationFaultScope&) = delete;
};
