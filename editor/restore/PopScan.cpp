#include "PopScan.h"

#include <cmath>

#include "EqParallel.h"
#include "RestoreFft.h"
#include "WaveLE.h"

const double kPopBandFactor[12] = {0.75,   0.3,   0.4125, 0.525, 0.6125, 0.7,
                                   0.7625, 0.825, 0.8625, 0.9,   0.9375, 0.975};

std::int16_t TPopFrames::Sample(std::int64_t Offset, int Chan) const {
  return static_cast<std::int16_t>(wave::LoadLE16(Data + Offset + 2 * Chan));
}

void TPopFrames::SetSample(std::int64_t Offset, int Chan, std::int16_t Value) const {
  wave::StoreLE16(Data + Offset + 2 * Chan, static_cast<std::uint16_t>(Value));
}

TPopScanner::TPopScanner(const TPopParams& Params, const TPopFrames& Frames, bool Stereo)
    : P(Params), F(Frames), FStereo(Stereo) {
  for (int b = 0; b < 12; ++b) ThrVal[b] = kPopBandFactor[b] * P.ThreshHold;
}

void TPopScanner::Slide(int Chan) {
  for (int i = 0; i < 31; ++i) ReIn[i] = ReIn[i + 1];
  ReIn[31] = F.Sample(FPos, Chan);
  FPos += F.BlockAlign;
}

void TPopScanner::Magnitudes(double (&Out)[12]) {
  FftRadix2A(32, TFftArrays{ReIn, ImIn, ReOut, ImOut});
  for (int b = 0; b < 12; ++b) Out[b] = FftMagnitude(ReOut, ImOut, b + 2);
}

int TPopScanner::BandsOver(const double (&Mag)[12]) const {
  int n = 0;
  for (int b = 0; b < 12; ++b)
    if (Mag[b] > AvgMag[b] * ThrVal[b]) ++n;
  return n;
}

void TPopScanner::MeanOfRows() {
  for (int b = 0; b < 12; ++b) {
    double Sum = 0.0;
    for (int i = 0; i < 64; ++i) Sum += OutMag[i][b];
    AvgMag[b] = Sum / 64.0;
  }
}

void TPopScanner::Prime(int Chan, std::int64_t Start) {
  FPos = Start;
  for (int i = 0; i < 32; ++i) ReIn[i] = 0.0;
  for (int i = 0; i < 32; ++i) Slide(Chan);
  Magnitudes(OutMag[0]);
  for (int i = 1; i < 64; ++i) {
    Slide(Chan);
    Magnitudes(OutMag[i]);
  }
  MeanOfRows();
}

TPopScanner::TScanEnd TPopScanner::ScanUntil(int Chan, std::int64_t Until) {
  const int B = F.BlockAlign;
  const std::int64_t DataEnd = F.DataEnd();
  const std::int64_t FileEndPos = F.Size - 17 * static_cast<std::int64_t>(B);
  const int MinSpan = P.MinWidth + 32;
  while (FPos < FileEndPos) {
    if (FPos >= Until) return TScanEnd::Reached;
    Slide(Chan);
    Magnitudes(TmpMag);
    if (BandsOver(TmpMag) > P.OverCntThr) {
      // The 63 windows after the trigger must lie inside the data.
      if (FPos + 63 * static_cast<std::int64_t>(B) > DataEnd) return TScanEnd::PassEnd;
      const std::int64_t PopStart = FPos - 2 * B;
      for (int b = 0; b < 12; ++b) OutMag[0][b] = TmpMag[b];
      for (int i = 1; i < 64; ++i) {
        Slide(Chan);
        Magnitudes(OutMag[i]);
      }
      for (int i = 0; i < 64; ++i) SmplOver[i] = BandsOver(OutMag[i]) >= P.BandFail;
      const int Over = PopWidthCount(SmplOver, P.MinWidth, P.MaxWidth);
      if (Over < MinSpan) {
        MeanOfRows();
      } else if (OnPop) {
        OnPop(static_cast<std::uint32_t>(PopStart),
              static_cast<std::uint32_t>(PopStart + static_cast<std::int64_t>(Over - 31) * B), Chan);
      }
    } else {
      for (int b = 0; b < 12; ++b) AvgMag[b] = (AvgMag[b] + TmpMag[b]) / 2.0;
    }
    const std::int64_t Read = FPos - F.HdrSize;
    if (Read % 4000 == 0 && OnProgress && OnProgress(static_cast<std::int32_t>(Read / B))) return TScanEnd::Stopped;
  }
  return TScanEnd::PassEnd;
}

bool TPopScanner::Pass(int Chan) {
  for (double& a : AvgMag) a = 0.0;
  for (auto& Row : OutMag)
    for (double& m : Row) m = 0.0;
  FPos = F.HdrSize;
  if (OnPass) OnPass(Chan);
  // Priming takes 95 frames and the scan at least one more.
  if ((F.DataEnd() - F.HdrSize) / F.BlockAlign < 96) return true;
  Prime(Chan, F.HdrSize);
  return ScanUntil(Chan, F.Size) != TScanEnd::Stopped;
}

std::int64_t TPopScanner::Run() {
  FStopped = false;
  const int Cores = Threads > 0 ? Threads : EqDefaultThreads();
  if (Cores > 1 && (F.DataEnd() - F.HdrSize) / F.BlockAlign >= 96)
    FStopped = !PassesOnCores(Cores);
  else if (!Pass(0) || (FStereo && !Pass(1)))
    FStopped = true;
  return FPos;
}

int PopWidthCount(const bool (&SmplOver)[64], int MinWidth, int MaxWidth) {
  int Over = 1;
  for (int i = 0; i < 64; ++i) {
    if (SmplOver[i]) {
      ++Over;
    } else if (i < MinWidth + 32 && !(i + 1 < 64 && SmplOver[i + 1])) {
      Over = 2;
      break;
    }
  }
  return Over >= MaxWidth + 32 ? 2 : Over;
}

long double PopScale(int Before1, int Before2, int After1, int After2, int Max) {
  const long double Mean = static_cast<long double>(PopMagnitude(Before1) + PopMagnitude(Before2) +
                                                    PopMagnitude(After1) + PopMagnitude(After2)) /
                           4.0L;
  return Mean / static_cast<long double>(Max);
}

std::int16_t ScaledPopSample(int Value, long double Scale) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(static_cast<long double>(Value) * Scale));
}

bool RepairPop(const TPopFrames& F, std::int64_t PopStart, std::int64_t PopEnd, int Chan) {
  const int B = F.BlockAlign;
  const std::int64_t Count = (PopEnd - PopStart + B) / B;
  int Max = 0;
  for (std::int64_t o = PopStart + B; o < PopStart + (Count - 1) * B; o += B)
    if (PopMagnitude(F.Sample(o, Chan)) > Max) Max = PopMagnitude(F.Sample(o, Chan));
  if (Max == 0) return false;
  const long double k = PopScale(F.Sample(PopStart - B, Chan), F.Sample(PopStart, Chan),
                                 F.Sample(PopEnd, Chan), F.Sample(PopEnd + B, Chan), Max);
  for (std::int64_t o = PopStart + B; o < PopStart + (Count - 1) * B; o += B)
    F.SetSample(o, Chan, ScaledPopSample(F.Sample(o, Chan), k));
  return true;
}
