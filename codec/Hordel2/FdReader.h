// libmpg123's input through a buffer of our own over a descriptor the caller owns. While it
// looks for a frame, libmpg123 asks for one byte at a time: straight on the descriptor that is
// a system call per byte, and a damaged file took seconds to open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace hordel2 {

class FdReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  FdReader(const FdReader&) = delete;
  FdReader& operator=(const FdReader&) = delete;

  // Makes mh read through this reader (from the descriptor's start) and opens the stream; false
  // when libmpg123 refuses. The reader must outlive the open stream.
  bool OpenOn(mpg123_handle_struct* mh);

 private:
  static ssize_t Read(void* self, void* dst, std::size_t count);
  static off_t Seek(void* self, off_t offset, int whence);

  int fd_;
  off_t pos_ = 0;        // where the next read starts
  off_t bufStart_ = 0;   // file offset of buf_[0]
  std::size_t bufLen_ = 0;
  std::uint8_t buf_[64 * 1024];
};

}  // namespace hordel2
