// Channel operations on the selected range, in place: force to silence, fade in or out,
// crossfade of two channels and swap of two channels.
#include <memory>

#include "EditCommand.h"
#include "EditDlgParts.h"
#include "EditSamples.h"
#include "EqParallel.h"
#include "SysUtils.h"
#include "U_Cross.h"
#include "U_Fade.h"
#include "U_FrcSilen.h"

namespace {

// MC16 and MC24 files are the ones that choose channels from the check list built on
// gfExtChanArray; other files use the stereo group or a plain confirmation.
bool ChIsExt(const TMainForm& F) { return F.gfOrigHdr.ReadType == MC16 || F.gfOrigHdr.ReadType == MC24; }
// gfFrom is a byte offset into the whole stream, header included, so no header size is added here.
Byte* ChRange(TMainForm& F) { return static_cast<Byte*>(F.gWrkStream->Memory()) + F.gfFrom; }

// The shared gates: a file, a selection, at most eight channels.
bool ChGates(TMainForm& F, const char* NoSelection, const char* Limit) {
  if (!F.gfSmplSelected) {
    EditRefuse(NoSelection);
    return false;
  }
  // Tested after the selection, so a file without a selection reports that first whatever its
  // channel count.
  if (F.gfOrigHdr.NumChannels > 8) {
    EditRefuse(Limit);
    return false;
  }
  return true;
}

void ChDone(TMainForm& F) {
  EditMarkModified(F);
  EditRepaint(F);
}

// Index 0, 1 and 2 become channel sets 1, 2 and 3.
edit::TChanSet ChPcmSet(const TRadioGroup* G) { return static_cast<edit::TChanSet>(G->ItemIndex() + 1); }

// Exactly two channels of an EXTENSIBLE file in the check list, or false when cancelled.
bool ChChooseTwo(TMainForm& F, bool Swap, int& A, int& B) {
  // The dialog is freed on every return, cancel included.
  std::unique_ptr<TCrossChanDlg> dlg(
      TCrossChanDlg::CustCreate(&F, &F.gfExtChanArray, F.gfOrigHdr.NumChannels));
  if (Swap) {
    dlg->SetCaption("Swap Channel Select Dialog...");
    dlg->ChSTxt->SetCaption("  Choose exactly TWO Channels to Swap");
  }
  // The same dialog is shown again after a refusal, so the user's checks stay as they were.
  for (;;) {
    if (dlg->ShowModal() != mrOk) return false;
    // CountChecked fills A and B; one or three checks refuse and loop rather than return.
    if (editdlg::CountChecked(dlg->MultiChChkLstBx, &A, &B) == 2) return true;
    EditRefuse("Exactly TWO Channels Must Be Selected !");
  }
}

}  // namespace

void TMainForm::ForcToSilence1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (!ChGates(*this, "Nothing Selected to Modify!",
               "Only 8 Channels max are currently supported by Force To Silence !\n\rAborting...")) {
    return;
  }
  // Set 1 stays for any non-extensible file other than stereo, used after the yes confirmation.
  edit::TChanSet set = 1;
  if (ChIsExt(*this)) {
    std::unique_ptr<TFrcSilDlg> dlg(TFrcSilDlg::CustCreate(this, &gfExtChanArray, gfOrigHdr.NumChannels));
    // Grows the form from 124 to 334 and moves the buttons to 263, below the list panel that runs
    // from 8 to 254.
    dlg->SetHeight(334);
    dlg->OkBtn->SetTop(263);
    dlg->CancelBtn->SetTop(263);
    editdlg::ShowEnable(dlg->DualChPnl, false);
    editdlg::ShowEnable(dlg->MultiChanPnl, true);
    // Deselect All has something to do only with more than one channel.
    dlg->SelBtn->SetEnabled(gfOrigHdr.NumChannels > 1);
    if (dlg->ShowModal() != mrOk) return;
    set = editdlg::CheckedSet(dlg->MultiChChkLstBx);
    if (set == 0) {
      EditRefuse("At Least One Channel Must Be Selected !");
      return;
    }
  } else if (gfOrigHdr.NumChannels == 2) {
    // A stereo file passes no channel table, since only the stereo group is shown.
    std::unique_ptr<TFrcSilDlg> dlg(TFrcSilDlg::CustCreate(this, nullptr, gfOrigHdr.NumChannels));
    editdlg::ShowEnable(dlg->DualChPnl, true);
    editdlg::ShowEnable(dlg->MultiChanPnl, false);
    // Preselects the third item, which ChPcmSet turns into set 3.
    dlg->PCMChnGrpBx->SetItemIndex(2);
    if (dlg->ShowModal() != mrOk) return;
    set = ChPcmSet(dlg->PCMChnGrpBx);
  } else if (MessageDlg("Perform Force to Silence ??", mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
    return;
  }
  {
    TEditAudioPause pause(*this);
    TEditWait wait(*this, "Processing Force to Silence...", "Processing Data.....", true);
    // Writes the value 0 into each chosen channel of every frame in the selected range.
    edit::FillChannels(ChRange(*this), EditRangeFrames(*this), gfOrigHdr.BlockAlign, gfOrigHdr.ReadType, set,
                       0);
    gWrkStream->SetPosition(gfFrom);
  }
  ChDone(*this);
}

