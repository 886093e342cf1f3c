// Modify sample data (individual samples around the cursor or a whole range set to one
// value), insert a run of identical frames, and truncate to whole CD sectors.
#include <memory>

#include "EditCommand.h"
#include "EditDlgParts.h"
#include "EditSamples.h"
#include "SysUtils.h"
#include "U_InsSmpl.h"
#include "U_ModIndSmpl.h"
#include "U_ModSelRnge.h"
#include "U_SelModOpt.h"

namespace {

// True only for the MC16 and MC24 read types; this picks the channel chooser in SmIndividual and
// the channel checklist in SmRange.
bool SmIsExt(const TMainForm& F) { return F.gfOrigHdr.ReadType == MC16 || F.gfOrigHdr.ReadType == MC24; }
// Offsets added to this pointer count bytes from the start of the stream, header included, as with
// p below and gfFrom.
Byte* SmMem(TMainForm& F) { return static_cast<Byte*>(F.gWrkStream->Memory()); }

// Any bit depth other than 24 or 16 falls through to the 8-bit text.
String SmRangeText(int Bits) {
  if (Bits == 24) return "Numeric Input Out of Range! (-8388608 to 8388607)";
  if (Bits == 16) return "Numeric Input Out of Range! (-32768 to 32767)";
  return "Numeric Input Out of Range! (-128 to 127)";
}

// The slider takes its bounds from the read type, while SmRange checks the typed value against
// limits derived from BitsSample.
void SmSetBarRange(TTrackBar* Bar, TReadType Rt) {
  Bar->SetMin(edit::MinValue(Rt));
  Bar->SetMax(edit::MaxValue(Rt));
}

// The multichannel chooser of the individual-sample tool: one or two channels, or false.
bool SmChooseChannels(TMainForm& F, int& Ch1, int& Ch2) {
  // The range dialog is reused with its range and dual-channel panels hidden, so only the channel
  // checklist and OK/Cancel remain.
  std::unique_ptr<TModSelRngeDlg> dlg(
      TModSelRngeDlg::CustCreate(&F, &F.gfExtChanArray, F.gfOrigHdr.NumChannels));
  dlg->SetCaption("Choose Channels.....");
  editdlg::ShowEnable(dlg->ModRngPnl, false);
  editdlg::ShowEnable(dlg->DualChPnl, false);
  dlg->MultiChanPnl->SetTop(16);
  editdlg::ShowEnable(dlg->MultiChanPnl, true);
  editdlg::ShowEnable(dlg->SelBtn, false);
  dlg->ChSTxt1->SetCaption("Choose At Least ONE, But Not More Than TWO Channels !");
  dlg->OKBtn->SetTop(252);
  dlg->CancelBtn->SetTop(252);
  dlg->SetHeight(320);
  // The dialog is shown again until one or two channels are checked or the user cancels; Ch1 and
  // Ch2 are filled by CountChecked.
  for (;;) {
    if (dlg->ShowModal() != mrOk) return false;
    const int n = editdlg::CountChecked(dlg->MultiChChkLstBx, &Ch1, &Ch2);
    if (n == 0) {
      EditRefuse("At Least ONE Channel Must Be Selected !");
    } else if (n > 2) {
      EditRefuse("Only A Maximum Of TWO Channels Can Be Selected At A Time!");
    } else {
      return true;
    }
  }
}

void SmIndividual(TMainForm& F) {
  const TWavFileHdr& h = F.gfOrigHdr;
  // Byte offset of the cursor's frame, with gfCursorPos counted from 1; for example HdrSize 44,
  // BlockAlign 4 and cursor 3 give 44 + 2*4 = 52. The product is widened to 64 bits before
  // multiplying.
  const std::int64_t p = h.HdrSize + std::int64_t{F.gfCursorPos - 1} * h.BlockAlign;
  const edit::TModIndWindow w = edit::ModIndWindowFor(p, h.HdrSize, h.BlockAlign, F.gWrkStream->Size());
  if (!w.Ok) {
    EditRefuse("Modify Requires At Least 31 Samples !");
    return;
  }
  // Defaults: channel 0 as the first input, and channel 1 as the second for stereo, or -1 when
  // there is no second channel.
  int ch1 = 0, ch2 = h.NumChannels > 1 ? 1 : -1;
  String pre1 = "Left Channel ------ Value: ", pre2 = "Right Channel ------ Value: ";
  if (SmIsExt(F)) {
    // Cancel here leaves the data untouched; otherwise the checked channels replace the defaults
    // and their names label the inputs.
    if (!SmChooseChannels(F, ch1, ch2)) return;
    pre1 = F.gfExtChanArray[ch1].ChanTxt + " ------ Value: ";
    if (ch2 >= 0) pre2 = F.gfExtChanArray[ch2].ChanTxt + " ------ Value: ";
  }
  const TReadType rt = h.ReadType;
  std::unique_ptr<TModIndSmplDlg> dlg(new TModIndSmplDlg(&F));
  dlg->ModIndBitSmpl = edit::SampleBits(rt);
  dlg->ModIndNumChan = ch2 >= 0 ? 2 : 1;
  dlg->ModIndCh1InpStr = pre1;
  dlg->ModIndCh2InpStr = pre2;
  // Both scroll bars get the full sample range even when only one channel is shown.
  for (TScrollBar* b : {dlg->ModIndCh1ValScrlBr, dlg->ModIndCh2ValScrlBr})
    b->SetParams(0, edit::MinValue(rt), edit::MaxValue(rt));
  dlg->ModIndStart = w.Start;
  dlg->ModIndStop = w.Stop;
  dlg->ModIndCursPosScrlBr->SetParams(0, w.Start, w.Stop);
  // Frame w.Start relative to the cursor frame; the sample arrays are indexed by i itself, from
  // Start to Stop.
  const Byte* first = SmMem(F) + p + std::int64_t{w.Start} * h.BlockAlign;
  for (int i = w.Start; i <= w.Stop; ++i) {
    const Byte* frame = first + std::int64_t{i - w.Start} * h.BlockAlign;
    dlg->ModIndCh1SmplArray[i] = edit::LoadChan(frame, rt, ch1);
    if (ch2 >= 0) dlg->ModIndCh2SmplArray[i] = edit::LoadChan(frame, rt, ch2);
  }
  dlg->ShowChannel(1);
  if (ch2 >= 0) {
    editdlg::ShowEnable(dlg->ModIndCh2PntBx, true);
    dlg->ModIndCh2ValScrlBr->SetEnabled(true);
    dlg->ShowChannel(2);
  }
  // Nothing is written back unless the dialog ends with OK.
  if (dlg->ShowModal() != mrOk) return;
  // Held until return, so it covers the write-back loop and the modified mark.
  TEditAudioPause pause(F);
  // Same address as first above, so each edited value goes back to the frame it was read from.
  Byte* out = SmMem(F) + p + std::int64_t{w.Start} * h.BlockAlign;
  for (int i = w.Start; i <= w.Stop; ++i) {
    Byte* frame = out + std::int64_t{i - w.Start} * h.BlockAlign;
    edit::StoreChan(frame, rt, ch1, dlg->ModIndCh1SmplArray[i]);
    if (ch2 >= 0) edit::StoreChan(frame, rt, ch2, dlg->ModIndCh2SmplArray[i]);
  }
  EditMarkModified(F);
}

void SmRange(TMainForm& F) {
  const TWavFileHdr& h = F.gfOrigHdr;
  const bool ext = SmIsExt(F);
  // The channel array is passed only for extensible files.
  std::unique_ptr<TModSelRngeDlg> dlg(
      TModSelRngeDlg::CustCreate(&F, ext ? &F.gfExtChanArray : nullptr, h.NumChannels));
  SmSetBarRange(dlg->ValTrkBr, h.ReadType);
  dlg->ModRngEdit->SetText("0");
  dlg->ValTrkBr->SetPosition(0);
  if (ext) {
    dlg->SetHeight(432);
    dlg->OKBtn->SetTop(360);
    dlg->CancelBtn->SetTop(360);
    editdlg::ShowEnable(dlg->DualChPnl, false);
    editdlg::ShowEnable(dlg->MultiChanPnl, true);
    // The Select button is enabled only when there is more than one channel.
    dlg->SelBtn->SetEnabled(h.NumChannels > 1);
  } else if (h.NumChannels == 1) {
    dlg->ModRngChnGrpBx->SetItemIndex(0);
    dlg->ModRngChnGrpBx->SetEnabled(false);
  }
  Integer value = 0;
  for (;;) {
    if (dlg->ShowModal() != mrOk) return;
    // Each refusal below re-shows the dialog with the other entries kept.
    if (ext && editdlg::CountChecked(dlg->MultiChChkLstBx) == 0) {
      EditRefuse("At Least One Channel Must Be Selected !");
      continue;
    }
    // Non-numeric text resets both the edit box and the slider to 0.
    if (!TryStrToInt(dlg->ModRngEdit->Text(), value)) {
      EditRefuse("Numeric Input Required !");
      dlg->ModRngEdit->SetText("0");
      dlg->ValTrkBr->SetPosition(0);
      continue;
    }
    // The limits follow BitsSample; at 16 bits, -32768 to 32767 are accepted and 40000 is refused.
    if (value < edit::MinForBits(h.BitsSample) || value > edit::MaxForBits(h.BitsSample)) {
      EditRefuse(SmRangeText(h.BitsSample));
      continue;
    }
    break;
  }
  // Mono uses 1. Stereo uses the radio index plus one, so items 0, 1 and 2 give 1, 2 and 3.
  edit::TChanSet set = 1;
  if (ext)
    set = editdlg::CheckedSet(dlg->MultiChChkLstBx);
  else if (h.NumChannels == 2)
    set = static_cast<edit::TChanSet>(dlg->ModRngChnGrpBx->ItemIndex() + 1);
  // The dialog is freed before playback is paused and the fill starts.
  dlg.reset();
  TEditAudioPause pause(F);
  // Writes value into the chosen channels of EditRangeFrames(F) frames, starting at byte gfFrom.
  edit::FillChannels(SmMem(F) + F.gfFrom, EditRangeFrames(F), h.BlockAlign, h.ReadType, set, value);
  EditMarkModified(F);
}

}  // namespace

void TMainForm::ModifySample1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  // Files with more than 8 channels are refused before any dialog opens.
  if (gfOrigHdr.NumChannels > 8) {
    EditRefuse("Only 8 Channels max are currently supported by Modify Samples !\n\rAborting...");
    return;
  }
  // With no selection the individual tool always runs; with one, radio item 1 picks the range fill
  // and any other item picks the individual tool.
  int tool = 0;
  if (gfSmplSelected) {
    std::unique_ptr<TSlctModOptnDlg> opt(new TSlctModOptnDlg(this));
    if (opt->ShowModal() != mrOk) return;
    tool = opt->SlctModOpGrpBx->ItemIndex();
  }
  if (tool == 1)
    SmRange(*this);
  else
    SmIndividual(*this);
  // Repaints after either tool, even when its dialog was cancelled.
  EditRepaint(*this);
}
