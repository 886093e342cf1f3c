// The set-volume dialog: every channel of the file times a whole percentage of its own (0 to
// 300 %), previewed while the channel-gain sliders move, and a peak scan ("&Get Maximum
// Volume") that sets the sliders to the largest gain keeping each peak within full scale.
#pragma once
#include <memory>

#include "ChannelGainPanel.h"
#include "EffectDialog.h"

// A channel slot: "?" when the file has that channel, and its short name.
struct TSVChan {
  char Flag = ' ';
  String Name;
};

class TSetVol_Real : public TEffectDialog {
 public:
  explicit TSetVol_Real(TComponent* Owner);  // CustCreate

  std::unique_ptr<TChannelGainPanel> Gains;  // GnDlgPnl1 and its controls
  TButton* GetMaxBtn;

  TSVChan gSVDoChan[kEffectChannels];
  Cardinal gSVSelLngth = 0;
  Integer& gSVFrom = gFrom;
  Integer& gSVHdrSize = gHdrSize;
  Integer& gSVRdType = gRdType;
  Integer& gSVUseSndDev = gUseSndDev;
  TMemoryStream*& gSVInpStream = gInpStream;
  std::unique_ptr<TMemoryStream>& gSVOutStream = gOutStream;
  bool fSVFirst = true;  // set, never read

  void GetMaxBtnClick(TObject* Sender);
  // Lays the dialog out for a route-3 preview: the play channels in the status panel's place.
  void ShowPlayChannels();

 protected:
  void SetDefaults() override;
  std::unique_ptr<TEffectThread> MakeThread(const TEffectStatusCtrls& Ctrls) override;
  void LoadThread(TEffectThread& Thread, bool Restart) override;
  void TakeBack(TEffectThread&) override {}
  void HideControlsForApply() override;
  const char* NoPlayChannelText() const override {
    return "At least one channel must be selected for Playing/Ppreviewing";
  }
  void PreviewStarting() override;
  void PreviewEnded() override;
  bool SlotShown(int Slot) const override { return gSVDoChan[Slot].Flag == '?'; }
};
