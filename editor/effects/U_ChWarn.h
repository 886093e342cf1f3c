// The warning shown before a 15-band preview of more than two channels: CONTINUE or ABORT,
// and a box that turns the warning off.
#pragma once
#include "Forms.h"
#include "StdCtrls.h"

class TChWarningDlg : public TForm {
 public:
  explicit TChWarningDlg(TComponent* Owner);

  TLabel* WarnLbl;
  TCheckBox* ShowWarnChkBx;
  TButton* OKBtn;
  TButton* CancelBtn;
};
