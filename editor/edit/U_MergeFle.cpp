// Built in code: the name panel on top, the transition group, the fade group and the overlap
// group side by side, the buttons below.
#include "U_MergeFle.h"

#include "EditDlgParts.h"
#include "FileOpsMerge.h"
#include "SysUtils.h"

namespace {
// Sets name, parent and bounds on a control made with new and returns the same pointer, so each
// group box, check box and radio button here is built and placed in one assignment.
template <class C_>
C_* MfPlace(C_* C, TWinControl* Parent, const char* Name, int L, int T, int W, int H) {
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(L, T, W, H);
  return C;
}
}  // namespace

TMergeFileDlg::TMergeFileDlg(TComponent* Owner) : TForm(Owner) {
  editdlg::Dialog(this, "MergeFileDlg", "Merge Files...", 500, 262);
  SetHelpContext(63);
  MergeFlePnl1 = editdlg::Panel(this, this, "MergeFlePnl1", 8, 8, 484, 64);
  MergeFlePnl1->SetHint("File to be combined with currently open file");
  MergeFleLbl1 =
      editdlg::Label(this, MergeFlePnl1, "MergeFleLbl1", "Choose file to merge with current file:", 8, 6);
  MergeFleNmeEdit1 = editdlg::Edit(this, MergeFlePnl1, "MergeFleNmeEdit1", "", 0, 8, 28, 380, "");
  MergeFleBrwsBtn1 = editdlg::Button(this, MergeFlePnl1, "MergeFleBrwsBtn1", "Browse...", 398, 26, mrNone);
  MergTypeRadGrp1 = editdlg::RadioGroup(this, this, "MergTypeRadGrp1", " Choose Merge Transition: ", 8, 80,
                                        150, 130, "Choose to overlap or butt files together");
  // Item order matters: the transition handler treats index 1 as Overlap and any other index as
  // Abrupt, so inserting an item here shifts that meaning.
  MergTypeRadGrp1->Items()->Add("Abrupt");
  MergTypeRadGrp1->Items()->Add("Overlap");
  // Abrupt starts selected, which is why the fade and overlap controls are all disabled at the end
  // of this block.
  MergTypeRadGrp1->SetItemIndex(0);

  MergeFadeGrpBx1 = MfPlace(new TGroupBox(this), this, "MergeFadeGrpBx1", 164, 80, 170, 130);
  MergeFadeGrpBx1->SetCaption(" Select File Fading: ");
  MergeFadeGrpBx1->SetHint("Select what to fade ");
  FadeOutOrigChkBx1 = MfPlace(new TCheckBox(this), MergeFadeGrpBx1, "FadeOutOrigChkBx1", 10, 34, 156, 20);
  FadeOutOrigChkBx1->SetCaption("Fade Out Original File");
  FadeInMergChkBx1 = MfPlace(new TCheckBox(this), MergeFadeGrpBx1, "FadeInMergChkBx1", 10, 74, 156, 20);
  FadeInMergChkBx1->SetCaption("Fade In Merging File");

  OvrLapGrpBx1 = MfPlace(new TGroupBox(this), this, "OvrLapGrpBx1", 340, 80, 152, 130);
  OvrLapGrpBx1->SetCaption(" Enter File Overlap: ");
  OvrLapGrpBx1->SetHint("Enter the amount to overlap the two files");
  OvrLapEdit1 = editdlg::Edit(this, OvrLapGrpBx1, "OvrLapEdit1", "", 7, 12, 28, 110, "Enter Overlap");
  SelSmplOvrLpRadBtn1 = MfPlace(new TRadioButton(this), OvrLapGrpBx1, "SelSmplOvrLpRadBtn1", 12, 62, 120, 20);
  SelSmplOvrLpRadBtn1->SetCaption("Samples");
  // Each unit handler reads the overlap text in the other unit and converts it into its own, so
  // the text is always in the unit that is checked.
  SelSmplOvrLpRadBtn1->SetChecked(true);
  SelMSOvrLpRadBtn1 = MfPlace(new TRadioButton(this), OvrLapGrpBx1, "SelMSOvrLpRadBtn1", 12, 92, 120, 20);
  SelMSOvrLpRadBtn1->SetCaption("Milliseconds");
  // Same control list as in the transition handler; a control added to one list and not the other
  // would be enabled or disabled out of step with the Overlap choice.
  for (TControl* c :
       std::initializer_list<TControl*>{MergeFadeGrpBx1, FadeOutOrigChkBx1, FadeInMergChkBx1, OvrLapGrpBx1,
                                        OvrLapEdit1, SelSmplOvrLpRadBtn1, SelMSOvrLpRadBtn1})
    c->SetEnabled(false);

  MergeOpenDlg1 = new TOpenDialog(this);
  MergeOpenDlg1->SetDefaultExt("*.wav");
  MergeOpenDlg1->SetFilter("Wave Sound ( *.wav )|*.wav");
  OKBtn = editdlg::Button(this, this, "OKBtn", "OK", 162, 226, mrOk);
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 262, 226, mrCancel);

  OnActivate = [this](TObject* s) { FormActivate(s); };
  MergeFleBrwsBtn1->OnClick = [this](TObject* s) { MergeFleBrwsBtn1Click(s); };
  MergTypeRadGrp1->OnClick = [this](TObject* s) { MergTypeRadGrp1Click(s); };
  SelSmplOvrLpRadBtn1->OnClick = [this](TObject* s) { SelSmplOvrLpRadBtn1Click(s); };
  SelMSOvrLpRadBtn1->OnClick = [this](TObject* s) { SelMSOvrLpRadBtn1Click(s); };
  DoCreate();
}

