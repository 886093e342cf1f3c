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

// The layout's channels as stages of the task graph, added in the order of a one-thread run.
class TChannelStages : public TStageGraph {
 public:
  TChannelStages(const TSynthRunSpec& Spec, const Byte* Fronts, TSynthTemps& Temps)
      : TStageGraph(Spec, Fronts, Temps),
        Backs(Spec.Layout >= 1 && !Spec.Straight),
        Pieced(Backs && Spec.Echo != 0 && Spec.Bytes == 2) {}
  void Build();

 private:
  // One back or side half: where it goes, its line's plan and the line at each piece's start.
  struct THalf {
    TPlace Out;
    TSynthRvrb16 Plan;
    std::vector<TSynthRvrb16Line> Keep;
  };
  const bool Backs;   // the layout has back (and side) channels made from the fronts
  const bool Pieced;  // the 16-bit line's output goes by pieces
  Integer SumPeak[kPieces] = {};
  std::unique_ptr<TSynthScale> Sum;
  TEqJob Centre, Lfs, Banding[2], Cut[2];
  int BandTask[2] = {-1, -1};
  std::shared_ptr<const TSynthRvrb16Tables> Tables;
  std::array<std::array<THalf, 2>, kSpkrCount> Halves;

  void StraightFronts();
  int FrontSum();
  const Byte* SumSource(std::size_t From, std::size_t M, Byte* Buf) const;
  void CentreChannel(int Merge);
  void Subwoofer(int Merge);
  void BandFront(TSpkr F, TSpkr C, int FirstPart, int LastPart);
  Integer BandedPeak(TSynthTaskCtx& ctx, int Side, std::size_t n);
  std::vector<int> Half(TSpkr C, TSpkr F, Integer Delay, bool Near, std::vector<int> FirstParts, int Region);
  void MakeHalf(TSynthTaskCtx& ctx, TSpkr C, int Side, int Which, Integer Delay, bool Near,
                const std::vector<int>& FirstParts, int Region);
  void Mix(TSpkr C, std::vector<int> Ends);
  void BacksAndSides();
  void LowCuts();
};

// A back or side channel's caption for its step k.
void ShowPart(TSynthTaskCtx& ctx, TSpkr C, int k) {
  ctx.Stage("Creating " + String(SpkrName(C)) + " Channel Part " + IntToStr(k) + "...");
}

void TChannelStages::Build() {
  if (S.Straight) StraightFronts();
  const int merge = FrontSum();
  if (S.Layout >= 1 || S.Straight) CentreChannel(merge);
  if (LayoutHas(S.Layout, spLFS) || S.Straight) Subwoofer(merge);
  if (Backs) BacksAndSides();
  if (!S.Straight) LowCuts();
}

// The straight modes keep the fronts as split.
void TChannelStages::StraightFronts() {
  G.Add({}, [this](TSynthTaskCtx& ctx) {
    ctx.Stage("Saving tmp Front Left stream...");
    SynthWriteTemp(S, R.T, spFL, R.Front(spFL));
    ctx.Stage("Saving tmp Front Right stream...");
    SynthWriteTemp(S, R.T, spFR, R.Front(spFR));
  });
}

// The sum of the fronts, brought to full scale, for the centre and the subwoofer: its peak
// by pieces, then made a piece at a time where a filter reads it (SumSource). Returns the
// task after which the sum's scale is known.
int TChannelStages::FrontSum() {
  std::vector<int> peaks;
  for (int k = 0; k < kPieces; ++k)
    peaks.push_back(G.Add(
        {},
        [this, k](TSynthTaskCtx& ctx) {
          if (k == 0) {
            ctx.Stage(S.Layout >= 1 || S.Straight ? "Creating Front Center Channel..."
                                                  : "Creating tmp LFS stream...");
            ctx.Count(0);
          }
          const auto [from, to] = PieceOf(k);
          SumPeak[k] = SynthMergePeak(R.Front(spFL) + R.Bytes(from), R.Front(spFR) + R.Bytes(from), to - from,
                                      S.Bytes);
        },
        kLong));
  return G.Add(
      peaks,
      [this](TSynthTaskCtx&) {
        const Integer peak = *std::max_element(SumPeak, SumPeak + kPieces);
        Sum = std::make_unique<TSynthScale>(SynthNormFactor(peak, S.Bytes), S.Bytes, peak);
      },
      kLong);
}

