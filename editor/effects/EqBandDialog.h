// What the 3-, 7- and 15-band equalizer dialogs share on the effect preview frame: the band
// sliders, the channel-gain panel, the channels to equalize, the current preset with its
// panel, Reset, and the worker's fields for a preview chunk or the whole-file Apply. Each
// dialog adds its worker class; the 15-band one its priority and warning, the 3-band one its
// five filter gains.
#pragma once
#include <functional>
#include <memory>

#include "ChannelGainPanel.h"
#include "EffectDialog.h"
#include "EqPresetPanel.h"
#include "Sliders.h"

struct TEqThreadFields;

struct TEqBandName {
  const char* Slider;
  const char* Caption;
  const char* Level;
};

struct TEqDialogStyle {
  const char* Name;
  const char* Caption;
  const TEqPresetKind* Kind;  // presets and the number of band sliders
  const TEqBandName* Bands;
  const char* SliderHint;
  const char* LevelHint;
  const char* CaptionHint;
  int ClientWidth, ClientHeight;
  int Route3Height;  // client height with the play channels
  Integer Route3Frames;
  const char* SelText;
  const char* PlaySelText;
  const char* RstHint;
  const char* StpHint;
  bool StayOnTop;
  const char* SkipValue;  // a value of the preset key that is not a preset
};

class TEqBandDialog : public TEffectDialog {
 public:
  TPanel* EQDlgPnl1;
  std::vector<TTrackBar*> BandTkBr;  // band 1 first
  std::vector<TStaticText*> LvlST;
  std::unique_ptr<TChannelGainPanel> Gains;  // EQGnDlgPnl1
  TPanel* EQChSelPnl;
  TStaticText* SelSTxt;
  TCheckBox* ChChkBx[kEffectChannels];  // Ch1ChkBx .. Ch8ChkBx
  TPanel* CntrlPnl;
  TEdit* CurPrstEdit;
  TButton* PrstBtn;
  TButton* RstBtn;
  std::unique_ptr<TEqPresetPanel> Presets;  // PrstPnl and its controls

  bool fDoCh[kEffectChannels] = {};

  // The launcher's channel labels by the file's layout; on an EXTENSIBLE file the equalize
  // boxes of present channels are shown, and checked as CheckedExt says.
  void LabelChannels(bool Pcm, int PcmChannels, const bool* Present, const String* Names,
                     const std::function<bool(int Slot)>& CheckedExt);
  // Route 3: the taller layout with the play channels.
  void ShowPlayChannels();
  void RstBtnClick(TObject* Sender);

 protected:
  TEqBandDialog(TComponent* Owner, const TEqDialogStyle& Style);
  // The worker's 15 band gains (entries past the dialog's bands unused).
  virtual void BandGains(Single* Out) const;
  // Makes the dialog's worker, lets Fill set its fields, runs it and waits; the fields are
  // read back by TakeBack before the worker goes. The success flag.
  virtual bool RunEqThread(const std::function<void(TEqThreadFields&)>& Fill,
                           const std::function<void(const TEqThreadFields&)>& TakeBack) = 0;

  // The run of a worker class whose constructor takes the status controls only; Result is
  // its success flag.
  template <class TThr>
  bool RunStatusThread(Boolean TThr::*Result, const std::function<void(TEqThreadFields&)>& Fill,
                       const std::function<void(const TEqThreadFields&)>& TakeBack) {
    TThr t(PrgSTxt, ChClipsSTxt[0], ChClipsSTxt[1], ChClipsSTxt[2], ChClipsSTxt[3], ChClipsSTxt[4],
           ChClipsSTxt[5], ChClipsSTxt[6], ChClipsSTxt[7], ChInd[0], ChInd[1], ChInd[2], ChInd[3], ChInd[4],
           ChInd[5], ChInd[6], ChInd[7]);
    Fill(t);
    t.Resume();
    t.WaitFor();
    TakeBack(t);
    return t.*Result;
  }

  bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) override;
  void HideControlsForApply() override;
  void PreviewStarting() override;
  void PreviewEnded() override;
  void ApplyStarting() override;
  bool SlotShown(int Slot) const override { return fDoCh[Slot]; }
  const char* NoPlayChannelText() const override;

  const TEqDialogStyle& FStyle;

 private:
  void ShowPresetPanel(bool Open);
};
