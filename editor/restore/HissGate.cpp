/*
 * Runs the hiss filter's print and apply passes over interleaved 16-bit little-endian frames. The
 * print runs AccumulateSegmentPrint over each segment, keeping the largest magnitude per bin. The
 * apply pass gets per-bin thresholds in LThrsh and RThrsh. It sends each N-frame window through
 * GateFrame, hops N/2 frames and writes the first half of each overlap-added window. The serial
 * path and the multi-core path share LoadHop, GateFrame and StoreTruncated, and the multi-core
 * path splits the hops into tasks that each rebuild their own overlap.
 */
#include "HissGate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EqParallel.h"
#include "RestoreFft.h"
#include "SampleCodec.h"
#include "WaveLE.h"

namespace {

inline double ChanSample(const THissFrames& F, std::int64_t Offset, int Chan) {
  return static_cast<std::int16_t>(wave::LoadLE16(F.Data + Offset + 2 * Chan));
}

// One channel's arrays of the apply pass.
struct TChanGate {
  std::vector<double> ReIn, ImIn, ReOut, ImOut, Overlap;
  const double* Thrsh = nullptr;
  // Overlap holds the falling half of the previous frame, N/2 values, waiting to be added to the
  // next frame's rising half.
  explicit TChanGate(int N) : ReIn(N), ImIn(N), ReOut(N), ImOut(N), Overlap(N / 2) {}
  TFftArrays Fwd() { return {ReIn.data(), ImIn.data(), ReOut.data(), ImOut.data()}; }
};

// Steps b to h of one frame whose samples are in G.ReIn. Last: the final frame (zero real
// parts become 1e-20 instead of 1e-40, no falling window, nothing kept for overlap).
void GateFrame(TChanGate& G, int N, double AttnLvl, bool Last) {
  const int Half = N / 2;
  for (int i = 0; i < N; ++i) G.ImIn[i] = 0.0;
  FftRadix2B(false, static_cast<std::uint16_t>(N), G.Fwd());
  const double Tiny = Last ? 1e-20 : 1e-40;
  for (int k = 0; k <= Half; ++k) {
    double Re = G.ReOut[k];
    const double Im = G.ImOut[k];
    const double M = std::sqrt(Re * Re + Im * Im);
    // Guards the Im / Re division. atan only spans -pi/2..pi/2, so the branches below move the
    // phase into the left half-plane: Re = -1, Im = -1 gives pi/4 - pi = -3pi/4.
    if (Re == 0.0) Re = Tiny;
    double Ph = std::atan(Im / Re);
    if (Re < 0.0 && Im < 0.0)
      Ph -= M_PI;
    else if (Re < 0.0 && Im >= 0.0)
      Ph += M_PI;
    // The gate: a bin whose magnitude is below its threshold is scaled by AttnLvl, and any other
    // bin keeps its magnitude; the phase is kept either way.
    G.ReIn[k] = G.Thrsh[k] > M ? M * AttnLvl : M;
    G.ImIn[k] = Ph;
  }
  for (int k = 0; k <= Half; ++k) {
    const double M = G.ReIn[k], Ph = G.ImIn[k];
    G.ReIn[k] = std::cos(Ph) * M;
    G.ImIn[k] = std::sin(Ph) * M;
  }
  // Bins above N/2 are the complex conjugates of those below, so the inverse transform yields real
  // samples in ReOut.
  for (int k = Half + 1; k < N; ++k) {
    G.ReIn[k] = G.ReIn[N - k];
    G.ImIn[k] = -G.ImIn[N - k];
  }
  FftRadix2B(true, static_cast<std::uint16_t>(N), G.Fwd());
  double* Out = G.ReOut.data();
  // Triangular window. For N = 2048, Half = 1024 and q = 1/1023, the rise goes from 0 at i = 0 to
  // 1 at i = 1023, and the fall goes from 1 at i = 1024 to 0 at i = 2047, so the overlapping rise
  // and fall sum to 1 apart from the float rounding.
  const double q = 1.0 / static_cast<double>(Half - 1);
  for (int i = 0; i < Half; ++i) Out[i] = Out[i] * static_cast<double>(i) * q;
  if (!Last)
    for (int i = Half; i < N; ++i)
      Out[i] = Out[i] * static_cast<double>(static_cast<float>(1.0 - (i - Half) * q));
  // The first half is now final (this frame's rise plus the previous fall), while this frame's
  // fall waits in Overlap for the next frame.
  for (int i = 0; i < Half; ++i) Out[i] = Out[i] + G.Overlap[i];
  if (!Last)
    for (int i = Half; i < N; ++i) G.Overlap[i - Half] = Out[i];
}

// Reads the N frames of channel C from Offset into G.ReIn, zeros past Frames.
void LoadHop(TChanGate& G, const THissFrames& In, std::int64_t Offset, int C, int N, std::int64_t Frames) {
  // Zero-padding lets a tail shorter than N still go through a full N-point transform.
  for (int i = 0; i < N; ++i) G.ReIn[i] = i < Frames ? ChanSample(In, Offset + i * In.BlockAlign, C) : 0.0;
}

inline void StoreTruncated(std::uint8_t* p, double v) {
  // Truncates toward zero, then clamps to the 16-bit range instead of wrapping.
  wave::StoreSaturated(p, 2, static_cast<std::int64_t>(std::trunc(v)));
}

}  // namespace

