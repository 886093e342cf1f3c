// The delay effects' arithmetic against the committed reference vectors (an independent model
// rounding as the x87 does) and the behaviours the dialogs rely on.
#include <gtest/gtest.h>

#include "EffectVectors.h"
#include "KernelRun.h"

namespace {

// Runs the echo over In from a freshly restarted ring. EchoVol and FnlVol are percentages that
// EffectLevel turns into levels. The lambda holds s by reference, so every call RunKernel makes
// goes on from the same ring.
TKernelRun RunEcho(Cardinal Rate, Cardinal DelayMs, int EchoVol, int FnlVol, const TEffectLayout& L,
                   const std::vector<std::int32_t>& In) {
  TKernelRun r;
  TEchoState s;
  EchoRestart(s, Rate, DelayMs);
  const TEchoLevels lv{EffectLevel(EchoVol), EffectLevel(FnlVol)};
  RunKernel(L, In, r, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    EchoRun(s, lv, Rate, L, i, o, n, c);
  });
  return r;
}

// Packs six comb delays and percentage volumes together with the pre-mix and final levels. The
// delays are copied as given, and RunReverb below restarts its ring from the first one only.
TReverbLevels ReverbLv(std::array<Cardinal, 6> D, std::array<int, 6> V, int Pre, int Fnl) {
  TReverbLevels lv;
  for (int k = 0; k < 6; ++k) {
    lv.CombDelay[k] = D[k];
    lv.CombVol[k] = EffectLevel(V[k]);
  }
  lv.PreVol = EffectLevel(Pre);
  lv.FnlVol = EffectLevel(Fnl);
  return lv;
}

TKernelRun RunReverb(Cardinal Rate, const TReverbLevels& Lv, const TEffectLayout& L,
                     const std::vector<std::int32_t>& In) {
  TKernelRun r;
  TReverbState s;
  ReverbRestart(s, Rate, Lv.CombDelay[0]);
  RunKernel(L, In, r, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    ReverbRun(s, Lv, Rate, L, i, o, n, c);
  });
  return r;
}

// Works like RunEcho, from a fresh ChorusRestart on each call. When Keep is given, the final state
// is moved into it so a test can read CyclePos. The state never carries over from one RunChorus
// call to the next.
TKernelRun RunChorus(Cardinal Rate, const TChorusParams& Pm, const TEffectLayout& L,
                     const std::vector<std::int32_t>& In, TChorusState* Keep = nullptr) {
  TKernelRun r;
  TChorusState s;
  ChorusRestart(s, Rate);
  RunKernel(L, In, r, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    ChorusRun(s, Pm, Rate, L, i, o, n, c);
  });
  if (Keep) *Keep = std::move(s);
  return r;
}

// Mono 16-bit gives one int32 per frame in In and Out, so the Out indices in the tests below are
// frame numbers.
const TEffectLayout kMono16 = LayoutOf(M16, 1);

}  // namespace

// Each case sends a 20000 impulse at frame 5 through a 45 % echo and a 72 % final level. It then
// checks the nonzero frames against the stored sparse vector, at 44.1, 48 and 192 kHz, for 80 ms
// and 1,000 ms delays.
TEST(EchoKernel, ImpulsesMatchReference) {
  struct Case {
    Cardinal Rate, Ms;
    const TSparseVector& V;
  } cases[] = {{44100, 80, kEcho44100_80},       {48000, 80, kEcho48000_80},
               {44100, 1000, kEcho44100_1000},   {48000, 1000, kEcho48000_1000},
               {192000, 1000, kEcho192000_1000}, {192000, 80, kEcho192k_80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rate << " Hz " << c.Ms << " ms");
    const TKernelRun r = RunEcho(c.Rate, c.Ms, 45, 72, kMono16, Impulse(c.V.Samples, 5, 20000));
    EXPECT_TRUE(MatchesSparse(c.V, r));
  }
}

// A delay is ms x rate / 1000 frames, and the echo lands one frame short of it: 80 ms at 44,100 Hz
// is 3,528, so the echo comes at 3,527. NonZero[1] is the first echo; NonZero[0] is the impulse at
// frame 5.
TEST(EchoKernel, EchoComesDMinusOneFramesLater) {
  // 80 ms at 44,100 Hz: 3,527 frames; 1,000 ms: 44,099 frames.
  EXPECT_EQ(kEcho44100_80.NonZero[1].first - 5, 3527u);
  EXPECT_EQ(kEcho44100_1000.NonZero[1].first - 5, 44099u);
}

