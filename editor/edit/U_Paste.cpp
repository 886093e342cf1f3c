// Built in code: the method group on the left, the source and output groups beside it, the
// buttons below (the caller moves them when a group lists channel names).
#include "U_Paste.h"

#include "EditDlgParts.h"

// All three groups start disabled and the source and output groups start empty; UpdPaste, run on
// each activation, enables them per layout pair.
TPasteDlg1::TPasteDlg1(TComponent* Owner) : TForm(Owner) {
  editdlg::Dialog(this, "PasteDlg1", "Enter Paste Parameters...", 560, 232);
  SetHelpContext(27);
  InsOvrRadGrp1 = editdlg::RadioGroup(this, this, "InsOvrRadGrp1", "Choose a method:", 8, 8, 160, 80,
                                      "Choose Insert or Overwrite");
  InsOvrRadGrp1->Items()->Add("Overwrite Samples");
  InsOvrRadGrp1->Items()->Add("Insert Samples");
  InsOvrRadGrp1->SetItemIndex(0);
  SrcRadGrp1 = editdlg::RadioGroup(this, this, "SrcRadGrp1", " Choose SOURCE channel: ", 176, 8, 184, 150,
                                   "Choose a source channel");
  OutRadGrp1 = editdlg::RadioGroup(this, this, "OutRadGrp1", " Choose OUTPUT channel: ", 368, 8, 184, 150,
                                   "Choose a channel to modify");
  for (TRadioGroup* g : {InsOvrRadGrp1, SrcRadGrp1, OutRadGrp1}) {
    g->SetHelpContext(27);
    g->SetShowHint(true);
    editdlg::ShowEnable(g, false);
  }
  OKBtn = editdlg::Button(this, this, "OKBtn", "OK", 196, 180, mrOk);
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 288, 180, mrCancel);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  InsOvrRadGrp1->OnClick = [this](TObject* s) { InsOvrRadGrp1Click(s); };
  SrcRadGrp1->OnClick = [this](TObject* s) { SrcRadGrp1Click(s); };
  DoCreate();
}

void TPasteDlg1::FormActivate(TObject*) { UpdPaste(); }
void TPasteDlg1::InsOvrRadGrp1Click(TObject*) { UpdPaste(); }

void TPasteDlg1::SrcRadGrp1Click(TObject*) {
  // With OutMatchSrc on, the output choice tracks the source choice as the user clicks.
  if (OutMatchSrc) OutRadGrp1->SetItemIndex(SrcRadGrp1->ItemIndex());
}

// Clears OutMatchSrc, then sets the groups by the (SrcReadType, DstReadType) pair and the method;
// a pair with no branch leaves the groups as they were. For example 4 and 4 with Overwrite enables
// the source group, selects its last item and makes the disabled output group follow it; Insert
// also disables the source group.
void TPasteDlg1::UpdPaste() {
  OutMatchSrc = false;
  const bool insert = InsOvrRadGrp1->ItemIndex() == 1;
  const int s = SrcReadType, d = DstReadType;
  const int lastSrc = SrcRadGrp1->Items()->Count() - 1;
  const int lastOut = OutRadGrp1->Items()->Count() - 1;
  if (s == 0 && d == 1) {
    OutRadGrp1->SetEnabled(!insert);
    // Index 2 is the third item the caller added, so the groups need at least three items for
    // these branches.
    OutRadGrp1->SetItemIndex(2);
  } else if ((s == 1 && d == 1) || (s == 3 && d == 3)) {
    SrcRadGrp1->SetEnabled(!insert);
    OutMatchSrc = !insert;
    SrcRadGrp1->SetItemIndex(2);
    OutRadGrp1->SetEnabled(false);
    OutRadGrp1->SetItemIndex(2);
  } else if (s == 2 && d == 3) {
    SrcRadGrp1->SetEnabled(false);
    SrcRadGrp1->SetItemIndex(0);
    OutRadGrp1->SetEnabled(!insert);
    OutRadGrp1->SetItemIndex(2);
  } else if (s == 2 && d == 4) {
    SrcRadGrp1->SetEnabled(false);
    SrcRadGrp1->SetItemIndex(0);
    OutRadGrp1->SetEnabled(!insert);
    OutRadGrp1->SetItemIndex(insert ? lastOut : 0);
  } else if (s == 3 && d == 4) {
    if (!insert) {  // overwrite only; Insert is refused when the command runs
      SrcRadGrp1->SetEnabled(true);
      SrcRadGrp1->SetItemIndex(0);
      OutRadGrp1->SetEnabled(true);
      OutRadGrp1->SetItemIndex(0);
    }
  } else if (s == 4 && d == 3) {
    SrcRadGrp1->SetEnabled(true);
    SrcRadGrp1->SetItemIndex(0);
    OutRadGrp1->SetEnabled(!insert);
    OutRadGrp1->SetItemIndex(2);
  } else if ((s == 4 && d == 4) || (s == 5 && d == 5)) {
    OutMatchSrc = true;
    SrcRadGrp1->SetEnabled(!insert);
    SrcRadGrp1->SetItemIndex(lastSrc);
    OutRadGrp1->SetEnabled(false);
  }
  // Final sync for branches that turn OutMatchSrc on, so the output index equals the source index
  // after every such call.
  if (OutMatchSrc) OutRadGrp1->SetItemIndex(SrcRadGrp1->ItemIndex());
}
