// One part of a stream converted from its own rate to the stream's by libsoxr (high quality, linear
// phase), in segments whose bounds depend on nothing but the part: output segment k holds output
// samples [k * SegmentLength(), (k + 1) * SegmentLength()) and is made by a fresh run over the input
// that maps to it plus a margin on each side, clipped at the part's edges. Segment bounds fall on
// input samples that map to whole output samples, so a decode from the start and one that begins
// after a seek compute every sample alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace hordel2 {

class PartResampler {
 public:
  PartResampler(int inRate, int outRate, int channels);
  ~PartResampler();
  PartResampler(const PartResampler&) = delete;
  PartResampler& operator=(const PartResampler&) = delete;

  bool Ready() const { return soxr_ != nullptr; }
  int InRate() const { return in_; }
  std::int64_t SegmentLength() const { return segment_; }

  // The input samples segment k of a part of native samples is made from: [RunStart, RunEnd).
  std::int64_t RunStart(std::int64_t k) const;
  std::int64_t RunEnd(std::int64_t k, std::int64_t native) const;

  // Segment k of a part of native samples, from its run's input (interleaved 16-bit, starting at
  // RunStart(k)), into out (interleaved); false when libsoxr fails.
  bool Convert(std::int64_t k, std::int64_t native, const std::int16_t* run, std::vector<std::int16_t>& out);

 private:
  std::int64_t InputAt(std::int64_t k) const { return k * segment_ / outStep_ * inStep_; }

  int in_, out_, channels_;
  std::int64_t inStep_ = 1, outStep_ = 1;  // input and output samples of equal duration, in lowest terms
  std::int64_t segment_ = 0;               // output samples per segment
  std::int64_t margin_ = 0;                // input samples each side of a segment's own
  soxr* soxr_ = nullptr;
  std::vector<float> inBuf_, outBuf_;
};

}  // namespace hordel2
