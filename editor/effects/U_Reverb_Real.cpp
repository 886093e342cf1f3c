/*
 * Builds the reverb dialog: one row per comb-filter tap with a delay slider and a volume slider
 * and their captions, a row of pre-mix and final volume sliders, the status and play-channel
 * panels, and the buttons. Each slider's change writes its value into the caption beside it, and a
 * move of tap 1's delay also sets fFirst. LoadThread copies every tap's delay and level and the
 * two mix levels into the thread. It rebuilds the ring from tap 1's delay when a restart is asked
 * or the ring is empty, then moves the ring state in; TakeBack moves it back.
 */
#include "U_Reverb_Real.h"

#include "EffectControls.h"

TReverb_Real::TReverb_Real(TComponent* Owner) : TEffectDialog(Owner) {
  SetName("Reverb_Real");
  SetCaption("Reverb with Preview...");
  SetClientWidth(608);
  SetClientHeight(371);
  ReverbCmbPnl1 = EffectPanel(this, "ReverbCmbPnl1", 8, 8, 591, 153);
  ReverbCmbPnl1->SetHelpContext(66);
  for (int k = 0; k < kTaps; ++k) {
    const String n = IntToStr(k + 1);
    // Rows are 24 pixels apart, so tap 3 (k = 2) sits at top 56, with its sliders three pixels
    // higher.
    const int top = 8 + 24 * k;
    DlyStatTxt1[k] =
        EffectText(ReverbCmbPnl1, "Dly" + n + "StatTxt1", "Comb Filter " + n + " Delay", 8, top, 96);
    DlyStatTxt1[k]->SetHint("Echo " + n + " delay");
    // The row's captions fit their 96 and 104 pixels in the dialog's small font.
    DlyStatTxt1[k]->Font()->SetSize(7);
    DlyTrkBr1[k] = new TTrackBar(ReverbCmbPnl1);
    DlyTrkBr1[k]->SetName("Dly" + n + "TrkBr1");
    DlyTrkBr1[k]->SetParent(ReverbCmbPnl1);
    DlyTrkBr1[k]->SetBounds(104, top - 3, 145, 22);
    DlyTrkBr1[k]->SetRange(1, 1000);
    DlyTrkBr1[k]->SetPageSize(50);
    DlyTrkBr1[k]->SetFrequency(100);
    DlyTrkBr1[k]->SetThumbLength(12);
    DlyTrkBr1[k]->SetHint("Echo " + n + " delay");
    DlyStatTxt2[k] = EffectText(ReverbCmbPnl1, "Dly" + n + "StatTxt2", "", 250, top, 52);
    VolStatTxt1[k] =
        EffectText(ReverbCmbPnl1, "Vol" + n + "StatTxt1", "Comb Filter " + n + " Volume", 304, top, 104);
    VolStatTxt1[k]->SetHint("Echo " + n + " Level");
    VolStatTxt1[k]->Font()->SetSize(7);
    VolTrkBr1[k] = new TTrackBar(ReverbCmbPnl1);
    VolTrkBr1[k]->SetName("Vol" + n + "TrkBr1");
    VolTrkBr1[k]->SetParent(ReverbCmbPnl1);
    VolTrkBr1[k]->SetBounds(408, top - 3, 145, 22);
    // Tap 1's volume goes up to 100 %, every other tap's only to 50 %.
    VolTrkBr1[k]->SetRange(0, k == 0 ? 100 : 50);
    VolTrkBr1[k]->SetPageSize(5);
    VolTrkBr1[k]->SetFrequency(10);
    VolTrkBr1[k]->SetThumbLength(12);
    VolTrkBr1[k]->SetHint("Echo " + n + " Level");
    VolStatTxt2[k] = EffectText(ReverbCmbPnl1, "Vol" + n + "StatTxt2", "", 554, top, 34);
    for (TControl* c : {static_cast<TControl*>(DlyTrkBr1[k]), static_cast<TControl*>(VolTrkBr1[k])})
      c->SetHelpContext(66);
    // k is captured by value, so each slider reports its own tap.
    DlyTrkBr1[k]->OnChange = [this, k](TObject*) { DlyTrkBr1Change(k); };
    VolTrkBr1[k]->OnChange = [this, k](TObject*) { VolTrkBr1Change(k); };
  }
  ReverbVolPnl1 = EffectPanel(this, "ReverbVolPnl1", 8, 162, 591, 43);
  ReverbVolPnl1->SetHelpContext(66);
  PreVolStatTxt1 = EffectText(ReverbVolPnl1, "PreVolStatTxt1", "Pre Mix Volume:", 8, 12, 90);
  // Both mix sliders are created here and set up by the loop below, whose table holds the pointers
  // just made.
  PreVolTrkBr1 = new TTrackBar(ReverbVolPnl1);
  PreVolStatTxt2 = EffectText(ReverbVolPnl1, "PreVolStatTxt2", "", 250, 12, 40);
  FnlVolStatTxt1 = EffectText(ReverbVolPnl1, "FnlVolStatTxt1", "Final Mix Volume:", 300, 12, 96);
  FnlVolTrkBr1 = new TTrackBar(ReverbVolPnl1);
  FnlVolStatTxt2 = EffectText(ReverbVolPnl1, "FnlVolStatTxt2", "", 546, 12, 40);
  struct {
    TTrackBar* Bar;
    const char *Name, *Hint;
    int Left;
  } vols[] = {{PreVolTrkBr1, "PreVolTrkBr1", "Original signal level reduction", 100},
              {FnlVolTrkBr1, "FnlVolTrkBr1", "Output level reduction", 398}};
  for (auto& v : vols) {
    v.Bar->SetName(v.Name);
    v.Bar->SetParent(ReverbVolPnl1);
    v.Bar->SetBounds(v.Left, 8, 145, 26);
    v.Bar->SetRange(0, 100);
    v.Bar->SetPageSize(5);
    v.Bar->SetFrequency(10);
    v.Bar->SetThumbLength(15);
    v.Bar->SetHint(v.Hint);
    v.Bar->SetHelpContext(66);
  }
  PreVolTrkBr1->OnChange = [this](TObject* s) { PreVolTrkBr1Change(s); };
  FnlVolTrkBr1->OnChange = [this](TObject* s) { FnlVolTrkBr1Change(s); };

  StatPnl->SetBounds(8, 206, 591, 121);
  // The play-channel panel uses the status panel's left and top; its boxes sit 60 pixels apart,
  // starting at left 100.
  PlayChSelPnl->SetBounds(8, 206, 591, 32);
  PlaySelSTxt->SetBounds(8, 8, 90, 17);
  for (int c = 0; c < kEffectChannels; ++c) PlayChChkBx[c]->SetBounds(100 + c * 60, 6, 56, 20);
  PlaceButtons(336);
  StpBtn->SetHint("Stop playback");
  SetFrameHelp(66);
  DoCreate();
}

