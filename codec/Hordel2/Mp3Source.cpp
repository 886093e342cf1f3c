#include "Mp3Source.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <utility>

#include "FrameFeed.h"
#include "FrameScan.h"
#include "MpegHeader.h"
#include "PartReader.h"

namespace hordel2 {

namespace {
void InitMpg123Once() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// The shortest frame MPEG audio has: layer III at 8 kbit/s and 24 kHz.
constexpr std::int64_t kSmallestFrameBytes = 24;

// True when the count of frames an info frame states is more than the file could hold.
bool CountBeyondFile(std::int64_t count, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return count > st.st_size / kSmallestFrameBytes + 1;
}
}  // namespace

Mp3Source::Mp3Source() = default;
Mp3Source::~Mp3Source() { Close(); }

void Mp3Source::Close() {
  parts_.reset();
  reader_.reset();
  info_ = StreamInfo{};
  resumeAt_ = -1;
}

bool Mp3Source::TakeReadError() {
  if (reader_ != nullptr && reader_->Error() != 0) readError_ = reader_->Error();
  return readError_ != 0;
}

// Memory the system refuses is a failure like a read the disk refuses, with its reason: the
// stream is left closed, or where it was before the call that failed.
bool Mp3Source::Open(int fd) {
  try {
    return OpenStream(fd);
  } catch (const std::bad_alloc&) {
    Close();
    readError_ = ENOMEM;
    return false;
  }
}

bool Mp3Source::OpenStream(int fd) {
  Close();
  readError_ = 0;
  InitMpg123Once();
  FrameScan scan = ScanFrames(fd);
  readError_ = scan.ReadError;
  if (readError_ != 0 || scan.Frames.empty()) return false;
  // Frames that carry no audio are no part of the stream: never decoded, counted or timed.
  scan.Frames = StreamLayout::AudioFrames(std::move(scan.Frames));
  // An info frame that counts more frames than the file could hold is damaged, and so are the
  // delay and padding it states: such a stream is decoded whole, as if it had no info frame.
  const bool believed = !CountBeyondFile(scan.InfoFrames, fd);
  const GaplessTrim trim =
      believed ? GaplessTrim::Of(scan.InfoFrames, scan.EncDelay, scan.EncPadding,
                                 MpegHeader{scan.Frames[0].Header}.Spf())
               : GaplessTrim{};
  StreamLayout layout(scan.Frames, trim);
  if (layout.Rate() <= 0 || layout.Channels() < 1 || layout.Channels() > 2) return false;
  info_.Rate = layout.Rate();
  info_.Channels = layout.Channels();
  info_.Frames = layout.Length();
  info_.Format = layout.Format();
  // The bit rate stated is the audio frames' own, whatever the first frame or an info frame says:
  // a variable rate needs no info frame, and a free-format frame states none.
  info_.BitRate = StreamKbps(scan.Frames);
  reader_ = std::make_unique<FdReader>(fd);
  auto feed = std::make_unique<FrameFeed>(reader_.get(), std::move(scan.Frames), info_.Channels);
  parts_ = std::make_unique<PartReader>(std::move(feed), std::move(layout));
  return true;
}

std::size_t Mp3Source::Read(std::int16_t* dst, std::size_t maxFrames, bool& error) {
  error = false;
  readError_ = 0;
  if (parts_ == nullptr) return 0;
  reader_->ClearError();
  const std::int64_t at = resumeAt_ >= 0 ? resumeAt_ : parts_->Position();
  try {
    // After a read that ran out of memory, its samples come again.
    if (resumeAt_ >= 0 && parts_->Seek(resumeAt_) != resumeAt_) {
      TakeReadError();
      error = true;
      return 0;
    }
    resumeAt_ = -1;
    const std::size_t n = parts_->Read(dst, maxFrames, error);
    // A failed read is never the end of the stream.
    if (TakeReadError()) error = true;
    return n;
  } catch (const std::bad_alloc&) {
    parts_->Reset();
    resumeAt_ = at;
    readError_ = ENOMEM;
    error = true;
    return 0;
  }
}

// A seek lands at its target, else at the nearest point before it that the decoder reaches;
// -1 only where it reaches none.
std::int64_t Mp3Source::Seek(std::int64_t frame) {
  if (parts_ == nullptr) return -1;
  readError_ = 0;
  reader_->ClearError();
  resumeAt_ = -1;
  try {
    const std::int64_t at = parts_->Seek(frame);
    return TakeReadError() ? -1 : at;
  } catch (const std::bad_alloc&) {
    parts_->Reset();
    readError_ = ENOMEM;
    return -1;
  }
}

}  // namespace hordel2