TEST(EchoKernel, TruncatesTowardZeroAndKeepsUnityUnchanged) {
  // -3 with no echo at 72 % is -2; 8-bit silence stays 128; 100 % with no echo is identity.
  TKernelRun r = RunEcho(44100, 80, 0, 72, kMono16, {-3, 3, -32768});
  // Worked through: -3 x 0.72 = -2.16 truncates to -2, 3 gives 2, and -32768 x 0.72 = -23592.96
  // gives -23592, so values never round away from zero.
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{-2, 2, -23592}));
  // Full echo and final levels over 400 zeroed stereo 8-bit values must return only zeros.
  r = RunEcho(44100, 80, 100, 100, LayoutOf(S8, 2), std::vector<std::int32_t>(400, 0));
  EXPECT_EQ(r.Out, std::vector<std::int32_t>(400, 0));
  const auto busy = BusyInput(5000, 2, 16, 7);
  // An echo at 0 % and a final level at 100 % leave the busy stereo input unchanged, value for
  // value.
  r = RunEcho(44100, 80, 0, 100, LayoutOf(S16, 2), busy);
  EXPECT_EQ(r.Out, busy);
}

TEST(EchoKernel, FullLevelsClipAndNeverFade) {
  // At 100 % echo and final level, the output is checked by hash, and both stereo channels must
  // have flagged clipping.
  const TKernelRun r = RunEcho(44100, 80, 100, 100, LayoutOf(S16, 2), BusyInput(9000, 2, 16, 3));
  EXPECT_TRUE(MatchesHashed(kEchoFull, r));
  EXPECT_TRUE(r.Red[0] && r.Red[1]);
}

TEST(EchoKernel, RestartClearsTheTail) {
  // A delay move restarts the ring: what was heard before leaves no echo.
  TEchoState s;
  EchoRestart(s, 44100, 80);
  TKernelRun r;
  const TEchoLevels lv{EffectLevel(45), EffectLevel(72)};
  RunKernel(kMono16, Impulse(2000, 5, 20000), r,
            [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
              EchoRun(s, lv, 44100, kMono16, i, o, n, c);
            });
  // Under the old 80 ms delay, the first run's echo of frame 5 would fall at frame 5 + 3,527 =
  // 3,532, which is frame 1,532 of this 8,000-frame silent run.
  EchoRestart(s, 44100, 50);
  RunKernel(kMono16, std::vector<std::int32_t>(8000, 0), r,
            [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
              EchoRun(s, lv, 44100, kMono16, i, o, n, c);
            });
  EXPECT_EQ(r.Out, std::vector<std::int32_t>(8000, 0));
}

// From 8 kHz to 384 kHz, the ring holds at least one second plus a frame and never fewer than
// 96,001 frames, and the read position lies within it at 1,000 ms. At 8,000 Hz the 96,001 floor is
// the larger bound.
TEST(EchoKernel, RingHoldsEveryPositionOfTheRate) {
  for (Cardinal rate : {8000u, 44100u, 96000u, 192000u, 384000u}) {
    TEchoState s;
    EchoRestart(s, rate, 1000);
    EXPECT_GE(s.Ring.Frames(), rate + 1);
    EXPECT_GE(s.Ring.Frames(), 96001u);
    EXPECT_LE(s.ReadPos, rate);
  }
}

TEST(EchoKernel, TwentyFourBitChannelsWidenWithSign) {
  const TEffectLayout L = LayoutOf(MC24, 3);
  // This is three channels over two frames. The 24-bit extremes and small negative values must
  // pass through a unity run unchanged, so each 3-byte sample comes back with its sign.
  const TKernelRun r = RunEcho(48000, 80, 0, 100, L, {-8388608, 8388607, -1, 5, -5, 0});
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{-8388608, 8388607, -1, 5, -5, 0}));
}

