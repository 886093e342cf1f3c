// Forms, the application object and the screen.
//
// A form builds its components in code in its constructor and calls DoCreate() at the end
// of it (OnCreate fires once; Application->CreateForm calls it too). OnDestroy fires from
// DoDestroy(): ~TCustomForm calls it, but a derived form whose handler uses the derived
// form's own members calls DoDestroy() first thing in its own destructor.
//
// Keys as the class library routes them: menu shortcuts first (a disabled item ignores its
// shortcut), then the dialog keys (Esc clicks the Cancel button if there is one and does
// nothing else; Enter clicks the focused button or else the Default button; Tab and
// Shift+Tab move to the next or previous control in TabOrder), then
// KeyPreview's OnKeyDown/OnKeyPress on the form, then the control's; Key = 0 swallows.
// OnExit/OnEnter fire when focus moves between controls of one form, never when a window
// loses activation. The focus on a Cancel button neither leaves nor enters anything: the
// controls it came from are left only when it goes on to another control, so an OnExit
// check never stands in the way of Cancel.
#pragma once
#include <functional>
#include <vector>

#include "Controls.h"

class TMainMenu;
class TButton;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TEnumSet<TBorderIcon>;
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

KV_DECLARE_EXCEPTION(EInvalidOperation, Exception);

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  void DoCreate();   // fires OnCreate once
  void DoDestroy();  // fires OnDestroy once

  void SetText(const String& Value) override;  // the window title
  // The least width at which the window manager's title bar shows the whole title: the title
  // in bold beside the window's icon and its buttons. 0 for a window without a title bar.
  int CaptionFitWidth() const;
  String GetText() const override { return FText; }
  void SetVisible(bool Value) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Value);
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  bool Active() const;

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  bool Modal() const { return FModalLevel > 0; }
  // Runs a modal loop until ModalResult is set (a button with a ModalResult sets it) and the
  // close query allows it; returns the result. The window is hidden afterwards.
  virtual TModalResult ShowModal();
  void Close();
  bool CloseQuery();
  // Frees the form once the events being handled now have returned.
  void Release();
  void BringToFront();
  void SetFocus() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;

  // The key router and the focus tracker call these.
  void SetFocusedControl(TWinControl* Control);
  void ControlDestroyed(TControl* Control);
  bool IsShortCut(Word Key, TShiftState Shift);
  // Tab, Esc and Enter as a dialog has them; a form may take Esc or Enter over first.
  virtual bool DialogKey(Word Key, TShiftState Shift);
  TButton* DefaultButton() const;
  TButton* CancelButton() const;
  void Activated();
  void Deactivated();
  void UserClose();  // the window's close box
  void Paint();

 private:
  void PlaceOnShow();
  void ApplyWindowFlags();
  // The title bar's functions as the window manager reads them (X only).
  void SyncWmFunctions();
  TMainMenu* FMenu = nullptr;
  TWinControl* FActiveControl = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  bool FKeyPreview = false;
  bool FCreated = false;
  bool FDestroyed = false;
  bool FActive = false;
  bool FPlaced = false;
  TModalResult FModalResult = mrNone;
  int FModalLevel = 0;
  int FFocusTransition = 0;
  // The innermost control whose OnEnter has run and whose OnExit has not (null: none).
  TWinControl* FFocusedControl = nullptr;
  struct LoopState;
  LoopState* FLoop = nullptr;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

TCustomForm* GetParentForm(TControl* Control);
// The window system's time (in its milliseconds) of the key event being handled now; 0
// outside key handling or when the event carries none.
unsigned long KeyEventTime();

// WinHelp commands
constexpr int HELP_CONTEXT = 0x0001;
constexpr int HELP_QUIT = 0x0002;
constexpr int HELP_CONTENTS = 0x0003;
constexpr int HELP_INDEX = 0x0003;
constexpr int HELP_HELPONHELP = 0x0004;
constexpr int HELP_FINDER = 0x000B;

using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    FormCreated(Reference);
  }
  TCustomForm* MainForm() const { return FMainForm; }
  // Shows the main form and runs the main loop until Terminate (or the main form closes).
  // Returns at once when Terminate was called before.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Serves pending input, timers, posted messages and synchronized calls once.
  void ProcessMessages();
  void HandleMessage();  // waits for one event and serves it

  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value);
  const String& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const String& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value; }
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);

  // Help on the collection HelpFile, in one help window that stays usable beside modal
  // forms: HELP_CONTEXT shows the topic of a help context id, HELP_FINDER and HELP_CONTENTS
  // the contents, HELP_QUIT closes the window. A collection that cannot be opened is said,
  // with its path and the reason, in a message box at every request; the call returns False.
  bool HelpContext(int Context);
  bool HelpCommand(int Command, long Data);

  // Windows' MessageBox flags and results (MB_*, ID*: Dialogs.h).
  int MessageBox(const String& Text, const String& Caption, int Flags = 0);
  void Minimize();
  void Restore();
  void BringToFront();
  HWND Handle();
  bool Active() const;

  TNotifyEvent OnHint;
  TExceptionEvent OnException;
  // Shows an exception that escaped an event handler (OnException when set).
  void HandleException(const std::exception& E);

 private:
  void FormCreated(TCustomForm* Form);
  String FTitle;
  String FHelpFile;
  String FHint;
  bool FShowHint = true;
  int FHintPause = 500;
  int FHintHidePause = 2500;
  bool FTerminated = false;
  TCustomForm* FMainForm = nullptr;
  HWND FHandle = nullptr;
};

class TScreen : public TComponent {
 public:
  TScreen();
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);  // crDefault restores each control's own cursor
  int Width() const;
  int Height() const;
  int PixelsPerInch() const;  // the screen's logical DPI
  int WorkAreaWidth() const;
  int WorkAreaHeight() const;
  // The screen's available geometry (Right and Bottom exclusive).
  TRect WorkAreaRect() const;
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms.at(static_cast<size_t>(Index)); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const;

  // Kept by the forms.
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void SetActiveForm(TCustomForm* Form);

 private:
  TCursor FCursor = crDefault;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
};

extern TApplication* Application;
extern TScreen* Screen;

// Ends the process (exit code) through a hook that tests replace. With a hook set Halt
// returns, so callers return right after calling it.
void Halt(int ExitCode = 0);
void SetHaltHook(std::function<void(int ExitCode)> Hook);

// Test hooks. The help hook receives every help call; the help itself then runs only with
// ThenShow. The modal hook runs inside ShowModal after OnShow and OnActivate; when it
// leaves ModalResult set, the modal loop does not wait for input.
struct THelpRequest {
  int Command;
  long Data;
  String HelpFile;
};
void SetHelpHook(std::function<void(const THelpRequest&)> Hook, bool ThenShow = false);
void SetModalHook(std::function<void(TCustomForm* Form)> Hook);

// Set-up of the class library on the user-interface thread, after the QApplication exists:
// marks the thread (platform initialisation), installs the wake hook so messages and
// synchronized calls queued by other threads wake the event loop, the key and focus
// routing, the window-metrics registry key, and creates Application and Screen.
void VclInitialize();
// Frees the forms, Application and Screen.
void VclFinalize();
// A program's (or test's) main: creates the toolkit's application object (an exception that
// escapes an event handler goes to Application->HandleException), VclInitialize, runs
// Body, VclFinalize; returns Body's result.
int VclMain(int& argc, char** argv, const std::function<int()>& Body);
// Serves posted messages (in posting order) and then synchronized calls until neither is
// pending; what every loop of the user-interface thread does when woken.
void VclServeQueues();
