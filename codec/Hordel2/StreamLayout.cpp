/*
 * Splits a scanned MP3 frame list into parts of one rate, frame length and channel count, and maps
 * sample positions to frames without decoding. AudioFrames filters the scan first. The constructor
 * then builds the parts, measures each by the samples a GaplessTrim lets through, lays them end to
 * end at the highest part rate, and picks the format. PartAt, PartOfFrame and Locate turn a stream
 * sample into a part, a frame and an offset by binary search over what the constructor fixed.
 */
#include "StreamLayout.h"

#include <algorithm>

#include "MpegHeader.h"

namespace hordel2 {

namespace {
// The samples libmpg123's synthesis lags behind the encoder's input: the gapless cut adds them.
constexpr std::int64_t kDecoderDelay = 529;

// Frames of one part: the same rate, frame length and channel count.
bool SameKind(const ScannedFrame& a, const ScannedFrame& b) {
  const MpegHeader x{a.Header}, y{b.Header};
  return x.Rate() == y.Rate() && x.Spf() == y.Spf() && x.Channels() == y.Channels();
}
}  // namespace

GaplessTrim GaplessTrim::Of(std::int64_t counted, long delay, long padding, int firstSpf) {
  GaplessTrim t;
  // With no count or no frame length the default trim comes back, with Counted 0, and Kept then
  // keeps every frame whole.
  if (counted <= 0 || firstSpf <= 0) return t;
  // An info frame that counts the frames but states no delay and padding: the decoder's own delay
  // is cut all the same.
  delay = std::max(delay, 0L);
  padding = std::max(padding, 0L);
  const std::int64_t spf = firstSpf;
  // Both cuts are absolute sample positions shifted by the decoder's delay: counted 100, delay
  // 576, padding 1000 and spf 1152 give begin 1105 (frame 0, offset 1105) and end 114729 (frame
  // 99, offset 681).
  const std::int64_t begin = delay + kDecoderDelay;
  const std::int64_t end = counted * spf - padding + kDecoderDelay;
  t.Counted = counted;
  t.FirstFrame = begin / spf;
  t.FirstOff = begin % spf;
  // When the padding exceeds all counted samples plus the decoder delay, LastFrame stays -1 and no
  // tail is cut.
  if (end > 0) {
    t.LastFrame = end / spf;
    t.LastOff = end % spf;
  }
  return t;
}

// The end is cut first, then the start: a frame may lose both.
std::pair<std::int64_t, std::int64_t> GaplessTrim::Kept(std::int64_t n, int spf) const {
  if (Counted <= 0 || n >= Counted) return {0, spf};
  std::int64_t end = spf;
  // Frames after LastFrame but before Counted keep nothing, and LastFrame keeps up to LastOff, so
  // in the example frame 99 keeps [0, 681).
  if (LastFrame >= 0 && n >= LastFrame) end = n == LastFrame ? std::min<std::int64_t>(spf, LastOff) : 0;
  if (n < FirstFrame) return {0, 0};
  // Clamping begin to end gives an empty range when one frame holds both cuts: FirstOff 1105 and
  // LastOff 600 in frame 0 give {600, 600}.
  const std::int64_t begin = n == FirstFrame ? std::min(FirstOff, end) : 0;
  return {begin, end};
}

std::vector<ScannedFrame> StreamLayout::AudioFrames(std::vector<ScannedFrame> frames) {
  std::vector<bool> carries(frames.size(), false);
  bool any = false;
  // Each run of same-kind neighbours carries audio if any two frames in it lie back to back in the
  // file (Pos plus Size equals the next Pos), and every frame of the run gets that flag.
  for (std::size_t first = 0, end = 0; first < frames.size(); first = end) {
    bool two = false;
    for (end = first + 1; end < frames.size() && SameKind(frames[end], frames[first]); ++end)
      two = two || frames[end].Pos == frames[end - 1].Pos + frames[end - 1].Size;
    std::fill(carries.begin() + static_cast<std::ptrdiff_t>(first),
              carries.begin() + static_cast<std::ptrdiff_t>(end), two);
    any = any || two;
  }
  // With no carrying run the input comes back unchanged, so a lone frame still makes a stream.
  if (!any) return frames;
  // Compacts in place and keeps the order. Dropping a run between two runs of one kind makes them
  // neighbours, and the constructor then joins them into one part.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < frames.size(); ++k)
    if (carries[k]) frames[kept++] = frames[k];
  frames.resize(kept);
  return frames;
}

StreamLayout::StreamLayout(const std::vector<ScannedFrame>& frames, const GaplessTrim& trim) : trim_(trim) {
  for (std::size_t k = 0; k < frames.size(); ++k) {
    if (k == 0 || !SameKind(frames[k], frames[k - 1])) {
      const MpegHeader h{frames[k].Header};
      StreamPart p;
      p.FirstFrame = static_cast<std::int64_t>(k);
      p.Rate = h.Rate();
      p.Spf = h.Spf();
      p.Channels = h.Channels();
      parts_.push_back(p);
    }
    ++parts_.back().Frames;
  }
  frames_ = static_cast<std::int64_t>(frames.size());
  for (const StreamPart& p : parts_) {
    rate_ = std::max(rate_, p.Rate);
    channels_ = std::max(channels_, p.Channels);
  }
  // Runs after rate_ is final, because Out depends on it. OutStart is the running sum, so the
  // parts lie back to back on the output timeline.
  for (StreamPart& p : parts_) {
    p.Native = KeptBefore(p, p.FirstFrame + p.Frames);
    p.OutStart = length_;
    p.Out = p.Rate == rate_ ? p.Native : OutLength(p.Native, p.Rate, rate_);
    length_ += p.Out;
  }
  // ChooseFormat reads the parts, rate_ and channels_, so it runs last.
  ChooseFormat(frames);
}

void StreamLayout::ChooseFormat(const std::vector<ScannedFrame>& frames) {
  if (parts_.empty()) return;
  // The longest part of the given rate (0: any) and channels.
  auto longest = [&](int rate, int channels) {
    const StreamPart* best = nullptr;
    for (const StreamPart& p : parts_)
      if ((rate == 0 || p.Rate == rate) && (channels == 0 || p.Channels == channels) &&
          (best == nullptr || p.Frames > best->Frames))
        best = &p;
    return best;
  };
  const StreamPart* main = longest(rate_, 0);
  if (main == nullptr) main = &parts_[0];
  const MpegHeader h{frames[static_cast<std::size_t>(main->FirstFrame)].Header};
  format_.MpegVersion = h.Version();
  format_.Layer = h.Layer();
  format_.Crc = h.Crc();
  format_.Copyright = h.Copyright();
  format_.Original = h.Original();
  format_.ChannelMode = 3;
  // When some part has two channels, the mode comes from the main part if it is stereo, or else
  // from the longest two-channel part.
  if (channels_ == 2) {
    const StreamPart* stereo = main->Channels == 2 ? main : longest(0, 2);
    if (stereo == nullptr) stereo = main;
    format_.ChannelMode = MpegHeader{frames[static_cast<std::size_t>(stereo->FirstFrame)].Header}.Mode();
    if (format_.ChannelMode == 3) format_.ChannelMode = 0;
  }
}

std::int64_t StreamLayout::OutLength(std::int64_t native, int inRate, int outRate) {
  // Rounds half up: 1000 samples from 32000 to 44100 give (44100000 + 16000) / 32000 = 1378.
  return (native * outRate + inRate / 2) / inRate;
}

std::size_t StreamLayout::PartAt(std::int64_t out) const {
  // Needs the parts in OutStart order. The first part that ends past out holds it, a part with Out
  // 0 is passed over, and past Length() the result is parts_.size().
  const auto it = std::partition_point(parts_.begin(), parts_.end(),
                                       [&](const StreamPart& p) { return p.OutStart + p.Out <= out; });
  return static_cast<std::size_t>(it - parts_.begin());
}

std::size_t StreamLayout::PartOfFrame(std::int64_t n) const {
  const auto it = std::partition_point(parts_.begin(), parts_.end(),
                                       [&](const StreamPart& p) { return p.FirstFrame + p.Frames <= n; });
  return static_cast<std::size_t>(it - parts_.begin());
}

// Only frames up to the one where the start's cut ends, and from the one where the end's cut
// starts up to the count, lose samples: a few frames each, whatever the stream's length.
std::int64_t StreamLayout::KeptBefore(const StreamPart& p, std::int64_t n) const {
  std::int64_t kept = (n - p.FirstFrame) * p.Spf;
  if (trim_.Counted <= 0) return kept;
  auto lost = [&](std::int64_t m) {
    const auto [b, e] = trim_.Kept(m, p.Spf);
    return p.Spf - (e - b);
  };
  // Head frames are those before FirstFrame, which keep nothing, and FirstFrame itself. Frames
  // from FirstFrame + 1 up to LastFrame lose nothing, so the loops skip them.
  const std::int64_t headEnd = std::min({n, trim_.FirstFrame + 1, trim_.Counted});
  for (std::int64_t m = p.FirstFrame; m < headEnd; ++m) kept -= lost(m);
  if (trim_.LastFrame >= 0) {
    const std::int64_t tailEnd = std::min(n, trim_.Counted);
    // Starting past FirstFrame keeps a frame that is both first and last from being counted twice.
    // With the example trim, frames 0 to 99 keep 115200 - 1105 - 471 = 113624.
    for (std::int64_t m = std::max({p.FirstFrame, trim_.LastFrame, trim_.FirstFrame + 1}); m < tailEnd; ++m)
      kept -= lost(m);
  }
  return kept;
}

std::pair<std::int64_t, std::int64_t> StreamLayout::Locate(std::size_t p, std::int64_t s) const {
  const StreamPart& part = parts_[p];
  std::int64_t lo = part.FirstFrame, hi = part.FirstFrame + part.Frames;
  while (lo < hi) {
    // Taking the upper middle always moves lo. The search finds the last frame whose kept-before
    // count is at most s, which skips frames that keep nothing.
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (KeptBefore(part, mid) <= s)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The offset counts within the frame's kept samples, not from the frame's first sample.
  return {lo, s - KeptBefore(part, lo)};
}

}  // namespace hordel2
