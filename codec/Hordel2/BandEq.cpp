/*
 * Runs each sample through the seven band filters in series, then its channel's gain, over
 * interleaved 16-bit samples in place; each sample is rounded and clamped, and the result says
 * which side clipped. Process checks the caller's gains first and redesigns only the bands whose
 * factor changed. SetFormat redesigns every band for a new rate. Each channel keeps its own
 * two-step history per band, and that history carries over from one Process call to the next, so
 * frames are fed in stream order and Reset follows a jump.
 */
#include "BandEq.h"

#include <algorithm>
#include <cmath>

namespace hordel2 {

namespace {
// About 1.4 octaves wide: neighbouring centres are 2.3 to 2.8 times apart.
constexpr double kBandQ = 1.0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

float SafeBandFactor(float f) {
  if (!std::isfinite(f)) return 1.0f;
  // The bounds are -30 dB and +30 dB as linear factors, so a zero band factor becomes about 0.0316
  // and the square root in Design never sees zero.
  return std::clamp(f, 0.031622777f, 31.622777f);
}

float SafeChannelGain(float f) {
  if (!std::isfinite(f)) return 1.0f;
  return std::clamp(f, 0.0f, 1000.0f);
}

void BandEq::SetFormat(int rate, int channels) {
  // A rate of zero or below falls back to 44,100 Hz, and any channel count but 1 counts as stereo.
  rate_ = rate > 0 ? rate : 44100;
  channels_ = channels == 1 ? 1 : 2;
  // Uses the stored factors, so only the centres' angles follow the new rate.
  for (int b = 0; b < kEqBandCount; ++b) Design(b, bandFactor_[b]);
  Reset();
}

void BandEq::Reset() {
  for (auto& ch : history_)
    for (auto& h : ch) h = History{};
}

void BandEq::Design(int band, float factor) {
  bandFactor_[band] = factor;
  Biquad& q = filters_[band];
  if (factor == 1.0f) {
    q = Biquad{};
    return;
  }
  // Peaking filter whose gain at the centre is the factor itself; a centre at or above the
  // Nyquist frequency (the 12 kHz band at low rates) moves just below it.
  const double fc = std::min(kEqBandCentresHz[band], 0.45 * rate_);
  const double w0 = 2.0 * kPi * fc / rate_;
  const double alpha = std::sin(w0) / (2.0 * kBandQ);
  // With A = sqrt(factor) the centre gain is A squared. For example, factor 4 gives A = 2, and the
  // centre of the band is boosted 4 times, about 12 dB.
  const double a = std::sqrt(static_cast<double>(factor));
  const double a0 = 1.0 + alpha / a;
  q.b0 = (1.0 + alpha * a) / a0;
  q.b1 = (-2.0 * std::cos(w0)) / a0;
  q.b2 = (1.0 - alpha * a) / a0;
  q.a1 = q.b1;
  q.a2 = (1.0 - alpha / a) / a0;
  q.Bypass = false;
}

EqResult BandEq::Process(std::int16_t* samples, std::size_t frames, const float* gains) {
  for (int b = 0; b < kEqBandCount; ++b) {
    const float f = SafeBandFactor(gains[b]);
    // An exact comparison, so unchanged gains cost no trigonometry per call.
    if (f != bandFactor_[b]) Design(b, f);
  }
  const float chanGain[2] = {SafeChannelGain(gains[kEqBandCount]), SafeChannelGain(gains[kEqBandCount + 1])};
  bool clipped[2] = {false, false};
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels_; ++c) {
      std::int16_t& s = samples[i * channels_ + c];
      double v = s;
      for (int b = 0; b < kEqBandCount; ++b) {
        const Biquad& q = filters_[b];
        History& h = history_[c][b];
        double y = v;
        if (!q.Bypass) {
          y = q.b0 * v + q.b1 * h.x1 + q.b2 * h.x2 - q.a1 * h.y1 - q.a2 * h.y2;
          if (std::fabs(y) < 1e-20) y = 0.0;  // no denormals in the tail of a silence
        }
        // History moves on even for a bypassed band, so a band switched on later starts from the
        // signal's real recent values.
        h.x2 = h.x1;
        h.x1 = v;
        h.y2 = h.y1;
        h.y1 = y;
        v = y;
      }
      if (chanGain[c] != 1.0f) v *= chanGain[c];
      // Rounds half to even in the default rounding mode: 2.5 becomes 2. A value of 40,000 clamps
      // to 32,767 and marks that channel as clipped.
      v = std::nearbyint(v);
      if (v > 32767.0) {
        v = 32767.0;
        clipped[c] = true;
      } else if (v < -32768.0) {
        v = -32768.0;
        clipped[c] = true;
      }
      s = static_cast<std::int16_t>(v);
    }
  }
  EqResult r;
  r.ClipLeft = clipped[0];
  r.ClipRight = channels_ == 1 ? clipped[0] : clipped[1];
  return r;
}

}  // namespace hordel2
