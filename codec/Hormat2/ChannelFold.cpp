/*
 * Turns packed wave samples into floats and, for more than two channels, into stereo. SpeakersOf
 * gives each channel a speaker bit, FoldWeights maps those speakers to left and right gains, and
 * ToFloatFrames applies the gains frame by frame. NearestMp3Rate stands apart.
 */
#include "ChannelFold.h"

#include <cstdlib>

namespace chanfold {

namespace {
constexpr float kMinus3dB = 0.70710678f;
constexpr std::uint32_t kLeftSide =
    kFrontLeft | kBackLeft | kFrontLeftOfCentre | kSideLeft | kTopFrontLeft | kTopBackLeft;
constexpr std::uint32_t kRightSide =
    kFrontRight | kBackRight | kFrontRightOfCentre | kSideRight | kTopFrontRight | kTopBackRight;

float SampleAt(const unsigned char* p, int bits) {
  // 8-bit samples are unsigned with 128 as silence. 16-bit and 24-bit samples are signed
  // little-endian, and 24-bit ones are sign-extended from bit 23. Each is divided by its full
  // scale.
  switch (bits) {
    case 8:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    default: {
      std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
  }
}

float Held(float v) { return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v; }
}  // namespace

std::vector<std::uint32_t> SpeakersOf(int channels, std::uint32_t mask) {
  std::vector<std::uint32_t> out;
  // Example: 3 channels with mask 0x3 give front left, front right, then front centre, the first
  // bit the mask lacks.
  for (int bit = 0; bit < kMaxChannels && static_cast<int>(out.size()) < channels; ++bit)
    if (mask & (1u << bit)) out.push_back(1u << bit);
  // Channels the mask leaves out take the speakers it does not name, in order.
  for (int bit = 0; bit < kMaxChannels && static_cast<int>(out.size()) < channels; ++bit)
    if (!(mask & (1u << bit))) out.push_back(1u << bit);
  return out;
}

std::vector<ChannelWeight> FoldWeights(int channels, std::uint32_t mask) {
  std::vector<ChannelWeight> w(static_cast<std::size_t>(channels));
  if (channels == 1) {
    w[0] = {1, 0};
    return w;
  }
  if (channels == 2) {
    w[0] = {1, 0};
    w[1] = {0, 1};
    return w;
  }
  const std::vector<std::uint32_t> speakers = SpeakersOf(channels, mask);
  for (int c = 0; c < channels; ++c) {
    const std::uint32_t s = speakers[static_cast<std::size_t>(c)];
    // Every speaker that is neither side nor low-frequency, each centre speaker among them, goes
    // to both outputs at about -3 dB.
    if (s & kLeftSide)
      w[static_cast<std::size_t>(c)] = {1, 0};
    else if (s & kRightSide)
      w[static_cast<std::size_t>(c)] = {0, 1};
    else if (s == kLowFrequency)
      w[static_cast<std::size_t>(c)] = {0, 0};
    else
      w[static_cast<std::size_t>(c)] = {kMinus3dB, kMinus3dB};
  }
  return w;
}

void ToFloatFrames(const unsigned char* in, std::size_t frames, int channels, int bits,
                   const std::vector<ChannelWeight>& weights, float* out) {
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  const std::size_t block = bytes * static_cast<std::size_t>(channels);
  for (std::size_t f = 0; f < frames; ++f) {
    const unsigned char* p = in + f * block;
    // One or two channels are copied as they are, and the weights are not read.
    if (channels <= 2) {
      for (int c = 0; c < channels; ++c) *out++ = SampleAt(p + static_cast<std::size_t>(c) * bytes, bits);
      continue;
    }
    // Sums may pass full scale: front left and front centre both at 1.0 give l = 1.707, which Held
    // brings down to 1.0.
    float l = 0, r = 0;
    for (int c = 0; c < channels; ++c) {
      const ChannelWeight& cw = weights[static_cast<std::size_t>(c)];
      // Channels of zero weight, such as the low-frequency one, are not even converted.
      if (cw.Left == 0 && cw.Right == 0) continue;
      const float v = SampleAt(p + static_cast<std::size_t>(c) * bytes, bits);
      l += cw.Left * v;
      r += cw.Right * v;
    }
    *out++ = Held(l);
    *out++ = Held(r);
  }
}

int NearestMp3Rate(int rate) {
  static constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  int best = kRates[0];
  // 46050 lies 1950 from both 44100 and 48000 and gives 44100.
  for (int r : kRates)
    if (std::abs(r - rate) < std::abs(best - rate)) best = r;
  return best;
}

}  // namespace chanfold
