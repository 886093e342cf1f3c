// The surround channels made on a team of threads against the one-thread run, the temporaries
// byte for byte, from fronts longer than the pieces the run reads and writes (also a thread
// test under TSan); the temporaries left to the cache.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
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

namespace {

// Whether every byte of the file Name waits in the cache with no place on the disk yet;
// nothing when the file system does not tell.
std::optional<bool> OnlyInTheCache(const String& Name) {
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr unsigned kExtents = 32;
  std::vector<std::uint64_t> buf((sizeof(fiemap) + kExtents * sizeof(fiemap_extent)) / 8 + 1, 0);
  auto* map = reinterpret_cast<fiemap*>(buf.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = kExtents;
  const bool told = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0;
  ::close(fd);
  if (!told) return std::nullopt;
  bool cached = true;
  for (unsigned k = 0; k < map->fm_mapped_extents && k < kExtents; ++k)
    cached = cached && (map->fm_extents[k].fe_flags & FIEMAP_EXTENT_DELALLOC) != 0;
  return cached;
}

}  // namespace

// A temporary is made, filled and closed without reaching the disk (a file truncated and
// written again would be sent there as it closes), and one begun again starts empty.
TEST(SynthTemps, ClosedTemporariesStayInTheCacheAndBeginAgainEmpty) {
  const String dir = KvMakeTempSubdir("synthtemps");
  const std::vector<Byte> bytes(1 << 20, 0x5A);
  // Where the file system keeps a new file's bytes in the cache as it closes.
  const String plain = dir + "/plain.bin";
  const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  const bool shown = OnlyInTheCache(plain).value_or(false);

  TSynthTemps temps;
  temps.SetPlace(dir, "song.wav");
  temps.Begin(spFC);
  temps.WriteAt(spFC, bytes.data(), 0, bytes.size());
  temps.End(spFC);
  if (shown) {
    EXPECT_EQ(OnlyInTheCache(temps.Name(spFC)), true);
  }
  temps.Begin(spFC);
  temps.WriteAt(spFC, bytes.data(), 0, 4);
  temps.End(spFC);
  EXPECT_EQ(kvtest::ReadFile(temps.Name(spFC)), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
  if (!shown) GTEST_SKIP() << "the file system does not show bytes held in the cache";
}
