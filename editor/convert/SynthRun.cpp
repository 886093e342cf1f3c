#include "SynthRun.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "SynthFilters.h"
#include "SynthOps.h"
#include "SynthTaskGraph.h"
#include "SysUtils.h"

namespace {

// The counter shows between pieces of whole thousands of frames.
constexpr std::size_t kCountPiece = 262000;

using TBuf = std::unique_ptr<Byte[]>;

// A channel-length work buffer: a stream's block, so it comes as large pages, touched on all
// cores, or as a block a freed stream left.
std::unique_ptr<TMemoryStream> WorkBuffer(std::size_t Size) {
  auto s = std::make_unique<TMemoryStream>();
  s->SetSizeUninitialized(static_cast<Int64>(Size));
  return s;
}
Byte* At(const std::unique_ptr<TMemoryStream>& s) { return static_cast<Byte*>(s->Memory()); }

struct TRun {
  const TSynthRunSpec& S;
  TSynthChannels& Ch;
  const TSynthRunHooks& H;
  std::size_t N = 0;  // samples of every channel
  int Rate = 0;       // rate index of the coefficient sets

  Byte* Dat(TMemoryStream& s) const { return static_cast<Byte*>(s.Memory()) + S.HdrSize; }
  std::size_t Bytes(std::size_t Samples) const { return Samples * static_cast<std::size_t>(S.Bytes); }

  // A channel stream of the fronts' length: the front left header with C's mask, N samples
  // left unwritten (a partial sample after them zero).
  std::unique_ptr<TMemoryStream> NewStream(TSpkr C) const {
    auto s = std::make_unique<TMemoryStream>();
    const auto size = static_cast<std::size_t>(Ch[spFL]->Size());
    s->SetSizeUninitialized(static_cast<Int64>(size));
    std::memcpy(s->Memory(), Ch[spFL]->Memory(), S.HdrSize);
    std::memset(Dat(*s) + Bytes(N), 0, size - S.HdrSize - Bytes(N));
    PatchFmtFields(static_cast<Byte*>(s->Memory()), S.HdrSize, 1, static_cast<DWORD>(S.Bytes) * S.SampleRate,
                   static_cast<Word>(S.Bytes), SpkrMask(C));
    return s;
  }

  // The cascade over n samples from State (from rest when FromRest), which it leaves as the
  // run ends.
  void EqRange(TSynthTaskCtx* ctx, const TSynthBand& Band, const Byte* In, Byte* Out, std::size_t n, bool FromRest,
               TSynthEQState& State) const {
    TSynthEQFields f;
    f.thFirst = FromRest;
    f.thBlockAlign = static_cast<Word>(S.Bytes);
    f.thBits = S.Bytes == 3 ? 24 : 16;
    f.thFullEQFrames = static_cast<Cardinal>(n / 16);
    f.thPartEQFrames = static_cast<Cardinal>(n % 16);
    if (!SynthEQRun(f, Band, In, Bytes(n), Out, Bytes(n), State, [&](Cardinal b) {
          if (ctx) ctx->Count(b);
        }))
      throw std::runtime_error("Invalid File Format");
  }
  void Eq(TSynthTaskCtx& ctx, const TSynthBand& Band, const Byte* In, Byte* Out) const {
    TSynthEQState st;
    EqRange(&ctx, Band, In, Out, N, true, st);
  }

  Integer Peak(TSynthTaskCtx& ctx, const Byte* p, std::size_t n) const {
    Integer peak = 0;
    for (std::size_t i = 0; i < n; i += kCountPiece) {
      ctx.Count(static_cast<Cardinal>(i));
      peak = std::max(peak, SynthPeak(p + Bytes(i), std::min(kCountPiece, n - i), S.Bytes));
    }
    return peak;
  }

  // dst := src brought to full scale (dst may be src).
  void Normalise(TSynthTaskCtx& ctx, const Byte* src, Byte* dst, std::size_t n, Integer Peak) const {
    const double f = SynthNormFactor(Peak, S.Bytes);
    // Large pieces: a 16-bit piece builds a table of every value's result first.
    constexpr std::size_t kPiece = kCountPiece * 16;
    for (std::size_t i = 0; i < n; i += kPiece) {
      ctx.Count(static_cast<Cardinal>(i));
      SynthNormalise(src + Bytes(i), dst + Bytes(i), std::min(kPiece, n - i), S.Bytes, f);
    }
  }