TEST(ReverbKernel, MatchesReference) {
  // The first case uses the defaults. The second sets a first delay of 1 and runs the input past
  // 44,100 frames. The third runs at 192 kHz with a first delay of 1000, over two seconds plus 100
  // frames.
  TKernelRun r = RunReverb(44100, ReverbLv({80, 10, 124, 90, 250, 103}, {40, 30, 30, 30, 30, 30}, 70, 70),
                           kMono16, Impulse(8000, 3, 20000));
  EXPECT_TRUE(MatchesSparse(kReverbDefaults, r));
  r = RunReverb(44100, ReverbLv({1, 10, 124, 90, 250, 103}, {40, 0, 0, 0, 50, 0}, 100, 100), kMono16,
                Impulse(44100 + 400, 3, 20000));
  EXPECT_TRUE(MatchesSparse(kReverbTapPast, r));
  r = RunReverb(192000, ReverbLv({1000, 10, 124, 90, 250, 103}, {40, 30, 30, 30, 30, 30}, 70, 70), kMono16,
                Impulse(2 * 192000 + 100, 3, 20000));
  EXPECT_TRUE(MatchesSparse(kReverb192k, r));
}

TEST(ReverbKernel, LoudMaterialCountsDoubleClips) {
  auto in = BusyInput(9000, 2, 16, 5);
  // Tripling the busy input and clamping it to 16 bits makes full-scale stretches common before
  // the reverb's gains are applied.
  for (auto& x : in) x = std::clamp(x * 3, -32768, 32767);
  const TKernelRun r =
      RunReverb(44100, ReverbLv({80, 10, 124, 90, 250, 103}, {100, 50, 50, 50, 50, 50}, 100, 100),
                LayoutOf(S16, 2), in);
  EXPECT_TRUE(MatchesHashed(kReverbLoud, r));
  // A lone full-scale sample through a pre-mix and final level above unity clips twice.
  TReverbState s;
  ReverbRestart(s, 44100, 80);
  TKernelRun two;
  const TReverbLevels lv = ReverbLv({80, 10, 124, 90, 250, 103}, {0, 0, 0, 0, 0, 0}, 100, 100);
  // This is a single frame of 32767, and lv has every comb volume at 0. The lambda, though, raises
  // combs 0 and 1 to 100 % and 50 % and fills channel 0 of the whole ring with 32767 first. The
  // output stays clamped at 32767, and that one frame counts two clips.
  RunKernel(kMono16, {32767}, two, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    // Earlier taps full of loud output: the final sum passes full scale again.
    for (Cardinal f = 0; f < s.Ring.Frames(); ++f) s.Ring.Frame(f)[0] = 32767;
    TReverbLevels loud = lv;
    loud.CombVol[0] = EffectLevel(100);
    loud.CombVol[1] = EffectLevel(50);
    ReverbRun(s, loud, 44100, kMono16, i, o, n, c);
  });
  EXPECT_EQ(two.Out, std::vector<std::int32_t>{32767});
  EXPECT_EQ(two.Clips[0], 2u);
}

TEST(ReverbKernel, IdentityAndTapTiming) {
  const auto busy = BusyInput(4000, 2, 16, 2);
  // With every comb volume at 0 and the pre-mix and final levels at 100 %, the stereo input must
  // come out unchanged.
  TKernelRun r = RunReverb(44100, ReverbLv({80, 10, 124, 90, 250, 103}, {0, 0, 0, 0, 0, 0}, 100, 100),
                           LayoutOf(S16, 2), busy);
  EXPECT_EQ(r.Out, busy);
  // Away from the ring's end, tap 1 comes D - 1 frames after the sound and tap 2 (delay value
  // 10) ten frames before it: frames, not milliseconds.
  r = RunReverb(44100, ReverbLv({80, 10, 124, 90, 250, 103}, {40, 30, 0, 0, 0, 0}, 100, 100), kMono16,
                Impulse(13000, 5000, 20000));
  // Tap 1 gives 20000 x 40 % = 8000 and tap 2 gives 20000 x 30 % = 6000. Every other frame after
  // the impulse, up to 5000 + 2 x 3517, must be silent.
  EXPECT_EQ(r.Out[5000 + 3527], 8000);
  EXPECT_EQ(r.Out[5000 + 3517], 6000);
  for (std::size_t i = 5001; i < 5000 + 2 * 3517; ++i) {
    if (i != 5000 + 3527 && i != 5000 + 3517) {
      EXPECT_EQ(r.Out[i], 0) << i;
    }
  }
}

