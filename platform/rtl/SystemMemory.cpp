#include "SystemMemory.h"

#include <fcntl.h>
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
    const ssize_t n = ::read(fd, text + len, sizeof text - 1 - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<std::size_t>(n);
    if (len == sizeof text - 1) break;
  }
  ::close(fd);
  text[len] = '\0';
  bool haveTotal = false, haveAvail = false;
  f = TSystemMemory{};
  for (const char* line = text; line != nullptr && *line != '\0';) {
    const char* colon = std::strchr(line, ':');
    const char* next = std::strchr(line, '\n');
    if (colon != nullptr && (next == nullptr || colon < next)) {
      const auto is = [line, colon](const char* key) {
        return static_cast<std::size_t>(colon - line) == std::strlen(key) && std::strncmp(line, key, std::strlen(key)) == 0;
      };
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

}  // namespace

bool ReadSystemMemory(TSystemMemory& Figures) {
  std::function<bool(TSystemMemory&)> source;
  {
    std::lock_guard<std::mutex> lock(gSmLock);
    source = gSmSource;
  }
  return source ? source(Figures) : SmReadMeminfo(Figures);
}

void SetSystemMemoryForTests(std::function<bool(TSystemMemory&)> Source) {
  std::lock_guard<std::mutex> lock(gSmLock);
  gSmSource = std::move(Source);
}
