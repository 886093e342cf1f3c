/*
 * Builds the chorus/flange dialog on top of the effect dialog base. One panel holds the delay
 * sliders and the sweep waveform; the other holds the mix levels and the two invert boxes. Each
 * slider has a value text that its change handler rewrites. For a run, MakeThread creates the
 * chorus worker, LoadThread packs the controls into its parameters and moves the dialog's filter
 * state into it, and TakeBack moves that state back, so the state carries from one run to the
 * next.
 */
#include "U_Chorus_Real.h"

#include <cstdio>

#include "EffectControls.h"

namespace {

// The reference members bind to the dialog's own control pointers, so the construction loop stores
// each control it creates straight into its member.
struct TChorusRow {
  TStaticText*& Title;
  TStaticText*& Value;
  TTrackBar*& Bar;
  const char *TitleName, *Title_, *ValueName, *BarName, *Hint;
  int Min, Max, Page, Freq;
};

}  // namespace

TChorus_Real::TChorus_Real(TComponent* Owner) : TEffectDialog(Owner) {
  SetName("Chorus_Real");
  SetCaption("Chorus/Flange with Preview...");
  SetClientWidth(600);
  SetClientHeight(443);
  DlyPnl1 = EffectPanel(this, "DlyPnl1", 8, 8, 288, 265);
  MixPnl1 = EffectPanel(this, "MixPnl1", 304, 8, 288, 265);
  // The row arrays live only while the constructor runs, but the controls they create are kept
  // through the member references.
  TChorusRow delays[] = {
      {BaseDlyStatTxt1, BaseDlyStatTxt2, BaseDlyTrkBr1, "BaseDlyStatTxt1", "Base Delay:", "BaseDlyStatTxt2",
       "BaseDlyTrkBr1", "Base delay of echo", 1, 500, 50, 50},
      {SwpDlyStatTxt1, SwpDlyStatTxt2, SwpDlyTrkBr1, "SwpDlyStatTxt1", "Sweep Delay:", "SwpDlyStatTxt2",
       "SwpDlyTrkBr1", "Amount of increase & decrease of base delay", 0, 500, 50, 50},
      {SwpRateStatTxt1, SwpRateStatTxt2, SwpRateTrkBr1, "SwpRateStatTxt1", "Sweep Rate:", "SwpRateStatTxt2",
       "SwpRateTrkBr1", "Rate of change of base delay", 1, 10000, 500, 1000},
  };
  TChorusRow mixes[] = {
      {PreMixVolStatTxt1, PreMixVolStatTxt2, PreMixVolTrkBr1, "PreMixVolStatTxt1",
       "Pre Mix Volume:", "PreMixVolStatTxt2", "PreMixVolTrkBr1", "Level of original signal", 0, 100, 5, 10},
      {SwpVolStatTxt1, SwpVolStatTxt2, SwpVolTrkBr1, "SwpVolStatTxt1", "Sweep Volume:", "SwpVolStatTxt2",
       "SwpVolTrkBr1", "Level of echoes", 0, 100, 5, 10},
      {FdBkVolStatTxt1, FdBkVolStatTxt2, FdBkVolTrkBr1, "FdBkVolStatTxt1", "Feedback Volume:",
       "FdBkVolStatTxt2", "FdBkVolTrkBr1", "Level of output fed back to input", 0, 100, 5, 10},
  };
  for (int side = 0; side < 2; ++side) {
    TPanel* p = side == 0 ? DlyPnl1 : MixPnl1;
    TChorusRow* rows = side == 0 ? delays : mixes;
    for (int k = 0; k < 3; ++k) {
      TChorusRow& r = rows[k];
      // Delay rows are 66 pixels apart (tops 6, 72, 138), leaving room for the waveform group at
      // 206. Mix rows are 84 apart (tops 6, 90, 174), which lines up with the invert boxes at 90
      // and 174.
      const int top = 6 + k * (side == 0 ? 66 : 84);
      r.Title = EffectText(p, r.TitleName, r.Title_, 8, top, 120);
      // On the mix panel the value stops short of the check boxes beside it.
      r.Value = EffectText(p, r.ValueName, "", 132, top, side == 0 ? 100 : 44);
      r.Bar = EffectSlider(p, r.BarName, 8, top + 18, 272, r.Min, r.Max, r.Page, r.Freq, r.Hint, 12);
      r.Bar->SetHelpContext(64);
    }
  }
  // The sweep waveform group sits below the third delay slider; item 0 (Triangle) is passed to
  // ChorusParamsFrom as true.
  SwpTypRadGrp1 = new TRadioGroup(DlyPnl1);
  SwpTypRadGrp1->SetName("SwpTypRadGrp1");
  SwpTypRadGrp1->SetParent(DlyPnl1);
  SwpTypRadGrp1->SetCaption("Sweep Waveform Type:");
  SwpTypRadGrp1->SetHint("Waveform of sweep");
  SwpTypRadGrp1->SetColumns(2);
  SwpTypRadGrp1->Items()->Add("Triangle");
  SwpTypRadGrp1->Items()->Add("Sine");
  SwpTypRadGrp1->SetBounds(8, 206, 272, 50);
  SwpTypRadGrp1->SetHelpContext(64);
  InvSwpChkBx1 = new TCheckBox(MixPnl1);
  InvSwpChkBx1->SetName("InvSwpChkBx1");
  InvSwpChkBx1->SetParent(MixPnl1);
  InvSwpChkBx1->SetCaption("Invert Sweep");
  InvSwpChkBx1->SetHint("Invert the echo data");
  InvSwpChkBx1->SetBounds(180, 90, 104, 17);
  InvFdBkChkBx1 = new TCheckBox(MixPnl1);
  InvFdBkChkBx1->SetName("InvFdBkChkBx1");
  InvFdBkChkBx1->SetParent(MixPnl1);
  InvFdBkChkBx1->SetCaption("Invert Feedback");
  InvFdBkChkBx1->SetHint("invert the feedback data");
  InvFdBkChkBx1->SetBounds(180, 174, 104, 17);
  for (TControl* c : {static_cast<TControl*>(InvSwpChkBx1), static_cast<TControl*>(InvFdBkChkBx1)})
    c->SetHelpContext(64);

  // Both the status panel and the play channel panel start at 280, just below the two effect
  // panels, which end at 273.
  StatPnl->SetBounds(8, 280, 585, 121);
  PlayChSelPnl->SetBounds(8, 280, 585, 35);
  PlaySelSTxt->SetBounds(8, 9, 90, 17);
  // The channel boxes are 60 pixels apart, starting at x 100 next to the caption.
  for (int c = 0; c < kEffectChannels; ++c) PlayChChkBx[c]->SetBounds(100 + c * 60, 8, 56, 20);
  PlaceButtons(410);
  StpBtn->SetHint("Stop playback");
  SetFrameHelp(64);
  BaseDlyTrkBr1->OnChange = [this](TObject* s) { BaseDlyTrkBr1Change(s); };
  SwpDlyTrkBr1->OnChange = [this](TObject* s) { SwpDlyTrkBr1Change(s); };
  SwpRateTrkBr1->OnChange = [this](TObject* s) { SwpRateTrkBr1Change(s); };
  PreMixVolTrkBr1->OnChange = [this](TObject* s) { PreMixVolTrkBr1Change(s); };
  SwpVolTrkBr1->OnChange = [this](TObject* s) { SwpVolTrkBr1Change(s); };
  FdBkVolTrkBr1->OnChange = [this](TObject* s) { FdBkVolTrkBr1Change(s); };
  DoCreate();
}

