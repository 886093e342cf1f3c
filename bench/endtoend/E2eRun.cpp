/*
 * Runs one editor command through the main window for a benchmark and times only the stretch from
 * its launch or button press until its result is shown, by resuming and pausing the benchmark's
 * timing. TE2eDialogs answers message boxes from the command's Messages and file dialogs from
 * OpenFiles and SavePath, and records anything else in Unexpected. E2eRunOnce resets the shared
 * state, opens the input, runs Setup, then sets gRunning so that E2eStartClock may start the
 * clock; E2eStopClock adds the elapsed time to gClockSeconds. E2eCheck then compares the checksum
 * with the input's and with gResults. E2eBenchmark keeps timing paused around each run and times
 * an optional Beside peer only into gClockSeconds.
 */
#include "E2eRun.h"

#include <chrono>
#include <cstdlib>
#include <map>

#include "BenchCheck.h"
#include "TestDriver.h"
#include "U_Main.h"

TE2eDialogs gE2eDialogs;

namespace {

// The benchmark whose timing the clock resumes and pauses; null outside E2eBenchmark, so
// E2eRunTimed only sums gClockSeconds.
benchmark::State* gState = nullptr;
bool gRunning = false;  // a command is being run: its clock may start
// Whether the clock runs now; it makes start and stop idempotent, so several presses in one
// command start it once.
bool gClock = false;
// The command being run drives the benchmark's clock; a peer beside it only this one.
bool gClockIsState = true;
std::chrono::steady_clock::time_point gClockSince;
// Seconds summed over every start and stop pair, until E2eRunTimed or a Beside run resets it.
double gClockSeconds = 0;
const TCustomForm* gAnswered = nullptr;  // the form the command last answered
std::map<std::string, std::uint64_t> gResults;  // each command's result, from its first run

}  // namespace

// The first listed key found in the text wins, in list order.
int TE2eDialogs::Message(const TMessageRequest& Request) {
  if (Command != nullptr)
    for (const auto& [key, answer] : Command->Messages)
      if (Request.Text.find(key) != std::string::npos) return answer;
  Unexpected.push_back("message: " + Request.Text);
  // An unlisted box is refused with Cancel if offered, else No, else OK, so the command backs out
  // and E2eCheck reports it.
  return Request.Buttons.Contains(mbCancel) ? mrCancel : Request.Buttons.Contains(mbNo) ? mrNo : mrOk;
}

bool TE2eDialogs::FileDialog(TFileDialogRequest& Request) {
  // Once anything was unexpected, every file dialog is cancelled.
  if (!Unexpected.empty()) return false;
  if (Request.Kind == fdSave) {
    if (++Saves > 1) {
      Unexpected.push_back("save dialog asked for again");
      return false;
    }
    Request.FileName = SavePath;
    Request.Files = {SavePath};
    // An empty SavePath cancels the dialog.
    return !SavePath.empty();
  }
  if (OpenFiles.empty()) return false;
  // The first file is the chosen name and all of them are the selection, for dialogs that take
  // several files.
  Request.FileName = OpenFiles.front();
  Request.Files = OpenFiles;
  return true;
}

void E2eStartClock() {
  // The clock starts only while gRunning is set, so presses made during Setup or the input's Open
  // are not timed.
  if (gClock || !gRunning) return;
  gClock = true;
  if (gState != nullptr && gClockIsState) gState->ResumeTiming();
  gClockSince = std::chrono::steady_clock::now();
}

void E2eStopClock() {
  if (!gClock) return;
  gClock = false;
  gClockSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - gClockSince).count();
  if (gState != nullptr && gClockIsState) gState->PauseTiming();
}

void E2ePress(TControl* Button) {
  // Started before the click, so the click's whole handling is timed.
  E2eStartClock();
  KvClick(Button);
}

void E2eAnswerModal(TCustomForm* Form) {
  const TE2eCommand* c = gE2eDialogs.Command;
  // A form already answered is not answered again: it is cancelled without being reported.
  if (Form != gAnswered && c != nullptr && c->Answer && c->Answer(Form)) {
    gAnswered = Form;
    return;
  }
  if (Form != gAnswered) gE2eDialogs.Unexpected.push_back("window: " + Form->Caption());
  Form->SetModalResult(mrCancel);
}

bool E2eOpen(const std::string& Path) {
  // Set only for this Open; cleared afterwards so that any later open dialog is cancelled.
  gE2eDialogs.OpenFiles = {Path};
  MainForm->Open1Click(nullptr);
  gE2eDialogs.OpenFiles.clear();
  return MainForm->gfWrkStreamOpen;
}

void E2eClose() {
  // Cleared first so that the close goes ahead as if the file were unchanged.
  MainForm->gfModified = false;
  MainForm->Close1Click(nullptr);
}

void E2eSelect(std::uint32_t First, std::uint32_t Count) {
  TMainForm& f = *MainForm;
  f.gfCursorPos = First;
  // Byte offsets of the selection: with HdrSize 44, BlockAlign 4, First 1 and Count 3, From is 44
  // and To is 44 + 12 - 1 = 55, the last byte of the third frame.
  f.gfFrom = f.gfOrigHdr.HdrSize + (First - 1) * f.gfOrigHdr.BlockAlign;
  f.gfTo = Count > 0 ? f.gfFrom + Count * f.gfOrigHdr.BlockAlign - 1 : f.gfFrom;
  f.gfSelectedLength = Count;
  f.gfSmplSelected = Count > 0;
  f.UpdateWaveDisplay();
  f.UpdateEditDisplay();
}

std::uint32_t E2eFrames() {
  const TWavFileHdr& h = MainForm->gfOrigHdr;
  // A zero BlockAlign gives 0 frames instead of a division by zero.
  return h.BlockAlign == 0 ? 0 : h.DataSize / h.BlockAlign;
}

