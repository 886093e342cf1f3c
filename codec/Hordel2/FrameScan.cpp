#include "FrameScan.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "FdReader.h"
#include "Id3v2Tag.h"
#include "MpegHeader.h"

namespace hordel2 {

namespace {
// The largest frame libmpg123 reads: a free-format frame's search for the next header ends there.
constexpr int kMaxFrameBytes = 4096;
// Header bits one free-format stream keeps from frame to frame: sync, version, layer, CRC,
// bit-rate index 0 and rate.
constexpr std::uint32_t kFreeStreamMask = 0xFFFFFC00u;

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

int FreeFormatPadding(const MpegHeader& h) { return h.Padded() ? (h.Layer() == 1 ? 4 : 1) : 0; }

// The size a free-format frame at pos really has, when libmpg123 took another (it keeps the first
// free-format size it met): the next header of the same stream, confirmed by the one after it.
// 0 when the size libmpg123 took holds, or no better one is found.
int TrueFreeFormatSize(int fd, off_t pos, int took, std::uint32_t header) {
  std::uint8_t buf[3 * kMaxFrameBytes];
  const ssize_t got = PreadRetrying(fd, buf, sizeof buf, pos);
  if (got < 0) return 0;
  const auto n = static_cast<std::size_t>(got);
  auto sameStream = [&](std::size_t at) {
    return at + 4 <= n && (Be32(buf + at) & kFreeStreamMask) == (header & kFreeStreamMask);
  };
  // The next header of the stream, confirmed by a third about as far on (the frames may differ by
  // their padding slot) or by the end of the bytes read.
  std::size_t next = 0;
  for (std::size_t at = 4 + 9; next == 0 && at < static_cast<std::size_t>(kMaxFrameBytes) && at < n; ++at) {
    if (!sameStream(at)) continue;
    for (std::size_t third = 2 * at - 4; third <= 2 * at + 4; ++third)
      if (third >= n || sameStream(third)) next = at;
  }
  // What the parser took holds when that header is where its frame ends (or none follows).
  const auto size = static_cast<std::size_t>(took);
  if (next == 0 || (next + 4 >= size && next <= size + 4)) return 0;
  return static_cast<int>(next);
}

// Whether the stream's first frame, after an ID3v2 tag at the file's start, is an info frame ("Xing"
// or "Info" after its side information) that libmpg123 passed over before the frame at first.
bool InfoFrameBefore(int fd, off_t first) {
  std::uint8_t b[64];
  off_t at = 0;
  if (PreadRetrying(fd, b, 10, 0) == 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') at = Id3v2TagBytes(b);
  if (at >= first || PreadRetrying(fd, b, sizeof b, at) != static_cast<ssize_t>(sizeof b)) return false;
  const MpegHeader h{Be32(b)};
  if (!LooksLikeHeader(h.Word) || h.Layer() != 3) return false;
  const auto tag = static_cast<std::size_t>(4 + h.SideInfoBytes());
  return tag + 4 <= sizeof b && (std::memcmp(b + tag, "Xing", 4) == 0 || std::memcmp(b + tag, "Info", 4) == 0);
}

// One pass of libmpg123's parser from base on, told freeSize for free-format frames (-1: its own
// guess) and reading the info frame only at the start of the file. Appends the frames it finds;
// returns the position to scan again from, with the size to tell, when a free-format frame there
// has another size than the parser took; -1 at the end.
off_t ScanPass(int fd, off_t base, long freeSize, FrameScan& scan, long& nextFreeSize) {
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return -1;
  // Without gapless decoding, which would pass over the frames inside the encoder's delay.
  bool ok = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_SEEKABLE, 0.0) == MPG123_OK &&
            mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0) == MPG123_OK;
  if (base > 0) ok = ok && mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0.0) == MPG123_OK;
  if (freeSize > 0) ok = ok && mpg123_param(mh, MPG123_FREEFORMAT_SIZE, freeSize, 0.0) == MPG123_OK;
  off_t restart = -1;
  const auto reader = std::make_unique<FdReader>(fd, base);
  if (ok && reader->OpenOn(mh)) {
    for (bool first = true;; first = false) {
      const int r = mpg123_framebyframe_next(mh);
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
      mpg123_frameinfo fi{};
      unsigned long header = 0;
      unsigned char* body = nullptr;
      std::size_t bodyBytes = 0;
      if (mpg123_info(mh, &fi) != MPG123_OK || mpg123_framedata(mh, &header, &body, &bodyBytes) != MPG123_OK)
        break;
      if (first && base == 0) {
        mpg123_getstate(mh, MPG123_ENC_DELAY, &scan.EncDelay, nullptr);
        mpg123_getstate(mh, MPG123_ENC_PADDING, &scan.EncPadding, nullptr);
        // Before a full scan libmpg123's length is an info frame's count, else a guess from the
        // file's size.
        if (scan.EncDelay >= 0 || InfoFrameBefore(fd, mpg123_framepos(mh))) scan.InfoFrames = mpg123_framelength(mh);
      }
      ScannedFrame f;
      f.Pos = base + mpg123_framepos(mh);
      f.Header = static_cast<std::uint32_t>(header);
      f.Size = static_cast<std::uint16_t>(std::clamp(fi.framesize, 0, 0xFFFF));
      const MpegHeader h{f.Header};
      if (h.FreeFormat()) {
        const int size = TrueFreeFormatSize(fd, f.Pos, fi.framesize, f.Header);
        if (size > 0 && f.Pos > base) {
          nextFreeSize = size - 4 - FreeFormatPadding(h);
          restart = f.Pos;
          break;
        }
      }
      const std::size_t at = h.Crc() ? 2 : 0;
      if (h.Layer() == 3 && bodyBytes >= at + 2 && body != nullptr)
        f.DataBegin = static_cast<std::uint16_t>(h.Lsf() ? body[at] : (body[at] << 1 | body[at + 1] >> 7));
      scan.Frames.push_back(f);
    }
    mpg123_close(mh);
  }
  if (scan.ReadError == 0) scan.ReadError = reader->Error();
  mpg123_delete(mh);
  return scan.ReadError != 0 ? -1 : restart;
}
}  // namespace

int FrameKbps(const ScannedFrame& f) {
  const MpegHeader h{f.Header};
  if (!h.FreeFormat()) return h.Kbps();
  const double bits = 8.0 * (f.Size - FreeFormatPadding(h));
  return static_cast<int>(bits * h.Rate() / h.Spf() / 1000.0 + 0.5);
}

FrameScan ScanFrames(int fd) {
  FrameScan scan;
  long freeSize = -1;
  // Scanned again from a free-format frame, with the size its own stream has. A pass never stops
  // at its first frame, so each one starts further on.
  for (off_t base = 0;;) {
    long nextFreeSize = -1;
    const off_t restart = ScanPass(fd, base, freeSize, scan, nextFreeSize);
    if (restart < 0) break;
    base = restart;
    freeSize = nextFreeSize;
  }
  std::int64_t sum = 0;
  for (const ScannedFrame& f : scan.Frames) sum += FrameKbps(f);
  const auto n = static_cast<std::int64_t>(scan.Frames.size());
  scan.MeanKbps = n == 0 ? 0 : static_cast<int>((sum + n / 2) / n);
  return scan;
}

}  // namespace hordel2
