// Asks for the value and the length of a run of identical frames to insert.
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"

class TInsDlg1 : public TForm {
 public:
  explicit TInsDlg1(TComponent* Owner);

  TPanel* ValPnl;
  TLabel* ValLbl;
  TEdit* ValEdit;
  TTrackBar* ValTrkBr;
  TStaticText* MnSTxt;
  TStaticText* ZSTxt;
  TStaticText* MxSTxt;
  TPanel* LenPnl;
  TRadioGroup* InsTmeGrp1;
  TLabel* InsLgthEditLabel1;
  TEdit* LenEdit;
  TStaticText* StaticText1;
  TButton* Button1;
  TButton* Button2;

  void ValTrkBrChange(TObject* Sender);
};
