// A 10-minute 44.1 kHz 16-bit stereo file (about 106 MB) loaded, saved and copied whole,
// and read in frame-sized blocks through a file stream, as the wave loops do. Each checks that
// what it read back or wrote equals the bytes it started from.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchCheck.h"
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

Byte BenchByte(Int64 I) { return static_cast<Byte>(I * 31); }

// The checksum of the file's bytes as made, to compare what was read or written with.
std::uint64_t gBenchSum = 0;

const String& BenchFile() {
  static const String name = [] {
    const String n = BenchDir() + "/ten_minutes.wav";
    TMemoryStream m;
    m.SetSize(kTenMinutes);
    auto* p = static_cast<Byte*>(m.Memory());
    for (Int64 i = 0; i < kTenMinutes; ++i) p[i] = BenchByte(i);
    gBenchSum = KvBenchSumOf(p, static_cast<std::size_t>(kTenMinutes));
    m.SaveToFile(n);
    return n;
  }();
  return name;
}

// Fails the benchmark unless Stream holds the file's bytes.
void CheckHoldsFile(benchmark::State& State, const char* Job, TMemoryStream& Stream) {
  KvBenchExpect(State, Job,
                Stream.Size() == kTenMinutes &&
                    KvBenchSumOf(Stream.Memory(), static_cast<std::size_t>(Stream.Size())) == gBenchSum,
                "the stream differs from the file written");
}

void BM_MemoryStreamLoadFromFile(benchmark::State& state) {
  const String& name = BenchFile();
  std::unique_ptr<TMemoryStream> m;
  for (auto _ : state) {
    m = std::make_unique<TMemoryStream>();
    m->LoadFromFile(name);
    benchmark::DoNotOptimize(m->Memory());
  }
  if (m) CheckHoldsFile(state, "load from file", *m);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_MemoryStreamLoadFromFile)->Unit(benchmark::kMillisecond);

void BM_MemoryStreamSaveToFile(benchmark::State& state) {
  TMemoryStream m;
  m.LoadFromFile(BenchFile());
  const String out = BenchDir() + "/saved.wav";
  for (auto _ : state) m.SaveToFile(out);
  KvBenchExpect(state, "save to file", KvBenchFileSum(out) == gBenchSum,
                "the saved file differs from the stream");
  DeleteFile(out);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_MemoryStreamSaveToFile)->Unit(benchmark::kMillisecond);

void BM_CopyFromMemoryToMemory(benchmark::State& state) {
  TMemoryStream src;
  src.LoadFromFile(BenchFile());
  std::unique_ptr<TMemoryStream> dst;
  for (auto _ : state) {
    dst = std::make_unique<TMemoryStream>();
    dst->CopyFrom(&src, 0);
    benchmark::DoNotOptimize(dst->Memory());
  }
  if (dst) CheckHoldsFile(state, "copy from memory", *dst);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_CopyFromMemoryToMemory)->Unit(benchmark::kMillisecond);

// One frame (4 bytes) per call: the read-ahead buffer must carry this.
void BM_FileStreamFrameReads(benchmark::State& state) {
  const String& name = BenchFile();
  // Every frame read counts, by its bytes and its place (a sum of the frames and a sum of
  // those sums: two adds a frame, no longer a chain than the read's); compared with the file's.
  struct TFrameSum {
    std::uint64_t Sum = 0, Place = 0;
    void Add(const Byte* F) {
      std::uint32_t w;
      std::memcpy(&w, F, 4);
      Sum += w;
      Place += Sum;
    }
    bool operator==(const TFrameSum& O) const { return Sum == O.Sum && Place == O.Place; }
  };
  TFrameSum sum;
  for (auto _ : state) {
    TFileStream f(name, fmOpenRead);
    Byte frame[4];
    TFrameSum s;
    while (f.Read(frame, 4) == 4) s.Add(frame);
    const std::uint64_t place = s.Place;
    benchmark::DoNotOptimize(place);
    sum = s;
  }
  TFrameSum want;
  for (Int64 i = 0; i < kTenMinutes; i += 4) {
    const Byte frame[4] = {BenchByte(i), BenchByte(i + 1), BenchByte(i + 2), BenchByte(i + 3)};
    want.Add(frame);
  }
  KvBenchExpect(state, "frame reads", sum == want, "the frames read differ from the file");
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
  std::vector<Byte> frames(static_cast<std::size_t>(kTenMinutes));
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<Byte>(1 + i % 4);
  KvBenchExpect(state, "frame writes", KvBenchFileSum(out) == KvBenchSumOf(frames.data(), frames.size()),
                "the file differs from the frames written");
  DeleteFile(out);
  state.SetBytesProcessed(state.iterations() * kTenMinutes);
}
BENCHMARK(BM_FileStreamFrameWrites)->Unit(benchmark::kMillisecond);

}  // namespace

KV_BENCHMARK_MAIN();
