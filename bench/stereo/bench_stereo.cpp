// The stereolize conversion of a 10-minute 44.1 kHz mono 16-bit file (on one core, the
// serial arithmetic, and with its bands spread over all cores) and the stereo
// expansion's whole-file apply over the stereo result. Each checks its output by checksum
// (all cores equal to one core; the expansion also is sound, not its input unchanged).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "StereoBank.h"
#include "StereoExpand.h"

namespace {

const Int64 kStFrames = 44100 * static_cast<Int64>(KvBenchSeconds(600));

const std::vector<Byte>& StMonoInput() {
  static const std::vector<Byte> in = [] {
    std::vector<Byte> v(static_cast<std::size_t>(kStFrames) * 2);
    std::uint32_t s = 1;
    for (Byte& b : v) {
      s = s * 1664525u + 1013904223u;
      b = static_cast<Byte>(s >> 24);
    }
    return v;
  }();
  return in;
}

void BM_Stereolize(benchmark::State& state) {
  const std::vector<Byte>& in = StMonoInput();
  std::vector<Byte> out(static_cast<std::size_t>(kStFrames) * 4);
  TStereoRunHooks hooks;
  hooks.Threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TStereoFilterState st;
    TStereoRunFields f;
    f.thFirst = true;
    f.thGain = 0.794f;
    f.thFullStereoFrames = static_cast<Cardinal>(kStFrames / 16);
    f.thPartStereoFrames = static_cast<Cardinal>(kStFrames % 16);
    TStereoRunIo io{in.data(),  static_cast<Int64>(in.size()),  0,
                    out.data(), static_cast<Int64>(out.size()), 0};
    benchmark::DoNotOptimize(StereolizeRun(f, io, hooks, st));
  }
  KvBenchCheckSum(state, "stereolize", KvBenchSumOf(out.data(), out.size()));
  state.SetItemsProcessed(state.iterations() * kStFrames);
}
BENCHMARK(BM_Stereolize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpansionApply(benchmark::State& state) {
  const std::vector<Byte>& mono = StMonoInput();
  std::vector<Byte> in(static_cast<std::size_t>(kStFrames) * 4), out(in.size());
  for (Int64 i = 0; i < kStFrames; ++i) {
    in[4 * i] = in[4 * i + 2] = mono[2 * i];
    in[4 * i + 1] = in[4 * i + 3] = mono[2 * i + 1];
  }
  TExpRing ring;
  for (auto _ : state) {
    ring.Clear(44100);
    TExpRunFields f;
    f.thMainGain = 0.9f;
    f.thEchoGain = 0.35f;
    f.thReadPos = ExpReadPos(0, 44100, 60);
    f.thExpSelLngth = static_cast<Cardinal>(kStFrames);
    benchmark::DoNotOptimize(ExpansionRun(f, in.data(), static_cast<Int64>(in.size()), out.data(),
                                          static_cast<Int64>(out.size()), {}, ring));
  }
  if (KvBenchExpect(
          state, "stereo expansion",
          out != in && std::count(out.begin(), out.end(), 0) < static_cast<std::ptrdiff_t>(out.size()) / 2,
          "the output is silent or the input unchanged"))
    KvBenchCheckSum(state, "stereo expansion", KvBenchSumOf(out.data(), out.size()));
  state.SetItemsProcessed(state.iterations() * kStFrames);
}
BENCHMARK(BM_ExpansionApply)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KV_BENCHMARK_MAIN();