const Byte* TChannelStages::SumSource(std::size_t From, std::size_t M, Byte* Buf) const {
  Sum->ApplySum(R.Front(spFL) + R.Bytes(From), R.Front(spFR) + R.Bytes(From), Buf, M);
  return Buf;
}

void TChannelStages::CentreChannel(int Merge) {
  const int equalized = PiecedEq(
      {Merge}, Centre,
      [this](TSynthTaskCtx& ctx) {
        ctx.Stage("Equalizing Front Center Channel...");
        R.T.Begin(spFC);
        Centre.Source = [this](std::size_t From, std::size_t M, Byte* Buf) { return SumSource(From, M, Buf); };
        Centre.Out = R.Temp(spFC);
        Centre.Band = SynthStraightCenterBandAt(R.Rate);
      },
      0);
  NormaliseAndSave({equalized}, spFC, Centre, "Calculating Front Center Channel Volume...",
                   "Setting Front Center Channel Volume...", "Saving tmp Front Center stream...", 0);
}

void TChannelStages::Subwoofer(int Merge) {
  const int eq = G.Add(
      {Merge},
      [this](TSynthTaskCtx& ctx) {
        ctx.Stage("Creating Low Freq. Subwoofer Channel...");
        R.T.Begin(spLFS);
        Lfs.Source = [this](std::size_t From, std::size_t M, Byte* Buf) { return SumSource(From, M, Buf); };
        Lfs.Out = R.Temp(spLFS);
        Lfs.Band = SynthBandAt(S.CrossoverHz, 20.0L, R.Rate);
        TSynthEQState st;
        Lfs.Peak.assign(1, RunEqRange(R, &ctx, R.Slot(ctx), Lfs, 0, R.N, true, st));
      },
      kLong);
  NormaliseAndSave({eq}, spLFS, Lfs, "Calculating Low Freq. Subwoofer Volume...",
                   "Setting Low Freq. Subwoofer Volume...", "Saving tmp Low Freq. Subwoofer stream...", kLong);
}

// Front F band-limited once, into the scratch file, for every back and side half that reads
// it. The padding the delays shift in is silence, whatever the front holds there.
void TChannelStages::BandFront(TSpkr F, TSpkr C, int FirstPart, int LastPart) {
  const int side = F == spFL ? 0 : 1;
  BandTask[side] = PiecedEq(
      {}, Banding[side],
      [this, F, C, FirstPart, LastPart, side](TSynthTaskCtx& ctx) {
        for (int k = FirstPart; k <= LastPart; ++k) ShowPart(ctx, C, k);
        TEqJob& b = Banding[side];
        const std::size_t body = R.N - std::min(R.N, static_cast<std::size_t>(std::max(S.PadSmpl, 0)));
        b.Source = [this, F, body](std::size_t From, std::size_t M, Byte* Buf) -> const Byte* {
          if (From + M <= body) return R.Front(F) + R.Bytes(From);
          const std::size_t keep = From < body ? body - From : 0;
          std::memcpy(Buf, R.Front(F) + R.Bytes(From), R.Bytes(keep));
          std::memset(Buf + R.Bytes(keep), 0, R.Bytes(M - keep));
          return Buf;
        };
        b.Out = R.Scratch(side);
        b.Blocks = true;
        b.Band = SynthBandAt(18000.0L, 300.0L, R.Rate);
      },
      kChain);
}

// The peak of the banded front's first n samples: whole blocks at once, then the rest.
Integer TChannelStages::BandedPeak(TSynthTaskCtx& ctx, int Side, std::size_t n) {
  const TEqJob& b = Banding[Side];
  const std::size_t whole = n / kBlock;
  Integer peak = whole == 0 ? 0
                            : *std::max_element(b.BlockPeak.begin(),
                                                b.BlockPeak.begin() + static_cast<std::ptrdiff_t>(whole));
  if (n > whole * kBlock) {
    TSlot& s = R.Slot(ctx);
    R.Read(b.Out, whole * kBlock, n - whole * kBlock, s.A.data());
    peak = std::max(peak, SynthPeak(s.A.data(), n - whole * kBlock, S.Bytes));
  }
  return peak;
}