void TMainForm::FadeInOut1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (!ChGates(*this, "Nothing Selected To Modify!",
               "Only 8 Channels max are currently supported by Fader !\n\rAborting...")) {
    return;
  }
  // Decides both the channel table passed to the dialog and which channel panel is shown.
  const bool ext = ChIsExt(*this);
  std::unique_ptr<TFade1> dlg(
      TFade1::CustCreate(this, ext ? &gfExtChanArray : nullptr, gfOrigHdr.NumChannels));
  if (ext) {
    // Enlarges the form to 484 and moves the reduction panel to 314 and the buttons to 409, below
    // the list panel that runs from 80 to 306.
    dlg->SetHeight(484);
    dlg->OkBtn->SetTop(409);
    dlg->CancelBtn->SetTop(409);
    dlg->ReductPnl->SetTop(314);
    editdlg::ShowEnable(dlg->DualChPnl, false);
    editdlg::ShowEnable(dlg->MultiChanPnl, true);
    dlg->SelBtn->SetEnabled(gfOrigHdr.NumChannels > 1);
  } else {
    editdlg::ShowEnable(dlg->MultiChanPnl, false);
    editdlg::ShowEnable(dlg->DualChPnl, true);
    // A mono file has one choice: the group is fixed on its first item and disabled, and the job
    // uses set 1 anyway.
    if (gfOrigHdr.NumChannels == 1) {
      dlg->PCMChnGrpBx->SetItemIndex(0);
      dlg->PCMChnGrpBx->SetEnabled(false);
    }
  }
  edit::TFadeJob job;
  for (;;) {
    if (dlg->ShowModal() != mrOk) return;
    // Only extensible files are checked for an empty set; the stereo group always has a selection.
    if (ext && editdlg::CountChecked(dlg->MultiChChkLstBx) == 0) {
      EditRefuse("At Least One Channel Must Be Selected !");
      continue;
    }
    Extended r = 0;
    // Fractions pass, so "37.5" gives a reduction of 37.5; the range check includes both ends, 1
    // and 100.
    const bool number = TryStrToFloat(dlg->ReductValEdit->Text(), r);
    if (!number || r > 100 || r < 1) {
      MessageDlg(number ? "Reduction Out of Range! (1 - 100)!" : "Numeric Input for Reduction Required!",
                 mtError, {mbOK}, 0);
      // The bar is set first so its handler's text is then replaced by the explicit "100".
      dlg->ReductValTrkBr->SetPosition(100);
      dlg->ReductValEdit->SetText("100");
      continue;
    }
    job.Reduct = static_cast<double>(r);
    break;
  }
  job.FadeIn = dlg->ModeRGrp->ItemIndex() == 1;
  job.Rt = gfOrigHdr.ReadType;
  job.BlockAlign = gfOrigHdr.BlockAlign;
  // Extensible files use the checked set, mono uses 1, any other file the group index plus one.
  job.Chans = ext                          ? editdlg::CheckedSet(dlg->MultiChChkLstBx)
              : gfOrigHdr.NumChannels == 1 ? 1
                                           : ChPcmSet(dlg->PCMChnGrpBx);
  // The dialog is freed before the data work starts.
  dlg.reset();
  {
    TEditAudioPause pause(*this);
    TEditWait wait(*this, "Processing Fade...", "Processing Data.....", true);
    // A frame's gain is its place in the ramp alone: long fades run in pieces on all cores.
    std::uint8_t* data = ChRange(*this);
    const std::uint64_t frames = EditRangeFrames(*this);
    // Pieces of 65536 frames: a range of 200000 frames runs on EqDefaultThreads() workers, one of
    // 65536 frames or fewer on this thread alone.
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 16;
    const int threads = frames > kPiece ? EqDefaultThreads() : 1;
    if (threads > 1) {
      TEqTaskPool pool(threads);
      pool.RunSplit(static_cast<std::size_t>(frames), kPiece,
                    [&](std::size_t a, std::size_t b) { edit::ApplyFade(data, frames, job, a, b); });
    } else {
      edit::ApplyFade(data, frames, job);
    }
  }
  ChDone(*this);
}

