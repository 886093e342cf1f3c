// Every command the user waits for, end to end through the real main window offscreen (see
// E2eRun.h), on a 10-minute 44.1 kHz 16-bit stereo file (mono for stereolize; 2 s in a smoke
// run) made before the clock, each beside its peer in the same run: SoX reading the same file
// with its output discarded for an Apply, SoX file to file with a sync for Open + Apply + Save
// and for the commands that write a new file, cp + sync for Save, the cached file read into a
// reused buffer for Open, cp of the file for the editing commands, Open after the same edit
// beside each Undo. A command that runs on several cores is measured on all of them and on one
// (E2E_<name>/0 and /1). Open, Echo Apply and the surround are also run first in a fresh
// process of this program (E2E_first_<name>, see E2eFirst.h), with its peak memory; the
// surround also with what the editor holds once idle after it. With KV_E2E_BUSY set (and, on
// one row, in a smoke run) E2E_busy runs the whole-file commands first against their SoX
// peers, idle and beside busy processes (see E2eBusy.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchMainWindow.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "E2eBusy.h"
#include "E2eFirst.h"
#include "E2eRun.h"
#include "E2eWindows.h"
#include "U_Main.h"

namespace {

std::string gDir, gStereo, gMono, gWork, gOut;
std::string gExt, gLeft, gRight;  // stereo in the extensible format, and its channels as files
unsigned gSeconds = 0;

void E2ePrepare() {
  // A first run's process takes the files the benchmark's process made.
  const std::string given = E2eFirstDataDir();
  gDir = given.empty() ? KvMakeTempSubdir("bench_endtoend") : given;
  gSeconds = KvBenchSeconds(600);
  gStereo = gDir + "/ten.wav";
  gMono = gDir + "/mono.wav";
  gWork = gDir + "/work.wav";
  gOut = gDir + "/out.wav";
  const std::string sep = gDir + "/separate";
  gExt = sep + "/ext.wav";
  gLeft = gDir + "/left.wav";
  gRight = gDir + "/right.wav";
  if (!given.empty()) return;
  KvWriteBenchWav(gStereo, gSeconds);
  KvWriteBenchWav(gMono, gSeconds, 1);
  // Separate writes its files beside its input: a folder of their own.
  std::filesystem::create_directory(sep);
  KvWriteBenchWav(gExt, gSeconds, 2, 0x3);
  KvWriteBenchWav(gLeft, gSeconds, 1, 0x1);
  KvWriteBenchWav(gRight, gSeconds, 1, 0x2);
  KvBenchFileBytes(gStereo);
}

// A fresh copy of the stereo input to work on (Save writes over the file it opened).
void E2eFreshWork() { std::filesystem::copy_file(gStereo, gWork, std::filesystem::copy_options::overwrite_existing); }

TE2eCommand Apply(const std::string& Name, bool Cores, void (TMainForm::*Launcher)(TObject*),
                  std::function<bool(TCustomForm*)> Answer, const std::string& Input) {
  TE2eCommand c;
  c.Name = Name;
  c.Input = Input;
  c.Cores = Cores;
  c.Run = [Launcher] { (MainForm->*Launcher)(nullptr); };
  c.ClockAtButton = true;
  c.Answer = std::move(Answer);
  return c;
}

// A command that writes a new file (gOut): the save dialog answered, the new file not opened.
TE2eCommand WritesFile(TE2eCommand c) {
  c.Before = [] {
    std::remove(gOut.c_str());
    gE2eDialogs.SavePath = gOut;
  };
  c.Messages = {{"Do You Wish To Open The New File ?", mrNo}};
  c.Result = [] { return E2eFileSum(gOut); };
  return c;
}

// Open, the Apply of Launcher's dialog, Save: of a fresh copy of the input, each time.
TE2eCommand OpenApplySave(const std::string& Name, void (TMainForm::*Launcher)(TObject*), const std::string& SameAs) {
  TE2eCommand c;
  c.Name = Name;
  c.Before = E2eFreshWork;
  c.Run = [Launcher] {
    if (!E2eOpen(gWork)) return;
    (MainForm->*Launcher)(nullptr);
    MainForm->Save1Click(nullptr);
  };
  c.Answer = [](TCustomForm* f) { return E2eApplyEffect(f); };
  c.Result = [] { return E2eFileSum(gWork); };
  c.Reference = gStereo;
  c.SameAs = SameAs;
  return c;
}

// Surround synthesis to a layout of its dialog, the new file not opened.
TE2eCommand E2eSurroundCommand(const std::string& Name, int Layout) {
  return WritesFile(Apply(Name, true, &TMainForm::SynthEXT1Click,
                          [Layout](TCustomForm* f) { return E2eSurround(f, Layout); }, gStereo));
}

std::vector<TE2eCommand> E2eCommands() {
  std::vector<TE2eCommand> v;
  {
    TE2eCommand c;
    c.Name = "open";
    c.Run = [] { E2eOpen(gStereo); };
    c.Reference = gStereo;
    c.Expect = TE2eExpect::Input;
    v.push_back(c);
  }
  auto effect = [](TCustomForm* f) { return E2eApplyEffect(f); };
  v.push_back(Apply("echo", false, &TMainForm::Echo1Click, effect, gStereo));
  v.push_back(Apply("reverb", false, &TMainForm::Reverb1Click, effect, gStereo));
  v.push_back(Apply("chorus", true, &TMainForm::Chorus1Click, effect, gStereo));
  v.push_back(Apply("flanger", true, &TMainForm::Chorus1Click, E2eApplyFlanger, gStereo));
  v.push_back(Apply("set_volume", false, &TMainForm::SetVol1Click, E2eApplySetVol, gStereo));
  v.push_back(Apply("eq3", true, &TMainForm::EQ3Click, E2eApplyEq, gStereo));
  v.push_back(Apply("eq7", true, &TMainForm::EQ7Click, E2eApplyEq, gStereo));
  v.push_back(Apply("eq15", true, &TMainForm::EQ15Click, E2eApplyEq, gStereo));
  v.push_back(Apply("stereolize", true, &TMainForm::Stereolize1Click, effect, gMono));
  v.push_back(Apply("hiss_filter", true, &TMainForm::HissFltr1Click, E2eApplyHiss, gStereo));
  v.push_back(Apply("auto_pop_filter", true, &TMainForm::AutoPopFilter1Click, E2eApplyAutoPop, gStereo));
  v.push_back(Apply("fade_in", true, &TMainForm::FadeInOut1Click, E2eApplyFadeIn, gStereo));
  v.back().Setup = [] { MainForm->SelectAll1Click(nullptr); };
  v.push_back(WritesFile(Apply("convert_mono", true, &TMainForm::Cnvrt1Click, E2eConvertToMono, gStereo)));
  v.push_back(WritesFile(Apply("convert_48k", false, &TMainForm::Cnvrt1Click, E2eConvertTo48k, gStereo)));
  v.back().Messages.push_back({"requires converting to \"WaveFormatExtensible\" format", mrYes});
  v.push_back(E2eSurroundCommand("surround_51", 2));
  {
    TE2eCommand c;
    c.Name = "cut";
    c.Input = gStereo;
    c.Setup = [] { E2eSelect(E2eFrames() / 3, E2eFrames() / 3); };
    c.Run = [] { MainForm->Cut1Click(nullptr); };
    v.push_back(c);
    c.Name = "paste";
    c.Setup = [] {
      E2eSelect(1, E2eFrames() / 3);
      MainForm->Copy1Click(nullptr);
      E2eSelect(E2eFrames() / 2, 0);
    };
    c.Run = [] { MainForm->Paste1Click(nullptr); };
    c.ClockAtButton = true;
    c.Answer = E2ePasteInsert;
    v.push_back(c);
    c.Name = "insert";
    c.Setup = [] { E2eSelect(E2eFrames() / 2, 0); };
    c.Run = [] { MainForm->InsertSampleData1Click(nullptr); };
    v.push_back(c);
    // Undo, and beside it in every iteration its peer: Open of the same file after the same
    // cut, the changed file closed unsaved before the clock. Both with the window shown, as
    // the user has it: its repaints are part of the wait.
    c.Name = "undo";
    c.Before = [] { MainForm->Show(); };
    c.Setup = [] {
      E2eSelect(E2eFrames() / 3, E2eFrames() / 3);
      MainForm->Cut1Click(nullptr);
    };
    c.Run = [] { MainForm->Undo1Click(nullptr); };
    c.ClockAtButton = false;
    c.Answer = nullptr;
    c.Messages = {{"This will delete all changes since last Save Command !", mrOk}};
    c.Expect = TE2eExpect::Input;
    static TE2eCommand open;
    open = c;
    open.Name = "open_beside_undo";
    open.Setup = [cut = c.Setup] {
      cut();
      E2eClose();
    };
    open.Run = [] { E2eOpen(gStereo); };
    open.Messages.clear();
    c.Beside = &open;
    v.push_back(c);
  }
  {
    TE2eCommand c;
    c.Name = "save";
    c.Before = E2eFreshWork;
    c.Input = gWork;
    c.Run = [] { MainForm->Save1Click(nullptr); };
    c.Result = [] { return E2eFileSum(gWork); };
    c.Expect = TE2eExpect::Input;
    v.push_back(c);
  }
  {
    TE2eCommand c = WritesFile(Apply("mix", true, &TMainForm::MixFiles1Click,
                                     [](TCustomForm* f) { return E2eMixer(f, gStereo); }, gWork));
    const auto writes = c.Before;
    c.Before = [writes] {
      writes();
      E2eFreshWork();
    };
    c.Messages = {{"Open the Mixed File ?", mrNo}, {"You have chosen to open a large WAV file in Mixer", mrNo}};
    // Its own frames mixed in may give the output back: E2eMixer checks that the mix was
    // applied, and the result must match the one-core run's.
    c.Expect = TE2eExpect::Any;
    v.push_back(c);
  }
  {
    TE2eCommand c;
    c.Name = "separate";
    c.Input = gExt;
    c.Cores = true;
    c.Run = [] { MainForm->SepEXTChns1Click(nullptr); };
    c.Result = [] {
      const std::string dir = gExt.substr(0, gExt.rfind('/') + 1);
      return E2eFileSum(dir + "FL_ext.wav") * 31 + E2eFileSum(dir + "FR_ext.wav");
    };
    c.Expect = TE2eExpect::Any;
    v.push_back(c);
    c = WritesFile(c);
    c.Name = "combine";
    c.Input.clear();
    const auto writes = c.Before;
    c.Before = [writes] {
      writes();
      gE2eDialogs.OpenFiles = {gLeft, gRight};
    };
    c.Run = [] { MainForm->CmbEXTChns1Click(nullptr); };
    c.ClockAtButton = true;
    c.Answer = E2eCombineOrder;
    c.Messages = {{"Combine Adittional Files ?", mrNo}};
    v.push_back(c);
  }
  v.push_back(OpenApplySave("open_echo_save", &TMainForm::Echo1Click, "echo"));
  v.push_back(OpenApplySave("open_chorus_save", &TMainForm::Chorus1Click, "chorus"));
  return v;
}

// The SoX chains of the peers.
const std::vector<std::string> kSoxEcho = {"echo", "1", "0.72", "80", "0.45"};
const std::vector<std::string> kSoxChorus = {"chorus", "0.65", "0.9", "60", "0.4", "0.5", "2", "-t"};
const std::vector<std::string> kSoxRemix6 = {"remix", "1", "2", "1v0.5,2v0.5", "1v0.5,2v0.5", "1", "2"};
std::vector<std::string> SoxStereolize() {
  std::vector<std::string> v = {"remix", "1", "1"};
  for (const std::string& a : KvSoxEqualizers(15)) v.push_back(a);
  return v;
}
std::string SoxNoiseProfile() { return gDir + "/noise.prof"; }
// The noise profile SoX's noisered reads, made from the file's first second; false when SoX
// failed.
bool SoxMakeNoiseProfile() {
  return KvSpawnPeer({"sox", "-V1", gStereo, "-n", "trim", "0", "1", "noiseprof", SoxNoiseProfile()}) == 0;
}

// The whole-file commands of the busy-machine run, each with the peer of its end-to-end row.
std::vector<TE2eBusyRow> E2eBusyRows() {
  auto sox = [](const std::string& In, const std::vector<std::string>& Effect) {
    return [In, Effect] { return KvSoxPeerOnce(In, Effect); };
  };
  auto remix6 = [] {
    const std::string out = gDir + "/sox.wav";
    const bool ok = KvPeerSoxToFileSync(gStereo, out, kSoxRemix6);
    std::remove(out.c_str());
    return ok;
  };
  std::vector<TE2eBusyRow> v = {
      {"stereolize", "Stereolize (mono input)", "SoX remix 1 1 + 15 equalizer, -n",
       sox(gMono, SoxStereolize())},
      {"set_volume", "Set Volume", "SoX vol, -n", sox(gStereo, {"vol", "1.5"})},
      {"eq3", "3-band equalizer", "SoX 5 chained equalizer, -n", sox(gStereo, KvSoxEqualizers(5))},
      {"surround_51", "Surround 5.1, saved", "SoX remix to 6 channels to a file + sync", remix6},
      {"chorus", "Chorus", "SoX chorus, -n", sox(gStereo, kSoxChorus)},
      {"eq7", "7-band equalizer", "SoX 7 chained equalizer, -n", sox(gStereo, KvSoxEqualizers(7))},
      {"echo", "Echo", "SoX echo, -n", sox(gStereo, kSoxEcho)},
      {"eq15", "15-band equalizer", "SoX 15 chained equalizer, -n", sox(gStereo, KvSoxEqualizers(15))},
      {"hiss_filter", "Hiss filter", "SoX noisered, -n",
       sox(gStereo, {"noisered", SoxNoiseProfile(), "0.21"})},
      {"reverb", "Reverb", "SoX reverb, -n", sox(gStereo, {"reverb"})},
  };
  // A smoke run takes one row: the machinery, not the figures.
  if (KvBenchSmoke()) v.resize(1);
  return E2eBusySelected(v);
}

// The peers, each on the same input file.
void E2ePeers() {
  auto sox = [](const char* Name, const std::string& In, std::vector<std::string> Effect, bool Quiet = false) {
    benchmark::RegisterBenchmark((std::string("E2E_peer_sox_") + Name).c_str(),
                                 [In, Effect, Quiet](benchmark::State& s) { KvBenchSoxPeer(s, In, Effect, Quiet); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  auto soxFile = [](const char* Name, const std::string& In, std::vector<std::string> Effect) {
    benchmark::RegisterBenchmark((std::string("E2E_peer_soxfile_") + Name).c_str(),
                                 [In, Effect](benchmark::State& s) {
                                   const std::string out = gDir + "/sox.wav";
                                   for (auto _ : s)
                                     if (!KvPeerSoxToFileSync(In, out, Effect)) s.SkipWithError("sox failed");
                                   std::remove(out.c_str());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  const std::string secs = std::to_string(gSeconds);
  sox("echo", gStereo, kSoxEcho);
  sox("reverb", gStereo, {"reverb"});
  sox("chorus", gStereo, kSoxChorus);
  sox("flanger", gStereo, {"flanger"});
  sox("vol", gStereo, {"vol", "1.5"});
  for (int bands : {5, 7, 15}) {
    const std::string n = "equalizer" + std::to_string(bands);
    sox(n.c_str(), gStereo, KvSoxEqualizers(bands));
  }
  sox("stereolize", gMono, SoxStereolize());
  sox("stats", gStereo, {"stats"}, true);  // its figures are not wanted
  sox("fade", gStereo, {"fade", "t", secs});
  benchmark::RegisterBenchmark("E2E_peer_sox_noisered", [](benchmark::State& s) {
    if (!SoxMakeNoiseProfile()) {
      s.SkipWithError("sox is not installed or failed");
      return;
    }
    KvBenchSoxPeer(s, gStereo, {"noisered", SoxNoiseProfile(), "0.21"});
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  soxFile("remix_mono", gStereo, {"remix", "-"});
  soxFile("rate48k", gStereo, {"rate", "48000"});
  soxFile("remix6", gStereo, kSoxRemix6);
  soxFile("echo", gStereo, kSoxEcho);
  soxFile("chorus", gStereo, kSoxChorus);
  benchmark::RegisterBenchmark("E2E_peer_sox_mix", [](benchmark::State& s) {
    for (auto _ : s)
      if (KvSpawnPeer({"sox", "-V1", "-D", "-m", gStereo, gStereo, "-n"}, false) != 0)
        s.SkipWithError("sox is not installed or failed");
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("E2E_peer_cached_read", [](benchmark::State& s) {
    std::vector<std::uint8_t> buffer(std::filesystem::file_size(gStereo));
    for (auto _ : s)
      if (!KvPeerCachedRead(gStereo, buffer)) s.SkipWithError("read failed");
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  // Fresh pages each time, as a process's first Open meets them.
  benchmark::RegisterBenchmark("E2E_peer_malloc_read", [](benchmark::State& s) {
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(gStereo));
    for (auto _ : s)
      if (!KvPeerMallocRead(gStereo, bytes)) s.SkipWithError("read failed");
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const bool sync : {false, true})
    benchmark::RegisterBenchmark(sync ? "E2E_peer_cp_sync" : "E2E_peer_cp", [sync](benchmark::State& s) {
      const std::string copy = gDir + "/copy.wav";
      for (auto _ : s)
        if (sync ? !KvPeerCpSync(gStereo, copy) : KvSpawnPeer({"cp", gStereo, copy}, false) != 0)
          s.SkipWithError("cp failed");
      std::remove(copy.c_str());
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The commands also run first in a fresh process: their names, whether the editor's idle
// memory after them is measured, and how many processes give the median.
struct TE2eFirstRow {
  const char* Name;
  bool Idle;
  int Repetitions;
};
constexpr TE2eFirstRow kE2eFirstRows[] = {
    {"open", false, 5}, {"echo", false, 5}, {"surround_51", true, 3}, {"surround_71", true, 3}};

int E2eRunAll() {
  static const std::vector<TE2eCommand> commands = E2eCommands();
  if (const std::string first = E2eFirstCommandName(); !first.empty()) {
    // 7.1 runs only first, for its peak memory.
    if (first == "surround_71") return E2eFirstRunChild(E2eSurroundCommand(first, 4));
    for (const TE2eCommand& c : commands)
      if (c.Name == first) return E2eFirstRunChild(c);
    std::fprintf(stderr, "no command %s\n", first.c_str());
    return 1;
  }
  for (const TE2eCommand& c : commands) {
    auto* b = benchmark::RegisterBenchmark(("E2E_" + c.Name).c_str(),
                                           [&c](benchmark::State& s) { E2eBenchmark(s, c, static_cast<int>(s.range(0))); });
    if (c.Cores) b->Arg(1);  // first: the all-cores run must match it
    b->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Open and undo take about 10 ms, and one is the other's peer: the median of five runs,
    // so that a stray slow run of either does not decide their ratio.
    if (c.Name == "open" || c.Name == "undo") b->Repetitions(5);
  }
  // After the repeated runs, so that a first run's result must equal theirs.
  const std::int64_t fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(gStereo));
  for (const TE2eFirstRow& r : kE2eFirstRows) {
    const std::string name = r.Name;
    const bool idle = r.Idle;
    benchmark::RegisterBenchmark(("E2E_first_" + name).c_str(),
                                 [name, idle, fileBytes](benchmark::State& s) {
                                   E2eFirstBenchmark(s, name, gDir, fileBytes, idle);
                                 })
        ->Iterations(1)
        ->Repetitions(KvBenchSmoke() ? 1 : r.Repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  E2ePeers();
  // The busy-machine run, in its own mode (scripts/bench busy) and, on one row, in a smoke run.
  if (KvBenchSmoke() || std::getenv("KV_E2E_BUSY") != nullptr) {
    static const std::vector<TE2eBusyRow> busyRows = E2eBusyRows();
    benchmark::RegisterBenchmark(
        "E2E_busy",
        [](benchmark::State& s) {
          SoxMakeNoiseProfile();  // without it the hiss filter's row shows its peer failed
          E2eBusyBenchmark(s, busyRows, gDir);
        })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  return KvBenchExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  return KvRunMainWindowBench(argc, argv, &gE2eDialogs, E2eAnswerModal, E2ePrepare, E2eRunAll);
}
