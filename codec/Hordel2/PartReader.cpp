/*
 * Hands out the stream's samples from a cursor pos_. Decoded frames are cut to their kept samples;
 * a part at the stream's rate passes each frame into out_ as it is, while a part at another rate
 * gathers its samples in native_ and converts them segment by segment into out_. Read drains out_
 * and calls Refill when it runs dry. SeekTo empties every buffer and primes them at the target,
 * and Seek falls back to earlier part starts when that fails.
 */
#include "PartReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hordel2 {

// ch_ reads layout_ after the move, which holds because layout_ is declared before ch_.
PartReader::PartReader(std::unique_ptr<FrameFeed> feed, StreamLayout layout)
    : feed_(std::move(feed)), layout_(std::move(layout)), ch_(static_cast<std::size_t>(layout_.Channels())) {}

PartReader::~PartReader() = default;

PartResampler* PartReader::ResamplerFor(int rate) {
  std::unique_ptr<PartResampler>& r = resamplers_[rate];
  // One resampler per input rate, made on first use and kept; one that libsoxr could not create
  // stays in the map and gives nullptr on every call.
  if (r == nullptr) r = std::make_unique<PartResampler>(rate, layout_.Rate(), layout_.Channels());
  return r->Ready() ? r.get() : nullptr;
}

PartReader::Got PartReader::NextFrame() {
  // Taken before Next so frameNum_ is the number of the frame just decoded.
  const std::int64_t n = feed_->Position();
  switch (feed_->Next(decoded_)) {
    case FrameFeed::Got::End:
      return Got::End;
    case FrameFeed::Got::Error:
      return Got::Error;
    case FrameFeed::Got::Frame:
      break;
  }
  const int spf = layout_.Parts()[layout_.PartOfFrame(n)].Spf;
  const auto [begin, end] = layout_.Trim().Kept(n, spf);
  // Sample frames become interleaved indices: stereo with kept range [576, 1152) copies elements
  // 1152 to 2304.
  const auto b = static_cast<std::ptrdiff_t>(begin) * static_cast<std::ptrdiff_t>(ch_);
  const auto e = static_cast<std::ptrdiff_t>(end) * static_cast<std::ptrdiff_t>(ch_);
  frame_.assign(decoded_.begin() + b, decoded_.begin() + e);
  frameNum_ = n;
  return Got::Frame;
}

PartReader::Got PartReader::MakeSegment(std::size_t p, std::int64_t k) {
  const StreamPart& part = layout_.Parts()[p];
  PartResampler* rs = ResamplerFor(part.Rate);
  if (rs == nullptr) return Got::Error;
  // The run is clipped to the part's samples at both ends, so the first and last segments have a
  // short margin.
  const std::int64_t from = rs->RunStart(k), to = rs->RunEnd(k, part.Native);
  if (nativePart_ != p) {
    // Read on from the part before: the decoder stands at this part's first frame.
    nativePart_ = p;
    nativeFrom_ = 0;
    native_.clear();
  }
  auto have = [&] { return nativeFrom_ + static_cast<std::int64_t>(native_.size() / ch_); };
  // Samples already dropped cannot come back without a seek.
  if (from < nativeFrom_) return Got::Error;
  // Drops only what is held before from: holding [1000, 5000) for a run from 3000 drops 2000 and
  // keeps [3000, 5000), so nativeFrom_ becomes 3000.
  const std::int64_t drop = std::min(from, have()) - nativeFrom_;
  native_.erase(native_.begin(),
                native_.begin() + static_cast<std::ptrdiff_t>(drop * static_cast<std::int64_t>(ch_)));
  nativeFrom_ += drop;
  while (have() < to) {
    const Got g = NextFrame();
    if (g != Got::Frame) return g;
    if (frameNum_ < part.FirstFrame) continue;  // a part before, cut to nothing
    // Only after a seek that landed short of the run's start, which cannot happen.
    if (have() < from) return Got::Error;
    native_.insert(native_.end(), frame_.begin(), frame_.end());
  }
  if (!rs->Convert(k, part.Native, native_.data() + (from - nativeFrom_) * static_cast<std::int64_t>(ch_),
                   out_))
    return Got::Error;
  // Where pos_ falls inside segment k; it must lie within what Convert made.
  outAt_ = static_cast<std::size_t>(pos_ - part.OutStart - k * rs->SegmentLength());
  return outAt_ < out_.size() / ch_ ? Got::Frame : Got::Error;
}

