// The fade mode, the channels and the reduction of Fade In / Out.
#pragma once
#include "ChanListDlg.h"

class TFade1 : public TChanListDlg {
 public:
  TFade1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  static TFade1* CustCreate(TComponent* Owner, TInpChansArrPtr p, Integer n) {
    return new TFade1(Owner, p, n);
  }
  TPanel* ModePnl;
  // Index 0 is Fade Out and index 1 is Fade In; the command sets the job's FadeIn only for index
  // 1.
  TRadioGroup* ModeRGrp;
  TPanel* DualChPnl;
  // The command turns the chosen index into a channel set as index plus one.
  TRadioGroup* PCMChnGrpBx;
  TButton* SelBtn;
  TPanel* ReductPnl;
  TLabel* ReductLbl;
  // The command reads this text, not the bar, as the reduction.
  TEdit* ReductValEdit;
  TTrackBar* ReductValTrkBr;
  TStaticText* MnSTxt;
  TStaticText* ZSTxt;
  TStaticText* MxSTxt;
  TButton* OkBtn;
  TButton* CancelBtn;
  void SelBtnClick(TObject* Sender);
  void ReductValTrkBrChange(TObject* Sender);
};
