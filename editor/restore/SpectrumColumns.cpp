/*
 * Turns a stream's frames into spectrum pixels and single-bin readouts. PaintSpecPage slides an
 * N-frame window one frame per column, runs FFT form A, and maps each bin's magnitude through
 * SpecColourIndex and SpecRampRgb into the image. TSpecPages splits a selection into scroll pages.
 * SpecBand and the step functions turn rows into hertz.
 */
#include "SpectrumColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "RestoreFft.h"
#include "SampleCodec.h"
#include "FalseWarnings.h"

float SpecFreqStep(std::uint32_t SampleRate, int N) {
  // Both halvings are integer divisions made before the quotient is narrowed to float. At 44,100
  // Hz and N = 512 this gives 22,050 / 257, about 85.8 Hz per bin.
  return static_cast<float>(static_cast<long double>(SampleRate / 2) / static_cast<long double>(N / 2 + 1));
}

float FreqQueryStep(std::uint32_t SampleRate, int N) { return SpecFreqStep(SampleRate, N); }

std::array<std::string, 7> SpecAxisCaptions(std::uint32_t SampleRate) {
  if (SampleRate <= 44100) return {"22k", "18.5k", "14.7k", "11k", "7.3k", "3.6k", "1"};
  if (SampleRate <= 48000) return {"24k", " 20k", " 16k", "12k", "7.9k", "3.9k", "1"};
  // Higher rates: the 48 kHz captions at the same fractions of half the rate.
  static const double k48[6] = {24.0, 20.0, 16.0, 12.0, 7.9, 3.9};
  static const char* const kLead[6] = {"", " ", " ", "", "", ""};
  std::array<std::string, 7> Out;
  for (int i = 0; i < 6; ++i) {
    // Scales each 48 kHz caption by SampleRate / 48,000 and rounds it to one decimal. At 96 kHz,
    // 24 becomes "48k" and 7.9 becomes "15.8k"; a whole value drops its decimal.
    const double v = std::round(k48[i] * SampleRate / 48000.0 * 10.0) / 10.0;
    char Buf[32];
    if (v == std::floor(v))
      std::snprintf(Buf, sizeof Buf, "%s%.0fk", kLead[i], v);
    else
      std::snprintf(Buf, sizeof Buf, "%s%.1fk", kLead[i], v);
    Out[i] = Buf;
  }
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  Out[6] = "1";
  KV_FALSE_WARNINGS_END
  return Out;
}

int SpecVertMult(int N) { return N == 128 ? 4 : N == 256 ? 2 : 1; }

int SpecColourIndex(double Magnitude, float Sens, bool Is24) {
  // The quotient is clamped before dividing. A 16-bit file tops out at 51,160 / 40 = 1,279, and a
  // 24-bit file at 11,428,570 / 8,936, which integer division makes 1,278.
  const double q = std::trunc(Magnitude / static_cast<double>(Sens));
  if (Is24) return static_cast<int>(std::min(q, 11428570.0)) / 8936;
  return static_cast<int>(std::min(q, 51160.0)) / 40;
}