// The position counts tenths of a hertz, so 5 gives "  0.5 Hz" and 10000 gives "1000.0 Hz", one
// character wider than the field.
String TChorus_Real::RateText(int Position) {
  char b[32];
  std::snprintf(b, sizeof b, "%5.1f Hz", Position / 10.0);
  return b;
}

void TChorus_Real::SetDefaults() {
  BaseDlyTrkBr1->SetPosition(60);
  SwpDlyTrkBr1->SetPosition(10);
  SwpRateTrkBr1->SetPosition(5);
  SwpTypRadGrp1->SetItemIndex(0);
  PreMixVolTrkBr1->SetPosition(65);
  SwpVolTrkBr1->SetPosition(40);
  InvSwpChkBx1->SetChecked(false);
  FdBkVolTrkBr1->SetPosition(0);
  InvFdBkChkBx1->SetChecked(false);
  // A position already at its default fires nothing: the texts are set here too.
  BaseDlyTrkBr1Change(this);
  SwpDlyTrkBr1Change(this);
  SwpRateTrkBr1Change(this);
  PreMixVolTrkBr1Change(this);
  SwpVolTrkBr1Change(this);
  FdBkVolTrkBr1Change(this);
}

void TChorus_Real::BaseDlyTrkBr1Change(TObject*) {
  BaseDlyStatTxt2->SetCaption(IntToStr(BaseDlyTrkBr1->Position()) + " ms");
}
void TChorus_Real::SwpDlyTrkBr1Change(TObject*) {
  SwpDlyStatTxt2->SetCaption(IntToStr(SwpDlyTrkBr1->Position()) + " ms");
}
void TChorus_Real::SwpRateTrkBr1Change(TObject*) {
  SwpRateStatTxt2->SetCaption(RateText(SwpRateTrkBr1->Position()));
}
void TChorus_Real::PreMixVolTrkBr1Change(TObject*) {
  PreMixVolStatTxt2->SetCaption(IntToStr(PreMixVolTrkBr1->Position()) + " %");
}
void TChorus_Real::SwpVolTrkBr1Change(TObject*) {
  SwpVolStatTxt2->SetCaption(IntToStr(SwpVolTrkBr1->Position()) + " %");
}
void TChorus_Real::FdBkVolTrkBr1Change(TObject*) {
  FdBkVolStatTxt2->SetCaption(IntToStr(FdBkVolTrkBr1->Position()) + " %");
}

