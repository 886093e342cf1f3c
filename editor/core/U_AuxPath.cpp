// Built in code: a CD player panel above a volume/mixer panel, OK and Cancel below.
// A used side's path is checked when the focus leaves its panel.
#include "U_AuxPath.h"

#include "SysUtils.h"
#include "U_Main.h"
#include "FalseWarnings.h"

namespace {

TStaticText* AuxMakeText(TForm* Form, TPanel* Parent, const char* Name, const char* Caption, int Top) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  // Every text on a panel sits at x 12 with a width of 300; only Top differs.
  t->SetBounds(12, Top, 300, 17);
  t->SetCaption(Caption);
  return t;
}

TEdit* AuxMakeEdit(TForm* Form, TPanel* Parent, const char* Name, int Top) {
  auto* e = new TEdit(Form);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(12, Top, 320, 21);
  // Shares help context 8 with the Browse buttons.
  e->SetHelpContext(8);
  return e;
}

TPanel* AuxMakePanel(TForm* Form, const char* Name, int Top) {
  auto* p = new TPanel(Form);
  p->SetName(Name);
  p->SetParent(Form);
  p->SetBounds(8, Top, 440, 124);
  p->SetBevelOuter(bvLowered);
  return p;
}

TButton* AuxMakeButton(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left,
                       int Top) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetBounds(Left, Top, 80, 25);
  return b;
}

TCheckBox* AuxMakeCheck(TForm* Form, TPanel* Parent, const char* Name, const char* Caption) {
  auto* c = new TCheckBox(Form);
  c->SetName(Name);
  c->SetParent(Parent);
  // Sits at y 96, below the folder edit at 70, at the foot of the 124-high panel.
  c->SetBounds(12, 96, 250, 17);
  c->SetCaption(Caption);
  return c;
}

}  // namespace

// Creates every control and attaches every handler; the constructor fills in the values after
// this.
void TAuxPrgmDlg1::BuildForm() {
  SetName("AuxPrgmDlg1");
  SetCaption("Auxillary Programs and Paths");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(456);
  SetClientHeight(304);

  Button1 = AuxMakeButton(this, this, "Button1", "OK", 140, 270);
  Button1->SetHint("Apply Changes");
  Button1->SetModalResult(mrOk);
  Button2 = AuxMakeButton(this, this, "Button2", "Cancel", 240, 270);
  Button2->SetHint("Abort Changes");
  Button2->SetModalResult(mrCancel);
  Button2->SetCancel(true);

  CDPanel1 = AuxMakePanel(this, "CDPanel1", 8);
  CDExeTxt1 = AuxMakeText(this, CDPanel1, "CDExeTxt1", "CD player file name:", 8);
  CDExeEdit1 = AuxMakeEdit(this, CDPanel1, "CDExeEdit1", 26);
  CDDirTxt1 = AuxMakeText(this, CDPanel1, "CDDirTxt1", "CD Player working directory (path):", 52);
  CDDirEdit1 = AuxMakeEdit(this, CDPanel1, "CDDirEdit1", 70);
  CDBrwBtn1 = AuxMakeButton(this, CDPanel1, "CDBrwBtn1", "Browse...", 344, 68);
  CDBrwBtn1->SetHelpContext(8);
  CDUseChkBx1 = AuxMakeCheck(this, CDPanel1, "CDUseChkBx1", "Use CD Player Button");

  MixPanel1 = AuxMakePanel(this, "MixPanel1", 138);
  MixExeTxt1 = AuxMakeText(this, MixPanel1, "MixExeTxt1", "Volume/Mixer file name:", 8);
  MixExeEdit1 = AuxMakeEdit(this, MixPanel1, "MixExeEdit1", 26);
  MixDirTxt1 = AuxMakeText(this, MixPanel1, "MixDirTxt1", "Volume/Mixer working directory (path);", 52);
  MixDirEdit1 = AuxMakeEdit(this, MixPanel1, "MixDirEdit1", 70);
  MixBrwBtn1 = AuxMakeButton(this, MixPanel1, "MixBrwBtn1", "Browse...", 344, 68);
  MixBrwBtn1->SetHelpContext(8);
  MixUseChkBx1 = AuxMakeCheck(this, MixPanel1, "MixUseChkBx1", "Use Volume/Mixer Button");

  // Programs here carry no ".exe": the filter shows every file and no extension is added
  // to the chosen name.
  AuxOpenDialog1 = new TOpenDialog(this);
  AuxOpenDialog1->SetName("AuxOpenDialog1");
  // The single filter entry matches every name.
  AuxOpenDialog1->SetFilter("Executable file|*");

  // FormClose writes the values back, and each panel's OnExit checks that side's path when focus
  // leaves the panel.
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  CDPanel1->OnExit = [this](TObject* Sender) { CDPanel1Exit(Sender); };
  MixPanel1->OnExit = [this](TObject* Sender) { MixPanel1Exit(Sender); };
  CDBrwBtn1->OnClick = [this](TObject* Sender) { CDBrwBtn1Click(Sender); };
  MixBrwBtn1->OnClick = [this](TObject* Sender) { MixBrwBtn1Click(Sender); };
  CDUseChkBx1->OnClick = [this](TObject* Sender) { CDUseChkBx1Click(Sender); };
  MixUseChkBx1->OnClick = [this](TObject* Sender) { MixUseChkBx1Click(Sender); };
}

