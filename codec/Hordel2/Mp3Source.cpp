#include "Mp3Source.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace hordel2 {

namespace {
void InitMpg123Once() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// The shortest frame MPEG audio has: layer III at 8 kbit/s and 24 kHz.
constexpr off_t kSmallestFrameBytes = 24;

// True when the count of frames libmpg123 found (an info frame's, else its estimate from the
// file's size) is more than the file could hold.
bool CountBeyondFile(mpg123_handle* mh, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return mpg123_framelength(mh) > st.st_size / kSmallestFrameBytes + 1;
}

// A frame's bit rate in kbit/s: the header's, or for free format (index 0) worked out from the
// frame's size, its padding slot left out.
int FrameKbps(mpg123_handle* mh, const mpg123_frameinfo& fi) {
  if (fi.bitrate > 0) return fi.bitrate;
  const int spf = mpg123_spf(mh);
  if (spf <= 0 || fi.rate <= 0 || fi.framesize <= 0) return 0;
  unsigned long header = 0;
  unsigned char* body = nullptr;
  std::size_t bodyBytes = 0;
  int pad = 0;
  if (mpg123_framedata(mh, &header, &body, &bodyBytes) == MPG123_OK && ((header >> 9) & 1) != 0)
    pad = fi.layer == 1 ? 4 : 1;
  const double bits = 8.0 * (fi.framesize - pad);
  return static_cast<int>(bits * static_cast<double>(fi.rate) / spf / 1000.0 + 0.5);
}

// Every audio frame from the start of fd, parsed, not decoded. A handle of its own, without
// gapless decoding, which would pass over the frames inside the encoder's delay unread; the info
// frame carries no audio and is not among them.
struct FrameScan {
  int MeanKbps = 0;         // the mean of the frames' rates, rounded; 0 when there is none
  bool MixedRates = false;  // a later frame has another sample rate than the first
  int ReadError = 0;        // the reason a read failed, else 0
};
FrameScan ScanFrames(int fd) {
  FrameScan scan;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return scan;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_SEEKABLE, 0.0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  std::int64_t sum = 0, frames = 0;
  long firstRate = 0;
  const auto reader = std::make_unique<FdReader>(fd);
  if (reader->OpenOn(mh)) {
    for (;;) {
      const int r = mpg123_framebyframe_next(mh);
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
      mpg123_frameinfo fi{};
      if (mpg123_info(mh, &fi) != MPG123_OK) break;
      if (frames == 0) firstRate = fi.rate;
      scan.MixedRates |= fi.rate != firstRate;
      sum += FrameKbps(mh, fi);
      ++frames;
    }
    mpg123_close(mh);
  }
  scan.ReadError = reader->Error();
  mpg123_delete(mh);
  scan.MeanKbps = frames == 0 ? 0 : static_cast<int>((sum + frames / 2) / frames);
  return scan;
}
}  // namespace

Mp3Source::~Mp3Source() { Close(); }

void Mp3Source::Close() {
  if (mh_ == nullptr) return;
  mpg123_close(mh_);
  mpg123_delete(mh_);
  mh_ = nullptr;
  reader_.reset();
  info_ = StreamInfo{};
  index_.clear();
  indexStep_ = 0;
  decodeToSeek_ = false;
  joinedAfter_ = 0;
}

bool Mp3Source::TakeReadError() {
  if (reader_ != nullptr && reader_->Error() != 0) readError_ = reader_->Error();
  return readError_ != 0;
}

bool Mp3Source::FailOpen() {
  TakeReadError();
  Close();
  return false;
}

