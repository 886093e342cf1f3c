/*
 * Asks whether to edit individual samples (item 0, selected by default) or set the entire selected
 * range to one value (item 1); no handlers are attached, so the result is the group's item index
 * with the OK or Cancel modal result.
 */
#include "U_SelModOpt.h"

#include "EditDlgParts.h"

TSlctModOptnDlg::TSlctModOptnDlg(TComponent* Owner) : TForm(Owner) {
  editdlg::Dialog(this, "SlctModOptnDlg", "Select Modify Option...", 300, 132);
  SetHelpContext(32);
  SlctModOpGrpBx = editdlg::RadioGroup(this, this, "SlctModOpGrpBx", "Select What to Modify:", 8, 8, 284, 76,
                                       "Modify a Range of  or Individual Sample");
  SlctModOpGrpBx->Items()->Add("Individual Samples");
  SlctModOpGrpBx->Items()->Add("Entire Selected Range to One Value");
  SlctModOpGrpBx->SetItemIndex(0);
  OKBtn = editdlg::Button(this, this, "OKBtn", "OK", 66, 96, mrOk, "To Next Step");
  CancelBtn = editdlg::Button(this, this, "CancelBtn", "Cancel", 158, 96, mrCancel, "Cancel the Operation");
  for (TControl* c : std::initializer_list<TControl*>{SlctModOpGrpBx, OKBtn, CancelBtn})
    c->SetHelpContext(32);
  DoCreate();
}
