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

struct TRun {
  const TSynthRunSpec& S;
  TSynthChannels& Ch;
  const TSynthRunHooks& H;
  std::size_t N = 0;  // samples of every channel
  int Rate = 0;       // rate index of the coefficient sets

  Byte* Dat(TMemoryStream& s) const { return static_cast<Byte*>(s.Memory()) + S.HdrSize; }
  std::size_t Bytes(std::size_t Samples) const { return Samples * static_cast<std::size_t>(S.Bytes); }

  // A channel stream: the front left header with C's mask, N samples left unwritten.
  std::unique_ptr<TMemoryStream> NewStream(TSpkr C) const {
    auto s = std::make_unique<TMemoryStream>();
    s->SetSizeUninitialized(static_cast<Int64>(S.HdrSize + Bytes(N)));
    std::memcpy(s->Memory(), Ch[spFL]->Memory(), S.HdrSize);
    PatchFmtFields(static_cast<Byte*>(s->Memory()), S.HdrSize, 1, static_cast<DWORD>(S.Bytes) * S.SampleRate,
                   static_cast<Word>(S.Bytes), SpkrMask(C));
    return s;
  }

  void Eq(TSynthTaskCtx& ctx, const TSynthBand& Band, const Byte* In, Byte* Out) const {
    TSynthEQFields f;
    f.thFirst = true;
    f.thBlockAlign = static_cast<Word>(S.Bytes);
    f.thBits = S.Bytes == 3 ? 24 : 16;
    f.thFullEQFrames = static_cast<Cardinal>(N / 16);
    f.thPartEQFrames = static_cast<Cardinal>(N % 16);
    TSynthEQState st;
    if (!SynthEQRun(f, Band, In, Bytes(N), Out, Bytes(N), st, [&](Cardinal b) { ctx.Count(b); }))
      throw std::runtime_error("Invalid File Format");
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
    for (std::size_t i = 0; i < n; i += kCountPiece) {
      ctx.Count(static_cast<Cardinal>(i));
      SynthNormalise(src + Bytes(i), dst + Bytes(i), std::min(kCountPiece, n - i), S.Bytes, f);
    }
  }

  // The echo or reverb of a half, in place. A sample layout the line does not fully take
  // leaves what the half's filter run left in the output past what the line wrote: the
  // banded front behind the delay's zeros.
  void Echo(TSynthTaskCtx& ctx, Byte* p, Integer Delay, const Byte* Banded, std::size_t D) const {
    if (S.Echo == 0) return;
    TSynthRvrbFields f;
    f.thNumSmpl = static_cast<Cardinal>(N);
    f.thReadType = S.ReadType;
    f.thBlockAlign = S.Bytes;
    f.thCombVol = 0.3f;
    f.thCombDelay1 = static_cast<Cardinal>(std::max(Delay, 0));
    f.thDoReverb = S.Echo == 2;
    f.thSampleRate = S.SampleRate;
    const int lineBytes = S.ReadType == 5 ? 3 : (S.ReadType == 3 || S.ReadType == 4) ? 2 : 0;
    auto progress = [&](Cardinal c) { ctx.Count(c); };
    bool ok = false;
    if (lineBytes == S.Bytes) {
      ok = SynthRvrbRun(f, p, Bytes(N), p, Bytes(N), progress);
    } else {
      TBuf out(new Byte[Bytes(N)]());
      std::memcpy(out.get() + Bytes(D), Banded, Bytes(N - D));
      ok = SynthRvrbRun(f, p, Bytes(N), out.get(), Bytes(N), progress);
      std::memcpy(p, out.get(), Bytes(N));
    }
    if (!ok) throw std::runtime_error("Invalid File Format");
  }

