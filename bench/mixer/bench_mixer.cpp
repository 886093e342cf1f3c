// The mixer's hot loops on a 10-minute 44.1 kHz stereo input (2 s in a smoke run):
// Apply Mix of two lanes in both modes and a whole-lane fade, each on all cores and on one;
// the image of a one-hour output in file mode and one route-3 refill of an 8-channel 24-bit
// 96 kHz output. The peers run sox on the same files. Each checks its output: the mixes and
// fades by checksum (all cores equal to one), the image and the refill against the frames
// they read.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "MxrHeader.h"
#include "MxrPasses.h"
#include "MxrSamples.h"
#include "MxrTestFormats.h"
#include "SampleCodec.h"

extern char** environ;

namespace {

int BmRun(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return st;
}

const struct BmFiles& BmInputs();

struct BmFiles {
  std::string dir, a, b, out;
  std::vector<std::uint8_t> laneA, laneB, outFile;
  std::uint32_t frames = 0;
};

std::vector<std::uint8_t> BmSine(std::uint32_t frames, int period, int amp) {
  std::vector<std::uint8_t> d(std::size_t{frames} * 4);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const int v = (static_cast<int>(f % period) * 2 * amp) / period - amp;
    wave::StoreSample(&d[f * 4], 2, v);
    wave::StoreSample(&d[f * 4 + 2], 2, -v);
  }
  return d;
}

void BmWrite(const std::string& path, const std::vector<std::uint8_t>& hdr,
             const std::vector<std::uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(hdr.data()), static_cast<std::streamsize>(hdr.size()));
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

const BmFiles& BmInputs() {
  static BmFiles f = [] {
    BmFiles r;
    // A private folder in the system's temporary folder, removed with its files at exit.
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bench_mixer-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    r.dir = templ;
    static std::string dir;
    dir = r.dir;
    std::atexit([] { BmRun({"rm", "-rf", "--", dir}); });
    r.frames = KvBenchSeconds(600) * 44100;
    r.laneA = BmSine(r.frames, 100, 12000);
    r.laneB = BmSine(r.frames, 77, 9000);
    const auto hdr = MakeMxrNewFileHeader(false, 2, 44100, 16, 0, r.frames * 4);
    r.a = r.dir + "/a.wav";
    r.b = r.dir + "/b.wav";
    BmWrite(r.a, hdr, r.laneA);
    BmWrite(r.b, hdr, r.laneB);
    r.outFile = hdr;
    r.outFile.resize(hdr.size() + std::size_t{r.frames} * 4, 0);
    return r;
  }();
  return f;
}

std::unique_ptr<TStream> BmStream(bool file, const std::string& path,
                                  const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<TStream> s;
  if (file)
    s = std::make_unique<TFileStream>(path, fmCreate);
  else
    s = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  s->SetPosition(0);
  return s;
}

// The checksum of a stream's bytes, read from its start.
std::uint64_t BmSum(TStream& s) {
  TKvBenchSum sum;
  std::vector<std::uint8_t> buf(1 << 20);
  s.SetPosition(0);
  for (Int64 left = s.Size(); left > 0;) {
    const Int64 k = std::min<Int64>(left, static_cast<Int64>(buf.size()));
    s.ReadBuffer(buf.data(), k);
    sum.Add(buf.data(), static_cast<std::size_t>(k));
    left -= k;
  }
  return sum.Value();
}

void BmApplyMix(benchmark::State& state, bool file, int threads) {
  const BmFiles& in = BmInputs();
  const TMxrFormat fmt = MxrStereo16();
  std::unique_ptr<TStream> out, a, b, inter;
  for (auto _ : state) {
    state.PauseTiming();
    // The last run's streams are freed and the new ones made outside the timed part; the
    // memory intermediate is sized and touched once and then reused, as a work file is.
    out = BmStream(file, in.dir + "/~0out.wav", in.outFile);
    a = BmStream(file, in.dir + "/~1a.wav", in.laneA);
    b = BmStream(file, in.dir + "/~2b.wav", in.laneB);
    if (file) {
      inter = std::make_unique<TFileStream>(in.dir + "/~tmpOutFile.wav", fmCreate);
    } else if (!inter) {
      auto m = std::make_unique<TMemoryStream>();
      m->SetSize(Int64{in.frames} * 8);
      inter = std::move(m);
    }
    inter->SetPosition(0);
    state.ResumeTiming();
    std::vector<TMxrPassLane> lanes{{a.get(), 1, in.frames + 1, {kMxrMixChan, kMxrMixChan}},
                                    {b.get(), 1, in.frames + 1, {kMxrMixChan, kMxrMixChan}}};
    std::int32_t peak = 0;
    out->SetPosition(44);
    MxrSumPass(*out, fmt, in.frames, 1, lanes, *inter, peak, {}, threads);
    out->SetPosition(44);
    inter->SetPosition(0);
    MxrBalancePass(*inter, fmt, in.frames, peak, *out, {}, threads);
    benchmark::DoNotOptimize(peak);
  }
  KvBenchCheckSum(state, file ? "Apply Mix, file mode" : "Apply Mix, memory mode", BmSum(*out));
}