TEST(ChorusKernel, TriangleSweepsBetweenBaseAndBasePlusSweep) {
  // Base 60 ms, sweep 10 ms, 0.5 Hz at 44,100 Hz: 88,200 frames per cycle, delays 2,646..3,087.
  const TChorusParams pm = ChorusParamsFrom(44100, 60, 10, 5, true, 65, 40, 0, false, false);
  // At a rate value of 5, meaning 0.5 Hz here, a cycle is exactly 44,100 / 0.5 = 88,200 frames.
  EXPECT_EQ(pm.SmplPerCycle, 88200.0);
  double lo = 1e9, hi = -1e9;
  const Cardinal w = 20000;
  // d is the lag, the write position minus the read position. Stepping by 7 frames can miss the
  // peak, so hi gets a tolerance, while lo is expected to hit 60 ms x 44.1 = 2,646 exactly.
  for (Cardinal p = 0; p < 88200; p += 7) {
    const double d = w - ChorusReadPos(pm, 44100, w, p);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  EXPECT_EQ(lo, 2646.0);
  EXPECT_NEAR(hi, 3087.0, 0.01);
}

TEST(ChorusKernel, SweepZeroIsAFixedDelay) {
  for (bool tri : {true, false}) {
    const TChorusParams pm = ChorusParamsFrom(44100, 60, 0, 5, tri, 0, 100, 0, false, false);
    const TKernelRun r = RunChorus(44100, pm, kMono16, Impulse(6000, 10, 20000));
    // With sweep 0, pre-mix 0 and sweep volume 100, the impulse at frame 10 comes out only at
    // frame 10 + 2,646 = 2,656, at its full 20000.
    for (std::size_t i = 0; i < r.Out.size(); ++i) EXPECT_EQ(r.Out[i], i == 10 + 2646 ? 20000 : 0) << i;
  }
  // Sweep volume 0: Trunc(input x pre-mix); 0.65 as a single is just below 0.65.
  const TChorusParams pm = ChorusParamsFrom(44100, 60, 10, 5, true, 65, 0, 50, false, false);
  const TKernelRun r = RunChorus(44100, pm, kMono16, {-3, 3, 100});
  // Here -3 x 0.65 = -1.95 truncates to -1. The product 100 x 0.65, taken in single precision,
  // falls just under 65 and so truncates to 64.
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{-1, 1, 64}));
}

TEST(ChorusKernel, CycleRestartsAfterTheWholeFrames) {
  // 1.1 Hz at 44,100 Hz: 40,090.9 frames per cycle; the cycle restarts after 40,090.
  for (TReadType rt : {M8, M16, MC24}) {
    // A cycle is 44,100 / 1.1 = 40,090.9 frames. After 40,090 frames CyclePos is back at 0, and
    // after 40,089 it reads 40,089. Each RunChorus starts fresh, so the second run does not
    // continue the first.
    const TChorusParams pm = ChorusParamsFrom(44100, 60, 10, 11, true, 65, 40, 0, false, false);
    TChorusState s;
    RunChorus(44100, pm, LayoutOf(rt, 1), std::vector<std::int32_t>(40090, 0), &s);
    EXPECT_EQ(s.CyclePos, 0u);
    RunChorus(44100, pm, LayoutOf(rt, 1), std::vector<std::int32_t>(40089, 0), &s);
    EXPECT_EQ(s.CyclePos, 40089u);
  }
}

