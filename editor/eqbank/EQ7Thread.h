// TEQ7Thread: the 7-band equalizer worker. Its dialog creates one for every preview chunk
// and once for the whole-file apply, fills the public fields, starts it, waits for it and
// frees it. The fields, the run, the status and the Esc test are TEqThread's; the filter
// state of its 7 bands lives on from worker to worker of this class.
#pragma once
#include "EqThreadFields.h"

class TEQ7Thread : public TEqThread {
 public:
  // CustCreate: suspended, not freed on terminate, at the default priority. The
  // components stay the dialog's.
  TEQ7Thread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TStaticText* xCh3STxt,
             TStaticText* xCh4STxt, TStaticText* xCh5STxt, TStaticText* xCh6STxt, TStaticText* xCh7STxt,
             TStaticText* xCh8STxt, TShape* xCh1CI, TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI,
             TShape* xCh5CI, TShape* xCh6CI, TShape* xCh7CI, TShape* xCh8CI);
  ~TEQ7Thread() override;

  Boolean thDoEQ7 = false;

 private:
  bool RunBank(const TEqRunHooks& Hooks) override;
  Boolean& ResultFlag() override { return thDoEQ7; }
};
