/*
 * Answers libmpg123's read and seek callbacks from a 64 KiB buffer filled by pread, keeping its
 * own position pos_ from base_ so the descriptor's offset never moves. Fetch and FetchUpTo read by
 * absolute offset through the same buffer. Because the two paths share it, either can replace what
 * the other filled, which costs only a refill. The first failed read's errno stays in error_ until
 * ClearError. OpenOn resets position, buffer and error before the stream opens.
 */
#include "FdReader.h"

#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hordel2 {

ssize_t PreadRetrying(int fd, void* dst, std::size_t count, off_t at) {
  for (;;) {
    const ssize_t r = ::pread(fd, dst, count, at);
    // A short count, including 0 at the end of the file, is returned as it is.
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool FdReader::OpenOn(mpg123_handle_struct* mh) {
  pos_ = 0;
  bufLen_ = 0;
  error_ = 0;
  if (mpg123_replace_reader_handle(mh, &FdReader::Read, &FdReader::Seek, nullptr) != MPG123_OK) return false;
  return mpg123_open_handle(mh, this) == MPG123_OK;
}

bool FdReader::Fill(off_t at) {
  // A read near the end of the file leaves bufLen_ short, and a read at or past the end leaves it
  // at 0.
  const ssize_t got = PreadRetrying(fd_, buf_, sizeof buf_, at);
  if (got < 0) {
    Failed();
    return false;
  }
  bufStart_ = at;
  bufLen_ = static_cast<std::size_t>(got);
  return true;
}

ssize_t FdReader::Read(void* self, void* dst, std::size_t count) {
  auto& r = *static_cast<FdReader*>(self);
  if (count == 0) return 0;
  // at is an absolute file offset, while pos_ is counted from base_.
  const off_t at = r.base_ + r.pos_;
  const bool inBuffer = at >= r.bufStart_ && at < r.bufStart_ + static_cast<off_t>(r.bufLen_);
  if (!inBuffer) {
    if (count >= sizeof r.buf_) {
      // Large reads go straight to the caller.
      const ssize_t got = PreadRetrying(r.fd_, dst, count, at);
      if (got > 0) r.pos_ += got;
      if (got < 0) r.Failed();
      return got;
    }
    if (!r.Fill(at)) return -1;
    if (r.bufLen_ == 0) return 0;
  }
  const std::size_t from = static_cast<std::size_t>(at - r.bufStart_);
  // This is a short read at the buffer's end. For example, with 65,536 bytes buffered from offset
  // 0, at = 65,530 and count = 100 give n = 6.
  const std::size_t n = count < r.bufLen_ - from ? count : r.bufLen_ - from;
  std::memcpy(dst, r.buf_ + from, n);
  r.pos_ += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

std::size_t FdReader::FetchUpTo(off_t at, std::size_t count, std::uint8_t* dst) {
  std::size_t done = 0;
  while (done < count) {
    const bool inBuffer = at >= bufStart_ && at < bufStart_ + static_cast<off_t>(bufLen_);
    // The loop stops at the end of the file and on a failure alike; Error() tells the two apart.
    if (!inBuffer && (!Fill(at) || bufLen_ == 0)) break;
    const std::size_t from = static_cast<std::size_t>(at - bufStart_);
    const std::size_t n = count - done < bufLen_ - from ? count - done : bufLen_ - from;
    std::memcpy(dst + done, buf_ + from, n);
    done += n;
    at += static_cast<off_t>(n);
  }
  return done;
}

bool FdReader::Fetch(off_t at, std::size_t count, std::uint8_t* dst) { return FetchUpTo(at, count, dst) == count; }

void FdReader::Failed() {
  // The first reason is kept. An errno of 0 becomes EIO so that Error() is never 0 after a
  // failure.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

off_t FdReader::Seek(void* self, off_t offset, int whence) {
  auto& r = *static_cast<FdReader*>(self);
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = r.pos_;
  } else if (whence == SEEK_END) {
    struct stat st {};
    if (::fstat(r.fd_, &st) != 0) return -1;
    // The end is measured from the stream's start, not from the file's start.
    base = st.st_size - r.base_;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  // Positions before base are refused. A position past the end is allowed, and the next read there
  // returns 0.
  if (offset < -base) {
    errno = EINVAL;
    return -1;
  }
  r.pos_ = base + offset;
  return r.pos_;
}

}  // namespace hordel2
