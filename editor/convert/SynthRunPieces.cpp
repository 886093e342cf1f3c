/*
 * Runs the shared machinery of the channel stages and the fronts' split. TRun patches and closes a
 * channel's temporary and runs one equaliser pass, and RunEqRange drives a job's filter over a
 * range, a piece at a time, from a source callback into the job's output. TStageGraph adds these
 * as tasks to G. PiecedEq spreads one filter over EqPieces tasks and repairs the seams at the end.
 * Finish turns per-piece peaks into one peak, writes each piece with it and then closes the
 * temporary. SynthSplitFronts fills the two fronts from the source file, and SynthMemoryNeed
 * estimates the peak memory of a run.
 */
#include "SynthRunPieces.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "EqParallel.h"
#include "Streams.h"
#include "SynthOps.h"
#include "SysUtils.h"

namespace synthrun {

// The header copy gets C's speaker mask and the sizes for one sample width, so every temporary
// shares the header except those fields. The bytes from the samples' end up to FileSize are
// written as zeros before the temporary is ended.
void TRun::Close(TSpkr C) {
  std::vector<Byte> h = S.Header;
  PatchFmtFields(h.data(), S.HdrSize, 1, static_cast<DWORD>(S.Bytes) * S.SampleRate,
                 static_cast<Word>(S.Bytes), SpkrMask(C));
  T.WriteAt(C, h.data(), 0, S.HdrSize);
  const UInt64 end = S.HdrSize + UInt64{Bytes(N)};
  // With HdrSize 80, N 1000 and Bytes 2, end is 2080, so a FileSize of 2081 gets one zero byte and
  // a FileSize of 2080 gets none.
  if (S.FileSize > end) {
    const std::vector<Byte> zeros(static_cast<std::size_t>(S.FileSize - end), 0);
    T.WriteAt(C, zeros.data(), end, zeros.size());
  }
  T.End(C);
}

// The equaliser takes n as whole groups of 16 frames plus a remainder. For n = 100 that is 6 full
// groups and 4 frames. FromRest starts the filter from a zero state, and a false result from the
// filter is raised as a format error.
void TRun::Eq(const TSynthBand& Band, const Byte* In, Byte* Out, std::size_t n, bool FromRest,
              TSynthEQState& State) const {
  TSynthEQFields f;
  f.thFirst = FromRest;
  f.thBlockAlign = static_cast<Word>(S.Bytes);
  f.thBits = S.Bytes == 3 ? 24 : 16;
  f.thFullEQFrames = static_cast<Cardinal>(n / 16);
  f.thPartEQFrames = static_cast<Cardinal>(n % 16);
  if (!SynthEQRun(f, Band, In, Bytes(n), Out, Bytes(n), State))
    throw std::runtime_error("Invalid File Format");
}

TSynthRvrbFields TRun::EchoFields(Integer Delay) const {
  TSynthRvrbFields f;
  f.thNumSmpl = static_cast<Cardinal>(N);
  f.thReadType = S.ReadType;
  f.thBlockAlign = S.Bytes;
  f.thCombVol = 0.3f;
  // A negative delay becomes no delay.
  f.thCombDelay1 = static_cast<Cardinal>(std::max(Delay, 0));
  f.thDoReverb = S.Echo == 2;
  f.thSampleRate = S.SampleRate;
  return f;
}

// The job's output over [From, To) from State (from rest when FromRest); its peak.
Integer RunEqRange(TRun& r, TSynthTaskCtx* ctx, TSlot& s, TEqJob& E, std::size_t From, std::size_t To,
                   bool FromRest, TSynthEQState& State) {
  // Each step filters up to kPiece samples from E.Source into slot buffer B and writes them to
  // E.Out at the same offset. It also keeps each kBlock's peak for BandedPeak, indexed from sample
  // 0, so a range with Blocks set must start on a block boundary, as EqFrom's do.
  Integer peak = 0;
  for (std::size_t i = From; i < To; i += kPiece) {
    const std::size_t m = std::min(kPiece, To - i);
    if (ctx) ctx->Count(static_cast<Cardinal>(i));
    // Only the range's first step may start from rest. Later steps carry State on, so the range
    // filters as one stream.
    r.Eq(E.Band, E.Source(i, m, s.A.data()), s.B.data(), m, FromRest && i == From, State);
    for (std::size_t b = 0; b < m; b += kBlock) {
      const Integer p = SynthPeak(s.B.data() + r.Bytes(b), std::min(kBlock, m - b), r.S.Bytes);
      if (E.Blocks) E.BlockPeak[(i + b) / kBlock] = p;
      peak = std::max(peak, p);
    }
    r.Write(E.Out, i, m, s.B.data());
  }
  return peak;
}

// A filter is split into at most four pieces, and only when more than one thread runs. Each thread
// gets a slot, with at least one slot.
TStageGraph::TStageGraph(const TSynthRunSpec& Spec, const Byte* Fronts, TSynthTemps& Temps)
    : S(Spec), R(Spec, Fronts, Temps), EqPieces(Spec.Threads > 1 ? std::min(Spec.Threads, 4) : 1) {
  R.Slots.resize(static_cast<std::size_t>(std::max(Spec.Threads, 1)));
}

// Piece k runs from k·N/kPieces to (k+1)·N/kPieces, so the pieces cover [0, N) with no gap or
// overlap and the last one ends at N.
std::pair<std::size_t, std::size_t> TStageGraph::PieceOf(int k) const {
  return {R.N * static_cast<std::size_t>(k) / kPieces, R.N * static_cast<std::size_t>(k + 1) / kPieces};
}

void TStageGraph::EachPiece(TSynthTaskCtx& ctx, int k,
                            const std::function<void(TSlot&, std::size_t, std::size_t)>& Fn) {
  const auto [from, to] = PieceOf(k);
  TSlot& s = R.Slot(ctx);
  for (std::size_t i = from; i < to; i += kPiece) {
    ctx.Count(static_cast<Cardinal>(i));
    Fn(s, i, std::min(kPiece, to - i));
  }
}

// The whole blocks are shared out among EqPieces, so every boundary falls on a block. With 10
// whole blocks and 3 pieces, the pieces start at blocks 0, 3 and 6, and the last one also takes
// the partial block (EqTo).
std::size_t TStageGraph::EqFrom(int k) const {
  return R.N / kBlock * static_cast<std::size_t>(k) / static_cast<std::size_t>(EqPieces) * kBlock;
}

std::size_t TStageGraph::EqTo(int k) const { return k + 1 == EqPieces ? R.N : EqFrom(k + 1); }

void TStageGraph::RunEqPiece(TSynthTaskCtx* ctx, TSlot& s, TEqJob& E, int k, bool FromRest) {
  const auto K = static_cast<std::size_t>(k);
  // End begins as Start and carries the filter state on to the piece's end.
  E.End[K] = E.Start[K];
  E.Peak[K] = RunEqRange(R, ctx, s, E, EqFrom(k), EqTo(k), FromRest, E.End[K]);
}

// A preparing task runs Prepare and sizes the job's per-piece states and peaks. Each piece task
// then depends on it, and a final task depends on every piece. The returned id is that final task.
int TStageGraph::PiecedEq(std::vector<int> Deps, TEqJob& E, TTaskFn Prepare, int Priority) {
  TEqJob* e = &E;
  const int prep = G.Add(
      std::move(Deps),
      [this, e, Prepare](TSynthTaskCtx& ctx) {
        Prepare(ctx);
        e->Start.assign(static_cast<std::size_t>(EqPieces), TSynthEQState{});
        e->End = e->Start;
        e->Peak.assign(static_cast<std::size_t>(EqPieces), 0);
        if (e->Blocks) e->BlockPeak.assign(R.N / kBlock + 1, 0);
      },
      Priority);
  std::vector<int> pieces;
  for (int k = 0; k < EqPieces; ++k)
    pieces.push_back(G.Add(
        {prep},
        [this, e, k](TSynthTaskCtx& ctx) {
          TSlot& s = R.Slot(ctx);
          // Piece k does not wait for k−1. It builds its start state by filtering up to kLead
          // samples before its start from rest, and that output is dropped into B. If the start is
          // 0, the lead is empty.
          if (k > 0) {
            // The state at the piece's start, reached from rest over the samples before it.
            const std::size_t from = EqFrom(k), lead = std::min(from, kLead);
            R.Eq(e->Band, e->Source(from - lead, lead, s.A.data()), s.B.data(), lead, true,
                 e->Start[static_cast<std::size_t>(k)]);
          }
          RunEqPiece(&ctx, s, *e, k, k == 0);
        },
        Priority));
  // The run's end at the run's priority: what waits for it waits no longer than for its pieces.
  return G.Add(
      pieces,
      [this, e](TSynthTaskCtx& ctx) {
        // Pieces are checked in order. When a warmed-up start state differs from the end state of
        // the piece before, that piece is filtered again from that end state, which rewrites its
        // output, its peak and its end. Because of that, the next check sees the corrected end,
        // and the result equals one unbroken pass.
        for (int k = 1; k < EqPieces; ++k) {
          auto& start = e->Start[static_cast<std::size_t>(k)];
          if (SynthEQSameState(start, e->End[static_cast<std::size_t>(k - 1)])) continue;
          start = e->End[static_cast<std::size_t>(k - 1)];
          RunEqPiece(nullptr, R.Slot(ctx), *e, k, false);
        }
      },
      Priority);
}

// The whole range is filtered in one task, from rest, with a single peak.
int TStageGraph::WholeEq(TEqJob& E, TTaskFn Prepare) {
  TEqJob* e = &E;
  return G.Add(
      {},
      [this, e, Prepare](TSynthTaskCtx& ctx) {
        Prepare(ctx);
        TSynthEQState st;
        e->Peak.assign(1, RunEqRange(R, &ctx, R.Slot(ctx), *e, 0, R.N, true, st));
      },
      kLong);
}

// The shared array outlives this call for the tasks. Every peak task waits on Deps, and every
// write task waits on all peak tasks, so each piece is written with the largest peak. The close
// waits on all writes. Only piece 0 shows a caption.
int TStageGraph::Finish(std::vector<int> Deps, TSpkr C, const String& Calc, const String& Set, const String& Save,
                        std::function<Int64(TSynthTaskCtx&, int)> PeakOf,
                        std::function<void(TSynthTaskCtx&, int, Int64)> Write, int Priority) {
  auto peaks = std::make_shared<std::array<Int64, kPieces>>();
  std::vector<int> peakTasks, writes;
  for (int k = 0; k < kPieces; ++k)
    peakTasks.push_back(G.Add(
        Deps,
        [Calc, PeakOf, peaks, k](TSynthTaskCtx& ctx) {
          if (k == 0) ctx.Stage(Calc);
          (*peaks)[static_cast<std::size_t>(k)] = PeakOf(ctx, k);
        },
        Priority));
  for (int k = 0; k < kPieces; ++k)
    writes.push_back(G.Add(
        peakTasks,
        [Set, Write, peaks, k](TSynthTaskCtx& ctx) {
          if (k == 0) ctx.Stage(Set);
          Write(ctx, k, *std::max_element(peaks->begin(), peaks->end()));
        },
        Priority));
  return G.Add(
      writes,
      [this, C, Save](TSynthTaskCtx& ctx) {
        ctx.Stage(Save);
        R.Close(C);
      },
      Priority);
}

// The job's peaks already cover the whole channel, so piece 0 reports their maximum and the others
// report 0. Each piece of C's temporary is then scaled in place.
int TStageGraph::NormaliseAndSave(std::vector<int> Deps, TSpkr C, TEqJob& E, const String& Calc, const String& Set,
                                  const String& Save, int Priority) {
  const TEqJob* e = &E;
  return Finish(
      std::move(Deps), C, Calc, Set, Save,
      [e](TSynthTaskCtx&, int k) { return k == 0 ? Int64{*std::max_element(e->Peak.begin(), e->Peak.end())} : Int64{0}; },
      [this, C](TSynthTaskCtx& ctx, int k, Int64 Peak) {
        const TSynthScale scale(SynthNormFactor(static_cast<Integer>(Peak), S.Bytes), S.Bytes, 32768);
        EachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
          R.Read(R.Temp(C), i, m, s.A.data());
          scale.Apply(s.A.data(), s.A.data(), m);
          R.Write(R.Temp(C), i, m, s.A.data());
        });
      },
      Priority);
}

}  // namespace synthrun

