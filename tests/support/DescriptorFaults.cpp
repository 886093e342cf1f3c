// The entries defined here must not meet the headers' inline wrappers of the same names.
#undef _FORTIFY_SOURCE
#include "DescriptorFaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>

namespace {

std::atomic<bool> gActive{false};
std::atomic<int> gRefused{0};
std::mutex gLock;
std::string gPart;
int gLeft = 0;
// Opens of the limit's files under way: each holds one of the descriptors left until it ends.
int gOpening = 0;
// The limit's files' descriptors still open.
std::set<int> gHeld;

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using FopenFn = FILE* (*)(const char*, const char*);
using CloseFn = int (*)(int);
using FcloseFn = int (*)(FILE*);

template <typename Fn>
Fn RealEntry(const char* Name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

// False when an open of Path would pass the limit. Counted is set when the open takes one of
// the descriptors left; Settle gives it its number, or gives it back.
bool MayOpen(const char* Path, bool& Counted) {
  Counted = false;
  if (!gActive.load(std::memory_order_acquire) || Path == nullptr) return true;
  std::lock_guard<std::mutex> l(gLock);
  if (gPart.empty() || std::strstr(Path, gPart.c_str()) == nullptr) return true;
  if (static_cast<int>(gHeld.size()) + gOpening >= gLeft) {
    gRefused.fetch_add(1);
    return false;
  }
  ++gOpening;
  Counted = true;
  return true;
}

void Settle(int Fd) {
  const int err = errno;
  {
    std::lock_guard<std::mutex> l(gLock);
    --gOpening;
    if (Fd >= 0 && gActive.load(std::memory_order_relaxed)) gHeld.insert(Fd);
  }
  errno = err;
}

// Fd is closing: a descriptor of the limit's files is free again.
void Forget(int Fd) {
  if (!gActive.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> l(gLock);
  gHeld.erase(Fd);
}

template <typename Open>
int OpenDescriptor(const char* Path, Open&& Real) {
  bool counted = false;
  if (!MayOpen(Path, counted)) {
    errno = EMFILE;
    return -1;
  }
  const int fd = Real();
  if (counted) Settle(fd);
  return fd;
}

template <typename Open>
FILE* OpenStream(const char* Path, Open&& Real) {
  bool counted = false;
  if (!MayOpen(Path, counted)) {
    errno = EMFILE;
    return nullptr;
  }
  FILE* f = Real();
  if (counted) Settle(f != nullptr ? ::fileno(f) : -1);
  return f;
}

bool TakesMode(int Flags) { return (Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

// The mode is read only when the flags say one was passed, as the system's own entries do.
#define KV_MODE_OF(Flags)        \
  mode_t mode = 0;               \
  if (TakesMode(Flags)) {        \
    va_list args;                \
    va_start(args, Flags);       \
    mode = va_arg(args, mode_t); \
    va_end(args);                \
  }

extern "C" {
int open(const char* Path, int Flags, ...) {
  static const OpenFn real = RealEntry<OpenFn>("open");
  KV_MODE_OF(Flags)
  return OpenDescriptor(Path, [&] { return real(Path, Flags, mode); });
}
int open64(const char* Path, int Flags, ...) {
  static const OpenFn real = RealEntry<OpenFn>("open64");
  KV_MODE_OF(Flags)
  return OpenDescriptor(Path, [&] { return real(Path, Flags, mode); });
}
int openat(int Dir, const char* Path, int Flags, ...) {
  static const OpenAtFn real = RealEntry<OpenAtFn>("openat");
  KV_MODE_OF(Flags)
  return OpenDescriptor(Path, [&] { return real(Dir, Path, Flags, mode); });
}
int openat64(int Dir, const char* Path, int Flags, ...) {
  static const OpenAtFn real = RealEntry<OpenAtFn>("openat64");
  KV_MODE_OF(Flags)
  return OpenDescriptor(Path, [&] { return real(Dir, Path, Flags, mode); });
}
int creat(const char* Path, mode_t Mode) {
  static const CreatFn real = RealEntry<CreatFn>("creat");
  return OpenDescriptor(Path, [&] { return real(Path, Mode); });
}
int creat64(const char* Path, mode_t Mode) {
  static const CreatFn real = RealEntry<CreatFn>("creat64");
  return OpenDescriptor(Path, [&] { return real(Path, Mode); });
}
FILE* fopen(const char* Path, const char* Mode) {
  static const FopenFn real = RealEntry<FopenFn>("fopen");
  return OpenStream(Path, [&] { return real(Path, Mode); });
}
FILE* fopen64(const char* Path, const char* Mode) {
  static const FopenFn real = RealEntry<FopenFn>("fopen64");
  return OpenStream(Path, [&] { return real(Path, Mode); });
}
int close(int Fd) {
  static const CloseFn real = RealEntry<CloseFn>("close");
  Forget(Fd);
  return real(Fd);
}
// The C library closes a stream's descriptor without calling close.
int fclose(FILE* Stream) {
  static const FcloseFn real = RealEntry<FcloseFn>("fclose");
  if (Stream != nullptr) Forget(::fileno(Stream));
  return real(Stream);
}
}

#undef KV_MODE_OF

void KvLimitDescriptors(const std::string& PathPart, int Left) {
  std::lock_guard<std::mutex> l(gLock);
  gPart = PathPart;
  gLeft = Left;
  gHeld.clear();
  gRefused = 0;
  gActive.store(true, std::memory_order_release);
}

void KvClearDescriptorLimit() {
  std::lock_guard<std::mutex> l(gLock);
  gActive.store(false, std::memory_order_release);
  gPart.clear();
  gHeld.clear();
}

int KvRefusedOpenCount() { return gRefused.load(); }