// One half: the banded front delayed, brought to full scale over what the delay keeps,
// echoed; its Parts shown from FirstParts (the last three: peak, scale, echo). The near half
// goes to C's temporary, the far one to the scratch file. Returns the tasks that end it.
std::vector<int> TChannelStages::Half(TSpkr C, TSpkr F, Integer Delay, bool Near, std::vector<int> FirstParts,
                                      int Region) {
  const int side = F == spFL ? 0 : 1, which = Near ? 0 : 1;
  const int main = G.Add(
      {BandTask[side]},
      [this, C, side, which, Delay, Near, FirstParts, Region](TSynthTaskCtx& ctx) {
        MakeHalf(ctx, C, side, which, Delay, Near, FirstParts, Region);
      },
      kChain);
  if (!Pieced) return std::vector<int>{main};
  // The output of the line's stored samples by pieces, each from the line at its start.
  std::vector<int> ends;
  for (int k = 0; k < kPieces; ++k)
    ends.push_back(G.Add(
        {main},
        [this, C, which, k](TSynthTaskCtx& ctx) {
          THalf& h = Halves[C][static_cast<std::size_t>(which)];
          TSlot& s = R.Slot(ctx);
          SynthRvrb16Ring(h.Plan, h.Keep[static_cast<std::size_t>(k)], s.Ring);
          h.Keep[static_cast<std::size_t>(k)] = {};
          EachPiece(ctx, k, [&](TSlot& b, std::size_t i, std::size_t m) {
            R.Read(h.Out, i, m, b.A.data());
            SynthRvrb16Out(h.Plan, b.Ring, b.A.data(), static_cast<Cardinal>(i), static_cast<Cardinal>(i + m));
            R.Write(h.Out, i, m, b.A.data());
          });
        },
        kChain));
  return ends;
}

void TChannelStages::MakeHalf(TSynthTaskCtx& ctx, TSpkr C, int Side, int Which, Integer Delay, bool Near,
                              const std::vector<int>& FirstParts, int Region) {
  THalf& h = Halves[C][static_cast<std::size_t>(Which)];
  h.Out = Near ? R.Temp(C) : R.Scratch(Region);
  if (Near) R.T.Begin(C);
  const std::size_t d = std::min(static_cast<std::size_t>(std::max(Delay, 0)), R.N);
  for (std::size_t k = 0; k + 2 < FirstParts.size(); ++k) ShowPart(ctx, C, FirstParts[k]);
  const Integer peak = BandedPeak(ctx, Side, R.N - d);
  ShowPart(ctx, C, FirstParts[FirstParts.size() - 2]);
  const TSynthScale scale(SynthNormFactor(peak, S.Bytes), S.Bytes, 32768);
  ShowPart(ctx, C, FirstParts.back());
  TSynthRvrbFields f = R.EchoFields(Delay);
  TSynthRvrb16Line line;
  TSynthRvrbExt ext;
  if (Pieced) {
    SynthRvrb16Plan(f, h.Plan, Tables);
    h.Keep.resize(kPieces);
  } else if (S.Echo != 0) {
    SynthRvrbExtBegin(f, ext);
  }
  auto progress = [&](Cardinal c) { ctx.Count(c); };
  TSlot& s = R.Slot(ctx);
  int nextPiece = 1;
  for (std::size_t i = 0; i < R.N;) {
    // The line as each of the output's pieces starts.
    for (; Pieced && nextPiece < kPieces && PieceOf(nextPiece).first == i; ++nextPiece)
      if (h.Plan.Reverb) h.Keep[static_cast<std::size_t>(nextPiece)] = line;
    std::size_t m = std::min(kPiece, R.N - i);
    if (Pieced && nextPiece < kPieces) m = std::min(m, PieceOf(nextPiece).first - i);
    ctx.Count(static_cast<Cardinal>(i));
    // The delay's zeros, then the banded front.
    const std::size_t lead = i < d ? std::min(m, d - i) : 0;
    std::memset(s.A.data(), 0, R.Bytes(lead));
    if (m > lead) {
      R.Read(Banding[Side].Out, i + lead - d, m - lead, s.A.data() + R.Bytes(lead));
      scale.Apply(s.A.data() + R.Bytes(lead), s.A.data() + R.Bytes(lead), m - lead);
    }
    if (Pieced)
      SynthRvrb16Line(h.Plan, line, s.A.data(), s.A.data(), static_cast<Cardinal>(m), progress);
    else if (S.Echo != 0)
      SynthRvrbExtRun(f, ext, s.A.data(), s.A.data(), static_cast<Cardinal>(m), progress);
    R.Write(h.Out, i, m, s.A.data());
    i += m;
  }
}

