#include "PartReader.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "FdReader.h"

namespace hordel2 {

namespace {
// Frames libmpg123 decodes, without handing them out, before the frame it is asked to seek to
// (MPG123_PREFRAMES).
constexpr std::int64_t kLibPreroll = 2;
// The furthest back a frame's bit reservoir reaches (MPEG-1; 255 bytes in MPEG-2 and 2.5).
constexpr std::int64_t kReservoirBytes = 511;
// The most frames a seek decodes for nothing before its target; beyond, it decodes from the start.
constexpr std::int64_t kSeekReach = 64;
// The most frames a seek decodes from the start to set the synthesis filter's phase.
constexpr std::int64_t kPrefixReach = 8;

// Frames of part p decoded after a seek before its own are the plain decode's: libmpg123's
// preroll and the frames its bit reservoir reaches back to.
std::int64_t SettleFrames(const StreamPart& p) {
  return kLibPreroll + (kReservoirBytes + p.MinBytes - 1) / std::max(p.MinBytes, 1);
}
}  // namespace

PartReader::PartReader(mpg123_handle_struct* mh, const FdReader* input, std::function<bool()> restart,
                       StreamLayout layout)
    : mh_(mh),
      input_(input),
      restart_(std::move(restart)),
      layout_(std::move(layout)),
      ch_(static_cast<std::size_t>(layout_.Channels())) {}

PartReader::~PartReader() = default;

PartResampler* PartReader::ResamplerFor(int rate) {
  std::unique_ptr<PartResampler>& r = resamplers_[rate];
  if (r == nullptr) r = std::make_unique<PartResampler>(rate, layout_.Rate(), layout_.Channels());
  return r->Ready() ? r.get() : nullptr;
}

PartReader::Got PartReader::NextFrame() {
  if (next_ >= layout_.FrameCount()) return Got::End;
  while (heldNum_ < next_) {
    if (ended_) return Got::End;
    off_t num = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    const int r = mpg123_decode_frame(mh_, &num, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) continue;
    // Bytes that hold no frame for longer than libmpg123 searches end the stream, as they end
    // the scan.
    if (r == MPG123_DONE || (r == MPG123_ERR && mpg123_errcode(mh_) == MPG123_RESYNC_FAIL)) {
      ended_ = true;
      return Got::End;
    }
    if (r != MPG123_OK) return Got::Error;
    if (num < next_) continue;
    const std::size_t p = layout_.PartOfFrame(num);
    if (p >= layout_.Parts().size()) {
      ended_ = true;
      return Got::End;
    }
    // A frame gives its samples per frame; any shortfall is silence.
    held_.assign(static_cast<std::size_t>(layout_.Parts()[p].Spf) * ch_, 0);
    if (audio != nullptr) std::memcpy(held_.data(), audio, std::min(bytes, held_.size() * 2));
    heldNum_ = num;
  }
  const int spf = layout_.Parts()[layout_.PartOfFrame(next_)].Spf;
  const auto [begin, end] = layout_.Trim().Kept(next_, spf);
  const auto b = static_cast<std::ptrdiff_t>(begin) * static_cast<std::ptrdiff_t>(ch_);
  const auto e = static_cast<std::ptrdiff_t>(end) * static_cast<std::ptrdiff_t>(ch_);
  // A frame the decoder passed over is silence, so every later sample stays where it belongs.
  if (heldNum_ == next_)
    frame_.assign(held_.begin() + b, held_.begin() + e);
  else
    frame_.assign(static_cast<std::size_t>(e - b), 0);
  ++next_;
  return Got::Frame;
}

bool PartReader::DecodeUpTo(std::int64_t n) {
  while (next_ < n)
    if (NextFrame() != Got::Frame) return false;
  return true;
}

bool PartReader::SeekFrame(std::int64_t m) {
  if (mpg123_seek_frame(mh_, static_cast<off_t>(m), SEEK_SET) < 0) return false;
  heldNum_ = -1;
  next_ = m;
  return true;
}

// libmpg123's synthesis filter rounds one way or another depending on where it stands in its ring
// buffer, modulo 4, and a seek leaves it where it was: it moves one step per 32 samples decoded
// since the stream was opened. A frame of 1,152 or 384 samples moves it by 0 modulo 4, one of 576
// by 2. A seek also clears the decoder's buffers, and libmpg123 decodes the frames of its preroll
// in the format of the frame decoded before: its preroll and its target stay within one part,
// from which a plain decode carries on across the parts after it.
//
// So a seek opens the stream afresh (phase 0), may decode a prefix that sets the phase (frames from
// the start, or a few elsewhere), then has libmpg123 seek to a frame m, shortly before n, where a
// plain decode stands at that same phase, and decodes on to n. Without such a way, it decodes from
// the start.
PartReader::SeekPlan PartReader::PlanSeek(std::int64_t n) const {
  const auto& parts = layout_.Parts();
  const std::size_t target = std::min(layout_.PartOfFrame(n), parts.size() - 1);
  for (std::size_t q = target + 1; q-- > 0;) {
    const StreamPart& part = parts[q];
    if (n - part.FirstFrame > kSeekReach + part.Frames) break;
    if (StaleSecondChannel(q, target)) continue;
    // A plain decode's state is rebuilt within part q before the decode leaves it or reaches n.
    const std::int64_t last = std::min(part.FirstFrame + part.Frames, n) - SettleFrames(part);
    for (std::int64_t m = last; m >= part.FirstFrame + kLibPreroll && n - m <= kSeekReach; --m) {
      SeekPlan plan = PrefixFor(static_cast<int>(layout_.FilterSteps(m - kLibPreroll) % 4), m);
      if (plan.Seek >= 0) return plan;
    }
  }
  return SeekPlan{};
}

// The second channel's state carries over mono frames: a decode that starts in a mono part cannot
// rebuild what a plain decode has there when stereo frames came before it and come again.
bool PartReader::StaleSecondChannel(std::size_t q, std::size_t target) const {
  const auto& parts = layout_.Parts();
  if (parts[q].Channels != 1 || layout_.Channels() != 2) return false;
  auto stereo = [](const StreamPart& p) { return p.Channels == 2; };
  return std::any_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(q), stereo) &&
         std::any_of(parts.begin() + static_cast<std::ptrdiff_t>(q) + 1,
                     parts.begin() + static_cast<std::ptrdiff_t>(target) + 1, stereo);
}

