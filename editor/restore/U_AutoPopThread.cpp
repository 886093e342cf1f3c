/*
 * Runs the automatic pop filter on a worker thread. Execute builds the detector from the th fields
 * over the stream's memory, repairs each reported pop in place and counts it. UpdateStatus copies
 * the count and message into the progress window.
 */
#include "U_AutoPopThread.h"

#include "SysUtils.h"

TPopParams PopParamsOf(double ThreshHold, Integer OverCntThr, Integer MaxWidth, Integer MinWidth,
                       Integer BandFail) {
  TPopParams p;
  p.ThreshHold = ThreshHold;
  p.OverCntThr = OverCntThr;
  p.MaxWidth = MaxWidth;
  p.MinWidth = MinWidth;
  p.BandFail = BandFail;
  return p;
}

TPopFrames PopFramesOf(TMemoryStream* Stream, Integer HdrSize, Integer BlockAlign) {
  TPopFrames f;
  f.Data = static_cast<std::uint8_t*>(Stream->Memory());
  f.Size = Stream->Size();
  f.HdrSize = HdrSize;
  f.BlockAlign = BlockAlign;
  return f;
}

TAutoPopThread::TAutoPopThread(TStaticText* xSmplTxt, TStaticText* xMsgTxt, TStaticText* xProcTxt,
                               TStaticText* xPopCap, TStaticText* xPopTxt)
    : SmplTxt(xSmplTxt), MsgTxt(xMsgTxt), ProcTxt(xProcTxt), PopCap(xPopCap), PopTxt(xPopTxt) {}

// Waits for Execute to end before the members its callbacks use are destroyed.
TAutoPopThread::~TAutoPopThread() { WaitForRun(); }

void TAutoPopThread::Execute() {
  thModified = false;
  Pops = 0;
  const TPopFrames f = PopFramesOf(thPopStream, thHdrSize, thBlockAlign);
  TPopScanner Scan(PopParamsOf(thPopThreshHold, thOverCntThr, thPopMaxWidth, thPopMinWidth, thBandFail), f,
                   thReadType == S16);
  Scan.Threads = 0;  // all cores; the callbacks still come on this thread, in order
  Scan.OnPass = [this](int Chan) {
    Msg = Chan == 0 ? "Reading Left Channel.." : "Reading Right Channel..";
    Report(0);
  };
  // f is captured by reference; it lives until Execute returns, which is after Scan.Run has
  // finished.
  Scan.OnPop = [this, &f](std::uint32_t PopStart, std::uint32_t PopEnd, int Chan) {
    thModified = true;
    RepairPop(f, PopStart, PopEnd, Chan);
    ++Pops;
  };
  Scan.OnProgress = [this](std::int32_t Count) {
    Report(Count);
    // Hands the escape-key state back to the scanner after each progress report.
    return WorkerEscPressed();
  };
  thPopStream->SetPosition(Scan.Run());
}

void TAutoPopThread::UpdateStatus() {
  SmplTxt->SetCaption(IntToStr(Smp));
  // An empty Msg leaves the previous caption in place.
  if (!Msg.empty()) MsgTxt->SetCaption(Msg);
  MsgTxt->Repaint();
  ProcTxt->Repaint();
  PopCap->Repaint();
  PopTxt->SetCaption(IntToStr(Pops));
  SmplTxt->Repaint();
  PopTxt->Repaint();
}
