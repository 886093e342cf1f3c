// The output's expansion dialog: a number of samples or milliseconds to append.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TExpDlg : public TForm {
 public:
  explicit TExpDlg(TComponent* Owner);

  TStaticText* ExpSTxt1;
  TEdit* ExpEdit1;
  TRadioGroup* TimeRGrp1;
  TButton* OKBtn;
  TButton* CancelBtn;

  Integer SRate = 44100;  // the output's sample rate, set by the user of the dialog

  void TimeRGrp1Click(TObject* Sender);

 private:
  int FShownUnit = 0;  // the unit the edit's number is in
};