int HissFftLength(int ItemIndex) {
  switch (ItemIndex) {
    case 0:
      return 4096;
    case 2:
      return 1024;
    case 3:
      return 512;
    // Item 1 and any unknown index give 2048.
    default:
      return 2048;
  }
}

bool DropShortSegments(THissSegments& L, THissSegments& R, int N) {
  bool Any = false;
  for (THissSegments* S : {&L, &R})
    for (int i = 0; i < 3; ++i) {
      // Start and Stop are byte offsets, so with N = 512 a segment under 3072 bytes is emptied by
      // setting Stop to Start.
      if (S->Stop[i] - S->Start[i] < 6LL * N) S->Stop[i] = S->Start[i];
      if (!S->Empty(i)) Any = true;
    }
  return Any;
}

std::int64_t SteppedBackStart(std::int64_t Start, std::int64_t HdrSize, int BlockAlign, int N) {
  // With N = 512, HdrSize = 44, BlockAlign = 4 and Start = 3000, Start sits 952 bytes past 2048,
  // so 238 steps of 4 bytes return 2048.
  const std::int64_t Span = 2LL * N;
  if (Start - HdrSize <= Span) return Start > HdrSize ? HdrSize : Start;
  // A start that cannot reach a multiple (a stereo file whose header is not a multiple of
  // four bytes) stops after 2 x N bytes.
  std::int64_t s = Start;
  while (s % Span != 0 && Start - s < Span) s -= BlockAlign;
  return s;
}

void AccumulateSegmentPrint(const THissFrames& F, int Chan, std::int64_t Start, std::int64_t Stop, int N,
                            double* Acc, double* const (&Work)[4]) {
  const std::int64_t B = F.BlockAlign;
  std::int64_t Pos = Start;
  // Each N-frame read must end before Stop, and stepping back N/2 frames after it makes the net
  // hop N/2, so the windows overlap by half.
  while (Pos < Stop - N * B) {
    for (int i = 0; i < N; ++i) {
      Work[0][i] = ChanSample(F, Pos, Chan);
      Work[1][i] = 0.0;
      Pos += B;
    }
    FftRadix2B(false, static_cast<std::uint16_t>(N), TFftArrays{Work[0], Work[1], Work[2], Work[3]});
    for (int k = 0; k <= N / 2; ++k) {
      const double m = FftMagnitude(Work[2], Work[3], k);
      if (m > Acc[k]) Acc[k] = m;
    }
    Pos -= (N / 2) * B;
  }
}

float HissThreshLvl(int TrackPos) {
  return static_cast<float>(std::pow(10.0L, -static_cast<long double>(TrackPos) / 20.0L));
}

double HissAttnLvl(int TrackPos) {
  return static_cast<double>(std::pow(10.0L, -static_cast<long double>(TrackPos) / 20.0L));
}

bool THissApply::Run(const THissFrames& In, std::uint8_t* Out) {
  const int threads = Threads > 0 ? Threads : EqDefaultThreads();
  if (threads > 1) return RunOnCores(In, Out, threads);
  const std::int64_t B = In.BlockAlign;
  const int Chans = In.Stereo ? 2 : 1;
  const int Half = N / 2;
  // A mono pass still builds the right gate, with N = 2, and never uses it.
  TChanGate G[2] = {TChanGate(N), TChanGate(In.Stereo ? N : 2)};
  G[0].Thrsh = LThrsh;
  G[1].Thrsh = RThrsh;
  for (std::int64_t i = 0; i < In.HdrSize && i < In.Size; ++i) Out[i] = In.Data[i];

  std::int64_t InPos = In.HdrSize, OutPos = In.HdrSize;
  std::int64_t Frames = 0;
  // The loop stops once a full N-frame window would reach the end, and the last frames (at most N)
  // go to the tail below.
  while (InPos < In.Size - N * B) {
    for (int c = 0; c < Chans; ++c) {
      LoadHop(G[c], In, InPos, c, N, N);
      GateFrame(G[c], N, AttnLvl, false);
    }
    // Only the first Half frames are written each hop, because the second half still needs the
    // next frame's rise; channels sit 2 bytes apart inside each B-byte frame.
    for (int i = 0; i < Half; ++i)
      for (int c = 0; c < Chans; ++c) StoreTruncated(Out + OutPos + i * B + 2 * c, G[c].ReOut[i]);
    InPos += Half * B;
    OutPos += Half * B;
    // Reports frames past the header: with N = 2048, 200 hops report 204800.
    if (++Frames % ProgressHops == 0 && OnProgress &&
        OnProgress(static_cast<std::int32_t>((InPos - In.HdrSize) / B)))
      return false;
  }
  const std::int64_t n = (In.Size - InPos) / B;
  if (n > 0) {
    for (int c = 0; c < Chans; ++c) {
      LoadHop(G[c], In, InPos, c, N, n);
      // The tail is gated as the last frame, so no fall is kept, and only its n real frames are
      // written.
      GateFrame(G[c], N, AttnLvl, true);
    }
    for (std::int64_t i = 0; i < n; ++i)
      for (int c = 0; c < Chans; ++c) StoreTruncated(Out + OutPos + i * B + 2 * c, G[c].ReOut[i]);
  }
  return true;
}