TEST(ChorusKernel, MatchesReference) {
  struct Case {
    const char* Name;
    int Base, Sweep, Rate;
    bool Tri;
    int Pre, Vol, Fb;
    bool InvS, InvF;
    const THashedVector& V;
  } cases[] = {{"defaults", 60, 10, 5, true, 65, 40, 0, false, false, kChorusDefaults},
               {"sine", 60, 10, 5, false, 65, 40, 30, false, false, kChorusSine},
               {"invert sweep", 20, 5, 30, true, 50, 60, 50, true, false, kChorusInvSweep},
               {"invert both", 20, 5, 30, true, 50, 60, 50, true, true, kChorusInvBoth},
               {"1 ms flange at 50 Hz", 1, 1, 500, true, 50, 100, 50, false, false, kChorusFlangeTiny}};
  // All five cases share one 12,000-frame mono busy input at 44,100 Hz. The last case's rate value
  // of 500 gives a 50 Hz sweep of 882 frames per cycle.
  const auto in = BusyInput(12000, 1, 16, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TChorusParams pm =
        ChorusParamsFrom(44100, c.Base, c.Sweep, c.Rate, c.Tri, c.Pre, c.Vol, c.Fb, c.InvS, c.InvF);
    EXPECT_TRUE(MatchesHashed(c.V, RunChorus(44100, pm, kMono16, in)));
  }
}

TEST(ChorusKernel, DelaysPastTheRingStayInside) {
  // Sine 500 + 500 ms asks for 1,250 ms and for negative delays; triangle for 1,000 ms.
  TChorusParams pm = ChorusParamsFrom(44100, 500, 500, 7, false, 50, 50, 50, false, false);
  EXPECT_TRUE(MatchesHashed(kChorusOutOfRing, RunChorus(44100, pm, kMono16, BusyInput(3 * 44100, 1, 16, 2))));
  pm = ChorusParamsFrom(44100, 500, 500, 3, true, 50, 50, 50, false, false);
  EXPECT_TRUE(
      MatchesHashed(kChorusOutOfRingTri, RunChorus(44100, pm, kMono16, BusyInput(3 * 44100, 1, 16, 9))));
  // Base 1 ms, sweep 1 ms, 50 Hz: an exact zero computes as a tiny negative; the position
  // wraps to the start, never to R - 1.
  pm = ChorusParamsFrom(44100, 1, 1, 500, true, 50, 100, 50, false, false);
  // The 882 positions make one whole cycle at 50 Hz (44,100 / 50). Every write position, including
  // 0 and one near the ring's end, must give a read position of at least 0 and below 44,099.
  for (Cardinal w : {0u, 44u, 100u, 44097u})
    for (Cardinal p = 0; p < 882; ++p) {
      const double d = ChorusReadPos(pm, 44100, w, p);
      ASSERT_GE(d, 0.0);
      ASSERT_LT(d, 44099.0) << w << " " << p;
    }
}

TEST(ChorusKernel, At192kHz) {
  // Runs a 400 ms base and a 300 ms sweep at 192 kHz with 20 % feedback over two seconds of input,
  // checked against the stored hash.
  const TChorusParams pm = ChorusParamsFrom(192000, 400, 300, 5, true, 65, 40, 20, false, false);
  EXPECT_TRUE(MatchesHashed(kChorus192k, RunChorus(192000, pm, kMono16, BusyInput(2 * 192000, 1, 16, 4))));
}

TEST(ChorusKernel, LongFullFeedbackIn24BitsKeepsItsSign) {
  // Sweep and feedback at 100 %: every pass adds the input to the ring again. Held in 32 bits
  // the ring would wrap within seconds and the output flip sign; it must stay at full scale.
  const TChorusParams pm = ChorusParamsFrom(48000, 1, 0, 5, true, 100, 100, 100, false, false);
  // The input is held at 4,000,000, about half of 24-bit full scale, for 20 seconds. From one
  // second on, every 997th output sample must be the 24-bit maximum of 8,388,607, and clips must
  // have been counted.
  const std::vector<std::int32_t> in(48000 * 20, 4000000);
  const TKernelRun r = RunChorus(48000, pm, LayoutOf(MC24, 1), in);
  for (std::size_t i = 48000; i < r.Out.size(); i += 997) ASSERT_EQ(r.Out[i], 8388607) << i;
  EXPECT_GT(r.Clips[0], 0u);
}

