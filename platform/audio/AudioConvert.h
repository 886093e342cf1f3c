// Sample-format conversion and channel folding for wave data of every layout a wave file or a
// wave device format can hold: 8-bit unsigned, 16-, 24- and 32-bit signed little-endian
// integers, 1 to 64 channels named by an EXTENSIBLE speaker mask. Used by the audio backends
// (what the program writes becomes what the device plays), the DirectSound mixer and the MP3
// encoder (more than two channels folded to stereo). Widget-free plain C++.
//
// Folding to stereo goes by speaker position: left-side speakers to the left, right-side to
// the right, centre speakers to both at -3 dB, the low-frequency channel dropped.
// Float samples are full scale at -1..1. Float to integer rounds to nearest (ties to even)
// and saturates, so 8/16/24-bit -> float -> the same width gives back the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvaudio {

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
inline constexpr int kSpeakerCount = 18;  // speaker bits with a position
inline constexpr int kMaxChannels = 64;   // more than any wave format names

// Packed little-endian integer PCM frames.
struct SampleLayout {
  int channels = 2;
  int bits = 16;                  // container bits: 8 (unsigned), 16, 24 or 32 (signed)
  std::uint32_t channelMask = 0;  // speaker of each channel in order; 0: the usual order
  int BlockAlign() const { return channels * (bits / 8); }
};

bool IsSupportedLayout(const SampleLayout& layout);  // channels 1..kMaxChannels, bits 8/16/24/32

// The speaker bit of each channel: the set bits of mask in order; channels the mask leaves out
// take the speakers it does not name, in order; 0 for a channel beyond every speaker.
std::vector<std::uint32_t> SpeakersOf(int channels, std::uint32_t mask);

// out[o] = sum over i of weight(o, i) x in[i].
struct ChannelMatrix {
  int inChannels = 0;
  int outChannels = 0;
  std::vector<float> weights;  // outChannels rows of inChannels
  float Weight(int out, int in) const { return weights[static_cast<std::size_t>(out * inChannels + in)]; }
  bool IsIdentity() const;
};

// The channels a device of at most maxOut channels plays for a stream of `channels`:
// the stream's own count when it fits and is at most two, else stereo (mono for maxOut 1).
int FoldedChannels(int channels, int maxOut);

// From inChannels (speakers by inMask) to outChannels:
// equal counts: identity; mono to more: the mono signal on each of the first two;
// stereo to mono: the average; more than two to stereo: by speaker position (see above);
// more than two to mono: the average of that stereo fold.
ChannelMatrix FoldMatrix(int inChannels, std::uint32_t inMask, int outChannels);

// One sample of `bits` at p, as float in -1..1.
float DecodeSample(const std::uint8_t* p, int bits);
// v to `bits` at p, rounded to nearest (ties to even) and saturated.
void EncodeSample(float v, std::uint8_t* p, int bits);

// Frames of `in` to float frames of m.outChannels channels, each result held within -1..1.
void ToFloat(const std::uint8_t* src, std::size_t frames, const SampleLayout& in, const ChannelMatrix& m,
             float* out);
// Float frames of `channels` channels to packed samples of `bits`.
void FromFloat(const float* src, std::size_t frames, int channels, int bits, std::uint8_t* out);

// Byte frames of one layout to another (width and channels). Same layouts copy.
class FrameConverter {
 public:
  FrameConverter(const SampleLayout& from, const SampleLayout& to);
  void Convert(const std::uint8_t* src, std::size_t frames, std::uint8_t* out);

 private:
  SampleLayout FFrom, FTo;
  ChannelMatrix FMatrix;
  std::vector<float> FScratch;
};

// Linear-interpolating rate conversion of float frames, for a device that refuses the stream's
// own rate. Equal rates give the input back unchanged.
class RateConverter {
 public:
  // Fills dst with exactly `frames` frames (silence where the source has no more).
  using Pull = void (*)(void* context, float* dst, std::size_t frames);
  RateConverter(int channels, int fromRate, int toRate);
  void Process(float* out, std::size_t outFrames, Pull pull, void* context);
  std::uint64_t FramesPulled() const { return FPulled; }

 private:
  const int FChannels;
  const double FStep;   // input frames per output frame
  double FPhase = 2.0;  // position between FPrev and FNext; 2 loads both at the start
  std::vector<float> FPrev, FNext, FIn;
  std::size_t FInPos = 0, FInFrames = 0;
  std::uint64_t FPulled = 0;
};

}  // namespace kvaudio
