// The ripping worker.
#include "U_RipThread.h"

#include "AspiLink.h"
#include "CdRipReader.h"
#include "SysUtils.h"
#include "U_Ripper2Vars.h"

TRipWavFile* RipOutFile = nullptr;

namespace {
// The worker's controls and track: unit variables, as the status procedure reads them.
TProgressBar* RtPrgBr = nullptr;
TLabel* RtLbl = nullptr;
TStaticText* RtST = nullptr;
TLabel* RtErLbl = nullptr;
TStaticText* RtErST = nullptr;
Integer RtTrk = 0;
}  // namespace

// The controls and track go into unit variables, so the most recently created worker's controls
// are the ones UpdateRipStatus updates.
TRipThread::TRipThread(TProgressBar* xRipPrgBr1, TLabel* xLbl1, TStaticText* xST1, TLabel* xErLbl1,
                       TStaticText* xErST1, Integer xTrk)
    : TThread(true) {
  SetFreeOnTerminate(false);
  RtPrgBr = xRipPrgBr1;
  RtLbl = xLbl1;
  RtST = xST1;
  RtErLbl = xErLbl1;
  RtErST = xErST1;
  RtTrk = xTrk;
}

// A started worker that has not finished is waited for before it is destroyed.
TRipThread::~TRipThread() {
  if (!Suspended() && !Finished()) WaitFor();
}

// Runs on the main thread through Synchronize and reads the shared rip state.
void UpdateRipStatus() {
  const TRipState& r = RipUnit.Rip;
  if (RtLbl) RtLbl->Repaint();
  if (RtErLbl) RtErLbl->Repaint();
  if (RtST) RtST->SetCaption(IntToStr(r.RipPercent) + "%");
  if (RtErST) {
    RtErST->SetCaption(IntToStr(r.BitErrCnt));
    RtErST->Repaint();
  }
  if (RtPrgBr) RtPrgBr->SetPosition(r.RipPercent);
}

void TRipThread::Execute() {
  // The worker has its own link and drive over the shared unit state, with silent messages so it
  // shows no dialogs.
  TAspiLink link(RipUnit, [this](DWORD e) { thLastASPIError = e; });
  TSilentCdMessages silent;
  TCdDrive drive(link, RipUnit, silent);
  TRipReader reader(drive, RipClock());
  reader.SpinTrack = RtTrk;
  TRipState& r = RipUnit.Rip;
  Synchronize(this, UpdateRipStatus);
  int result;
  do {
    result = reader.ReadAudioBlock(r.WrtBuff.data());
    // continue jumps to the loop condition, so a bit error goes on to the next block.
    if (result != kBlockPlaced) continue;  // a bit error is left out; its sectors are passed over
    if (r.RipEnd - r.RipStart > 0)
      r.RipPercent = static_cast<Integer>(100 - Int64{r.SctrsLeft} * 100 / (r.RipEnd - r.RipStart));
    Synchronize(this, UpdateRipStatus);
    // A missing output file or a short write stops the rip and leaves thWriteFailed set for the
    // dialog.
    if (!RipOutFile || RipOutFile->Write(r.WrtBuff.data(), r.BlockBytes) < r.BlockBytes) {
      thWriteFailed = true;
      break;
    }
  } while (result != kBlockRangeDone && result != kBlockNoDest);
}
