// Started by the stream block tests: under an address-space limit with room for the process and
// a little more, right after a large stream was freed and its block kept, it asks for new pages
// that fit only once the kept block is given back: a larger stream ("new") or a smaller block
// grown ("grow"). Or ("space") it frees a large stream under a limit that leaves less room than
// an eighth of it, and tells whether the block went back at once (as it must: the threads and
// windows of the process need that room more). Its exit code answers:
//   0  the memory was had (the block went back);  1  it was refused (the block was kept);
//   2  the limit could not be set up to show it.
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "Classes.h"
#include "StreamBlocks.h"
#include "SystemMemory.h"

namespace {

constexpr Int64 kChildMiB = Int64{1} << 20;
constexpr Int64 kKept = 48 * kChildMiB;
constexpr Int64 kLarger = 64 * kChildMiB;  // a stream none of the kept blocks fits
constexpr Int64 kSmaller = 16 * kChildMiB;  // a block grown to kLarger
// Room above what the process uses: more than the new pages need once the kept block is gone,
// less than they need beside it.
constexpr Int64 kRoom = 24 * kChildMiB;

// The process's address space (VmSize) in bytes; 0 when it cannot be read.
Int64 AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  return 0;
}

int SetUpFailed(const char* Why) {
  std::fprintf(stderr, "stream block child: %s\n", Why);
  return 2;
}

// Frees a stream's block under a limit a little above what the process has mapped; 0 when the
// block was given back, 1 when it was kept.
int FreeUnderATightLimit() {
  constexpr Int64 kRoomLeft = 4 * kChildMiB;
  SetKeptStreamIdleDelay(3600 * 1000);
  {
    TMemoryStream stream;
    stream.SetSize(kKept);
    static_cast<Byte*>(stream.Memory())[kKept - 1] = 1;
    const Int64 used = AddressSpaceBytes();
    const rlimit limit{static_cast<rlim_t>(used + kRoomLeft), static_cast<rlim_t>(used + kRoomLeft)};
    if (used < 8 * kRoomLeft || ::setrlimit(RLIMIT_AS, &limit) != 0)
      return SetUpFailed("no address-space limit");
  }
  if (KeptStreamBytes() == 0) return 0;
  std::fprintf(stderr, "stream block child: %llu bytes kept with %lld MiB of address space left\n",
               static_cast<unsigned long long>(KeptStreamBytes()),
               static_cast<long long>(kRoomLeft / kChildMiB));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "space") == 0) return FreeUnderATightLimit();
  const bool grow = argc > 1 && std::strcmp(argv[1], "grow") == 0;
  // Memory is plentiful by the figures, so only the refused mapping can give the kept block
  // back, and nothing goes back for idleness.
  SetSystemMemoryForTests([](TSystemMemory& m) {
    m.Total = m.Available = UInt64{64} << 30;
    return true;
  });
  SetKeptStreamIdleDelay(3600 * 1000);
  {
    TMemoryStream first;
    first.SetSize(kKept);
  }
  if (KeptStreamBytes() != static_cast<UInt64>(kKept)) return SetUpFailed("the freed stream's block was not kept");
  TMemoryStream stream;
  if (grow) stream.SetSize(kSmaller);
  if (KeptStreamBytes() != static_cast<UInt64>(kKept)) return SetUpFailed("the stream to grow took the kept block");

  const Int64 used = AddressSpaceBytes();
  const rlimit limit{static_cast<rlim_t>(used + kRoom), static_cast<rlim_t>(used + kRoom)};
  if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return SetUpFailed("no address-space limit");
  const Int64 newPages = grow ? kLarger - kSmaller : kLarger;
  void* probe = ::mmap(nullptr, newPages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe != MAP_FAILED) {
    ::munmap(probe, newPages);
    return SetUpFailed("the limit leaves room for the new pages beside the kept block");
  }

  // The smaller stream grows, or a larger one is made: either needs pages only the kept block
  // can make room for.
  try {
    stream.SetSize(kLarger);
    static_cast<Byte*>(stream.Memory())[kLarger - 1] = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stream block child: a %lld MiB stream (%s) beside a kept %lld MiB block: %s\n",
                 static_cast<long long>(kLarger / kChildMiB), grow ? "grown" : "new",
                 static_cast<long long>(kKept / kChildMiB), e.what());
    return 1;
  }
  return 0;
}
