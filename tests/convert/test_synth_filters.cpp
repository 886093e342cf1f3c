// The surround filters: the design routine against the held values, and both workers' runs
// against the independent x87 model of synth_reference.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SynthFilters.h"
#include "SynthOps.h"
#include "SynthReferenceVectors.h"
#include "WavBuilder.h"

namespace {

std::vector<std::int32_t> Decode(const std::vector<Byte>& b, int bytes) {
  std::vector<std::int32_t> v;
  for (std::size_t i = 0; i + static_cast<std::size_t>(bytes) <= b.size();
       i += static_cast<std::size_t>(bytes)) {
    std::int32_t x = b[i] | (b[i + 1] << 8);
    if (bytes == 3) x |= b[i + 2] << 16;
    const std::int32_t sign = bytes == 3 ? 0x800000 : 0x8000;
    v.push_back(x >= sign ? x - 2 * sign : x);
  }
  return v;
}

std::vector<std::int32_t> RunEq(const std::vector<std::int32_t>& in, int bits) {
  SetStraightCenterBand();
  const int bytes = bits / 8;
  const auto src = kvtest::EncodeSamples(in, static_cast<unsigned>(bits));
  std::vector<Byte> out(src.size(), 0xEE);
  TSynthEQFields f;
  f.thBlockAlign = static_cast<Word>(bytes);
  f.thBits = static_cast<Word>(bits);
  f.thFullEQFrames = static_cast<Cardinal>(in.size() / 16);
  f.thPartEQFrames = static_cast<Cardinal>(in.size() % 16);
  f.thSr = 0;
  TSynthEQState st;
  st.Out2[1] = 99;  // stale state that thFirst must clear
  EXPECT_TRUE(SynthEQRun(f, src.data(), src.size(), out.data(), out.size(), st));
  EXPECT_TRUE(f.thDoEQ);
  EXPECT_FALSE(f.thFirst);
  return Decode(out, bytes);
}

using U128 = unsigned __int128;

// x / 2^s rounded to the nearest integer, halves to even.
U128 ShiftRound(U128 x, int s) {
  const U128 q = x >> s, r = x & ((U128{1} << s) - 1), half = U128{1} << (s - 1);
  return q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
}

// round(v x Num / Den) as the extended arithmetic gives it, in integers only: the constant is
// the extended value nearest Num / Den (as the compiler reads the literal), M / 2^E with a
// 64-bit M; the product is rounded to 64 significant bits, then to an integer, each time to the
// nearest with halves to even. Both roundings are symmetric about zero.
std::int64_t ExtendedRound(std::int64_t v, std::uint64_t Num, std::uint64_t Den) {
  int E = 0;
  while ((U128{Num} << E) / Den < (U128{1} << 63)) ++E;
  const U128 n = U128{Num} << E;
  U128 M = n / Den;
  const U128 r = n % Den;
  if (2 * r > Den || (2 * r == Den && (M & 1))) ++M;
  if (M >> 64) M >>= 1, --E;  // rounded up to 2^64: one bit fewer
  U128 p = static_cast<U128>(v < 0 ? -v : v) * M;
  int bits = 0;
  while (bits < 128 && (p >> bits) != 0) ++bits;
  if (bits > 64) p = ShiftRound(p, bits - 64) << (bits - 64);
  const auto whole = static_cast<std::int64_t>(ShiftRound(p, E));
  return v < 0 ? -whole : whole;
}

}  // namespace

// The tables the 16-bit steps make once hold, entry by entry, the expression they stand for:
// the mix peak's fifths of every far sample, and the last step's round(v x 0.562) clipped for
// every band output the table covers. Noise through the runs reaches few of their entries.
TEST(SynthTables, EveryEntryIsTheExtendedExpression) {
  // The model's halves: 0.562L lies below 0.562, yet where v x 0.562 is a half (v = 250 + 500k)
  // the product rounded to 64 bits is that half, which goes to the even neighbour either way.
  EXPECT_EQ(ExtendedRound(250, 562, 1000), 140);
  EXPECT_EQ(ExtendedRound(-750, 562, 1000), -422);
  const struct {
    const char* name;
    const std::int16_t* table;  // by v
    std::int64_t lo, hi;
    std::uint64_t num, den;
  } tables[] = {
      {"mix fifths", SynthMixFifths(), -32768, 32767, 1, 5},
      {"last step", SynthOutScale16(), -kSynthOutScaleRange, kSynthOutScaleRange, 562, 1000},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    std::string wrong;
    int count = 0;
    for (std::int64_t v = t.lo; v <= t.hi; ++v) {
      const std::int64_t want = std::clamp<std::int64_t>(ExtendedRound(v, t.num, t.den), -32768, 32767);
      if (t.table[v] != want && count++ < 5)
        wrong += " [" + std::to_string(v) + "] = " + std::to_string(t.table[v]) + ", not " + std::to_string(want) + ";";
    }
    EXPECT_EQ(count, 0) << wrong;
  }
}

