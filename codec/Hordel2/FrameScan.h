// Every audio frame of an MP3 stream as libmpg123's parser finds it, parsed, not decoded: where it
// lies, its header, how far back its bit reservoir reaches, and the encoder's info frame. A
// free-format part after another one of a different frame size is found by a parser of its own,
// told the size: libmpg123 keeps the first free-format size it met.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace hordel2 {

struct ScannedFrame {
  off_t Pos = 0;              // the header's offset in the file
  std::uint32_t Header = 0;
  std::uint16_t Size = 0;     // the header included
  std::uint16_t DataBegin = 0;  // main_data_begin: how many bytes back its audio data starts (layer III)
  // An encoder's info frame past the stream's start (files joined): decoded as the silent frame it
  // is, but no audio in the bit rate.
  bool Info = false;
};

struct FrameScan {
  std::vector<ScannedFrame> Frames;  // the info frame left out
  // The encoder's info frame: the frames it counts (0 without one), its delay and padding (-1 when
  // not stated).
  std::int64_t InfoFrames = 0;
  long EncDelay = -1, EncPadding = -1;
  int ReadError = 0;  // the reason a read failed, else 0
};

// From the start of fd.
FrameScan ScanFrames(int fd);

// The bit rate of frames in kbit/s, rounded: their bytes x 8 over the time they last, so that a
// frame counts by its duration (a 16 kHz frame lasts longer than a 44.1 kHz one) and a free-format
// frame by its size. Info frames are left out. 0 for no frames.
int StreamKbps(const std::vector<ScannedFrame>& frames);

}  // namespace hordel2
