// The spectrum analyzer's parameter dialog: FFT size and one or two channels. The mixer uses
// it as its channel chooser too: every caller arranges the panels, shows it and reads the
// choices itself; the dialog validates nothing.
#pragma once
#include <vector>

#include "CheckLst.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "StringList.h"
#include "WaveSpeakers.h"

class TSpecDlg1 : public TForm {
 public:
  // With a table: copies it and lists the names of the non-empty entries among its first
  // eight, none ticked. Without one (nullptr): the check list stays empty.
  TSpecDlg1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  ~TSpecDlg1() override;

  TPanel* FFTPnl;
  TRadioGroup* FFTSzeRadGrp1;
  TPanel* MultiChanPnl;
  TStaticText* ChSTxt1;
  TCheckListBox* MultiChChkLstBx;
  TPanel* DualChPnl;
  TRadioGroup* ChnGrpBx;
  TButton* OKBtn;
  TButton* CancelBtn;

 private:
  TInpChansArr InpChansArr{};
  TStringList* InpStrLst = nullptr;
  Integer NumChan = 0;
  bool Ext = false;
  void BuildForm();
};

// The indexes of the ticked items of a channel check list, in order.
std::vector<int> TickedChannels(const TCheckListBox* List);
