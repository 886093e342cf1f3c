// The surround channels made on a team of threads against the one-thread run, the temporaries
// byte for byte, from fronts longer than the pieces the run reads and writes (also a thread
// test under TSan).
#include <gtest/gtest.h>

#include <vector>

#include "SampleCodec.h"
#include "SynthOps.h"
#include "SynthRun.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace {

struct TRunCase {
  const char* What;
  int Bytes, Layout, Echo;
};

// Every temporary of a run with Threads threads, in speaker order ("" for none made).
std::vector<std::vector<std::uint8_t>> RunChannels(const TRunCase& c, int Threads) {
  TSynthRunSpec s;
  s.Layout = c.Layout;
  s.Echo = c.Echo;
  s.Bytes = c.Bytes;
  s.ReadType = c.Bytes == 3 ? 5 : 3;
  Word ba = 0;
  const auto src = MakeExtHeader(2, 44100, static_cast<Word>(c.Bytes * 8), 0x3);
  s.Header = SynthTempHeader(src.data(), src.size(), kWaveFormatExtensible, 44100,
                             static_cast<Word>(c.Bytes * 8), static_cast<Word>(2 * c.Bytes), 2, ba);
  s.HdrSize = static_cast<Cardinal>(s.Header.size());
  const std::size_t n = 140000;
  s.FileSize = s.HdrSize + n * static_cast<std::size_t>(c.Bytes) + 1;  // a partial sample's byte at the end
  ApplySizePatch(s.Header.data(), s.HdrSize, s.FileSize, s.HdrSize);
  s.LowCutHz = 40;
  s.CrossoverHz = 80;
  const Integer dly[8] = {1924, 2134, 1924, 2134, 900, 1500, 900, 1500};
  std::copy(dly, dly + 8, s.Dly);
  s.PadSmpl = 2134;
  s.BackLevel = 0.794;
  s.SideLevel = 0.891;
  s.Threads = Threads;
  // Noise with a tone, the padding silent.
  std::vector<Byte> fronts(2 * n * static_cast<std::size_t>(c.Bytes), 0);
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < 2 * n; ++i) {
    if (i % n >= n - 2134) continue;
    seed = seed * 1664525u + 1013904223u;
    const Int64 v = static_cast<Int64>(seed >> 20) - 2048 + (i % 97) * 40;
    wave::StoreSaturated(fronts.data() + i * static_cast<std::size_t>(c.Bytes), c.Bytes,
                         v << (c.Bytes == 3 ? 8 : 0));
  }
  TSynthTemps temps;
  temps.SetPlace(KvMakeTempSubdir("synthrun"), "run.wav");
  temps.OpenScratch();
  SynthRunChannels(s, fronts.data(), temps, {});
  temps.CloseScratch();
  std::vector<std::vector<std::uint8_t>> out;
  for (const String& name : temps.Names())
    out.push_back(name.empty() ? std::vector<std::uint8_t>{} : kvtest::ReadFile(name));
  return out;
}

}  // namespace

TEST(SynthRun, ChannelsOnATeamEqualTheOneThreadRun) {
  const TRunCase cases[] = {{"7.1, 16 bits, reverb", 2, 4, 2}, {"5.1, 24 bits, echo", 3, 2, 1}};
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto one = RunChannels(c, 1), team = RunChannels(c, 4);
    for (int k = 0; k < kSpkrCount; ++k) {
      EXPECT_EQ(one[static_cast<std::size_t>(k)].empty(), !LayoutHas(c.Layout, static_cast<TSpkr>(k))) << k;
      EXPECT_TRUE(one[static_cast<std::size_t>(k)] == team[static_cast<std::size_t>(k)]) << k;
    }
  }
}