bool THissApply::RunOnCores(const THissFrames& In, std::uint8_t* Out, int ThreadCount) {
  const std::int64_t B = In.BlockAlign;
  const int Chans = In.Stereo ? 2 : 1;
  const int Half = N / 2;
  for (std::int64_t i = 0; i < In.HdrSize && i < In.Size; ++i) Out[i] = In.Data[i];
  // The hops the serial loop runs, and the frames of the final one.
  std::int64_t Hops = 0;
  // Ceiling division giving the serial loop's count: HdrSize 44, B 4, N 512 and Size 8044 give
  // (5952 + 1023) / 1024 = 6 hops, TailAt 6188 and TailFrames 464.
  if (In.Size - N * B > In.HdrSize) Hops = (In.Size - N * B - In.HdrSize + Half * B - 1) / (Half * B);
  const std::int64_t TailAt = In.HdrSize + Hops * Half * B;
  const std::int64_t TailFrames = std::max<std::int64_t>((In.Size - TailAt) / B, 0);
  // A task's hops divide the progress period, so every point falls at the end of a task; its
  // first hop needs the falling half of the hop before, computed once more. Each task writes
  // its own frames and a thread keeps its gates, so no thread waits for another's task.
  const int TaskHops = ProgressHops % 4 == 0 ? ProgressHops / 4 : 1;
  // At least one task, so an input with no full hop still gates its tail.
  const int Tasks = static_cast<int>(std::max<std::int64_t>((Hops + TaskHops - 1) / TaskHops, 1));
  TEqTaskPool Pool(ThreadCount);
  // Each pool slot makes its gates on first use and reuses them across its tasks.
  std::vector<std::vector<TChanGate>> Gates(static_cast<size_t>(Pool.Start()));
  auto First = [&](int t) { return static_cast<std::int64_t>(t) * TaskHops; };
  auto End = [&](int t) { return std::min(First(t) + TaskHops, Hops); };
  auto Work = [&](int t, int Slot) {
    std::vector<TChanGate>& Own = Gates[static_cast<size_t>(Slot)];
    if (Own.empty())
      for (int c = 0; c < Chans; ++c) {
        Own.emplace_back(N);
        Own.back().Thrsh = c == 0 ? LThrsh : RThrsh;
      }
    const bool WithTail = t == Tasks - 1 && TailFrames > 0;
    for (int c = 0; c < Chans; ++c) {
      TChanGate& G = Own[static_cast<size_t>(c)];
      std::fill(G.Overlap.begin(), G.Overlap.end(), 0.0);
      // The previous hop's fall depends only on its own samples, so gating it with a zeroed
      // Overlap rebuilds exactly what the serial pass carries; its output is not stored.
      if (First(t) > 0) {
        LoadHop(G, In, In.HdrSize + (First(t) - 1) * Half * B, c, N, N);
        GateFrame(G, N, AttnLvl, false);
      }
      std::uint8_t* To = Out + In.HdrSize + First(t) * Half * B + 2 * c;
      for (std::int64_t h = First(t); h < End(t); ++h) {
        LoadHop(G, In, In.HdrSize + h * Half * B, c, N, N);
        GateFrame(G, N, AttnLvl, false);
        for (int i = 0; i < Half; ++i, To += B) StoreTruncated(To, G.ReOut[static_cast<size_t>(i)]);
      }
      if (WithTail) {
        LoadHop(G, In, TailAt, c, N, TailFrames);
        GateFrame(G, N, AttnLvl, true);
        To = Out + TailAt + 2 * c;
        for (std::int64_t i = 0; i < TailFrames; ++i, To += B) StoreTruncated(To, G.ReOut[static_cast<size_t>(i)]);
      }
    }
  };
  auto Commit = [&](int t) {
    // Only a task that ran hops and ends on a period multiple reports, with End x Half frames, the
    // serial pass's number; a true answer makes Commit return false.
    return !(End(t) > First(t) && End(t) % ProgressHops == 0 && OnProgress &&
             OnProgress(static_cast<std::int32_t>(End(t) * Half)));
  };
  return RunTasksAhead(Pool, Tasks, Work, Commit);
}