using namespace synthrun;

namespace {
// Each frame's first two samples to the two fronts, the widths known to the compiler.
template <std::size_t B, std::size_t F>
void SplitFrames(const Byte* Src, Byte* L, Byte* R, std::size_t n) {
  // Only a frame's first two samples are copied, the left one first, and any later samples in the
  // frame are skipped.
  for (std::size_t k = 0; k < n; ++k) {
    std::memcpy(L + k * B, Src + k * F, B);
    std::memcpy(R + k * B, Src + k * F + B, B);
  }
}
}  // namespace

void SynthWriteTemp(const TSynthRunSpec& S, TSynthTemps& Temps, TSpkr C, const Byte* Data) {
  TRun r(S, nullptr, Temps);
  Temps.Begin(C);
  Temps.WriteAt(C, Data, S.HdrSize, r.Bytes(r.N));
  r.Close(C);
}

void SynthSplitFronts(const TSynthRunSpec& S, const String& Source, UInt64 DataOffset, std::size_t Frames,
                      Word SrcBlockAlign, Byte* Fronts) {
  const std::size_t n = S.Samples(), B = static_cast<std::size_t>(S.Bytes), srcB = SrcBlockAlign;
  // Frames beyond the fronts' length are ignored.
  Frames = std::min(Frames, n);
  Byte* fl = Fronts;
  Byte* fr = Fronts + n * B;
  TFileStream file(Source, fmOpenRead);
  TEqTaskPool pool(S.Threads);
  std::vector<std::vector<Byte>> bufs;
  SynthEachPiece(
      pool, Frames, kSplitFrames, kSplitFrames * srcB, bufs, [&](std::size_t i, std::size_t e, Byte* buf) {
        // A file that ends early leaves the frames it lacks silent.
        const std::size_t have =
            SynthReadUpTo(file.Handle(), buf, (e - i) * srcB, DataOffset + i * srcB, Source) / srcB;
        // have counts only whole frames read, so a trailing partial frame is also zeroed.
        std::memset(buf + have * srcB, 0, (e - i - have) * srcB);
        // The common widths get fixed-size copies, and any other pair takes the general loop with
        // the same effect.
        if (B == 2 && srcB == 4)
          SplitFrames<2, 4>(buf, fl + i * 2, fr + i * 2, e - i);
        else if (B == 3 && srcB == 6)
          SplitFrames<3, 6>(buf, fl + i * 3, fr + i * 3, e - i);
        else
          for (std::size_t k = 0; k < e - i; ++k) {
            std::memcpy(fl + (i + k) * B, buf + k * srcB, B);
            std::memcpy(fr + (i + k) * B, buf + k * srcB + B, B);
          }
      });
  // The padding and whatever the source lacks are silence.
  std::memset(fl + Frames * B, 0, (n - Frames) * B);
  // This covers both the padding and any frames the source lacks.
  std::memset(fr + Frames * B, 0, (n - Frames) * B);
}

