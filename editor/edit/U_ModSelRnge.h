// Sets a whole selected range to one value in chosen channels; for multichannel files the
// individual-sample tool also uses it as its channel chooser.
#pragma once
#include "CheckLst.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "StringList.h"
#include "WaveSpeakers.h"

class TModSelRngeDlg : public TForm {
 public:
  // Copies the caller's channel table at once when given; its channels fill the check list.
  TModSelRngeDlg(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  static TModSelRngeDlg* CustCreate(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan) {
    return new TModSelRngeDlg(Owner, xInpChansArrPtr, xNumChan);
  }
  ~TModSelRngeDlg() override;

  TPanel* ModRngPnl;
  TLabel* ModRngLbl;
  TEdit* ModRngEdit;
  TTrackBar* ValTrkBr;
  TStaticText* MnSTxt;
  TStaticText* ZSTxt;
  TStaticText* MxSTxt;
  TPanel* DualChPnl;
  TRadioGroup* ModRngChnGrpBx;
  TPanel* MultiChanPnl;
  TStaticText* ChSTxt1;
  TCheckListBox* MultiChChkLstBx;
  TButton* SelBtn;
  TButton* OKBtn;
  TButton* CancelBtn;

  void ValTrkBrChange(TObject* Sender);
  void SelBtnClick(TObject* Sender);

 private:
  TInpChansArr InpChansArr{};
  TStringList* InpStrLst = nullptr;
  Integer NumChan = 0;
  bool Ext = false;
};
