#include "AllocFaults.h"

#include <dlfcn.h>

#include <cstddef>
#include <new>

namespace {

// Per thread: allocations left before the fault (0: none set), and how many failed since.
thread_local int tUntilFault = 0;
thread_local bool tFailing = false;
thread_local int tFailed = 0;

using NewFn = void* (*)(std::size_t);

// The allocation that would have been made without us: the next definition of the same entry (the
// C++ library's, or a sanitizer's), so each block is freed by the delete that matches it.
NewFn NextEntry(const char* Name) {
  void* f = dlsym(RTLD_NEXT, Name);
  if (f == nullptr) throw std::bad_alloc();
  return reinterpret_cast<NewFn>(f);
}

void* Allocate(NewFn Real, std::size_t Size) {
  if (tUntilFault > 0 && --tUntilFault == 0) tFailing = true;
  if (tFailing) {
    ++tFailed;
    throw std::bad_alloc();
  }
  return Real(Size);
}

}  // namespace

void KvFailAllocationsFrom(int N) {
  tUntilFault = N > 0 ? N : 1;
  tFailing = false;
  tFailed = 0;
}

void KvClearAllocationFaults() {
  tUntilFault = 0;
  tFailing = false;
}

int KvFailedAllocationCount() { return tFailed; }

void* operator new(std::size_t Size) {
  static const NewFn real = NextEntry("_Znwm");
  return Allocate(real, Size);
}

void* operator new[](std::size_t Size) {
  static const NewFn real = NextEntry("_Znam");
  return Allocate(real, Size);
}