// The split and the stages do not overlap in time, so each phase's need is added to the fronts
// separately and the larger one is kept. The combination of Count channels that follows is
// compared against that.
UInt64 SynthMemoryNeed(const TSynthRunSpec& S, Word SrcBlockAlign, int Count) {
  const UInt64 n = S.Samples(), B = static_cast<UInt64>(S.Bytes),
               threads = static_cast<UInt64>(std::max(S.Threads, 1));
  const UInt64 fronts = SynthStreamBytes(2 * n * B);
  // The source's read buffer, and a piece of frames a thread.
  const UInt64 split = 65536 + threads * kSplitFrames * SrcBlockAlign;
  // A thread's two pieces and its ring, and the largest thing a task holds besides: a
  // scale's table, or a line (a 16-bit one's stored samples kept, or the extended one's).
  const UInt64 piece = std::min<UInt64>(kPiece, std::max<UInt64>(n, 1)) * B;
  const bool echo = S.Echo != 0 && S.Layout >= 1 && !S.Straight, pieced = echo && S.Bytes == 2;
  const UInt64 line = UInt64{S.SampleRate + 1} * 2;
  const UInt64 task = std::max<UInt64>(TSynthScale::TableBytes(S.Bytes, 32768) + (pieced ? line : 0),
                                       echo && !pieced ? SynthRvrbLineBytes(S.SampleRate) : 0);
  const UInt64 slot = 2 * piece + (pieced ? SynthRvrb16RingBytes(S.SampleRate) : 0) + task;
  // Between tasks: the sum's table, the banded fronts' block peaks, the tables the 16-bit
  // filter and mix make once, and with the 16-bit line its tables and, for each half, the line
  // as each later piece starts.
  const int backs = S.Straight || S.Layout < 1 ? 0 : S.Layout >= 3 ? 4 : 2;
  UInt64 held = TSynthScale::TableBytes(S.Bytes, 65536) + 2 * (n / kBlock + 1) * sizeof(Integer) +
                SynthEQTableBytes(S.Bytes) + SynthMixPeakTableBytes(S.Bytes);
  if (pieced) held += SynthRvrb16TablesBytes() + static_cast<UInt64>(backs) * 2 * (kPieces - 1) * line;
  // During the stages, each thread holds a slot of two pieces, a ring and its task's largest table
  // or line, and held is what stays between tasks.
  const UInt64 run = fronts + std::max(split, threads * slot + held);
  return std::max(run, SynthCombineMemory(Count, n, S.Bytes, S.HdrSize, S.Threads));
}
