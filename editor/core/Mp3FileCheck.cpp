#include "Mp3FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

// Reads exactly Count bytes at Pos; false on a short read.
bool Mp3ReadAt(int Fd, std::uint8_t* Dst, std::size_t Count, off_t Pos) {
  std::size_t got = 0;
  while (got < Count) {
    const ssize_t r = ::pread(Fd, Dst + got, Count - got, Pos + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

bool Mp3FileLooksValid(const std::string& Mp3Name) {
  // O_NONBLOCK: a FIFO given this name is not waited on; fstat then passes it to the decoder.
  const int fd = ::open(Mp3Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 5) {
    ::close(fd);
    return true;
  }
  std::uint8_t b[4] = {0, 0, 0, 0};
  bool valid = Mp3ReadAt(fd, b, 4, 0);
  if (valid && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    // Tag version (2 bytes) and the synchsafe size (4 bytes); the first frame follows the tag.
    std::uint8_t ver[2], sz[4];
    valid = Mp3ReadAt(fd, ver, 2, 4) && Mp3ReadAt(fd, sz, 4, 6);
    if (valid) {
      const off_t size = (off_t{sz[0] & 0x7Fu} << 21) | (off_t{sz[1] & 0x7Fu} << 14) |
                         (off_t{sz[2] & 0x7Fu} << 7) | off_t{sz[3] & 0x7Fu};
      // A file that ends inside its tag has no frame to test.
      valid = Mp3ReadAt(fd, b, 4, size + 10);
    }
  }
  ::close(fd);
  return valid && b[0] == 0xFF && b[1] >= 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 6) == 2 &&
         b[2] / 16 != 15 && (b[2] & 0x0C) != 0x0C && (b[3] & 3) != 2;
}