// Argument: the cores (0: all of them, 1: the block-by-block run).
void BM_ApplyMix_Memory(benchmark::State& s) { BmApplyMix(s, false, static_cast<int>(s.range(0))); }
void BM_ApplyMix_FileMode(benchmark::State& s) { BmApplyMix(s, true, static_cast<int>(s.range(0))); }

void BM_Peer_SoxMix(benchmark::State& state) {
  const BmFiles& in = BmInputs();
  for (auto _ : state) BmRun({"sox", "-D", "-m", in.a, in.b, in.dir + "/soxmix.wav", "gain", "-n"});
}

void BM_FadeWholeLane(benchmark::State& state) {
  const BmFiles& in = BmInputs();
  const TMxrFormat fmt = [] {
    TMxrFormat f = MxrStereo16();
    f.HdrSize = 0;
    return f;
  }();
  std::unique_ptr<TStream> lane;
  for (auto _ : state) {
    state.PauseTiming();
    lane = BmStream(false, "", in.laneA);
    state.ResumeTiming();
    MxrFadeInStream(*lane, fmt, in.frames, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(lane->Position());
  }
  KvBenchCheckSum(state, "whole-lane fade", BmSum(*lane));
}

void BM_Peer_SoxVol(benchmark::State& state) {
  const BmFiles& in = BmInputs();
  for (auto _ : state) BmRun({"sox", "-D", in.a, in.dir + "/soxvol.wav", "vol", "0.5"});
}

void BM_BuildImage_OneHour_FileMode(benchmark::State& state) {
  const BmFiles& in = BmInputs();
  const std::uint32_t frames = KvBenchSeconds(3600) * 44100;
  const std::string path = in.dir + "/~0hour.wav";
  // Silence (a sparse file) but for the one frame each column reads, a different level in each.
  constexpr int kWidth = 770, kHeight = 51;
  const std::uint32_t step = MxrHFactor(frames, kWidth);
  auto level = [](int Column) { return (Column * 997) % 65536 - 32768; };
  {
    const auto hdr = MakeMxrNewFileHeader(false, 2, 44100, 16, 0, frames * 4);
    TFileStream f(path, fmCreate);
    f.WriteBuffer(hdr.data(), static_cast<Int64>(hdr.size()));
    f.SetSize(44 + Int64{frames} * 4);
    for (int c = 0; c < kWidth; ++c) {
      std::uint8_t frame[4];
      wave::StoreSample(frame, 2, level(c));
      wave::StoreSample(frame + 2, 2, level(c));
      f.SetPosition(44 + Int64{c} * step * 4);
      f.WriteBuffer(frame, 4);
    }
  }
  TFileStream s(path, fmOpenReadWrite);
  std::vector<std::int32_t> rows(772);
  int built = 0;
  std::uint32_t hf = 0;
  for (auto _ : state) {
    const int n = MxrBuildImage(s, 44, MxrStereo16(), kWidth, kHeight, 0, kMxrNoPlayCh, rows.data(), hf);
    benchmark::DoNotOptimize(n);
    built = n;
  }
  // Each column's row: its frame's distance from the centre line, scaled to the height.
  bool ok = built == kWidth && hf == step;
  for (int c = 0; ok && c < kWidth; ++c) ok = rows[c] == std::abs(level(c) - 32767) / (65536 / kHeight + 1);
  KvBenchExpect(state, "mixer image", ok, "the image differs from the frames its columns read");
}

void BM_Route3Refill_8ch24bit96k(benchmark::State& state) {
  TMxrFormat f;
  f.NumChn = 8;
  f.BlockAlign = 24;
  f.BitSample = 24;
  f.SampleRate = 96000;
  f.RdType = MC24;
  TMemoryStream src;
  std::vector<std::uint8_t> bytes(std::size_t{8192} * 24);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  src.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  std::vector<std::uint8_t> out(8192 * 6);
  std::size_t placed = 0;
  for (auto _ : state) {
    src.SetPosition(0);
    const std::size_t n = MxrReadTwoChannels(src, f, 8192, 3, 6, out.data());
    benchmark::DoNotOptimize(n);
    placed = n;
  }
  // Channel 3's sample, then channel 6's, of every frame.
  bool ok = placed == out.size();
  for (std::size_t k = 0; ok && k < 8192; ++k)
    ok = std::memcmp(&out[k * 6], &bytes[k * 24 + 9], 3) == 0 &&
         std::memcmp(&out[k * 6 + 3], &bytes[k * 24 + 18], 3) == 0;
  KvBenchExpect(state, "route-3 refill", ok, "the refill differs from channels 3 and 6 of the frames");
}

}  // namespace

BENCHMARK(BM_ApplyMix_Memory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApplyMix_FileMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Peer_SoxMix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FadeWholeLane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Peer_SoxVol)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildImage_OneHour_FileMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route3Refill_8ch24bit96k)->Unit(benchmark::kMicrosecond);
KV_BENCHMARK_MAIN();
