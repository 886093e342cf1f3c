/*
 * Converts between stored frame bytes and 32-bit working values. Widening loads each sample, the
 * sum steps add lanes and store sums, and narrowing divides each sum by the balance factor and
 * stores it back at the layout's width. The fades scale the chosen channels by a gain that depends
 * only on the frame's index within the fade, so a fade split into blocks anywhere gives the same
 * bytes. The rest turns frames into two-channel playback bytes and into image rows and column
 * spacing.
 */
#include "MxrSamples.h"

#include <cmath>
#include <cstring>

#include "SampleCodec.h"
#include "WaveLE.h"

std::int32_t MxrWidenSample(const std::uint8_t* Frame, TReadType RdType, int Chan) {
  const int b = MxrSampleBytes(RdType);
  return wave::LoadSample(Frame + Chan * b, b);
}

void MxrWidenFrame(const std::uint8_t* Frame, TReadType RdType, int NumChn, std::int32_t* Out) {
  const int b = MxrSampleBytes(RdType);
  for (int i = 0; i < NumChn; ++i) Out[i] = wave::LoadSample(Frame + i * b, b);
}

double MxrSmplFactor(std::int32_t Peak, TReadType RdType) {
  // Example: a 16-bit mix with peak 65,520 gets factor 65,520 / 32,760 = 2, so every sum is
  // halved; a peak below the constant gives a factor under 1, which enlarges the samples.
  const long double c = RdType == MC24 ? 8388600.0L : RdType <= S8 ? 126.0L : 32760.0L;
  return static_cast<double>(static_cast<long double>(Peak) / c);
}

std::int32_t MxrBalance(std::int32_t V, double Factor) {
  if (Factor == 0.0) return 0;
  // llrintl rounds in the current mode (to nearest, ties to even) without nearbyintl's
  // save and restore of the floating-point environment.
  return static_cast<std::int32_t>(
      std::llrintl(static_cast<long double>(V) / static_cast<long double>(Factor)));
}

void MxrStoreNarrow(std::uint8_t* Dst, TReadType RdType, std::int32_t R) {
  // Working in unsigned lets the 8-bit add wrap and the 2- and 3-byte stores take the low bytes: R
  // = -128 stores byte 0, and R = 127 stores byte 255.
  const auto u = static_cast<std::uint32_t>(R);
  if (RdType == MC24)
    wave::StoreLE24(Dst, u);
  else if (RdType <= S8)
    *Dst = static_cast<std::uint8_t>(u + 128);
  else
    wave::StoreLE16(Dst, u);
}

void MxrNarrowFrame(const std::int32_t* Sums, int NumChn, double Factor, TReadType RdType,
                    std::uint8_t* Frame) {
  const int b = MxrSampleBytes(RdType);
  for (int i = 0; i < NumChn; ++i) MxrStoreNarrow(Frame + i * b, RdType, MxrBalance(Sums[i], Factor));
}

void MxrWidenSpan(const std::uint8_t* Frames, std::size_t Count, int BlockAlign, TReadType RdType, int NumChn,
                  std::int32_t* Sums) {
  // Sums are frame-major: sample i of frame f lands at Sums[f * NumChn + i].
  for (std::size_t f = 0; f < Count; ++f)
    MxrWidenFrame(Frames + f * static_cast<std::size_t>(BlockAlign), RdType, NumChn, Sums + f * NumChn);
}

void MxrAddLaneSpan(const std::uint8_t* Frames, std::size_t Count, int BlockAlign, TReadType RdType,
                    int NumChn, const std::array<std::uint8_t, 8>& MixChans, std::int32_t* Sums) {
  const int b = MxrSampleBytes(RdType);
  // Works channel by channel. A channel not marked kMxrMixChan keeps the output's value; for a
  // mixed one, p steps a frame (BlockAlign bytes) and s a row (NumChn sums) each time.
  for (int i = 0; i < NumChn; ++i) {
    if (MixChans[static_cast<std::size_t>(i)] != kMxrMixChan) continue;
    const std::uint8_t* p = Frames + i * b;
    std::int32_t* s = Sums + i;
    for (std::size_t f = 0; f < Count; ++f, p += BlockAlign, s += NumChn) *s += wave::LoadSample(p, b);
  }
}

std::int32_t MxrStoreSums(const std::int32_t* Sums, std::size_t N, std::uint8_t* Dst) {
  std::int32_t peak = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::int32_t v = Sums[i];
    const std::int32_t a = v < 0 ? -v : v;
    if (a > peak) peak = a;
    wave::StoreLE32(Dst + i * 4, static_cast<std::uint32_t>(v));
  }
  return peak;
}