TEST(CalcFltrCoefs, HeldValuesAt44100) {
  struct {
    int hp;
    Extended fc, a0, a1, b1, b2;
  } rows[] = {{1, 20.0L / 44100, 0.997987818L, -1.995975636L, 1.995971495L, -0.995979777L},
              {0, 4000.0L / 44100, 0.0563752567L, 0.1127505134L, 1.2303496395L, -0.4558506663L},
              {1, 1000.0L / 44100, 0.9040908821L, -1.8081817643L, 1.7987708234L, -0.8175927051L},
              {0, 4000.0L / 96000, 0.0141424500L, 0.0282849001L, 1.6397063814L, -0.6962761816L},
              {1, 1000.0L / 48000, 0.9115364157L, -1.8230728314L, 1.8150678539L, -0.8310778089L}};
  for (const auto& r : rows) {
    Extended a0, a1, b1, b2;
    CalcFltrCoefs(r.hp, a0, a1, b1, b2, r.fc);
    EXPECT_NEAR(static_cast<double>(a0), static_cast<double>(r.a0), 1e-9);
    EXPECT_NEAR(static_cast<double>(a1), static_cast<double>(r.a1), 1e-9);
    EXPECT_NEAR(static_cast<double>(b1), static_cast<double>(r.b1), 1e-9);
    EXPECT_NEAR(static_cast<double>(b2), static_cast<double>(r.b2), 1e-9);
  }
  // Fc = 0.5: k = -1, and the low-pass passes the signal through.
  Extended a0, a1, b1, b2;
  CalcFltrCoefs(0, a0, a1, b1, b2, 0.5L);
  EXPECT_NEAR(static_cast<double>(a0), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(a1), 2.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(b1), -2.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(b2), -1.0, 1e-12);
}

TEST(SynthEQRun, MatchesTheX87Model) {
  EXPECT_EQ(RunEq(synthref::kEqIn16, 16), synthref::kEqOut16);
  EXPECT_EQ(RunEq(synthref::kEqIn24, 24), synthref::kEqOut24);
}

TEST(SynthEQRun, CountsAndDecay) {
  // Fewer than 16 samples: one partial block writes them all and nothing beyond.
  const std::vector<std::int32_t> five(synthref::kEqIn16.begin(), synthref::kEqIn16.begin() + 5);
  const auto r = RunEq(five, 16);
  EXPECT_EQ(r, std::vector<std::int32_t>(synthref::kEqOut16.begin(), synthref::kEqOut16.begin() + 5));
  // A constant decays to 0 through the high-pass section.
  const auto c = RunEq(std::vector<std::int32_t>(16 * 400, 10000), 16);
  EXPECT_EQ(c.back(), 0);
  // Streams shorter than the counts are refused.
  TSynthEQFields f;
  f.thFullEQFrames = 2;
  std::vector<Byte> b(40);
  EXPECT_FALSE(SynthEQRun(f, b.data(), b.size(), b.data(), b.size()));
  EXPECT_FALSE(f.thDoEQ);
}

// A 16-bit run's last step (looked up for band outputs up to 65,536, computed beyond) gives the
// 24-bit run's samples of the same input clipped to 16 bits: full-scale steps through the fronts'
// low cut (a square wave of 900 samples) overshoot past the table, noise stays inside it.
TEST(SynthEQRun, SixteenBitOutputEqualsTheWideRunClipped) {
  std::vector<std::int32_t> in;
  std::uint32_t seed = 11;
  for (int i = 0; i < 16 * 3000 + 9; ++i) {
    seed = seed * 1664525u + 1013904223u;
    in.push_back(i % 8000 < 3600 ? ((i / 450) % 2 ? 32767 : -32768)
                                 : static_cast<std::int32_t>(seed >> 16) - 32768);
  }
  const TSynthBand band = SynthBandAt(22000.0L, 40.0L, 0);
  auto run = [&](int bits) {
    const auto src = kvtest::EncodeSamples(in, static_cast<unsigned>(bits));
    std::vector<Byte> out(src.size());
    TSynthEQFields f;
    f.thBlockAlign = static_cast<Word>(bits / 8);
    f.thBits = static_cast<Word>(bits);
    f.thFullEQFrames = static_cast<Cardinal>(in.size() / 16);
    f.thPartEQFrames = static_cast<Cardinal>(in.size() % 16);
    TSynthEQState st;
    EXPECT_TRUE(SynthEQRun(f, band, src.data(), src.size(), out.data(), out.size(), st));
    return Decode(out, bits / 8);
  };
  const auto narrow = run(16), wide = run(24);
  std::vector<std::int32_t> clipped;
  for (const std::int32_t v : wide) clipped.push_back(std::clamp(v, -32768, 32767));
  EXPECT_EQ(narrow, clipped);
  // The band outputs reached beyond the table (0.562 x 65,536 = 36,831) on both sides.
  EXPECT_GT(*std::max_element(wide.begin(), wide.end()), 36831);
  EXPECT_LT(*std::min_element(wide.begin(), wide.end()), -36831);
}

