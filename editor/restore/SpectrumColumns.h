// The spectrum analyzer's arithmetic: the row step, the axis captions, the colour ramp, the
// pages of a selection and the readout band; and the frequency query's step. The pixels of a
// page are computed into an image of 0x00RRGGBB values, reading frames at their own offsets
// so the stream's position is never touched.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "WaveHeader.h"

// Hertz per bin: (R / 2) / (N/2 + 1), the integer half rate over the bin count, held as a
// single. One rule at every rate.
float SpecFreqStep(std::uint32_t SampleRate, int N);
// The frequency query's step for size item 0..3 (N = 512 .. 64): the same rule.
float FreqQueryStep(std::uint32_t SampleRate, int N);
// The seven axis captions, top to bottom.
std::array<std::string, 7> SpecAxisCaptions(std::uint32_t SampleRate);
// Pixel rows per bin: 1, 2 or 4 for N = 512, 256, 128.
int SpecVertMult(int N);

// Colour index of a magnitude at sensitivity Sens: 0 .. 1,279 (24-bit files by their own
// divisor).
int SpecColourIndex(double Magnitude, float Sens, bool Is24);
// The ramp black - blue - aqua - green - yellow - red as 0x00RRGGBB.
std::uint32_t SpecRampRgb(int n);

// Pages of L columns at W columns per page.
struct TSpecPages {
  std::uint32_t FullFrames = 0;      // whole pages
  std::uint32_t PartFrameWords = 0;  // columns of the last partial page
  std::uint32_t L = 0;
  int W = 1;
  TSpecPages(std::uint32_t Length, int Width);
  int ScrollMax() const;
  // Columns painted on page P (0 when there is nothing to show).
  int Columns(int P) const;
  // A click at column X of page P reads something.
  bool ClickCounts(int P, int X) const;
};

// The readout band of 1-based row bin r: Hi = trunc(r x step), Lo = Hi - trunc(step - 1).
struct TSpecBand {
  std::int64_t Lo = 0;
  std::int64_t Hi = 0;
};
TSpecBand SpecBand(int r, float FreqStep);

// What a display reads: the stream's bytes, the layout and the sample of each frame.
struct TSpecSource {
  const std::uint8_t* Data = nullptr;
  std::int64_t Size = 0;
  int BlockAlign = 4;
  TReadType ReadType = S16;
  int Chan = 0;  // 0-based channel (PCM: 0 left, 1 right)
  double SampleAt(std::int64_t FrameOffset) const;
};

// Paints Columns columns of one page: column k takes the N frames from First + k x BlockAlign.
// Image holds (N/2 + 1) x VertMult rows of Width pixels, row 0 at the top; black where
// nothing is painted. Every frame read lies below Size (the launcher's display length keeps
// the windows inside the stream).
void PaintSpecPage(const TSpecSource& Src, std::int64_t First, int Columns, int N, float Sens,
                   std::vector<std::uint32_t>& Image, int Width);

// Magnitude of bin Bin of the N frames from Offset (form A), or -1 when they do not fit
// below Size.
double SpecReadoutMagnitude(const TSpecSource& Src, std::int64_t Offset, int N, int Bin);

// The frequency query: the magnitude of bin Bin over the N frames from Offset for channel
// Ch1 (set 1) and Ch2 (set 2), each set taking part when its flag is on; form C over both
// in one pass. Arrays of N + 1 entries. The frames must lie inside the stream.
struct TFreqMagnitudes {
  double Mag1 = 0.0;
  double Mag2 = 0.0;
};
TFreqMagnitudes FreqQueryMagnitudes(const TSpecSource& Src, std::int64_t Offset, int N, int Bin, int Ch1,
                                    bool Use1, int Ch2, bool Use2);
