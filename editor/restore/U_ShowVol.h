// The volume statistics window: per channel the peak and average magnitude of the selection
// and the samples at full scale, filled by its worker TShowVolThread at the first activation.
#pragma once
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "RestoreWorker.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "VolStats.h"
#include "WaveSpeakers.h"

class TShowVolThread : public TRestoreWorker {
 public:
  // The progress text and, per channel, the average, peak and count texts and the indicator.
  TShowVolThread(TStaticText* xPrgSTxt, TStaticText* const (&xAvSTxt)[8], TStaticText* const (&xPkSTxt)[8],
                 TStaticText* const (&xMaxSTxt)[8], TShape* const (&xIndSh)[8]);
  ~TShowVolThread() override;

  TMemoryStream* thInpStream = nullptr;
  Integer thReadType = 0;
  Integer thBlockAlign = 0;
  Cardinal thFrom = 0;
  Cardinal thSelSize = 0;
  Word thNumChans = 0;

 protected:
  void Execute() override;
  void UpdateStatus() override;

 private:
  TVolStats Stats;
  bool Done = false;
  TStaticText* Prg;
  TStaticText* ChAvSTxt[8];
  TStaticText* ChPkSTxt[8];
  TStaticText* ChMaxSTxt[8];
  TShape* ChIndSh[8];
};

class TShowVol1 : public TForm {
 public:
  TShowVol1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan);
  ~TShowVol1() override;

  TPanel* ChOutPnl;
  TStaticText* ChnSTxt;
  TStaticText* AvgSTxt;
  TStaticText* PkSTxt;
  TStaticText* MaxSTxt;
  TStaticText* ChSTxt[8];       // Ch1STxt .. Ch8STxt
  TStaticText* ChAvValSTxt[8];  // Ch1AvValSTxt ..
  TStaticText* ChPkValSTxt[8];
  TShape* ChIndSh[8];
  TStaticText* ChNumMaxSTxt[8];
  TStaticText* PrgSTxt;
  TButton* OkBtn;

  TMemoryStream* InpStream = nullptr;
  Cardinal From = 0;
  Cardinal SelSize = 0;
  Integer BlockAlign = 0;
  Integer IntRdType = 0;
  Word NumChans = 0;

  void FormActivate(TObject* Sender);

 private:
  bool InitSuccessful = false;
  TInp8ChansArr InpChansArr{};
  Integer NumChan = 0;
  TShowVolThread* Worker = nullptr;
  void BuildForm();
  void ShowRow(int k, const String& Name);
};
