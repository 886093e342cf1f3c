// Sample conversion and channel folding for wave data of any layout a wave file holds: 8-bit
// unsigned, 16-bit and 24-bit signed samples, 1 to 18 channels. More than two channels fold to
// stereo by speaker position: left-side speakers to the left, right-side to the right, centre
// speakers to both at -3 dB, the low-frequency channel dropped. Also the nearest rate an MP3
// stream can carry. Widget-free plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chanfold {

// Speaker bits of an EXTENSIBLE channel mask, in interleave order.
enum : std::uint32_t {
  kFrontLeft = 0x1,
  kFrontRight = 0x2,
  kFrontCentre = 0x4,
  kLowFrequency = 0x8,
  kBackLeft = 0x10,
  kBackRight = 0x20,
  kFrontLeftOfCentre = 0x40,
  kFrontRightOfCentre = 0x80,
  kBackCentre = 0x100,
  kSideLeft = 0x200,
  kSideRight = 0x400,
  kTopCentre = 0x800,
  kTopFrontLeft = 0x1000,
  kTopFrontCentre = 0x2000,
  kTopFrontRight = 0x4000,
  kTopBackLeft = 0x8000,
  kTopBackCentre = 0x10000,
  kTopBackRight = 0x20000,
};
inline constexpr int kMaxChannels = 18;

// Where one input channel goes in the stereo result.
struct ChannelWeight {
  float Left = 0;
  float Right = 0;
};

// The speaker of each channel: the set bits of mask in order; channels beyond the mask (or all,
// with mask 0) take the usual order of speakers from front left on.
std::vector<std::uint32_t> SpeakersOf(int channels, std::uint32_t mask);

// The weights that fold channels to stereo (channels > 2); 1 and 2 channels map to themselves.
std::vector<ChannelWeight> FoldWeights(int channels, std::uint32_t mask);

// Converts frames of packed little-endian samples (bits 8, 16 or 24) to float in -1..1,
// interleaved with outChannels = min(channels, 2) channels, folding by weights when channels > 2.
// Results beyond full scale are held at it.
void ToFloatFrames(const unsigned char* in, std::size_t frames, int channels, int bits,
                   const std::vector<ChannelWeight>& weights, float* out);

// The rate an MP3 stream can carry that is nearest to rate (the lower on a tie).
int NearestMp3Rate(int rate);

}  // namespace chanfold
