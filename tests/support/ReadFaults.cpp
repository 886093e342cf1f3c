// The entries defined here must not meet the headers' inline wrappers of the same names.
#undef _FORTIFY_SOURCE
#include "ReadFaults.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> gActive{false};
std::atomic<int> gFailed{0};
std::mutex gLock;
std::string gPart;
int gErrno = EIO;
std::int64_t gFrom = 0;

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using ReadFn = ssize_t (*)(int, void*, size_t);
using ReadChkFn = ssize_t (*)(int, void*, size_t, size_t);

template <typename Fn>
Fn RealEntry(const char* Name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

// The error for this read, or 0 when it goes to the disk.
int FaultFor(int Fd, size_t Count, off_t Offset) {
  if (!gActive.load(std::memory_order_acquire)) return 0;
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  std::lock_guard<std::mutex> l(gLock);
  if (gPart.empty() || std::string(path).find(gPart) == std::string::npos) return 0;
  if (static_cast<std::int64_t>(Offset) + static_cast<std::int64_t>(Count) <= gFrom) return 0;
  gFailed.fetch_add(1);
  return gErrno;
}

// Real: the system's own entry of the same name, looked up once by each caller.
ssize_t Intercepted(PreadFn Real, int Fd, void* Buf, size_t Count, off_t Offset) {
  if (const int err = FaultFor(Fd, Count, Offset)) {
    errno = err;
    return -1;
  }
  return Real(Fd, Buf, Count, Offset);
}

// A read at the descriptor's own position (the C++ library's file streams read so).
int FaultAtPosition(int Fd, size_t Count) {
  if (!gActive.load(std::memory_order_acquire)) return 0;
  const off_t at = ::lseek(Fd, 0, SEEK_CUR);
  return FaultFor(Fd, Count, at < 0 ? 0 : at);
}

}  // namespace

extern "C" {
ssize_t pread(int Fd, void* Buf, size_t Count, off_t Offset) {
  static const PreadFn real = RealEntry<PreadFn>("pread");
  return Intercepted(real, Fd, Buf, Count, Offset);
}
ssize_t pread64(int Fd, void* Buf, size_t Count, off_t Offset) {
  static const PreadFn real = RealEntry<PreadFn>("pread64");
  return Intercepted(real, Fd, Buf, Count, Offset);
}
ssize_t read(int Fd, void* Buf, size_t Count) {
  static const ReadFn real = RealEntry<ReadFn>("read");
  if (const int err = FaultAtPosition(Fd, Count)) {
    errno = err;
    return -1;
  }
  return real(Fd, Buf, Count);
}
// The fortified form, where a caller's buffer size is known when it is compiled.
ssize_t __read_chk(int Fd, void* Buf, size_t Count, size_t BufSize) {
  static const ReadChkFn real = RealEntry<ReadChkFn>("__read_chk");
  if (const int err = FaultAtPosition(Fd, Count)) {
    errno = err;
    return -1;
  }
  return real(Fd, Buf, Count, BufSize);
}
}

void KvFailReads(const std::string& PathPart, int Errno, std::int64_t FromOffset) {
  std::lock_guard<std::mutex> l(gLock);
  gPart = PathPart;
  gErrno = Errno;
  gFrom = FromOffset;
  gFailed = 0;
  gActive.store(true, std::memory_order_release);
}

void KvClearReadFaults() {
  std::lock_guard<std::mutex> l(gLock);
  gActive.store(false, std::memory_order_release);
  gPart.clear();
}

int KvFailedReadCount() { return gFailed.load(); }
