#include "FrameFeed.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "FdReader.h"
#include "MpegHeader.h"

namespace hordel2 {

namespace {
// Frames per block: a seek decodes at most this many before its target, and each block costs a
// few frames' decoding more than one decoder running through would.
constexpr std::int64_t kBlockFrames = 128;
// Frames before a block decoded for the overlap and the synthesis filter's history they leave.
constexpr std::int64_t kWarmUpFrames = 2;
constexpr std::uint16_t kSilent = 0x8000;
// The synthesis filter's ring buffer: the step it stands at, modulo this, decides how its sums
// round.
constexpr int kRing = 16;

int Padding(const MpegHeader& h) { return h.Padded() ? (h.Layer() == 1 ? 4 : 1) : 0; }

// The bytes of a frame's audio data: after the side information in layer III, the whole body in
// layers I and II (which a layer III frame after it takes as its reservoir).
std::pair<int, int> DataRange(const ScannedFrame& f) {
  const MpegHeader h{f.Header};
  const int from = h.Layer() == 3 ? 4 + h.SideInfoBytes() : 4;
  return {std::min<int>(from, f.Size), f.Size};
}

// A layer III frame of h's kind that decodes to silence: no side information, no reservoir.
std::vector<std::uint8_t> SilentFrame(const MpegHeader& h) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(h.FrameBytes()), 0);
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h.Word >> (24 - 8 * i));
  return b;
}

// libmpg123's reason for a result: for MPG123_ERR, the one the handle keeps.
int Reason(mpg123_handle* mh, int result) { return result == MPG123_ERR ? mpg123_errcode(mh) : result; }

// The reasons that say the bytes handed over hold no frame to decode (junk, a frame libmpg123
// cannot sync on): the frame plays silent, as libmpg123 itself plays such a frame. Any other is
// the decoder failing, never a silent frame.
bool NoFrameInBytes(int reason) {
  return reason == MPG123_NEED_MORE || reason == MPG123_DONE || reason == MPG123_OUT_OF_SYNC ||
         reason == MPG123_RESYNC_FAIL;
}

// The smallest bit rate at which a layer III frame like h holds a full reservoir after its side
// information.
MpegHeader HoldingReservoir(const MpegHeader& like, int versionBits) {
  MpegHeader h;
  for (int index = 1; index < 15; ++index) {
    h = like.LayerThree(versionBits, index);
    if (h.FrameBytes() - 4 - h.SideInfoBytes() >= h.ReservoirCap()) break;
  }
  return h;
}
}  // namespace

FrameFeed::FrameFeed(FdReader* input, std::vector<ScannedFrame> frames, int channels)
    : input_(input), frames_(std::move(frames)), channels_(channels) {
  Plan();
}

int FrameFeed::ReadError() const { return input_->Error(); }

FrameFeed::~FrameFeed() { Drop(); }

// The reservoir as libmpg123 keeps it: after a gap (junk, a cut) the bytes before are not the
// frame's, so a frame whose data begins further back than the bytes held since is silent. Only
// the stream's own bytes are ever taken: the decode never depends on what else a buffer held.
void FrameFeed::Plan() {
  const std::size_t n = frames_.size();
  begin_.assign(n, 0);
  reservoir_.assign(n, 0);
  phase_.assign(n, 0);
  depth_.assign(n, 0);
  segments_.assign(1, Segment{});
  int held = 0, depth = 0, phase = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const ScannedFrame& f = frames_[k];
    const MpegHeader h{f.Header};
    // One decoder reads one free-format frame size: another starts a segment of its own.
    if (h.FreeFormat()) {
      const long size = f.Size - 4 - Padding(h);
      if (segments_.back().FreeSize < 0)
        segments_.back().FreeSize = size;
      else if (segments_.back().FreeSize != size)
        segments_.push_back(Segment{static_cast<std::int64_t>(k), size});
    }
    const bool segmentStart = segments_.back().First == static_cast<std::int64_t>(k);
    if (segmentStart) phase = 0;
    if (segmentStart || f.Pos != frames_[k - 1].Pos + frames_[k - 1].Size) held = depth = 0;
    reservoir_[k] = static_cast<std::uint16_t>(held);
    phase_[k] = static_cast<std::uint8_t>(phase);
    const auto [from, to] = DataRange(f);
    if (h.Layer() == 3) {
      const int begin = f.DataBegin;
      int taken = begin;
      if (begin > held || begin > depth) {
        taken = std::min(held, depth);
        begin_[k] = static_cast<std::uint16_t>(kSilent | taken);
      } else {
        begin_[k] = static_cast<std::uint16_t>(begin);
      }
      held = std::min(h.ReservoirCap(), held + (to - from));
      depth = taken + (to - from);
    } else {
      depth = to - from;
    }
    depth_[k] = static_cast<std::uint16_t>(std::min(depth, 0xFFFF));
    phase = (phase + h.Steps()) % kRing;
  }
}