// The blocks serve input, output and progress only: a run a block at a time, its state carried,
// writes what one run over every block writes (which takes many blocks to a call).
TEST(SynthEQRun, ABlockAtATimeEqualsTheWholeRun) {
  const TSynthBand band = SynthBandAt(18000.0L, 300.0L, 0);
  for (int bits : {16, 24}) {
    SCOPED_TRACE(bits);
    const int bytes = bits / 8;
    std::vector<std::int32_t> in;
    for (int i = 0; i < 16 * 200 + 7; ++i)
      in.push_back(((i * 7919 + 13) % 20001 - 10000) * (bits == 16 ? 3 : 800));
    const auto src = kvtest::EncodeSamples(in, static_cast<unsigned>(bits));
    auto fields = [&](std::size_t n, bool first) {
      TSynthEQFields f;
      f.thFirst = first;
      f.thBlockAlign = static_cast<Word>(bytes);
      f.thBits = static_cast<Word>(bits);
      f.thFullEQFrames = static_cast<Cardinal>(n / 16);
      f.thPartEQFrames = static_cast<Cardinal>(n % 16);
      return f;
    };
    std::vector<Byte> whole(src.size()), blocks(src.size());
    TSynthEQState st;
    auto f = fields(in.size(), true);
    ASSERT_TRUE(SynthEQRun(f, band, src.data(), src.size(), whole.data(), whole.size(), st));
    TSynthEQState carried;
    for (std::size_t i = 0; i < in.size(); i += 16) {
      const std::size_t n = std::min<std::size_t>(16, in.size() - i),
                        at = i * static_cast<std::size_t>(bytes);
      auto g = fields(n, i == 0);
      ASSERT_TRUE(SynthEQRun(g, band, src.data() + at, src.size() - at, blocks.data() + at,
                             blocks.size() - at, carried));
    }
    EXPECT_EQ(whole, blocks);
  }
}

TEST(SynthRvrbRun, TapsAndTheX87Model) {
  Cardinal taps[6];
  SynthRvrbTaps(800, 44100, taps);
  EXPECT_EQ(std::vector<Cardinal>(taps + 1, taps + 6), (std::vector<Cardinal>{20, 27, 24, 25, 22}));
  EXPECT_EQ(std::vector<std::int32_t>(taps + 1, taps + 6), synthref::kRvrbTaps);

  struct {
    const std::vector<std::int32_t>& in;
    const std::vector<std::int32_t>& want;
    int type;
    Cardinal sr, d1;
    bool reverb;
  } rows[] = {{synthref::kRvrbIn16, synthref::kRvrbReverb16, 3, 44100, 100, true},
              {synthref::kRvrbIn16, synthref::kRvrbEcho16, 4, 44100, 100, false},
              {synthref::kRvrbIn24, synthref::kRvrbReverb24, 5, 48000, 900, true}};
  for (const auto& r : rows) {
    const int bytes = r.type == 5 ? 3 : 2;
    const auto src = kvtest::EncodeSamples(r.in, static_cast<unsigned>(bytes * 8));
    std::vector<Byte> out(src.size());
    TSynthRvrbFields f;
    f.thNumSmpl = static_cast<Cardinal>(r.in.size());
    f.thReadType = r.type;
    f.thCombDelay1 = r.d1;
    f.thSampleRate = r.sr;
    f.thDoReverb = r.reverb;
    std::vector<Cardinal> points;
    ASSERT_TRUE(SynthRvrbRun(f, src.data(), src.size(), out.data(), out.size(),
                             [&](Cardinal c) { points.push_back(c); }));
    EXPECT_TRUE(f.thRvrbOk);
    EXPECT_EQ(Decode(out, bytes), r.want);
    EXPECT_EQ(points, (std::vector<Cardinal>{0, 0, 1000}));
  }
}

TEST(SynthRvrbRun, SilenceStaysSilentAndOtherLayoutsDoNothing) {
  std::vector<Byte> in(2000, 0), out(2000, 0x55);
  TSynthRvrbFields f;
  f.thNumSmpl = 1000;
  f.thDoReverb = false;
  ASSERT_TRUE(SynthRvrbRun(f, in.data(), in.size(), out.data(), out.size()));
  EXPECT_EQ(out, in);
  std::vector<Byte> keep(2000, 0x55);
  f.thReadType = 2;
  ASSERT_TRUE(SynthRvrbRun(f, in.data(), in.size(), keep.data(), keep.size()));
  EXPECT_TRUE(f.thRvrbOk);
  EXPECT_EQ(keep, std::vector<Byte>(2000, 0x55));
}

