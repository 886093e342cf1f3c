// The status display of the conversion and surround workers: one static text that shows the
// progress count in decimal and is repainted at once (the user-interface thread is waiting).
#pragma once
#include "StdCtrls.h"
#include "SysUtils.h"
#include "WorkerThread.h"

class TSmpTextStatus : public TWorkerStatusView {
 public:
  explicit TSmpTextStatus(TStaticText* xText) : ST(xText) {}
  void ShowStatus(const TWorkerStatus& Status) override {
    if (!ST) return;
    ST->SetCaption(IntToStr(Status.Smp));
    ST->Repaint();
  }

 private:
  TStaticText* ST;
};
