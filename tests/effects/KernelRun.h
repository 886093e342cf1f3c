// Runs the effect kernels over plain sample vectors in the tests: samples in and out as
// signed integers of a layout, the clip counts beside them.
#pragma once
#include <cstdint>
#include <vector>

#include "DelayKernels.h"
#include "OracleTypes.h"
#include "VolumeKernels.h"
#include "WavBuilder.h"

// A run's decoded output plus per-channel clip counts and red flags, which start at zero.
struct TKernelRun {
  std::vector<std::int32_t> Out;
  Cardinal Clips[kEffectChannels] = {};
  bool Red[kEffectChannels] = {};
  TEffectClips Tally() { return TEffectClips{Clips, Red}; }
};

inline TEffectLayout LayoutOf(TReadType Rt, int Chans) {
  TEffectLayout L;
  L.ReadType = Rt;
  L.NumChans = Chans;
  // Bytes per sample are 3 for MC24, 1 for the 8-bit types and 2 otherwise, so a stereo S16 layout
  // gets 2 * 2 = 4.
  L.BlockAlign = Chans * (Rt == MC24 ? 3 : (Rt == M8 || Rt == S8) ? 1 : 2);
  return L;
}

inline unsigned BitsOf(const TEffectLayout& L) { return static_cast<unsigned>(L.SampleBytes() * 8); }

// Encodes In for L, runs Kernel(in, out, frames, clips) and decodes the output frames.
template <class Kernel>
void RunKernel(const TEffectLayout& L, const std::vector<std::int32_t>& In, TKernelRun& R, Kernel K) {
  const std::vector<std::uint8_t> in = kvtest::EncodeSamples(In, BitsOf(L));
  const Int64 frames = static_cast<Int64>(in.size()) / L.BlockAlign;
  // Sized by the layout's output frame, which can differ from the input frame.
  std::vector<std::uint8_t> out(static_cast<size_t>(frames * L.OutBytesPerFrame()));
  TEffectClips clips = R.Tally();
  K(in.data(), out.data(), frames, clips);
  R.Out = kvtest::DecodeSamples(out.data(), out.size(), BitsOf(L));
}

inline std::uint64_t Fnv(const std::vector<std::int32_t>& V) {
  // FNV-1a over each sample's four bytes, lowest byte first, xor before multiply.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t v : V)
    for (int b = 0; b < 4; ++b) {
      h ^= (static_cast<std::uint32_t>(v) >> (8 * b)) & 0xff;
      h *= 0x100000001b3ull;
    }
  return h;
}

// The oracle's inputs, rebuilt here exactly as the script builds them.
inline std::vector<std::int32_t> Impulse(std::size_t Frames, std::size_t At, std::int32_t Value) {
  std::vector<std::int32_t> v(Frames, 0);
  // At must be below Frames, since the index is not checked.
  v[At] = Value;
  return v;
}
inline std::vector<std::int32_t> BusyInput(std::size_t Frames, int Chans, int Bits, int Seed) {
  // Largest positive sample, 32767 at 16 bits. A per-channel sawtooth in -1000..999 is scaled by
  // full / 1200, and a -150..150 ripple is added, so peaks stay below it: 16-bit, frame 0, channel
  // 0, seed 3 gives -997 * 27 - 150 = -27069.
  const std::int64_t full = (std::int64_t{1} << (Bits - 1)) - 1;
  std::vector<std::int32_t> v;
  for (std::size_t f = 0; f < Frames; ++f)
    for (int c = 0; c < Chans; ++c) {
      const std::int64_t saw = static_cast<std::int64_t>((f * (37 + 11 * c) + Seed) % 2000) - 1000;
      v.push_back(
          static_cast<std::int32_t>(saw * (full / 1200) + static_cast<std::int64_t>((f * 7) % 301) - 150));
    }
  return v;
}

inline ::testing::AssertionResult MatchesSparse(const TSparseVector& V, const TKernelRun& R) {
  if (R.Out.size() != V.Samples) return ::testing::AssertionFailure() << "size " << R.Out.size();
  std::size_t k = 0;
  // Zero outputs are skipped, so NonZero must be in ascending index order and hold no zero values;
  // any other non-zero sample fails at its index.
  for (std::size_t i = 0; i < R.Out.size(); ++i) {
    if (R.Out[i] == 0) continue;
    if (k >= V.NonZero.size() || V.NonZero[k].first != i || V.NonZero[k].second != R.Out[i])
      return ::testing::AssertionFailure() << "sample " << i << " is " << R.Out[i];
    ++k;
  }
  // Leftover entries name outputs that came out zero.
  if (k != V.NonZero.size()) return ::testing::AssertionFailure() << "missing sample " << V.NonZero[k].first;
  // Only the first two channels' clip counts are compared, and Red is not checked.
  if (R.Clips[0] != V.Clips[0] || R.Clips[1] != V.Clips[1])
    return ::testing::AssertionFailure() << "clips " << R.Clips[0] << "/" << R.Clips[1];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatchesHashed(const THashedVector& V, const TKernelRun& R) {
  if (R.Out.size() != V.Samples) return ::testing::AssertionFailure() << "size " << R.Out.size();
  // Probe indices are checked only through the size test above, so they must lie below Samples.
  for (const auto& [i, x] : V.Probes)
    if (R.Out[i] != x)
      return ::testing::AssertionFailure() << "sample " << i << " is " << R.Out[i] << " not " << x;
  if (R.Clips[0] != V.Clips[0] || R.Clips[1] != V.Clips[1])
    return ::testing::AssertionFailure() << "clips " << R.Clips[0] << "/" << R.Clips[1];
  if (Fnv(R.Out) != V.Hash) return ::testing::AssertionFailure() << "hash differs";
  return ::testing::AssertionSuccess();
}
