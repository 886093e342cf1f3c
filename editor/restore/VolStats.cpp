/*
 * Computes per-sample magnitudes and full-scale tests for 8-, 16- and 24-bit layouts, gathers them
 * frame by frame into TVolStats, and rounds the sums into averages at the end.
 */
#include "VolStats.h"

#include "SampleCodec.h"

int VolMagnitude(const std::uint8_t* Sample, TReadType ReadType) {
  switch (ReadType) {
    case M8:
    case S8: {
      // 8-bit samples are offset by 128, and the lowest value is folded to 127, so magnitudes
      // never pass 127, like the 16- and 24-bit cases.
      const int d = *Sample - 128;
      return d < 0 ? (d == -128 ? 127 : -d) : d;
    }
    case MC24: {
      const int v = wave::LoadS24(Sample);
      return v == -8388608 ? 8388607 : (v < 0 ? -v : v);
    }
    default: {
      const int v = wave::LoadS16(Sample);
      return v == -32768 ? 32767 : (v < 0 ? -v : v);
    }
  }
}

bool VolAtFullScale(int Magnitude, TReadType ReadType) {
  switch (ReadType) {
    case M8:
    case S8:
      // Only magnitude 127 counts, the top value after that folding.
      return Magnitude > 126;
    case MC24:
      return Magnitude > 8388606;
    default:
      return Magnitude > 32766;
  }
}

std::int64_t VolAverage(std::int64_t Sum, std::int64_t Count) {
  if (Count <= 0) return 0;
  const std::int64_t q = Sum / Count, r = Sum % Count;
  // Example: Sum 5 over Count 2 gives q 2 and r 1, an exact half with q even, so the result is 2;
  // Sum 7 gives q 3, which is odd, so the result is 4.
  if (2 * r > Count || (2 * r == Count && (q & 1))) return q + 1;
  return q;
}

int TVolStats::ChannelsOf(TReadType ReadType, int NumChans) {
  switch (ReadType) {
    case M8:
    case M16:
      return 1;
    case S8:
    case S16:
      return 2;
    default:
      return NumChans < kVolChannels ? NumChans : kVolChannels;
  }
}

void TVolStats::AddFrame(const std::uint8_t* Frame, TReadType ReadType) {
  // Channels are interleaved, each sample 1, 2 or 3 bytes wide by layout; every layout other than
  // 8-bit and MC24 takes 2 bytes.
  const int Width = ReadType == MC24 ? 3 : (ReadType == M8 || ReadType == S8) ? 1 : 2;
  for (int c = 0; c < NumChans; ++c) {
    const int m = VolMagnitude(Frame + c * Width, ReadType);
    if (m > Peak[c]) Peak[c] = m;
    Avg[c] += m;
    if (VolAtFullScale(m, ReadType)) {
      Yel[c] = true;
      ++MaxCount[c];
    }
  }
  ++Frames;
}

void TVolStats::Finish() {
  for (int c = 0; c < NumChans; ++c) Avg[c] = VolAverage(Avg[c], Frames);
}

void ScanVolume(const std::uint8_t* Data, std::int64_t Size, std::int64_t From, std::uint32_t Count,
                int BlockAlign, TReadType ReadType, TVolStats& Stats,
                const std::function<void(std::uint32_t Smp)>& OnProgress) {
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::int64_t Off = From + static_cast<std::int64_t>(i) * BlockAlign;
    // Stops at the first frame that would run past Size, so Frames counts only whole frames read.
    if (Off < 0 || Off + BlockAlign > Size) break;
    Stats.AddFrame(Data + Off, ReadType);
    if (i % 4000 == 0 && OnProgress) OnProgress(i);
  }
}
