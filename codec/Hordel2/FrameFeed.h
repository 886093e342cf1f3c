// The frames of a scanned MP3 stream decoded by libmpg123 one at a time, handed to it through its
// feeder from the file, so that a decode from anywhere gives the samples of a decode from the
// start.
//
// libmpg123's output for a frame depends on more than the frame: the bit reservoir (the earlier
// frames' bytes it reaches back to), the last granule's overlap, the synthesis filter's history
// and the step its ring buffer stands at (its sums round by it). Rather than rebuild that state
// from wherever a seek lands, the stream is decoded in blocks of frames, each by a fresh decoder
// that is brought into that state as a plain decode has it there: silent frames set the filter's
// step, a silent frame holding the reservoir's bytes fills the reservoir, and the block's two
// frames before it are decoded and dropped. A decode from the start runs block after block the
// same way, so a seek decodes what it decodes, whatever the frames hold.
//
// One state is not brought over: the second channel's across a mono stretch. libmpg123 leaves it
// as the last stereo frame before the stretch left it, and one decoder running from the start
// begins the next stereo frames from there. A block's decoder that meets stereo frames after a
// mono stretch without having decoded the stereo frames before it (the stretch began before the
// block and its two frames before) starts that channel fresh, as a stream with no stereo frame
// before the stretch would: in the first three frames or so of the stereo part the second channel
// differs from one decoder's output, which carries the old state's tail into it, and after them
// a sample here and there differs by one step in either channel. Apart from that, for a
// well-formed stream the blocks join into exactly what one decoder running from the start gives.
//
// The reservoir is kept well-defined: a frame whose data would begin before the bytes the decoder
// holds for it (after a gap of junk, at the start of a stream cut in the middle) is handed over
// silent. libmpg123 silences such a frame at the start of its input; after junk it would reach
// back into the frames before the junk, which a decode that starts after them cannot do.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameScan.h"

struct mpg123_handle_struct;

namespace hordel2 {

class FdReader;

class FrameFeed {
 public:
  // input: the stream's file, alive as long as this. channels: what every frame is decoded to.
  FrameFeed(FdReader* input, std::vector<ScannedFrame> frames, int channels);
  ~FrameFeed();
  FrameFeed(const FrameFeed&) = delete;
  FrameFeed& operator=(const FrameFeed&) = delete;

  const std::vector<ScannedFrame>& Frames() const { return frames_; }
  std::int64_t FrameCount() const { return static_cast<std::int64_t>(frames_.size()); }

  enum class Got { Frame, End, Error };
  // Makes frame n the next one Next gives.
  Got Seek(std::int64_t n);
  // The next frame's samples at its own rate, interleaved, samples per frame times channels;
  // silence where libmpg123 gives none.
  Got Next(std::vector<std::int16_t>& pcm);
  std::int64_t Position() const { return next_; }
  // The system's reason when reading the file failed, else 0.
  int ReadError() const;
  // Lets the decoder go: the next Seek or Next starts a fresh one at its block.
  void Drop();

 private:
  struct Segment {
    std::int64_t First = 0;
    long FreeSize = -1;  // the body bytes of its free-format frames, -1 when it has none
  };
  void Plan();
  std::size_t SegmentOf(std::int64_t n) const;
  // A fresh decoder for the block that starts at frame start, brought into the state of a plain
  // decode there.
  bool StartBlock(std::int64_t start);
  bool Prepare(std::int64_t start);
  bool OpenDecoder(long freeSize);
  // Hands bytes to the decoder and takes one frame's samples into pcm (samples per frame spf).
  bool Decode(const std::uint8_t* bytes, std::size_t size, int spf, std::vector<std::int16_t>* pcm);
  // Frame k's bytes as the decoder gets them: silent where the plan says so.
  bool FrameBytes(std::int64_t k, std::vector<std::uint8_t>& bytes);
  // The last want bytes of the audio data of the frames before k.
  bool ReservoirBefore(std::int64_t k, std::size_t want, std::vector<std::uint8_t>& out);

  FdReader* input_;
  std::vector<ScannedFrame> frames_;
  int channels_;
  // Per frame: the main_data_begin handed over (its own unless kSilent is set), the bytes the
  // reservoir held before it, and the synthesis steps since its segment's start, modulo 16.
  std::vector<std::uint16_t> begin_, reservoir_;
  std::vector<std::uint8_t> phase_;
  // Per frame: the bytes of audio data at the end of the decoder's buffer after it that are the
  // stream's own, in order.
  std::vector<std::uint16_t> depth_;
  std::vector<Segment> segments_;

  mpg123_handle_struct* mh_ = nullptr;
  std::int64_t next_ = 0;       // the frame Next gives
  std::int64_t blockEnd_ = 0;   // the first frame after the decoder's block
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hordel2
