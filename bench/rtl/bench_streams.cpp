// A 10-minute 44.1 kHz 16-bit stereo file (about 106 MB) loaded, saved and copied whole,
// and read in frame-sized blocks through a file stream, as the wave loops do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "BenchSmoke.h"
#include "Classes.h"
#include "SysUtils.h"

namespace {

const Int64 kTenMinutes = 44100LL * 4 * KvBenchSeconds(600);

String BenchDir() {
  const char* t = std::getenv("TMPDIR");
  const String dir = IncludeTrailingPathDelimiter(t && *t ? t : "/tmp") + "kv_bench_rtl";
  ForceDirectories(dir);
  return dir;
}

const String& BenchFile() {
  static const String name = [] {
    const String n = BenchDir() + "/ten_minutes.wav";
    TMemoryStream m;
    m.SetSize(kTenMinutes);
    auto* p = static_cast<Byte*>(m.Memory());
    for (Int64 i = 0; i < kTenMinutes; ++i) p[i] = static_cast<Byte>(i * 31);
    m.SaveToFile(n);
    return n;
  }();
  return name;
}

void BM_MemoryStreamLoadFromFile(benchmark::State& state) {
  const String& name = BenchFile();
  for (auto _ : state) {
    TMemoryStream m;
    m.LoadFromFile(name);
    benchmark::DoNotOptimize(m.Memory());
  }
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_MemoryStreamLoadFromFile)->Unit(benchmark::kMillisecond);

void BM_MemoryStreamSaveToFile(benchmark::State& state) {
  TMemoryStream m;
  m.LoadFromFile(BenchFile());
  const String out = BenchDir() + "/saved.wav";
  for (auto _ : state) m.SaveToFile(out);
  DeleteFile(out);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_MemoryStreamSaveToFile)->Unit(benchmark::kMillisecond);

void BM_CopyFromMemoryToMemory(benchmark::State& state) {
  TMemoryStream src;
  src.LoadFromFile(BenchFile());
  for (auto _ : state) {
    TMemoryStream dst;
    dst.CopyFrom(&src, 0);
    benchmark::DoNotOptimize(dst.Memory());
  }
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_CopyFromMemoryToMemory)->Unit(benchmark::kMillisecond);

// One frame (4 bytes) per call: the read-ahead buffer must carry this.
void BM_FileStreamFrameReads(benchmark::State& state) {
  const String& name = BenchFile();
  for (auto _ : state) {
    TFileStream f(name, fmOpenRead);
    Byte frame[4];
    Int64 sum = 0;
    while (f.Read(frame, 4) == 4) sum += frame[0];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_FileStreamFrameReads)->Unit(benchmark::kMillisecond);

// One frame per call into a new file: the write buffer must carry this.
void BM_FileStreamFrameWrites(benchmark::State& state) {
  const String out = BenchDir() + "/frames.wav";
  for (auto _ : state) {
    TFileStream f(out, fmCreate);
    const Byte frame[4] = {1, 2, 3, 4};
    for (Int64 i = 0; i < kTenMinutes / 4; ++i) f.WriteBuffer(frame, 4);
    f.Flush();
  }
  DeleteFile(out);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_FileStreamFrameWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
