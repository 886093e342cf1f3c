// Each equalizer worker's bank over a 10-minute 44.1 kHz stereo 16-bit file: the
// whole-file apply (progress every 1,000 blocks), on one core (the designed serial
// arithmetic) and on all cores (bands and channels in large blocks).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "EqRun.h"

namespace {

constexpr Integer kFrames = 44100 * 600;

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
  for (int k = 0; k < bands; ++k) f.thGains[k] = 0.5f + 0.05f * k;
  f.thMainGain[0] = f.thMainGain[1] = 0.8f;
  TEqRunHooks hooks;
  hooks.Threads = static_cast<int>(bs.range(0));
  hooks.Status = [](const TEqRunStatus&, const TEqRunFields&) {};
  hooks.EscPressed = [] { return false; };
  for (auto _ : bs) {
    TEqRunFields g = f;
    TEqRunIo io{in.data(), static_cast<Int64>(in.size()), 0, out.data(), static_cast<Int64>(out.size()), 0};
    benchmark::DoNotOptimize(run(g, io, hooks, *st));
    benchmark::ClobberMemory();
  }
  bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_EQ15Apply(benchmark::State& s) { BenchBank<TEq15State>(s, EQ15Run, 15); }
void BM_EQ7Apply(benchmark::State& s) { BenchBank<TEq7State>(s, EQ7Run, 7); }
void BM_EQ3Apply(benchmark::State& s) { BenchBank<TEq3State>(s, EQ3Run, 5); }

// Argument: cores (1 = the designed serial arithmetic on one core, 0 = all cores).
BENCHMARK(BM_EQ15Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EQ7Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EQ3Apply)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
