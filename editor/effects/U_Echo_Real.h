// The echo dialog: a feedback echo on every channel of the whole file, previewed while the
// sliders move. Each output sample is the input plus the scaled output of one delay earlier,
// scaled again by the final level and clipped; the output is what the ring remembers.
#pragma once
#include "EffectDialog.h"

class TEcho_Real : public TEffectDialog {
 public:
  explicit TEcho_Real(TComponent* Owner);  // CustCreate

  TPanel* EchoDelayPnl1;
  TStaticText* EchoDelayLbl1;
  TEdit* EchoDelayEdit1;
  TTrackBar* EchoDelayTrkBar1;
  TPanel* EchoVolPnl1;
  TStaticText* EchoVolLbl1;
  TEdit* EchoVolEdit1;
  TTrackBar* EchoVolTrkBar1;
  TPanel* AttnPnl1;
  TStaticText* FnlVolLbl1;
  TEdit* FnlVolEdit1;
  TTrackBar* FnlTrkBr1;

  void EchoDelayTrkBar1Change(TObject* Sender);
  void EchoVolTrkBar1Change(TObject* Sender);
  void FnlTrkBr1Change(TObject* Sender);

  // The ring and its positions (fDlyBuff, fReadPos, fWritePos) and the delay of the last
  // restart.
  TEchoState fState;
  Cardinal fEchoDelay = 0;
  Integer& gEchoFrom = gFrom;
  bool& fEchoFirst = fFirst;

 protected:
  void SetDefaults() override;
  std::unique_ptr<TEffectThread> MakeThread(const TEffectStatusCtrls& Ctrls) override;
  void LoadThread(TEffectThread& Thread, bool Restart) override;
  void TakeBack(TEffectThread& Thread) override;
  void HideControlsForApply() override;
};
