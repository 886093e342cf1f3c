// The two workers of the surround synthesis: TSynthEQThread (the low-pass / high-pass
// cascade over a mono stream) and TSynth_RvrbThread (echo or reverb with a delay line).
// Each is created suspended, filled through its th fields, resumed, waited for and freed;
// its progress shows in the given counter text. The streams are borrowed: read from and
// written at their positions, which move past what was processed. The dialog's own run
// calls the same routines from its tasks (SynthRun.h), many at a time.
#pragma once
#include "Streams.h"
#include "SynthFilters.h"
#include "WorkerThread.h"

class TStaticText;

class TSynthEQThread : public TWorkerThread {
 public:
  explicit TSynthEQThread(TStaticText* xPrgSTxt);  // CustCreate
  ~TSynthEQThread() override;

  bool thFirst = true;
  Word thBlockAlign = 2;
  bool thDoEQ = false;
  Cardinal thFullEQFrames = 0;
  Cardinal thPartEQFrames = 0;
  Word thBits = 16;
  Cardinal thSr = 0;
  TMemoryStream* thInpStream = nullptr;
  TMemoryStream* thOutStream = nullptr;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override { return {}; }
};

class TSynth_RvrbThread : public TWorkerThread {
 public:
  explicit TSynth_RvrbThread(TStaticText* xPrgSTxt);  // CustCreate
  ~TSynth_RvrbThread() override;

  TMemoryStream* thInpStream = nullptr;
  TMemoryStream* thOutStream = nullptr;
  Cardinal thNumSmpl = 0;
  Integer thReadType = 0;
  Integer thBlockAlign = 0;
  Single thCombVol = 0.3f;
  Cardinal thCombDelay1 = 0;
  bool thDoReverb = true;
  Cardinal thSampleRate = 0;
  bool thRvrbOk = false;

 protected:
  void Execute() override;
  TWorkerStatus StatusShown() const override { return {}; }
};
