// Open (header walk, memory rule, load) and Save (temporary file, size check, sync, rename)
// of a 600 MB 44.1 kHz stereo wave file through the real main window, offscreen.
// Compare with: cp big.wav copy.wav && sync (the file's path is printed at the start).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Forms.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "WavBuilder.h"

namespace {

constexpr std::uint32_t kBenchDataBytes = 600u * 1000u * 1000u;
std::string gBenchFile;

void BenchMakeFile() {
  gBenchFile = KvMakeTempSubdir("bench") + "/big.wav";
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16, 44100);
  spec.data.resize(kBenchDataBytes);
  for (std::size_t i = 0; i < spec.data.size(); ++i) spec.data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  kvtest::WriteFile(gBenchFile, kvtest::BuildWav(spec));
  std::printf("bench file: %s\n", gBenchFile.c_str());
}

void BM_OpenWaveFile(benchmark::State& state) {
  for (auto _ : state) {
    MainForm->gfWavFileName = gBenchFile;
    if (MainForm->OpenWrkStream(gBenchFile) != 0) state.SkipWithError("open failed");
    state.PauseTiming();
    MainForm->CloseWrkStream();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBenchDataBytes);
}
BENCHMARK(BM_OpenWaveFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveWaveFile(benchmark::State& state) {
  MainForm->gfWavFileName = gBenchFile;
  if (MainForm->OpenWrkStream(gBenchFile) != 0) state.SkipWithError("open failed");
  for (auto _ : state) MainForm->Save1Click(nullptr);
  MainForm->CloseWrkStream();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBenchDataBytes);
}
BENCHMARK(BM_SaveWaveFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [&] {
    {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      reg.OpenKey(kPrgmDataKey, true);
      reg.WriteString("InstallDir", KvTestDir() + "/data/Veltrix");
    }
    BenchMakeFile();
    Application->CreateForm(MainForm);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeleteFile(gBenchFile);
    return 0;
  });
}
