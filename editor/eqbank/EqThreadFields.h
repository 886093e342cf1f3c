// What the three equalizer workers share: their public fields, the run on the worker's
// streams and its status. TEQ15Thread, TEQ7Thread and TEQ3Thread add their constructor, their
// result flag and their bank.
//
// The public fields are the run's own record (TEqRunFields, taken by reference, never copied):
// thFirst, thDoPrev, thGains, thBits, thSr and the others under their own names, and the
// per-channel names (thDoCh1, thMainGainC1, thCh1ClipCount, ...) as references to its
// elements. thGains holds 15 entries in every class; the 7- and 3-band banks read their first
// 7 and 5.
#pragma once
#include "EqStreamRun.h"
#include "WorkerThread.h"

class TStaticText;
class TShape;

struct TEqThreadFields : TEqRunFields {
  TEqThreadFields() = default;
  TEqThreadFields(const TEqThreadFields&) = delete;
  TEqThreadFields& operator=(const TEqThreadFields&) = delete;

  Boolean &thDoCh1 = thDoCh[0], &thDoCh2 = thDoCh[1], &thDoCh3 = thDoCh[2], &thDoCh4 = thDoCh[3];
  Boolean &thDoCh5 = thDoCh[4], &thDoCh6 = thDoCh[5], &thDoCh7 = thDoCh[6], &thDoCh8 = thDoCh[7];
  Single &thMainGainC1 = thMainGain[0], &thMainGainC2 = thMainGain[1], &thMainGainC3 = thMainGain[2];
  Single &thMainGainC4 = thMainGain[3], &thMainGainC5 = thMainGain[4], &thMainGainC6 = thMainGain[5];
  Single &thMainGainC7 = thMainGain[6], &thMainGainC8 = thMainGain[7];
  Cardinal &thCh1ClipCount = thClipCount[0], &thCh2ClipCount = thClipCount[1];
  Cardinal &thCh3ClipCount = thClipCount[2], &thCh4ClipCount = thClipCount[3];
  Cardinal &thCh5ClipCount = thClipCount[4], &thCh6ClipCount = thClipCount[5];
  Cardinal &thCh7ClipCount = thClipCount[6], &thCh8ClipCount = thClipCount[7];
  TMemoryStream* thInpStream = nullptr;
  TMemoryStream* thOutStream = nullptr;
};

// The run's record of a worker as it stands (what a widget-free run of the same fields takes).
inline TEqRunFields EqFieldsOf(const TEqThreadFields& t) { return static_cast<const TEqRunFields&>(t); }

class TEqThread : public TWorkerThread, public TEqThreadFields {
 protected:
  // The common part of CustCreate: suspended, not freed on terminate, the status shown on the
  // dialog's progress text, clip-count texts and clip indicators (which stay the dialog's).
  TEqThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TStaticText* xCh3STxt,
            TStaticText* xCh4STxt, TStaticText* xCh5STxt, TStaticText* xCh6STxt, TStaticText* xCh7STxt,
            TStaticText* xCh8STxt, TShape* xCh1CI, TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI,
            TShape* xCh5CI, TShape* xCh6CI, TShape* xCh7CI, TShape* xCh8CI);

  // The class's bank over the streams, and its result flag (thDoEQ15, thDoEQ7, thDoEQ3).
  virtual bool RunBank(const TEqRunHooks& Hooks) = 0;
  virtual Boolean& ResultFlag() = 0;

  // The run: the status at the start and at every progress point of the bank's run, the Esc
  // test right after each of those, the clip counts going on from the creator's values.
  void Execute() final;
  TWorkerStatus StatusShown() const final;
};