PartReader::Got PartReader::Refill() {
  const std::size_t p = layout_.PartAt(pos_);
  if (p >= layout_.Parts().size()) return Got::End;
  const StreamPart& part = layout_.Parts()[p];
  if (part.Rate != layout_.Rate()) {
    PartResampler* rs = ResamplerFor(part.Rate);
    if (rs == nullptr) return Got::Error;
    // The segment that holds pos_: 70000 samples into a part with segments of 65536 gives k = 1.
    return MakeSegment(p, (pos_ - part.OutStart) / rs->SegmentLength());
  }
  // Frames of the parts before that were cut to nothing pass.
  for (;;) {
    const Got g = NextFrame();
    if (g != Got::Frame) return g;
    // Frames the gapless trim cut to nothing are skipped too.
    if (frameNum_ >= part.FirstFrame && !frame_.empty()) break;
  }
  // A swap, not a copy: frame_ takes out_'s old buffer to reuse for the next frame.
  out_.swap(frame_);
  outAt_ = 0;
  return Got::Frame;
}

std::size_t PartReader::Read(std::int16_t* dst, std::size_t maxFrames, bool& error) {
  error = false;
  std::size_t got = 0;
  while (got < maxFrames) {
    const std::size_t have = out_.size() / ch_ - outAt_;
    if (have == 0) {
      const Got g = Refill();
      if (g == Got::Error) error = true;
      // End stops the loop without setting error; got may then be short of maxFrames.
      if (g != Got::Frame) break;
      continue;
    }
    const std::size_t n = std::min(have, maxFrames - got);
    std::memcpy(dst + got * ch_, out_.data() + outAt_ * ch_, n * ch_ * sizeof(std::int16_t));
    outAt_ += n;
    got += n;
    // pos_ counts sample frames, so Position stays where the next Read begins.
    pos_ += static_cast<std::int64_t>(n);
  }
  return got;
}

bool PartReader::SeekTo(std::int64_t at) {
  out_.clear();
  outAt_ = 0;
  native_.clear();
  // No part matches, so the next MakeSegment starts its input afresh.
  nativePart_ = SIZE_MAX;
  pos_ = at;
  const std::size_t p = layout_.PartAt(at);
  if (p >= layout_.Parts().size()) {
    // The end: nothing more to read.
    feed_->Seek(feed_->FrameCount());
    return true;
  }
  const StreamPart& part = layout_.Parts()[p];
  const std::int64_t local = at - part.OutStart;
  if (part.Rate == layout_.Rate()) {
    const auto [frame, offset] = layout_.Locate(p, local);
    if (feed_->Seek(frame) != FrameFeed::Got::Frame || NextFrame() != Got::Frame) return false;
    out_.swap(frame_);
    outAt_ = static_cast<std::size_t>(offset);
    // Seeking to a frame decodes that frame alone; an offset beyond its kept samples counts as a
    // failure.
    return outAt_ < out_.size() / ch_;
  }
  PartResampler* rs = ResamplerFor(part.Rate);
  if (rs == nullptr) return false;
  const std::int64_t k = local / rs->SegmentLength();
  const std::int64_t from = rs->RunStart(k);
  const auto [frame, offset] = layout_.Locate(p, from);
  if (feed_->Seek(frame) != FrameFeed::Got::Frame || NextFrame() != Got::Frame) return false;
  nativePart_ = p;
  // native_ is primed with the rest of the frame from the run's start, so MakeSegment finds from
  // == nativeFrom_ and drops nothing.
  nativeFrom_ = from;
  native_.assign(frame_.begin() + static_cast<std::ptrdiff_t>(offset * static_cast<std::int64_t>(ch_)),
                 frame_.end());
  return MakeSegment(p, k) == Got::Frame;
}

// The target, else the start of its part or of a part before it: the nearest point before the
// target that the decoder reaches. A failed read lands nowhere.
std::int64_t PartReader::Seek(std::int64_t frame) {
  // A target past the end lands at Length, where Read gives nothing.
  frame = std::clamp<std::int64_t>(frame, 0, layout_.Length());
  if (SeekTo(frame)) return frame;
  // Counts p down from the target's part, capped at the last, to 0; a part starting at the target
  // itself was already tried as SeekTo(frame), hence at < frame.
  for (std::size_t p = std::min(layout_.PartAt(frame), layout_.Parts().size() - 1) + 1; p-- > 0;) {
    if (feed_->ReadError() != 0) return -1;
    const std::int64_t at = layout_.Parts()[p].OutStart;
    if (at < frame && SeekTo(at)) return at;
  }
  return -1;
}

}  // namespace hordel2
