// The hiss filter window. Marking stage: the waveform of each channel, up to three noise-only
// segments per channel marked with the mouse and played back. Print stage: the noise print
// and threshold per channel, the FFT size, attenuation and threshold; "Apply Filter" runs the
// apply worker over the whole file into tmpStream.
#pragma once
#include <memory>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "HissGate.h"
#include "HissMarking.h"
#include "Menus.h"
#include "RestoreWorker.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "WaveHeader.h"
#include "WaveOutQueue.h"

struct THissWavFileHdr {
  Integer HdrSize = 44, FormatTag = 1, NumChannels = 1, SampleRate = 44100, AvgBytes = 88200, BlockAlign = 2,
          BitsSample = 16;
};

class THissApplyThread : public TRestoreWorker {
 public:
  THissApplyThread(TStaticText* xPrgSTxt, TStaticText* xSTxt2);
  ~THissApplyThread() override;

  TMemoryStream* thInpStream = nullptr;
  TMemoryStream* thTmpStream = nullptr;
  Integer thHlfFFTLngth = 1024;
  Integer thFFTLngth = 2048;
  double thAttnLvl = 1.0;
  Integer thBlockAlign = 2;
  Integer thHdrSize = 44;
  Integer thReadType = 2;
  const double* thLThrsh = nullptr;
  const double* thRThrsh = nullptr;
  Integer thError = 0;  // 0 done, 1 no memory for its arrays, 2 stopped with Esc

 protected:
  void Execute() override;
  void UpdateStatus() override;

 private:
  TStaticText* ST;
  TStaticText* ST2;
};

class THissFlter : public TWaveOutFields, public TForm {
 public:
  explicit THissFlter(TComponent* Owner);
  ~THissFlter() override;
  void WndProc(TMessage& Message) override;

  TPanel* LHissPnl1;
  TPaintBox* LHissPntBx1;
  TPanel* RHissPnl1;
  TPaintBox* RHissPntBx1;
  TPopupMenu* HissPopMnu1;
  TMenuItem* PlaySeg1;
  TMenuItem* PlaySeg2;
  TMenuItem* PlaySeg3;
  TMenuItem* StopPlay;
  TStaticText* LTimeSTxt1;
  TStaticText* RTimeSTxt1;
  TStaticText* ClkDrgSTxt1;
  TStaticText* HlpSTxt1;
  TCheckBox* LockChkBx1;
  TButton* OKBtn;
  TButton* CancelBtn;
  TScrollBar* HissScrlBr1;
  TStaticText* TraceSTxt1;
  TStaticText* TraceSTxt2;
  TRadioGroup* FFTSzRGrp1;
  TButton* AppBtn1;
  TPanel* HissCntrlPnl1;
  TTrackBar* AttenTrkBr1;
  TTrackBar* ThrshLvlTrkBr1;
  TStaticText* AttnSTxt1;
  TStaticText* ThrshSTxt1;

  TMemoryStream* InpStream = nullptr;
  THissWavFileHdr InpHdr;
  Integer IntRdType = 2;
  bool HissError = false;
  TMemoryStream* tmpStream = nullptr;

  void FormActivate(TObject* Sender);
  void InitHissView();
  void BuildHissWaveImage();
  void PaintBoxPaint(int Chan);
  void PaintBoxMouseDown(int Chan, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBoxMouseMove(int Chan, TShiftState Shift, int X, int Y);
  void PaintBoxMouseUp(int Chan, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LHissPntBx1ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);
  void RHissPntBx1ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);
  void PlaySegClick(int Seg);
  void StopPlayClick(TObject* Sender);
  void LockChkBx1Click(TObject* Sender);
  void HissScrlBr1Change(TObject* Sender);
  void FFTSzRGrp1Click(TObject* Sender);
  void AttenTrkBr1Change(TObject* Sender);
  void ThrshLvlTrkBr1Change(TObject* Sender);
  void OKBtnClick(TObject* Sender);
  void AppBtn1Click(TObject* Sender);
  bool BuildNoisePrint();
  void CalcThreshold();

  // Marking and print state (read by tests).
  THissMarking Marks;
  bool DrawWaveForm = false, DrawFFT = false, Playing = false, PreInit = false;
  Integer FFTLngth = 2048, HlfFFTLngth = 1024;
  float ThreshLvl = 1.0f;
  std::vector<double> HissPrntL, HissPrntR, LThrsh, RThrsh;
  double HissMaxL = 0.0, HissMaxR = 0.0;
  Cardinal StopPoint = 0;

 private:
  bool InitSuccessful = false;
  std::vector<std::int16_t> ChnImgArray[2];
  THissSegments PrintSeg[2];  // byte offsets, from "Create Noise Print" on
  bool FSettingSize = false;
  bool FNoMemory = false;  // the last print failed for lack of memory (its message shown)
  std::unique_ptr<TWaveOutQueue> FQueue;
  void BuildForm();
  void LayoutMarking();
  void LayoutPrint();
  bool OpenSegmentOutput();
  void CloseSegmentOutput();
  void ShowPlayItems(bool Left);
  void PlayingEnded();
  TPaintBox* Box(int Chan) const { return Chan == 0 ? LHissPntBx1 : RHissPntBx1; }
};