// A prefix that leaves the filter at phase before libmpg123's seek to m, which must then seek for
// real: the last frame decoded lies neither in m's preroll nor just before it.
PartReader::SeekPlan PartReader::PrefixFor(int phase, std::int64_t m) const {
  auto real = [&](std::int64_t lastDecoded) { return lastDecoded < m - kLibPreroll - 1 || lastDecoded >= m; };
  auto steps = [&](std::int64_t from, std::int64_t to) {
    return static_cast<int>((layout_.FilterSteps(to) - layout_.FilterSteps(from)) % 4);
  };
  // Frames from the opening; the opening itself reads frame 0.
  for (std::int64_t a = 0; a <= kPrefixReach && a <= layout_.FrameCount(); ++a)
    if (steps(0, a) == phase && real(std::max<std::int64_t>(a - 1, 0)) && m >= kLibPreroll + 2)
      return SeekPlan{-1, a, m};
  // Or a seek to x, its preroll decoded, and b frames from x.
  for (const StreamPart& part : layout_.Parts())
    for (std::int64_t x = std::max(part.FirstFrame, kLibPreroll + 2);
         x < std::min(part.FirstFrame + 3, part.FirstFrame + part.Frames); ++x)
      for (std::int64_t b = 1; b <= 3 && x + b <= part.FirstFrame + part.Frames; ++b)
        if (steps(x - kLibPreroll, x + b) == phase && real(x + b - 1)) return SeekPlan{x, x + b, m};
  return SeekPlan{};
}

bool PartReader::ToFrame(std::int64_t n) {
  ended_ = false;
  heldNum_ = -1;
  if (!restart_()) return false;
  next_ = 0;
  const SeekPlan plan = n > kPrefixReach ? PlanSeek(n) : SeekPlan{};
  if (plan.Seek < 0) return DecodeUpTo(n);
  if (plan.PrefixAt >= 0 && !SeekFrame(plan.PrefixAt)) return false;
  return DecodeUpTo(plan.PrefixEnd) && SeekFrame(plan.Seek) && DecodeUpTo(n);
}

