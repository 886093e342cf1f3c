// The drive information dialog: the capabilities page 0x2A of the active drive, one text per
// capability shown only when the drive has it, the loading mechanism and four figures.
#pragma once
#include <vector>

#include "CdTypes.h"
#include "Forms.h"
#include "StdCtrls.h"

class TShow2ADlg : public TForm {
 public:
  TShow2ADlg(TComponent* Owner, const TExtCDParams& Params);

  std::vector<TStaticText*> CapTxts;  // in the order of the page's fields
  TStaticText* LoadMechTxt;
  TStaticText* MaxSpdTxt;
  TStaticText* VolLvlTxt;
  TStaticText* BuffSzTxt;
  TStaticText* CurSpdTxt;
  TButton* OKBtn;
};
