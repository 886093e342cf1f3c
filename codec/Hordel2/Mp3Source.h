// One MP3 stream decoded by libmpg123 to 16-bit PCM, gapless (the encoder delay and padding that
// the file states are removed), with an exact length and sample-exact seeking. The stream plays at
// the highest rate and with the most channels of its parts that carry audio (StreamLayout); every
// frame is decoded at its own rate and the other parts converted (PartReader). Reads through a
// descriptor the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FdReader.h"
#include "StreamLayout.h"

namespace hordel2 {

class PartReader;

struct StreamInfo {
  int Rate = 0;
  int Channels = 0;
  StreamFormat Format;      // the version, layer and mode of a part it plays as
  int BitRate = 0;          // kbit/s: the audio frames' bytes x 8 over the time they last
  std::int64_t Frames = 0;  // sample frames of the whole stream
};

class Mp3Source {
 public:
  Mp3Source();
  ~Mp3Source();
  Mp3Source(const Mp3Source&) = delete;
  Mp3Source& operator=(const Mp3Source&) = delete;

  // Opens the stream on fd (not closed here): one scan of its frames lays it out.
  bool Open(int fd);
  void Close();
  bool IsOpen() const { return parts_ != nullptr; }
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
  // not be read or memory ran out (ENOMEM), else 0.
  int ReadError() const { return readError_; }

 private:
  bool OpenStream(int fd);
  // Takes the reader's failure, if any, as the stream's; true when there was one.
  bool TakeReadError();

  std::unique_ptr<FdReader> reader_;  // the stream's input, alive while parts_ is
  std::unique_ptr<PartReader> parts_;
  StreamInfo info_;
  int readError_ = 0;
  // Where the next Read starts again after one that ran out of memory, else -1.
  std::int64_t resumeAt_ = -1;
};

}  // namespace hordel2
