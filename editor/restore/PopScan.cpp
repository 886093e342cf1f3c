/*
 * Finds pops in each channel of an in-memory stream and scales them down. TPopScanner slides a
 * 32-frame window one frame at a time. FillAhead makes its magnitudes in runs, and QuietFrames
 * takes quiet stretches in bulk. A trigger makes ScanUntil read 63 more windows and judge the
 * burst with PopWidthCount. Prime must precede ScanUntil, and each pass resets FPos and the
 * average.
 */
#include "PopScan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "EqParallel.h"
#include "PopScanBands.h"
#include "WaveLE.h"

const double kPopBandFactor[12] = {0.75,   0.3,   0.4125, 0.525, 0.6125, 0.7,
                                   0.7625, 0.825, 0.8625, 0.9,   0.9375, 0.975};

// Chan 1 is the second 16-bit sample of a stereo frame; the bytes are little-endian.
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

// AheadPos runs one frame ahead of FPos, so successive slides on one channel read successive rows;
// a jump, another channel or used-up rows refill from FPos.
const double* TPopScanner::Slide(int Chan) {
  FPos += F.BlockAlign;
  if (FPos != AheadPos || Chan != AheadChan || AheadAt >= AheadCount) FillAhead(Chan, FPos);
  AheadPos += F.BlockAlign;
  return AheadMag[AheadAt++];
}

void TPopScanner::FillAhead(int Chan, std::int64_t Pos) {
  const int B = F.BlockAlign;
  // The windows ending before Pos and after it, none past the data (the scan never asks
  // for one there).
  const int n = static_cast<int>(std::min<std::int64_t>(kAheadRows, (F.DataEnd() - Pos) / B + 1));
  const std::uint8_t* p = F.Data + Pos - 32 * static_cast<std::int64_t>(B) + 2 * Chan;
  // The frame size known to the compiler, so that the loop runs in vector lanes.
  auto Read = [&](auto Step) {
    for (int i = 0; i < n + 31; ++i)
      AheadSmp[i] = static_cast<std::int16_t>(wave::LoadLE16(p + static_cast<std::ptrdiff_t>(i) * Step));
  };
  if (B == 4)
    Read(std::integral_constant<int, 4>{});
  else if (B == 2)
    Read(std::integral_constant<int, 2>{});
  else
    Read(B);
  PopBandMagnitudes(AheadSmp, n, AheadMag);
  AheadChan = Chan;
  AheadPos = Pos;
  AheadAt = 0;
  AheadCount = n;
}

bool TPopScanner::QuietFrames(int Chan, std::int64_t Stop) {
  const int B = F.BlockAlign;
  const std::int64_t Next = FPos + B;
  if (Next != AheadPos || Chan != AheadChan || AheadAt >= AheadCount) FillAhead(Chan, Next);
  // A frame is taken while the position before it lies below Stop, up to the next progress
  // point, where the scan looks at its position again.
  const std::int64_t Mark = F.HdrSize + ((FPos - F.HdrSize) / 4000 + 1) * 4000;
  // Mark is the next 4000-byte point past the header: with HdrSize 44, B 4 and FPos 4036, Mark is
  // 4044, so at most two frames are taken before the progress check sees 4000.
  const std::int64_t Last = std::min(Mark, Stop - 1 + B);
  const int n = static_cast<int>(std::min<std::int64_t>((Last - FPos) / B, AheadCount - AheadAt));
  // k is 0 when the next row triggers or no row may be taken; ScanUntil then slides that frame
  // itself.
  const int k = PopQuietRows(AheadMag + AheadAt, n, AvgMag, ThrVal, P.OverCntThr);
  AheadAt += k;
  AheadPos += static_cast<std::int64_t>(k) * B;
  FPos += static_cast<std::int64_t>(k) * B;
  return k > 0;
}

int TPopScanner::BandsOver(const double* Mag) const {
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
  // The first 31 slides only fill the window.
  FPos = Start + 31 * static_cast<std::int64_t>(F.BlockAlign);
  for (auto& Row : OutMag) std::memcpy(Row, Slide(Chan), sizeof Row);
  MeanOfRows();
}

