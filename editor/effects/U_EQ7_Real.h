// The 7-band equalizer dialog: the shared equalizer dialog with seven bands, no priority
// choice and no warning, and nothing written to the registry at close. Its worker is
// TEQ7Thread; route-3 chunks are 8,192 frames.
#pragma once
#include "EqBandDialog.h"

class TEQ7_Real : public TEqBandDialog {
 public:
  explicit TEQ7_Real(TComponent* Owner);  // CustCreate

 protected:
  bool RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                   const std::function<void(const TEqThreadFields&)>& TakeBack) override;
};