std::size_t FrameFeed::SegmentOf(std::int64_t n) const {
  const auto it = std::upper_bound(segments_.begin(), segments_.end(), n,
                                   [](std::int64_t v, const Segment& s) { return v < s.First; });
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

bool FrameFeed::OpenDecoder(long freeSize) {
  Drop();
  int err = MPG123_OK;
  mh_ = mpg123_new(nullptr, &err);
  if (mh_ == nullptr && err == MPG123_OUT_OF_MEM) throw std::bad_alloc();
  if (mh_ == nullptr) return false;
  // Whole frames, the first decoded at once; no info frame, no gapless cut (the layout makes it).
  bool ok = mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME,
                         0.0) == MPG123_OK &&
            mpg123_param(mh_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0) == MPG123_OK &&
            (freeSize < 0 || mpg123_param(mh_, MPG123_FREEFORMAT_SIZE, freeSize, 0.0) == MPG123_OK) &&
            mpg123_format_none(mh_) == MPG123_OK;
  // Every frame at its own rate, with the stream's channels, 16-bit.
  const long* rates = nullptr;
  std::size_t nRates = 0;
  mpg123_rates(&rates, &nRates);
  for (std::size_t i = 0; ok && i < nRates; ++i)
    ok = mpg123_format(mh_, rates[i], channels_ == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
         MPG123_OK;
  return ok && mpg123_open_feed(mh_) == MPG123_OK;
}

bool FrameFeed::Decode(const std::uint8_t* bytes, std::size_t size, int spf, std::vector<std::int16_t>* pcm) {
  const int fed = mpg123_feed(mh_, bytes, size);
  if (fed != MPG123_OK && Reason(mh_, fed) == MPG123_OUT_OF_MEM) throw std::bad_alloc();
  if (fed != MPG123_OK) return false;
  if (pcm != nullptr) pcm->assign(static_cast<std::size_t>(spf) * static_cast<std::size_t>(channels_), 0);
  bool got = false;
  for (;;) {
    off_t num = 0;
    unsigned char* audio = nullptr;
    std::size_t done = 0;
    const int r = mpg123_decode_frame(mh_, &num, &audio, &done);
    if (r == MPG123_NEW_FORMAT) continue;
    if (r != MPG123_OK) {
      const int why = Reason(mh_, r);
      if (NoFrameInBytes(why)) break;
      // Memory refused inside libmpg123 fails as memory refused anywhere else; any other failure
      // of the decoder ends the decoding.
      if (why == MPG123_OUT_OF_MEM) throw std::bad_alloc();
      return false;
    }
    // One frame in gives one frame out; anything beyond is not this frame's.
    if (!got && pcm != nullptr && audio != nullptr)
      std::memcpy(pcm->data(), audio, std::min(done, pcm->size() * sizeof(std::int16_t)));
    got = true;
  }
  return true;
}

bool FrameFeed::FrameBytes(std::int64_t k, std::vector<std::uint8_t>& bytes) {
  const ScannedFrame& f = frames_[static_cast<std::size_t>(k)];
  bytes.resize(f.Size);
  // A frame that is no longer there (the file changed since the scan) ends the decoding.
  if (f.Size < 4 || !input_->Fetch(f.Pos, f.Size, bytes.data()) ||
      (std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3]) !=
          f.Header)
    return false;
  const std::uint16_t begin = begin_[static_cast<std::size_t>(k)];
  if ((begin & kSilent) == 0) return true;
  // Silent: no side information, the reservoir handed on as far as the stream's own bytes go.
  const MpegHeader h{f.Header};
  const std::size_t at = h.Crc() ? 6 : 4;
  const auto end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(4 + h.SideInfoBytes()));
  if (at < end) std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end), 0);
  const int taken = begin & ~kSilent;
  if (at + 1 < end) {
    if (h.Lsf()) {
      bytes[at] = static_cast<std::uint8_t>(taken);
    } else {
      bytes[at] = static_cast<std::uint8_t>(taken >> 1);
      bytes[at + 1] = static_cast<std::uint8_t>((taken & 1) << 7);
    }
  }
  return true;
}

bool FrameFeed::ReservoirBefore(std::int64_t k, std::size_t want, std::vector<std::uint8_t>& out) {
  out.clear();
  std::vector<std::uint8_t> part;
  for (std::int64_t j = k - 1; j >= 0 && out.size() < want; --j) {
    const ScannedFrame& f = frames_[static_cast<std::size_t>(j)];
    const auto [from, to] = DataRange(f);
    const auto n = static_cast<std::size_t>(to - from);
    const std::size_t take = std::min(n, want - out.size());
    part.resize(take);
    if (take > 0 && !input_->Fetch(f.Pos + to - static_cast<off_t>(take), take, part.data())) return false;
    out.insert(out.begin(), part.begin(), part.end());
  }
  return true;
}

