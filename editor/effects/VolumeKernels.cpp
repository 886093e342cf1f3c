/*
 * Holds the per-sample arithmetic of set volume. SetVolRun gives EffectFrames a per-channel
 * operation that scales each sample by its percentage gain and saturates it through Clips.
 * PeakScanRun adds peak magnitudes and full-scale counts to a TPeakScan, which keeps growing
 * across calls. SuggestGains turns those peaks into slider positions through SuggestedPosition,
 * with one shared position when the channels are linked.
 */
#include "VolumeKernels.h"

#include <cmath>

void SetVolRun(const Integer (&Gains)[kEffectChannels], const TEffectLayout& L, const std::uint8_t* In,
               std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  auto op = [&](const std::int32_t* v, std::int32_t* r, int n, int bytes) {
    for (int c = 0; c < n; ++c) {
      // Worked: v = 1000, gain 150 gives 150000 / 100 = 1500; v = -7, gain 50 gives -350 / 100 =
      // -3, because integer division truncates toward zero.
      const std::int64_t prod = std::int64_t{v[c]} * Gains[c];
      // The extended quotient truncated equals the integer quotient: |prod| < 2^34, so a
      // remainder of at least 1/100 never rounds up to the next integer in 64 bits.
      const std::int64_t q = prod / 100;
      r[c] = static_cast<std::int32_t>(Clips.Clip(q, bytes, c));
    }
  };
  EffectFrames(L, In, Out, Frames, op);
}

Integer PeakFullScale(TReadType ReadType) {
  // 8-bit read types give 127 and MC24 gives 24-bit full scale; every other type is treated as
  // 16-bit.
  return ReadType == MC24 ? 8388607 : (ReadType == M8 || ReadType == S8) ? 127 : 32767;
}

void PeakScanRun(TPeakScan& Scan, const TEffectLayout& L, const std::uint8_t* In, Int64 Frames) {
  const int n = L.Channels();
  const int bytes = L.SampleBytes();
  const Integer full = PeakFullScale(L.ReadType);
  // Frames advance by BlockAlign, and channel c's sample sits at c x SampleBytes within the frame.
  for (Int64 f = 0; f < Frames; ++f, In += L.BlockAlign) {
    for (int c = 0; c < n; ++c) {
      const std::int32_t v = wave::LoadSample(In + c * bytes, bytes);
      // The negative limit has no positive twin: it counts as full scale.
      const Integer m = v < -full ? full : (v < 0 ? -v : v);
      // Peaks and counts only ever grow here; a fresh TPeakScan starts them at zero.
      if (m > Scan.IntMaxValArray[c]) Scan.IntMaxValArray[c] = m;
      if (m >= full) {
        Scan.YelArray[c] = true;
        ++Scan.FullCount[c];
      }
    }
  }
}

Integer SuggestedPosition(Integer Peak, Integer FullScale) {
  if (Peak <= 0) return -300;
  // Worked: full scale 32767 and peak 16384 give -199.99..., truncated to -199; peak 100 gives
  // -32767, clamped to -300.
  float delta = static_cast<float>(static_cast<long double>(FullScale) / Peak * -100.0L);
  if (delta < -300) delta = -300;
  return static_cast<Integer>(std::trunc(delta));
}

TGainSuggestion SuggestGains(const TPeakScan& Scan, int Channels, Integer FullScale, bool Linked) {
  TGainSuggestion s;
  if (Linked) {
    Integer p = 0;
    for (int c = 0; c < Channels; ++c)
      if (Scan.IntMaxValArray[c] > p) p = Scan.IntMaxValArray[c];
    // Linked, a single peak at full scale gives -100 to every slot, including slots past Channels.
    s.FullScaleFound = p >= FullScale;
    const Integer pos = s.FullScaleFound ? -100 : SuggestedPosition(p, FullScale);
    for (int c = 0; c < kEffectChannels; ++c) s.Positions[c] = pos;
    return s;
  }
  // Unlinked, slots from Channels on keep their default position of 0.
  for (int c = 0; c < Channels; ++c) {
    const Integer p = Scan.IntMaxValArray[c];
    if (p >= FullScale) {
      s.Positions[c] = -100;
      s.FullScaleFound = true;
    } else {
      s.Positions[c] = SuggestedPosition(p, FullScale);
    }
  }
  return s;
}
