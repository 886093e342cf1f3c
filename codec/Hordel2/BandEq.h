// The player's equalizer inside the decoder: seven peaking filters at the player's band centres
// and a gain per channel, over interleaved 16-bit PCM in place. A band or gain of exactly 1.0 is
// passed through untouched, so a flat setting gives the plain decode bit for bit.
// Widget-free plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CodecContract.h"

namespace hordel2 {

struct EqResult {
  bool ClipLeft = false;
  bool ClipRight = false;
};

class BandEq {
 public:
  // rate in Hz; channels 1 or 2. Clears the filters' history.
  void SetFormat(int rate, int channels);
  // Forgets the history, for a jump in the stream.
  void Reset();
  // gains: kEqGainCount linear factors (bands, left, right). A mono stream takes the left gain
  // and reports its clipping on both sides.
  EqResult Process(std::int16_t* samples, std::size_t frames, const float* gains);

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool Bypass = true;
  };
  struct History {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  void Design(int band, float factor);

  int rate_ = 44100;
  int channels_ = 2;
  float bandFactor_[kEqBandCount] = {1, 1, 1, 1, 1, 1, 1};
  Biquad filters_[kEqBandCount];
  History history_[2][kEqBandCount];
};

// A gain the caller handed over, made safe: non-finite values count as 1.0, bands stay within
// +-30 dB (a zero band factor has no filter), channel gains within 0..1000.
float SafeBandFactor(float f);
float SafeChannelGain(float f);

}  // namespace hordel2
