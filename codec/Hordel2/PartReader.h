// Reading and seeking a stream whose rate or frame length changes part-way (two files joined, a
// jingle before a recording), at the highest rate it holds. libmpg123 gives every frame at its own
// rate (only the channel count made the stream's), cut to what a decode from the start keeps
// (StreamLayout); parts at the stream's rate are handed out as they come, the others converted
// segment by segment (PartResampler). Seeks go by frame number, so a seek lands on the samples a
// decode from the start gives there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "PartResampler.h"
#include "StreamLayout.h"

struct mpg123_handle_struct;

namespace hordel2 {

class FdReader;

class PartReader {
 public:
  // mh: open on the stream through input, every rate allowed with the layout's channel count,
  // gapless decoding off. restart reopens it at the start of the stream.
  PartReader(mpg123_handle_struct* mh, const FdReader* input, std::function<bool()> restart,
             StreamLayout layout);
  ~PartReader();
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  const StreamLayout& Layout() const { return layout_; }

  // As Mp3Source::Read and Seek.
  std::size_t Read(std::int16_t* dst, std::size_t maxFrames, bool& error);
  std::int64_t Seek(std::int64_t frame);

 private:
  enum class Got { Frame, End, Error };
  // How a seek reaches a frame: a prefix that sets the synthesis filter's phase (frames from the
  // opening when PrefixAt is -1, else from a seek to PrefixAt) up to PrefixEnd, then libmpg123's
  // seek to Seek. Seek -1: decode from the start.
  struct SeekPlan {
    std::int64_t PrefixAt = -1, PrefixEnd = 0, Seek = -1;
  };
  SeekPlan PlanSeek(std::int64_t n) const;
  SeekPlan PrefixFor(int phase, std::int64_t m) const;
  bool StaleSecondChannel(std::size_t q, std::size_t target) const;
  // The next frame's kept samples into frame_; frames the decoder passed over come as silence.
  Got NextFrame();
  // Makes frame n the next one NextFrame gives, the decoder's state as a plain decode's there.
  bool ToFrame(std::int64_t n);
  bool DecodeUpTo(std::int64_t n);
  bool SeekFrame(std::int64_t m);
  // Lands on sample at of the stream; false when the decoder cannot get there.
  bool SeekTo(std::int64_t at);
  // Fills out_ with what follows pos_: the next frame of a part at the stream's rate, or the
  // converted segment that holds pos_.
  Got Refill();
  // Segment k of part p into out_, from native_ (topped up from the decoder).
  Got MakeSegment(std::size_t p, std::int64_t k);
  PartResampler* ResamplerFor(int rate);

  mpg123_handle_struct* mh_;
  const FdReader* input_;
  std::function<bool()> restart_;
  StreamLayout layout_;
  std::size_t ch_;
  std::map<int, std::unique_ptr<PartResampler>> resamplers_;  // by input rate

  // The decoder: the frame NextFrame gives next, one decoded ahead of it, the last given.
  std::int64_t next_ = 0;
  std::int64_t heldNum_ = -1;
  std::vector<std::int16_t> held_;
  std::vector<std::int16_t> frame_;
  bool ended_ = false;  // the decoder found no more frames

  // A converted part's input: its samples from nativeFrom_ on, for part nativePart_.
  std::vector<std::int16_t> native_;
  std::int64_t nativeFrom_ = 0;
  std::size_t nativePart_ = SIZE_MAX;

  // What Read hands out next: out_ from outAt_ (sample frames), then from pos_ on.
  std::vector<std::int16_t> out_;
  std::size_t outAt_ = 0;
  std::int64_t pos_ = 0;
};

}  // namespace hordel2
