// The two channel choices of the mixer, both asked with the spectrum analyzer's parameter
// dialog rearranged: the output channels heard on route 3, and the lane channels that Add to
// Output mixes.
#include <memory>
#include <vector>

#include "U_Mixer.h"
#include "U_SpecDlg.h"

namespace {

// The check list alone, at the top, with OK and Cancel below it.
void McMultiOnly(TSpecDlg1* D, const String& Caption) {
  D->SetCaption(Caption);
  // Both the FFT and two-channel panels are disabled as well as hidden, so they take no input
  // while the check list, moved to the top, stands alone; OK and Cancel then move up beneath it
  // and the height shrinks to fit.
  for (TControl* c : std::initializer_list<TControl*>{D->FFTPnl, D->DualChPnl}) {
    c->SetEnabled(false);
    c->SetVisible(false);
  }
  D->MultiChanPnl->SetVisible(true);
  D->MultiChanPnl->SetEnabled(true);
  D->MultiChanPnl->SetTop(8);
  D->OKBtn->SetTop(230);
  D->CancelBtn->SetTop(230);
  D->SetHeight(295);
}

}  // namespace

bool TMxrDlg::ChooseMxrPlayChans() {
  // Both play channels are reset first, so a cancel leaves neither set and the caller gets false.
  fPlayCh1 = kMxrNoPlayCh;
  fPlayCh2 = kMxrNoPlayCh;
  auto dlg = std::make_unique<TSpecDlg1>(this, &MxrOutInfo.ExtChanArray, MxrOutInfo.NumChn);
  McMultiOnly(dlg.get(), "Mixer Audio Playback Channels...");
  std::vector<int> ticked;
  // The dialog is shown again after each error box until one or two channels are ticked or the
  // user cancels; the first ticked index becomes fPlayCh1 and a second one fPlayCh2, so with one
  // channel ticked fPlayCh2 stays kMxrNoPlayCh.
  for (;;) {
    if (dlg->ShowModal() != mrOk) return false;
    ticked = TickedChannels(dlg->MultiChChkLstBx);
    if (ticked.empty()) {
      MessageBeep(0);
      MessageDlg("At Least ONE Channel Must Be Selected !", mtError, {mbOK}, 0);
      continue;
    }
    if (ticked.size() > 2) {
      MessageBeep(0);
      MessageDlg(
          "Only a Maximum of TWO channels can be heard at any given\n\rtime using Conventional Wave "
          "Audio. Only check/select a\n\rmaximum of two channels for Playing.",
          mtError, {mbOK}, 0);
      continue;
    }
    break;
  }
  fPlayCh1 = static_cast<std::uint16_t>(ticked[0]);
  if (ticked.size() > 1) fPlayCh2 = static_cast<std::uint16_t>(ticked[1]);
  return true;
}

bool TMxrDlg::ChooseLaneMixChans(Integer N, std::array<std::uint8_t, 8>& MixChans) {
  TMxrChanInfo& c = MxrChanInfo[static_cast<std::size_t>(N)];
  // Channels left at 0 are not mixed; a mono lane mixes its single channel without asking.
  MixChans.fill(0);
  if (c.NumChn == 1) {
    MixChans[0] = kMxrMixChan;
    return true;
  }
  // Extensible lanes get the check list with every channel ticked beforehand, so OK alone mixes
  // them all; ticked indices of 8 and above are dropped because MixChans holds eight.
  if (c.FormatTag == kWaveFormatExtensible) {
    auto dlg = std::make_unique<TSpecDlg1>(this, &c.ExtChanArray, c.NumChn);
    McMultiOnly(dlg.get(), "Mixer: Choose Channels ...");
    TFont f;
    f.Assign(*dlg->ChSTxt1->Font());
    f.SetColor(clWindowText);
    dlg->ChSTxt1->SetFont(&f);
    dlg->ChSTxt1->SetCaption("Choose Channels to Mix with Output");
    for (int i = 0; i < dlg->MultiChChkLstBx->Items()->Count(); ++i)
      dlg->MultiChChkLstBx->SetChecked(i, true);
    if (dlg->ShowModal() != mrOk) return false;
    for (int i : TickedChannels(dlg->MultiChChkLstBx))
      if (i < 8) MixChans[static_cast<std::size_t>(i)] = kMxrMixChan;
    return true;
  }
  // Other lanes are asked as a pair with the two-channel panel: item 0 marks channel 0, item 1
  // channel 1, item 2 both; any other index marks none and still returns true.
  auto dlg = std::make_unique<TSpecDlg1>(this, nullptr, 2);
  dlg->SetCaption("Mixer: Choose Channels ...");
  for (TControl* ctl : std::initializer_list<TControl*>{dlg->FFTPnl, dlg->MultiChanPnl}) {
    ctl->SetEnabled(false);
    ctl->SetVisible(false);
  }
  dlg->DualChPnl->SetVisible(true);
  dlg->DualChPnl->SetEnabled(true);
  dlg->DualChPnl->SetTop(8);
  dlg->OKBtn->SetTop(88);
  dlg->CancelBtn->SetTop(88);
  dlg->SetHeight(160);
  if (dlg->ShowModal() != mrOk) return false;
  const int item = dlg->ChnGrpBx->ItemIndex();
  if (item == 0 || item == 2) MixChans[0] = kMxrMixChan;
  if (item == 1 || item == 2) MixChans[1] = kMxrMixChan;
  return true;
}
