/*
 * Converts packed integer PCM between sample widths and channel counts by way of float. FoldMatrix
 * builds an output-by-input weight matrix from the channel counts and the speaker mask. ToFloat
 * decodes each frame, mixes it through that matrix and clamps, and FromFloat encodes the floats
 * back. FrameConverter builds its matrix once and copies bytes outright when width and channel
 * count match; otherwise it goes through a reused float scratch buffer. RateConverter resamples
 * float frames by linear interpolation, pulling 512-frame blocks from a callback and keeping its
 * phase and two neighbouring frames between calls.
 */
#include "AudioConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SampleCodec.h"

namespace kvaudio {

namespace {

// 1/sqrt(2): a centre speaker sent to both sides at this amplitude keeps its power.
constexpr float kMinus3dB = 0.70710678f;
constexpr std::uint32_t kLeftSide =
    kFrontLeft | kBackLeft | kFrontLeftOfCentre | kSideLeft | kTopFrontLeft | kTopBackLeft;
constexpr std::uint32_t kRightSide =
    kFrontRight | kBackRight | kFrontRightOfCentre | kSideRight | kTopFrontRight | kTopBackRight;

float HeldFull(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

long long Saturated(long long v, long long lo, long long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The stereo weights of one speaker.
void StereoWeights(std::uint32_t speaker, float& left, float& right) {
  if (speaker & kLeftSide) {
    left = 1, right = 0;
  } else if (speaker & kRightSide) {
    left = 0, right = 1;
  } else if (speaker == kLowFrequency) {
    left = 0, right = 0;
  } else {  // centre speakers, and a channel no speaker names
    left = kMinus3dB, right = kMinus3dB;
  }
}

}  // namespace

bool IsSupportedLayout(const SampleLayout& layout) {
  return layout.channels >= 1 && layout.channels <= kMaxChannels &&
         (layout.bits == 8 || layout.bits == 16 || layout.bits == 24 || layout.bits == 32);
}

// Example: 3 channels with mask 0x3 give front left, front right, then front centre, the first bit
// the mask leaves out. Mask bits from kSpeakerCount up are ignored.
std::vector<std::uint32_t> SpeakersOf(int channels, std::uint32_t mask) {
  std::vector<std::uint32_t> out;
  for (int bit = 0; bit < kSpeakerCount && static_cast<int>(out.size()) < channels; ++bit)
    if (mask & (1u << bit)) out.push_back(1u << bit);
  for (int bit = 0; bit < kSpeakerCount && static_cast<int>(out.size()) < channels; ++bit)
    if (!(mask & (1u << bit))) out.push_back(1u << bit);
  while (static_cast<int>(out.size()) < channels) out.push_back(0);
  return out;
}

bool ChannelMatrix::IsIdentity() const {
  if (inChannels != outChannels) return false;
  for (int o = 0; o < outChannels; ++o)
    for (int i = 0; i < inChannels; ++i)
      if (Weight(o, i) != (o == i ? 1.0f : 0.0f)) return false;
  return true;
}

// Examples: (1, 6) gives 1; (6, 6) gives 2; (2, 1) gives 1; maxOut 0 is treated as 1.
int FoldedChannels(int channels, int maxOut) {
  if (maxOut < 1) maxOut = 1;
  if (channels <= 2 && channels <= maxOut) return channels;
  return maxOut >= 2 ? 2 : 1;
}

ChannelMatrix FoldMatrix(int inChannels, std::uint32_t inMask, int outChannels) {
  ChannelMatrix m;
  m.inChannels = inChannels;
  m.outChannels = outChannels;
  // Every weight starts at zero, so each branch sets only the nonzero ones.
  m.weights.assign(static_cast<std::size_t>(inChannels * outChannels), 0.0f);
  auto set = [&m](int o, int i, float w) { m.weights[static_cast<std::size_t>(o * m.inChannels + i)] = w; };
  if (inChannels == outChannels) {
    for (int c = 0; c < inChannels; ++c) set(c, c, 1);
  } else if (inChannels == 1) {
    // Mono to more channels: only outputs 0 and 1 carry the signal. For 1 to 6, outputs 2..5 stay
    // silent.
    for (int o = 0; o < outChannels && o < 2; ++o) set(o, 0, 1);
  } else if (inChannels == 2 && outChannels == 1) {
    set(0, 0, 0.5f), set(0, 1, 0.5f);
  } else if (inChannels > 2 && outChannels <= 2) {
    const std::vector<std::uint32_t> speakers = SpeakersOf(inChannels, inMask);
    for (int i = 0; i < inChannels; ++i) {
      float l, r;
      StereoWeights(speakers[static_cast<std::size_t>(i)], l, r);
      if (outChannels == 2)
        set(0, i, l), set(1, i, r);
      else
        set(0, i, 0.5f * (l + r));
    }
  } else {  // fewer channels to more: each to its own, the rest silent
    for (int c = 0; c < inChannels && c < outChannels; ++c) set(c, c, 1);
  }
  return m;
}

// Each integer width is scaled by 2^(bits-1), so its most negative code maps to -1.0.
float DecodeSample(const std::uint8_t* p, int bits) {
  switch (bits) {
    case 8:
      return static_cast<float>(wave::LoadS8(p)) * (1.0f / 128.0f);
    case 16:
      return static_cast<float>(wave::LoadS16(p)) * (1.0f / 32768.0f);
    case 24:
      return static_cast<float>(wave::LoadS24(p)) * (1.0f / 8388608.0f);
    default: {
      const auto v = static_cast<std::int32_t>(wave::LoadLE32(p));
      return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
    }
  }
}

// v = 1.0 scales one past the largest code and is saturated. For 32 bits: 2147483648 is clamped to
// 2147483647.
void EncodeSample(float v, std::uint8_t* p, int bits) {
  switch (bits) {
    case 8:
      wave::StoreSaturated(p, 1, std::lrintf(v * 128.0f));
      return;
    case 16:
      wave::StoreSaturated(p, 2, std::lrintf(v * 32768.0f));
      return;
    case 24:
      wave::StoreSaturated(p, 3, std::lrintf(v * 8388608.0f));
      return;
    default: {
      const long long s =
          Saturated(std::llrint(static_cast<double>(v) * 2147483648.0), -2147483648LL, 2147483647LL);
      wave::StoreLE32(p, static_cast<std::uint32_t>(s));
      return;
    }
  }
}

void ToFloat(const std::uint8_t* src, std::size_t frames, const SampleLayout& in, const ChannelMatrix& m,
             float* out) {
  const std::size_t width = static_cast<std::size_t>(in.bits / 8);
  const std::size_t block = width * static_cast<std::size_t>(in.channels);
  const int outCh = m.outChannels;
  // Identity path: samples are decoded one to one without mixing or clamping.
  if (m.IsIdentity()) {
    const std::size_t n = frames * static_cast<std::size_t>(in.channels);
    for (std::size_t s = 0; s < n; ++s) out[s] = DecodeSample(src + s * width, in.bits);
    return;
  }
  // Channels that reach no output are never decoded (the low-frequency one in a fold).
  std::vector<int> used;
  for (int i = 0; i < in.channels; ++i)
    for (int o = 0; o < outCh; ++o)
      if (m.Weight(o, i) != 0.0f) {
        used.push_back(i);
        break;
      }
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint8_t* p = src + f * block;
    float* q = out + f * static_cast<std::size_t>(outCh);
    for (int o = 0; o < outCh; ++o) q[o] = 0.0f;
    for (int i : used) {
      const float v = DecodeSample(p + static_cast<std::size_t>(i) * width, in.bits);
      for (int o = 0; o < outCh; ++o) q[o] += m.Weight(o, i) * v;
    }
    // Sums can pass full scale. Example: front left 1.0 plus front centre 1.0 gives a left of
    // 1.707, held at 1.0.
    for (int o = 0; o < outCh; ++o) q[o] = HeldFull(q[o]);
  }
}

void FromFloat(const float* src, std::size_t frames, int channels, int bits, std::uint8_t* out) {
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  const std::size_t n = frames * static_cast<std::size_t>(channels);
  for (std::size_t s = 0; s < n; ++s) EncodeSample(src[s], out + s * width, bits);
}

FrameConverter::FrameConverter(const SampleLayout& from, const SampleLayout& to)
    : FFrom(from), FTo(to), FMatrix(FoldMatrix(from.channels, from.channelMask, to.channels)) {}

void FrameConverter::Convert(const std::uint8_t* src, std::size_t frames, std::uint8_t* out) {
  // The mask is not compared: with equal counts FoldMatrix would give identity anyway.
  if (FFrom.channels == FTo.channels && FFrom.bits == FTo.bits) {
    std::memcpy(out, src, frames * static_cast<std::size_t>(FFrom.BlockAlign()));
    return;
  }
  // Scratch keeps its capacity between calls, so steady calls of one size stop allocating.
  FScratch.resize(frames * static_cast<std::size_t>(FTo.channels));
  ToFloat(src, frames, FFrom, FMatrix, FScratch.data());
  FromFloat(FScratch.data(), frames, FTo.channels, FTo.bits, out);
}

// Example: 48000 to 44100 gives a step of about 1.088 input frames per output frame.
RateConverter::RateConverter(int channels, int fromRate, int toRate)
    : FChannels(channels),
      FStep(static_cast<double>(fromRate) / toRate),
      FPrev(static_cast<std::size_t>(channels)),
      FNext(static_cast<std::size_t>(channels)),
      FIn(512 * static_cast<std::size_t>(channels)) {}

// While the phase is at least 1, Next moves to Prev and the next input frame loads into Next. The
// buffer refills from pull once it is used up, which includes the first call. Example, equal
// rates: the start loads frames 0 and 1 with phase 0, so frame 0 comes out exactly. Each later
// step loads one frame, giving the input unchanged.
void RateConverter::Process(float* out, std::size_t outFrames, Pull pull, void* context) {
  const std::size_t ch = static_cast<std::size_t>(FChannels);
  for (std::size_t f = 0; f < outFrames; ++f) {
    while (FPhase >= 1.0) {
      if (FInPos == FInFrames) {
        FInFrames = FIn.size() / ch;
        pull(context, FIn.data(), FInFrames);
        // Counts every frame asked of the source, silence padding included.
        FPulled += FInFrames;
        FInPos = 0;
      }
      FPrev.swap(FNext);
      std::copy_n(FIn.begin() + static_cast<std::ptrdiff_t>(FInPos * ch), ch, FNext.begin());
      ++FInPos;
      FPhase -= 1.0;
    }
    const float t = static_cast<float>(FPhase);
    for (std::size_t c = 0; c < ch; ++c) out[f * ch + c] = FPrev[c] + (FNext[c] - FPrev[c]) * t;
    FPhase += FStep;
  }
}

}  // namespace kvaudio