  // Channel C's filter run into its own stream, brought to full scale, saved.
  std::unique_ptr<TMemoryStream> Banded(TSynthTaskCtx& ctx, TSpkr C, const TSynthBand& Band, const Byte* In,
                                        const String& Calc, const String& Set, const String& Save) const {
    auto s = NewStream(C);
    Eq(ctx, Band, In, Dat(*s));
    ctx.Stage(Calc);
    const Integer peak = Peak(ctx, Dat(*s), N);
    ctx.Stage(Set);
    Normalise(ctx, Dat(*s), Dat(*s), N, peak);
    ctx.Stage(Save);
    H.Save(C, *s);
    return s;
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

  const int fronts = g.Add({}, [&](TSynthTaskCtx& ctx) {
    ctx.Stage("Saving tmp Front Left stream...");
    H.Save(spFL, *Ch[spFL]);
    ctx.Stage("Saving tmp Front Right stream...");
    H.Save(spFR, *Ch[spFR]);
  });

  // The sum of the fronts, brought to full scale, for the centre and the subwoofer.
  std::unique_ptr<TMemoryStream> sum;
  const int merge = g.Add({}, [&](TSynthTaskCtx& ctx) {
    ctx.Stage(layout >= 1 || S.Straight ? "Creating Front Center Channel..." : "Creating tmp LFS stream...");
    sum = r.NewStream(spFC);
    ctx.Count(0);
    SynthMergeFronts(r.Dat(*Ch[spFL]), r.Dat(*Ch[spFR]), r.Dat(*sum), r.N, S.Bytes);
  });
  TSynthChannels out;
  if (layout >= 1 || S.Straight)
    g.Add({merge}, [&](TSynthTaskCtx& ctx) {
      ctx.Stage("Equalizing Front Center Channel...");
      out[spFC] = r.Banded(ctx, spFC, SynthStraightCenterBandAt(r.Rate), r.Dat(*sum),
                           "Calculating Front Center Channel Volume...", "Setting Front Center Channel Volume...",
                           "Saving tmp Front Center stream...");
    });
  if (LayoutHas(layout, spLFS) || S.Straight)
    g.Add({merge}, [&](TSynthTaskCtx& ctx) {
      ctx.Stage("Creating Low Freq. Subwoofer Channel...");
      out[spLFS] = r.Banded(ctx, spLFS, SynthBandAt(S.CrossoverHz, 20.0L, r.Rate), r.Dat(*sum),
                            "Calculating Low Freq. Subwoofer Volume...", "Setting Low Freq. Subwoofer Volume...",
                            "Saving tmp Low Freq. Subwoofer stream...");
    });

  // Each front band-limited once for every back and side half that reads it. The padding
  // the delays shift in must be silence: a front that ends otherwise is filtered from a copy.
  TBuf banded[2];
  int bandTask[2] = {-1, -1};
  auto part = [](TSynthTaskCtx& ctx, TSpkr C, int k) {
    ctx.Stage("Creating " + String(SpkrName(C)) + " Channel Part " + IntToStr(k) + "...");
  };
  auto bandFront = [&](TSpkr F, TSpkr C, int FirstPart, int LastPart) {
    const int side = F == spFL ? 0 : 1;
    bandTask[side] = g.Add({}, [&, F, C, FirstPart, LastPart, side](TSynthTaskCtx& ctx) {
      for (int k = FirstPart; k <= LastPart; ++k) part(ctx, C, k);
      const Byte* in = r.Dat(*Ch[F]);
      const std::size_t body = r.N - static_cast<std::size_t>(std::max(S.PadSmpl, 0));
      TBuf quiet;
      if (SynthPeak(in + r.Bytes(body), r.N - body, S.Bytes) != 0) {
        quiet.reset(new Byte[r.Bytes(r.N)]());
        std::memcpy(quiet.get(), in, r.Bytes(body));
        in = quiet.get();
      }
      banded[side].reset(new Byte[r.Bytes(r.N)]);
      r.Eq(ctx, SynthBandAt(18000.0L, 300.0L, r.Rate), in, banded[side].get());
    });
  };
  struct THalf {
    std::unique_ptr<TMemoryStream> Near;
    TBuf Far;
  };
  std::array<THalf, kSpkrCount> halves;
  // One half: the banded front delayed, brought to full scale over what the delay keeps,
  // echoed. Parts FirstPart .. FirstPart + 2 (+ 1 for the near half's Part 1 and 2 shown).
  auto half = [&](TSpkr C, TSpkr F, Integer Delay, bool Near, std::vector<int> FirstParts) {
    const int side = F == spFL ? 0 : 1;
    return g.Add({bandTask[side]}, [&, C, side, Delay, Near, FirstParts](TSynthTaskCtx& ctx) {
      Byte* dst;
      if (Near) {
        halves[C].Near = r.NewStream(C);
        dst = r.Dat(*halves[C].Near);
      } else {
        halves[C].Far.reset(new Byte[r.Bytes(r.N)]);
        dst = halves[C].Far.get();
      }
      const std::size_t d = std::min(static_cast<std::size_t>(std::max(Delay, 0)), r.N);
      for (std::size_t k = 0; k + 2 < FirstParts.size(); ++k) part(ctx, C, FirstParts[k]);
      const Integer peak = r.Peak(ctx, banded[side].get(), r.N - d);
      part(ctx, C, FirstParts[FirstParts.size() - 2]);
      std::memset(dst, 0, r.Bytes(d));
      r.Normalise(ctx, banded[side].get(), dst + r.Bytes(d), r.N - d, peak);
      part(ctx, C, FirstParts.back());
      r.Echo(ctx, dst, Delay, banded[side].get(), d);
    });
  };
  auto mix = [&](TSpkr C, int NearTask, int FarTask) {
    g.Add({NearTask, FarTask}, [&, C](TSynthTaskCtx& ctx) {
      const String name = SpkrName(C);
      const bool back = C == spBL || C == spBR;
      ctx.Stage("Calculating " + name + " Channel Volume...");
      ctx.Stage("Setting " + name + " Channel Volume...");
      Byte* a = r.Dat(*halves[C].Near);
      SynthMixNearFar(a, halves[C].Far.get(), a, r.N, S.Bytes, back ? S.BackLevel : S.SideLevel);
      halves[C].Far.reset();
      ctx.Stage("Saving tmp " + name + " stream...");
      H.Save(C, *halves[C].Near);
      out[C] = std::move(halves[C].Near);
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
      const int nearTask = half(t.C, t.N, S.Dly[t.NDly], true, k == 0 ? std::vector<int>{3, 4, 5}
                                                                        : std::vector<int>{1, 2, 3, 4, 5});
      if (k == 0) bandFront(t.R, t.C, 6, 6);
      const int farTask =
          half(t.C, t.R, S.Dly[t.RDly], false, k == 0 ? std::vector<int>{7, 8, 9} : std::vector<int>{6, 7, 8, 9});
      mix(t.C, nearTask, farTask);
    }
  }

  // The fronts' low cut, saved over the fronts' temporaries once those are written.
  std::unique_ptr<TMemoryStream> cut[2];
  if (!S.Straight)
    for (TSpkr F : {spFL, spFR})
      g.Add({fronts}, [&, F](TSynthTaskCtx& ctx) {
        const String side = F == spFL ? "Left" : "Right";
        ctx.Stage("Setting Front " + side + " Channel Low Freq. Cutoff...");
        const Extended lp[3] = {22000.0L, 24000.0L, 24000.0L};
        cut[F == spFL ? 0 : 1] = r.Banded(ctx, F, SynthBandAt(lp[r.Rate], S.LowCutHz, r.Rate), r.Dat(*Ch[F]),
                                          "Calculating Front " + side + " Channel Volume...",
                                          "Setting Front " + side + " Channel Volume...",
                                          "Saving tmp Front " + side + " stream...");
      });

  g.Run(S.Threads, H.Stage, H.Count);
  for (int c = spFC; c < kSpkrCount; ++c)
    if (out[c]) Ch[c] = std::move(out[c]);
  if (!S.Straight) {
    Ch[spFL] = std::move(cut[0]);
    Ch[spFR] = std::move(cut[1]);
  }
}
