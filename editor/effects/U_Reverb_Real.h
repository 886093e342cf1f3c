// The reverb dialog: six taps of one delay ring per channel. Tap 1 is mixed with the input
// and written back after the pre-mix level, so it repeats; taps 2 to 6 reach the output only,
// before the final level.
#pragma once
#include "EffectDialog.h"

class TReverb_Real : public TEffectDialog {
 public:
  explicit TReverb_Real(TComponent* Owner);  // CustCreate

  static constexpr int kTaps = 6;
  TPanel* ReverbCmbPnl1;
  TStaticText* DlyStatTxt1[kTaps];  // Dly1StatTxt1 .. Dly6StatTxt1
  TTrackBar* DlyTrkBr1[kTaps];      // Dly1TrkBr1 .. Dly6TrkBr1
  TStaticText* DlyStatTxt2[kTaps];  // Dly1StatTxt2 .. Dly6StatTxt2
  TStaticText* VolStatTxt1[kTaps];  // Vol1StatTxt1 ..
  TTrackBar* VolTrkBr1[kTaps];      // Vol1TrkBr1 ..
  TStaticText* VolStatTxt2[kTaps];  // Vol1StatTxt2 ..
  TPanel* ReverbVolPnl1;
  TStaticText *PreVolStatTxt1, *PreVolStatTxt2;
  TTrackBar* PreVolTrkBr1;
  TStaticText *FnlVolStatTxt1, *FnlVolStatTxt2;
  TTrackBar* FnlVolTrkBr1;

  void DlyTrkBr1Change(int Tap);  // Dly1TrkBr1Change .. Dly6TrkBr1Change
  void VolTrkBr1Change(int Tap);
  void PreVolTrkBr1Change(TObject* Sender);
  void FnlVolTrkBr1Change(TObject* Sender);

  TReverbState fState;  // fDlyBuff, fReadPos, fWritePos
  Integer& gRevFrom = gFrom;

 protected:
  void SetDefaults() override;
  std::unique_ptr<TEffectThread> MakeThread(const TEffectStatusCtrls& Ctrls) override;
  void LoadThread(TEffectThread& Thread, bool Restart) override;
  void TakeBack(TEffectThread& Thread) override;
  void HideControlsForApply() override;
};
