// Built in code: two panels, each with its prompt, edit and browse button; OK and Cancel
// below. The browse buttons use the folder picker, which may create a new folder.
#include "U_DfltDir.h"

#include "Dialogs.h"

namespace {

// The folder picker starting from nothing; the user may name a new folder, which is
// created after asking. True with Dir set when the user chose one.
bool DfltDirPick(String& Dir) {
  Dir.clear();
  return SelectDirectory(Dir, TSelectDirOpts{sdAllowCreate, sdPerformCreate, sdPrompt}, 0);
}

// Both panels come out 496 by 72 and differ only in Top. The work panel at 8 ends at 80, which
// leaves an 8 pixel gap before the temporary panel at 88.
TPanel* DfltDirMakePanel(TForm* Form, const char* Name, int Top) {
  auto* p = new TPanel(Form);
  p->SetName(Name);
  p->SetParent(Form);
  p->SetBounds(8, Top, 496, 72);
  p->SetBevelOuter(bvLowered);
  return p;
}

// The edit is parented to the panel, so its bounds are in panel coordinates, but it is owned by
// the form, which frees it.
TEdit* DfltDirMakeEdit(TForm* Form, TPanel* Parent, const char* Name) {
  auto* e = new TEdit(Form);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(12, 36, 376, 21);
  return e;
}

// At Left 400 the button clears the edit's right edge (12 + 376 = 388) by 12 pixels. Top 34 with
// height 25 centres it on the edit's top 36 and height 21, since both centres fall at 46.5.
TButton* DfltDirMakeBrowse(TForm* Form, TPanel* Parent, const char* Name) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption("Browse...");
  b->SetBounds(400, 34, 80, 25);
  return b;
}

// AutoSize is off, so the long prompt keeps the fixed 476 width, which ends at 488 inside the 496
// wide panel.
TStaticText* DfltDirMakePrompt(TForm* Form, TPanel* Parent, const char* Name, const char* Caption) {
  auto* t = new TStaticText(Form);
  t->SetName(Name);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  t->SetBounds(12, 10, 476, 17);
  t->SetCaption(Caption);
  return t;
}

}  // namespace

TDfltDirDlg::TDfltDirDlg(TComponent* Owner) : TForm(Owner) {
  SetName("DfltDirDlg");
  SetCaption("Choose Default Directories Dialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetHelpContext(78);
  SetClientWidth(512);
  SetClientHeight(204);

  OKBtn = new TButton(this);
  OKBtn->SetName("OKBtn");
  OKBtn->SetParent(this);
  OKBtn->SetCaption("OK");
  // As the default button, OK answers Enter and closes the dialog with mrOk. Cancel answers Escape
  // and closes it with mrCancel.
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetBounds(168, 170, 75, 25);

  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetBounds(268, 170, 75, 25);

  WrkPnl = DfltDirMakePanel(this, "WrkPnl", 8);
  DfltWrkDirEdit = DfltDirMakeEdit(this, WrkPnl, "DfltWrkDirEdit");
  DfltWrkDirBrwBtn = DfltDirMakeBrowse(this, WrkPnl, "DfltWrkDirBrwBtn");
  StaticText1 = DfltDirMakePrompt(this, WrkPnl, "StaticText1",
                                  "Enter the default directory where Kelvara will Open and Save wav Files:");

  TmpPnl = DfltDirMakePanel(this, "TmpPnl", 88);
  DfltTmpDirEdit = DfltDirMakeEdit(this, TmpPnl, "DfltTmpDirEdit");
  DfltTmpDirBrwBtn = DfltDirMakeBrowse(this, TmpPnl, "DfltTmpDirBrwBtn");
  StaticText2 =
      DfltDirMakePrompt(this, TmpPnl, "StaticText2",
                        "Enter the default directory where Kelvara can create and use temporary files:");

  // The handlers capture this; the buttons are owned by the dialog, so they never outlive it.
  DfltWrkDirBrwBtn->OnClick = [this](TObject* Sender) { DfltWrkDirBrwBtnClick(Sender); };
  DfltTmpDirBrwBtn->OnClick = [this](TObject* Sender) { DfltTmpDirBrwBtnClick(Sender); };

  DoCreate();
}

// The edit changes only when the picker reports a choice. Cancelling the picker keeps whatever
// text the edit already held.
void TDfltDirDlg::DfltWrkDirBrwBtnClick(TObject*) {
  String dir;
  if (DfltDirPick(dir)) DfltWrkDirEdit->SetText(dir);
}

void TDfltDirDlg::DfltTmpDirBrwBtnClick(TObject*) {
  String dir;
  if (DfltDirPick(dir)) DfltTmpDirEdit->SetText(dir);
}
