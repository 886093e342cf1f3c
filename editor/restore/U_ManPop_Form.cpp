// The manual pop repair's components: status, display, information, choice, manual edit and
// force panels, and "Finished".
#include "RestoreForms.h"
#include "SysUtils.h"
#include "U_ManPop.h"

using restore_ui::Make;

namespace {

// Static texts are fixed at 17 pixels high; AutoSize is turned off and the bounds set again so the
// caption does not resize them.
TStaticText* ManPopText(TForm* F, TWinControl* P, const char* Name, const String& Cap, int L, int T, int W) {
  TStaticText* t = Make<TStaticText>(F, P, Name, Cap, L, T, W, 17);
  t->SetAutoSize(false);
  t->SetBounds(L, T, W, 17);
  return t;
}

TButton* ManPopButton(TForm* F, TWinControl* P, const char* Name, const char* Cap, int L, int T, int W) {
  return Make<TButton>(F, P, Name, Cap, L, T, W, 25);
}

}  // namespace

// Lays out every panel at its full-size place, hides all but the status panel and OK, and wires
// the handlers; FormActivate later resizes the form for the scan and for the repair.
void TManPopDlg::BuildForm() {
  SetName("ManPopDlg");
  SetCaption("Manual Pop Repair");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetWidth(536);
  SetHeight(466);

  // The status panel and the pop display share the top-left corner; the scan shows the first, the
  // repair the second.
  StatPnl = Make<TPanel>(this, this, "StatPnl", 8, 8, 254, 90);
  StatPnl->SetBevelOuter(bvLowered);
  AnalSmplSTxt = ManPopText(this, StatPnl, "AnalSmplSTxt", "Analyzing Sample: ", 8, 8, 120);
  SmplTxt = ManPopText(this, StatPnl, "SmplTxt", "0", 130, 8, 110);
  ChnSTxt = ManPopText(this, StatPnl, "ChnSTxt", "", 8, 32, 238);
  PopFndChSTxt = ManPopText(this, StatPnl, "PopFndChSTxt", "Left Channel Pops Found:", 8, 56, 170);
  PopFndSTxt = ManPopText(this, StatPnl, "PopFndSTxt", "0", 180, 56, 60);

  ShowPopPnl = Make<TPanel>(this, this, "ShowPopPnl", 8, 8, 254, 354);
  // The paint box matches the 250 × 350 area the paint handler draws.
  ShowPopPntBx1 = Make<TPaintBox>(this, ShowPopPnl, "ShowPopPntBx1", 2, 2, 250, 350);
  ShowPopPntBx1->OnPaint = [this](TObject* s) { ShowPopPntBx1Paint(s); };

  InfoPnl = Make<TPanel>(this, this, "InfoPnl", 270, 8, 250, 196);
  InfoPnl->SetBevelOuter(bvLowered);
  const char* const Caps[8] = {"Channel:",
                               "Pops Found:",
                               "Pop Start Position:",
                               "Pop End Position:",
                               "Pop Start Sample Value: ",
                               "Pop End Sample Value:",
                               "Window Start Position:",
                               "Window End Position:"};
  const char* const Names[8] = {"ChnSTxt2",        "FoundSTxt",     "StartSTxt",    "EndSTxt",
                                "PopStartValSTxt", "PopEndValSTxt", "WinStartSTxt", "WinEndSTxt"};
  TStaticText** Vals[8] = {&ChnSTxt2,        &FoundSTxt,     &StartSTxt,    &EndSTxt,
                           &PopStartValSTxt, &PopEndValSTxt, &WinStartSTxt, &WinEndSTxt};
  // Row i sits at 8 + 23 × i, so the eighth row is at 169 inside the 196-pixel panel. Each label
  // takes its value's name plus "Lbl" so the names differ.
  for (int i = 0; i < 8; ++i) {
    ManPopText(this, InfoPnl, (String(Names[i]) + "Lbl").c_str(), Caps[i], 8, 8 + 23 * i, 150);
    *Vals[i] = ManPopText(this, InfoPnl, Names[i], "", 160, 8 + 23 * i, 82);
  }

  // The choice, manual-edit and force panels overlap at the same place; ShowChoice,
  // ManEditBtnClick and ForceBtnClick swap which one is shown.
  FixChoicePnl = Make<TPanel>(this, this, "FixChoicePnl", 270, 212, 250, 150);
  ManEditBtn = ManPopButton(this, FixChoicePnl, "ManEditBtn", "Manual Edit Pop Data", 25, 8, 200);
  ReduceBtn = ManPopButton(this, FixChoicePnl, "ReduceBtn", "Reduce Pop Amplitude", 25, 43, 200);
  ForceBtn = ManPopButton(this, FixChoicePnl, "ForceBtn", "Force Pop Data To A Value", 25, 78, 200);
  IgnoreBtn = ManPopButton(this, FixChoicePnl, "IgnoreBtn", "Ignore Pop and Continue", 25, 113, 200);

  ManFixPnl = Make<TPanel>(this, this, "ManFixPnl", 270, 212, 250, 190);
  ManPopText(this, ManFixPnl, "FixPopCurPosLbl", "Cursor Position:", 8, 10, 110);
  FixPopCurPosEdit = Make<TEdit>(this, ManFixPnl, "FixPopCurPosEdit", 124, 6, 110, 21);
  FixPopCurPosEdit->SetReadOnly(true);
  ManPopText(this, ManFixPnl, "FixStartLbl", "Start", 8, 36, 34);
  FixPopCurPosScrlBr = Make<TScrollBar>(this, ManFixPnl, "FixPopCurPosScrlBr", 44, 36, 160, 17);
  // The cursor scrollbar is 1-based; its maximum is set per pop when a manual edit starts.
  FixPopCurPosScrlBr->SetMin(1);
  ManPopText(this, ManFixPnl, "FixEndLbl", "End", 210, 36, 30);
  ManPopText(this, ManFixPnl, "FixPopValLbl", "Value at Cursor:", 8, 66, 110);
  FixPopValEdit = Make<TEdit>(this, ManFixPnl, "FixPopValEdit", 124, 62, 60, 21);
  FixPopValEdit->SetReadOnly(true);
  FixZeroBtn = ManPopButton(this, ManFixPnl, "FixZeroBtn", "Zero", 190, 60, 50);
  FixPopValTrkBr = Make<TTrackBar>(this, ManFixPnl, "FixPopValTrkBr", 8, 92, 234, 33);
  // The full signed 16-bit range, matching the int16 samples in Buf.
  FixPopValTrkBr->SetRange(-32768, 32767);
  FixPopValTrkBr->SetTickStyle(tsManual);  // one tick at 0, not one per value
  FixPopValTrkBr->SetTick(0);
  SaveBtn = ManPopButton(this, ManFixPnl, "SaveBtn", "Save Changes", 8, 150, 110);
  CancelChgBtn = ManPopButton(this, ManFixPnl, "CancelChgBtn", "Cancel Changes", 130, 150, 110);

  FrcValPnl = Make<TPanel>(this, this, "FrcValPnl", 270, 212, 250, 150);
  ManPopText(this, FrcValPnl, "FrcValLbl", "Force to Value:", 8, 12, 110);
  FrcValEdit = Make<TEdit>(this, FrcValPnl, "FrcValEdit", 124, 8, 60, 21);
  FrcValEdit->SetReadOnly(true);
  FrcValEdit->SetText("0");  // the slider's start; moving it to where it is reports nothing
  FrcZeroBtn = ManPopButton(this, FrcValPnl, "FrcZeroBtn", "Zero", 190, 6, 50);
  FrcValTrkBr = Make<TTrackBar>(this, FrcValPnl, "FrcValTrkBr", 8, 40, 234, 33);
  FrcValTrkBr->SetRange(-32768, 32767);
  FrcValTrkBr->SetTickStyle(tsManual);
  FrcValTrkBr->SetTick(0);
  ApplyBtn = ManPopButton(this, FrcValPnl, "ApplyBtn", "Apply New Value", 8, 110, 110);
  FrcCancelBtn = ManPopButton(this, FrcValPnl, "FrcCancelBtn", "Cancel Change", 130, 110, 110);

  // With Default and Cancel both set, Enter and Esc each close the dialog with mrOk.
  OKBtn = ManPopButton(this, this, "OKBtn", "Finished", 226, 404, 75);
  OKBtn->SetDefault(true);
  OKBtn->SetCancel(true);
  OKBtn->SetModalResult(mrOk);

  // Only the status panel and OK start visible; FormActivate hides OK while scanning.
  for (TControl* c : {static_cast<TControl*>(ShowPopPnl), static_cast<TControl*>(InfoPnl),
                      static_cast<TControl*>(FixChoicePnl), static_cast<TControl*>(ManFixPnl),
                      static_cast<TControl*>(FrcValPnl)})
    restore_ui::Off(c);
  // Help context 42 is put on each direct child of the form.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetHelpContext(42);

  OnActivate = [this](TObject* s) { FormActivate(s); };
  ManEditBtn->OnClick = [this](TObject* s) { ManEditBtnClick(s); };
  ReduceBtn->OnClick = [this](TObject* s) { ReduceBtnClick(s); };
  ForceBtn->OnClick = [this](TObject* s) { ForceBtnClick(s); };
  IgnoreBtn->OnClick = [this](TObject* s) { IgnoreBtnClick(s); };
  FixPopCurPosScrlBr->OnChange = [this](TObject* s) { FixPopCurPosScrlBrChange(s); };
  FixPopValTrkBr->OnChange = [this](TObject* s) { FixPopValTrkBrChange(s); };
  // Zero only moves the slider; the value edit and Buf follow through the slider's change handler.
  FixZeroBtn->OnClick = [this](TObject*) { FixPopValTrkBr->SetPosition(0); };
  SaveBtn->OnClick = [this](TObject* s) { SaveBtnClick(s); };
  CancelChgBtn->OnClick = [this](TObject* s) { CancelChgBtnClick(s); };
  FrcValTrkBr->OnChange = [this](TObject* s) { FrcValTrkBrChange(s); };
  FrcZeroBtn->OnClick = [this](TObject*) { FrcValTrkBr->SetPosition(0); };
  ApplyBtn->OnClick = [this](TObject* s) { ApplyBtnClick(s); };
  FrcCancelBtn->OnClick = [this](TObject* s) { FrcCancelBtnClick(s); };
}
