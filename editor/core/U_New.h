// The "New File" dialog of a recording: the format (PCM, or EXTENSIBLE with its own rates,
// widths and channel counts) and an optional length limit in samples, milliseconds or bytes.
// The main window reads the choices back after OK and checks the limit itself.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TNewFleDlg1 : public TForm {
 public:
  explicit TNewFleDlg1(TComponent* Owner);

  TButton* Button1;
  TButton* Button2;
  TGroupBox* FrmtGrpBox1;
  TPanel* PCMPnl;
  TRadioGroup* PCMSRGrp;
  TRadioGroup* PCMBitsGrp;
  TRadioGroup* PCMChnGrp;
  TPanel* EXTPnl;
  TRadioGroup* EXTSRGrp;
  TRadioGroup* EXTBitsGrp;
  TRadioGroup* EXTChnGrp;
  TCheckBox* ExtChkBx;
  TPanel* LimitPnl;
  TRadioGroup* LimitRGrp;
  TEdit* LimitEdit;
  TStaticText* LimitSTxt;
  TStaticText* LmtSTxt2;
  TCheckBox* LimitChkBox;

  void ExtChkBxClick(TObject* Sender);
  void LimitChkBoxClick(TObject* Sender);
  void LimitRGrpClick(TObject* Sender);
};

// The choices' values: the rates of the two rate groups, by item index.
inline constexpr Cardinal kNewPcmRates[8] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100};
inline constexpr Cardinal kNewExtRates[3] = {44100, 48000, 96000};
