/*
 * Runs the launch steps of an effect dialog in order. The checks refuse a launch with no open
 * working stream, with more channels than the status panel has slots, or when the memory rule
 * fails. The header fields go into the dialog's WAVEFORMATEXTENSIBLE, and the slots are named by
 * format and route. The modal run ends in one of two ways: on Cancel, or when no output was built,
 * the working stream is kept; otherwise the dialog's whole-file output replaces it.
 */
#include "EffectLaunch.h"

#include <cstring>

#include "U_FileProg.h"
#include "U_Main.h"

bool EffectLaunchAllowed(TMainForm& F, const String& ChanMsg, const String& MemMsg) {
  if (!F.gfWrkStreamOpen || F.gWrkStream == nullptr) return false;
  // More than eight channels cannot be mapped to the eight status slots, so the launch is refused
  // with a beep before any audio is released.
  if (F.gfOrigHdr.NumChannels > kEffectChannels) {
    MessageBeep(0);
    MessageDlg(ChanMsg, mtError, {mbOK}, 0);
    return false;
  }
  // Apply holds a second copy of the file; the rule is kept in 64 bits.
  return F.MemoryRuleAllows(static_cast<std::uint64_t>(F.gWrkStream->Size()), MemMsg);
}

void EffectReleaseAudio(TMainForm& F) {
  F.CloseAudioOut();
  UnloadDirectSound();
}

void EffectFillInputs(TMainForm& F, TEffectDialog& D) {
  D.gFrom = F.gfFrom;
  D.gPCMDSDevice = F.gfPCMDSDevice;
  D.gEXTDSDevice = F.gfEXTDSDevice;
  D.gUseSndDev = F.gfUseSndDev;
  TWaveFormatExtensible& x = D.gWaveFormatExtensible;
  // The record is zeroed first, so a PCM header (tag 1) leaves cbSize, the valid bits, the mask
  // and SubFormat all zero.
  x = TWaveFormatExtensible{};
  x.Format.wFormatTag = F.gfOrigHdr.FormatTag;
  x.Format.nChannels = F.gfOrigHdr.NumChannels;
  x.Format.nSamplesPerSec = F.gfOrigHdr.SampleRate;
  x.Format.nAvgBytesPerSec = F.gfOrigHdr.AvgBytes;
  x.Format.nBlockAlign = F.gfOrigHdr.BlockAlign;
  x.Format.wBitsPerSample = F.gfOrigHdr.BitsSample;
  // Any tag other than 1 takes the extension fields as well.
  if (F.gfOrigHdr.FormatTag != 1) {
    x.Format.cbSize = F.gfOrigExtHdr.CbSz;
    x.wValidBitsPerSample = F.gfOrigExtHdr.ValidBitsSample;
    x.dwChannelMask = F.gfOrigExtHdr.ChanMask;
    std::memcpy(&x.SubFormat, F.gfOrigExtHdr.SubFormat.data(), sizeof x.SubFormat);
  }
  D.gHdrSize = static_cast<Integer>(F.gfOrigHdr.HdrSize);
  D.gRdType = F.gfOrigHdr.ReadType;
  // The working stream is only lent: the dialog reads from it but does not own it.
  D.gInpStream = F.gWrkStream;
}

namespace {

// Makes the indicator, the count text and the clip text of slot K visible and enabled together.
void ShowSlot(TEffectDialog& D, int K) {
  for (TControl* c : {static_cast<TControl*>(D.ChInd[K]), static_cast<TControl*>(D.ChSTxt[K]),
                      static_cast<TControl*>(D.ChClipsSTxt[K])}) {
    c->SetVisible(true);
    c->SetEnabled(true);
  }
}

}  // namespace

