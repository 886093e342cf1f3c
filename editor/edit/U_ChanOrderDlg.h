// The form that assigns a speaker to each file to combine: eighteen rows of a path and a
// list of the speaker names; rows 3 to 18 show as needed. Form only: the launcher reads it.
#pragma once
#include <array>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "WaveHeader.h"

class TChanOrderDlg : public TForm {
 public:
  explicit TChanOrderDlg(TComponent* Owner);

  TPanel* CombChanPnl;
  TStaticText* STxt1;
  TStaticText* STxt2;
  // Edit1..Edit18 and LstBx1..LstBx18: row k is index k - 1.
  std::array<TEdit*, kMaxExtChannels> Edit{};
  std::array<TListBox*, kMaxExtChannels> LstBx{};
  TPanel* ForcPnl;
  TCheckBox* FrcChkBx;
  TButton* OKBtn;
  TButton* CancelBtn;
};
