/*
 * Builds the echo dialog from three rows, each a panel, label, value edit and slider, then places
 * the play-channel and status panels and wires each slider to its edit. A delay move sets fFirst
 * so that the next run restarts the ring; the two level sliders only update their text. LoadThread
 * copies the levels into a TEchoThread and moves the ring state into it, restarting the ring when
 * asked or empty. TakeBack moves the state back once the worker is done.
 */
#include "U_Echo_Real.h"

#include "EffectControls.h"

TEcho_Real::TEcho_Real(TComponent* Owner) : TEffectDialog(Owner) {
  SetName("Echo_Real");
  SetCaption("Echo with Preview...");
  SetClientWidth(600);
  SetClientHeight(347);
  // Each row binds the dialog's member pointers by reference, so the loop below assigns the
  // dialog's own fields.
  struct Row {
    TPanel*& Pnl;
    TStaticText*& Lbl;
    TEdit*& Edit;
    TTrackBar*& Bar;
    const char *PnlName, *LblName, *Label, *EditName, *Text, *BarName, *Hint;
    int MaxLen, L, T, Min, Max, Page, Freq;
  } rows[] = {
      {EchoDelayPnl1, EchoDelayLbl1, EchoDelayEdit1, EchoDelayTrkBar1, "EchoDelayPnl1", "EchoDelayLbl1",
       "Echo Delay in MilliSeconds:", "EchoDelayEdit1", "1000", "EchoDelayTrkBar1",
       "Echo Delay in Milliseconds", 4, 8, 8, 1, 1000, 50, 100},
      {EchoVolPnl1, EchoVolLbl1, EchoVolEdit1, EchoVolTrkBar1, "EchoVolPnl1", "EchoVolLbl1",
       "Echo Volume in Percent:", "EchoVolEdit1", "100", "EchoVolTrkBar1", "Volume of Echo to be Mixed", 3,
       304, 8, 0, 100, 5, 10},
      {AttnPnl1, FnlVolLbl1, FnlVolEdit1, FnlTrkBr1, "AttnPnl1", "FnlVolLbl1", "Final Volume in Percent:",
       "FnlVolEdit1", "100", "FnlTrkBr1", "Attenuate Output to Avoid Clipping", 3, 8, 96, 0, 100, 5, 10},
  };
  for (Row& r : rows) {
    r.Pnl = EffectPanel(this, r.PnlName, r.L, r.T, 289, 81);
    r.Lbl = EffectText(r.Pnl, r.LblName, r.Label, 8, 6, 190);
    r.Edit = EffectValueEdit(r.Pnl, r.EditName, r.Text, r.MaxLen, 220, 4);
    r.Bar = EffectSlider(r.Pnl, r.BarName, 8, 28, 273, r.Min, r.Max, r.Page, r.Freq, r.Hint, 15);
    // Each slider starts at its range's maximum, for example the delay at 1000.
    r.Bar->SetPosition(r.Max);
    r.Pnl->SetHelpContext(65);
    r.Edit->SetHelpContext(65);
    r.Bar->SetHelpContext(65);
  }
  PlayChSelPnl->SetBounds(304, 96, 289, 81);
  // Four boxes per row: slot 5 lands at left 8 + 1*70 = 78 and top 28 + 24 = 52.
  for (int c = 0; c < kEffectChannels; ++c)
    PlayChChkBx[c]->SetBounds(8 + (c % 4) * 70, 28 + (c / 4) * 24, 64, 20);
  StatPnl->SetBounds(8, 182, 585, 121);
  PlaceButtons(312);
  StpBtn->SetHint("Stop Playback");
  SetFrameHelp(65);
  EchoDelayTrkBar1->OnChange = [this](TObject* s) { EchoDelayTrkBar1Change(s); };
  EchoVolTrkBar1->OnChange = [this](TObject* s) { EchoVolTrkBar1Change(s); };
  FnlTrkBr1->OnChange = [this](TObject* s) { FnlTrkBr1Change(s); };
  DoCreate();
}

void TEcho_Real::SetDefaults() {
  EchoVolTrkBar1->SetPosition(45);
  EchoDelayTrkBar1->SetPosition(80);
  FnlTrkBr1->SetPosition(72);
}

// The ring that EchoRestart builds depends on the delay, so fFirst marks the ring for restart. The
// level sliders do not set it.
void TEcho_Real::EchoDelayTrkBar1Change(TObject*) {
  EchoDelayEdit1->SetText(IntToStr(EchoDelayTrkBar1->Position()));
  fFirst = true;
}

void TEcho_Real::EchoVolTrkBar1Change(TObject*) {
  EchoVolEdit1->SetText(IntToStr(EchoVolTrkBar1->Position()));
}

void TEcho_Real::FnlTrkBr1Change(TObject*) { FnlVolEdit1->SetText(IntToStr(FnlTrkBr1->Position())); }

std::unique_ptr<TEffectThread> TEcho_Real::MakeThread(const TEffectStatusCtrls& Ctrls) {
  return std::make_unique<TEchoThread>(Ctrls);
}

// Levels and delay are read from the sliders at every load. The ring is rebuilt for the thread's
// sample rate and fEchoDelay when a restart is asked or the ring holds no frames. fState is then
// moved into the thread and must stay untouched until TakeBack returns it.
void TEcho_Real::LoadThread(TEffectThread& Thread, bool Restart) {
  auto& t = static_cast<TEchoThread&>(Thread);
  t.thLevels.EchoVol = EffectLevel(EchoVolTrkBar1->Position());
  t.thLevels.FnlVol = EffectLevel(FnlTrkBr1->Position());
  fEchoDelay = static_cast<Cardinal>(EchoDelayTrkBar1->Position());
  if (Restart || fState.Ring.Frames() == 0) EchoRestart(fState, t.thSampleRate, fEchoDelay);
  t.thState = std::move(fState);
}

void TEcho_Real::TakeBack(TEffectThread& Thread) {
  fState = std::move(static_cast<TEchoThread&>(Thread).thState);
}

// Only the three slider panels are hidden and disabled; the play-channel and status panels stay.
void TEcho_Real::HideControlsForApply() {
  for (TPanel* p : {EchoDelayPnl1, EchoVolPnl1, AttnPnl1}) {
    p->SetVisible(false);
    p->SetEnabled(false);
  }
}
