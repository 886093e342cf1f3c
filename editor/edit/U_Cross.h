// Chooses the two channels of a crossfade or a swap.
#pragma once
#include "ChanListDlg.h"

class TCrossChanDlg : public TChanListDlg {
 public:
  TCrossChanDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  static TCrossChanDlg* CustCreate(TComponent* Owner, TInpChansArrPtr p, Integer n) {
    return new TCrossChanDlg(Owner, p, n);
  }
  TStaticText* ChSTxt;
  TButton* OKBtn;
  TButton* CancelBtn;
};