  int LineBytes() const { return S.ReadType == 5 ? 3 : (S.ReadType == 3 || S.ReadType == 4) ? 2 : 0; }
  // The 16-bit echo and reverb run in two steps, the second by pieces on many threads.
  bool InPieces() const { return S.Echo != 0 && S.Bytes == 2 && LineBytes() == 2; }

  TSynthRvrbFields EchoFields(Integer Delay) const {
    TSynthRvrbFields f;
    f.thNumSmpl = static_cast<Cardinal>(N);
    f.thReadType = S.ReadType;
    f.thBlockAlign = S.Bytes;
    f.thCombVol = 0.3f;
    f.thCombDelay1 = static_cast<Cardinal>(std::max(Delay, 0));
    f.thDoReverb = S.Echo == 2;
    f.thSampleRate = S.SampleRate;
    return f;
  }

  // The echo or reverb of a half, in place. A sample layout the line does not fully take
  // leaves what the half's filter run left in the output past what the line wrote: the
  // banded front behind the delay's zeros.
  void Echo(TSynthTaskCtx& ctx, Byte* p, Integer Delay, const Byte* Banded, std::size_t D) const {
    if (S.Echo == 0) return;
    TSynthRvrbFields f = EchoFields(Delay);
    auto progress = [&](Cardinal c) { ctx.Count(c); };
    bool ok = false;
    if (LineBytes() == S.Bytes) {
      ok = SynthRvrbRun(f, p, Bytes(N), p, Bytes(N), progress);
    } else {
      TBuf out(new Byte[Bytes(N)]());
      std::memcpy(out.get() + Bytes(D), Banded, Bytes(N - D));
      ok = SynthRvrbRun(f, p, Bytes(N), out.get(), Bytes(N), progress);
      std::memcpy(p, out.get(), Bytes(N));
    }
    if (!ok) throw std::runtime_error("Invalid File Format");
  }
};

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

void SynthRunChannels(const TSynthRunSpec& S, TSynthChannels& Ch, const TSynthRunHooks& H) {
  TRun r{S, Ch, H};
  r.N = static_cast<std::size_t>((Ch[spFL]->Size() - S.HdrSize) / S.Bytes);
  r.Rate = SynthRateIndex(S.SampleRate);
  const int layout = S.Layout;
  TSynthTaskGraph g;
  // The whole-length filter runs that cannot go by pieces start before everything else.
  constexpr int kLong = 1;

  // A filter run on a team goes by pieces: each piece after the first starts from the state
  // a run over the samples just before it reaches from rest (a band whose recursion forgets
  // where it started long before that), and is run again from the true state when the two
  // differ in any bit, so the result is always the run from the start. Prepare sets the
  // band and the buffers; returns the task that ends the run.
  struct TPiecedEq {
    TSynthBand Band;
    const Byte* In = nullptr;
    Byte* Out = nullptr;
    TBuf Quiet;
    std::vector<TSynthEQState> Start, End;
  };
  const int eqPieces = S.Threads > 1 ? std::min(S.Threads, 4) : 1;
  auto eqFrom = [&](int k) {
    return r.N / 16 * static_cast<std::size_t>(k) / static_cast<std::size_t>(eqPieces) * 16;
  };
  auto eqTo = [&](int k) { return k + 1 == eqPieces ? r.N : eqFrom(k + 1); };
  auto runPiece = [&](TSynthTaskCtx* ctx, TPiecedEq& e, int k, bool FromRest) {
    const std::size_t from = eqFrom(k), to = eqTo(k);
    e.End[static_cast<std::size_t>(k)] = e.Start[static_cast<std::size_t>(k)];
    r.EqRange(ctx, e.Band, e.In + r.Bytes(from), e.Out + r.Bytes(from), to - from, FromRest,
              e.End[static_cast<std::size_t>(k)]);
  };
  auto piecedEq = [&](std::vector<int> Deps, TPiecedEq& e, std::function<void(TSynthTaskCtx&)> Prepare) {
    const int prep = g.Add(std::move(Deps), [&, Prepare](TSynthTaskCtx& ctx) {
      Prepare(ctx);
      e.Start.assign(static_cast<std::size_t>(eqPieces), TSynthEQState{});
      e.End = e.Start;
    });
    std::vector<int> pieces;
    for (int k = 0; k < eqPieces; ++k)
      pieces.push_back(g.Add({prep}, [&, k](TSynthTaskCtx& ctx) {
        if (k > 0) {
          // The state at the piece's start, reached from rest over the samples before it.
          constexpr std::size_t kLead = 32768;
          const std::size_t from = eqFrom(k), lead = std::min(from, kLead);
          std::vector<Byte> scratch(r.Bytes(lead));
          r.EqRange(nullptr, e.Band, e.In + r.Bytes(from - lead), scratch.data(), lead, true,
                    e.Start[static_cast<std::size_t>(k)]);
        }
        runPiece(&ctx, e, k, k == 0);
      }));
    return g.Add(pieces, [&](TSynthTaskCtx&) {
      for (int k = 1; k < eqPieces; ++k) {
        auto& start = e.Start[static_cast<std::size_t>(k)];
        if (SynthEQSameState(start, e.End[static_cast<std::size_t>(k - 1)])) continue;
        start = e.End[static_cast<std::size_t>(k - 1)];
        runPiece(nullptr, e, k, false);
      }
      e.Quiet.reset();
    });
  };
  TPiecedEq centre, banding[2];

  const int fronts = g.Add({}, [&](TSynthTaskCtx& ctx) {
    ctx.Stage("Saving tmp Front Left stream...");
    H.Save(spFL, *Ch[spFL]);
    ctx.Stage("Saving tmp Front Right stream...");
    H.Save(spFR, *Ch[spFR]);
  });

  constexpr int kPieces = 4;
  auto pieceOf = [&](int k) {
    return std::pair<std::size_t, std::size_t>{r.N * static_cast<std::size_t>(k) / kPieces,
                                               r.N * static_cast<std::size_t>(k + 1) / kPieces};
  };

  // Channel C's stream Str brought to full scale by pieces on the team, each piece written to
  // the temporary as soon as it is made: Peak(k) is piece k's peak, Write(k, Peak) makes piece
  // k from the whole's. The captions Calc, Set and Save come at the first peak, the first
  // write and the end. Returns the task that ends it.
  auto finish = [&](std::vector<int> Deps, TSpkr C, std::function<TMemoryStream&()> Str, const String& Calc,
                    const String& Set, const String& Save, std::function<Int64(int)> PieceFn,
                    std::function<void(int, Int64)> Write, std::function<void()> Done) {
    auto peaks = std::make_shared<std::array<Int64, kPieces>>();
    std::vector<int> peakTasks, writes;
    for (int k = 0; k < kPieces; ++k)
      peakTasks.push_back(g.Add(Deps, [&, C, Calc, PieceFn, peaks, k](TSynthTaskCtx& ctx) {
        if (k == 0) {
          ctx.Stage(Calc);
          H.SaveBegin(C);
        }
        ctx.Count(static_cast<Cardinal>(pieceOf(k).first));
        (*peaks)[static_cast<std::size_t>(k)] = PieceFn(k);
      }));
    for (int k = 0; k < kPieces; ++k)
      writes.push_back(g.Add(peakTasks, [&, C, Str, Set, Write, peaks, k](TSynthTaskCtx& ctx) {
        if (k == 0) ctx.Stage(Set);
        const auto [from, to] = pieceOf(k);
        ctx.Count(static_cast<Cardinal>(from));
        Write(k, *std::max_element(peaks->begin(), peaks->end()));
        // The bytes of the piece, the header with the first and what follows the samples with
        // the last.
        TMemoryStream& st = Str();
        const std::size_t lo = k == 0 ? 0 : S.HdrSize + r.Bytes(from);
        const std::size_t hi = k + 1 == kPieces ? static_cast<std::size_t>(st.Size()) : S.HdrSize + r.Bytes(to);
        H.SaveAt(C, static_cast<const Byte*>(st.Memory()) + lo, lo, hi - lo);
      }));
    return g.Add(writes, [&, C, Save, Done](TSynthTaskCtx& ctx) {
      ctx.Stage(Save);
      H.SaveEnd(C);
      if (Done) Done();
    });
  };
  // The same for a filter run's output: its peak, then normalised in place.
  auto normaliseAndSave = [&](std::vector<int> Deps, TSpkr C, std::function<TMemoryStream&()> Str,
                              const String& Calc, const String& Set, const String& Save) {
    return finish(
        std::move(Deps), C, Str, Calc, Set, Save,
        [&, Str](int k) {
          const auto [from, to] = pieceOf(k);
          return Int64{SynthPeak(r.Dat(Str()) + r.Bytes(from), to - from, S.Bytes)};
        },
        [&, Str](int k, Int64 Peak) {
          const auto [from, to] = pieceOf(k);
          Byte* p = r.Dat(Str()) + r.Bytes(from);
          SynthNormalise(p, p, to - from, S.Bytes, SynthNormFactor(static_cast<Integer>(Peak), S.Bytes));
        },
        nullptr);
  };

  // The sum of the fronts, brought to full scale, for the centre and the subwoofer: its peak
  // and then its samples by pieces.
  std::unique_ptr<TMemoryStream> sum;
  Integer sumPeak[kPieces] = {};
  std::vector<int> sumPeaks, merge;
  for (int k = 0; k < kPieces; ++k)
    sumPeaks.push_back(g.Add({}, [&, k](TSynthTaskCtx& ctx) {
      if (k == 0) {
        ctx.Stage(layout >= 1 || S.Straight ? "Creating Front Center Channel..." : "Creating tmp LFS stream...");
        sum = r.NewStream(spFC);
        ctx.Count(0);
      }
      const auto [from, to] = pieceOf(k);
      sumPeak[k] = SynthMergePeak(r.Dat(*Ch[spFL]) + r.Bytes(from), r.Dat(*Ch[spFR]) + r.Bytes(from), to - from, S.Bytes);
    }, kLong));
  for (int k = 0; k < kPieces; ++k)
    merge.push_back(g.Add(sumPeaks, [&, k](TSynthTaskCtx&) {
      const auto [from, to] = pieceOf(k);
      SynthMergeWrite(r.Dat(*Ch[spFL]) + r.Bytes(from), r.Dat(*Ch[spFR]) + r.Bytes(from), r.Dat(*sum) + r.Bytes(from),
                      to - from, S.Bytes, *std::max_element(sumPeak, sumPeak + kPieces));
    }, kLong));
  TSynthChannels out;
  if (layout >= 1 || S.Straight) {
    const int banded = piecedEq(merge, centre, [&](TSynthTaskCtx& ctx) {
      ctx.Stage("Equalizing Front Center Channel...");
      out[spFC] = r.NewStream(spFC);
      centre.In = r.Dat(*sum);
      centre.Out = r.Dat(*out[spFC]);
      centre.Band = SynthStraightCenterBandAt(r.Rate);
    });
    normaliseAndSave({banded}, spFC, [&]() -> TMemoryStream& { return *out[spFC]; },
                     "Calculating Front Center Channel Volume...", "Setting Front Center Channel Volume...",
                     "Saving tmp Front Center stream...");
  }
  if (LayoutHas(layout, spLFS) || S.Straight) {
    const int eq = g.Add(merge, [&](TSynthTaskCtx& ctx) {
      ctx.Stage("Creating Low Freq. Subwoofer Channel...");
      out[spLFS] = r.NewStream(spLFS);
      r.Eq(ctx, SynthBandAt(S.CrossoverHz, 20.0L, r.Rate), r.Dat(*sum), r.Dat(*out[spLFS]));
    }, kLong);
    normaliseAndSave({eq}, spLFS, [&]() -> TMemoryStream& { return *out[spLFS]; },
                     "Calculating Low Freq. Subwoofer Volume...", "Setting Low Freq. Subwoofer Volume...",
                     "Saving tmp Low Freq. Subwoofer stream...");
  }

  // Each front band-limited once for every back and side half that reads it. The padding
  // the delays shift in must be silence: a front that ends otherwise is filtered from a copy.
  std::unique_ptr<TMemoryStream> banded[2];
  int bandTask[2] = {-1, -1};
  auto part = [](TSynthTaskCtx& ctx, TSpkr C, int k) {
    ctx.Stage("Creating " + String(SpkrName(C)) + " Channel Part " + IntToStr(k) + "...");
  };
  auto bandFront = [&](TSpkr F, TSpkr C, int FirstPart, int LastPart) {
    const int side = F == spFL ? 0 : 1;
    bandTask[side] = piecedEq({}, banding[side], [&, F, C, FirstPart, LastPart, side](TSynthTaskCtx& ctx) {
      for (int k = FirstPart; k <= LastPart; ++k) part(ctx, C, k);
      TPiecedEq& b = banding[side];
      b.In = r.Dat(*Ch[F]);
      const std::size_t body = r.N - static_cast<std::size_t>(std::max(S.PadSmpl, 0));
      if (SynthPeak(b.In + r.Bytes(body), r.N - body, S.Bytes) != 0) {
        b.Quiet.reset(new Byte[r.Bytes(r.N)]());
        std::memcpy(b.Quiet.get(), b.In, r.Bytes(body));
        b.In = b.Quiet.get();
      }
      banded[side] = WorkBuffer(r.Bytes(r.N));
      b.Out = At(banded[side]);
      b.Band = SynthBandAt(18000.0L, 300.0L, r.Rate);
    });
  };
  struct THalf {
    std::unique_ptr<TMemoryStream> Near;  // the near half, then the channel
    std::unique_ptr<TMemoryStream> Far;
    TSynthRvrb16 Plan[2];  // each half's echo or reverb by pieces
    TSynthRvrbRing Ring[2][4];
  };
  std::array<THalf, kSpkrCount> halves;
  // One half: the banded front delayed, brought to full scale over what the delay keeps,
  // echoed; its Parts shown from FirstParts (the last three: peak, scale, echo). Returns the
  // tasks that end it.
  auto half = [&](TSpkr C, TSpkr F, Integer Delay, bool Near, std::vector<int> FirstParts) {
    const int side = F == spFL ? 0 : 1, which = Near ? 0 : 1;
    const int main = g.Add({bandTask[side]}, [&, C, side, which, Delay, Near, FirstParts](TSynthTaskCtx& ctx) {
      THalf& h = halves[C];
      Byte* dst;
      if (Near) {
        h.Near = r.NewStream(C);
        dst = r.Dat(*h.Near);
      } else {
        h.Far = WorkBuffer(r.Bytes(r.N));
        dst = At(h.Far);
      }
      const std::size_t d = std::min(static_cast<std::size_t>(std::max(Delay, 0)), r.N);
      for (std::size_t k = 0; k + 2 < FirstParts.size(); ++k) part(ctx, C, FirstParts[k]);
      const Integer peak = r.Peak(ctx, At(banded[side]), r.N - d);
      part(ctx, C, FirstParts[FirstParts.size() - 2]);
      std::memset(dst, 0, r.Bytes(d));
      r.Normalise(ctx, At(banded[side]), dst + r.Bytes(d), r.N - d, peak);
      part(ctx, C, FirstParts.back());
      if (!r.InPieces()) {
        r.Echo(ctx, dst, Delay, At(banded[side]), d);
        return;
      }
      TSynthRvrbFields f = r.EchoFields(Delay);
      SynthRvrb16Plan(f, h.Plan[which]);
      SynthRvrb16Line(h.Plan[which], dst, dst, [&](Cardinal c) { ctx.Count(c); });
    });
    if (!r.InPieces()) return std::vector<int>{main};
    // Every piece's ring is taken before any piece writes its output over the samples.
    std::vector<int> rings, ends;
    auto samples = [&, C, Near] { return Near ? r.Dat(*halves[C].Near) : At(halves[C].Far); };
    for (int k = 0; k < kPieces; ++k)
      rings.push_back(g.Add({main}, [&, C, which, samples, k](TSynthTaskCtx&) {
        THalf& h = halves[C];
        SynthRvrb16Ring(h.Plan[which], samples(), static_cast<Cardinal>(pieceOf(k).first), h.Ring[which][k]);
      }));
    for (int k = 0; k < kPieces; ++k)
      ends.push_back(g.Add(rings, [&, C, which, samples, k](TSynthTaskCtx&) {
        THalf& h = halves[C];
        const auto [from, to] = pieceOf(k);
        SynthRvrb16Out(h.Plan[which], h.Ring[which][k], samples(), static_cast<Cardinal>(from),
                       static_cast<Cardinal>(to));
        h.Ring[which][k] = {};
      }));
    return ends;
  };
  // The mix: its peak and then its samples by pieces on as many threads, then the save.
  auto mix = [&](TSpkr C, std::vector<int> Halves) {
    const String name = SpkrName(C);
    const double level = C == spBL || C == spBR ? S.BackLevel : S.SideLevel;
    finish(
        std::move(Halves), C, [&, C]() -> TMemoryStream& { return *halves[C].Near; },
        "Calculating " + name + " Channel Volume...", "Setting " + name + " Channel Volume...",
        "Saving tmp " + name + " stream...",
        [&, C](int k) {
          const auto [from, to] = pieceOf(k);
          THalf& h = halves[C];
          return SynthMixPeak(r.Dat(*h.Near) + r.Bytes(from), At(h.Far) + r.Bytes(from), to - from, S.Bytes);
        },
        [&, C, level](int k, Int64 Peak) {
          const auto [from, to] = pieceOf(k);
          THalf& h = halves[C];
          Byte* a = r.Dat(*h.Near) + r.Bytes(from);
          SynthMixWrite(a, At(h.Far) + r.Bytes(from), a, to - from, S.Bytes, SynthMixFactor(Peak, S.Bytes, level));
        },
        [&, C] {
          THalf& h = halves[C];
          h.Far.reset();
          out[C] = std::move(h.Near);
        });
  };
  if (layout >= 1 && !S.Straight) {
    struct TRoute {
      TSpkr C, N, R;
      int NDly, RDly;
    };
    const TRoute routes[4] = {
        {spBL, spFL, spFR, 0, 1}, {spBR, spFR, spFL, 2, 3}, {spSL, spFL, spFR, 4, 5}, {spSR, spFR, spFL, 6, 7}};
    for (int k = 0; k < (layout >= 3 ? 4 : 2); ++k) {
      const TRoute& t = routes[k];
      // The first channel's stage filters the two fronts: its Parts 1 and 2, and 6.
      if (k == 0) bandFront(t.N, t.C, 1, 2);
      std::vector<int> ends = half(t.C, t.N, S.Dly[t.NDly], true,
                                   k == 0 ? std::vector<int>{3, 4, 5} : std::vector<int>{1, 2, 3, 4, 5});
      if (k == 0) bandFront(t.R, t.C, 6, 6);
      const std::vector<int> far =
          half(t.C, t.R, S.Dly[t.RDly], false, k == 0 ? std::vector<int>{7, 8, 9} : std::vector<int>{6, 7, 8, 9});
      ends.insert(ends.end(), far.begin(), far.end());
      mix(t.C, ends);
    }
  }

  // The fronts' low cut, saved over the fronts' temporaries once those are written.
  std::unique_ptr<TMemoryStream> cut[2];
  if (!S.Straight)
    for (TSpkr F : {spFL, spFR}) {
      const String side = F == spFL ? "Left" : "Right";
      const int eq = g.Add({}, [&, F, side](TSynthTaskCtx& ctx) {
        ctx.Stage("Setting Front " + side + " Channel Low Freq. Cutoff...");
        const Extended lp[3] = {22000.0L, 24000.0L, 24000.0L};
        cut[F == spFL ? 0 : 1] = r.NewStream(F);
        r.Eq(ctx, SynthBandAt(lp[r.Rate], S.LowCutHz, r.Rate), r.Dat(*Ch[F]), r.Dat(*cut[F == spFL ? 0 : 1]));
      }, kLong);
      normaliseAndSave({eq, fronts}, F, [&, F]() -> TMemoryStream& { return *cut[F == spFL ? 0 : 1]; },
                       "Calculating Front " + side + " Channel Volume...", "Setting Front " + side + " Channel Volume...",
                       "Saving tmp Front " + side + " stream...");
    }

  g.Run(S.Threads, H.Stage, H.Count);
  for (int c = spFC; c < kSpkrCount; ++c)
    if (out[c]) Ch[c] = std::move(out[c]);
  if (!S.Straight) {
    Ch[spFL] = std::move(cut[0]);
    Ch[spFR] = std::move(cut[1]);
  }
}
