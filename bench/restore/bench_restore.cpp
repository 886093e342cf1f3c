// Restoration and analysis over a 10-minute 44.1 kHz stereo 16-bit file: the FFT forms by
// size, the automatic pop scan, the hiss apply at N = 2,048, the volume statistics and one
// spectrum page (2 x 273 columns, N = 512). Beside them the peers: SoX `noisered` (after a
// `noiseprof` of the first second) and SoX `stats` on the same frames, when SoX is installed.
// Each checks what it computed: the FFT against a plain DFT, the statistics against a plain
// scan, the other outputs by their checksums (the all-cores run equal to the one-core one).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "BenchCheck.h"
#include "BenchMemory.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "HissGate.h"
#include "PopScan.h"
#include "RestoreFft.h"
#include "SpectrumColumns.h"
#include "VolStats.h"
#include "WaveLE.h"

namespace {

constexpr int kHdr = 44;
const std::int64_t kFrames = 44100LL * KvBenchSeconds(600);

// Header, then a quiet tone with hiss and a click every second in both channels.
const std::vector<std::uint8_t>& Input() {
  static const std::vector<std::uint8_t> in = [] {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(kHdr + kFrames * 4));
    std::uint32_t s = 1;
    for (std::int64_t i = 0; i < kFrames; ++i) {
      for (int c = 0; c < 2; ++c) {
        s = s * 1664525u + 1013904223u;
        int x = static_cast<int>(3000 * std::sin(0.0625 * static_cast<double>(i))) +
                static_cast<int>(s >> 24) - 128;
        if (i % 44100 >= 20000 && i % 44100 < 20008) x = 20000;
        wave::StoreLE16(&v[static_cast<std::size_t>(kHdr + i * 4 + 2 * c)], static_cast<std::uint16_t>(x));
      }
    }
    return v;
  }();
  return in;
}

// Whether Re/Im hold the DFT of the real input X (its complex conjugate when Conjugate), to
// within rounding.
bool IsDft(const std::vector<double>& X, const double* Re, const double* Im, bool Conjugate) {
  const std::size_t n = X.size();
  std::vector<double> c(n), s(n);
  for (std::size_t m = 0; m < n; ++m) {
    c[m] = std::cos(2 * M_PI * static_cast<double>(m) / static_cast<double>(n));
    s[m] = std::sin(2 * M_PI * static_cast<double>(m) / static_cast<double>(n));
  }
  double scale = 0;
  for (const double x : X) scale += std::fabs(x);
  for (std::size_t k = 0; k < n; ++k) {
    double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      re += X[j] * c[j * k % n];
      im -= X[j] * s[j * k % n];
    }
    if (std::fabs(Re[k] - re) > 1e-9 * scale || std::fabs(Im[k] - (Conjugate ? -im : im)) > 1e-9 * scale)
      return false;
  }
  return true;
}

void BM_FftForm(benchmark::State& bs) {
  const int n = static_cast<int>(bs.range(1));
  std::vector<double> ri(n), ii(n), ro(n), io(n), r2(n), i2(n);
  for (int i = 0; i < n; ++i) ri[i] = std::sin(0.1 * i) * 1000;
  const TFftArrays a{ri.data(), ii.data(), ro.data(), io.data()};
  const TFftArrays b{ri.data(), ii.data(), r2.data(), i2.data()};
  for (auto _ : bs) {
    switch (bs.range(0)) {
      case 0:
        FftRadix2A(static_cast<std::uint16_t>(n), a);
        break;
      case 1:
        FftRadix2B(false, static_cast<std::uint16_t>(n), a);
        break;
      default:
        FftRadix2Pair(static_cast<std::uint16_t>(n), &a, &b);
        break;
    }
    benchmark::ClobberMemory();
  }
  const bool ok = IsDft(ri, ro.data(), io.data(), bs.range(0) == 0) &&
                  (bs.range(0) != 2 || IsDft(ri, r2.data(), i2.data(), false));
  KvBenchExpect(bs, "FFT form " + std::to_string(bs.range(0)) + ", N = " + std::to_string(n), ok,
                "the output is not the input's spectrum");
  bs.SetItemsProcessed(bs.iterations());
}
// Arguments: form (0 A, 1 B forward, 2 C with both sets), N.
BENCHMARK(BM_FftForm)->ArgsProduct({{0, 1, 2}, {32, 512, 2048, 4096}});

