// What the three equalizer workers share: the status fields and components of the
// dialog, the synchronized status display and the run itself. TEQ15Thread, TEQ7Thread
// and TEQ3Thread add their constructor and their public fields (band count, result flag
// and field order differ) and name their run and result flag to this base.
#pragma once
#include <algorithm>
#include <iterator>

#include "EqStreamRun.h"
#include "EqThreadStatus.h"
#include "Thread.h"

class TStaticText;
class TShape;

// Copies between a worker's public fields (the designed names, one per channel) and the
// run's fields.
template <class T>
TEqRunFields EqFieldsOf(const T& t) {
  TEqRunFields f;
  f.thFirst = t.thFirst;
  f.thDoPrev = t.thDoPrev;
  f.thOutputTwo = t.thOutputTwo;
  const bool doCh[8] = {t.thDoCh1, t.thDoCh2, t.thDoCh3, t.thDoCh4,
                        t.thDoCh5, t.thDoCh6, t.thDoCh7, t.thDoCh8};
  std::copy(std::begin(doCh), std::end(doCh), f.thDoCh);
  f.thC1PosInSmpl = t.thC1PosInSmpl;
  f.thC2PosInSmpl = t.thC2PosInSmpl;
  f.thBlockAlign = t.thBlockAlign;
  f.thPlayBlockAlign = t.thPlayBlockAlign;
  f.thFullEQFrames = t.thFullEQFrames;
  f.thPartEQFrames = t.thPartEQFrames;
  std::copy(std::begin(t.thGains), std::end(t.thGains), f.thGains);
  const Single gain[8] = {t.thMainGainC1, t.thMainGainC2, t.thMainGainC3, t.thMainGainC4,
                          t.thMainGainC5, t.thMainGainC6, t.thMainGainC7, t.thMainGainC8};
  std::copy(std::begin(gain), std::end(gain), f.thMainGain);
  f.thBits = t.thBits;
  f.thSr = t.thSr;
  const Cardinal clips[8] = {t.thCh1ClipCount, t.thCh2ClipCount, t.thCh3ClipCount, t.thCh4ClipCount,
                             t.thCh5ClipCount, t.thCh6ClipCount, t.thCh7ClipCount, t.thCh8ClipCount};
  std::copy(std::begin(clips), std::end(clips), f.thClipCount);
  return f;
}

template <class T>
void EqTakeClipCounts(T& t, const TEqRunFields& f) {
  Cardinal* clips[8] = {&t.thCh1ClipCount, &t.thCh2ClipCount, &t.thCh3ClipCount, &t.thCh4ClipCount,
                        &t.thCh5ClipCount, &t.thCh6ClipCount, &t.thCh7ClipCount, &t.thCh8ClipCount};
  for (int c = 0; c < 8; ++c) *clips[c] = f.thClipCount[c];
}

// Derived provides (private, with this base as friend):
//   static bool RunBank(TEqRunFields&, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks&);
//   Boolean& ResultFlag();
template <class Derived>
class TEqThread : public TThread {
 private:
  Boolean Ch1Red = false, Ch2Red = false, Ch3Red = false, Ch4Red = false;
  Boolean Ch5Red = false, Ch6Red = false, Ch7Red = false, Ch8Red = false;
  Integer Smp = 0;
  TStaticText* ST = nullptr;
  TStaticText *Ch1ST = nullptr, *Ch2ST = nullptr, *Ch3ST = nullptr, *Ch4ST = nullptr;
  TStaticText *Ch5ST = nullptr, *Ch6ST = nullptr, *Ch7ST = nullptr, *Ch8ST = nullptr;
  TShape *Ch1CI = nullptr, *Ch2CI = nullptr, *Ch3CI = nullptr, *Ch4CI = nullptr;
  TShape *Ch5CI = nullptr, *Ch6CI = nullptr, *Ch7CI = nullptr, *Ch8CI = nullptr;

  // User-interface thread only, through Synchronize. The run writes the fields it reads
  // only while no such call is in progress.
  void UpdateStatus() {
    const Derived& t = static_cast<const Derived&>(*this);
    const TEqStatusView view{ST,
                             {Ch1ST, Ch2ST, Ch3ST, Ch4ST, Ch5ST, Ch6ST, Ch7ST, Ch8ST},
                             {Ch1CI, Ch2CI, Ch3CI, Ch4CI, Ch5CI, Ch6CI, Ch7CI, Ch8CI}};
    const bool doCh[8] = {t.thDoCh1, t.thDoCh2, t.thDoCh3, t.thDoCh4,
                          t.thDoCh5, t.thDoCh6, t.thDoCh7, t.thDoCh8};
    const Cardinal clips[8] = {t.thCh1ClipCount, t.thCh2ClipCount, t.thCh3ClipCount, t.thCh4ClipCount,
                               t.thCh5ClipCount, t.thCh6ClipCount, t.thCh7ClipCount, t.thCh8ClipCount};
    const bool red[8] = {Ch1Red, Ch2Red, Ch3Red, Ch4Red, Ch5Red, Ch6Red, Ch7Red, Ch8Red};
    EqShowStatus(view, t.thDoPrev, Smp, doCh, clips, red);
  }

 protected:
  // The common part of CustCreate: suspended, not freed on terminate, the components
  // kept (they stay the dialog's).
  TEqThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TStaticText* xCh3STxt,
            TStaticText* xCh4STxt, TStaticText* xCh5STxt, TStaticText* xCh6STxt, TStaticText* xCh7STxt,
            TStaticText* xCh8STxt, TShape* xCh1CI, TShape* xCh2CI, TShape* xCh3CI, TShape* xCh4CI,
            TShape* xCh5CI, TShape* xCh6CI, TShape* xCh7CI, TShape* xCh8CI)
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

  // Execute uses the derived object's fields: its destructor calls this first, so a
  // worker freed while it runs is waited for before its fields go.
  void WaitForRun() {
    if (!Suspended() && !Finished()) WaitFor();
  }

  // The run: the status display at the start and at every progress point, the Esc
  // test right after each of those, the clip counts going on from the creator's values.
  void Execute() final {
    Derived& t = static_cast<Derived&>(*this);
    TEqRunFields f = EqFieldsOf(t);
    TEqRunHooks hooks;
    hooks.Status = [this, &t](const TEqRunStatus& s, const TEqRunFields& cur) {
      Smp = s.Smp;
      Boolean* red[8] = {&Ch1Red, &Ch2Red, &Ch3Red, &Ch4Red, &Ch5Red, &Ch6Red, &Ch7Red, &Ch8Red};
      for (int c = 0; c < 8; ++c) *red[c] = s.ChRed[c];
      EqTakeClipCounts(t, cur);
      Synchronize(&TEqThread::UpdateStatus);
    };
    hooks.EscPressed = EqEscPressed;
    const bool done = Derived::RunBank(f, *t.thInpStream, *t.thOutStream, hooks);
    EqTakeClipCounts(t, f);
    t.ResultFlag() = done;
  }
};