PartReader::Got PartReader::MakeSegment(std::size_t p, std::int64_t k) {
  const StreamPart& part = layout_.Parts()[p];
  PartResampler* rs = ResamplerFor(part.Rate);
  if (rs == nullptr) return Got::Error;
  const std::int64_t from = rs->RunStart(k), to = rs->RunEnd(k, part.Native);
  if (nativePart_ != p) {
    // Read on from the part before: the decoder stands at this part's first frame.
    nativePart_ = p;
    nativeFrom_ = 0;
    native_.clear();
  }
  auto have = [&] { return nativeFrom_ + static_cast<std::int64_t>(native_.size() / ch_); };
  if (from < nativeFrom_) return Got::Error;
  const std::int64_t drop = std::min(from, have()) - nativeFrom_;
  native_.erase(native_.begin(),
                native_.begin() + static_cast<std::ptrdiff_t>(drop * static_cast<std::int64_t>(ch_)));
  nativeFrom_ += drop;
  while (have() < to) {
    const Got g = NextFrame();
    if (g != Got::Frame) return g;
    if (next_ - 1 < part.FirstFrame) continue;  // a part before, cut to nothing
    if (have() < from) {
      // Only after a seek that landed short of the run's start, which cannot happen.
      return Got::Error;
    }
    native_.insert(native_.end(), frame_.begin(), frame_.end());
  }
  if (!rs->Convert(k, part.Native, native_.data() + (from - nativeFrom_) * static_cast<std::int64_t>(ch_),
                   out_))
    return Got::Error;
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
    return MakeSegment(p, (pos_ - part.OutStart) / rs->SegmentLength());
  }
  // Frames of the parts before that were cut to nothing pass.
  for (;;) {
    const Got g = NextFrame();
    if (g != Got::Frame) return g;
    if (next_ - 1 >= part.FirstFrame && !frame_.empty()) break;
  }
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
      if (g != Got::Frame) break;
      continue;
    }
    const std::size_t n = std::min(have, maxFrames - got);
    std::memcpy(dst + got * ch_, out_.data() + outAt_ * ch_, n * ch_ * sizeof(std::int16_t));
    outAt_ += n;
    got += n;
    pos_ += static_cast<std::int64_t>(n);
  }
  return got;
}

bool PartReader::SeekTo(std::int64_t at) {
  out_.clear();
  outAt_ = 0;
  native_.clear();
  nativePart_ = SIZE_MAX;
  pos_ = at;
  const std::size_t p = layout_.PartAt(at);
  if (p >= layout_.Parts().size()) return true;  // the end: nothing more to read
  const StreamPart& part = layout_.Parts()[p];
  const std::int64_t local = at - part.OutStart;
  if (part.Rate == layout_.Rate()) {
    const auto [frame, offset] = layout_.Locate(p, local);
    if (!ToFrame(frame) || NextFrame() != Got::Frame) return false;
    out_.swap(frame_);
    outAt_ = static_cast<std::size_t>(offset);
    return outAt_ < out_.size() / ch_;
  }
  PartResampler* rs = ResamplerFor(part.Rate);
  if (rs == nullptr) return false;
  const std::int64_t k = local / rs->SegmentLength();
  const std::int64_t from = rs->RunStart(k);
  const auto [frame, offset] = layout_.Locate(p, from);
  if (!ToFrame(frame) || NextFrame() != Got::Frame) return false;
  nativePart_ = p;
  nativeFrom_ = from;
  native_.assign(frame_.begin() + static_cast<std::ptrdiff_t>(offset * static_cast<std::int64_t>(ch_)),
                 frame_.end());
  return MakeSegment(p, k) == Got::Frame;
}

// The target, else the start of its part or of a part before it: the nearest point before the
// target that the decoder reaches. A failed read lands nowhere.
std::int64_t PartReader::Seek(std::int64_t frame) {
  frame = std::clamp<std::int64_t>(frame, 0, layout_.Length());
  if (SeekTo(frame)) return frame;
  for (std::size_t p = std::min(layout_.PartAt(frame), layout_.Parts().size() - 1) + 1; p-- > 0;) {
    if (input_->Error() != 0) return -1;
    const std::int64_t at = layout_.Parts()[p].OutStart;
    if (at < frame && SeekTo(at)) return at;
  }
  return -1;
}

}  // namespace hordel2
