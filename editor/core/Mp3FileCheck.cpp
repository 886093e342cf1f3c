#include "Mp3FileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "Id3v2Tag.h"
#include "SysUtils.h"

std::string Mp3FileRefusal(const std::string& Mp3Name) {
  // O_NONBLOCK: a FIFO given this name is not waited on; fstat then passes it to the decoder.
  const int fd = ::open(Mp3Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 5) {
    ::close(fd);
    return "";
  }
  // A read the system fails passes the file as one that cannot be opened does: the decoder
  // reads the same bytes and reports the file and the reason, where this test could only call
  // it no MP3 file. A file that ends early still fails.
  bool readFailed = false;
  const auto readAt = [&](void* Dst, std::size_t Count, off_t Pos) {
    errno = 0;
    if (ReadExactlyAt(fd, Dst, Count, Pos)) return true;
    readFailed = errno != 0;
    return false;
  };
  std::uint8_t b[4] = {0, 0, 0, 0};
  bool valid = readAt(b, 4, 0);
  const bool tagged = valid && b[0] == 'I' && b[1] == 'D' && b[2] == '3';
  if (tagged) {
    // The tag's header (version, flags, syncsafe size); the first frame follows the tag.
    std::uint8_t head[10];
    valid = readAt(head, 10, 0);
    // A file that ends inside its tag has no frame to test.
    if (valid) valid = readAt(b, 4, off_t{Id3v2TagBytes(head)});
  }
  ::close(fd);
  if (readFailed) return "";
  if (valid && b[0] == 0xFF && b[1] >= 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 6) == 2 && b[2] / 16 != 15 &&
      (b[2] & 0x0C) != 0x0C && (b[3] & 3) != 2)
    return "";
  if (tagged && !valid) return "An ID3v2 tag and no MPEG audio after it";
  return tagged ? "No MPEG audio layer III frame follows its ID3v2 tag"
                : "No MPEG audio layer III frame at its start";
}
