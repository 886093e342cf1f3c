// The effect preview frame: the modal dialog every time-domain effect and equalizer builds on.
// It plays the working stream from the preview start through its own output (wave output on
// routes 0 and 3, a DirectSound ring on routes 1 and 4), running one worker per chunk as the
// output asks for data, and on Apply runs the worker once over every frame into the
// whole-file output stream that the launcher puts in place of the working stream.
//
// The queue's and the ring's state are the records TWaveOutFields and TDSStreamFields the
// dialog holds as bases (the models take them by reference). A derived dialog builds its own
// controls, sets its defaults and runs its worker (RunChunk); the rest is here.
#pragma once
#include <deque>
#include <memory>

#include "Buttons.h"
#include "Classes.h"
#include "DSStreamRing.h"
#include "EffectLayout.h"
#include "EffectThreads.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "MMSystem.h"
#include "StdCtrls.h"
#include "U_Main.h"
#include "WaveOutQueue.h"

class TDirectSound;

class TEffectDialog : public TWaveOutFields, public TDSStreamFields, public TForm {
 public:
  ~TEffectDialog() override;
  void WndProc(TMessage& Message) override;

  // ---- frame controls ----
  TButton* RTPrvBtn;
  TButton* StpBtn;
  TButton* ApplyBtn;
  TButton* CancelBtn;
  TPanel* StatPnl;
  TStaticText* PrgSTxt;
  TShape* ChInd[kEffectChannels];             // Ch1Ind .. Ch8Ind
  TStaticText* ChSTxt[kEffectChannels];       // Ch1STxt .. Ch8STxt
  TStaticText* ChClipsSTxt[kEffectChannels];  // Ch1ClipsSTxt .. Ch8ClipsSTxt
  TPanel* PlayChSelPnl;
  TStaticText* PlaySelSTxt;
  TCheckBox* PlayChChkBx[kEffectChannels];  // PlayCh1ChkBx .. PlayCh8ChkBx

  // ---- public inputs, filled by the launcher ----
  Integer gFrom = 0;  // byte offset of the preview start
  Integer gPCMDSDevice = 0;
  Integer gEXTDSDevice = 0;
  Integer gUseSndDev = 0;
  TWaveFormatExtensible gWaveFormatExtensible{};
  Integer gHdrSize = 0;
  Integer gRdType = 0;
  TMemoryStream* gInpStream = nullptr;  // lent: never freed or resized here
  // Apply's whole-file output; the launcher takes it.
  std::unique_ptr<TMemoryStream> gOutStream;

  // ---- frame handlers ----
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void RTPrvBtnClick(TObject* Sender);
  virtual void StpBtnClick(TObject* Sender);
  void ApplyBtnClick(TObject* Sender);
  // Apply's look: the status panel alone, the border icons gone, the counts cleared.
  void ShowApplyLayout();

  // Runs one worker over the next chunk of the working stream into the preview stream;
  // the bytes now at its start (0: none).
  Integer DoPreviewChunk(Integer Kind);
  // Builds the whole-file output in gOutStream; the worker's success flag.
  bool DoApplyAll();
  void CloseAudioOut();
  void WavOutBuffDone(TMessage& Msg);
  void DSPreFill();
  void DSNotify(TObject* Sender, Integer Index);
  void DSStop(Integer N);

  // State a test reads.
  bool fInitSuccessful = false;
  bool fFirst = true;  // the next chunk restarts the effect's state
  bool fWAPlaying = false;
  bool fDSPlaying = false;
  bool fDSDeviceOpen = false;
  bool fOutputTwo = false;
  Byte fC1PosInSmpl = 0, fC2PosInSmpl = kNoSecondPlayChannel;
  Cardinal fClipCount[kEffectChannels] = {};
  TDirectSound* gDirSnd = nullptr;
  WAVEFORMATEX fWavFmtEx{};
  // The play channels' output format of route 3.
  TWaveFormatExtensible fPlayFmt{};
  // Worker runs since the dialog opened.
  int ChunksRun() const { return FChunksRun; }
  // Places the four buttons at Top (the launchers move them for route 3).
  void PlaceButtons(int Top);
  // Esc belongs to the preview while one plays, and so does a press made before it ended
  // whose key event comes only after: neither cancels the dialog.
  bool DialogKey(Word Key, TShiftState Shift) override;

 protected:
  // Builds the frame's controls; the derived constructor places them and adds its own.
  explicit TEffectDialog(TComponent* Owner);

  // ---- what an effect supplies ----
  // The slider defaults of the first activation.
  virtual void SetDefaults() {}
  // Runs the effect's worker over Frames frames from the working stream's position into Out
  // (Apply: Preview false, the state always restarted). The success flag. The default runs
  // the TEffectThread of MakeThread with LoadThread and TakeBack around it; a dialog with a
  // worker of another kind (the equalizers) replaces it.
  virtual bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out);
  // The effect's worker, made for one run.
  virtual std::unique_ptr<TEffectThread> MakeThread(const TEffectStatusCtrls&) { return nullptr; }
  // Before the run: the controls into the worker, the state restarted when Restart, then
  // moved into the worker. After it: the state moved back.
  virtual void LoadThread(TEffectThread&, bool /*Restart*/) {}
  virtual void TakeBack(TEffectThread&) {}
  // Frames of a route-3 chunk (kind 1).
  Integer fRoute3Frames = 8192;
  // The effect's control panels, hidden during Apply.
  virtual void HideControlsForApply() = 0;
  // Texts that differ from the echo's.
  virtual const char* NoPlayChannelText() const {
    return "At least one channel must be selected for Playing/Previewing";
  }
  // Hooks for a dialog's own controls at the points where the frame changes its buttons.
  virtual void PreviewStarting() {}
  virtual void PreviewEnded() {}
  virtual void ApplyStarting() {}
  // The worker's count texts: channel slots whose counts are shown.
  virtual bool SlotShown(int Slot) const { return ChInd[Slot]->Enabled(); }
  // Help context of the frame's controls.
  void SetFrameHelp(int Context);

  TEffectStatusCtrls StatusCtrls();
  TEffectLayout ChunkLayout(bool Preview) const;
  void ShowPreviewButtons(bool Idle);

 private:
  struct TParts;
  std::unique_ptr<TParts> FParts;
  std::unique_ptr<TMemoryStream> fPrevStream;  // the preview chunks' output
  bool fWavOutDevOpen = false;
  bool fActivated = false;
  // A DirectSound notification that arrives while a chunk runs waits for it.
  int FRefilling = 0;
  std::deque<Integer> FHeldNotifies;
  int FChunksRun = 0;
  bool FPreviewChunkRan = false;  // a chunk of the current preview has run
  unsigned long FEscTimeAtEnd = 0;  // the latest press of Esc known when a preview ended
  void NotePreviewEnd();
  bool IsWaveRoute() const { return gUseSndDev == 0 || gUseSndDev == 3; }
  bool IsDSRoute() const { return gUseSndDev == 1 || gUseSndDev == 4; }
  void RouteSetUp();
  bool OpenWaveRoute();
  bool OpenDSRoute();
  void PreviewUnavailable();
  Integer FillWaveBuffer(char* Buff, Integer MaxBytes);
  void DSNotifyNow(Integer Index);
  void ServeHeldNotifies();
  void ResetIndicators();
};
