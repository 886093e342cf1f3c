/*
 * Fills TSystemMemory from /proc/meminfo and the RLIMIT_AS address space. A test source stored
 * under gSmLock can replace both reads. ReadSystemMemory copies that source while holding the lock
 * and calls it after releasing it, so changing the source during a read does not touch the call
 * already under way.
 */
#include "SystemMemory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex gSmLock;
std::function<bool(TSystemMemory&)> gSmSource;

// Reads /proc/meminfo with plain calls: the stream blocks ask on every block they free, on
// any thread.
bool SmReadMeminfo(TSystemMemory& f) {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[8192];
  std::size_t len = 0;
  for (;;) {
    // One byte is kept for the terminator, so at most 8191 bytes are read and any lines past that
    // are dropped.
    const ssize_t n = ::read(fd, text + len, sizeof text - 1 - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<std::size_t>(n);
    if (len == sizeof text - 1) break;
  }
  ::close(fd);
  text[len] = '\0';
  bool haveTotal = false, haveAvail = false;
  // Clearing first keeps defaults for absent keys, including the all-ones SpaceLeft and
  // SpaceLimit.
  f = TSystemMemory{};
  for (const char* line = text; line != nullptr && *line != '\0';) {
    const char* colon = std::strchr(line, ':');
    const char* next = std::strchr(line, '\n');
    if (colon != nullptr && (next == nullptr || colon < next)) {
      const auto is = [line, colon](const char* key) {
        // The whole key before the colon must match, so a longer key that merely starts with
        // "MemTotal" is not taken.
        return static_cast<std::size_t>(colon - line) == std::strlen(key) && std::strncmp(line, key, std::strlen(key)) == 0;
      };
      // The values are in kB: "MemTotal: 16384 kB" gives 16777216.
      const UInt64 bytes = std::strtoull(colon + 1, nullptr, 10) * 1024;
      if (is("MemTotal")) f.Total = bytes, haveTotal = true;
      else if (is("MemAvailable")) f.Available = bytes, haveAvail = true;
      else if (is("SwapTotal")) f.SwapTotal = bytes;
      else if (is("SwapFree")) f.SwapFree = bytes;
    }
    line = next != nullptr ? next + 1 : nullptr;
  }
  return haveTotal && haveAvail;
}

// The address space under RLIMIT_AS: the limit and what is left of it beside the mappings
// (/proc/self/statm's first field).
void SmReadSpace(TSystemMemory& f) {
  struct rlimit rl {};
  // Without a limit, both space fields keep their all-ones defaults.
  if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return;
  f.SpaceLimit = rl.rlim_cur;
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[128];
  ssize_t n;
  do {
    n = ::read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return;
  text[n] = '\0';
  // The first field counts pages: 1000 pages of 4096 bytes give 4096000.
  const UInt64 used = std::strtoull(text, nullptr, 10) * static_cast<UInt64>(::sysconf(_SC_PAGESIZE));
  // This clamps to 0 instead of wrapping when the mappings exceed the limit.
  f.SpaceLeft = used < f.SpaceLimit ? f.SpaceLimit - used : 0;
}

}  // namespace

bool ReadSystemMemory(TSystemMemory& Figures) {
  std::function<bool(TSystemMemory&)> source;
  {
    std::lock_guard<std::mutex> lock(gSmLock);
    source = gSmSource;
  }
  if (source) return source(Figures);
  if (!SmReadMeminfo(Figures)) return false;
  SmReadSpace(Figures);
  return true;
}

void SetSystemMemoryForTests(std::function<bool(TSystemMemory&)> Source) {
  std::lock_guard<std::mutex> lock(gSmLock);
  gSmSource = std::move(Source);
}