void TReverb_Real::SetDefaults() {
  // Tap k's default delay and volume are at index k. The captions are written directly to match
  // the positions.
  static const int kDelay[kTaps] = {80, 10, 124, 90, 250, 103};
  static const int kVol[kTaps] = {40, 30, 30, 30, 30, 30};
  for (int k = 0; k < kTaps; ++k) {
    DlyTrkBr1[k]->SetPosition(kDelay[k]);
    VolTrkBr1[k]->SetPosition(kVol[k]);
    DlyStatTxt2[k]->SetCaption(IntToStr(kDelay[k]) + " ms");
    VolStatTxt2[k]->SetCaption(IntToStr(kVol[k]) + " %");
  }
  PreVolTrkBr1->SetPosition(70);
  FnlVolTrkBr1->SetPosition(70);
  PreVolStatTxt2->SetCaption("70 %");
  FnlVolStatTxt2->SetCaption("70 %");
}

void TReverb_Real::DlyTrkBr1Change(int Tap) {
  DlyStatTxt2[Tap]->SetCaption(IntToStr(DlyTrkBr1[Tap]->Position()) + " ms");
  // Only tap 1 sets the ring's read position: its move restarts the ring.
  if (Tap == 0) fFirst = true;
}

void TReverb_Real::VolTrkBr1Change(int Tap) {
  VolStatTxt2[Tap]->SetCaption(IntToStr(VolTrkBr1[Tap]->Position()) + " %");
}

void TReverb_Real::PreVolTrkBr1Change(TObject*) {
  PreVolStatTxt2->SetCaption(IntToStr(PreVolTrkBr1->Position()) + " %");
}

void TReverb_Real::FnlVolTrkBr1Change(TObject*) {
  FnlVolStatTxt2->SetCaption(IntToStr(FnlVolTrkBr1->Position()) + " %");
}

std::unique_ptr<TEffectThread> TReverb_Real::MakeThread(const TEffectStatusCtrls& Ctrls) {
  return std::make_unique<TReverbThread>(Ctrls);
}

// The slider positions are read afresh at every load, so a restarted preview picks up any change.
void TReverb_Real::LoadThread(TEffectThread& Thread, bool Restart) {
  auto& t = static_cast<TReverbThread&>(Thread);
  for (int k = 0; k < kTaps; ++k) {
    t.thLevels.CombVol[k] = EffectLevel(VolTrkBr1[k]->Position());
    t.thLevels.CombDelay[k] = static_cast<Cardinal>(DlyTrkBr1[k]->Position());
  }
  t.thLevels.PreVol = EffectLevel(PreVolTrkBr1->Position());
  t.thLevels.FnlVol = EffectLevel(FnlVolTrkBr1->Position());
  // The ring is sized from the thread's sample rate and tap 1's delay; the other taps' delays go
  // only into thLevels. fState is moved into the thread and stays unused until TakeBack returns
  // it.
  if (Restart || fState.Ring.Frames() == 0) ReverbRestart(fState, t.thSampleRate, t.thLevels.CombDelay[0]);
  t.thState = std::move(fState);
}

void TReverb_Real::TakeBack(TEffectThread& Thread) {
  fState = std::move(static_cast<TReverbThread&>(Thread).thState);
}

// Only the tap and mix panels are hidden and disabled; the status panel, play-channel panel and
// buttons stay.
void TReverb_Real::HideControlsForApply() {
  for (TPanel* p : {ReverbCmbPnl1, ReverbVolPnl1}) {
    p->SetVisible(false);
    p->SetEnabled(false);
  }
}
