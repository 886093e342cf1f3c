#include "EQ3Thread.h"

#include "EqThreadFields.h"
#include "EqThreadStatus.h"
#include "WinShell.h"

TEQ3Thread::TEQ3Thread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt,
                       TStaticText* xCh3STxt, TStaticText* xCh4STxt, TStaticText* xCh5STxt,
                       TStaticText* xCh6STxt, TStaticText* xCh7STxt, TStaticText* xCh8STxt, TShape* xCh1CI,
                       TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI, TShape* xCh5CI, TShape* xCh6CI,
                       TShape* xCh7CI, TShape* xCh8CI)
    : TThread(true),
      ST(xPrgSTxt),
      Ch1ST(xCh1STxt),
      Ch2ST(xCh2STxt),
      Ch3ST(xCh3STxt),
      Ch4ST(xCh4STxt),
      Ch5ST(xCh5STxt),
      Ch6ST(xCh6STxt),
      Ch7ST(xCh7STxt),
      Ch8ST(xCh8STxt),
      Ch1CI(xCh1CI),
      Ch2CI(xCh2CI),
      Ch3CI(xCh3CI),
      Ch4CI(xCh4CI),
      Ch5CI(xCh5CI),
      Ch6CI(xCh6CI),
      Ch7CI(xCh7CI),
      Ch8CI(xCh8CI) {
  SetFreeOnTerminate(false);
}

// Execute uses the fields: a worker freed while it runs waits for it first.
TEQ3Thread::~TEQ3Thread() {
  if (!Suspended() && !Finished()) WaitFor();
}

void TEQ3Thread::UpdateStatus() {
  const TEqStatusView view{ST,
                           {Ch1ST, Ch2ST, Ch3ST, Ch4ST, Ch5ST, Ch6ST, Ch7ST, Ch8ST},
                           {Ch1CI, Ch2CI, Ch3CI, Ch4CI, Ch5CI, Ch6CI, Ch7CI, Ch8CI}};
  const bool doCh[8] = {thDoCh1, thDoCh2, thDoCh3, thDoCh4, thDoCh5, thDoCh6, thDoCh7, thDoCh8};
  const Cardinal clips[8] = {thCh1ClipCount, thCh2ClipCount, thCh3ClipCount, thCh4ClipCount,
                             thCh5ClipCount, thCh6ClipCount, thCh7ClipCount, thCh8ClipCount};
  const bool red[8] = {Ch1Red, Ch2Red, Ch3Red, Ch4Red, Ch5Red, Ch6Red, Ch7Red, Ch8Red};
  EqShowStatus(view, thDoPrev, Smp, doCh, clips, red);
}

void TEQ3Thread::Execute() {
  TEqRunFields f = EqFieldsOf(*this);
  TEqRunHooks hooks;
  hooks.Status = [this](const TEqRunStatus& s, const TEqRunFields& cur) {
    Smp = s.Smp;
    Boolean* red[8] = {&Ch1Red, &Ch2Red, &Ch3Red, &Ch4Red, &Ch5Red, &Ch6Red, &Ch7Red, &Ch8Red};
    for (int c = 0; c < 8; ++c) *red[c] = s.ChRed[c];
    EqTakeClipCounts(*this, cur);
    Synchronize(&TEQ3Thread::UpdateStatus);
  };
  hooks.EscPressed = [] { return GetAsyncKeyState(VK_ESCAPE) != 0; };
  const bool done = EQ3RunStreams(f, *thInpStream, *thOutStream, hooks);
  EqTakeClipCounts(*this, f);
  thDoEQ3 = done;
}
