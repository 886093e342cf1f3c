// The track split's options: the minimum silence length (milliseconds or samples), the
// threshold (edit and track bar by sample width) and the presets.
#pragma once
#include <cstdint>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "WaveHeader.h"

class TSplitTrakDlg : public TForm {
 public:
  explicit TSplitTrakDlg(TComponent* Owner);

  TPanel* SilTimePnl;
  TRadioGroup* SilTimeRGrp;
  TEdit* SilTimeEdit;
  TStaticText* STxt1;
  TStaticText* SilTimeSTxt;
  TPanel* SilPrstPnl;
  TRadioGroup* SilPrstRGrp;
  TPanel* SilThValPnl;
  TLabel* SilThValLbl;
  TEdit* SilThValEdit;
  TTrackBar* SilThValTrkBr;
  TStaticText* ZSTxt;
  TStaticText* MnSTxt;
  TStaticText* MxSTxt;
  TButton* OKBtn;
  TButton* CancelBtn;

  std::uint32_t SampleRate = 44100;
  std::uint16_t BitsSample = 16;
  std::uint16_t RdType = M16;
  bool InitSuccessful = false;

  void FormActivate(TObject* Sender);
  void SilThValTrkBrChange(TObject* Sender);
  void SilTimeRGrpClick(TObject* Sender);
  void SilPrstRGrpClick(TObject* Sender);

 private:
  TReadType ReadType = M16;
  void SetThreshold(int Value);
};