bool Mp3Source::Open(int fd) {
  Close();
  readError_ = 0;
  InitMpg123Once();
  int err = MPG123_OK;
  mh_ = mpg123_new(nullptr, &err);
  if (mh_ == nullptr) return false;
  mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_SEEKABLE, 0.0);
  // A growing index holds every frame, so seeks land exactly.
  mpg123_param(mh_, MPG123_INDEX_SIZE, -1000, 0.0);
  // 16-bit only, at whatever rate and channel count the stream has.
  mpg123_format_none(mh_);
  const long* rates = nullptr;
  std::size_t nRates = 0;
  mpg123_rates(&rates, &nRates);
  for (std::size_t i = 0; i < nRates; ++i)
    mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

  long rate = 0;
  int channels = 0, enc = 0;
  reader_ = std::make_unique<FdReader>(fd);
  if (!reader_->OpenOn(mh_) || mpg123_getformat(mh_, &rate, &channels, &enc) != MPG123_OK || rate <= 0 ||
      channels < 1 || channels > 2)
    return FailOpen();
  // An info frame that counts more frames than the file could hold is damaged, and so are the
  // delay and padding it states. Where the rate is converted, libmpg123's gapless arithmetic
  // walks that count frame by frame (4,294,967,295 frames held an open for half a minute):
  // such a stream is decoded whole, as if it had no info frame.
  gapless_ = !CountBeyondFile(mh_, fd);
  if (!gapless_) mpg123_param(mh_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  // Later frames of another format are converted to the first one's.
  mpg123_format_none(mh_);
  mpg123_format(mh_, rate, channels, MPG123_ENC_SIGNED_16);

  mpg123_frameinfo fi{};
  mpg123_info(mh_, &fi);
  // The bit rate stated is the mean of the audio frames' own rates, whatever the first frame or
  // an info frame says: a variable rate needs no info frame, and a free-format frame states none.
  // Tags and the info frame carry no audio, and a byte count over the file would include them.
  const FrameScan frames = ScanFrames(fd);
  readError_ = frames.ReadError;
  if (readError_ != 0) return FailOpen();
  // The full scan builds the frame index and the exact length. With gapless decoding on, libmpg123
  // drops the encoder's delay and padding for good when it finds fewer samples than the tag
  // states, as in a cut file: the scan runs without it, so the tag's delay is still removed.
  mpg123_param(mh_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  // Frames beyond the info frame's count are files joined after it: the count before the scan is
  // the info frame's, after it the stream's.
  const off_t infoFrames = mpg123_framelength(mh_);
  long encDelay = -1;
  mpg123_getstate(mh_, MPG123_ENC_DELAY, &encDelay, nullptr);
  const int scanned = mpg123_scan(mh_);
  if (gapless_) mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
  // A scan cut short by a failed read would take the stream for shorter than it is.
  if (scanned != MPG123_OK || TakeReadError()) return FailOpen();
  const off_t length = mpg123_length(mh_);
  joinedAfter_ =
      gapless_ && encDelay >= 0 && infoFrames > 0 && infoFrames < mpg123_framelength(mh_) ? infoFrames : 0;
  // Kept for the restarts below: a reopened stream has no index of its own.
  off_t* offsets = nullptr;
  off_t step = 0;
  std::size_t fill = 0;
  if (mpg123_index(mh_, &offsets, &step, &fill) != MPG123_OK) return FailOpen();
  index_.assign(offsets, offsets + fill);
  indexStep_ = step;

  info_.Rate = static_cast<int>(rate);
  info_.Channels = channels;
  info_.MpegVersion = fi.version == MPG123_1_0   ? 1
                      : fi.version == MPG123_2_0 ? 2
                      : fi.version == MPG123_2_5 ? 3
                                                 : 0;
  info_.Layer = fi.layer;
  info_.ChannelMode = static_cast<int>(fi.mode);
  info_.Crc = (fi.flags & MPG123_CRC) != 0;
  info_.Copyright = (fi.flags & MPG123_COPYRIGHT) != 0;
  info_.Original = (fi.flags & MPG123_ORIGINAL) != 0;
  info_.Frames = length > 0 ? static_cast<std::int64_t>(length) : 0;
  info_.BitRate = frames.MeanKbps > 0 ? frames.MeanKbps : fi.bitrate;
  if (!Restart()) return FailOpen();
  // libmpg123 counts each part of a stream whose rate changes at that part's own rate, and its
  // seeks go by that count: such a stream is measured by decoding it, and seeks decode up to
  // their target.
  decodeToSeek_ = frames.MixedRates;
  if (decodeToSeek_) {
    const std::int64_t counted = SkipFrames(INT64_MAX);
    if (counted < 0 || !Restart()) return FailOpen();
    info_.Frames = counted;
  }
  return true;
}

std::int64_t Mp3Source::SkipFrames(std::int64_t frames) {
  constexpr std::size_t kChunkFrames = 16 * 1152;
  std::vector<std::int16_t> scratch(kChunkFrames * static_cast<std::size_t>(info_.Channels));
  std::int64_t done = 0;
  while (done < frames) {
    bool error = false;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, kChunkFrames));
    const std::size_t n = Read(scratch.data(), want, error);
    if (error) return -1;
    if (n == 0) break;
    done += static_cast<std::int64_t>(n);
  }
  return done;
}

