// Each equalizer worker's bank over a 10-minute 44.1 kHz stereo 16-bit file: the
// whole-file apply (progress every 1,000 blocks), on one core (the serial
// arithmetic) and on all cores. Beside it the peer: SoX with one `equalizer` effect per
// band, chained, on the same frames read from a wave file (one core, no dither, no
// output file), when it is installed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "EqRun.h"

namespace {

const Integer kFrames = 44100 * static_cast<Integer>(KvBenchSeconds(600));

const std::vector<Byte>& Input() {
  static const std::vector<Byte> in = [] {
    std::vector<Byte> v(static_cast<size_t>(kFrames) * 4);
    std::uint32_t s = 1;
    for (Byte& b : v) {
      s = s * 1664525u + 1013904223u;
      b = static_cast<Byte>(s >> 24);
    }
    return v;
  }();
  return in;
}

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

template <class State, class Run>
void BenchBank(benchmark::State& bs, Run run, int bands) {
  const std::vector<Byte>& in = Input();
  std::vector<Byte> out(in.size());
  auto st = std::make_unique<State>();
  TEqRunFields f;
  f.thFirst = true;
  f.thDoCh[0] = f.thDoCh[1] = true;
  f.thBlockAlign = 4;
  f.thBits = 16;
  f.thFullEQFrames = kFrames >> 4;
  f.thPartEQFrames = kFrames & 15;
  for (int k = 0; k < bands; ++k) f.thGains[k] = 0.5f + 0.05f * static_cast<float>(k);
  f.thMainGain[0] = f.thMainGain[1] = 0.8f;
  TEqRunHooks hooks;
  hooks.Threads = static_cast<int>(bs.range(0));
  hooks.Status = [](const TEqRunStatus&, const TEqRunFields&) {};
  hooks.EscPressed = [] { return false; };
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : bs) {
    TEqRunFields g = f;
    TEqRunIo io{in.data(), static_cast<Int64>(in.size()), 0, out.data(), static_cast<Int64>(out.size()), 0,
                0};
    benchmark::DoNotOptimize(run(g, io, hooks, *st));
    benchmark::ClobberMemory();
  }
  KvBenchCheckSum(bs, std::to_string(bands) + "-band bank", KvBenchSumOf(out.data(), out.size()));
  bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(in.size()));
  // The CPU time of all threads, per run.
  bs.counters["cpu_s"] = (ProcessCpuSeconds() - cpu0) / static_cast<double>(bs.iterations());
}

void BM_EQ15Apply(benchmark::State& s) { BenchBank<TEq15State>(s, EQ15Run, 15); }
void BM_EQ7Apply(benchmark::State& s) { BenchBank<TEq7State>(s, EQ7Run, 7); }
void BM_EQ3Apply(benchmark::State& s) { BenchBank<TEq3State>(s, EQ3Run, 5); }

// One 15-band preview chunk as a dialog plays it on route 3: 16,384 frames of an 8-channel
// 24-bit 96 kHz file, every channel equalized, two of them written as the played pair. It
// has the 171 ms those frames play for.
void BM_EQ15PreviewChunk8ch24bit96k(benchmark::State& bs) {
  constexpr Integer kChunk = 16384;
  std::vector<Byte> in(static_cast<size_t>(kChunk) * 24);
  std::uint32_t seed = 7;
  for (Byte& b : in) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<Byte>(seed >> 24);
  }
  std::vector<Byte> out(static_cast<size_t>(kChunk) * 6);
  auto st = std::make_unique<TEq15State>();
  TEqRunFields f;
  f.thFirst = true;
  f.thDoPrev = true;
  f.thOutputTwo = true;
  for (bool& c : f.thDoCh) c = true;
  f.thC1PosInSmpl = 2;
  f.thC2PosInSmpl = 5;
  f.thBlockAlign = 24;
  f.thPlayBlockAlign = 6;
  f.thBits = 24;
  f.thSr = 2;
  f.thFullEQFrames = kChunk >> 4;
  for (int k = 0; k < 15; ++k) f.thGains[k] = 0.5f + 0.05f * static_cast<float>(k);
  for (Single& g : f.thMainGain) g = 0.8f;
  TEqRunHooks hooks;
  hooks.Threads = static_cast<int>(bs.range(0));
  hooks.Status = [](const TEqRunStatus&, const TEqRunFields&) {};
  hooks.EscPressed = [] { return false; };
  for (auto _ : bs) {
    TEqRunFields g = f;
    TEqRunIo io{in.data(), static_cast<Int64>(in.size()), 0, out.data(), static_cast<Int64>(out.size()), 0, 0};
    benchmark::DoNotOptimize(EQ15Run(g, io, hooks, *st));
    benchmark::ClobberMemory();
  }
  KvBenchCheckSum(bs, "15-band preview chunk", KvBenchSumOf(out.data(), out.size()));
}
BENCHMARK(BM_EQ15PreviewChunk8ch24bit96k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: cores (1 = the serial arithmetic on one core, 0 = all cores).
BENCHMARK(BM_EQ15Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EQ7Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EQ3Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer's input: the same frames behind a 44-byte header, in a folder of its own.
std::string g_wav;

// Argument: bands.
void BM_SoxEqualizer(benchmark::State& bs) {
  KvBenchSoxPeer(bs, g_wav, KvSoxEqualizers(static_cast<int>(bs.range(0))));
}
BENCHMARK(BM_SoxEqualizer)->Arg(15)->Arg(7)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_wav = KvWritePeerWav("ten-minutes.wav", Input(), 2, 44100);
  if (g_wav.empty()) std::fprintf(stderr, "bench_eqbank: cannot write the peer's input file\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KvRemovePeerFiles(g_wav);
  return KvBenchExitStatus();
}
