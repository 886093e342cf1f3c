// TEQ3Thread: the 3-band equalizer worker, five filter bands. Its dialog creates one for
// every preview chunk and once for the whole-file apply, fills the public fields, starts
// it, waits for it and frees it. The run, the status display and the Esc test are
// TEqThread's; the filter state of its 5 bands lives on from worker to worker of this class.
#pragma once
#include "EqThreadFields.h"

class TEQ3Thread : public TEqThread<TEQ3Thread> {
 public:
  // CustCreate: suspended, not freed on terminate, at the default priority. The
  // components stay the dialog's.
  TEQ3Thread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TStaticText* xCh3STxt,
             TStaticText* xCh4STxt, TStaticText* xCh5STxt, TStaticText* xCh6STxt, TStaticText* xCh7STxt,
             TStaticText* xCh8STxt, TShape* xCh1CI, TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI,
             TShape* xCh5CI, TShape* xCh6CI, TShape* xCh7CI, TShape* xCh8CI);
  ~TEQ3Thread() override;

  Boolean thFirst = false;
  Boolean thDoPrev = false;
  Boolean thOutputTwo = false;
  Boolean thDoCh1 = false, thDoCh2 = false, thDoCh3 = false, thDoCh4 = false;
  Boolean thDoCh5 = false, thDoCh6 = false, thDoCh7 = false, thDoCh8 = false;
  Byte thC1PosInSmpl = 0;
  Byte thC2PosInSmpl = 0;
  Word thBlockAlign = 0;
  Word thPlayBlockAlign = 0;
  Boolean thDoEQ3 = false;
  Integer thFullEQFrames = 0;
  Integer thPartEQFrames = 0;
  Single thGains[5] = {};
  Single thMainGainC1 = 0, thMainGainC2 = 0, thMainGainC3 = 0, thMainGainC4 = 0;
  Single thMainGainC5 = 0, thMainGainC6 = 0, thMainGainC7 = 0, thMainGainC8 = 0;
  Word thBits = 0;
  Integer thSr = 0;
  Cardinal thCh1ClipCount = 0, thCh2ClipCount = 0, thCh3ClipCount = 0, thCh4ClipCount = 0;
  Cardinal thCh5ClipCount = 0, thCh6ClipCount = 0, thCh7ClipCount = 0, thCh8ClipCount = 0;
  TMemoryStream* thInpStream = nullptr;
  TMemoryStream* thOutStream = nullptr;

 private:
  friend class TEqThread<TEQ3Thread>;
  static bool RunBank(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks);
  Boolean& ResultFlag() { return thDoEQ3; }
};
