// One command of the editor run as the user runs it, for a benchmark: the real main window
// offscreen, its input opened through the Open command before the clock, the dialogs
// answered, and the clock running from the press of the command's button until the window is
// ready again with its result shown. Every run checks its result (a checksum that must match
// the run before it, the one-core run and, for most commands, differ from the input), so a
// broken command fails instead of being timed.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"

// What the result must be, beside equal to the run before and to the one-core run.
enum class TE2eExpect {
  Changed,  // a stream or file unlike the input
  Input,    // the input's bytes (open, undo, save)
  Any,      // only stable
};

struct TE2eCommand {
  std::string Name;             // the benchmark is E2E_<Name>/<0 all cores, 1 one core>
  std::string Input;            // opened before the clock ("" for none)
  std::string Reference;        // the file Expect compares with (by default Input)
  bool Cores = false;           // runs on several cores: also measured on one
  std::function<void()> Before;  // before the input is opened (a fresh copy of a file)
  std::function<void()> Setup;   // after it is opened (selection, clipboard)
  // The launcher: the clock starts when it is called, unless Answer starts it at a button.
  std::function<void()> Run;
  bool ClockAtButton = false;
  // Answers a modal form of the command (presses its buttons); false when the form was not
  // expected.
  std::function<bool(TCustomForm*)> Answer;
  // The answer to a message box whose text contains the key; a box not listed fails the run.
  std::vector<std::pair<std::string, int>> Messages;
  // The result's checksum; by default the working stream's bytes.
  std::function<std::uint64_t()> Result;
  TE2eExpect Expect = TE2eExpect::Changed;
  std::string SameAs;  // a command whose result this one's must equal ("" for none)
  // A peer timed in every iteration right after this command, so that both meet the same
  // process, heap and page cache: its mean time is the benchmark's counter "beside_ms".
  const TE2eCommand* Beside = nullptr;
};

// Answers the command's file dialogs and boxes; records what it did not expect. Once it has
// (a box not listed, such as a refused save's, or the save dialog asked for a second time in
// one command), every file dialog is cancelled, so that the command ends instead of being
// offered the same name again for ever.
class TE2eDialogs : public TDialogService {
 public:
  std::vector<String> OpenFiles;  // what an open dialog chooses
  String SavePath;                // what a save dialog chooses ("" cancels)
  const TE2eCommand* Command = nullptr;
  std::vector<String> Unexpected;
  int Saves = 0;  // save dialogs answered in this command

  int Message(const TMessageRequest& Request) override;
  bool FileDialog(TFileDialogRequest& Request) override;
  bool Directory(TDirectoryRequest&) override { return false; }
  void Beep(UINT) override {}
};
extern TE2eDialogs gE2eDialogs;

// The modal hook of the benchmark's main: the running command's answer.
void E2eAnswerModal(TCustomForm* Form);
// Starts the clock of the running iteration (once): a command's button was pressed.
void E2eStartClock();
// Stops it again: what follows is the user's next step, not the command.
void E2eStopClock();
// Presses Button as the user does, the clock started just before.
void E2ePress(TControl* Button);

// Opens Path through the Open command (untimed unless the clock runs); false on failure.
bool E2eOpen(const std::string& Path);
// Closes the open file without saving it.
void E2eClose();
// Selects Count frames from frame First (1-based); Count 0 places the cursor there.
void E2eSelect(std::uint32_t First, std::uint32_t Count);
std::uint32_t E2eFrames();

// Checksums of the working stream's bytes and of a file's.
std::uint64_t E2eStreamSum();
std::uint64_t E2eFileSum(const std::string& Path);

// Runs Command once an iteration, on one core when Threads is 1; a fault fails the benchmark
// and the program (bench/BenchCheck.h).
void E2eBenchmark(benchmark::State& State, const TE2eCommand& Command, int Threads);

// Command run once outside a benchmark, checked as E2eBenchmark checks it: its fault ("" when
// none), the seconds its clock ran and its result's checksum.
std::string E2eRunTimed(const TE2eCommand& Command, double& Seconds, std::uint64_t& Result);
// Records Result as Name's, or checks it against the one recorded before (from a run named
// Before in the fault): the fault, "" when it matches.
std::string E2eSameAsBefore(const std::string& Name, std::uint64_t Result, const std::string& Before);