// The start of the stream is reached by opening it afresh, never by a seek. A seek leaves
// libmpg123's synthesis filter where it was: when the encoder's delay reaches past the first
// frame (576 samples per frame at MPEG-2 and 2.5 rates), a seek to the start decodes that frame
// once more, the filter's ring buffer runs one frame out of step with a plain decode, and a few
// samples round one step the other way. Opening afresh gives the plain decode sample for sample.
bool Mp3Source::Restart() {
  readError_ = 0;
  if (!reader_->OpenOn(mh_)) {
    TakeReadError();
    return false;
  }
  if (!index_.empty() && mpg123_set_index(mh_, index_.data(), indexStep_, index_.size()) != MPG123_OK)
    return false;
  long rate = 0;
  int channels = 0, enc = 0;
  const bool same = mpg123_getformat(mh_, &rate, &channels, &enc) == MPG123_OK && rate == info_.Rate &&
                    channels == info_.Channels;
  return !TakeReadError() && same;
}

std::size_t Mp3Source::Read(std::int16_t* dst, std::size_t maxFrames, bool& error) {
  error = false;
  readError_ = 0;
  if (mh_ == nullptr) return 0;
  const std::size_t block = static_cast<std::size_t>(BlockAlign());
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  std::size_t want = maxFrames * block;
  std::size_t got = 0;
  while (got < want) {
    std::size_t done = 0;
    const int r = mpg123_read(mh_, out + got, want - got, &done);
    got += done;
    if (r == MPG123_DONE) break;
    if (r == MPG123_NEW_FORMAT || r == MPG123_OK) {
      if (r == MPG123_OK && done == 0) break;
      continue;
    }
    // Bytes that hold no frame for longer than libmpg123 searches end the stream, as they end
    // its scan: tags, junk or a page after the last frame. Every frame before them was read.
    if (r == MPG123_ERR && mpg123_errcode(mh_) == MPG123_RESYNC_FAIL) break;
    error = true;
    break;
  }
  // A failed read is never the end of the stream, whatever libmpg123 answered after it.
  if (TakeReadError()) error = true;
  // mpg123 hands out whole frames; a stray partial one is dropped.
  return got / block;
}

std::int64_t Mp3Source::Seek(std::int64_t frame) {
  if (mh_ == nullptr) return -1;
  frame = std::clamp<std::int64_t>(frame, 0, info_.Frames);
  if (frame == 0) return Restart() ? 0 : -1;
  if (decodeToSeek_) return Restart() && SkipFrames(frame) == frame ? frame : -1;
  readError_ = 0;
  const int spf = mpg123_spf(mh_);
  if (joinedAfter_ > 0 && spf > 0 && frame / spf >= joinedAfter_ - 1) {
    // In frames beyond the count of the info frame (files joined after it) libmpg123 does not cut
    // a seek to its sample and resumes up to a frame early. From the start of a frame two before
    // the one that holds the target, decoded up to the target, the decoder's state matches a plain
    // decode sample for sample.
    for (off_t f = std::max<off_t>(static_cast<off_t>(frame / spf) - 2, 0); f >= 0; --f) {
      if (mpg123_seek_frame(mh_, f, SEEK_SET) < 0 || TakeReadError()) return -1;
      const off_t at = mpg123_tell(mh_);
      if (at < 0) return -1;
      if (at <= frame) return SkipFrames(frame - at) == frame - at ? frame : -1;
    }
    return -1;
  }
  const off_t pos = mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET);
  return pos < 0 || TakeReadError() ? -1 : static_cast<std::int64_t>(pos);
}

}  // namespace hordel2
