// Message boxes, file dialogs and the folder picker. All of them go through one
// TDialogService: the default shows Qt dialogs (texts as they stand, "\n\r" and "\r\n" each
// one line break); the test driver replaces it with its script.
#pragma once
#include <memory>

#include "Classes.h"
#include "Controls.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Windows MessageBox flags and results (the results equal the modal results).
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ABORTRETRYIGNORE = 0x02;
constexpr int MB_YESNOCANCEL = 0x03;
constexpr int MB_YESNO = 0x04;
constexpr int MB_RETRYCANCEL = 0x05;
constexpr int MB_ICONHAND = 0x10;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONASTERISK = 0x40;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_SYSTEMMODAL = 0x1000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Returns the modal result of the button pressed (mrYes, mrOk, ...).
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
void ShowMessage(const String& Msg);
// What Application->MessageBox shows: returns IDOK, IDYES, ...
int ShowMessageBox(const String& Text, const String& Caption, int Flags);
void MessageBeep(UINT Type);
void Beep();

enum TOpenOption {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
  ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
  ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
  ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
  ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TEnumSet<TOpenOption>;

enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TEnumSet<TSelectDirOpt>;

// ---- the one service every dialog goes through ----
struct TMessageRequest {
  enum TKind { kMessageDlg, kShowMessage, kMessageBox };
  TKind Kind = kMessageDlg;
  String Text;     // as the program wrote it
  String Caption;  // the window title
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons;
  int HelpCtx = 0;
  int Flags = 0;  // MessageBox only
};

enum TFileDialogKind { fdOpen, fdSave };
struct TFileDialogRequest {
  TFileDialogKind Kind = fdOpen;
  String Title, InitialDir, FileName, Filter, DefaultExt;
  int FilterIndex = 1;
  TOpenOptions Options;
  // Results (when the service returns true): FileName, Files (multi-select), FilterIndex.
  std::vector<String> Files;
};

struct TDirectoryRequest {
  String Caption, Root, Directory;
  TSelectDirOpts Options;
};

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  virtual int Message(const TMessageRequest& Request) = 0;  // a modal result
  virtual bool FileDialog(TFileDialogRequest& Request) = 0;  // false: cancelled
  virtual bool Directory(TDirectoryRequest& Request) = 0;    // false: cancelled
  virtual void Beep(UINT Type) = 0;
};
// Null restores the Qt dialogs. The caller keeps the service alive while it is set.
void SetDialogService(TDialogService* Service);
TDialogService& DialogService();

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  // Shows the dialog; true with FileName (and Files) set when the user chose.
  virtual bool Execute();
  const String& FileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  const String& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String& Value) { FInitialDir = Value; }
  const String& Filter() const { return FFilter; }
  void SetFilter(const String& Value) { FFilter = Value; }
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const String& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String& Value) { FDefaultExt = Value; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  TStrings* Files() const { return FFiles.get(); }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }

 protected:
  TFileDialogKind FKind = fdOpen;

 private:
  String FFileName, FInitialDir, FFilter, FDefaultExt, FTitle;
  int FFilterIndex = 1;
  int FHelpContext = 0;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { FKind = fdSave; }
};

// The folder picker: true with Directory set when the user chose.
bool SelectDirectory(const String& Caption, const String& Root, String& Directory);
// With sdAllowCreate the user may name a folder that does not exist; sdPerformCreate
// creates it (after asking when sdPrompt is set).
bool SelectDirectory(String& Directory, TSelectDirOpts Options, int HelpCtx);
