/*
 * Binds the 3-band worker to its run: the constructor hands the status texts and channel shapes to
 * TEqThread, the destructor waits for the run before the worker goes, and RunBank passes the
 * worker, its two streams and the hooks to EQ3RunStreams.
 */
#include "EQ3Thread.h"

TEQ3Thread::TEQ3Thread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt,
                       TStaticText* xCh3STxt, TStaticText* xCh4STxt, TStaticText* xCh5STxt,
                       TStaticText* xCh6STxt, TStaticText* xCh7STxt, TStaticText* xCh8STxt, TShape* xCh1CI,
                       TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI, TShape* xCh5CI, TShape* xCh6CI,
                       TShape* xCh7CI, TShape* xCh8CI)
    : TEqThread(xPrgSTxt, xCh1STxt, xCh2STxt, xCh3STxt, xCh4STxt, xCh5STxt, xCh6STxt, xCh7STxt, xCh8STxt,
                xCh1CI, xCh2CI, xCh3CI, xCh4CI, xCh5CI, xCh6CI, xCh7CI, xCh8CI) {}

TEQ3Thread::~TEQ3Thread() { WaitForRun(); }

bool TEQ3Thread::RunBank(const TEqRunHooks& Hooks) {
  return EQ3RunStreams(*this, *thInpStream, *thOutStream, Hooks);
}
