// The player's refill loop: a 10-minute 44.1 kHz stereo MP3 opened and played to its end
// through the main window with the equalizer on, the null device's clock advanced a buffer
// at a time, each returned buffer refilled by the decoder library in the window's handler.
// Beside it the peers on the same music: mpg123 writing the whole file as a WAV, and SoX
// running seven equalizers at the player's band centres over the decoded WAV. The counter
// "refill_ms" is the mean time of one refill (a buffer holds 104 ms of sound). What the null
// device receives is checked on one more play: the music's length in frames, sound, the same in
// every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioDevice.h"
#include "BenchCheck.h"
#include "BenchWav.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "Dialogs.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Brisona2Main.h"

namespace {

std::string gDir, gWav, gMp3;
TMainForm1* gForm = nullptr;

// A sweeping tone over a steady one in both channels, made by SoX and encoded by lame.
bool MakeMusic() {
  std::vector<std::string> synth = {"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", gWav, "synth"};
  synth.push_back(std::to_string(KvBenchSeconds(600)));
  for (const char* a : {"sine", "220-880", "sine", "1760", "remix", "1,2", "1", "gain", "-6"})
    synth.push_back(a);
  return KvSpawnPeer(synth) == 0 && KvSpawnPeer({"lame", "--quiet", "-b", "128", gWav, gMp3}) == 0;
}

TMainForm1* Form() {
  if (gForm != nullptr) return gForm;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kPlayerKey, true);
  reg.WriteString("InstallDir", KV_PLAYER_BUILD_DIR);
  reg.CloseKey();
  RegistryFlush();
  gForm = new TMainForm1(nullptr);
  gForm->Show();
  gForm->EqSpdBtn1Click(nullptr);  // the equalizer on, with the bands not flat
  gForm->TrkBr50->SetPosition(-6);
  gForm->TrkBr1k->SetPosition(3);
  gForm->TrkBr12k->SetPosition(-4);
  return gForm;
}

// Opens the MP3 in the window, with what the device plays written to Capture when given.
bool OpenMusic(TMainForm1* f, const std::string& Capture = "") {
  if (!Capture.empty()) setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
  f->MP3PlayerFileName = gMp3;
  f->NeedOpenDlg = false;
  f->OpenSpdBtn1Click(nullptr);
  unsetenv("WAVEAUDIO_CAPTURE");
  return f->IsOpen;
}

// Plays the open file to its end; returns the buffers filled.
long PlayToEnd(TMainForm1* f) {
  f->PlayBitBtn1Click(nullptr);
  while (f->PlayActive()) {
    AudioAdvanceManualClock(104);
    KvPump();
  }
  return f->QueueFields().gfFillOutBuffs;
}

// One more play outside the clock, with the device's sound captured (writing it costs the
// refills time): as many buffers as a timed play filled, the whole music (give or take the
// codec's delay and padding, under four frames of 1,152 samples), 16-bit stereo, not
// silent, the same in every run.
void CheckPlayed(benchmark::State& state, TMainForm1* f, long Refills) {
  static int run = 0;
  const std::string played = gDir + "/played-" + std::to_string(++run) + ".wav";
  const bool open = OpenMusic(f, played);
  const long again = open ? PlayToEnd(f) : 0;
  f->CloseSpdBtn1Click(nullptr);
  int channels = 0, bits = 0;
  const std::vector<std::uint8_t> pcm = KvBenchWavData(played, &channels, &bits);
  std::remove(played.c_str());
  const auto frames = static_cast<std::int64_t>(pcm.size() / 4);
  const std::int64_t music = 44100LL * KvBenchSeconds(600);
  if (KvBenchExpect(
          state, "player",
          again == Refills && channels == 2 && bits == 16 && std::llabs(frames - music) < 4 * 1152 &&
              std::count(pcm.begin(), pcm.end(), 0) < static_cast<std::ptrdiff_t>(pcm.size() / 2),
          "the device received " + std::to_string(frames) + " frames of " + std::to_string(channels) +
              " channels, " + std::to_string(bits) + " bits, in " + std::to_string(again) + " buffers, for " +
              std::to_string(music) + " frames in " + std::to_string(Refills)))
    KvBenchCheckSum(state, "player", KvBenchSumOf(pcm.data(), pcm.size()));
}

void BM_PlayerRefillLoop(benchmark::State& state) {
  TMainForm1* f = Form();
  if (!OpenMusic(f)) {
    state.SkipWithError("the MP3 did not open");
    return;
  }
  long refills = 0, last = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    last = PlayToEnd(f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    refills += last;
  }
  f->CloseSpdBtn1Click(nullptr);
  CheckPlayed(state, f, last);
  // Each refill's share of the whole run, the device's clock and the event loop included.
  state.counters["refills"] = static_cast<double>(refills);
  state.counters["refill_ms"] = refills > 0 ? seconds * 1000.0 / static_cast<double>(refills) : 0.0;
}
BENCHMARK(BM_PlayerRefillLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Mpg123WritesWav(benchmark::State& state) {
  for (auto _ : state)
    if (KvSpawnPeer({"mpg123", "-q", "-w", gDir + "/mpg123.wav", gMp3}) != 0)
      state.SkipWithError("mpg123 failed");
}
BENCHMARK(BM_Mpg123WritesWav)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SoxSevenEqualizers(benchmark::State& state) {
  std::vector<std::string> argv = {"sox", "-q", gWav, gDir + "/sox.wav"};
  for (const char* hz : {"50", "140", "375", "1000", "2300", "5300", "12000"}) {
    for (const char* a : {"equalizer", hz, "1q", "3"}) argv.push_back(a);
  }
  for (auto _ : state)
    if (KvSpawnPeer(argv) != 0) state.SkipWithError("sox failed");
}
BENCHMARK(BM_SoxSevenEqualizers)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();  // a private folder and registry, the null device's manual clock
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [&] {
    gDir = KvMakeTempSubdir("bench_player");
    gWav = gDir + "/ten-minutes.wav";
    gMp3 = gDir + "/ten-minutes.mp3";
    if (!MakeMusic()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gForm != nullptr) {
      bool can = true;
      gForm->FormCloseQuery(nullptr, can);
      TCloseAction a = caFree;
      gForm->FormClose(nullptr, a);
      delete gForm;
    }
    return KvBenchExitStatus();
  });
}