// The mix of the near half (in C's temporary) and the far one: its peak and then its
// samples by pieces, written over the near half.
void TChannelStages::Mix(TSpkr C, std::vector<int> Ends) {
  const String name = SpkrName(C);
  const double level = C == spBL || C == spBR ? S.BackLevel : S.SideLevel;
  Finish(
      std::move(Ends), C, "Calculating " + name + " Channel Volume...", "Setting " + name + " Channel Volume...",
      "Saving tmp " + name + " stream...",
      [this, C](TSynthTaskCtx& ctx, int k) {
        const auto& hs = Halves[C];
        Int64 peak = 0;
        EachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
          R.Read(hs[0].Out, i, m, s.A.data());
          R.Read(hs[1].Out, i, m, s.B.data());
          peak = std::max(peak, SynthMixPeak(s.A.data(), s.B.data(), m, S.Bytes));
        });
        return peak;
      },
      [this, C, level](TSynthTaskCtx& ctx, int k, Int64 Peak) {
        const auto& hs = Halves[C];
        const double factor = SynthMixFactor(Peak, S.Bytes, level);
        EachPiece(ctx, k, [&](TSlot& s, std::size_t i, std::size_t m) {
          R.Read(hs[0].Out, i, m, s.A.data());
          R.Read(hs[1].Out, i, m, s.B.data());
          SynthMixWrite(s.A.data(), s.B.data(), s.A.data(), m, S.Bytes, factor);
          R.Write(hs[0].Out, i, m, s.A.data());
        });
      },
      kChain);
}

// Each back (and side) channel: its near and far halves and their mix.
void TChannelStages::BacksAndSides() {
  // A line that would not take the run's samples as they are.
  if (S.Echo != 0 && R.LineBytes() != S.Bytes) throw std::runtime_error("Invalid File Format");
  if (Pieced) Tables = SynthRvrb16MakeTables(0.3f);
  struct TRoute {
    TSpkr C, N, R;
    int NDly, RDly;
  };
  const TRoute routes[4] = {
      {spBL, spFL, spFR, 0, 1}, {spBR, spFR, spFL, 2, 3}, {spSL, spFL, spFR, 4, 5}, {spSR, spFR, spFL, 6, 7}};
  for (int k = 0; k < (S.Layout >= 3 ? 4 : 2); ++k) {
    const TRoute& t = routes[k];
    // The first channel's stage filters the two fronts: its Parts 1 and 2, and 6.
    if (k == 0) BandFront(t.N, t.C, 1, 2);
    std::vector<int> ends =
        Half(t.C, t.N, S.Dly[t.NDly], true, k == 0 ? std::vector<int>{3, 4, 5} : std::vector<int>{1, 2, 3, 4, 5}, 0);
    if (k == 0) BandFront(t.R, t.C, 6, 6);
    const std::vector<int> far =
        Half(t.C, t.R, S.Dly[t.RDly], false, k == 0 ? std::vector<int>{7, 8, 9} : std::vector<int>{6, 7, 8, 9}, 2 + k);
    ends.insert(ends.end(), far.begin(), far.end());
    Mix(t.C, ends);
  }
}

// The fronts' low cut, written to the fronts' temporaries.
void TChannelStages::LowCuts() {
  for (TSpkr F : {spFL, spFR}) {
    const String side = F == spFL ? "Left" : "Right";
    TEqJob* e = &Cut[F == spFL ? 0 : 1];
    const int eq = WholeEq(*e, [this, e, F, side](TSynthTaskCtx& ctx) {
      ctx.Stage("Setting Front " + side + " Channel Low Freq. Cutoff...");
      R.T.Begin(F);
      const Extended lp[3] = {22000.0L, 24000.0L, 24000.0L};
      e->Source = [this, F](std::size_t From, std::size_t, Byte*) { return R.Front(F) + R.Bytes(From); };
      e->Out = R.Temp(F);
      e->Band = SynthBandAt(lp[R.Rate], S.LowCutHz, R.Rate);
    });
    NormaliseAndSave({eq}, F, *e, "Calculating Front " + side + " Channel Volume...",
                     "Setting Front " + side + " Channel Volume...", "Saving tmp Front " + side + " stream...",
                     kLong);
  }
}

}  // namespace

void SynthRunChannels(const TSynthRunSpec& S, const Byte* Fronts, TSynthTemps& Temps,
                      const TSynthRunHooks& H) {
  TChannelStages stages(S, Fronts, Temps);
  stages.Build();
  stages.Run(H);
}
