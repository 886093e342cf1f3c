// Open (header walk, memory rule, load) and Save (temporary file, size check, sync, rename)
// of a wave file through the real main window, offscreen, each beside its plain peer on the
// same file in the same run: the cached file read into a buffer of its size that is reused, and
// `cp` + sync of it.
//
//   KV_BENCH_WAV=/path/big.wav bench_core     a file of your own (it is only read)
//   bench_core                                a generated 10-second file (2 s in a smoke run)
//
// Copies go to a folder of the test environment (TMPDIR); open's peak memory above the
// file's size is reported as the counter peak_over_file_MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnswerAllDialogs.h"
#include "BenchCheck.h"
#include "BenchMainWindow.h"
#include "BenchMemory.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "U_Main.h"

namespace {

std::string gBenchFile;  // the file opened
std::string gBenchDir;   // where the copies go
std::int64_t gBenchBytes = 0;
TAnswerAllDialogs gBenchDialogs;

void BenchPrepareFile() {
  gBenchDir = KvMakeTempSubdir("bench");
  if (const char* given = std::getenv("KV_BENCH_WAV"); given != nullptr && *given != '\0') {
    gBenchFile = given;
  } else {
    gBenchFile = gBenchDir + "/small.wav";
    KvWriteBenchWav(gBenchFile, KvBenchSeconds(10));
  }
  gBenchBytes = KvBenchFileBytes(gBenchFile);
}

void BM_OpenWaveFile(benchmark::State& state) {
  std::int64_t worstPeak = 0;
  const std::uint64_t fileSum = KvBenchFileSum(gBenchFile);
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = KvBenchResidentBytes();
    KvBenchResetPeak();
    state.ResumeTiming();
    MainForm->gfWavFileName = gBenchFile;
    if (MainForm->OpenWrkStream(gBenchFile) != 0) state.SkipWithError("open failed");
    state.PauseTiming();
    worstPeak = std::max(worstPeak, KvBenchPeakBytes() - before - gBenchBytes);
    const bool same = MainForm->gfWrkStreamOpen &&
                      KvBenchSumOf(MainForm->gWrkStream->Memory(),
                                   static_cast<std::size_t>(MainForm->gWrkStream->Size())) == fileSum;
    MainForm->CloseWrkStream();
    state.ResumeTiming();
    if (!same) {
      KvBenchFail(state, "open", "the stream differs from the file");
      break;
    }
  }
  state.counters["peak_over_file_MB"] = static_cast<double>(worstPeak) / 1e6;
  state.SetBytesProcessed(state.iterations() * gBenchBytes);
}
BENCHMARK(BM_OpenWaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerCachedRead(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(gBenchBytes));
  for (auto _ : state)
    if (!KvPeerCachedRead(gBenchFile, buffer)) state.SkipWithError("read failed");
  state.SetBytesProcessed(state.iterations() * gBenchBytes);
}
BENCHMARK(BM_PeerCachedRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveWaveFile(benchmark::State& state) {
  const std::string saved = gBenchDir + "/saved.wav";
  MainForm->gfWavFileName = gBenchFile;
  if (MainForm->OpenWrkStream(gBenchFile) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  MainForm->gfWavFileName = saved;  // never the given file itself
  for (auto _ : state) {
    MainForm->gfModified = true;
    MainForm->Save1Click(nullptr);
    if (MainForm->gfModified) state.SkipWithError("save failed");
  }
  MainForm->CloseWrkStream();
  // A whole file of header and data only is saved byte for byte.
  if (!KvSameFileBytes(saved, gBenchFile)) KvBenchFail(state, "save", "the saved file differs from the opened one");
  DeleteFile(saved);
  state.SetBytesProcessed(state.iterations() * gBenchBytes);
}
BENCHMARK(BM_SaveWaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerCpSync(benchmark::State& state) {
  const std::string copy = gBenchDir + "/copied.wav";
  for (auto _ : state)
    if (!KvPeerCpSync(gBenchFile, copy)) state.SkipWithError("cp failed");
  DeleteFile(copy);
  state.SetBytesProcessed(state.iterations() * gBenchBytes);
}
BENCHMARK(BM_PeerCpSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Unattended: a box that would wait for a click is answered instead.
  return KvRunMainWindowBench(argc, argv, &gBenchDialogs, nullptr, BenchPrepareFile);
}
