#include "SynthRun.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "SynthOps.h"
#include "SynthRunPieces.h"
#include "SysUtils.h"

using namespace synthrun;

namespace {

const char* SpkrName(TSpkr C) {
  switch (C) {
    case spBL:
      return "Back Left";
    case spBR:
      return "Back Right";
    case spSL:
      return "Side Left";
    default:
      return "Side Right";
  }
}

}  // namespace

void SynthRunChannels(const TSynthRunSpec& S, const Byte* Fronts, TSynthTemps& Temps,
                      const TSynthRunHooks& H) {
  TRun r(S, Fronts, Temps);
  r.Slots.resize(static_cast<std::size_t>(std::max(S.Threads, 1)));
  const int layout = S.Layout;
  TSynthTaskGraph g;
  // The whole-length filter runs that cannot go by pieces start before everything else, then
  // what the back and side channels' long chains wait for (the banded fronts, each half's
  // line), then the rest.
  constexpr int kLong = 2, kChain = 1;

  auto pieceOf = [&](int k) {
    return std::pair<std::size_t, std::size_t>{r.N * static_cast<std::size_t>(k) / kPieces,
                                               r.N * static_cast<std::size_t>(k + 1) / kPieces};
  };
  // Piece k of a channel's samples, a buffer at a time: Fn(the thread's buffers, first
  // sample, samples).
  auto eachPiece = [&](TSynthTaskCtx& ctx, int k,
                       const std::function<void(TSlot&, std::size_t, std::size_t)>& Fn) {
    const auto [from, to] = pieceOf(k);
    TSlot& s = r.Slot(ctx);
    for (std::size_t i = from; i < to; i += kPiece) {
      ctx.Count(static_cast<Cardinal>(i));
      Fn(s, i, std::min(kPiece, to - i));
    }
  };

  // A filter run on a team goes by pieces: each piece after the first starts from the state
  // a run over the samples just before it reaches from rest (a band whose recursion forgets
  // where it started long before that), and is run again from the true state when the two
  // differ in any bit, so the result is always the run from the start. Prepare sets the
  // job up; returns the task that ends the run.
  const int eqPieces = S.Threads > 1 ? std::min(S.Threads, 4) : 1;
  auto eqFrom = [&](int k) {
    return r.N / kBlock * static_cast<std::size_t>(k) / static_cast<std::size_t>(eqPieces) * kBlock;
  };
  auto eqTo = [&](int k) { return k + 1 == eqPieces ? r.N : eqFrom(k + 1); };
  auto runPiece = [&](TSynthTaskCtx* ctx, TSlot& s, TEqJob& e, int k, bool FromRest) {
    const auto K = static_cast<std::size_t>(k);
    e.End[K] = e.Start[K];
    e.Peak[K] = RunEqRange(r, ctx, s, e, eqFrom(k), eqTo(k), FromRest, e.End[K]);
  };
  auto piecedEq = [&](std::vector<int> Deps, TEqJob& e, std::function<void(TSynthTaskCtx&)> Prepare,
                      int Priority) {
    const int prep = g.Add(
        std::move(Deps),
        [&, Prepare](TSynthTaskCtx& ctx) {
          Prepare(ctx);
          e.Start.assign(static_cast<std::size_t>(eqPieces), TSynthEQState{});
          e.End = e.Start;
          e.Peak.assign(static_cast<std::size_t>(eqPieces), 0);
          if (e.Blocks) e.BlockPeak.assign(r.N / kBlock + 1, 0);
        },
        Priority);
    std::vector<int> pieces;
    for (int k = 0; k < eqPieces; ++k)
      pieces.push_back(g.Add(
          {prep},
          [&, k](TSynthTaskCtx& ctx) {
            TSlot& s = r.Slot(ctx);
            if (k > 0) {
              // The state at the piece's start, reached from rest over the samples before it.
              const std::size_t from = eqFrom(k), lead = std::min(from, kLead);
              r.Eq(e.Band, e.Source(from - lead, lead, s.A.data()), s.B.data(), lead, true,
                   e.Start[static_cast<std::size_t>(k)]);
            }
            runPiece(&ctx, s, e, k, k == 0);
          },
          Priority));
    return g.Add(pieces, [&](TSynthTaskCtx& ctx) {
      for (int k = 1; k < eqPieces; ++k) {
        auto& start = e.Start[static_cast<std::size_t>(k)];
        if (SynthEQSameState(start, e.End[static_cast<std::size_t>(k - 1)])) continue;
        start = e.End[static_cast<std::size_t>(k - 1)];
        runPiece(nullptr, r.Slot(ctx), e, k, false);
      }
    });
  };
  // A whole-length filter run on one thread.
  auto wholeEq = [&](TEqJob& e, std::function<void(TSynthTaskCtx&)> Prepare) {
    return g.Add(
        {},
        [&, Prepare](TSynthTaskCtx& ctx) {
          Prepare(ctx);
          TSynthEQState st;
          e.Peak.assign(1, RunEqRange(r, &ctx, r.Slot(ctx), e, 0, r.N, true, st));
        },
        kLong);
  };

  // Channel C brought to full scale by pieces on the team and its temporary ended: Peak(k)
  // is piece k's peak, Write(k, Peak) makes piece k from the whole's. The captions Calc, Set
  // and Save come at the first peak, the first write and the end. Returns the task that ends it.
  auto finish = [&](std::vector<int> Deps, TSpkr C, const String& Calc, const String& Set, const String& Save,
                    std::function<Int64(TSynthTaskCtx&, int)> PeakOf,
                    std::function<void(TSynthTaskCtx&, int, Int64)> Write, int Priority) {
    auto peaks = std::make_shared<std::array<Int64, kPieces>>();
    std::vector<int> peakTasks, writes;
    for (int k = 0; k < kPieces; ++k)
      peakTasks.push_back(g.Add(
          Deps,
          [&, Calc, PeakOf, peaks, k](TSynthTaskCtx& ctx) {
            if (k == 0) ctx.Stage(Calc);
            (*peaks)[static_cast<std::size_t>(k)] = PeakOf(ctx, k);
          },
          Priority));
    for (int k = 0; k < kPieces; ++k)
      writes.push_back(g.Add(
          peakTasks,
          [&, Set, Write, peaks, k](TSynthTaskCtx& ctx) {
            if (k == 0) ctx.Stage(Set);
            Write(ctx, k, *std::max_element(peaks->begin(), peaks->end()));
          },
          Priority));
    return g.Add(
        writes,
        [&, C, Save](TSynthTaskCtx& ctx) {
          ctx.Stage(Save);
          r.Close(C);
        },
        Priority);
  };
  // The same for a filter run's output in C's temporary: its peak (the run found it), then
  // each piece read back, normalised and written over itself.
  auto normaliseAndSave = [&](std::vector<int> Deps, TSpkr C, TEqJob& e, const String& Calc,
                              const String& Set, const String& Save, int Priority) {
    return finish(
        std::move(Deps), C, Calc, Set, Save,
        [&](TSynthTaskCtx&, int k) {
          return k == 0 ? Int64{*std::max_element(e.Peak.begin(), e.Peak.end())} : Int64{0};
        },
        [&, C](TSynthTaskCtx& ctx, int k, Int64 Peak) {
          const TSynthScale scale(SynthNormFactor(static_cast<Integer>(Peak), S.Bytes), S.Bytes, 32768);
          eachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
            r.Read(r.Temp(C), i, m, s.A.data());
            scale.Apply(s.A.data(), s.A.data(), m);
            r.Write(r.Temp(C), i, m, s.A.data());
          });
        },
        Priority);
  };

  // The straight modes keep the fronts as split.
  if (S.Straight)
    g.Add({}, [&](TSynthTaskCtx& ctx) {
      ctx.Stage("Saving tmp Front Left stream...");
      SynthWriteTemp(S, Temps, spFL, r.Front(spFL));
      ctx.Stage("Saving tmp Front Right stream...");
      SynthWriteTemp(S, Temps, spFR, r.Front(spFR));
    });

  // The sum of the fronts, brought to full scale, for the centre and the subwoofer: its peak
  // by pieces, then made a piece at a time where a filter reads it.
  Integer sumPeak[kPieces] = {};
  std::unique_ptr<TSynthScale> sum;
  std::vector<int> sumPeaks;
  for (int k = 0; k < kPieces; ++k)
    sumPeaks.push_back(g.Add(
        {},
        [&, k](TSynthTaskCtx& ctx) {
          if (k == 0) {
            ctx.Stage(layout >= 1 || S.Straight ? "Creating Front Center Channel..."
                                                : "Creating tmp LFS stream...");
            ctx.Count(0);
          }
          const auto [from, to] = pieceOf(k);
          sumPeak[k] = SynthMergePeak(r.Front(spFL) + r.Bytes(from), r.Front(spFR) + r.Bytes(from), to - from,
                                      S.Bytes);
        },
        kLong));
  const int merge = g.Add(
      sumPeaks,
      [&](TSynthTaskCtx&) {
        const Integer peak = *std::max_element(sumPeak, sumPeak + kPieces);
        sum = std::make_unique<TSynthScale>(SynthNormFactor(peak, S.Bytes), S.Bytes, peak);
      },
      kLong);
  auto sumSource = [&](std::size_t From, std::size_t M, Byte* Buf) -> const Byte* {
    sum->ApplySum(r.Front(spFL) + r.Bytes(From), r.Front(spFR) + r.Bytes(From), Buf, M);
    return Buf;
  };
  TEqJob centre, lfs, banding[2], cut[2];
  if (layout >= 1 || S.Straight) {
    const int equalized = piecedEq(
        {merge}, centre,
        [&](TSynthTaskCtx& ctx) {
          ctx.Stage("Equalizing Front Center Channel...");
          Temps.Begin(spFC);
          centre.Source = sumSource;
          centre.Out = r.Temp(spFC);
          centre.Band = SynthStraightCenterBandAt(r.Rate);
        },
        0);
    normaliseAndSave({equalized}, spFC, centre, "Calculating Front Center Channel Volume...",
                     "Setting Front Center Channel Volume...", "Saving tmp Front Center stream...", 0);
  }
  if (LayoutHas(layout, spLFS) || S.Straight) {
    const int eq = g.Add(
        {merge},
        [&](TSynthTaskCtx& ctx) {
          ctx.Stage("Creating Low Freq. Subwoofer Channel...");
          Temps.Begin(spLFS);
          lfs.Source = sumSource;
          lfs.Out = r.Temp(spLFS);
          lfs.Band = SynthBandAt(S.CrossoverHz, 20.0L, r.Rate);
          TSynthEQState st;
          lfs.Peak.assign(1, RunEqRange(r, &ctx, r.Slot(ctx), lfs, 0, r.N, true, st));
        },
        kLong);
    normaliseAndSave({eq}, spLFS, lfs, "Calculating Low Freq. Subwoofer Volume...",
                     "Setting Low Freq. Subwoofer Volume...", "Saving tmp Low Freq. Subwoofer stream...",
                     kLong);
  }

  // Each front band-limited once, into the scratch file, for every back and side half that
  // reads it. The padding the delays shift in is silence, whatever the front holds there.
  int bandTask[2] = {-1, -1};
  auto part = [](TSynthTaskCtx& ctx, TSpkr C, int k) {
    ctx.Stage("Creating " + String(SpkrName(C)) + " Channel Part " + IntToStr(k) + "...");
  };
  auto bandFront = [&](TSpkr F, TSpkr C, int FirstPart, int LastPart) {
    const int side = F == spFL ? 0 : 1;
    bandTask[side] = piecedEq(
        {}, banding[side],
        [&, F, C, FirstPart, LastPart, side](TSynthTaskCtx& ctx) {
          for (int k = FirstPart; k <= LastPart; ++k) part(ctx, C, k);
          TEqJob& b = banding[side];
          const std::size_t body = r.N - std::min(r.N, static_cast<std::size_t>(std::max(S.PadSmpl, 0)));
          b.Source = [&, F, body](std::size_t From, std::size_t M, Byte* Buf) -> const Byte* {
            if (From + M <= body) return r.Front(F) + r.Bytes(From);
            const std::size_t keep = From < body ? body - From : 0;
            std::memcpy(Buf, r.Front(F) + r.Bytes(From), r.Bytes(keep));
            std::memset(Buf + r.Bytes(keep), 0, r.Bytes(M - keep));
            return Buf;
          };
          b.Out = r.Scratch(side);
          b.Blocks = true;
          b.Band = SynthBandAt(18000.0L, 300.0L, r.Rate);
        },
        kChain);
  };
  // The peak of the banded front's first n samples: whole blocks at once, then the rest.
  auto bandedPeak = [&](TSynthTaskCtx& ctx, int side, std::size_t n) {
    const TEqJob& b = banding[side];
    const std::size_t whole = n / kBlock;
    Integer peak = whole == 0 ? 0
                              : *std::max_element(b.BlockPeak.begin(),
                                                  b.BlockPeak.begin() + static_cast<std::ptrdiff_t>(whole));
    if (n > whole * kBlock) {
      TSlot& s = r.Slot(ctx);
      r.Read(b.Out, whole * kBlock, n - whole * kBlock, s.A.data());
      peak = std::max(peak, SynthPeak(s.A.data(), n - whole * kBlock, S.Bytes));
    }
    return peak;
  };
  const bool backs = layout >= 1 && !S.Straight;
  // A line that would not take the run's samples as they are.
  if (backs && S.Echo != 0 && r.LineBytes() != S.Bytes) throw std::runtime_error("Invalid File Format");
  const bool pieced = backs && S.Echo != 0 && S.Bytes == 2;  // the 16-bit line's output goes by pieces
  std::shared_ptr<const TSynthRvrb16Tables> tables;
  struct THalf {
    TPlace Out;
    TSynthRvrb16 Plan;
    std::vector<TSynthRvrb16Line> Keep;  // the line at each piece's start
  };
  std::array<std::array<THalf, 2>, kSpkrCount> halves;
  // One half: the banded front delayed, brought to full scale over what the delay keeps,
  // echoed; its Parts shown from FirstParts (the last three: peak, scale, echo). The near half
  // goes to C's temporary, the far one to the scratch file. Returns the tasks that end it.
  auto half = [&](TSpkr C, TSpkr F, Integer Delay, bool Near, std::vector<int> FirstParts, int Region) {
    const int side = F == spFL ? 0 : 1, which = Near ? 0 : 1;
    const int main = g.Add(
        {bandTask[side]},
        [&, C, side, which, Delay, Near, FirstParts, Region](TSynthTaskCtx& ctx) {
          THalf& h = halves[C][static_cast<std::size_t>(which)];
          h.Out = Near ? r.Temp(C) : r.Scratch(Region);
          if (Near) Temps.Begin(C);
          const std::size_t d = std::min(static_cast<std::size_t>(std::max(Delay, 0)), r.N);
          for (std::size_t k = 0; k + 2 < FirstParts.size(); ++k) part(ctx, C, FirstParts[k]);
          const Integer peak = bandedPeak(ctx, side, r.N - d);
          part(ctx, C, FirstParts[FirstParts.size() - 2]);
          const TSynthScale scale(SynthNormFactor(peak, S.Bytes), S.Bytes, 32768);
          part(ctx, C, FirstParts.back());
          TSynthRvrbFields f = r.EchoFields(Delay);
          TSynthRvrb16Line line;
          TSynthRvrbExt ext;
          if (pieced) {
            SynthRvrb16Plan(f, h.Plan, tables);
            h.Keep.resize(kPieces);
          } else if (S.Echo != 0) {
            SynthRvrbExtBegin(f, ext);
          }
          auto progress = [&](Cardinal c) { ctx.Count(c); };
          TSlot& s = r.Slot(ctx);
          int nextPiece = 1;
          for (std::size_t i = 0; i < r.N;) {
            // The line as each of the output's pieces starts.
            for (; pieced && nextPiece < kPieces && pieceOf(nextPiece).first == i; ++nextPiece)
              if (h.Plan.Reverb) h.Keep[static_cast<std::size_t>(nextPiece)] = line;
            std::size_t m = std::min(kPiece, r.N - i);
            if (pieced && nextPiece < kPieces) m = std::min(m, pieceOf(nextPiece).first - i);
            ctx.Count(static_cast<Cardinal>(i));
            // The delay's zeros, then the banded front.
            const std::size_t lead = i < d ? std::min(m, d - i) : 0;
            std::memset(s.A.data(), 0, r.Bytes(lead));
            if (m > lead) {
              r.Read(banding[side].Out, i + lead - d, m - lead, s.A.data() + r.Bytes(lead));
              scale.Apply(s.A.data() + r.Bytes(lead), s.A.data() + r.Bytes(lead), m - lead);
            }
            if (pieced)
              SynthRvrb16Line(h.Plan, line, s.A.data(), s.A.data(), static_cast<Cardinal>(m), progress);
            else if (S.Echo != 0)
              SynthRvrbExtRun(f, ext, s.A.data(), s.A.data(), static_cast<Cardinal>(m), progress);
            r.Write(h.Out, i, m, s.A.data());
            i += m;
          }
        },
        kChain);
    if (!pieced) return std::vector<int>{main};
    // The output of the line's stored samples by pieces, each from the line at its start.
    std::vector<int> ends;
    for (int k = 0; k < kPieces; ++k)
      ends.push_back(g.Add(
          {main},
          [&, C, which, k](TSynthTaskCtx& ctx) {
            THalf& h = halves[C][static_cast<std::size_t>(which)];
            TSlot& s = r.Slot(ctx);
            SynthRvrb16Ring(h.Plan, h.Keep[static_cast<std::size_t>(k)], s.Ring);
            h.Keep[static_cast<std::size_t>(k)] = {};
            eachPiece(ctx, k, [&](TSlot& b, std::size_t i, std::size_t m) {
              r.Read(h.Out, i, m, b.A.data());
              SynthRvrb16Out(h.Plan, b.Ring, b.A.data(), static_cast<Cardinal>(i),
                             static_cast<Cardinal>(i + m));
              r.Write(h.Out, i, m, b.A.data());
            });
          },
          kChain));
    return ends;
  };
  // The mix of the near half (in C's temporary) and the far one: its peak and then its
  // samples by pieces, written over the near half.
  auto mix = [&](TSpkr C, std::vector<int> Halves) {
    const String name = SpkrName(C);
    const double level = C == spBL || C == spBR ? S.BackLevel : S.SideLevel;
    finish(
        std::move(Halves), C, "Calculating " + name + " Channel Volume...",
        "Setting " + name + " Channel Volume...", "Saving tmp " + name + " stream...",
        [&, C](TSynthTaskCtx& ctx, int k) {
          const auto& hs = halves[C];
          Int64 peak = 0;
          eachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
            r.Read(hs[0].Out, i, m, s.A.data());
            r.Read(hs[1].Out, i, m, s.B.data());
            peak = std::max(peak, SynthMixPeak(s.A.data(), s.B.data(), m, S.Bytes));
          });
          return peak;
        },
        [&, C, level](TSynthTaskCtx& ctx, int k, Int64 Peak) {
          const auto& hs = halves[C];
          const double factor = SynthMixFactor(Peak, S.Bytes, level);
          eachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
            r.Read(hs[0].Out, i, m, s.A.data());
            r.Read(hs[1].Out, i, m, s.B.data());
            SynthMixWrite(s.A.data(), s.B.data(), s.A.data(), m, S.Bytes, factor);
            r.Write(hs[0].Out, i, m, s.A.data());
          });
        },
        kChain);
  };
  if (backs) {
    if (pieced) tables = SynthRvrb16MakeTables(0.3f);
    struct TRoute {
      TSpkr C, N, R;
      int NDly, RDly;
    };
    const TRoute routes[4] = {{spBL, spFL, spFR, 0, 1},
                              {spBR, spFR, spFL, 2, 3},
                              {spSL, spFL, spFR, 4, 5},
                              {spSR, spFR, spFL, 6, 7}};
    for (int k = 0; k < (layout >= 3 ? 4 : 2); ++k) {
      const TRoute& t = routes[k];
      // The first channel's stage filters the two fronts: its Parts 1 and 2, and 6.
      if (k == 0) bandFront(t.N, t.C, 1, 2);
      std::vector<int> ends = half(t.C, t.N, S.Dly[t.NDly], true,
                                   k == 0 ? std::vector<int>{3, 4, 5} : std::vector<int>{1, 2, 3, 4, 5}, 0);
      if (k == 0) bandFront(t.R, t.C, 6, 6);
      const std::vector<int> far =
          half(t.C, t.R, S.Dly[t.RDly], false,
               k == 0 ? std::vector<int>{7, 8, 9} : std::vector<int>{6, 7, 8, 9}, 2 + k);
      ends.insert(ends.end(), far.begin(), far.end());
      mix(t.C, ends);
    }
  }

  // The fronts' low cut, written to the fronts' temporaries.
  if (!S.Straight)
    for (TSpkr F : {spFL, spFR}) {
      const String side = F == spFL ? "Left" : "Right";
      TEqJob& e = cut[F == spFL ? 0 : 1];
      const int eq = wholeEq(e, [&, F, side](TSynthTaskCtx& ctx) {
        ctx.Stage("Setting Front " + side + " Channel Low Freq. Cutoff...");
        Temps.Begin(F);
        const Extended lp[3] = {22000.0L, 24000.0L, 24000.0L};
        e.Source = [&, F](std::size_t From, std::size_t, Byte*) { return r.Front(F) + r.Bytes(From); };
        e.Out = r.Temp(F);
        e.Band = SynthBandAt(lp[r.Rate], S.LowCutHz, r.Rate);
      });
      normaliseAndSave({eq}, F, e, "Calculating Front " + side + " Channel Volume...",
                       "Setting Front " + side + " Channel Volume...",
                       "Saving tmp Front " + side + " stream...", kLong);
    }

  g.Run(S.Threads, H.Stage, H.Count);
}
