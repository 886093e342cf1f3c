#include "EQ15Thread.h"

TEQ15Thread::TEQ15Thread(Integer xPrty, TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt,
                         TStaticText* xCh3STxt, TStaticText* xCh4STxt, TStaticText* xCh5STxt,
                         TStaticText* xCh6STxt, TStaticText* xCh7STxt, TStaticText* xCh8STxt, TShape* xCh1CI,
                         TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI, TShape* xCh5CI, TShape* xCh6CI,
                         TShape* xCh7CI, TShape* xCh8CI)
    : TEqThread(xPrgSTxt, xCh1STxt, xCh2STxt, xCh3STxt, xCh4STxt, xCh5STxt, xCh6STxt, xCh7STxt, xCh8STxt,
                xCh1CI, xCh2CI, xCh3CI, xCh4CI, xCh5CI, xCh6CI, xCh7CI, xCh8CI) {
  // The setting is stored by the dialog; an ordinal the priority type lacks keeps the
  // default rather than reaching the thread as an invalid value.
  if (xPrty >= tpIdle && xPrty <= tpTimeCritical) SetPriority(static_cast<TThreadPriority>(xPrty));
}

TEQ15Thread::~TEQ15Thread() { WaitForRun(); }

bool TEQ15Thread::RunBank(const TEqRunHooks& Hooks) {
  return EQ15RunStreams(*this, *thInpStream, *thOutStream, Hooks);
}
