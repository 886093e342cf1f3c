// The automatic pop filter's worker: one detector pass per channel over the working stream,
// each pop found repaired in place.
#pragma once
#include "PopScan.h"
#include "RestoreWorker.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "WaveHeader.h"

class TAutoPopThread : public TRestoreWorker {
 public:
  // The progress window's sample number, message line, "Processing Sample:" caption,
  // pop-count caption and pop count.
  TAutoPopThread(TStaticText* xSmplTxt, TStaticText* xMsgTxt, TStaticText* xProcTxt, TStaticText* xPopCap,
                 TStaticText* xPopTxt);
  ~TAutoPopThread() override;

  TMemoryStream* thPopStream = nullptr;
  Integer thHdrSize = 44;
  Integer thBlockAlign = 2;
  Integer thReadType = 2;
  double thPopThreshHold = 4.0;
  Integer thOverCntThr = 6;
  Integer thPopMaxWidth = 20;
  Integer thPopMinWidth = 5;
  Integer thBandFail = 5;
  bool thModified = false;

 protected:
  void Execute() override;
  void UpdateStatus() override;

 private:
  Integer Pops = 0;
  String Msg;
  TStaticText* SmplTxt;
  TStaticText* MsgTxt;
  TStaticText* ProcTxt;
  TStaticText* PopCap;
  TStaticText* PopTxt;
};

// The detector's parameters from a worker's th fields, and its frames over the stream.
TPopParams PopParamsOf(double ThreshHold, Integer OverCntThr, Integer MaxWidth, Integer MinWidth,
                       Integer BandFail);
TPopFrames PopFramesOf(TMemoryStream* Stream, Integer HdrSize, Integer BlockAlign);
