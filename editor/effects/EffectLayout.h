// The frame layout an effect run works on and the frame loop every time-domain effect shares:
// samples widened to signed integers per channel, the effect's per-frame arithmetic, and the
// output frame written whole or, for a route-3 preview, as the two play channels only.
// Widget-free: the workers, the tests and the benchmarks call it alike.
#pragma once
#include <cstdint>
#include <cstring>

#include "SampleCodec.h"
#include "SysTypes.h"
#include "WaveHeader.h"

constexpr int kEffectChannels = 8;
// A second play channel position of 10 or more: slot 2 is silence.
constexpr int kNoSecondPlayChannel = 10;

struct TEffectLayout {
  TReadType ReadType = S16;
  int NumChans = 2;        // channels of the file
  int BlockAlign = 4;      // bytes per input frame
  bool OutputTwo = false;  // EXTENSIBLE preview: write the play channels only
  int C1PosInSmpl = 0;     // 0-based play channels
  int C2PosInSmpl = kNoSecondPlayChannel;

  bool Extensible() const { return ReadType == MC16 || ReadType == MC24; }
  int SampleBytes() const { return ReadType == MC24 ? 3 : (ReadType == M8 || ReadType == S8) ? 1 : 2; }
  // Channels the effect treats: every channel of an EXTENSIBLE frame (at most eight), one or
  // two for PCM.
  int Channels() const {
    if (Extensible()) return NumChans < kEffectChannels ? NumChans : kEffectChannels;
    return (ReadType == S8 || ReadType == S16) ? 2 : 1;
  }
  bool PlayOnly() const { return OutputTwo && Extensible(); }
  // Bytes per play-channel frame: the sample width, doubled when the file has more than one
  // channel.
  int PlayBlockAlign() const { return SampleBytes() * (NumChans > 1 ? 2 : 1); }
  int OutBytesPerFrame() const { return PlayOnly() ? PlayBlockAlign() : BlockAlign; }
};

// Chunk kinds of a preview: 0 a wave-output buffer on route 0 or the DirectSound pre-fill,
// 1 a route-3 buffer, 2 one DirectSound quarter; any other kind counts as 0.
struct TChunkSizes {
  Integer BuffSize = 0;    // bytes: a wave buffer, or the whole DirectSound ring
  Integer NotifySize = 0;  // bytes of a DirectSound quarter
  Integer Route3Frames = 8192;
};
// Frames of the next chunk: the kind's nominal frames, or the whole frames left after Pos
// in a stream of Size bytes when fewer remain.
Int64 EffectChunkFrames(int Kind, const TChunkSizes& Sizes, int BlockAlign, Int64 Pos, Int64 Size);

// The effects' progress points, every 4,000 frames. FromZero (echo, reverb, the 24-bit peak
// scan): after frames 0, 4,000, 8,000 ... counted from 0, so also after the first frame;
// otherwise (chorus, set volume, the other scans) after frames 4,000, 8,000 ... counted from 1.
// The frame count after which the next point falls, given Done frames processed.
constexpr Int64 kEffectProgressFrames = 4000;
inline Int64 EffectNextProgress(Int64 Done, bool FromZero) {
  if (!FromZero) return (Done / kEffectProgressFrames + 1) * kEffectProgressFrames;
  return Done == 0 ? 1 : ((Done - 1) / kEffectProgressFrames + 1) * kEffectProgressFrames + 1;
}
// The frame number the status shows at the point after Count frames.
inline Int64 EffectProgressSmp(Int64 Count, bool FromZero) { return FromZero ? Count - 1 : Count; }

// The frames a whole-file run covers: every whole frame after the header.
inline Int64 EffectWholeFrames(Int64 StreamSize, Int64 HdrSize, int BlockAlign) {
  if (BlockAlign <= 0 || StreamSize <= HdrSize) return 0;
  return (StreamSize - HdrSize) / BlockAlign;
}

// A slider position as the effects' 32-bit level: Position / 100 in extended precision,
// stored as a single.
inline float EffectLevel(int Position) {
  return static_cast<float>(static_cast<long double>(Position) / 100.0L);
}

// Trunc(V x Level): the product in extended precision, truncated toward zero.
inline std::int64_t TruncScaled(std::int64_t V, long double Level) {
  return static_cast<std::int64_t>(static_cast<long double>(V) * Level);
}
// The same for a 32-bit level. An integer below 2^29 times a single needs at most 53 bits, so
// the double product is exact, as the extended one is, and truncates alike.
inline std::int64_t TruncLevel(std::int64_t V, float Level) {
  constexpr std::int64_t kExact = std::int64_t{1} << 29;
  if (V > -kExact && V < kExact)
    return static_cast<std::int64_t>(static_cast<double>(V) * static_cast<double>(Level));
  return TruncScaled(V, Level);
}

// Saturates V to Bytes-wide samples; counts a clip of channel C in Count/Red.
struct TEffectClips {
  Cardinal* Count;  // kEffectChannels
  bool* Red;        // kEffectChannels
  std::int64_t Clip(std::int64_t V, int Bytes, int C) {
    const std::int64_t hi = wave::MaxSample(Bytes), lo = wave::MinSample(Bytes);
    if (V > hi) {
      ++Count[C];
      Red[C] = true;
      return hi;
    }
    if (V < lo) {
      ++Count[C];
      Red[C] = true;
      return lo;
    }
    return V;
  }
};

// Runs Frames frames from In to Out. Op(In, Out, Channels, Bytes) turns the widened samples of
// one frame into its output samples (already within the sample width). Out advances by the
// layout's output bytes per frame; a whole output frame keeps the input's bytes that no
// treated sample covers.
template <int Bytes, class FrameOp>
void EffectFramesT(const TEffectLayout& L, const std::uint8_t* In, std::uint8_t* Out, Int64 Frames,
                   FrameOp& Op) {
  const int n = L.Channels();
  const int ba = L.BlockAlign;
  const bool playOnly = L.PlayOnly();
  const int outBa = L.OutBytesPerFrame();
  const bool padded = ba != n * Bytes;
  std::int32_t v[kEffectChannels];
  std::int32_t r[kEffectChannels];
  for (Int64 f = 0; f < Frames; ++f, In += ba, Out += outBa) {
    for (int c = 0; c < n; ++c) v[c] = wave::LoadSample(In + c * Bytes, Bytes);
    Op(v, r, n, Bytes);
    if (!playOnly) {
      // Bytes of the frame past its treated samples pass unchanged.
      if (padded) std::memcpy(Out, In, static_cast<size_t>(ba));
      for (int c = 0; c < n; ++c) wave::StoreSample(Out + c * Bytes, Bytes, r[c]);
      continue;
    }
    wave::StoreSample(Out, Bytes, L.C1PosInSmpl < n ? r[L.C1PosInSmpl] : 0);
    if (L.NumChans > 1) wave::StoreSample(Out + Bytes, Bytes, L.C2PosInSmpl < n ? r[L.C2PosInSmpl] : 0);
  }
}

template <class FrameOp>
void EffectFrames(const TEffectLayout& L, const std::uint8_t* In, std::uint8_t* Out, Int64 Frames,
                  FrameOp& Op) {
  switch (L.SampleBytes()) {
    case 1:
      EffectFramesT<1>(L, In, Out, Frames, Op);
      break;
    case 3:
      EffectFramesT<3>(L, In, Out, Frames, Op);
      break;
    default:
      EffectFramesT<2>(L, In, Out, Frames, Op);
      break;
  }
}
