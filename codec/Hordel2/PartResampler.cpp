#include "PartResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "StreamLayout.h"

namespace hordel2 {

namespace {
// About 1.5 s of output per segment: a seek converts one segment, at most.
constexpr std::int64_t kSegmentAbout = 65536;
// Input samples each side of a segment's own: eight times what the high-quality filter reaches at
// these ratios, so segments joined are one long run's samples but for float rounding: no seam.
constexpr std::int64_t kMarginAbout = 1024;
// Input samples per call: libsoxr grows its buffers by what each call brings, a little at a time,
// so a whole run in one call costs time growing with the square of its length; in pieces they
// stay small. The samples it gives do not depend on how the input is cut.
constexpr std::size_t kPieceFrames = 1024;
}  // namespace

PartResampler::PartResampler(int inRate, int outRate, int channels)
    : in_(inRate), out_(outRate), channels_(channels) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return;
  const std::int64_t g = std::gcd(inRate, outRate);
  inStep_ = inRate / g;
  outStep_ = outRate / g;
  segment_ = std::max<std::int64_t>(kSegmentAbout / outStep_, 1) * outStep_;
  margin_ = (kMarginAbout + inStep_ - 1) / inStep_ * inStep_;
  // Float samples both ways: the conversion back to 16 bits is ours, without dither, so that a
  // segment made twice is the same twice. One thread, for the same reason.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t err = nullptr;
  soxr_ = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io, &quality, &runtime);
  if (err != nullptr && soxr_ != nullptr) {
    soxr_delete(soxr_);
    soxr_ = nullptr;
  }
}

PartResampler::~PartResampler() {
  if (soxr_ != nullptr) soxr_delete(soxr_);
}

std::int64_t PartResampler::RunStart(std::int64_t k) const {
  return std::max<std::int64_t>(InputAt(k) - margin_, 0);
}

std::int64_t PartResampler::RunEnd(std::int64_t k, std::int64_t native) const {
  return std::min(InputAt(k + 1) + margin_, native);
}

bool PartResampler::Convert(std::int64_t k, std::int64_t native, const std::int16_t* run,
                            std::vector<std::int16_t>& out) {
  if (soxr_ == nullptr || soxr_clear(soxr_) != nullptr) return false;
  const std::size_t ch = static_cast<std::size_t>(channels_);
  const std::int64_t start = RunStart(k);
  const auto len = static_cast<std::size_t>(RunEnd(k, native) - start);
  inBuf_.resize(len * ch);
  for (std::size_t i = 0; i < inBuf_.size(); ++i) inBuf_[i] = static_cast<float>(run[i]) / 32768.0f;
  // Room for all the run gives, the flush included.
  const std::size_t room =
      static_cast<std::size_t>(StreamLayout::OutLength(static_cast<std::int64_t>(len), in_, out_)) + 64;
  outBuf_.resize(room * ch);
  std::size_t used = 0, made = 0;
  while (used < len) {
    std::size_t took = 0, gave = 0;
    const std::size_t piece = std::min(kPieceFrames, len - used);
    if (soxr_process(soxr_, inBuf_.data() + used * ch, piece, &took, outBuf_.data() + made * ch, room - made,
                     &gave) != nullptr ||
        (took == 0 && gave == 0))
      return false;
    used += took;
    made += gave;
  }
  // The end of the input: what the filter still holds.
  while (made < room) {
    std::size_t gave = 0;
    if (soxr_process(soxr_, nullptr, 0, nullptr, outBuf_.data() + made * ch, room - made, &gave) != nullptr)
      return false;
    if (gave == 0) break;
    made += gave;
  }
  // The run's output sample j lies at input time start + j * in / out: the segment's own samples
  // start where its input does.
  const std::int64_t skip = (InputAt(k) - start) / inStep_ * outStep_;
  const std::int64_t count = std::min(segment_, StreamLayout::OutLength(native, in_, out_) - k * segment_);
  out.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)) * ch, 0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t from = static_cast<std::size_t>(skip) * ch + i;
    if (from >= made * ch) break;  // a run short of its length by rounding ends in silence
    const long v = std::lrint(static_cast<double>(outBuf_[from]) * 32768.0);
    out[i] = static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767));
  }
  return true;
}

}  // namespace hordel2
