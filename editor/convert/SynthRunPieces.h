// The surround run's parts below its channel stages (SynthRun.cpp): where a channel's samples
// are, what a thread keeps, the run's reads and writes a piece at a time, a filter run over a
// stretch of samples, and the shapes the stages take on the task graph.
#pragma once
#include <functional>
#include <utility>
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

// Task priorities: the whole-length filter runs that cannot go by pieces start before
// everything else, then what the back and side channels' long chains wait for (the banded
// fronts, each half's line), then the rest.
constexpr int kLong = 2, kChain = 1;

// A run's task graph and the shapes its stages take: a channel's samples a piece at a time,
// a filter run by pieces on the team or whole on one thread, a channel brought to full scale
// and its temporary ended. The tasks refer to this object and to the jobs they are given:
// both live until the graph has run.
class TStageGraph {
 public:
  using TTaskFn = std::function<void(TSynthTaskCtx&)>;
  TStageGraph(const TSynthRunSpec& Spec, const Byte* Fronts, TSynthTemps& Temps);
  TStageGraph(const TStageGraph&) = delete;
  TStageGraph& operator=(const TStageGraph&) = delete;
  void Run(const TSynthRunHooks& H) { G.Run(S.Threads, H.Stage, H.Count); }

 protected:
  const TSynthRunSpec& S;
  TRun R;
  TSynthTaskGraph G;

  // Piece k of a channel's samples, of kPieces.
  std::pair<std::size_t, std::size_t> PieceOf(int k) const;
  // Piece k a buffer at a time: Fn(the thread's buffers, first sample, samples).
  void EachPiece(TSynthTaskCtx& ctx, int k, const std::function<void(TSlot&, std::size_t, std::size_t)>& Fn);
  // A filter run on a team goes by pieces: each piece after the first starts from the state
  // a run over the samples just before it reaches from rest (a band whose recursion forgets
  // where it started long before that), and is run again from the true state when the two
  // differ in any bit, so the result is always the run from the start. Prepare sets the
  // job up; returns the task that ends the run.
  int PiecedEq(std::vector<int> Deps, TEqJob& E, TTaskFn Prepare, int Priority);
  // A whole-length filter run on one thread.
  int WholeEq(TEqJob& E, TTaskFn Prepare);
  // Channel C brought to full scale by pieces on the team and its temporary ended: PeakOf(k)
  // is piece k's peak, Write(k, Peak) makes piece k from the whole's. The captions Calc, Set
  // and Save come at the first peak, the first write and the end. Returns the task that ends it.
  int Finish(std::vector<int> Deps, TSpkr C, const String& Calc, const String& Set, const String& Save,
             std::function<Int64(TSynthTaskCtx&, int)> PeakOf, std::function<void(TSynthTaskCtx&, int, Int64)> Write,
             int Priority);
  // The same for a filter run's output in C's temporary: its peak (the run found it), then
  // each piece read back, normalised and written over itself.
  int NormaliseAndSave(std::vector<int> Deps, TSpkr C, TEqJob& E, const String& Calc, const String& Set,
                       const String& Save, int Priority);

 private:
  const int EqPieces;  // a filter run's pieces on the team
  std::size_t EqFrom(int k) const;
  std::size_t EqTo(int k) const;
  void RunEqPiece(TSynthTaskCtx* ctx, TSlot& s, TEqJob& E, int k, bool FromRest);
};

}  // namespace synthrun