TAuxPrgmDlg1::TAuxPrgmDlg1(TComponent* Owner) : TForm(Owner) {
  BuildForm();
  CDDirEdit1->SetText(MainForm->gfCD_Dir);
  CDExeEdit1->SetText(MainForm->gfCD_EXE);
  CDUseChkBx1->SetChecked(MainForm->gfCD_Use);
  // The side's path controls start enabled or disabled to match the stored use switch.
  EnableSide(CDSide(), MainForm->gfCD_Use);
  MixDirEdit1->SetText(MainForm->gfMix_Dir);
  MixExeEdit1->SetText(MainForm->gfMix_EXE);
  MixUseChkBx1->SetChecked(MainForm->gfMix_Use);
  EnableSide(MixSide(), MainForm->gfMix_Use);
  DoCreate();
}

TAuxPrgmDlg1::~TAuxPrgmDlg1() { DoDestroy(); }

TAuxPrgmDlg1::TAuxSide TAuxPrgmDlg1::CDSide() const {
  return {CDExeTxt1, CDExeEdit1, CDDirTxt1, CDDirEdit1, CDBrwBtn1, CDUseChkBx1};
}

TAuxPrgmDlg1::TAuxSide TAuxPrgmDlg1::MixSide() const {
  return {MixExeTxt1, MixExeEdit1, MixDirTxt1, MixDirEdit1, MixBrwBtn1, MixUseChkBx1};
}

// The use check box itself is left alone, so a disabled side can always be switched back on.
void TAuxPrgmDlg1::EnableSide(const TAuxSide& Side, bool Value) {
  Side.ExeTxt->SetEnabled(Value);
  Side.ExeEdit->SetEnabled(Value);
  Side.DirTxt->SetEnabled(Value);
  Side.DirEdit->SetEnabled(Value);
  Side.BrwBtn->SetEnabled(Value);
}

void TAuxPrgmDlg1::CDUseChkBx1Click(TObject*) { EnableSide(CDSide(), CDUseChkBx1->Checked()); }
void TAuxPrgmDlg1::MixUseChkBx1Click(TObject*) { EnableSide(MixSide(), MixUseChkBx1->Checked()); }

void TAuxPrgmDlg1::CheckSide(const TAuxSide& Side, const char* Msg, const char* DfltExe) {
  // An unused side is never checked, whatever its path holds.
  if (!Side.UseChkBx->Checked()) return;
  String dir = Side.DirEdit->Text();
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  if (dir.empty()) dir = "_";
  KV_FALSE_WARNINGS_END
  if (dir.back() == PathDelim) dir.pop_back();
  String exe = Side.ExeEdit->Text();
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  if (exe.empty()) exe = "_";
  KV_FALSE_WARNINGS_END
  if (FileExists(dir + PathDelim + exe)) return;
  // On failure the user gets a beep and the message, then the side gets the default folder and
  // program, and focus returns to its file edit.
  MessageBeep(0);
  MessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}, 0);
  Side.DirEdit->SetText(kAuxProgramDir);
  Side.ExeEdit->SetText(DfltExe);
  Side.ExeEdit->SetFocus();
}

void TAuxPrgmDlg1::CDPanel1Exit(TObject*) {
  CheckSide(CDSide(), "Invalid CD Player file name or path", kAuxCDPlayerExe);
}

void TAuxPrgmDlg1::MixPanel1Exit(TObject*) {
  CheckSide(MixSide(), "Invalid Mixer file name or path", kAuxMixerExe);
}

void TAuxPrgmDlg1::Browse(const TAuxSide& Side) {
  // Browsing always starts in the default program folder, not in the side's current folder.
  AuxOpenDialog1->SetInitialDir(kAuxProgramDir);
  if (!AuxOpenDialog1->Execute()) return;
  // The chosen path is split back into the file edit and the folder edit.
  Side.ExeEdit->SetText(ExtractFileName(AuxOpenDialog1->FileName()));
  Side.DirEdit->SetText(ExtractFileDir(AuxOpenDialog1->FileName()));
}

void TAuxPrgmDlg1::CDBrwBtn1Click(TObject*) { Browse(CDSide()); }
void TAuxPrgmDlg1::MixBrwBtn1Click(TObject*) { Browse(MixSide()); }

void TAuxPrgmDlg1::FormClose(TObject*, TCloseAction&) {
  // Cancel and the close box both leave ModalResult at mrCancel.
  if (ModalResult() == mrCancel) return;
  // Only a close with OK gets here; all six values are copied, for a used or an unused side alike.
  MainForm->gfCD_Dir = CDDirEdit1->Text();
  MainForm->gfCD_EXE = CDExeEdit1->Text();
  MainForm->gfCD_Use = CDUseChkBx1->Checked();
  MainForm->gfMix_Dir = MixDirEdit1->Text();
  MainForm->gfMix_EXE = MixExeEdit1->Text();
  MainForm->gfMix_Use = MixUseChkBx1->Checked();
}