void TMainForm::CrossFade1Click(TObject*) {
  // Mono files return silently, with no message.
  if (!gfWrkStreamOpen || gfOrigHdr.NumChannels < 2) return;
  if (!ChGates(*this, "Nothing Selected to Crossfade",
               "Only 8 Channels max are currently supported by Cross Fader !\n\rAborting...")) {
    return;
  }
  // Non-extensible files always crossfade channels 0 and 1.
  int a = 0, b = 1;
  {
    Screen->SetCursor(crHourGlass);
    // Held by pointer so it can be hidden around the channel dialog; it is destroyed at the end of
    // this block.
    auto wait = std::make_unique<TEditWait>(*this, "Processing Crossfade...", "Creating Streams.....", true);
    const std::uint64_t s = std::uint64_t{gfSelectedLength} * gfOrigHdr.BlockAlign;
    // Allows for two copies of the selection: 1000 frames with BlockAlign 4 ask for 8000 bytes.
    // The hourglass set above has to be undone on this return.
    if (!MemoryRuleAllows(2 * s, "Not Enough Memory for Crossfade!\n\rAborting...")) {
      Screen->SetCursor(crDefault);
      return;
    }
    wait->SetText1("Loading Streams.....");
    if (ChIsExt(*this)) {
      // Hidden so the modal channel dialog is not covered, then shown again after the choice.
      wait->Dlg->Hide();
      if (!ChChooseTwo(*this, false, a, b)) {
        Screen->SetCursor(crDefault);
        return;
      }
      wait->Dlg->Show();
    }
    // Playback pauses only after the channels are chosen, so a cancel leaves it running.
    TEditAudioPause pause(*this);
    wait->SetText1("Processing Fades.....");
    edit::ApplyCrossfade(ChRange(*this), EditRangeFrames(*this), gfOrigHdr.BlockAlign, gfOrigHdr.ReadType, a,
                         b);
    wait->SetText1("Mixing Fades.....");
    Screen->SetCursor(crDefault);
  }
  ChDone(*this);
}

void TMainForm::SwapChannels1Click(TObject*) {
  if (!gfWrkStreamOpen || gfOrigHdr.NumChannels < 2) return;
  if (!ChGates(*this, "Nothing Selected to Swap",
               "Only 8 Channels max are currently supported by Swap Channels !\n\rAborting...")) {
    return;
  }
  const std::uint64_t s = std::uint64_t{gfSelectedLength} * gfOrigHdr.BlockAlign;
  // Checked before the channel dialog, so a refusal asks nothing.
  if (!MemoryRuleAllows(s, "Not Enough Memory for Swap!\n\rAborting...")) return;
  int a = 0, b = 1;
  // Only extensible files ask; others swap channels 0 and 1.
  if (ChIsExt(*this) && !ChChooseTwo(*this, true, a, b)) return;
  {
    Screen->SetCursor(crHourGlass);
    TEditAudioPause pause(*this);
    TEditWait wait(*this, "Processing Channel Swap...", "Creating Streams.....", true);
    wait.SetText1("Processing Swap.....");
    edit::SwapChannels(ChRange(*this), EditRangeFrames(*this), gfOrigHdr.BlockAlign, gfOrigHdr.ReadType, a,
                       b);
    wait.SetText1("Copying Stream.....");
    Screen->SetCursor(crDefault);
  }
  ChDone(*this);
}
