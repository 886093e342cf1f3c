// The GUI test driver: one ordered script answers message boxes, file dialogs, folder
// pickers and modal forms, in the order the program shows them. Anything the script did
// not expect fails the test (and is answered Cancel, or OK for a box that has only OK).
// Halt, ShellExecute and help calls are recorded, never run. What a modal form's step
// causes (a message box raised by a button it clicks) comes after its expectModal.
//
//   TestDriver driver;
//   driver.expectMessage("Data has been Modified", mrYes);
//   driver.expectSaveDialog(path);
//   driver.expectModal<TDfltDirDlg>([&](ModalHandle& h) {
//     h.form<TDfltDirDlg>()->DfltWrkDirEdit->SetText("/tmp");
//     h.click(h.form<TDfltDirDlg>()->OKBtn);
//   });
//   form->Close1Click(nullptr);
//   driver.verify();  // every step was used (the destructor checks it too)
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "WinApi.h"

class TestDriver;
class KvTitleWatch;

// What a modal form's script step works with (it runs after OnShow and OnActivate).
class ModalHandle {
 public:
  ModalHandle(TestDriver& Driver, TCustomForm* Form) : FDriver(Driver), FForm(Form) {}
  template <class T>
  T* form() const {
    return dynamic_cast<T*>(FForm);
  }
  TCustomForm* form() const { return FForm; }
  // A user's click: buttons, check boxes (toggle), radio buttons, speed buttons, others' OnClick.
  // The press takes the focus where a click takes it, leaving the control that had it.
  void click(TControl* Control);
  // Serves input events, timers, posted messages and synchronized calls until idle.
  void pump();
  // Advances the null audio device's manual clock (the audio layer installs the hook).
  void advanceAudio(int Milliseconds);
  // Closes the form with this result (as a button with that ModalResult would).
  void close(TModalResult Result);
  // Presses a key into the form's focused control (Esc, Enter, characters ...).
  void pressKey(Word Key, TShiftState Shift = {});
  void typeText(const String& Text);
  TestDriver& driver() const { return FDriver; }

 private:
  TestDriver& FDriver;
  TCustomForm* FForm;
};

class TestDriver : public TDialogService {
 public:
  TestDriver();   // installs itself (dialog service, modal, halt, help and shell hooks)
  ~TestDriver() override;  // restores the strict defaults; fails when steps are left
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  // A message box whose text contains Substring (line breaks as the program wrote them);
  // answered with a modal result (mrOk, mrYes, mrNo, mrCancel ...).
  void expectMessage(const String& Substring, int Answer = mrOk);
  void expectOpenDialog(const String& Path);
  void expectOpenDialog(const std::vector<String>& Paths);  // multi-select
  void expectOpenDialogCancel();
  void expectSaveDialog(const String& Path);
  void expectSaveDialogCancel();
  void expectDirectory(const String& Path);
  void expectDirectoryCancel();
  template <class T>
  void expectModal(std::function<void(ModalHandle&)> Step) {
    Steps.push_back(StepRec{kModal, typeid(T).name(), 0, {},
                            [](TCustomForm* f) { return dynamic_cast<T*>(f) != nullptr; }, std::move(Step)});
  }
  // Help calls are still recorded, and from now on also served by the real help window
  // (until the driver goes).
  void letHelpShow();
  // Fails the test for every step not used yet, and forgets them.
  void verify();
  bool done() const { return Steps.empty(); }

  // Everything the program showed or asked for, in order.
  std::vector<TMessageRequest> Messages;
  // The program's windows that were showing when each message box came up (beside Messages),
  // and when each file dialog did (beside FileDialogs).
  struct TShownWindow {
    String Caption;
    const std::type_info* Type;
  };
  std::vector<std::vector<TShownWindow>> WindowsAtMessages;
  std::vector<TFileDialogRequest> FileDialogs;
  std::vector<std::vector<TShownWindow>> WindowsAtFileDialogs;
  // Every window painted with its title cut short (KvTitleFault), once for each fault: the
  // form's type and the fault.
  struct TTitleFault {
    const std::type_info* Type;
    std::string Fault;
  };
  std::vector<TTitleFault> TitleFaults;
  std::vector<TDirectoryRequest> Directories;
  std::vector<int> Halts;
  std::vector<THelpRequest> HelpCalls;
  std::vector<KvShellRequest> ShellCalls;
  std::vector<UINT> Beeps;

