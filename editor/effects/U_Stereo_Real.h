// Stereolize: a mono 16-bit 44,100 Hz file becomes a stereo file with equal channels through
// the stereolize bank (TStThread, once over the whole file per attenuation), then optionally
// the cross-fed stereo expansion (TExpThread), previewed chunk by chunk on the effect frame's
// PCM routes (0 and 1) over the converted stream and run once over it on Apply.
#pragma once
#include <memory>

#include "EffectDialog.h"
#include "Sliders.h"
#include "WorkerThread.h"

// What the two stereolize workers share: the status on the dialog's progress text and its
// left and right counts and indicators.
class TStereoWorker : public TWorkerThread {
 protected:
  TStereoWorker(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TShape* xCh1CI,
                TShape* xCh2CI);
  // A progress point: the counts and red flags shown, then Smp := Count and the status.
  void Report(Cardinal Ch1Count, Cardinal Ch2Count, bool Ch1Red, bool Ch2Red, Integer Count);
  TWorkerStatus StereoStatusShown(bool DoPrev, const char* Prefix) const;

 private:
  Cardinal FCounts[kWorkerChannels] = {};
};

class TStThread : public TStereoWorker {
 public:
  // CustCreate: suspended, not freed on terminate; the controls stay the dialog's.
  TStThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TShape* xCh1CI,
            TShape* xCh2CI);
  ~TStThread() override;

  Boolean thFirst = true;
  Boolean thDoStereo = false;
  Cardinal thFullStereoFrames = 0;
  Cardinal thPartStereoFrames = 0;
  Single thGain = 1.0f;
  TMemoryStream* thInpStream = nullptr;  // mono samples from its position
  TMemoryStream* thStStream = nullptr;   // stereo frames from its position
  Integer thBlockAlign = 2;
  Cardinal Ch1ClipCount = 0, Ch2ClipCount = 0;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override;
};

class TExpThread : public TStereoWorker {
 public:
  TExpThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TShape* xCh1CI,
             TShape* xCh2CI);
  ~TExpThread() override;

  TMemoryStream* thStStream = nullptr;
  TMemoryStream* thExpStream = nullptr;
  Single thMainGain = 0;
  Single thEchoGain = 0;
  Boolean thDoPrev = false;
  Boolean thDoExp = false;
  Integer thReadPos = 0, thWritePos = 0;
  Integer thSampleRate = 44100;
  Word thBlockAlign = 4;
  Cardinal thCh1ClipCount = 0, thCh2ClipCount = 0;
  Cardinal thExpSelLngth = 0;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override;
};

class TStereo_Real : public TEffectDialog {
 public:
  explicit TStereo_Real(TComponent* Owner);  // CustCreate

  TPanel* AttnPnl;
  TStaticText* AttnSTxt;
  TTrackBar* GainTrkBr;
  TCheckBox* DoExpChkBx;
  TPanel* ExpdPnl;
  TTrackBar* PMixTrkBr1;
  TTrackBar* ExpTrkBr1;
  TTrackBar* DlyTrkBr1;
  TStaticText* PMValSTxt1;
  TStaticText* ExpValSTxt1;
  TStaticText* DlyValSTxt1;

  // The mono working stream (lent) and its header size; the converted stereo stream, header
  // included, which the preview plays from and Apply expands.
  TMemoryStream* gStInpStream = nullptr;
  Integer gStHdrSize = 0;
  std::unique_ptr<TMemoryStream> gStStream;
  std::unique_ptr<TMemoryStream>& gExpStream = gOutStream;

  bool fStPrevDone = false;
  bool fDoExp = true;
  Integer fReadPos = 0, fWritePos = 0;
  int ConversionsRun() const { return FConversions; }

  // The launcher's inputs: the mono stream and the route; builds the stereo stream.
  void SetInput(TMemoryStream* Mono, Integer HdrSize, Integer UseSndDev, Integer PCMDSDevice);
  // Converts the whole mono file at the current attenuation into gStStream.
  bool DoStereolizeAll();
  void StRTPrvBtnClick(TObject* Sender);
  void DoExpChkBxClick(TObject* Sender);

 protected:
  bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) override;
  void HideControlsForApply() override;
  void PreviewStarting() override;
  void PreviewEnded() override;
  void ApplyStarting() override;

 private:
  bool FApplyReady = true;
  int FConversions = 0;
};
