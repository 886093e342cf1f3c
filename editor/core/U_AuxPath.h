// The auxiliary programs dialog: the CD player and the volume/mixer program that the
// main window's two tool buttons start, each with its folder, file, browse button and
// use switch. Unlike the other dialogs it reads and writes the main window's fields
// itself, through the global MainForm: filled when created, written back when it closes
// with OK.
#pragma once
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

// What the dialog puts back when a path proves wrong, and where browsing starts.
inline constexpr const char* kAuxProgramDir = "/usr/bin";
inline constexpr const char* kAuxCDPlayerExe = "vlc";
inline constexpr const char* kAuxMixerExe = "pavucontrol";

class TAuxPrgmDlg1 : public TForm {
 public:
  // CustCreate: builds the form and fills it from MainForm's program settings.
  explicit TAuxPrgmDlg1(TComponent* Owner);
  ~TAuxPrgmDlg1() override;

  TButton* Button1;
  TButton* Button2;
  TPanel* CDPanel1;
  TStaticText* CDExeTxt1;
  TEdit* CDExeEdit1;
  TStaticText* CDDirTxt1;
  TEdit* CDDirEdit1;
  TButton* CDBrwBtn1;
  TCheckBox* CDUseChkBx1;
  TPanel* MixPanel1;
  TStaticText* MixExeTxt1;
  TEdit* MixExeEdit1;
  TStaticText* MixDirTxt1;
  TEdit* MixDirEdit1;
  TButton* MixBrwBtn1;
  TCheckBox* MixUseChkBx1;
  TOpenDialog* AuxOpenDialog1;

  void FormClose(TObject* Sender, TCloseAction& Action);
  void CDPanel1Exit(TObject* Sender);
  void MixPanel1Exit(TObject* Sender);
  void CDBrwBtn1Click(TObject* Sender);
  void MixBrwBtn1Click(TObject* Sender);
  void CDUseChkBx1Click(TObject* Sender);
  void MixUseChkBx1Click(TObject* Sender);

 private:
  // One side of the dialog: its five path controls and its use switch.
  struct TAuxSide {
    TStaticText* ExeTxt;
    TEdit* ExeEdit;
    TStaticText* DirTxt;
    TEdit* DirEdit;
    TButton* BrwBtn;
    TCheckBox* UseChkBx;
  };
  TAuxSide CDSide() const;
  TAuxSide MixSide() const;
  void BuildForm();
  static void EnableSide(const TAuxSide& Side, bool Value);
  // Checks folder + "/" + file of a used side; a wrong one is replaced by the defaults.
  void CheckSide(const TAuxSide& Side, const char* Msg, const char* DfltExe);
  void Browse(const TAuxSide& Side);
};
