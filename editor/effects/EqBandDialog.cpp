/*
 * Builds the shared equalizer dialog from a TEqDialogStyle: vertical band sliders with scales and
 * level captions, a channel-gain panel to their right, equalize checkboxes, a preset group wired
 * to a TEqPresetPanel, and a right-hand button column. Around each run the effect frame calls
 * PreviewStarting or ApplyStarting, which fill fDoCh from the format or the boxes, and later
 * PreviewEnded or HideControlsForApply. RunWorker packs the slider gains, fDoCh and clip counts
 * into the worker's fields through the subclass's RunEqThread, then copies the clip counts back.
 * Opening the preset panel hides the control panel and main buttons through ShowPresetPanel.
 */
#include "EqBandDialog.h"

#include <algorithm>

#include "EffectControls.h"
#include "EqDialogTables.h"
#include "EqThreadFields.h"

namespace {

// Band slider geometry: the first slider is at x 28 and each next one 23 further right, all from y
// 40 and 170 tall; with 7 bands the right scale column lands at 28 + 7 * 23 = 161.
constexpr int kBandLeft = 28, kBandStep = 23, kBandTop = 40, kBandHeight = 170;

// Hiding also disables, so a hidden control takes no focus or clicks; passing true restores both.
void ShowEqCtl(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

// Labels start centred; callers that want left-justified text reset the alignment afterwards.
TStaticText* EqText(TWinControl* Parent, const String& Caption, int L, int T, int W) {
  TStaticText* t = EffectText(Parent, "", Caption, L, T, W);
  t->SetAlignment(taCenter);
  return t;
}

}  // namespace

TEqBandDialog::TEqBandDialog(TComponent* Owner, const TEqDialogStyle& Style)
    : TEffectDialog(Owner), FStyle(Style) {
  SetName(Style.Name);
  SetCaption(Style.Caption);
  SetClientWidth(Style.ClientWidth);
  SetClientHeight(Style.ClientHeight);
  if (Style.StayOnTop) SetFormStyle(fsStayOnTop);
  fRoute3Frames = Style.Route3Frames;
  const int bands = Style.Kind->Bands;

  // Panel width covers the left scale, every slider and the right scale: 3 bands give 28 + 69 + 25
  // = 122 pixels.
  const int bandWidth = kBandLeft + bands * kBandStep + 25;
  EQDlgPnl1 = EffectPanel(this, "EQDlgPnl1", 8, 8, bandWidth, 250);
  if (bands == 3) EQDlgPnl1->SetHint("Freq Gain");
  for (int s = 0; s < 2; ++s) {
    // Scale column 0 sits at the panel's left edge, column 1 just past the last slider.
    const int x = s == 0 ? 2 : kBandLeft + bands * kBandStep;
    static const char* const kScale[3] = {"+15", "0", "-15"};
    // The three marks are spread down the slider: k = 0, 1, 2 gives y 44, 121 and 198, since (170
    // - 16) / 2 = 77 per step.
    for (int k = 0; k < 3; ++k)
      EqText(EQDlgPnl1, kScale[k], x, kBandTop + 4 + k * (kBandHeight - 16) / 2, 24);
  }
  for (int b = 0; b < bands; ++b) {
    const int x = kBandLeft + b * kBandStep;
    // Captions alternate between y 6 and y 20, so neighbouring 36-wide captions on a 23-pixel step
    // don't overlap.
    TStaticText* cap = EqText(EQDlgPnl1, Style.Bands[b].Caption, x - 6, b % 2 == 0 ? 6 : 20, 36);
    cap->SetHint(Style.CaptionHint);
    auto* bar = new TTrackBar(EQDlgPnl1);
    bar->SetName(Style.Bands[b].Slider);
    bar->SetParent(EQDlgPnl1);
    bar->SetOrientation(trVertical);
    bar->SetBounds(x, kBandTop, kBandStep, kBandHeight);
    // Position -15 is the top; the level caption shows the negated position, so a slider at the
    // top reads 15, matching EqSliderGain's -p dB convention.
    bar->SetRange(-15, 15);
    bar->SetPageSize(1);
    bar->SetTickMarks(tmBoth);
    bar->SetPosition(0);
    bar->SetHint(Style.SliderHint);
    bar->SetHelpContext(43);
    TStaticText* lvl = EqText(EQDlgPnl1, "0", x - 2, kBandTop + kBandHeight + 8, kBandStep + 4);
    lvl->SetName(Style.Bands[b].Level);
    lvl->SetHint(Style.LevelHint);
    bar->OnChange = [bar, lvl](TObject*) { lvl->SetCaption(IntToStr(-bar->Position())); };
    // BandTkBr and LvlST keep band order, matching Style.Bands; the preset panel and BandGains
    // index by this order.
    BandTkBr.push_back(bar);
    LvlST.push_back(lvl);
  }

  // Channel gains use the same -15 .. 15 range and 0 start as the band sliders, so EqSliderGain
  // serves both.
  TChannelGainStyle style;
  style.SliderPrefix = "EqGCh";
  style.PanelName = "EQGnDlgPnl1";
  style.Min = -15;
  style.Max = 15;
  style.Start = 0;
  style.PageSize = 1;
  style.Frequency = 1;
  style.SliderHeight = 146;
  style.Scale[0] = "+15";
  style.Scale[1] = "0";
  style.Scale[2] = "-15";
  style.ScaleCount = 3;
  style.StartLevel = "0";
  // The gain panel may use what is left right of the band panel less a 4-pixel margin: ClientWidth
  // 700 with bandWidth 122 allows 700 - 132 - 4 = 564.
  style.MaxWidth = Style.ClientWidth - (8 + bandWidth + 2) - 4;
  Gains = std::make_unique<TChannelGainPanel>(this, style);
  Gains->GnDlgPnl->SetLeft(8 + bandWidth + 2);
  Gains->GnDlgPnl->SetHelpContext(43);
  for (TTrackBar* t : Gains->GChTkBr) t->SetHelpContext(43);

  // The panels below the sliders stop short of the button column at the right.
  const int panelWidth = std::min(585, Style.ClientWidth - 108);
  EQChSelPnl = EffectPanel(this, "EQChSelPnl", 8, 264, panelWidth, 116);
  // Each box gets at most 70 pixels, otherwise an equal share of the panel's inner width.
  const int boxStep = std::min(70, (panelWidth - 16) / kEffectChannels);
  SelSTxt = EqText(EQChSelPnl, Style.SelText, 8, 8, 160);
  SelSTxt->SetName("SelSTxt");
  SelSTxt->SetAlignment(taLeftJustify);
  for (int c = 0; c < kEffectChannels; ++c) {
    const String n = IntToStr(c + 1);
    ChChkBx[c] = new TCheckBox(EQChSelPnl);
    ChChkBx[c]->SetName("Ch" + n + "ChkBx");
    ChChkBx[c]->SetParent(EQChSelPnl);
    ChChkBx[c]->SetCaption("Ch" + n);
    ChChkBx[c]->SetBounds(8 + c * boxStep, 30, boxStep - 4, 20);
    // Only Ch1 starts shown; LabelChannels reveals the others for the file's layout.
    if (c > 0) ShowEqCtl(ChChkBx[c], false);
  }

  // StatPnl takes the same rectangle as CntrlPnl below; the run handlers show one and hide the
  // other.
  StatPnl->SetBounds(8, 388, panelWidth, 121);
  ShowEqCtl(StatPnl, false);
  PrgSTxt->SetCaption("Processing Effect...");
  StpBtn->SetHint(Style.StpHint);
  PlayChSelPnl->SetBounds(8, 512, panelWidth, 32);
  PlaySelSTxt->SetCaption(Style.PlaySelText);
  PlaySelSTxt->SetLeft(8);
  PlaySelSTxt->SetTop(8);
  PlaySelSTxt->SetAutoSize(true);  // as wide as its text
  // The play boxes follow their heading and share what is left of the row.
  const int playLeft = PlaySelSTxt->Left() + PlaySelSTxt->Width() + 8;
  // Each play box gets at most 52 pixels, otherwise an equal share of the row right of the
  // heading.
  const int playStep = std::min(52, (panelWidth - playLeft - 4) / kEffectChannels);
  for (int c = 0; c < kEffectChannels; ++c)
    PlayChChkBx[c]->SetBounds(playLeft + c * playStep, 6, playStep - 2, 20);

  // Same bounds as StatPnl above; the two swap during preview and apply.
  CntrlPnl = EffectPanel(this, "CntrlPnl", 8, 388, panelWidth, 121);
  auto* grp = new TGroupBox(CntrlPnl);
  grp->SetName("GroupBox1");
  grp->SetParent(CntrlPnl);
  grp->SetCaption("Presets: ");
  grp->SetBounds(8, 8, std::min(400, panelWidth - 16), 100);
  EqText(grp, "Current Preset:", 12, 30, 100)->SetAlignment(taLeftJustify);
  CurPrstEdit = new TEdit(grp);
  CurPrstEdit->SetName("CurPrstEdit");
  CurPrstEdit->SetParent(grp);
  CurPrstEdit->SetReadOnly(true);
  CurPrstEdit->SetMaxLength(10);
  CurPrstEdit->SetBounds(120, 26, 120, 24);
  PrstBtn = new TButton(grp);
  PrstBtn->SetName("PrstBtn");
  PrstBtn->SetParent(grp);
  PrstBtn->SetCaption("Pre&sets");
  PrstBtn->SetHint(bands == 7 ? "Open Presets Window" : "Open Preset Window");
  PrstBtn->SetBounds(260, 26, 75, 25);
  // Must follow the slider loop and the gain panel: the preset panel takes the band slider list by
  // value, so sliders added later would be unknown to it.
  Presets =
      std::make_unique<TEqPresetPanel>(this, *Style.Kind, BandTkBr, *Gains, CurPrstEdit, Style.SkipValue);
  PrstBtn->OnClick = [this](TObject* s) { Presets->PrstBtnClick(s); };
  // The preset panel calls back here so the dialog hides its own lower controls while the panel,
  // placed over them, is open.
  Presets->OnShowPanel = [this](bool Open) { ShowPresetPanel(Open); };

  // The button column sits 90 pixels from the right edge; RTPrvBtn and StpBtn share one spot.
  const int bx = Style.ClientWidth - 90;
  RTPrvBtn->SetBounds(bx, 300, 75, 25);
  StpBtn->SetBounds(bx, 300, 75, 25);
  RstBtn = new TButton(this);
  RstBtn->SetName("RstBtn");
  RstBtn->SetParent(this);
  RstBtn->SetCaption("Reset");
  RstBtn->SetHint(Style.RstHint);
  RstBtn->SetBounds(bx, 340, 75, 25);
  RstBtn->OnClick = [this](TObject* s) { RstBtnClick(s); };
  ApplyBtn->SetBounds(bx, 420, 75, 25);
  CancelBtn->SetBounds(bx, 460, 75, 25);
  SetFrameHelp(43);
  for (TControl* c : {static_cast<TControl*>(CntrlPnl), static_cast<TControl*>(RstBtn)})
    c->SetHelpContext(43);

  // The link stays off and unguarded until the default preset has set the sliders.
  Gains->fGainLocked = false;
  // LoadAtCreate in the preset panel sets fNoSkip to true once it has run.
  Gains->fNoSkip = false;
}

// Open hides the control panel and the main buttons; closing shows them again. StatPnl and StpBtn
// end hidden either way.
void TEqBandDialog::ShowPresetPanel(bool Open) {
  for (TControl* c :
       {static_cast<TControl*>(CntrlPnl), static_cast<TControl*>(ApplyBtn), static_cast<TControl*>(RTPrvBtn),
        static_cast<TControl*>(CancelBtn), static_cast<TControl*>(RstBtn)})
    ShowEqCtl(c, !Open);
  ShowEqCtl(StatPnl, false);
  ShowEqCtl(StpBtn, false);
}

const char* TEqBandDialog::NoPlayChannelText() const {
  return FStyle.Kind->Bands == 7 ? "At least one channel must be selected for Playing/Ppreviewing"
                                 : "At least one channel must be selected for Playing/Previewing";
}

// PCM forces channel 1 on and locks its box; mono stops after naming slot 0, stereo also shows
// gain slot 1 at x 78 and checks Right. Otherwise Present and Names need kEffectChannels entries:
// each present slot gets its name on the gain label, clip text, equalize box and play box, its box
// checked as CheckedExt says; absent slots keep their earlier state, and gain slots past the first
// are shown only when present.
void TEqBandDialog::LabelChannels(bool Pcm, int PcmChannels, const bool* Present, const String* Names,
                                  const std::function<bool(int Slot)>& CheckedExt) {
  TChannelGainPanel& g = *Gains;
  if (Pcm) {
    g.SetSlotWidth(0, 35);
    SelSTxt->SetEnabled(false);
    ChChkBx[0]->SetChecked(true);
    ChChkBx[0]->SetEnabled(false);
    if (PcmChannels == 1) {
      g.ChLSTxt[0]->SetCaption("Mono");
      ChSTxt[0]->SetCaption("MonoClips");
      ChChkBx[0]->SetCaption("Mono");
      return;
    }
    ShowEqCtl(g.ChPnl[1], true);
    g.SetSlotWidth(1, 35);
    g.ChPnl[1]->SetLeft(78);
    g.ChLSTxt[0]->SetCaption("Left");
    g.ChLSTxt[1]->SetCaption("Right");
    ChSTxt[0]->SetCaption("LCh Clips");
    ChSTxt[1]->SetCaption("RCh Clips");
    ChChkBx[0]->SetCaption("Left");
    ChChkBx[1]->SetCaption("Right");
    ChChkBx[1]->SetVisible(true);
    ChChkBx[1]->SetChecked(true);
    return;
  }
  for (int k = 0; k < kEffectChannels; ++k) {
    if (!Present[k]) continue;
    g.ChLSTxt[k]->SetCaption(Names[k]);
    ChSTxt[k]->SetCaption(Names[k] + " Clips");
    ShowEqCtl(ChChkBx[k], true);
    ChChkBx[k]->SetCaption(Names[k]);
    ChChkBx[k]->SetChecked(CheckedExt(k));
    PlayChChkBx[k]->SetCaption(Names[k]);
    if (k > 0) ShowEqCtl(g.ChPnl[k], true);
  }
}

void TEqBandDialog::ShowPlayChannels() {
  SetClientHeight(FStyle.Route3Height);
  ShowEqCtl(PlayChSelPnl, true);
}

// Position 0 is table index 15, gain 1.000, on every band and channel slider; stored presets are
// untouched.
void TEqBandDialog::RstBtnClick(TObject*) {
  for (TTrackBar* b : BandTkBr) b->SetPosition(0);
  for (TTrackBar* b : Gains->GChTkBr) b->SetPosition(0);
  CurPrstEdit->SetText(">RESET<");
}

// Every indicator goes gray and fDoCh is cleared first, so only channels chosen here end lime.
// Format tag 1 sets slots 0 and 1 directly, ignoring the boxes; otherwise the boxes decide, and
// when gUseSndDev is 3 unchecked channels' gain sliders are disabled and the two sample positions
// get white and red panels and focus.
void TEqBandDialog::PreviewStarting() {
  for (int c = 0; c < kEffectChannels; ++c) {
    fDoCh[c] = false;
    ChInd[c]->Brush()->SetColor(clGray);
  }
  if (gWaveFormatExtensible.Format.wFormatTag == 1) {
    // PCM: every channel equalized, whatever the boxes say.
    fC1PosInSmpl = 0;
    fDoCh[0] = true;
    if (gWaveFormatExtensible.Format.nChannels > 1) {
      fC2PosInSmpl = 1;
      fDoCh[1] = true;
    }
  } else {
    for (int c = 0; c < kEffectChannels; ++c) {
      fDoCh[c] = ChChkBx[c]->Checked();
      if (gUseSndDev == 3 && !fDoCh[c]) Gains->GChTkBr[c]->SetEnabled(false);
    }
    if (gUseSndDev == 3) {
      if (fDoCh[fC1PosInSmpl]) {
        Gains->ChPnl[fC1PosInSmpl]->SetColor(clWhite);
        Gains->GChTkBr[fC1PosInSmpl]->SetFocus();
      }
      // A second position of kEffectChannels or more is skipped before indexing.
      if (fC2PosInSmpl < kEffectChannels && fDoCh[fC2PosInSmpl]) {
        Gains->ChPnl[fC2PosInSmpl]->SetColor(clRed);
        Gains->GChTkBr[fC2PosInSmpl]->SetFocus();
      }
    }
  }
  for (int c = 0; c < kEffectChannels; ++c)
    if (fDoCh[c]) ChInd[c]->Brush()->SetColor(clLime);
  // Presets, the control panel and channel choice stay locked until PreviewEnded.
  PrstBtn->SetEnabled(false);
  ShowEqCtl(CntrlPnl, false);
  ShowEqCtl(StatPnl, true);
  EQChSelPnl->SetEnabled(false);
}

// Reverses PreviewStarting; when gUseSndDev is 3 it also resets panel colours and re-enables each
// visible slot's gain slider, so focus ends on the last visible one.
void TEqBandDialog::PreviewEnded() {
  ShowEqCtl(StatPnl, false);
  ShowEqCtl(CntrlPnl, true);
  PrstBtn->SetEnabled(true);
  ShowEqCtl(RstBtn, true);
  EQChSelPnl->SetEnabled(true);
  if (gUseSndDev != 3) return;
  for (TPanel* p : Gains->ChPnl) p->SetColor(clBtnFace);
  for (int k = 0; k < kEffectChannels; ++k)
    if (Gains->ChPnl[k]->Visible()) {
      Gains->GChTkBr[k]->SetEnabled(true);
      Gains->GChTkBr[k]->SetFocus();
    }
}

// Every editing panel is hidden, so no slider can change while the whole file is processed.
void TEqBandDialog::HideControlsForApply() {
  PrstBtn->SetEnabled(false);
  for (TControl* c : {static_cast<TControl*>(CntrlPnl), static_cast<TControl*>(EQChSelPnl),
                      static_cast<TControl*>(EQDlgPnl1), static_cast<TControl*>(Gains->GnDlgPnl),
                      static_cast<TControl*>(RstBtn)})
    ShowEqCtl(c, false);
  ShowEqCtl(StatPnl, true);
}

// Unlike preview, fDoCh comes straight from the boxes for every format.
void TEqBandDialog::ApplyStarting() {
  for (int c = 0; c < kEffectChannels; ++c) {
    fDoCh[c] = ChChkBx[c]->Checked();
    ChInd[c]->Brush()->SetColor(fDoCh[c] ? clLime : clGray);
  }
}

// Out needs at least BandTkBr.size() entries, in band order.
void TEqBandDialog::BandGains(Single* Out) const {
  for (std::size_t b = 0; b < BandTkBr.size(); ++b) Out[b] = EqSliderGain(BandTkBr[b]->Position());
}

bool TEqBandDialog::RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) {
  const TEffectLayout l = ChunkLayout(Preview);
  // Runs once on the worker before it starts; the layout and fDoCh must already be set by the
  // start handlers.
  auto fill = [&](TEqThreadFields& t) {
    t.thDoPrev = Preview;
    // Apply never depends on an earlier preview.
    t.thFirst = Preview ? fFirst : true;
    t.thOutputTwo = l.OutputTwo;
    t.thC1PosInSmpl = static_cast<Byte>(l.C1PosInSmpl);
    t.thC2PosInSmpl = static_cast<Byte>(l.C2PosInSmpl);
    BandGains(t.thGains);
    for (int c = 0; c < kEffectChannels; ++c) {
      t.thMainGain[c] = EqSliderGain(Gains->GChTkBr[c]->Position());
      t.thDoCh[c] = fDoCh[c];
      t.thClipCount[c] = fClipCount[c];
    }
    // Frames go in 16-frame blocks plus a remainder: 1000 frames give 62 full blocks (992) and 8
    // left.
    t.thFullEQFrames = static_cast<Integer>(Frames >> 4);
    t.thPartEQFrames = static_cast<Integer>(Frames & 15);
    t.thBlockAlign = static_cast<Word>(l.BlockAlign);
    t.thPlayBlockAlign = static_cast<Word>(l.PlayBlockAlign());
    t.thBits = gWaveFormatExtensible.Format.wBitsPerSample;
    t.thSr = EqThSr(gWaveFormatExtensible.Format.nSamplesPerSec);
    t.thInpStream = gInpStream;
    t.thOutStream = Out;
  };
  // Clip counts go in and come back, so counts keep adding up over successive preview chunks.
  auto takeBack = [this](const TEqThreadFields& t) {
    std::copy(std::begin(t.thClipCount), std::end(t.thClipCount), fClipCount);
  };
  return RunEqThread(fill, takeBack);
}
