// Surround synthesis to 5.1 and 7.1 as the user runs it, through the real main window
// offscreen, on a 10-minute 44.1 kHz 16-bit stereo file (2 s in a smoke run) opened before the
// clock: the clock runs from the OK of the set-up dialog until the combined file is saved (not
// opened). Beside the time, the counters: the process's peak resident memory during the
// command (VmHWM, reset with the file open) in MiB and as a multiple of the file's size
// (peak_MiB, peak_x_file), what the process held with the file open (before_MiB) and right
// after the command (after_MiB), and the processor time of all its threads during the
// command (cpu_s). A first run's peak is that
// of one benchmark in a fresh process:
//
//   bench_surround --benchmark_filter=BM_Surround/layout:4/threads:0 --benchmark_min_time=0
//
// Every run must write the file, and its bytes must equal the first run's (the one-core run is
// registered first).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "AnswerAllDialogs.h"
#include "BenchCheck.h"
#include "BenchMainWindow.h"
#include "BenchMemory.h"
#include "BenchSmoke.h"
#include "TestDriver.h"
#include "U_Main.h"
#include "U_SynthEXTDlg.h"

namespace {

std::string gDir, gInput, gOutput;
std::int64_t gInputBytes = 0;
TAnswerAllDialogs gDialogs;
int gLayout = 2;
std::chrono::steady_clock::time_point gPressed;

void Prepare() {
  gDir = KvMakeTempSubdir("bench_surround");
  gInput = gDir + "/ten.wav";
  gOutput = gDir + "/out.wav";
  KvWriteBenchWav(gInput, KvBenchSeconds(600));
  gInputBytes = KvBenchFileBytes(gInput);
  gDialogs.Path = gOutput;
}

// The set-up dialog: the default room, the layout, OK (the clock starts there).
void AnswerSetup(TCustomForm* Form) {
  auto* d = dynamic_cast<TSynthEXTDlg*>(Form);
  if (d == nullptr) {
    Form->SetModalResult(mrCancel);
    return;
  }
  KvClick(d->RmSzOkBtn);
  d->ChRGrp->SetItemIndex(gLayout);
  gPressed = std::chrono::steady_clock::now();
  KvClick(d->OKBtn);
}

// Args: the layout's index (2 = 5.1, 4 = 7.1), threads (0 all cores, 1 one core).
void BM_Surround(benchmark::State& State) {
  gLayout = static_cast<int>(State.range(0));
  if (State.range(1) > 0)
    setenv("KV_BENCH_THREADS", std::to_string(State.range(1)).c_str(), 1);
  else
    unsetenv("KV_BENCH_THREADS");
  std::int64_t peak = 0, before = 0, after = 0;
  double cpu = 0;
  const std::string job = "surround " + std::to_string(gLayout);
  for (auto _ : State) {
    std::remove(gOutput.c_str());
    MainForm->gfLastOpen = gInput;
    gDialogs.Path = gInput;
    MainForm->Open1Click(nullptr);
    gDialogs.Path = gOutput;
    if (!MainForm->gfWrkStreamOpen) {
      KvBenchFail(State, job, "cannot open the input");
      break;
    }
    KvPump();
    before = std::max(before, KvBenchResidentBytes());
    KvBenchResetPeak();
    const double cpu0 = KvBenchCpuSeconds(RUSAGE_SELF);
    MainForm->SynthEXT1Click(nullptr);
    cpu += KvBenchCpuSeconds(RUSAGE_SELF) - cpu0;
    KvPump();
    State.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - gPressed).count());
    peak = std::max(peak, KvBenchPeakBytes());
    after = std::max(after, KvBenchResidentBytes());
    if (!KvBenchExpect(State, job, FileExists(gOutput), "no file was written") ||
        !KvBenchCheckSum(State, job, KvBenchFileSum(gOutput)))
      break;
  }
  unsetenv("KV_BENCH_THREADS");
  State.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  State.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  State.counters["before_MiB"] = static_cast<double>(before) / (1 << 20);
  State.counters["after_MiB"] = static_cast<double>(after) / (1 << 20);
  State.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(gInputBytes);
}
BENCHMARK(BM_Surround)
    ->ArgNames({"layout", "threads"})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return KvRunMainWindowBench(argc, argv, &gDialogs, AnswerSetup, Prepare); }