bool FrameFeed::StartBlock(std::int64_t start) {
  if (Prepare(start)) return true;
  Drop();
  return false;
}

void FrameFeed::Drop() {
  if (mh_ != nullptr) mpg123_delete(mh_);
  mh_ = nullptr;
}

bool FrameFeed::Prepare(std::int64_t start) {
  const std::size_t seg = SegmentOf(start);
  const std::int64_t first = segments_[seg].First;
  const std::int64_t segEnd = seg + 1 < segments_.size() ? segments_[seg + 1].First : FrameCount();
  if (!OpenDecoder(segments_[seg].FreeSize)) return false;
  blockEnd_ = std::min(segEnd, start + kBlockFrames);
  const std::int64_t from = std::max(first, start - kWarmUpFrames);
  if (from > first) {
    const auto a = static_cast<std::size_t>(from);
    const MpegHeader before{frames_[a - 1].Header};
    // The reservoir's frame: its kind's, of a version whose reservoir holds what the stream's does.
    const int versionBits = before.Lsf() && reservoir_[a] > 255 ? 3 : before.VersionBits();
    const MpegHeader holder = HoldingReservoir(before, versionBits);
    // Silent frames first, so that the synthesis filter stands where a plain decode has it.
    int need = ((phase_[a] - holder.Steps()) % kRing + kRing) % kRing;
    const int step = holder.Steps() % kRing;
    const MpegHeader same = holder.LayerThree(versionBits, 1), half = holder.LayerThree(2, 1);
    while (need != 0) {
      const MpegHeader& h = need % step == 0 ? same : half;
      const std::vector<std::uint8_t> silent = SilentFrame(h);
      if (!Decode(silent.data(), silent.size(), h.Spf(), nullptr)) return false;
      need = (need - h.Steps() % kRing + kRing) % kRing;
    }
    std::vector<std::uint8_t> frame = SilentFrame(holder), held;
    const std::size_t room = frame.size() - 4 - static_cast<std::size_t>(holder.SideInfoBytes());
    if (!ReservoirBefore(from, std::min<std::size_t>(room, depth_[a - 1]), held)) return false;
    std::copy(held.begin(), held.end(), frame.end() - static_cast<std::ptrdiff_t>(held.size()));
    if (!Decode(frame.data(), frame.size(), holder.Spf(), nullptr)) return false;
  }
  for (std::int64_t k = from; k < start; ++k)
    if (!FrameBytes(k, bytes_) ||
        !Decode(bytes_.data(), bytes_.size(), MpegHeader{frames_[static_cast<std::size_t>(k)].Header}.Spf(), nullptr))
      return false;
  next_ = start;
  return true;
}

FrameFeed::Got FrameFeed::Seek(std::int64_t n) {
  n = std::clamp<std::int64_t>(n, 0, FrameCount());
  if (n == FrameCount()) {
    next_ = n;
    return Got::End;
  }
  const std::int64_t first = segments_[SegmentOf(n)].First;
  const std::int64_t start = first + (n - first) / kBlockFrames * kBlockFrames;
  // Within the block the decoder is in, ahead of it: decoding on is what a fresh start gives.
  if (mh_ == nullptr || n < next_ || n >= blockEnd_ || next_ < start) {
    if (!StartBlock(start)) return Got::Error;
  }
  for (; next_ < n; ++next_)
    if (!FrameBytes(next_, bytes_) ||
        !Decode(bytes_.data(), bytes_.size(), MpegHeader{frames_[static_cast<std::size_t>(next_)].Header}.Spf(),
                nullptr)) {
      Drop();
      return Got::Error;
    }
  return Got::Frame;
}

FrameFeed::Got FrameFeed::Next(std::vector<std::int16_t>& pcm) {
  if (next_ >= FrameCount()) return Got::End;
  // After a failure the decoder is gone: it starts again at its block.
  if (mh_ == nullptr && Seek(next_) != Got::Frame) return Got::Error;
  if (next_ >= blockEnd_ && !StartBlock(next_)) return Got::Error;
  const MpegHeader h{frames_[static_cast<std::size_t>(next_)].Header};
  if (!FrameBytes(next_, bytes_) || !Decode(bytes_.data(), bytes_.size(), h.Spf(), &pcm)) {
    Drop();
    return Got::Error;
  }
  ++next_;
  return Got::Frame;
}

}  // namespace hordel2
