// Asks which modify tool to use when a range is selected. Form only.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TSlctModOptnDlg : public TForm {
 public:
  explicit TSlctModOptnDlg(TComponent* Owner);
  TRadioGroup* SlctModOpGrpBx;
  TButton* OKBtn;
  TButton* CancelBtn;
};
