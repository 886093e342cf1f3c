// The launchers of the effect dialogs on the main window. The equalizer and stereolize
// launchers keep their least bodies until those dialogs are built.
#include "EffectLaunch.h"
#include "U_Chorus_Real.h"
#include "U_Echo_Real.h"
#include "U_Main.h"
#include "U_Reverb_Real.h"
#include "U_SetVol_Real.h"

namespace {

// Outer height of a dialog as designed, less its caption and frame.
constexpr int kFrameHeight = 29;

void ChorusRoute3(TChorus_Real& D) {
  D.SetClientHeight(518 - kFrameHeight);
  D.StatPnl->SetTop(322);
  D.PlaceButtons(450);
}

void ReverbRoute3(TReverb_Real& D) {
  D.SetClientHeight(438 - kFrameHeight);
  D.StatPnl->SetTop(239);
  D.PlaceButtons(368);
}

}  // namespace

void TMainForm::Echo1Click(TObject*) { LaunchEffect<TEcho_Real>(*this, "Echo"); }

void TMainForm::Chorus1Click(TObject*) { LaunchEffect<TChorus_Real>(*this, "Chorus", &ChorusRoute3); }

void TMainForm::Reverb1Click(TObject*) { LaunchEffect<TReverb_Real>(*this, "Reverb", &ReverbRoute3); }

void TMainForm::SetVol1Click(TObject*) {
  if (!EffectLaunchAllowed(*this,
                           "Only 8 Channels max are currently supported by Set Volume !\n\rAborting...",
                           "Not Enough Memory for Volume Operation!\n\rAborting..."))
    return;
  EffectReleaseAudio(*this);
  auto d = std::make_unique<TSetVol_Real>(this);
  EffectFillInputs(*this, *d);
  d->gSVSelLngth = static_cast<Cardinal>(gfSelectedLength);
  const TEffectSlots slots = EffectNameChannels(*this, *d);
  TChannelGainPanel& g = *d->Gains;
  if (gfOrigHdr.FormatTag == 1) {
    g.ChPnl[0]->SetWidth(35);
    if (gfOrigHdr.NumChannels == 1) {
      g.ChLSTxt[0]->SetCaption("Mono");
    } else {
      g.ChPnl[1]->SetVisible(true);
      g.ChPnl[1]->SetEnabled(true);
      g.ChPnl[1]->SetWidth(35);
      g.ChPnl[1]->SetLeft(78);
      g.ChLSTxt[0]->SetCaption("Left");
      g.ChLSTxt[1]->SetCaption("Right");
    }
  } else {
    if (d->gUseSndDev == 3) d->ShowPlayChannels();
    for (int k = 0; k < kEffectChannels; ++k) {
      if (!slots.Present[k]) continue;
      g.ChLSTxt[k]->SetCaption(slots.Name[k]);
      g.ChPnl[k]->SetVisible(true);
      g.ChPnl[k]->SetEnabled(true);
    }
  }
  for (int k = 0; k < kEffectChannels; ++k)
    if (slots.Present[k]) d->gSVDoChan[k] = TSVChan{'?', slots.Name[k]};
  EffectRunModal(*this, std::move(d));
}

void TMainForm::Stereolize1Click(TObject*) {}
void TMainForm::EQ3Click(TObject*) {}
void TMainForm::EQ7Click(TObject*) {}
void TMainForm::EQ15Click(TObject*) {}
