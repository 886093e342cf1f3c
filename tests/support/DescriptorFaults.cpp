// The entries defined here must not meet the headers' inline wrappers of the same names.
#undef _FORTIFY_SOURCE
#include "DescriptorFaults.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>
#include <type_traits>

namespace {

std::atomic<bool> gActive{false};
std::atomic<int> gRefused{0};
std::mutex gLock;
std::string gPart;
int gLeft = 0;
// Opens and duplicates of the limit's files under way: each holds one of the descriptors left
// until it ends.
int gOpening = 0;
// The limit's files' descriptors still open.
std::set<int> gHeld;

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using FopenFn = FILE* (*)(const char*, const char*);
using FreopenFn = FILE* (*)(const char*, const char*, FILE*);
using MkstempFn = int (*)(char*);
using MkostempFn = int (*)(char*, int);  // also mkstemps, whose int is the suffix's length
using MkostempsFn = int (*)(char*, int, int);
using OpendirFn = DIR* (*)(const char*);
using CloseFn = int (*)(int);
using FcloseFn = int (*)(FILE*);
using ClosedirFn = int (*)(DIR*);
using CloseRangeFn = int (*)(unsigned, unsigned, int);
using ClosefromFn = void (*)(int);
using DupFn = int (*)(int);
using Dup2Fn = int (*)(int, int);
using Dup3Fn = int (*)(int, int, int);
using FcntlFn = int (*)(int, int, ...);

template <typename Fn>
Fn RealEntry(const char* Name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

FcloseFn RealFclose() {
  static const FcloseFn real = RealEntry<FcloseFn>("fclose");
  return real;
}

// With gLock held: false when one more descriptor of the limit's files would pass the limit,
// once the open or duplicate has closed Freed of them. Else the call takes one, which Settle
// gives its number, or gives back.
bool TakeOne(int Freed) {
  if (static_cast<int>(gHeld.size()) - Freed + gOpening >= gLeft) {
    gRefused.fetch_add(1);
    return false;
  }
  ++gOpening;
  return true;
}

// False when an open of Path would pass the limit; Counted when it takes a descriptor.
bool MayOpen(const char* Path, bool& Counted) {
  Counted = false;
  if (!gActive.load(std::memory_order_acquire) || Path == nullptr) return true;
  std::lock_guard<std::mutex> l(gLock);
  if (gPart.empty() || std::strstr(Path, gPart.c_str()) == nullptr) return true;
  return Counted = TakeOne(0);
}

// The kernel's table holds a duplicate of a counted descriptor as one more, so it is counted
// too. Target is the number dup2 and dup3 close and reuse (-1 for the lowest free one): over a
// counted descriptor the duplicate only takes its place, and onto itself it does nothing.
bool MayDuplicate(int Fd, int Target, bool& Counted) {
  Counted = false;
  if (!gActive.load(std::memory_order_acquire) || Fd == Target) return true;
  std::lock_guard<std::mutex> l(gLock);
  if (gHeld.count(Fd) == 0) return true;
  return Counted = TakeOne(static_cast<int>(gHeld.count(Target)));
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

void ForgetRange(unsigned First, unsigned Last) {
  if (!gActive.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> l(gLock);
  std::erase_if(gHeld, [&](int Fd) {
    const auto number = static_cast<unsigned>(Fd);
    return number >= First && number <= Last;
  });
}

int DescriptorOf(int Fd) { return Fd; }
int DescriptorOf(FILE* Stream) { return Stream != nullptr ? ::fileno(Stream) : -1; }
int DescriptorOf(DIR* Dir) { return Dir != nullptr ? ::dirfd(Dir) : -1; }

// An open of Path by Real, which returns a descriptor, a stream or a folder: refused with
// EMFILE (-1 or null) past the limit, counted while it stays open.
template <typename Open>
auto OpenCounted(const char* Path, Open&& Real) -> decltype(Real()) {
  bool counted = false;
  if (!MayOpen(Path, counted)) {
    errno = EMFILE;
    if constexpr (std::is_pointer_v<decltype(Real())>) {
      return nullptr;
    } else {
      return -1;
    }
  }
  const auto opened = Real();
  if (counted) Settle(DescriptorOf(opened));
  return opened;
}

template <typename Dup>
int DuplicateCounted(int Fd, int Target, Dup&& Real) {
  bool counted = false;
  if (!MayDuplicate(Fd, Target, counted)) {
    errno = EMFILE;
    return -1;
  }
  const int fd = Real();
  // The kernel closed what Target was, and no other open can have had the number since.
  if (fd >= 0 && Target >= 0 && Target != Fd) Forget(Target);
  if (counted) Settle(fd);
  return fd;
}

// freopen closes the stream's descriptor inside the C library, then opens Path on the stream;
// a refused reopen closes the stream as a failed one does. With no Path it reopens the same
// file on the same descriptor, which stays counted unless the reopen fails.
FILE* Reopen(FreopenFn Real, const char* Path, const char* Mode, FILE* Stream) {
  const int old = ::fileno(Stream);
  if (Path == nullptr) {
    FILE* f = Real(Path, Mode, Stream);
    if (f == nullptr) Forget(old);
    return f;
  }
  Forget(old);
  bool counted = false;
  if (!MayOpen(Path, counted)) {
    RealFclose()(Stream);
    errno = EMFILE;
    return nullptr;
  }
  FILE* f = Real(Path, Mode, Stream);
  if (counted) Settle(DescriptorOf(f));
  return f;
}

// fcntl's commands that duplicate; the others only pass through.
int Control(FcntlFn Real, int Fd, int Cmd, void* Arg) {
  if (Cmd != F_DUPFD && Cmd != F_DUPFD_CLOEXEC) return Real(Fd, Cmd, Arg);
  return DuplicateCounted(Fd, -1, [&] { return Real(Fd, Cmd, Arg); });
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

// fcntl's argument, whatever the command, is read as the C library's own fcntl reads it.
#define KV_ARG_OF(Cmd)             \
  va_list args;                    \
  va_start(args, Cmd);             \
  void* arg = va_arg(args, void*); \
  va_end(args);

extern "C" {
int open(const char* Path, int Flags, ...) {
  static const OpenFn real = RealEntry<OpenFn>("open");
  KV_MODE_OF(Flags)
  return OpenCounted(Path, [&] { return real(Path, Flags, mode); });
}
int open64(const char* Path, int Flags, ...) {
  static const OpenFn real = RealEntry<OpenFn>("open64");
  KV_MODE_OF(Flags)
  return OpenCounted(Path, [&] { return real(Path, Flags, mode); });
}
int openat(int Dir, const char* Path, int Flags, ...) {
  static const OpenAtFn real = RealEntry<OpenAtFn>("openat");
  KV_MODE_OF(Flags)
  return OpenCounted(Path, [&] { return real(Dir, Path, Flags, mode); });
}
int openat64(int Dir, const char* Path, int Flags, ...) {
  static const OpenAtFn real = RealEntry<OpenAtFn>("openat64");
  KV_MODE_OF(Flags)
  return OpenCounted(Path, [&] { return real(Dir, Path, Flags, mode); });
}
int creat(const char* Path, mode_t Mode) {
  static const CreatFn real = RealEntry<CreatFn>("creat");
  return OpenCounted(Path, [&] { return real(Path, Mode); });
}
int creat64(const char* Path, mode_t Mode) {
  static const CreatFn real = RealEntry<CreatFn>("creat64");
  return OpenCounted(Path, [&] { return real(Path, Mode); });
}
FILE* fopen(const char* Path, const char* Mode) {
  static const FopenFn real = RealEntry<FopenFn>("fopen");
  return OpenCounted(Path, [&] { return real(Path, Mode); });
}
FILE* fopen64(const char* Path, const char* Mode) {
  static const FopenFn real = RealEntry<FopenFn>("fopen64");
  return OpenCounted(Path, [&] { return real(Path, Mode); });
}
FILE* freopen(const char* Path, const char* Mode, FILE* Stream) {
  static const FreopenFn real = RealEntry<FreopenFn>("freopen");
  return Reopen(real, Path, Mode, Stream);
}
FILE* freopen64(const char* Path, const char* Mode, FILE* Stream) {
  static const FreopenFn real = RealEntry<FreopenFn>("freopen64");
  return Reopen(real, Path, Mode, Stream);
}
// The template names the folder the file is made in.
int mkstemp(char* Template) {
  static const MkstempFn real = RealEntry<MkstempFn>("mkstemp");
  return OpenCounted(Template, [&] { return real(Template); });
}
int mkstemp64(char* Template) {
  static const MkstempFn real = RealEntry<MkstempFn>("mkstemp64");
  return OpenCounted(Template, [&] { return real(Template); });
}
int mkostemp(char* Template, int Flags) {
  static const MkostempFn real = RealEntry<MkostempFn>("mkostemp");
  return OpenCounted(Template, [&] { return real(Template, Flags); });
}
int mkostemp64(char* Template, int Flags) {
  static const MkostempFn real = RealEntry<MkostempFn>("mkostemp64");
  return OpenCounted(Template, [&] { return real(Template, Flags); });
}
int mkstemps(char* Template, int SuffixLength) {
  static const MkostempFn real = RealEntry<MkostempFn>("mkstemps");
  return OpenCounted(Template, [&] { return real(Template, SuffixLength); });
}
int mkstemps64(char* Template, int SuffixLength) {
  static const MkostempFn real = RealEntry<MkostempFn>("mkstemps64");
  return OpenCounted(Template, [&] { return real(Template, SuffixLength); });
}
int mkostemps(char* Template, int SuffixLength, int Flags) {
  static const MkostempsFn real = RealEntry<MkostempsFn>("mkostemps");
  return OpenCounted(Template, [&] { return real(Template, SuffixLength, Flags); });
}
int mkostemps64(char* Template, int SuffixLength, int Flags) {
  static const MkostempsFn real = RealEntry<MkostempsFn>("mkostemps64");
  return OpenCounted(Template, [&] { return real(Template, SuffixLength, Flags); });
}
DIR* opendir(const char* Path) {
  static const OpendirFn real = RealEntry<OpendirFn>("opendir");
  return OpenCounted(Path, [&] { return real(Path); });
}
int dup(int Fd) noexcept {
  static const DupFn real = RealEntry<DupFn>("dup");
  return DuplicateCounted(Fd, -1, [&] { return real(Fd); });
}
int dup2(int Fd, int Target) noexcept {
  static const Dup2Fn real = RealEntry<Dup2Fn>("dup2");
  return DuplicateCounted(Fd, Target, [&] { return real(Fd, Target); });
}
int dup3(int Fd, int Target, int Flags) noexcept {
  static const Dup3Fn real = RealEntry<Dup3Fn>("dup3");
  return DuplicateCounted(Fd, Target, [&] { return real(Fd, Target, Flags); });
}
int fcntl(int Fd, int Cmd, ...) {
  static const FcntlFn real = RealEntry<FcntlFn>("fcntl");
  KV_ARG_OF(Cmd)
  return Control(real, Fd, Cmd, arg);
}
int fcntl64(int Fd, int Cmd, ...) {
  static const FcntlFn real = RealEntry<FcntlFn>("fcntl64");
  KV_ARG_OF(Cmd)
  return Control(real, Fd, Cmd, arg);
}
int close(int Fd) {
  static const CloseFn real = RealEntry<CloseFn>("close");
  Forget(Fd);
  return real(Fd);
}
// The C library closes a stream's descriptor, also one fdopen was given, without calling close.
int fclose(FILE* Stream) {
  if (Stream != nullptr) Forget(::fileno(Stream));
  return RealFclose()(Stream);
}
// Likewise a folder's, also one fdopendir was given.
int closedir(DIR* Dir) {
  static const ClosedirFn real = RealEntry<ClosedirFn>("closedir");
  Forget(::dirfd(Dir));
  return real(Dir);
}
int close_range(unsigned First, unsigned Last, int Flags) noexcept {
  static const CloseRangeFn real = RealEntry<CloseRangeFn>("close_range");
  if ((Flags & CLOSE_RANGE_CLOEXEC) == 0) ForgetRange(First, Last);
  return real(First, Last, Flags);
}
void closefrom(int Low) noexcept {
  static const ClosefromFn real = RealEntry<ClosefromFn>("closefrom");
  if (Low >= 0) ForgetRange(static_cast<unsigned>(Low), ~0u);
  real(Low);
}
}

#undef KV_ARG_OF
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
