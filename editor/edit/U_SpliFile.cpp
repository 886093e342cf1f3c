// Built in code: the split-point group on top, the two names with their Browse buttons, the
// buttons below.
#include "U_SpliFile.h"

#include "EditDlgParts.h"

// The split choices use index 0 for the CD sector boundary and index 1 for the cursor position,
// which starts selected.
TSplitFileDlg1::TSplitFileDlg1(TComponent* Owner) : TForm(Owner) {
  editdlg::Dialog(this, "SplitFileDlg1", "Split the file options: ", 470, 250);
  SetHelpContext(62);
  SplitTypeRadioGrp1 = editdlg::RadioGroup(
      this, this, "SplitTypeRadioGrp1", " Choose Where To Split Original File: ", 8, 8, 454, 66,
      "Choose where to split the current file: (PCM, 44.1 khz,16Bit, Stereo ONLY)");
  SplitTypeRadioGrp1->Items()->Add("At Nearest CD Sector Boundary (PCM, 44.1khz, 16bit, Stereo ONLY)");
  SplitTypeRadioGrp1->Items()->Add("At Current Cursor Position");
  SplitTypeRadioGrp1->SetItemIndex(1);
  Part1Lbl1 = editdlg::Label(this, this, "Part1Lbl1", "File Name for 1st Part:", 8, 86);
  Part1Edit1 =
      editdlg::Edit(this, this, "Part1Edit1", "", 0, 8, 104, 370, "Select a name for the first part");
  ChgPrt1NmeBtn1 = editdlg::Button(this, this, "ChgPrt1NmeBtn1", "Browse", 386, 102, mrNone);
  Part2Lbl1 = editdlg::Label(this, this, "Part2Lbl1", "File Name for 2nd Part:", 8, 138);
  Part2Edit1 =
      editdlg::Edit(this, this, "Part2Edit1", "", 0, 8, 156, 370, "Select a name for the second part");
  ChgPrt2NmeBtn1 = editdlg::Button(this, this, "ChgPrt2NmeBtn1", "Browse", 386, 154, mrNone);
  // One save dialog serves both Browse buttons; BrowseInto reloads it with the target edit's name
  // each time, so one part's name never carries into the other.
  SplitSavDlg1 = new TSaveDialog(this);
  SplitSavDlg1->SetDefaultExt(".wav");
  SplitSavDlg1->SetFilter("Wave Sound (*.wav)|*.wav");
  OKBtn = editdlg::Button(this, this, "OKBtn", "OK", 150, 212, mrOk);
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 245, 212, mrCancel);
  ChgPrt1NmeBtn1->OnClick = [this](TObject* s) { ChgPrt1NmeBtn1Click(s); };
  ChgPrt2NmeBtn1->OnClick = [this](TObject* s) { ChgPrt2NmeBtn1Click(s); };
  DoCreate();
}

// Opens on the edit's current name and writes back only when Execute confirms, so cancelling keeps
// whatever was typed.
void TSplitFileDlg1::BrowseInto(TEdit* Edit) {
  SplitSavDlg1->SetFileName(Edit->Text());
  if (SplitSavDlg1->Execute()) Edit->SetText(SplitSavDlg1->FileName());
}

void TSplitFileDlg1::ChgPrt1NmeBtn1Click(TObject*) { BrowseInto(Part1Edit1); }
void TSplitFileDlg1::ChgPrt2NmeBtn1Click(TObject*) { BrowseInto(Part2Edit1); }