TPopScanner::TScanEnd TPopScanner::ScanUntil(int Chan, std::int64_t Until) {
  const int B = F.BlockAlign;
  const std::int64_t DataEnd = F.DataEnd();
  const std::int64_t FileEndPos = F.Size - 17 * static_cast<std::int64_t>(B);
  const std::int64_t Stop = std::min(FileEndPos, Until);
  const int MinSpan = P.MinWidth + 32;
  while (FPos < FileEndPos) {
    if (FPos >= Until) return TScanEnd::Reached;
    if (!QuietFrames(Chan, Stop)) {
      const double* Mag = Slide(Chan);
      if (BandsOver(Mag) > P.OverCntThr) {
        // The 63 windows after the trigger must lie inside the data.
        if (FPos + 63 * static_cast<std::int64_t>(B) > DataEnd) return TScanEnd::PassEnd;
        // The newest sample of the triggering window is at FPos - B, so PopStart is the frame
        // before it.
        const std::int64_t PopStart = FPos - 2 * B;
        std::memcpy(OutMag[0], Mag, sizeof OutMag[0]);
        for (int i = 1; i < 64; ++i) std::memcpy(OutMag[i], Slide(Chan), sizeof OutMag[i]);
        for (int i = 0; i < 64; ++i) SmplOver[i] = BandsOver(OutMag[i]) >= P.BandFail;
        const int Over = PopWidthCount(SmplOver, P.MinWidth, P.MaxWidth);
        // Too narrow or too wide (count 2): the average restarts as the mean of the 64 windows
        // just read, while a pop leaves it as before the trigger.
        if (Over < MinSpan) {
          MeanOfRows();
        } else if (OnPop) {
          // PopEnd lies Over - 31 frames on, leaving Over - 32 between: a count of 38 gives
          // PopStart + 7B, six pop frames.
          OnPop(static_cast<std::uint32_t>(PopStart),
                static_cast<std::uint32_t>(PopStart + static_cast<std::int64_t>(Over - 31) * B), Chan);
        }
      } else {
        // A quiet frame halves the gap between the average and its magnitudes, as PopQuietRows
        // does.
        for (int b = 0; b < 12; ++b) AvgMag[b] = (AvgMag[b] + Mag[b]) / 2.0;
      }
    }
    const std::int64_t Read = FPos - F.HdrSize;
    // Progress is checked at every 4000 bytes read, with the frame number Read / B.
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
  // Files under 96 frames take the single-core path, where Pass skips them.
  if (Cores > 1 && (F.DataEnd() - F.HdrSize) / F.BlockAlign >= 96)
    FStopped = !PassesOnCores(Cores);
  else if (!Pass(0) || (FStereo && !Pass(1)))
    FStopped = true;
  return FPos;
}

int PopWidthCount(const bool (&SmplOver)[64], int MinWidth, int MaxWidth) {
  // With MinWidth 5 and MaxWidth 20, flags 0 to 36 set and the rest unset give 38, a six-frame
  // pop; with only flags 0 to 35 set, index 36 lies below 37 and flag 37 is unset, so the count is
  // 2.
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
  // Count includes both clean ends, so the loops cover the Count - 2 frames strictly between
  // PopStart and PopEnd.
  const std::int64_t Count = (PopEnd - PopStart + B) / B;
  int Max = 0;
  for (std::int64_t o = PopStart + B; o < PopStart + (Count - 1) * B; o += B)
    if (PopMagnitude(F.Sample(o, Chan)) > Max) Max = PopMagnitude(F.Sample(o, Chan));
  if (Max == 0) return false;
  // Neighbours averaging 1,000 against a peak of 20,000 give a scale of 0.05, turning -15,000 into
  // -750.
  const long double k = PopScale(F.Sample(PopStart - B, Chan), F.Sample(PopStart, Chan),
                                 F.Sample(PopEnd, Chan), F.Sample(PopEnd + B, Chan), Max);
  for (std::int64_t o = PopStart + B; o < PopStart + (Count - 1) * B; o += B)
    F.SetSample(o, Chan, ScaledPopSample(F.Sample(o, Chan), k));
  return true;
}