// Argument: the cores, 0 all of them.
void BM_AutoPopScan(benchmark::State& bs) {
  std::vector<std::uint8_t> data = Input();
  TPopFrames f;
  f.Data = data.data();
  f.Size = static_cast<std::int64_t>(data.size());
  f.HdrSize = kHdr;
  f.BlockAlign = 4;
  int pops = 0;
  for (auto _ : bs) {
    TPopScanner scan(TPopParams{}, f, true);
    scan.Threads = static_cast<int>(bs.range(0));
    scan.OnPop = [&](std::uint32_t a, std::uint32_t b, int c) { pops += RepairPop(f, a, b, c); };
    scan.OnProgress = [](std::int32_t) { return false; };
    benchmark::DoNotOptimize(scan.Run());
  }
  KvBenchCheckSum(bs, "pop scan", KvBenchSumOf(data.data(), data.size()) ^ static_cast<std::uint64_t>(pops));
  bs.counters["pops"] = pops / static_cast<double>(bs.iterations());
}
BENCHMARK(BM_AutoPopScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Argument: the cores, 0 all of them.
void BM_HissApply2048(benchmark::State& bs) {
  const std::vector<std::uint8_t>& in = Input();
  std::vector<std::uint8_t> out(in.size());
  std::vector<double> thr(1025, 40000.0);
  THissApply a;
  a.N = 2048;
  a.AttnLvl = HissAttnLvl(9);
  a.LThrsh = thr.data();
  a.RThrsh = thr.data();
  a.OnProgress = [](std::int32_t) { return false; };
  a.Threads = static_cast<int>(bs.range(0));
  const THissFrames f{in.data(), static_cast<std::int64_t>(in.size()), kHdr, 4, true};
  for (auto _ : bs) benchmark::DoNotOptimize(a.Run(f, out.data()));
  KvBenchCheckSum(bs, "hiss filter", KvBenchSumOf(out.data(), out.size()));
}
BENCHMARK(BM_HissApply2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_VolStats(benchmark::State& bs) {
  const std::vector<std::uint8_t>& in = Input();
  TVolStats st;
  for (auto _ : bs) {
    st = TVolStats{};
    st.NumChans = 2;
    ScanVolume(in.data(), static_cast<std::int64_t>(in.size()), kHdr, static_cast<std::uint32_t>(kFrames), 4,
               S16, st, [](std::uint32_t) {});
    st.Finish();
    const std::int64_t avg = st.Avg[0];
    benchmark::DoNotOptimize(avg);
  }
  // A plain scan of the magnitudes: the same peak, mean and count of full-scale samples.
  bool ok = st.Frames == kFrames;
  for (int c = 0; c < 2; ++c) {
    int peak = 0;
    std::int64_t sum = 0;
    std::uint32_t full = 0;
    for (std::int64_t i = 0; i < kFrames; ++i) {
      const int m = std::abs(static_cast<int>(
          static_cast<std::int16_t>(wave::LoadLE16(&in[static_cast<std::size_t>(kHdr + i * 4 + 2 * c)]))));
      peak = std::max(peak, m);
      sum += m;
      full += m >= 32767 ? 1 : 0;
    }
    ok = ok && st.Peak[c] == peak && std::llabs(st.Avg[c] - sum / kFrames) <= 1 && st.MaxCount[c] == full;
  }
  KvBenchExpect(bs, "volume statistics", ok, "the statistics differ from a plain scan of the frames");
}
BENCHMARK(BM_VolStats)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpecPage(benchmark::State& bs) {
  const std::vector<std::uint8_t>& in = Input();
  std::vector<std::uint32_t> img[2];
  for (auto _ : bs)
    for (int chan = 0; chan < 2; ++chan) {
      const TSpecSource src{in.data(), static_cast<std::int64_t>(in.size()), 4, S16, chan};
      PaintSpecPage(src, kHdr + 4 * 44100, 273, 512, 8.0f, img[chan], 273);
      benchmark::DoNotOptimize(img[chan].data());
    }
  // Both pages painted whole (the tone and the clicks light pixels), the same in every run.
  TKvBenchSum sum;
  bool painted = true;
  for (const auto& page : img) {
    painted = painted && page.size() % 273 == 0 && page.size() >= 257 * 273 &&
              std::count(page.begin(), page.end(), page.front()) < static_cast<std::ptrdiff_t>(page.size());
    sum.Add(page.data(), page.size() * sizeof page[0]);
  }
  if (KvBenchExpect(bs, "spectrum page", painted, "a page is empty or of one colour"))
    KvBenchCheckSum(bs, "spectrum page", sum.Value());
}
BENCHMARK(BM_SpecPage)->Unit(benchmark::kMillisecond);

std::string g_wav, g_prof;

// Argument: 0 noisered (after its profile), 1 stats.
void BM_SoxRestore(benchmark::State& bs) {
  if (g_wav.empty()) {
    bs.SkipWithError("no peer input file");
    return;
  }
  if (bs.range(0) == 0 &&
      KvSpawnPeer({"sox", "-V1", g_wav, "-n", "trim", "0", "1", "noiseprof", g_prof}) != 0) {
    bs.SkipWithError("sox is not installed or failed");
    return;
  }
  const std::vector<std::string> args =
      bs.range(0) == 0 ? std::vector<std::string>{"sox", "-V1", "-D", g_wav, "-n", "noisered", g_prof, "0.21"}
                       : std::vector<std::string>{"sox", "-V1", g_wav, "-n", "stats"};
  const double cpu0 = KvBenchCpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : bs)
    if (KvSpawnPeer(args) != 0) {
      bs.SkipWithError("sox is not installed or failed");
      break;
    }
  bs.counters["peer_cpu_s"] = (KvBenchCpuSeconds(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(bs.iterations());
}
BENCHMARK(BM_SoxRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<std::uint8_t>& in = Input();
  g_wav = KvWritePeerWav("ten-minutes.wav", std::vector<std::uint8_t>(in.begin() + kHdr, in.end()), 2, 44100);
  g_prof = g_wav.empty() ? "" : g_wav.substr(0, g_wav.rfind('/')) + "/noise.prof";
  KvRunWithPairs({{"hiss filter N = 2,048, all cores", "BM_HissApply2048/0", "BM_SoxRestore/0"},
                  {"hiss filter N = 2,048, one core", "BM_HissApply2048/1", "BM_SoxRestore/0"},
                  {"auto pop scan, all cores / one core", "BM_AutoPopScan/0", "BM_AutoPopScan/1"}});
  benchmark::Shutdown();
  KvRemovePeerFiles(g_wav, {g_prof});
  return KvBenchExitStatus();
}
