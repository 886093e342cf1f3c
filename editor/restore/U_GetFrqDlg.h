// The frequency query's parameter dialog: FFT size, the bin as a frequency, and the channel
// (Left, Right, Both) or, for an EXTENSIBLE file, one or two ticked channels.
#pragma once
#include "CheckLst.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "StringList.h"
#include "WaveSpeakers.h"

class TGetFreqDlg1 : public TForm {
 public:
  TGetFreqDlg1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  ~TGetFreqDlg1() override;

  TRadioGroup* FFTSzRadGrp1;
  TLabel* FrqLbl1;
  TEdit* FrqEdit1;
  TScrollBar* FrqScrlBr1;
  TPanel* DualChPnl;
  TRadioGroup* ChnGrpBx;
  TPanel* MultiChanPnl;
  TStaticText* ChSTxt1;
  TCheckListBox* MultiChChkLstBx;
  TButton* OKBtn;
  TButton* CancelBtn;

  float gFreqStep = 0.0f;
  Cardinal gSampleRate = 44100;

  void FrqScrlBr1Change(TObject* Sender);
  void FFTSzRadGrp1Click(TObject* Sender);
  // The FFT length of the size item: 512, 256, 128 or 64.
  int FftLength() const;

 private:
  float fFreq = 0.0f;
  TInpChansArr fInpChansArr{};
  Integer fNumChan = 0;
  bool fExt = false;
  Cardinal fTmpSR = 0;
  void BuildForm();
};

// The result: the frequency and one or two magnitudes.
class TShowFreqDlg : public TForm {
 public:
  explicit TShowFreqDlg(TComponent* Owner);
  ~TShowFreqDlg() override;
  TStaticText* StaticText1;
  TStaticText* StaticText2;
  TStaticText* LMagStatTxt;
  TStaticText* StaticText3;
  TStaticText* RMagStatTxt;
  TButton* OKBtn;
};
