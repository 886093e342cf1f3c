// The launch protocol of the effect and equalizer dialogs, in steps a launcher calls in turn:
// the refusals, the main window's audio output closed and the DirectSound library released,
// the dialog's inputs, the status panel's channel names, the modal run with the main window
// hidden, and the exchange of the working stream on OK. Every path frees the dialog's output,
// loads the DirectSound library again and reopens the main window's audio output.
#pragma once
#include <memory>

#include "EffectDialog.h"

class TMainForm;

// Steps 1 to 3: a file is open, at most eight channels, the memory rule. Beeps and shows the
// effect's message when refused; false then.
bool EffectLaunchAllowed(TMainForm& F, const String& ChanMsg, const String& MemMsg);
// Step 4: the main window's output closed, the DirectSound library released.
void EffectReleaseAudio(TMainForm& F);
// Step 5: the dialog's public inputs from the main window.
void EffectFillInputs(TMainForm& F, TEffectDialog& D);
// Step 6: the status panel's channel names; on route 3 the play-channel boxes (the first two
// checked). Returns the slot names used ("MCh", "LCh"/"RCh" or the short speaker names) and
// whether each slot holds a channel.
struct TEffectSlots {
  bool Present[kEffectChannels] = {};
  String Name[kEffectChannels];
};
TEffectSlots EffectNameChannels(TMainForm& F, TEffectDialog& D);
// Steps 7 to 9: the modal run with the main window disabled and hidden, then the exchange
// (replace) on any result but Cancel, and on every path the DirectSound library loaded
// again and the main window's output reopened. Takes the dialog and frees it.
void EffectRunModal(TMainForm& F, std::unique_ptr<TEffectDialog> D);

// The whole protocol of the echo, chorus and reverb launchers. EffectName goes into the two
// refusal messages; Route3 lays the dialog out for the play channels.
template <class TDlg>
void LaunchEffect(TMainForm& F, const String& EffectName, void (*Route3)(TDlg&) = nullptr) {
  if (!EffectLaunchAllowed(
          F, "Only 8 Channels max are currently supported by " + EffectName + " !\n\rAborting...",
          "Not Enough Memory for " + EffectName + " Operation!\n\rAborting..."))
    return;
  EffectReleaseAudio(F);
  auto d = std::make_unique<TDlg>(&F);
  EffectFillInputs(F, *d);
  EffectNameChannels(F, *d);
  if (Route3 != nullptr && d->gUseSndDev == 3) Route3(*d);
  EffectRunModal(F, std::move(d));
}
