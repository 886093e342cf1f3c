// One MP3 stream decoded by libmpg123 to 16-bit PCM at the stream's own rate and channel count,
// gapless (the encoder delay and padding that the file states are removed), with an exact length
// and sample-exact seeking from a full frame index. A stream whose rate or frame length changes
// part-way is read at the highest rate it holds and the most channels (PartReader). Reads through
// a descriptor the caller owns.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FdReader.h"

struct mpg123_handle_struct;

namespace hordel2 {

struct FrameScan;
struct GaplessTrim;
class PartReader;

struct StreamInfo {
  int Rate = 0;
  int Channels = 0;
  int MpegVersion = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int Layer = 0;
  int BitRate = 0;      // kbit/s: the mean of the audio frames' rates
  int ChannelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  bool Crc = false, Copyright = false, Original = false;
  std::int64_t Frames = 0;  // sample frames of the whole stream
};

class Mp3Source {
 public:
  Mp3Source();
  ~Mp3Source();
  Mp3Source(const Mp3Source&) = delete;
  Mp3Source& operator=(const Mp3Source&) = delete;

  // Opens the stream on fd (not closed here), reads its first frame and scans it for its length.
  bool Open(int fd);
  void Close();
  bool IsOpen() const { return mh_ != nullptr; }
  const StreamInfo& Info() const { return info_; }
  int BlockAlign() const { return 2 * info_.Channels; }

  // Up to maxFrames frames into dst; fewer only at the end. error is set when decoding stopped
  // early for another reason than the end of the stream.
  std::size_t Read(std::int16_t* dst, std::size_t maxFrames, bool& error);
  // Moves to frame (clamped to the stream); returns the frame where reading resumes: frame, or
  // the nearest before it that the decoder can reach; -1 when it reaches none. Reading on gives
  // the samples a decode from the opening of the file gives there.
  std::int64_t Seek(std::int64_t frame);
  // The system's reason (errno) when the last Open, Read or Seek failed because the file could
  // not be read, else 0.
  int ReadError() const { return readError_; }

 private:
  bool Restart();
  void OpenParts(const FrameScan& frames, const GaplessTrim& trim);
  // Reads and drops up to frames sample frames; the count read, or -1 on failure.
  std::int64_t SkipFrames(std::int64_t frames);
  // Takes the reader's failure, if any, as the stream's; true when there was one.
  bool TakeReadError();
  bool FailOpen();

  mpg123_handle_struct* mh_ = nullptr;
  std::unique_ptr<FdReader> reader_;  // the stream's input, alive while mh_ is open
  StreamInfo info_;
  std::vector<off_t> index_;  // file offset of every frame from the scan
  off_t indexStep_ = 0;
  bool gapless_ = true;                // off for a stream whose info frame cannot be believed
  std::unique_ptr<PartReader> parts_;  // the rate or the frame length changes within the stream
  off_t joinedAfter_ = 0;              // the info frame's count of frames, when more frames follow them
  bool ended_ = false;                 // junk ended the stream: later reads give nothing until a seek
  int readError_ = 0;
};

}  // namespace hordel2
