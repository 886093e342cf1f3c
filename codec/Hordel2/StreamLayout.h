// Where the samples of an MP3 stream lie, worked out from its frame scan alone: the runs of frames
// that share a rate, a frame length and a channel count (its parts: files joined, a jingle before
// a recording), which samples of each frame a decode keeps (the encoder's delay and padding cut
// off), each part's length at its own rate and at the stream's. Plain arithmetic: nothing here
// decodes.
//
// A part carries audio when two of its frames follow one another in the file. One that does not
// (a frame alone in junk or in a cut, a header that happens to stand in junk, or one frame between
// runs of another kind, touching both) is not audio: while any part carries audio, the frames of
// the others are left out of the stream (AudioFrames), so they are never decoded and add no
// samples, no length and no bit rate. A frame alone in junk among frames of its own kind is one of
// their part, and stays. The stream plays at the highest rate and with the most channels of the
// parts left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "FrameScan.h"

namespace hordel2 {

// The cut libmpg123's gapless decoding makes, by frame number, where an info frame states the
// encoder's delay and padding: the delay (and the decoder's own 529 samples) off the start, the
// padding off the end of the frames the info frame counts. Frames after those (files joined to the
// first) are kept whole.
struct GaplessTrim {
  std::int64_t Counted = 0;  // frames the info frame counts; 0: nothing is cut
  std::int64_t FirstFrame = 0, FirstOff = 0;
  std::int64_t LastFrame = -1, LastOff = 0;

  // From the info frame's count (0 when there is none), delay and padding (negative when not
  // stated) and the samples of the first frame.
  static GaplessTrim Of(std::int64_t counted, long delay, long padding, int firstSpf);
  // The samples [first, second) of frame n, of spf samples, that a decode from the start keeps.
  std::pair<std::int64_t, std::int64_t> Kept(std::int64_t n, int spf) const;
};

struct StreamPart {
  std::int64_t FirstFrame = 0, Frames = 0;
  int Rate = 0, Spf = 0, Channels = 0;
  std::int64_t Native = 0;    // samples kept at its own rate
  std::int64_t OutStart = 0;  // its first sample at the stream's rate
  std::int64_t Out = 0;       // its samples at the stream's rate
};

// What the stream's record states: the part it plays at the rate of, and with its channels.
struct StreamFormat {
  int MpegVersion = 0, Layer = 0;  // of a part at the stream's rate
  int ChannelMode = 0;             // 3 (mono) for one channel, else a two-channel part's mode
  bool Crc = false, Copyright = false, Original = false;
};

class StreamLayout {
 public:
  StreamLayout() = default;
  // frames: the stream's audio frames, as AudioFrames leaves them; the trim counts among them.
  StreamLayout(const std::vector<ScannedFrame>& frames, const GaplessTrim& trim);

  // The frames of the parts that carry audio, in order; all of them when no part does (a stream
  // of one frame).
  static std::vector<ScannedFrame> AudioFrames(std::vector<ScannedFrame> frames);

  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  const StreamFormat& Format() const { return format_; }
  std::int64_t Length() const { return length_; }      // sample frames at the stream's rate
  std::int64_t FrameCount() const { return frames_; }  // MPEG frames
  const std::vector<StreamPart>& Parts() const { return parts_; }
  const GaplessTrim& Trim() const { return trim_; }

  // The part that holds sample out of the stream; Parts().size() at the end.
  std::size_t PartAt(std::int64_t out) const;
  // The part frame n belongs to; Parts().size() past the last.
  std::size_t PartOfFrame(std::int64_t n) const;
  // In part p: the frame that holds its sample s (at the part's rate) and s's place among the
  // samples kept of that frame. At the part's end: the frame after its last, 0.
  std::pair<std::int64_t, std::int64_t> Locate(std::size_t p, std::int64_t s) const;

  // A part's length at outRate: the samples that start before its end, to the nearest.
  static std::int64_t OutLength(std::int64_t native, int inRate, int outRate);

 private:
  // The samples part p keeps of its frames before frame n.
  std::int64_t KeptBefore(const StreamPart& p, std::int64_t n) const;
  void ChooseFormat(const std::vector<ScannedFrame>& frames);

  std::vector<StreamPart> parts_;
  GaplessTrim trim_;
  StreamFormat format_;
  int rate_ = 0, channels_ = 0;
  std::int64_t length_ = 0, frames_ = 0;
};

}  // namespace hordel2
