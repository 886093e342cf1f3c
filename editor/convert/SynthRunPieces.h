// The surround run's parts below its task graph (SynthRun.cpp): where a channel's samples
// are, what a thread keeps, the run's reads and writes a piece at a time, and a filter run
// over a stretch of samples.
#pragma once
#include <functional>
#include <vector>

#include "SynthFilters.h"
#include "SynthRun.h"
#include "SynthTaskGraph.h"

namespace synthrun {

// Samples a task reads, works on and writes at a time; the banded fronts' peaks are kept by
// blocks of kBlock samples, so a half finds the peak of any start of them at once.
constexpr std::size_t kPiece = 65536;
constexpr std::size_t kBlock = 4096;
// Frames of the source a thread reads at a time.
constexpr std::size_t kSplitFrames = 65536;
// A channel's later stages go by this many pieces on the team.
constexpr int kPieces = 4;
// The state of a filter piece's start is estimated from rest over this many samples before it.
constexpr std::size_t kLead = 32768;

// Where a channel's samples are: a temporary's data, or a stretch of the scratch file.
struct TPlace {
  bool Scratch = false;
  TSpkr C = spFL;
  UInt64 At = 0;  // the byte of sample 0
};

// What a thread keeps for its tasks: two pieces and a ring.
struct TSlot {
  std::vector<Byte> A, B;
  TSynthRvrbRing Ring;
};

struct TRun {
  TRun(const TSynthRunSpec& Spec, const Byte* F, TSynthTemps& Temps)
      : S(Spec), Fronts(F), T(Temps), N(Spec.Samples()), Rate(SynthRateIndex(Spec.SampleRate)) {}
  const TSynthRunSpec& S;
  const Byte* Fronts;
  TSynthTemps& T;
  std::size_t N;  // samples of every channel
  int Rate;       // rate index of the coefficient sets
  std::vector<TSlot> Slots;

  std::size_t Bytes(std::size_t Samples) const { return Samples * static_cast<std::size_t>(S.Bytes); }
  const Byte* Front(TSpkr F) const { return Fronts + (F == spFL ? 0 : Bytes(N)); }
  TPlace Temp(TSpkr C) const { return {false, C, S.HdrSize}; }
  TPlace Scratch(int Region) const { return {true, spFL, UInt64{Bytes(N)} * static_cast<UInt64>(Region)}; }

  TSlot& Slot(TSynthTaskCtx& ctx) {
    TSlot& s = Slots[static_cast<std::size_t>(ctx.Slot())];
    if (s.A.empty()) {
      s.A.resize(Bytes(std::min(kPiece, std::max<std::size_t>(N, 1))));
      s.B.resize(s.A.size());
    }
    return s;
  }
  void Read(const TPlace& P, std::size_t From, std::size_t M, Byte* Into) {
    if (P.Scratch)
      T.ScratchReadAt(Into, P.At + Bytes(From), Bytes(M));
    else
      T.ReadAt(P.C, Into, P.At + Bytes(From), Bytes(M));
  }
  void Write(const TPlace& P, std::size_t From, std::size_t M, const Byte* Buf) {
    if (P.Scratch)
      T.ScratchWriteAt(Buf, P.At + Bytes(From), Bytes(M));
    else
      T.WriteAt(P.C, Buf, P.At + Bytes(From), Bytes(M));
  }
  // A temporary's end: the header with C's mask, and the bytes of a partial sample after the
  // samples (zero).
  void Close(TSpkr C);
  // The cascade over In (n samples) into Out from State (from rest when FromRest), which it
  // leaves as the run ends.
  void Eq(const TSynthBand& Band, const Byte* In, Byte* Out, std::size_t n, bool FromRest,
          TSynthEQState& State) const;
  // The echo's sample width from the read type (0: none), and a half's echo or reverb.
  int LineBytes() const { return S.ReadType == 5 ? 3 : (S.ReadType == 3 || S.ReadType == 4) ? 2 : 0; }
  TSynthRvrbFields EchoFields(Integer Delay) const;
};

// A filter run whose output goes to Out: its input a piece at a time from Source (a pointer
// into the fronts, or the piece made in the buffer given), the output's peak by pieces of
// the run, and by blocks when Blocks.
struct TEqJob {
  TSynthBand Band;
  std::function<const Byte*(std::size_t From, std::size_t M, Byte* Buf)> Source;
  TPlace Out;
  bool Blocks = false;
  std::vector<Integer> BlockPeak;
  std::vector<Integer> Peak;
  std::vector<TSynthEQState> Start, End;
};

// The job's output over [From, To) from State (from rest when FromRest); its peak.
Integer RunEqRange(TRun& r, TSynthTaskCtx* ctx, TSlot& s, TEqJob& E, std::size_t From, std::size_t To,
                   bool FromRest, TSynthEQState& State);

}  // namespace synthrun
