// The merge dialog: the file to merge (its open dialog comes up on the first activation),
// the transition, the fades and the overlap with its unit.
#pragma once
#include <cstdint>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TMergeFileDlg : public TForm {
 public:
  explicit TMergeFileDlg(TComponent* Owner);

  TPanel* MergeFlePnl1;
  TLabel* MergeFleLbl1;
  TEdit* MergeFleNmeEdit1;
  TButton* MergeFleBrwsBtn1;
  TRadioGroup* MergTypeRadGrp1;
  TGroupBox* MergeFadeGrpBx1;
  TCheckBox* FadeOutOrigChkBx1;
  TCheckBox* FadeInMergChkBx1;
  TGroupBox* OvrLapGrpBx1;
  TEdit* OvrLapEdit1;
  TRadioButton* SelSmplOvrLpRadBtn1;
  TRadioButton* SelMSOvrLpRadBtn1;
  TOpenDialog* MergeOpenDlg1;
  TButton* OKBtn;
  TButton* CancelBtn;

  std::uint32_t SampleRate = 0;
  bool InitSuccessful = false;

  void FormActivate(TObject* Sender);
  void MergeFleBrwsBtn1Click(TObject* Sender);
  void MergTypeRadGrp1Click(TObject* Sender);
  void SelSmplOvrLpRadBtn1Click(TObject* Sender);
  void SelMSOvrLpRadBtn1Click(TObject* Sender);

 private:
  void ChooseFile();
};
