#include "Mp3Source.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "FrameScan.h"
#include "PartReader.h"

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
}  // namespace

Mp3Source::Mp3Source() = default;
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
  parts_.reset();
  joinedAfter_ = 0;
  ended_ = false;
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
  long encDelay = -1, encPadding = -1;
  mpg123_getstate(mh_, MPG123_ENC_DELAY, &encDelay, nullptr);
  mpg123_getstate(mh_, MPG123_ENC_PADDING, &encPadding, nullptr);
  const bool uniform = frames.Parts.size() <= 1;
  const int scanned = mpg123_scan(mh_);
  if (gapless_ && uniform) mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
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
  if (!uniform)
    OpenParts(frames, gapless_ ? GaplessTrim::Of(infoFrames, encDelay, encPadding, frames.Parts[0].Spf)
                               : GaplessTrim{});
  return Restart() ? true : FailOpen();
}

// libmpg123 counts a stream's samples and seeks in them as if every frame were as long as the
// current one and at its rate: where the rate or the frame length changes, the stream is laid out
// by its frames instead (PartReader), at the highest rate it holds, every frame decoded at its own
// rate and with the stream's channel count.
void Mp3Source::OpenParts(const FrameScan& frames, const GaplessTrim& trim) {
  StreamLayout layout(frames.Parts, trim);
  info_.Rate = layout.Rate();
  info_.Channels = layout.Channels();
  info_.Frames = layout.Length();
  mpg123_format_none(mh_);
  const long* rates = nullptr;
  std::size_t nRates = 0;
  mpg123_rates(&rates, &nRates);
  for (std::size_t i = 0; i < nRates; ++i)
    mpg123_format(mh_, rates[i], info_.Channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The preroll PartReader counts on, whatever the layer.
  mpg123_param(mh_, MPG123_PREFRAMES, 2, 0.0);
  parts_ = std::make_unique<PartReader>(
      mh_, reader_.get(), [this] { return Restart(); }, std::move(layout));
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
  ended_ = false;
  if (!reader_->OpenOn(mh_)) {
    TakeReadError();
    return false;
  }
  if (!index_.empty() && mpg123_set_index(mh_, index_.data(), indexStep_, index_.size()) != MPG123_OK)
    return false;
  long rate = 0;
  int channels = 0, enc = 0;
  // A stream of parts starts at its first part's rate.
  const bool same = mpg123_getformat(mh_, &rate, &channels, &enc) == MPG123_OK &&
                    (rate == info_.Rate || parts_ != nullptr) && channels == info_.Channels;
  return !TakeReadError() && same;
}

std::size_t Mp3Source::Read(std::int16_t* dst, std::size_t maxFrames, bool& error) {
  error = false;
  readError_ = 0;
  if (mh_ == nullptr || ended_) return 0;
  if (parts_ != nullptr) {
    const std::size_t n = parts_->Read(dst, maxFrames, error);
    if (TakeReadError()) error = true;
    return n;
  }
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
    // its scan: tags, junk or a page after the last frame. Every frame before them was read, and
    // the next read gives nothing, though libmpg123 would search on past them.
    if (r == MPG123_ERR && mpg123_errcode(mh_) == MPG123_RESYNC_FAIL) {
      ended_ = true;
      break;
    }
    error = true;
    break;
  }
  // A failed read is never the end of the stream, whatever libmpg123 answered after it.
  if (TakeReadError()) error = true;
  // mpg123 hands out whole frames; a stray partial one is dropped.
  return got / block;
}

// A seek lands at its target, else at the nearest point before it that the decoder reaches;
// -1 only where it reaches none.
std::int64_t Mp3Source::Seek(std::int64_t frame) {
  if (mh_ == nullptr) return -1;
  frame = std::clamp<std::int64_t>(frame, 0, info_.Frames);
  readError_ = 0;
  if (parts_ != nullptr) {
    const std::int64_t at = parts_->Seek(frame);
    return TakeReadError() ? -1 : at;
  }
  if (frame == 0) return Restart() ? 0 : -1;
  ended_ = false;
  const int spf = mpg123_spf(mh_);
  if (joinedAfter_ > 0 && spf > 0 && frame / spf >= joinedAfter_ - 1) {
    // In frames beyond the count of the info frame (files joined after it) libmpg123 does not cut
    // a seek to its sample and resumes up to a frame early. From the start of a frame two before
    // the one that holds the target, decoded up to the target, the decoder's state matches a plain
    // decode sample for sample.
    for (off_t f = std::max<off_t>(static_cast<off_t>(frame / spf) - 2, 0); f >= 0; --f) {
      if (mpg123_seek_frame(mh_, f, SEEK_SET) < 0 || TakeReadError()) break;
      const off_t at = mpg123_tell(mh_);
      if (at < 0) break;
      if (at <= frame) {
        const std::int64_t skipped = SkipFrames(frame - at);
        return skipped < 0 ? -1 : at + skipped;
      }
    }
  } else {
    const off_t pos = mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET);
    if (pos >= 0 && !TakeReadError()) return static_cast<std::int64_t>(pos);
  }
  if (TakeReadError()) return -1;
  // libmpg123 finds no way there: the stream decoded from its start, as far as it goes.
  if (!Restart()) return -1;
  const std::int64_t skipped = SkipFrames(frame);
  return skipped < 0 || TakeReadError() ? -1 : skipped;
}

}  // namespace hordel2
