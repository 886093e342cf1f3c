#include "FrameScan.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>

#include "FdReader.h"

namespace hordel2 {

namespace {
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
}  // namespace

// Without gapless decoding, which would pass over the frames inside the encoder's delay unread;
// the info frame carries no audio and is not among them. The decoder's own handle finds the same
// frames: it parses them alike.
FrameScan ScanFrames(int fd) {
  FrameScan scan;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return scan;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_SEEKABLE, 0.0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  std::int64_t sum = 0, frames = 0;
  const auto reader = std::make_unique<FdReader>(fd);
  if (reader->OpenOn(mh)) {
    for (;;) {
      const int r = mpg123_framebyframe_next(mh);
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
      mpg123_frameinfo fi{};
      if (mpg123_info(mh, &fi) != MPG123_OK) break;
      const int rate = static_cast<int>(fi.rate), spf = mpg123_spf(mh);
      const int channels = fi.mode == MPG123_M_MONO ? 1 : 2;
      if (scan.Parts.empty() || scan.Parts.back().Rate != rate || scan.Parts.back().Spf != spf ||
          scan.Parts.back().Channels != channels)
        scan.Parts.push_back(ScannedPart{frames, 0, rate, spf, channels, fi.framesize});
      ScannedPart& part = scan.Parts.back();
      ++part.Frames;
      part.MinBytes = std::min(part.MinBytes, fi.framesize);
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

}  // namespace hordel2
