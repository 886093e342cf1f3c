// libmpg123's input through a buffer of our own over a descriptor the caller owns. While it
// looks for a frame, libmpg123 asks for one byte at a time: straight on the descriptor that is
// a system call per byte, and a damaged file took seconds to open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct mpg123_handle_struct;

namespace hordel2 {

// pread, tried again when a signal interrupts it; -1 with errno when the system fails it.
ssize_t PreadRetrying(int fd, void* dst, std::size_t count, off_t at);

class FdReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  FdReader(const FdReader&) = delete;
  FdReader& operator=(const FdReader&) = delete;

  // Makes mh read through this reader (from the descriptor's start) and opens the stream; false
  // when libmpg123 refuses. The reader must outlive the open stream.
  bool OpenOn(mpg123_handle_struct* mh);

  // The system's reason (errno) for the first read that failed since OpenOn, else 0. libmpg123
  // is told of the failure too, but whatever it makes of it, a stream that stops here did not
  // reach its end.
  int Error() const { return error_; }

 private:
  static ssize_t Read(void* self, void* dst, std::size_t count);
  static off_t Seek(void* self, off_t offset, int whence);
  void Failed();

  int fd_;
  off_t pos_ = 0;       // where the next read starts
  off_t bufStart_ = 0;  // file offset of buf_[0]
  std::size_t bufLen_ = 0;
  int error_ = 0;
  std::uint8_t buf_[64 * 1024];
};

}  // namespace hordel2
