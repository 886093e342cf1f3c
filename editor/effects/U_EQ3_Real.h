// The 3-band equalizer dialog: LOW, MID and HI sliders from which the worker's five filter
// gains are derived; no priority choice and no warning, and nothing written to the registry
// at close. Its worker is TEQ3Thread.
#pragma once
#include "EqBandDialog.h"

class TEQ3_Real : public TEqBandDialog {
 public:
  explicit TEQ3_Real(TComponent* Owner);  // CustCreate

 protected:
  void BandGains(Single* Out) const override;
  bool RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                   const std::function<void(const TEqThreadFields&)>& TakeBack) override;
};
