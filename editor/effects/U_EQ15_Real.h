// The 15-band equalizer dialog: the shared equalizer dialog with fifteen bands, the worker's
// priority (stored with the channel warning in Eq15WarnPrty) and the warning before previews
// of more than two channels. Its worker is TEQ15Thread.
#pragma once
#include "EqBandDialog.h"

class TEQ15_Real : public TEqBandDialog {
 public:
  static constexpr int kBands = 15;
  explicit TEQ15_Real(TComponent* Owner);  // CustCreate

  TRadioGroup* PriorityRGrp;

  bool fShowWarn = true;
  // Higher until the stored word says otherwise: an unreadable word never leaves it unset.
  Integer fThreadPriority = 4;

  // False when the user aborts the preview at the warning.
  bool CheckChanWarning();
  void EQ15RTPrvBtnClick(TObject* Sender);
  void EQ15FormClose(TObject* Sender, TCloseAction& Action);

 protected:
  bool RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                   const std::function<void(const TEqThreadFields&)>& TakeBack) override;

 private:
  void LoadWarnPrty(bool FirstRun);
};
