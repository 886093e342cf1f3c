// The ripping worker: reads the prepared range block by block through its own transport and
// writes each placed block to the output file; it shows progress through UpdateRipStatus.
// It runs to the end of the range (no Esc, no terminate flag).
#pragma once
#include "ComCtrls.h"
#include "RipWavFile.h"
#include "StdCtrls.h"
#include "Thread.h"

// The output file of the rip under way (the dialog's; the worker writes it while it runs).
extern TRipWavFile* RipOutFile;

class TRipThread : public TThread {
 public:
  // CustCreate: created suspended, not freed on terminate; the controls and the track stay
  // the dialog's.
  TRipThread(TProgressBar* xRipPrgBr1, TLabel* xLbl1, TStaticText* xST1, TLabel* xErLbl1, TStaticText* xErST1,
             Integer xTrk);
  ~TRipThread() override;

  DWORD thLastASPIError = 0;
  bool thWriteFailed = false;

 protected:
  void Execute() override;
};

// The worker's status: percent and bit errors in the dialog's progress page.
void UpdateRipStatus();