namespace {

// The span steps for one sample width, so the width's load and store are inline.
template <int B>
void MsNarrowSpan(const std::uint8_t* Stored, std::size_t Count, int NumChn, double Factor, int BlockAlign,
                  std::uint8_t* Frames) {
  for (std::size_t f = 0; f < Count; ++f) {
    std::uint8_t* frame = Frames + f * static_cast<std::size_t>(BlockAlign);
    // Stored sums are packed, NumChn four-byte values per frame, while output frames sit
    // BlockAlign apart.
    const std::uint8_t* s = Stored + f * static_cast<std::size_t>(NumChn) * 4;
    for (int i = 0; i < NumChn; ++i)
      wave::StoreSample(frame + i * B, B,
                        MxrBalance(static_cast<std::int32_t>(wave::LoadLE32(s + i * 4)), Factor));
  }
}

// Frame k of the span gets k / (Len + 1), or 1 less that for a fade-out.
template <int B>
void MsFadeSpan(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len, int Faded,
                int BlockAlign, bool FadeOut) {
  const double step = 1.0 / (static_cast<double>(Len) + 1.0);
  for (std::size_t j = 0; j < Count; ++j) {
    // The gain is the absolute index times one step, so a frame's gain is the same wherever its
    // block starts. Example: Len 3 gives step 0.25; fade-in frames 0, 1, 2 get 0, 0.25 and 0.5,
    // and fade-out frames get 1, 0.75 and 0.5.
    const double x = static_cast<double>(FirstK + j) * step;
    const long double g = FadeOut ? 1.0 - x : x;
    std::uint8_t* frame = Frames + j * static_cast<std::size_t>(BlockAlign);
    for (int i = 0; i < Faded; ++i) {
      std::uint8_t* p = frame + i * B;
      const long double v = static_cast<long double>(wave::LoadSample(p, B)) * g;
      wave::StoreSample(p, B, static_cast<std::int32_t>(std::llrintl(v)));
    }
  }
}

void MsFadeSpanOf(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len,
                  TReadType RdType, int NumChn, int BlockAlign, bool FadeOut) {
  // EXTENSIBLE layouts (MC16 and up) fade every channel; the others fade channel 0 only, plus
  // channel 1 when there are two or more.
  const int n = RdType >= MC16 ? NumChn : (NumChn > 1 ? 2 : 1);
  switch (MxrSampleBytes(RdType)) {
    case 1:
      MsFadeSpan<1>(Frames, Count, FirstK, Len, n, BlockAlign, FadeOut);
      break;
    case 2:
      MsFadeSpan<2>(Frames, Count, FirstK, Len, n, BlockAlign, FadeOut);
      break;
    // Any width other than 1 or 2 bytes is treated as 3.
    default:
      MsFadeSpan<3>(Frames, Count, FirstK, Len, n, BlockAlign, FadeOut);
  }
}

}  // namespace

void MxrNarrowSpan(const std::uint8_t* Stored, std::size_t Count, int NumChn, double Factor, TReadType RdType,
                   int BlockAlign, std::uint8_t* Frames) {
  switch (MxrSampleBytes(RdType)) {
    case 1:
      MsNarrowSpan<1>(Stored, Count, NumChn, Factor, BlockAlign, Frames);
      break;
    case 2:
      MsNarrowSpan<2>(Stored, Count, NumChn, Factor, BlockAlign, Frames);
      break;
    default:
      MsNarrowSpan<3>(Stored, Count, NumChn, Factor, BlockAlign, Frames);
  }
}

void MxrFadeFrame(std::uint8_t* Frame, TReadType RdType, int NumChn, double Gain) {
  const int b = MxrSampleBytes(RdType);
  // Picks channels the same way as the spans, but stores through MxrStoreNarrow, which offsets
  // 8-bit values by 128.
  const int n = RdType >= MC16 ? NumChn : (NumChn > 1 ? 2 : 1);
  const long double g = Gain;
  for (int i = 0; i < n; ++i) {
    std::uint8_t* p = Frame + i * b;
    const long double v = static_cast<long double>(wave::LoadSample(p, b)) * g;
    MxrStoreNarrow(p, RdType, static_cast<std::int32_t>(std::llrintl(v)));
  }
}

