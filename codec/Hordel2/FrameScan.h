// Every audio frame of an MP3 stream, parsed, not decoded: the mean bit rate and the runs of frames
// that share a sample rate, a frame length and a channel count (the parts of a stream whose format
// changes, such as two files joined).
#pragma once

#include <cstdint>
#include <vector>

namespace hordel2 {

// Frames in a row of one sample rate, one count of samples per frame and one channel count.
struct ScannedPart {
  std::int64_t FirstFrame = 0;  // the stream's audio frames counted from 0, the info frame left out
  std::int64_t Frames = 0;
  int Rate = 0;
  int Spf = 0;  // samples per frame
  int Channels = 0;
  int MinBytes = 0;  // the size of its smallest frame
};

struct FrameScan {
  int MeanKbps = 0;  // the mean of the frames' rates, rounded; 0 when there is none
  std::vector<ScannedPart> Parts;
  int ReadError = 0;  // the reason a read failed, else 0
};

// From the start of fd, through a handle of its own.
FrameScan ScanFrames(int fd);

}  // namespace hordel2
