/*
 * Builds the set-volume dialog on the shared effect frame: a channel-gain panel whose sliders are
 * copied into a TSetVolThread at each LoadThread, and a peak-scan button. GetMaxBtnClick runs a
 * TGetVolThread to completion over the input stream from the header on, moves the sliders of
 * present channels to the thread's results, then restores the stream position, captions and
 * buttons. The preview hooks hide the scan button while playing and, only on route 3 (gUseSndDev
 * == 3), colour and focus the panels of the played channels. ShowPlayChannels lays the dialog out
 * for that route.
 */
#include "U_SetVol_Real.h"

namespace {

constexpr int kPlayStatTop = 344;  // the status panel's top below the play channels

// Visibility and the enabled state always change together here, so a control is either shown and
// usable or hidden and disabled.
void ShowCtl(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

}  // namespace

TSetVol_Real::TSetVol_Real(TComponent* Owner) : TEffectDialog(Owner) {
  SetName("SetVol_Real");
  SetCaption("Set Volume with Preview....");
  SetClientWidth(600);
  SetClientHeight(445);
  TChannelGainStyle style;
  Gains = std::make_unique<TChannelGainPanel>(this, style);
  Gains->GnDlgPnl->SetHelpContext(43);
  for (TTrackBar* b : Gains->GChTkBr) b->SetHelpContext(43);
  GetMaxBtn = new TButton(this);
  GetMaxBtn->SetName("GetMaxBtn");
  GetMaxBtn->SetParent(this);
  GetMaxBtn->SetCaption("&Get Maximum Volume");
  GetMaxBtn->SetHint("Auto Detect Maximum Change");
  GetMaxBtn->SetHelpContext(40);
  GetMaxBtn->SetBounds(420, 120, 150, 25);
  GetMaxBtn->OnClick = [this](TObject* s) { GetMaxBtnClick(s); };
  PrgSTxt->SetCaption("Processing Effect...");
  StatPnl->SetBounds(8, 280, 585, 121);
  // On route 3 the play channels stand where the status panel was, filling the room down to
  // the status panel's new place (kPlayStatTop): title above, boxes below.
  PlayChSelPnl->SetBounds(8, 280, 585, kPlayStatTop - 6 - 280);
  PlaySelSTxt->SetBounds(8, 8, 120, 17);
  // The boxes sit 72 pixels apart and are 66 wide: channel 0 at x = 8, channel 1 at x = 80,
  // channel 2 at x = 152.
  for (int c = 0; c < kEffectChannels; ++c) PlayChChkBx[c]->SetBounds(8 + c * 72, 30, 66, 20);
  // 410 is 9 pixels below the status panel's bottom (280 + 121), the same gap ShowPlayChannels
  // keeps.
  PlaceButtons(410);
  SetFrameHelp(40);
  // Every slot starts as absent (Flag ' '), so SlotShown reports no channel until a slot's Flag
  // becomes '?'.
  for (TSVChan& c : gSVDoChan) c = TSVChan{};
  DoCreate();
}

void TSetVol_Real::ShowPlayChannels() {
  // The play channels take the status panel's place; the status panel moves below them and
  // the buttons below it.
  StatPnl->SetTop(kPlayStatTop);
  // With the height of 121 set in the constructor: 344 + 121 + 9 = 474 for the buttons, and a
  // client height of 474 + 25 + 8 = 507.
  const int buttons = StatPnl->Top() + StatPnl->Height() + 9;
  PlaceButtons(buttons);
  SetClientHeight(buttons + 25 + 8);
  ShowCtl(PlayChSelPnl, true);
}

void TSetVol_Real::SetDefaults() { PrgSTxt->SetCaption("Awaiting Comand"); }

std::unique_ptr<TEffectThread> TSetVol_Real::MakeThread(const TEffectStatusCtrls& Ctrls) {
  return std::make_unique<TSetVolThread>(Ctrls);
}

void TSetVol_Real::LoadThread(TEffectThread& Thread, bool) {
  auto& t = static_cast<TSetVolThread&>(Thread);
  // Restart is ignored: each load copies every channel's current slider gain, so the thread works
  // from the values at that moment.
  for (int k = 0; k < kEffectChannels; ++k) t.thGains[k] = Gains->Gain(k);
}

void TSetVol_Real::HideControlsForApply() {
  ShowCtl(GetMaxBtn, false);
  ShowCtl(Gains->GnDlgPnl, false);
}

void TSetVol_Real::PreviewStarting() {
  ShowCtl(GetMaxBtn, false);
  if (gUseSndDev != 3) return;
  // fC1PosInSmpl is always indexed, but fC2PosInSmpl only when it is below kEffectChannels.
  Gains->ChPnl[fC1PosInSmpl]->SetColor(clWhite);
  if (fC2PosInSmpl < kEffectChannels) Gains->ChPnl[fC2PosInSmpl]->SetColor(clRed);
  Gains->GChTkBr[fC1PosInSmpl]->SetFocus();
  // Focus is set last on the second channel's slider, so when it exists it ends up focused.
  if (fC2PosInSmpl < kEffectChannels) Gains->GChTkBr[fC2PosInSmpl]->SetFocus();
}

void TSetVol_Real::PreviewEnded() {
  ShowCtl(GetMaxBtn, true);
  if (gUseSndDev != 3) return;
  for (TPanel* p : Gains->ChPnl) p->SetColor(clBtnFace);
  PlayChSelPnl->SetEnabled(true);
  // Every visible channel's slider is enabled again, and the last visible one keeps the focus.
  for (int k = 0; k < kEffectChannels; ++k)
    if (Gains->ChPnl[k]->Visible()) {
      Gains->GChTkBr[k]->SetEnabled(true);
      Gains->GChTkBr[k]->SetFocus();
    }
}

void TSetVol_Real::GetMaxBtnClick(TObject*) {
  // The scan moves the shared input stream, so its position is saved here and restored after the
  // thread ends.
  const Int64 keep = gInpStream->Position();
  gInpStream->SetPosition(gHdrSize);
  // Stop, Cancel, preview and Apply are hidden along with the scan button, so nothing else can
  // start while the scan blocks.
  for (TControl* c :
       {static_cast<TControl*>(GetMaxBtn), static_cast<TControl*>(StpBtn), static_cast<TControl*>(CancelBtn),
        static_cast<TControl*>(RTPrvBtn), static_cast<TControl*>(ApplyBtn)})
    ShowCtl(c, false);
  for (int k = 0; k < kEffectChannels; ++k) {
    const bool present = gSVDoChan[k].Flag == '?';
    ChInd[k]->Brush()->SetColor(present ? clLime : clGray);
    if (present) ChSTxt[k]->SetCaption(gSVDoChan[k].Name + " Maxs");
  }
  // Resume then WaitFor blocks this thread, so the panel is repainted first to show the lime
  // indicators and captions.
  StatPnl->Repaint();
  TGetVolThread t(StatusCtrls());
  const int ba = gWaveFormatExtensible.Format.nBlockAlign;
  // Only whole frames after the header are scanned, counted in units of the block alignment.
  t.thGetVolSelLngth = static_cast<Cardinal>(EffectWholeFrames(gInpStream->Size(), gHdrSize, ba));
  t.thBlockAlign = ba;
  t.thReadType = gRdType;
  t.thNumChans = gWaveFormatExtensible.Format.nChannels;
  t.thLocked = Gains->fGainLocked;
  for (int k = 0; k < kEffectChannels; ++k) t.thDoChn[k] = gSVDoChan[k].Flag == '?';
  t.thInpStream = gInpStream;
  t.OnMaxMessage = [] {
    MessageDlg("One or more channels contains MAXIMUM sample values !", mtInformation, {mbOK}, 0);
  };
  t.Resume();
  t.WaitFor();
  // The sliders move only when the scan finished; Esc leaves them where they were.
  if (t.thDoGetVol) {
    for (int k = 0; k < kEffectChannels; ++k)
      if (gSVDoChan[k].Flag == '?') Gains->GChTkBr[k]->SetPosition(t.thGains[k]);
  }
  PrgSTxt->SetCaption("Get Completed");
  // Esc stopped the scan: the dialog closes as cancelled.
  if (!t.thDoGetVol) SetModalResult(mrCancel);
  gInpStream->SetPosition(keep);
  // Every channel's clip counter is reset to 0, and present channels get their "Clips" caption
  // back.
  for (int k = 0; k < kEffectChannels; ++k) {
    if (gSVDoChan[k].Flag == '?') {
      ChSTxt[k]->SetCaption(gSVDoChan[k].Name + " Clips");
      ChInd[k]->Brush()->SetColor(clGray);
    }
    ChClipsSTxt[k]->SetCaption("0");
  }
  for (TControl* c : {static_cast<TControl*>(GetMaxBtn), static_cast<TControl*>(CancelBtn),
                      static_cast<TControl*>(RTPrvBtn), static_cast<TControl*>(ApplyBtn)})
    ShowCtl(c, true);
  // Stop stays hidden after the scan, because no playback is running.
  ShowCtl(StpBtn, false);
}
