/*
 * Builds the "File Properties..." dialog entirely in code: eight labelled read-only edits, three
 * caption labels for the stream flags and a Close button. The owner fills every text after
 * construction and before ShowModal.
 */
#include "U_FileInfo.h"

TFilePropDlg1::TFilePropDlg1(TComponent* AOwner) : TForm(AOwner) {
  SetName("FilePropDlg1");
  SetCaption("File Properties...");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(372);
  SetClientHeight(300);
  // Index i pairs a label caption with its edit's name, and edits[i] with the member assigned
  // below, so these lists must stay in the same order.
  static const char* const kLabels[8] = {
      "Name:", "Size:", "Date:", "Attribute:", "Mp3 Type:", "Sample Rate:", "Bit Rate:", "Mode:"};
  static const char* const kEdits[8] = {"NmEdit1", "SzEdit1", "DtEdit1", "AttrEdit1",
                                        "MpEdit1", "SrEdit1", "BrEdit1", "MdEdit1"};
  TEdit* edits[8];
  for (int i = 0; i < 8; ++i) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    // Rows are 26 pixels apart, so the last edit ends at 12 + 7 * 26 + 22 = 216 and the flag
    // labels start below it at 222.
    l->SetBounds(12, 15 + i * 26, 80, 17);
    l->SetCaption(kLabels[i]);
    auto* e = new TEdit(this);
    e->SetName(kEdits[i]);
    e->SetParent(this);
    e->SetBounds(96, 12 + i * 26, 264, 22);
    e->SetReadOnly(true);
    edits[i] = e;
  }
  NmEdit1 = edits[0];
  SzEdit1 = edits[1];
  DtEdit1 = edits[2];
  AttrEdit1 = edits[3];
  MpEdit1 = edits[4];
  SrEdit1 = edits[5];
  BrEdit1 = edits[6];
  MdEdit1 = edits[7];
  TLabel** flags[3] = {&CwLbl1, &OrLbl1, &EpLbl1};
  static const char* const kFlagNames[3] = {"CwLbl1", "OrLbl1", "EpLbl1"};
  for (int i = 0; i < 3; ++i) {
    auto* l = new TLabel(this);
    l->SetName(kFlagNames[i]);
    l->SetParent(this);
    l->SetBounds(96, 222 + i * 18, 200, 17);
    *flags[i] = l;
  }
  CloseBtn1 = new TButton(this);
  CloseBtn1->SetName("CloseBtn1");
  CloseBtn1->SetParent(this);
  CloseBtn1->SetCaption("Close");
  // Default and Cancel together let both Enter and Esc close the dialog with mrOk.
  CloseBtn1->SetModalResult(mrOk);
  CloseBtn1->SetDefault(true);
  CloseBtn1->SetCancel(true);
  CloseBtn1->SetBounds(285, 262, 75, 25);
  DoCreate();
}