// The ramp has five 256-step segments. For example, n = 600 falls in the third, giving green 255
// and blue 767 - 600 = 167, which is 0x0000FFA7.
std::uint32_t SpecRampRgb(int n) {
  int r = 0, g = 0, b = 0;
  if (n < 256) {
    b = n;
  } else if (n < 512) {
    g = n - 256;
    b = 255;
  } else if (n < 768) {
    g = 255;
    b = 767 - n;
  } else if (n < 1024) {
    r = n - 768;
    g = 255;
  } else {
    r = 255;
    g = 1279 - n;
  }
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

TSpecPages::TSpecPages(std::uint32_t Length, int Width) : L(Length), W(Width < 1 ? 1 : Width) {
  FullFrames = L / static_cast<std::uint32_t>(W);
  PartFrameWords = L % static_cast<std::uint32_t>(W);
}

int TSpecPages::ScrollMax() const {
  if (FullFrames == 0) return 0;
  // Returns the last page index. For L = 1,000 and W = 300 there are three full pages plus 100
  // columns, so pages 0 to 3. For L = 900 the pages are 0 to 2.
  return static_cast<int>(PartFrameWords != 0 ? FullFrames : FullFrames - 1);
}

int TSpecPages::Columns(int P) const {
  if (L == 0) return 0;
  if (P < ScrollMax()) return W;
  return PartFrameWords != 0 ? static_cast<int>(PartFrameWords) : W;
}

bool TSpecPages::ClickCounts(int P, int X) const {
  if (L == 0) return false;
  // Only clicks past the painted columns of a partial last page are refused. With 100 columns
  // there, X = 100 and above return false.
  return !(P >= ScrollMax() && PartFrameWords != 0 && X >= static_cast<int>(PartFrameWords));
}

TSpecBand SpecBand(int r, float FreqStep) {
  const double Step = FreqStep;
  TSpecBand Band;
  Band.Hi = static_cast<std::int64_t>(std::trunc(r * Step));
  // With step 85.8 and r = 3, Hi = trunc(257.4) = 257 and Lo = 257 - 84 = 173.
  Band.Lo = Band.Hi - static_cast<std::int64_t>(std::trunc(Step - 1.0));
  return Band;
}

double TSpecSource::SampleAt(std::int64_t FrameOffset) const {
  // FrameOffset is a byte offset into Data. The channel's sample starts 3 bytes per channel into a
  // 24-bit frame, and 2 bytes per channel otherwise.
  const std::uint8_t* p = Data + FrameOffset;
  switch (ReadType) {
    case MC24:
      return wave::LoadS24(p + 3 * Chan);
    default:
      return wave::LoadS16(p + 2 * Chan);
  }
}

void PaintSpecPage(const TSpecSource& Src, std::int64_t First, int Columns, int N, float Sens,
                   std::vector<std::uint32_t>& Image, int Width) {
  const int Bins = N / 2 + 1, Mult = SpecVertMult(N);
  Image.assign(static_cast<std::size_t>(Bins * Mult) * static_cast<std::size_t>(Width), 0u);
  double ReIn[512], ImIn[512] = {}, ReOut[512], ImOut[512];
  const TFftArrays A{ReIn, ImIn, ReOut, ImOut};
  const std::int64_t B = Src.BlockAlign;
  const bool Is24 = Src.ReadType == MC24;
  for (int k = 0; k < Columns && k < Width; ++k) {
    if (k == 0) {
      for (int j = 0; j < N; ++j) ReIn[j] = Src.SampleAt(First + j * B);
    } else {
      // After the first column the window slides by one frame: the oldest sample drops out, and
      // only the frame at First + (k + N - 1) x BlockAlign is read.
      for (int j = 0; j < N - 1; ++j) ReIn[j] = ReIn[j + 1];
      ReIn[N - 1] = Src.SampleAt(First + (k + N - 1) * B);
    }
    FftRadix2A(static_cast<std::uint16_t>(N), A);
    for (int b = 0; b < Bins; ++b) {
      const std::uint32_t Rgb = SpecRampRgb(SpecColourIndex(FftMagnitude(ReOut, ImOut, b), Sens, Is24));
      for (int j = 1; j <= Mult; ++j) {
        // Bin 0 goes to the bottom. N = 256 gives 129 bins of 2 rows each, so bin 0 fills rows 257
        // and 256, and bin 128 fills rows 1 and 0.
        const int Row = (Bins - b) * Mult - j;
        Image[static_cast<std::size_t>(Row) * Width + k] = Rgb;
      }
    }
  }
}

double SpecReadoutMagnitude(const TSpecSource& Src, std::int64_t Offset, int N, int Bin) {
  const std::int64_t B = Src.BlockAlign;
  if (Offset < 0 || !(Offset + N * B < Src.Size)) return -1.0;
  double ReIn[512], ImIn[512] = {}, ReOut[512], ImOut[512];
  for (int j = 0; j < N; ++j) ReIn[j] = Src.SampleAt(Offset + j * B);
  FftRadix2A(static_cast<std::uint16_t>(N), TFftArrays{ReIn, ImIn, ReOut, ImOut});
  return FftMagnitude(ReOut, ImOut, Bin);
}

TFreqMagnitudes FreqQueryMagnitudes(const TSpecSource& Src, std::int64_t Offset, int N, int Bin, int Ch1,
                                    bool Use1, int Ch2, bool Use2) {
  using TFFTArray = std::vector<double>;
  TFFTArray In1(N + 1), Im1(N + 1), Re1(N + 1), ImO1(N + 1);
  TFFTArray In2(N + 1), Im2(N + 1), Re2(N + 1), ImO2(N + 1);
  // The two copies differ only in channel, so both sets read the same frames.
  TSpecSource S1 = Src, S2 = Src;
  S1.Chan = Ch1;
  S2.Chan = Ch2;
  for (int j = 0; j < N; ++j) {
    const std::int64_t o = Offset + static_cast<std::int64_t>(j) * Src.BlockAlign;
    if (Use1) In1[j] = S1.SampleAt(o);
    if (Use2) In2[j] = S2.SampleAt(o);
  }
  const TFftArrays A1{In1.data(), Im1.data(), Re1.data(), ImO1.data()};
  const TFftArrays A2{In2.data(), Im2.data(), Re2.data(), ImO2.data()};
  FftRadix2Pair(static_cast<std::uint16_t>(N), Use1 ? &A1 : nullptr, Use2 ? &A2 : nullptr);
  TFreqMagnitudes m;
  if (Use1) m.Mag1 = FftMagnitude(Re1.data(), ImO1.data(), Bin);
  if (Use2) m.Mag2 = FftMagnitude(Re2.data(), ImO2.data(), Bin);
  return m;
}
