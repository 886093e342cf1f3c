// Chooses the channels that Force to Silence writes.
#pragma once
#include "ChanListDlg.h"

// ForcToSilence1Click shows either the stereo group or the multichannel list, never both, and
// resizes the form for the list.
class TFrcSilDlg : public TChanListDlg {
 public:
  TFrcSilDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  static TFrcSilDlg* CustCreate(TComponent* Owner, TInpChansArrPtr p, Integer n) {
    return new TFrcSilDlg(Owner, p, n);
  }
  TPanel* DualChPnl;
  TRadioGroup* PCMChnGrpBx;
  // Sits on MultiChanPnl and only clears the checks.
  TButton* SelBtn;
  TButton* OkBtn;
  TButton* CancelBtn;
  void SelBtnClick(TObject* Sender);
};
