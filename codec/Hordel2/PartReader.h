// Reading and seeking an MP3 stream at the rate and with the channels it plays at (StreamLayout):
// frames decoded one at a time (FrameFeed), cut to what a decode from the start keeps; parts at
// the stream's rate are handed out as they come, the others converted segment by segment
// (PartResampler). A seek decodes what a decode from the start decodes on its way there, so it
// lands on the samples that decode gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "FrameFeed.h"
#include "PartResampler.h"
#include "StreamLayout.h"

namespace hordel2 {

class PartReader {
 public:
  PartReader(std::unique_ptr<FrameFeed> feed, StreamLayout layout);
  ~PartReader();
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  const StreamLayout& Layout() const { return layout_; }

  // As Mp3Source::Read and Seek.
  std::size_t Read(std::int16_t* dst, std::size_t maxFrames, bool& error);
  std::int64_t Seek(std::int64_t frame);
  // The sample the next Read starts at.
  std::int64_t Position() const { return pos_; }
  // Forgets the decoder's state (after a call that stopped part-way): a Seek must follow.
  void Reset() { feed_->Drop(); }

 private:
  enum class Got { Frame, End, Error };
  // The next frame's kept samples into frame_.
  Got NextFrame();
  // Lands on sample at of the stream; false when the decoder cannot get there.
  bool SeekTo(std::int64_t at);
  // Fills out_ with what follows pos_: the next frame of a part at the stream's rate, or the
  // converted segment that holds pos_.
  Got Refill();
  // Segment k of part p into out_, from native_ (topped up from the decoder).
  Got MakeSegment(std::size_t p, std::int64_t k);
  PartResampler* ResamplerFor(int rate);

  std::unique_ptr<FrameFeed> feed_;
  StreamLayout layout_;
  std::size_t ch_;
  std::map<int, std::unique_ptr<PartResampler>> resamplers_;  // by input rate

  std::vector<std::int16_t> decoded_;  // the last frame decoded, whole
  std::vector<std::int16_t> frame_;    // its kept samples
  std::int64_t frameNum_ = -1;         // its number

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
