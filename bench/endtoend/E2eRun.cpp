#include "E2eRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "TestDriver.h"
#include "U_Main.h"

TE2eDialogs gE2eDialogs;

namespace {

benchmark::State* gState = nullptr;
bool gClock = false;
bool gFailed = false;
const TCustomForm* gAnswered = nullptr;  // the form the command last answered
std::map<std::string, std::uint64_t> gResults;  // each command's result, from its first run

// A checksum of a byte sequence fed in pieces whose sizes are multiples of 8 (but the last).
class TE2eSum {
 public:
  void Add(const std::uint8_t* P, std::size_t N) {
    std::size_t i = 0;
    for (; i + 8 <= N; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, P + i, 8);
      h_ = (h_ ^ w) * 0x100000001B3ull;
      h_ ^= h_ >> 29;
    }
    for (; i < N; ++i) h_ = (h_ ^ P[i]) * 0x100000001B3ull;
    n_ += N;
  }
  std::uint64_t Value() const { return h_ ^ n_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
  std::uint64_t n_ = 0;
};

}  // namespace

int TE2eDialogs::Message(const TMessageRequest& Request) {
  if (Command != nullptr)
    for (const auto& [key, answer] : Command->Messages)
      if (Request.Text.find(key) != std::string::npos) return answer;
  Unexpected.push_back("message: " + Request.Text);
  return Request.Buttons.Contains(mbCancel) ? mrCancel : Request.Buttons.Contains(mbNo) ? mrNo : mrOk;
}

bool TE2eDialogs::FileDialog(TFileDialogRequest& Request) {
  if (Request.Kind == fdSave) {
    Request.FileName = SavePath;
    Request.Files = {SavePath};
    return !SavePath.empty();
  }
  if (OpenFiles.empty()) return false;
  Request.FileName = OpenFiles.front();
  Request.Files = OpenFiles;
  return true;
}

void E2eStartClock() {
  if (gClock || gState == nullptr) return;
  gClock = true;
  gState->ResumeTiming();
}

void E2eStopClock() {
  if (!gClock || gState == nullptr) return;
  gClock = false;
  gState->PauseTiming();
}

void E2ePress(TControl* Button) {
  E2eStartClock();
  KvClick(Button);
}

void E2eAnswerModal(TCustomForm* Form) {
  const TE2eCommand* c = gE2eDialogs.Command;
  if (Form != gAnswered && c != nullptr && c->Answer && c->Answer(Form)) {
    gAnswered = Form;
    return;
  }
  if (Form != gAnswered) gE2eDialogs.Unexpected.push_back("window: " + Form->Caption());
  Form->SetModalResult(mrCancel);
}

bool E2eOpen(const std::string& Path) {
  gE2eDialogs.OpenFiles = {Path};
  MainForm->Open1Click(nullptr);
  gE2eDialogs.OpenFiles.clear();
  return MainForm->gfWrkStreamOpen;
}

void E2eClose() {
  MainForm->gfModified = false;
  MainForm->Close1Click(nullptr);
}

void E2eSelect(std::uint32_t First, std::uint32_t Count) {
  TMainForm& f = *MainForm;
  f.gfCursorPos = First;
  f.gfFrom = f.gfOrigHdr.HdrSize + (First - 1) * f.gfOrigHdr.BlockAlign;
  f.gfTo = Count > 0 ? f.gfFrom + Count * f.gfOrigHdr.BlockAlign - 1 : f.gfFrom;
  f.gfSelectedLength = Count;
  f.gfSmplSelected = Count > 0;
  f.UpdateWaveDisplay();
  f.UpdateEditDisplay();
}

std::uint32_t E2eFrames() {
  const TWavFileHdr& h = MainForm->gfOrigHdr;
  return h.BlockAlign == 0 ? 0 : h.DataSize / h.BlockAlign;
}

std::uint64_t E2eStreamSum() {
  if (!MainForm->gfWrkStreamOpen || MainForm->gWrkStream == nullptr) return 0;
  TE2eSum s;
  s.Add(static_cast<const std::uint8_t*>(MainForm->gWrkStream->Memory()),
        static_cast<std::size_t>(MainForm->gWrkStream->Size()));
  return s.Value();
}

std::uint64_t E2eFileSum(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  TE2eSum s;
  std::vector<std::uint8_t> buf(1 << 20);
  for (;;) {
    std::size_t got = 0;
    while (got < buf.size()) {
      const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    s.Add(buf.data(), got);
    if (got < buf.size()) break;
  }
  ::close(fd);
  return s.Value();
}

bool E2eFailed() { return gFailed; }

namespace {

// The checksum of each input file, taken once.
std::uint64_t E2eInputSum(const std::string& Path) {
  static std::map<std::string, std::uint64_t> sums;
  auto it = sums.find(Path);
  if (it == sums.end()) it = sums.emplace(Path, E2eFileSum(Path)).first;
  return it->second;
}

// Why Result is wrong for Command, "" when it is right.
std::string E2eCheck(const TE2eCommand& Command, std::uint64_t Result) {
  if (!gE2eDialogs.Unexpected.empty()) return "unexpected " + gE2eDialogs.Unexpected.front();
  if (Result == 0) return "no result";
  const std::string& ref = Command.Reference.empty() ? Command.Input : Command.Reference;
  const std::uint64_t input = ref.empty() ? 0 : E2eInputSum(ref);
  if (Command.Expect == TE2eExpect::Changed && Result == input) return "the result equals the input";
  if (Command.Expect == TE2eExpect::Input && Result != input) return "the result differs from the input";
  if (!Command.SameAs.empty()) {
    const auto other = gResults.find(Command.SameAs);
    if (other != gResults.end() && other->second != Result) return "the result differs from " + Command.SameAs + "'s";
  }
  const auto [it, first] = gResults.emplace(Command.Name, Result);
  if (!first && it->second != Result) return "the result differs from the one-core (or first) run";
  return "";
}

}  // namespace

void E2eBenchmark(benchmark::State& State, const TE2eCommand& Command, int Threads) {
  if (Threads > 0)
    setenv("KV_BENCH_THREADS", std::to_string(Threads).c_str(), 1);
  else
    unsetenv("KV_BENCH_THREADS");
  gState = &State;
  for (auto _ : State) {
    State.PauseTiming();
    gClock = false;
    gE2eDialogs.Unexpected.clear();
    gE2eDialogs.Command = &Command;
    gAnswered = nullptr;
    if (MainForm->gfWrkStreamOpen) E2eClose();
    if (Command.Before) Command.Before();
    if (!Command.Input.empty() && !E2eOpen(Command.Input)) {
      E2eStartClock();
      State.SkipWithError(("cannot open " + Command.Input).c_str());
      gFailed = true;
      break;
    }
    if (Command.Setup) Command.Setup();
    KvPump();
    if (!Command.ClockAtButton) E2eStartClock();
    Command.Run();
    KvPump();  // the result shown
    E2eStartClock();  // a command that never reached its button is caught below
    State.PauseTiming();
    gE2eDialogs.Command = nullptr;
    const std::string fault = E2eCheck(Command, Command.Result ? Command.Result() : E2eStreamSum());
    State.ResumeTiming();
    if (!fault.empty()) {
      std::fprintf(stderr, "%s: %s\n", Command.Name.c_str(), fault.c_str());
      State.SkipWithError(fault.c_str());
      gFailed = true;
      break;
    }
  }
  gState = nullptr;
  unsetenv("KV_BENCH_THREADS");
  if (MainForm->gfWrkStreamOpen) E2eClose();
}