std::unique_ptr<TEffectThread> TChorus_Real::MakeThread(const TEffectStatusCtrls& Ctrls) {
  return std::make_unique<TChorusThread>(Ctrls);
}

void TChorus_Real::LoadThread(TEffectThread& Thread, bool Restart) {
  auto& t = static_cast<TChorusThread&>(Thread);
  t.thParams = ChorusParamsFrom(t.thSampleRate, BaseDlyTrkBr1->Position(), SwpDlyTrkBr1->Position(),
                                SwpRateTrkBr1->Position(), SwpTypRadGrp1->ItemIndex() == 0,
                                PreMixVolTrkBr1->Position(), SwpVolTrkBr1->Position(),
                                FdBkVolTrkBr1->Position(), InvSwpChkBx1->Checked(), InvFdBkChkBx1->Checked());
  // ChorusRestart runs on the dialog's state when a restart is asked for or its ring holds no
  // frames; otherwise the state left by the last run goes on.
  if (Restart || fState.Ring.Frames() == 0) ChorusRestart(fState, t.thSampleRate);
  // The state now belongs to the thread until TakeBack moves it back, so each LoadThread should be
  // followed by a TakeBack before the next LoadThread.
  t.thState = std::move(fState);
}

void TChorus_Real::TakeBack(TEffectThread& Thread) {
  fState = std::move(static_cast<TChorusThread&>(Thread).thState);
}

// Both parameter panels are hidden and disabled, so their controls can no longer be changed.
void TChorus_Real::HideControlsForApply() {
  for (TPanel* p : {DlyPnl1, MixPnl1}) {
    p->SetVisible(false);
    p->SetEnabled(false);
  }
}
