// The launchers of the effect, equalizer and stereolize dialogs on the main window.
#include "EffectLaunch.h"
#include "StereoHeader.h"
#include "U_Chorus_Real.h"
#include "U_EQ15_Real.h"
#include "U_EQ3_Real.h"
#include "U_EQ7_Real.h"
#include "U_Echo_Real.h"
#include "U_Main.h"
#include "U_Reverb_Real.h"
#include "U_SetVol_Real.h"
#include "U_Stereo_Real.h"

namespace {

// Outer height of a dialog as laid out, less its caption and frame.
constexpr int kFrameHeight = 29;

// On route 3 the client height is the outer height less kFrameHeight, and the status panel and
// buttons move down to match. The reverb version does the same with its own sizes.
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

// Echo passes no layout function; Chorus and Reverb pass their taller route-3 layouts.
void TMainForm::Echo1Click(TObject*) { LaunchEffect<TEcho_Real>(*this, "Echo"); }

void TMainForm::Chorus1Click(TObject*) { LaunchEffect<TChorus_Real>(*this, "Chorus", &ChorusRoute3); }

void TMainForm::Reverb1Click(TObject*) { LaunchEffect<TReverb_Real>(*this, "Reverb", &ReverbRoute3); }

void TMainForm::SetVol1Click(TObject*) {
  // The refusals are checked before the audio is released and the dialog is built.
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
  // FormatTag 1 is PCM. Mono shows one narrowed panel, and stereo shows a second panel beside it,
  // labelled Left and Right. Other formats show one named panel per present slot, plus the
  // play-channel boxes on device route 3.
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
  // Every present slot gets its entry and its name, whatever the format.
  for (int k = 0; k < kEffectChannels; ++k)
    if (slots.Present[k]) d->gSVDoChan[k] = TSVChan{'?', slots.Name[k]};
  // Ownership of the dialog passes to EffectRunModal.
  EffectRunModal(*this, std::move(d));
}

void TMainForm::Stereolize1Click(TObject*) {
  // Nothing happens without an open working stream.
  if (!gfWrkStreamOpen || gWrkStream == nullptr) return;
  // The size is widened to 64 bits, so the size check and the four-times memory check below work
  // on 64-bit sizes.
  const auto mono = static_cast<std::uint64_t>(gWrkStream->Size());
  if (!StereoSizeFits(StereoStreamSize(mono, gfOrigHdr.HdrSize))) {
    MessageDlg("The result would be larger than a wave file can hold (4 GB) !\n\rAborting....", mtError,
               {mbOK}, 0);
    return;
  }
  // The dialog holds two stereo copies: four times the mono stream.
  if (!MemoryRuleAllows(4 * mono, "Not Enough Memory for Stereolize Operation!\n\rAborting...")) return;
  EffectReleaseAudio(*this);
  auto d = std::make_unique<TStereo_Real>(this);
  d->SetInput(gWrkStream, static_cast<Integer>(gfOrigHdr.HdrSize), gfUseSndDev, gfPCMDSDevice);
  // The main form is disabled and hidden for the modal run and restored before the result is used.
  SetEnabled(false);
  SetVisible(false);
  const TModalResult r = d->ShowModal();
  SetVisible(true);
  SetEnabled(true);
  // On Cancel, or when there is no expanded stream, the working stream stays untouched.
  if (r != mrCancel && d->gExpStream != nullptr) {
    // The expanded file takes the working stream's place whole.
    delete gWrkStream;
    gWrkStream = d->gExpStream.release();
    // On both paths the dialog is destroyed before DirectSound is reloaded and the audio output
    // reopened.
    d.reset();
    // The header is read again from the new stream before positioning past it, because HdrSize
    // comes from that header.
    GetWrkStreamHdrInfo();
    gWrkStream->SetPosition(gfOrigHdr.HdrSize);
    LoadDirectSound();
    OpenAudioOut();
    GetWaveImageData();
    ScrollBar1->SetEnabled(true);
    SetScrollbarMax();
    gfModified = true;
    Undo1->SetEnabled(true);
    StatusBar1->Panels()->Items(0)->SetText("Modified");
    UpdateWaveDisplay();
    UpdateEditDisplay();
    return;
  }
  d.reset();
  LoadDirectSound();
  OpenAudioOut();
}
namespace {

// The equalizer launchers: the refusals, the dialog's inputs, the channel labels (on route 3
// the taller layout), the modal run and the exchange. Route3Checked: on route 3 an equalize
// box starts checked only with its play box; otherwise every present channel is checked.
template <class TDlg>
void LaunchEq(TMainForm& F, bool Route3Checked) {
  // Same order as Set Volume: refusals, audio release, dialog, inputs, then channel names.
  if (!EffectLaunchAllowed(F, "Only 8 Channels max are currently supported by the EQ !\n\rAborting...",
                           "Not Enough Memory for EQ Operation!\n\rAborting..."))
    return;
  EffectReleaseAudio(F);
  auto d = std::make_unique<TDlg>(&F);
  EffectFillInputs(F, *d);
  const TEffectSlots slots = EffectNameChannels(F, *d);
  const bool pcm = F.gfOrigHdr.FormatTag == 1;
  const bool route3 = !pcm && d->gUseSndDev == 3;
  if (route3) d->ShowPlayChannels();
  // A raw pointer is captured because d is moved away below; the lambda is called only during
  // LabelChannels. A slot's box starts checked unless it is route 3 with Route3Checked, where it
  // follows that slot's play box.
  TDlg* dlg = d.get();
  d->LabelChannels(pcm, F.gfOrigHdr.NumChannels, slots.Present, slots.Name,
                   [&](int Slot) { return !(route3 && Route3Checked) || dlg->PlayChChkBx[Slot]->Checked(); });
  EffectRunModal(F, std::move(d));
}

}  // namespace

// Only EQ3 ties its equalize boxes to the play boxes on route 3.
void TMainForm::EQ3Click(TObject*) { LaunchEq<TEQ3_Real>(*this, true); }
void TMainForm::EQ7Click(TObject*) { LaunchEq<TEQ7_Real>(*this, false); }
void TMainForm::EQ15Click(TObject*) { LaunchEq<TEQ15_Real>(*this, false); }