std::uint64_t E2eStreamSum() {
  // 0 with no stream open, which E2eCheck reports as no result.
  if (!MainForm->gfWrkStreamOpen || MainForm->gWrkStream == nullptr) return 0;
  return KvBenchSumOf(MainForm->gWrkStream->Memory(), static_cast<std::size_t>(MainForm->gWrkStream->Size()));
}

std::uint64_t E2eFileSum(const std::string& Path) { return KvBenchFileSum(Path); }

namespace {

// The checksum of each input file, taken once.
std::uint64_t E2eInputSum(const std::string& Path) {
  // Cached for the whole process, so a file is read once however many runs compare with it.
  static std::map<std::string, std::uint64_t> sums;
  auto it = sums.find(Path);
  if (it == sums.end()) it = sums.emplace(Path, E2eFileSum(Path)).first;
  return it->second;
}

}  // namespace

std::string E2eSameAsBefore(const std::string& Name, std::uint64_t Result, const std::string& Before) {
  // emplace keeps an existing entry, so the first run of Name sets the value every later run must
  // match; the one-core run is registered first where there is one.
  const auto [it, first] = gResults.emplace(Name, Result);
  if (!first && it->second != Result) return "the result differs from the " + Before + " run";
  return "";
}

namespace {

// Why Result is wrong for Command, "" when it is right.
std::string E2eCheck(const TE2eCommand& Command, std::uint64_t Result) {
  // Unexpected dialogs are reported before any checksum test.
  if (!gE2eDialogs.Unexpected.empty()) return "unexpected " + gE2eDialogs.Unexpected.front();
  if (Result == 0) return "no result";
  const std::string& ref = Command.Reference.empty() ? Command.Input : Command.Reference;
  // With neither Reference nor Input, the input sum is 0.
  const std::uint64_t input = ref.empty() ? 0 : E2eInputSum(ref);
  if (Command.Expect == TE2eExpect::Changed && Result == input) return "the result equals the input";
  if (Command.Expect == TE2eExpect::Input && Result != input) return "the result differs from the input";
  if (!Command.SameAs.empty()) {
    const auto other = gResults.find(Command.SameAs);
    // SameAs is checked only once that command has recorded a result.
    if (other != gResults.end() && other->second != Result) return "the result differs from " + Command.SameAs + "'s";
  }
  return E2eSameAsBefore(Command.Name, Result, "one-core (or first)");
}

// One run of Command (the clock paused on entry and on return): its fault, "" when none.
std::string E2eRunOnce(const TE2eCommand& Command, std::uint64_t* Result = nullptr) {
  // The caller has timing paused already, so the flag is only reset here.
  gClock = false;
  gE2eDialogs.Unexpected.clear();
  gE2eDialogs.Saves = 0;
  gE2eDialogs.Command = &Command;
  gAnswered = nullptr;
  // A file left open by the previous run is closed before Before runs.
  if (MainForm->gfWrkStreamOpen) E2eClose();
  if (Command.Before) Command.Before();
  if (!Command.Input.empty() && !E2eOpen(Command.Input)) return "cannot open " + Command.Input;
  if (Command.Setup) Command.Setup();
  // Pending messages are handled before the clock can start.
  KvPump();
  gRunning = true;
  if (!Command.ClockAtButton) E2eStartClock();
  Command.Run();
  KvPump();  // the result shown
  E2eStartClock();  // a command that never reached its button is caught below
  // The start just before ensures the stop below always runs, so timing ends paused and gClock
  // false even when no button was pressed.
  E2eStopClock();
  gRunning = false;
  gE2eDialogs.Command = nullptr;
  // The checksum is taken after the clock stopped, so it is not timed.
  const std::uint64_t result = Command.Result ? Command.Result() : E2eStreamSum();
  if (Result != nullptr) *Result = result;
  return E2eCheck(Command, result);
}

}  // namespace

std::string E2eRunTimed(const TE2eCommand& Command, double& Seconds, std::uint64_t& Result) {
  // Reset so that Seconds covers only this run.
  gClockSeconds = 0;
  const std::string fault = E2eRunOnce(Command, &Result);
  Seconds = gClockSeconds;
  return fault;
}

void E2eBenchmark(benchmark::State& State, const TE2eCommand& Command, int Threads) {
  // The variable holds for the whole benchmark; Threads 0 unsets it.
  if (Threads > 0)
    setenv("KV_BENCH_THREADS", std::to_string(Threads).c_str(), 1);
  else
    unsetenv("KV_BENCH_THREADS");
  gState = &State;
  double beside = 0;
  for (auto _ : State) {
    // Paused so that only the clock started inside the run resumes the benchmark's timing.
    State.PauseTiming();
    const TE2eCommand* ran = &Command;
    std::string fault = E2eRunOnce(Command);
    if (fault.empty() && Command.Beside != nullptr) {
      ran = Command.Beside;
      // While the peer runs, the benchmark's timing stays paused and its time goes only to
      // gClockSeconds.
      gClockIsState = false;
      gClockSeconds = 0;
      fault = E2eRunOnce(*ran);
      beside += gClockSeconds;
      gClockIsState = true;
    }
    // Resumed before a possible break, so timing is left as the loop expects.
    State.ResumeTiming();
    if (!fault.empty()) {
      KvBenchFail(State, ran->Name, fault);
      break;
    }
  }
  if (Command.Beside != nullptr)
    State.counters["beside_ms"] = benchmark::Counter(beside * 1e3, benchmark::Counter::kAvgIterations);
  gState = nullptr;
  unsetenv("KV_BENCH_THREADS");
  if (MainForm->gfWrkStreamOpen) E2eClose();
}
