// The progress window shown modeless around a sample loop: three status texts and a
// clip indicator with a count for each of the left and right channels. No logic of its
// own: the operation that uses it fills it, shows it and frees it.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"

class TWaitDlg1 : public TForm {
 public:
  explicit TWaitDlg1(TComponent* Owner);

  TPanel* WaitStatPnl1;
  TStaticText* WaitText1;
  TStaticText* WaitText2;
  TStaticText* WaitText3;
  TPanel* ClipPnl1;
  TShape* LClipInd1;
  TShape* RClipInd1;
  TStaticText* LClipStatTxt1;
  TStaticText* LClipSmplStatTxt1;
  TStaticText* RClipStatTxt1;
  TStaticText* RClipSmplStatTxt1;
  TStaticText* LClipCntStatTxt1;
  TStaticText* RClipCntStatTxt1;
};