void MxrFadeInSpan(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len,
                   TReadType RdType, int NumChn, int BlockAlign) {
  MsFadeSpanOf(Frames, Count, FirstK, Len, RdType, NumChn, BlockAlign, false);
}

void MxrFadeOutSpan(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len,
                    TReadType RdType, int NumChn, int BlockAlign) {
  MsFadeSpanOf(Frames, Count, FirstK, Len, RdType, NumChn, BlockAlign, true);
}

void MxrSilentFrame(std::uint8_t* Frame, TReadType RdType, int BlockAlign) {
  std::memset(Frame, RdType <= S8 ? 128 : 0, static_cast<std::size_t>(BlockAlign));
}

std::size_t MxrExtractTwo(const std::uint8_t* Src, std::size_t Frames, int BlockAlign, int NumChn,
                          std::uint16_t Ch1, std::uint16_t Ch2, std::uint8_t* Dst) {
  // No channels, or a first channel outside the frame, places nothing and returns 0.
  if (NumChn <= 0 || Ch1 >= NumChn) return 0;
  const std::size_t b = static_cast<std::size_t>(BlockAlign / NumChn);
  // Any Ch2 past the last channel repeats Ch1. Example: 6 channels of 16 bits with BlockAlign 12
  // give b = 2, and 100 frames place 400 bytes.
  const std::uint16_t second = Ch2 < NumChn ? Ch2 : Ch1;
  std::uint8_t* d = Dst;
  for (std::size_t f = 0; f < Frames; ++f) {
    const std::uint8_t* frame = Src + f * static_cast<std::size_t>(BlockAlign);
    std::memcpy(d, frame + Ch1 * b, b);
    std::memcpy(d + b, frame + second * b, b);
    d += 2 * b;
  }
  return static_cast<std::size_t>(d - Dst);
}

std::uint32_t MxrImageDivisor(int BitSample, int Height) {
  const std::uint32_t range = BitSample == 24 ? 16777215u : BitSample == 16 ? 65536u : 256u;
  if (Height <= 0) return range;
  const auto h = static_cast<std::uint32_t>(Height);
  // Example: 16-bit at Height 100 gives 65,536 / 100 + 1 = 656; a Height of 0 or less divides by
  // the whole range.
  return range > h ? range / h + 1 : 1;
}

std::int32_t MxrImageRow(const std::uint8_t* Frame, TReadType RdType, int NumChn, std::uint16_t PlayCh1,
                         std::uint16_t PlayCh2, std::uint32_t D) {
  const auto d = static_cast<std::int64_t>(D);
  if (RdType <= S8) {
    // 8-bit bytes are used unsigned: the row is the byte, or the truncated mean of two, divided by
    // d, so byte 128 at d = 3 is row 42.
    std::int64_t v = Frame[0];
    if (NumChn > 1) v = (v + Frame[1]) / 2;
    return static_cast<std::int32_t>(v / d);
  }
  std::int64_t v = 0;
  if (RdType >= MC16) {
    const int b = MxrSampleBytes(RdType);
    // A play channel outside the frame (none chosen) counts as silence.
    auto at = [&](std::uint16_t ch) -> std::int64_t {
      return ch < 8 && ch < NumChn ? wave::LoadSample(Frame + ch * b, b) : 0;
    };
    v = at(PlayCh1);
    if (NumChn > 1 && PlayCh2 != kMxrNoPlayCh) v = (v + at(PlayCh2)) / 2;
  } else {
    v = wave::LoadS16(Frame);
    if (NumChn > 1) v = (v + wave::LoadS16(Frame + 2)) / 2;
  }
  // Rows measure distance from the centre: with d = 656, a loaded 0 gives row 49, 32767 gives row
  // 0 and -32768 gives row 99.
  const std::int64_t centre = RdType == MC24 ? 8388607 : 32767;
  return static_cast<std::int32_t>(std::llabs(v - centre) / d);
}

std::uint32_t MxrHFactor(std::uint64_t Frames, int Width) {
  const std::uint64_t w = Width > 0 ? static_cast<std::uint64_t>(Width) : 1;
  // A Width of 0 or less counts as 1. 10,000 frames over 400 give 25, fewer than 400 frames give
  // 1, and a quotient past 32 bits is held at 0xFFFFFFFF.
  const std::uint64_t f = Frames / w;
  return f == 0 ? 1 : static_cast<std::uint32_t>(f > 0xFFFFFFFFull ? 0xFFFFFFFFull : f);
}