// For PCM, a mono file names only slot 0 ("MCh"), and every other channel count names slots 0 and
// 1 ("LCh"/"RCh"); the play-channel panel is never touched on that path.
TEffectSlots EffectNameChannels(TMainForm& F, TEffectDialog& D) {
  TEffectSlots s;
  const bool pcm = F.gfOrigHdr.FormatTag == 1;
  if (pcm) {
    if (F.gfOrigHdr.NumChannels == 1) {
      D.ChSTxt[0]->SetCaption("MCh Clips");
      s.Present[0] = true;
      s.Name[0] = "MCh";
    } else {
      ShowSlot(D, 1);
      D.ChSTxt[0]->SetCaption("LCh Clips");
      D.ChSTxt[1]->SetCaption("RCh Clips");
      s.Present[0] = s.Present[1] = true;
      s.Name[0] = "LCh";
      s.Name[1] = "RCh";
    }
    return s;
  }
  // The play-channel panel and its boxes appear only on route 3.
  const bool route3 = D.gUseSndDev == 3;
  if (route3) {
    D.PlayChSelPnl->SetVisible(true);
    D.PlayChSelPnl->SetEnabled(true);
  }
  int checked = 0;
  for (int k = 0; k < kEffectChannels; ++k) {
    const TExtensChans& e = F.gfExtChanArray[k];
    // Entry 1 always names slot 1; a later entry holds a channel when its name is longer than
    // one character.
    if (k > 0 && e.ChanTxt.size() <= 1) continue;
    s.Present[k] = true;
    s.Name[k] = e.ShrtTxt;
    // Slot 0 never goes through ShowSlot; only its caption and name are set here.
    if (k > 0) ShowSlot(D, k);
    D.ChSTxt[k]->SetCaption(e.ShrtTxt + " Clips");
    if (!route3) continue;
    TCheckBox* b = D.PlayChChkBx[k];
    b->SetVisible(true);
    b->SetEnabled(true);
    b->SetCaption(e.ShrtTxt);
    // Only the first two present slots start checked. For example, with four present slots on
    // route 3, slots 0 and 1 are checked and the other two are shown unchecked.
    if (checked < 2) {
      b->SetChecked(true);
      ++checked;
    }
  }
  return s;
}

void EffectRunModal(TMainForm& F, std::unique_ptr<TEffectDialog> D) {
  F.SetEnabled(false);
  F.SetVisible(false);
  const TModalResult r = D->ShowModal();
  F.SetVisible(true);
  F.SetEnabled(true);
  // On Cancel, or when Apply produced no output, the dialog is freed and audio is restored; the
  // working stream, the display and the modified flag stay as they were.
  if (r == mrCancel || D->gOutStream == nullptr) {
    D.reset();
    LoadDirectSound();
    F.OpenAudioOut();
    return;
  }
  Screen->SetCursor(crHourGlass);
  {
    // The progress window, with its bar hidden, lives only for this block and is destroyed when
    // the block ends.
    auto prog = std::make_unique<TFileProg>(&F);
    prog->SetCaption("Processing File....");
    prog->StaticText1->SetCaption("Copying Memory Streams.....Please Wait...");
    prog->ProgressBar1->SetMin(0);
    prog->ProgressBar1->SetMax(100);
    prog->ProgressBar1->SetStep(10);
    prog->ProgressBar1->SetVisible(false);
    prog->Show();
    prog->StaticText1->Repaint();
    // The output is a whole file of the working stream's size: it takes the stream's place
    // (a swap, not a copy).
    delete F.gWrkStream;
    // release() hands ownership to the main window and leaves gOutStream null, so the D.reset()
    // below does not free the new working stream.
    F.gWrkStream = D->gOutStream.release();
  }
  Screen->SetCursor(crDefault);
  D.reset();
  // The new stream is positioned just past the header, where the frames start.
  F.gWrkStream->SetPosition(F.gfOrigHdr.HdrSize);
  LoadDirectSound();
  F.OpenAudioOut();
  F.GetWaveImageData();
  F.ScrollBar1->SetEnabled(true);
  F.SetScrollbarMax();
  F.gfModified = true;
  F.Undo1->SetEnabled(true);
  F.StatusBar1->Panels()->Items(0)->SetText("Modified");
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}
