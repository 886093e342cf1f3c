// The effect workers: one run over a chunk of the working stream (a preview) or over every
// frame of it (Apply), on the worker base. TEffectThread holds the fields every effect worker
// shares and the run with its progress and Esc points; each effect adds its controls' values
// and its state, which the creator moves in before the run and takes back after it.
#pragma once
#include <functional>

#include "ChorusSteps.h"
#include "Classes.h"
#include "DelayKernels.h"
#include "VolumeKernels.h"
#include "WorkerThread.h"

class TStaticText;
class TShape;

// The dialog's status controls a worker shows its progress on.
struct TEffectStatusCtrls {
  TStaticText* PrgSTxt = nullptr;
  TStaticText* ChST[kEffectChannels] = {};
  TShape* ChCI[kEffectChannels] = {};
};

class TEffectThread : public TWorkerThread {
 public:
  ~TEffectThread() override;

  TMemoryStream* thInpStream = nullptr;  // positioned at the first frame to read
  TMemoryStream* thOutStream = nullptr;  // positioned where the output goes
  Cardinal thSelLngth = 0;               // frames to process
  Integer thReadType = 0;
  Integer thBlockAlign = 0;
  Word thPlayBlockAlign = 0;
  Word thNumChans = 0;
  bool thOutputTwo = false;
  Byte thC1PosInSmpl = 0, thC2PosInSmpl = 0;
  Cardinal thClipCount[kEffectChannels] = {};
  bool thDoChn[kEffectChannels] = {};  // the channel's count text is shown
  bool thDoPrev = false;
  Cardinal thSampleRate = 0;
  // The success flag: every frame was processed.
  bool thDone = false;

 protected:
  // Prefix: what the status shows before the frame count outside a preview. FromZero: the
  // progress points fall after frames 0, 4,000, 8,000 ... (0-based), else after frames
  // 4,000, 8,000 ... (1-based).
  TEffectThread(const TEffectStatusCtrls& Ctrls, const char* Prefix, bool FromZero);
  // The effect's arithmetic over Frames frames.
  virtual void RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) = 0;
  // Every frame in the steps between progress points, Step after each; false when a step
  // stopped the run. RunFrames over each step, one after the other.
  virtual bool RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                        const TEffectStep& Step);
  TEffectLayout Layout() const;

  void Execute() override;
  TWorkerStatus StatusShown() const override;

 private:
  const char* FPrefix;
  bool FFromZero;
};

class TEchoThread : public TEffectThread {
 public:
  explicit TEchoThread(const TEffectStatusCtrls& Ctrls);
  ~TEchoThread() override;
  TEchoLevels thLevels;  // thEchoVol, thFnlVol
  TEchoState thState;    // thDlyBuff, thReadPos, thWritePos
  bool& thDoEcho = thDone;

 protected:
  void RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) override;
};

class TReverbThread : public TEffectThread {
 public:
  explicit TReverbThread(const TEffectStatusCtrls& Ctrls);
  ~TReverbThread() override;
  TReverbLevels thLevels;  // thCombVol1..6, thCombDelay1..6, thPreVol, thFnlVol
  TReverbState thState;    // thDlyBuff, thReadPos, thWritePos
  bool& thDoReverb = thDone;

 protected:
  void RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) override;
};

class TChorusThread : public TEffectThread {
 public:
  explicit TChorusThread(const TEffectStatusCtrls& Ctrls);
  ~TChorusThread() override;
  TChorusParams thParams;  // thPreMixVol ... thDlyOffs
  TChorusState thState;    // thDlyBuff, thCyclePos, thInpPntr
  bool& thDoChorus = thDone;
  int thThreads = 0;  // cores for a whole-file run; 0 all of them

 protected:
  void RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) override;
  bool RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                const TEffectStep& Step) override;
};

class TSetVolThread : public TEffectThread {
 public:
  explicit TSetVolThread(const TEffectStatusCtrls& Ctrls);
  ~TSetVolThread() override;
  Integer thGains[kEffectChannels] = {};  // percent per slot
  bool& thDoSetVol = thDone;

 protected:
  void RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) override;
  bool RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                const TEffectStep& Step) override;
};

// The peak scan: reads the whole file, never writes; the counts shown are full-scale samples
// and the indicators turn yellow. The suggestions come at the end, with the full-scale
// message shown once through a synchronized call.
class TGetVolThread : public TWorkerThread {
 public:
  explicit TGetVolThread(const TEffectStatusCtrls& Ctrls);
  ~TGetVolThread() override;

  Integer thGains[kEffectChannels] = {};  // suggested slider positions
  TMemoryStream* thInpStream = nullptr;
  bool thDoGetVol = false;
  bool thDoChn[kEffectChannels] = {};
  Word thNumChans = 0;
  bool thLocked = false;
  Integer thBlockAlign = 0;
  Integer thReadType = 0;
  Cardinal thClipCount[kEffectChannels] = {};  // full-scale samples per slot
  Cardinal thGetVolSelLngth = 0;
  // Shows the full-scale message on the user-interface thread (the dialog's MessageDlg).
  std::function<void()> OnMaxMessage;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override;

 private:
  void ShowMaxMessage();
  bool YelArray[kEffectChannels] = {};
};