// The dialog opens on whatever name is in the edit, and the edit is only overwritten when Execute
// reports a confirmed choice, so cancelling keeps the previous name.
void TMergeFileDlg::ChooseFile() {
  MergeOpenDlg1->SetFileName(MergeFleNmeEdit1->Text());
  if (MergeOpenDlg1->Execute()) MergeFleNmeEdit1->SetText(MergeOpenDlg1->FileName());
}

void TMergeFileDlg::FormActivate(TObject*) {
  // Only the first time: the dialog shown again after an error keeps what the user chose.
  if (InitSuccessful) return;
  ChooseFile();
  // Set even when the first browse was cancelled, so later activations never reopen the file
  // dialog by themselves; the Browse button remains the way back.
  InitSuccessful = true;
}

void TMergeFileDlg::MergeFleBrwsBtn1Click(TObject*) { ChooseFile(); }

// Going back to Abrupt clears both fade boxes as well as disabling them, so no fade choice stays
// set inside a disabled group; the overlap text is left as typed.
void TMergeFileDlg::MergTypeRadGrp1Click(TObject*) {
  const bool overlap = MergTypeRadGrp1->ItemIndex() == 1;
  if (!overlap) {
    FadeOutOrigChkBx1->SetChecked(false);
    FadeInMergChkBx1->SetChecked(false);
  }
  for (TControl* c :
       std::initializer_list<TControl*>{MergeFadeGrpBx1, FadeOutOrigChkBx1, FadeInMergChkBx1, OvrLapGrpBx1,
                                        OvrLapEdit1, SelSmplOvrLpRadBtn1, SelMSOvrLpRadBtn1})
    c->SetEnabled(overlap);
}

// Treats the current text as milliseconds and rewrites it as a frame count through
// fileops::MsToFrames at SampleRate, so SampleRate must be set before the unit is switched.
void TMergeFileDlg::SelSmplOvrLpRadBtn1Click(TObject*) {
  Integer v = 0;
  if (!TryStrToInt(OvrLapEdit1->Text(), v)) {
    MessageDlg("Overlap Sample Requires Numeric Input!", mtError, {mbOK}, 0);
    // The fallback is SampleRate frames, the same span as the 1000 that the millisecond handler
    // falls back to.
    OvrLapEdit1->SetText(IntToStr(static_cast<Int64>(SampleRate)));
    return;
  }
  OvrLapEdit1->SetText(
      IntToStr(static_cast<Int64>(fileops::MsToFrames(static_cast<std::uint32_t>(v), SampleRate))));
}

// Mirror of the samples handler: treats the text as a frame count and rewrites it in milliseconds
// through fileops::FramesToMs.
void TMergeFileDlg::SelMSOvrLpRadBtn1Click(TObject*) {
  Integer v = 0;
  if (!TryStrToInt(OvrLapEdit1->Text(), v)) {
    MessageDlg("Overlap Millisecs Requires Numeric Input!", mtError, {mbOK}, 0);
    OvrLapEdit1->SetText("1000");
    return;
  }
  OvrLapEdit1->SetText(
      IntToStr(static_cast<Int64>(fileops::FramesToMs(static_cast<std::uint32_t>(v), SampleRate))));
}
