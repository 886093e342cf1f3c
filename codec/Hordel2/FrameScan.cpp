#include "FrameScan.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// The first header of the same free-format stream as header in b[from, to): sync, version, layer,
// CRC, bit-rate index 0 and rate alike. 0 when there is none.
std::size_t NextFreeHeader(const std::uint8_t* b, std::size_t from, std::size_t to, std::uint32_t header) {
  for (std::size_t at = from; at + 4 <= to; ++at) {
    const void* sync = std::memchr(b + at, 0xFF, to - 3 - at);
    if (sync == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - b);
    if ((Be32(b + at) & kFreeStreamMask) == (header & kFreeStreamMask)) return at;
  }
  return 0;
}

// The size a free-format frame at pos really has, when libmpg123 took another (it keeps the first
// free-format size it met): the next header of the same stream, confirmed by one about as far on
// again (the frames may differ by their padding slot) or by the end of the file. 0 when the size
// libmpg123 took holds, or no better one is found. Most frames are checked on their own bytes.
int TrueFreeFormatSize(FdReader& in, off_t pos, int took, std::uint32_t header) {
  std::uint8_t b[3 * kMaxFrameBytes];
  const auto size = static_cast<std::size_t>(took);
  constexpr std::size_t kFirst = 4 + 9;  // the least a frame's header and side information take
  std::size_t n = in.FetchUpTo(pos, std::min(size + 5, sizeof b), b);
  std::size_t next = NextFreeHeader(b, kFirst, n, header);
  if (next + 4 >= size || (next == 0 && n < size + 5)) return 0;  // where its frame ends, or nothing after it
  n = in.FetchUpTo(pos, sizeof b, b);
  for (next = NextFreeHeader(b, kFirst, std::min(n, std::size_t{kMaxFrameBytes}), header); next != 0;
       next = NextFreeHeader(b, next + 1, std::min(n, std::size_t{kMaxFrameBytes}), header)) {
    if (2 * next + 4 >= n || NextFreeHeader(b, 2 * next - 4, 2 * next + 8, header) != 0)
      return next + 4 >= size && next <= size + 4 ? 0 : static_cast<int>(next);
  }
  return 0;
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

// Whether a frame's body (the bytes after its header) is an encoder's info frame: side information
// all zero (no audio), then "Xing" or "Info", as libmpg123 tells one at a stream's start.
bool IsInfoFrame(const MpegHeader& h, const unsigned char* body, std::size_t bodyBytes) {
  if (h.Layer() != 3 || body == nullptr) return false;
  const auto tag = static_cast<std::size_t>(h.SideInfoBytes());
  if (bodyBytes < tag + 4) return false;
  for (std::size_t i = h.Crc() ? 2 : 0; i < tag; ++i)
    if (body[i] != 0) return false;
  return std::memcmp(body + tag, "Xing", 4) == 0 || std::memcmp(body + tag, "Info", 4) == 0;
}

// One pass of libmpg123's parser from base on, told freeSize for free-format frames (-1: its own
// guess) and reading the info frame only at the start of the file. Appends the frames it finds;
// returns the position to scan again from, with the size to tell, when a free-format frame there
// has another size than the parser took; -1 at the end.
off_t ScanPass(int fd, off_t base, long freeSize, FrameScan& scan, long& nextFreeSize) {
  // Made first, so that the decoder that reads through them goes first.
  const auto reader = std::make_unique<FdReader>(fd, base);
  const auto frameBytes = std::make_unique<FdReader>(fd);  // for checking free-format frames
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr && err == MPG123_OUT_OF_MEM) throw std::bad_alloc();
  if (mh == nullptr) return -1;
  // Let go however the pass ends, memory refused part-way included.
  const std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> owner(mh, &mpg123_delete);
  // Without gapless decoding, which would pass over the frames inside the encoder's delay.
  bool ok = mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_SEEKABLE, 0.0) == MPG123_OK &&
            mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0) == MPG123_OK;
  if (base > 0) ok = ok && mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0.0) == MPG123_OK;
  if (freeSize > 0) ok = ok && mpg123_param(mh, MPG123_FREEFORMAT_SIZE, freeSize, 0.0) == MPG123_OK;
  off_t restart = -1;
  if (ok && reader->OpenOn(mh)) {
    for (bool first = true;; first = false) {
      const int r = mpg123_framebyframe_next(mh);
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
        // Memory refused fails the open, never cuts the stream short as if the file ended there.
        if ((r == MPG123_ERR ? mpg123_errcode(mh) : r) == MPG123_OUT_OF_MEM) throw std::bad_alloc();
        break;
      }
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
        const int size = TrueFreeFormatSize(*frameBytes, f.Pos, fi.framesize, f.Header);
        if (size > 0 && f.Pos > base) {
          nextFreeSize = size - 4 - FreeFormatPadding(h);
          restart = f.Pos;
          break;
        }
      }
      const std::size_t at = h.Crc() ? 2 : 0;
      if (h.Layer() == 3 && bodyBytes >= at + 2 && body != nullptr)
        f.DataBegin = static_cast<std::uint16_t>(h.Lsf() ? body[at] : (body[at] << 1 | body[at + 1] >> 7));
      f.Info = IsInfoFrame(h, body, bodyBytes);
      scan.Frames.push_back(f);
    }
    mpg123_close(mh);
  }
  if (scan.ReadError == 0) scan.ReadError = reader->Error() != 0 ? reader->Error() : frameBytes->Error();
  return scan.ReadError != 0 ? -1 : restart;
}
}  // namespace

// Exact: durations count in steps of 1/14,112,000 s, which every MPEG rate divides.
int StreamKbps(const std::vector<ScannedFrame>& frames) {
  constexpr std::int64_t kTicksPerSecond = 14112000;
  std::int64_t bits = 0, ticks = 0;
  for (const ScannedFrame& f : frames) {
    if (f.Info) continue;
    const MpegHeader h{f.Header};
    bits += 8 * std::int64_t{f.Size};
    ticks += std::int64_t{h.Spf()} * (kTicksPerSecond / h.Rate());
  }
  if (ticks == 0) return 0;
  const std::int64_t scaled = 2 * bits * (kTicksPerSecond / 1000);
  return static_cast<int>((scaled + ticks) / (2 * ticks));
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
  return scan;
}

}  // namespace hordel2
