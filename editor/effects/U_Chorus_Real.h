// The chorus/flange dialog: every channel mixed with a copy of itself read from the delay ring
// at a delay that sweeps (triangle, or sine around a centre), interpolated between two ring
// frames, optionally inverted and fed back into the ring.
#pragma once
#include "EffectDialog.h"

class TRadioGroup;

class TChorus_Real : public TEffectDialog {
 public:
  explicit TChorus_Real(TComponent* Owner);  // CustCreate

  TPanel* DlyPnl1;
  TStaticText *BaseDlyStatTxt1, *BaseDlyStatTxt2;
  TTrackBar* BaseDlyTrkBr1;
  TStaticText *SwpDlyStatTxt1, *SwpDlyStatTxt2;
  TTrackBar* SwpDlyTrkBr1;
  TStaticText *SwpRateStatTxt1, *SwpRateStatTxt2;
  TTrackBar* SwpRateTrkBr1;
  TRadioGroup* SwpTypRadGrp1;
  TPanel* MixPnl1;
  TStaticText *PreMixVolStatTxt1, *PreMixVolStatTxt2;
  TTrackBar* PreMixVolTrkBr1;
  TStaticText *SwpVolStatTxt1, *SwpVolStatTxt2;
  TTrackBar* SwpVolTrkBr1;
  TCheckBox* InvSwpChkBx1;
  TStaticText *FdBkVolStatTxt1, *FdBkVolStatTxt2;
  TTrackBar* FdBkVolTrkBr1;
  TCheckBox* InvFdBkChkBx1;

  void BaseDlyTrkBr1Change(TObject* Sender);
  void SwpDlyTrkBr1Change(TObject* Sender);
  void SwpRateTrkBr1Change(TObject* Sender);
  void PreMixVolTrkBr1Change(TObject* Sender);
  void SwpVolTrkBr1Change(TObject* Sender);
  void FdBkVolTrkBr1Change(TObject* Sender);

  // The ring, fCyclePos and fInpPntr.
  TChorusState fState;
  Integer& gChorusFrom = gFrom;
  bool& fChorusFirst = fFirst;

  // The sweep rate's text: position / 10 in a field of 5 with one decimal, then " Hz".
  static String RateText(int Position);

 protected:
  void SetDefaults() override;
  std::unique_ptr<TEffectThread> MakeThread(const TEffectStatusCtrls& Ctrls) override;
  void LoadThread(TEffectThread& Thread, bool Restart) override;
  void TakeBack(TEffectThread& Thread) override;
  void HideControlsForApply() override;
};