  // TDialogService
  int Message(const TMessageRequest& Request) override;
  bool FileDialog(TFileDialogRequest& Request) override;
  bool Directory(TDirectoryRequest& Request) override;
  void Beep(UINT Type) override { Beeps.push_back(Type); }
  void RunModal(TCustomForm* Form);

 private:
  enum Kind { kMessage, kOpen, kSave, kDirectory, kModal };
  struct StepRec {
    Kind K;
    String What;  // substring, or the form type's name
    int Answer;   // message answer; for dialogs 1 = chosen, 0 = cancelled
    std::vector<String> Paths;
    std::function<bool(TCustomForm*)> IsForm;
    std::function<void(ModalHandle&)> Step;
  };
  std::deque<StepRec> Steps;
  bool FHelpShows = false;
  std::unique_ptr<KvTitleWatch> FTitleWatch;
  static std::vector<TShownWindow> ShownWindows();
};

// A dialog service standing in front of the driver while it lives: every request goes on to the
// driver. A test overrides the request it watches (to look at a window, or set a fault, as a box
// or a file dialog comes up) and passes it on through Driver().
class KvDriverInFront : public TDialogService {
 public:
  explicit KvDriverInFront(TestDriver& Driver) : FDriver(Driver) { SetDialogService(this); }
  ~KvDriverInFront() override { SetDialogService(&FDriver); }
  KvDriverInFront(const KvDriverInFront&) = delete;
  KvDriverInFront& operator=(const KvDriverInFront&) = delete;
  int Message(const TMessageRequest& Request) override { return FDriver.Message(Request); }
  bool FileDialog(TFileDialogRequest& Request) override { return FDriver.FileDialog(Request); }
  bool Directory(TDirectoryRequest& Request) override { return FDriver.Directory(Request); }
  void Beep(UINT Type) override { FDriver.Beep(Type); }

 protected:
  TestDriver& Driver() { return FDriver; }

 private:
  TestDriver& FDriver;
};

// Installs the strict defaults the GUI test main runs with: any message box, dialog or
// modal form fails the test; Halt, help and ShellExecute are recorded and fail nothing.
void KvInstallStrictTestHooks();

// The null audio device's manual clock, installed by the audio layer for tests.
void KvSetAudioAdvanceHook(std::function<void(int Milliseconds)> Hook);
void KvAdvanceAudio(int Milliseconds);

// Processes input, timers, posted messages and synchronized calls until nothing is left.
void KvPump();
// Sends a key press (and release) to the focused control of Form, as the user would.
void KvPressKey(TCustomForm* Form, Word Key, TShiftState Shift = {});
void KvTypeText(TCustomForm* Form, const String& Text);
// Clicks a control as the user would (see ModalHandle::click).
void KvClick(TControl* Control);
// Moves the mouse over a control to (X, Y) of its client area with no button held, through
// the application as the pointer would deliver it.
void KvHoverMouse(TControl* Control, int X, int Y);
// The pointer leaves a control (for the window, the desktop or another control), as the
// window system reports it: no move over the control comes first.
void KvMouseLeave(TControl* Control);
// Chooses a menu item as the user would (nothing happens when it is disabled).
class TMenuItem;
void KvClickMenu(TMenuItem* Item);
// Grabs the form's window into a PNG file; false when it could not be written.
bool SaveFormScreenshot(TCustomForm* Form, const String& Path);
// The same for any widget (a Qt dialog of the real dialog path).
class QWidget;
bool KvSaveWidgetPng(QWidget* Widget, const String& Path);