TEST(EffectFrames, PlayChannelsOnlyOnExtensiblePreviews) {
  // Four 16-bit channels with two play channels: slot 1 takes channel 2 and slot 2 takes channel
  // 0. Frames {1,2,3,4} and {5,6,7,8} therefore come out as {3,1} and {7,5}.
  TEffectLayout L = LayoutOf(MC16, 4);
  L.OutputTwo = true;
  L.C1PosInSmpl = 2;
  L.C2PosInSmpl = 0;
  TKernelRun r = RunEcho(44100, 80, 0, 100, L, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{3, 1, 7, 5}));
  L.C2PosInSmpl = kNoSecondPlayChannel;  // one play channel: slot 2 silent
  r = RunEcho(44100, 80, 0, 100, L, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{3, 0, 7, 0}));
  // PCM always writes the whole frame.
  TEffectLayout P = LayoutOf(S16, 2);
  // On 16-bit stereo PCM the flag set below changes nothing, and {1,2,3,4} comes out as given.
  P.OutputTwo = true;
  r = RunEcho(44100, 80, 0, 100, P, {1, 2, 3, 4});
  EXPECT_EQ(r.Out, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(EffectFrames, ChunkSizes) {
  // Uses an 8192-byte buffer, a 16384-byte notify size and 4-byte frames. Each kind has its own
  // nominal frame count, 2048 for kind 0. A shorter stretch gives only its whole frames: 4 x 10 +
  // 3 bytes is 10 frames, and the header alone is 0.
  TChunkSizes z;
  z.BuffSize = 8192;
  z.NotifySize = 16384;
  const Int64 hdr = 44;
  struct Case {
    int Kind;
    Int64 Size;
    Int64 Expect;
  } cases[] = {
      {0, hdr + 100000, 2048},   {1, hdr + 100000, 8192},
      {2, hdr + 100000, 4096},   {7, hdr + 100000, 2048},
      {0, hdr + 4 * 2049, 2048},  // one frame over: nominal, then 1
      {0, hdr + 4 * 10 + 3, 10}, {2, hdr, 0},
      {1, hdr + 4 * 8191, 8191},
  };
  for (const Case& c : cases) EXPECT_EQ(EffectChunkFrames(c.Kind, z, 4, hdr, c.Size), c.Expect) << c.Kind;
  // The read position is 2048 frames past the header, with 2049 frames in the stream, so one frame
  // remains.
  EXPECT_EQ(EffectChunkFrames(0, z, 4, hdr + 4 * 2048, hdr + 4 * 2049), 1);
  // The 3 trailing bytes after ten 4-byte frames do not count as a frame.
  EXPECT_EQ(EffectWholeFrames(hdr + 4 * 10 + 3, hdr, 4), 10);
}

TEST(EffectFrames, ProgressSchedules) {
  // Echo, reverb and the 24-bit scan from frame 0; chorus and set volume after 4,000.
  struct Case {
    bool FromZero;
    Int64 Done, Next, Smp;
  } cases[] = {{true, 0, 1, 0},          {true, 1, 4001, 4000},  {true, 4000, 4001, 4000},
               {true, 4001, 8001, 8000}, {false, 0, 4000, 4000}, {false, 3999, 4000, 4000},
               {false, 4000, 8000, 8000}};
  // From zero, the first progress point is at frame 1, then every 4,000 frames at 4,001 and 8,001,
  // with Smp one less than Next. Otherwise the points fall at 4,000 and 8,000, with Smp equal to
  // Next.
  for (const Case& c : cases) {
    EXPECT_EQ(EffectNextProgress(c.Done, c.FromZero), c.Next) << c.Done;
    EXPECT_EQ(EffectProgressSmp(c.Next, c.FromZero), c.Smp) << c.Done;
  }
}

TEST(EffectFrames, LevelProductsTruncateAsExtended) {
  // The double path below 2^29 and the extended one above give Trunc of the exact product.
  const float levels[] = {EffectLevel(1), EffectLevel(45), EffectLevel(72), EffectLevel(99),
                          EffectLevel(100)};
  const std::int64_t values[] = {0,
                                 -3,
                                 3,
                                 8388607,
                                 -8388608,
                                 (1 << 29) - 1,
                                 -(1 << 29) + 1,
                                 1 << 29,
                                 -(std::int64_t{1} << 40) - 7,
                                 (std::int64_t{1} << 45) + 12345};
  // Values on both sides of 2^29, the 24-bit extremes and two values beyond 32 bits are each
  // checked at five levels and must match TruncScaled.
  for (float lv : levels)
    for (std::int64_t v : values) EXPECT_EQ(TruncLevel(v, lv), TruncScaled(v, lv)) << v << " x " << lv;
}
