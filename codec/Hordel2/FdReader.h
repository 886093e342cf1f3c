// libmpg123's input through a buffer of our own over a descriptor the caller owns, and the frames'
// bytes read back by position through the same kind of buffer. While it looks for a frame,
// libmpg123 asks for one byte at a time: straight on the descriptor that is a system call per
// byte, and a damaged file took seconds to open.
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
  // base: where in the file the stream libmpg123 reads begins.
  explicit FdReader(int fd, off_t base = 0) : fd_(fd), base_(base) {}
  FdReader(const FdReader&) = delete;
  FdReader& operator=(const FdReader&) = delete;

  // Makes mh read through this reader (from base on) and opens the stream; false when libmpg123
  // refuses. The reader must outlive the open stream.
  bool OpenOn(mpg123_handle_struct* mh);

  // count bytes from the file offset at into dst; false when the file is shorter or the read
  // failed (then Error() says why).
  bool Fetch(off_t at, std::size_t count, std::uint8_t* dst);
  // Up to count bytes from at, fewer at the end of the file; how many.
  std::size_t FetchUpTo(off_t at, std::size_t count, std::uint8_t* dst);

  // The system's reason (errno) for the first read that failed, else 0. libmpg123 is told of the
  // failure too, but whatever it makes of it, a stream that stops here did not reach its end.
  int Error() const { return error_; }
  void ClearError() { error_ = 0; }

 private:
  static ssize_t Read(void* self, void* dst, std::size_t count);
  static off_t Seek(void* self, off_t offset, int whence);
  // Puts the file's bytes from at into the buffer; false on a failed read.
  bool Fill(off_t at);
  void Failed();

  int fd_;
  off_t base_;
  off_t pos_ = 0;       // where libmpg123's next read starts, from base_
  off_t bufStart_ = 0;  // file offset of buf_[0]
  std::size_t bufLen_ = 0;
  int error_ = 0;
  std::uint8_t buf_[64 * 1024];
};

}  // namespace hordel2