// The 16-bit tables hold the extended expression's value for every sample, and a run on them,
// whole or by pieces, gives the extended run's bytes: a long noise with full-scale bursts (the clips), past the
// delay ring's wrap, reverb and echo, the dialog's volume and one whose products pass 16 bits.
TEST(SynthRvrbRun, SixteenBitTablesEqualTheExtendedArithmetic) {
  for (const Single vol : {0.3f, 1.5f}) {
    SCOPED_TRACE(vol);
    const TSynthRvrbTables t = SynthRvrbTables(vol);
    ASSERT_EQ(t.Tap.size(), 65536u);
    const Extended V = vol;
    const Extended W[6] = {V, V - 0.05L, V - 0.1L, V - 0.15L, V - 0.2L, V - 0.25L};
    Integer lo = 0, hi = 0;
    for (Integer v = -32768; v <= 32767; ++v)
      for (int k = 0; k < 6; ++k) {
        const auto want = static_cast<Integer>(std::llrint(v * W[k]));
        ASSERT_EQ(t.Tap[static_cast<std::size_t>(v + 32768)][static_cast<std::size_t>(k)], want) << v << " " << k;
        if (k == 0) lo = std::min(lo, want), hi = std::max(hi, want);
      }
    ASSERT_EQ(t.MixLo, -32768 + lo);
    ASSERT_EQ(t.Mix.size(), static_cast<std::size_t>(65535 + hi - lo + 1));
    for (Integer s = t.MixLo; s <= 32767 + hi; ++s) {
      const auto r = static_cast<Integer>(std::llrint(static_cast<Int64>(s) * 0.6L));
      ASSERT_EQ(t.Mix[static_cast<std::size_t>(s - t.MixLo)], std::clamp(r, -32768, 32767)) << s;
    }

    std::vector<std::int32_t> in(120000);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < in.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const bool burst = (i / 3000) % 7 == 3;
      in[i] = burst ? ((i / 5) % 2 ? 32767 : -32768) : static_cast<std::int32_t>(seed >> 16) - 32768;
    }
    const auto src = kvtest::EncodeSamples(in, 16);
    for (const bool reverb : {true, false}) {
      std::vector<Byte> tab(src), ext(src.size());
      TSynthRvrbFields f;
      f.thNumSmpl = static_cast<Cardinal>(in.size());
      f.thReadType = 3;
      f.thCombVol = vol;
      f.thCombDelay1 = 1924;
      f.thDoReverb = reverb;
      TSynthRvrbFields g = f;
      ASSERT_TRUE(SynthRvrbRun(f, tab.data(), tab.size(), tab.data(), tab.size()));  // in place
      ASSERT_TRUE(SynthRvrbRunExtended(g, src.data(), src.size(), ext.data(), ext.size()));
      EXPECT_TRUE(tab == ext) << "reverb " << reverb;
      // By pieces longer and shorter than the delay line: the line a piece after another,
      // each output piece from the line as it started, the last piece first; and the extended
      // line by the same pieces.
      for (const Cardinal pieces : {3u, 17u}) {
        TSynthRvrbFields h = f, e = g;
        TSynthRvrb16 plan;
        ASSERT_TRUE(SynthRvrb16Plan(h, plan));
        TSynthRvrbExt line24;
        ASSERT_TRUE(SynthRvrbExtBegin(e, line24));
        std::vector<Byte> x(src.size()), y(src.size());
        const auto n = static_cast<Cardinal>(in.size());
        auto from = [&](Cardinal k) { return k == pieces ? n : n / pieces * k; };
        TSynthRvrb16Line line;
        std::vector<TSynthRvrbRing> rings(pieces);
        for (Cardinal k = 0; k < pieces; ++k) {
          SynthRvrb16Ring(plan, line, rings[k]);
          SynthRvrb16Line(plan, line, src.data() + 2 * from(k), x.data() + 2 * from(k), from(k + 1) - from(k));
          SynthRvrbExtRun(e, line24, src.data() + 2 * from(k), y.data() + 2 * from(k), from(k + 1) - from(k));
        }
        for (Cardinal k = pieces; k-- > 0;) SynthRvrb16Out(plan, rings[k], x.data() + 2 * from(k), from(k), from(k + 1));
        EXPECT_TRUE(y == ext) << "reverb " << reverb << ", " << pieces << " extended pieces";
        EXPECT_TRUE(x == ext) << "reverb " << reverb << ", " << pieces << " pieces";
      }
    }
  }
}
