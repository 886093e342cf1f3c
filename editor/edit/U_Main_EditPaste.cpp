// Paste of the internal clipboard into the working file: the format checks, the paste
// dialog filled by the (clipboard, file) layout pair, and the new file built and swapped in.
#include <memory>

#include "EditCommand.h"
#include "PasteFrames.h"
#include "SysUtils.h"
#include "U_Paste.h"

namespace {

void PsItems(TRadioGroup* G, std::initializer_list<const char*> Items) {
  for (const char* s : Items) G->Items()->Add(s);
}

// Stops at N or at the table's size, whichever is smaller; All is added as the last item.
void PsNames(TRadioGroup* G, const TExtensChansArray& Table, int N, const char* All) {
  for (int k = 0; k < N && k < static_cast<int>(Table.size()); ++k) G->Items()->Add(Table[k].ChanTxt);
  if (All != nullptr) G->Items()->Add(All);
}

void PsGroup(TRadioGroup* G, bool Enabled, int Index) {
  G->SetVisible(true);
  G->SetEnabled(Enabled);
  G->SetItemIndex(Index);
}

// Fills the groups as the case's row says; false for a pair the table does not list.
void PsFill(TMainForm& F, TPasteDlg1* D, int Case) {
  const TClipHdr& c = F.gfClipHdr;
  TRadioGroup *src = D->SrcRadGrp1, *out = D->OutRadGrp1;
  const char* mono = "Mono";
  bool names = false;
  // Each pair of cases shares a row; edit::PasteCaseOf picks the case from the clipboard's and the
  // file's read types.
  switch (Case) {
    case 1:
    case 5:
      PsItems(src, {mono});
      PsItems(out, {mono});
      PsGroup(src, false, 0);
      PsGroup(out, false, 0);
      break;
    case 2:
    case 6:
      PsItems(src, {"Left channel", "Right channel"});
      PsItems(out, {mono});
      PsGroup(src, true, 0);
      PsGroup(out, false, 0);
      break;
    case 3:
    case 8:
      PsItems(src, {mono});
      PsItems(out, {"Left channel", "Right channel", "Both channels"});
      PsGroup(src, false, 0);
      PsGroup(out, true, 2);
      break;
    case 4:
    case 9:
      PsItems(src, {"Left channel", "Right channel", "Both channels"});
      PsItems(out, {"Left channel", "Right channel", "Both channels"});
      PsGroup(src, true, 2);
      // The output group is disabled but carries the same items; OutMatchSrc is set for this case
      // below.
      PsGroup(out, false, 2);
      break;
    case 7:
    case 10:
      PsNames(src, c.ExtChanArray, c.NumChannels, nullptr);
      if (Case == 7)
        PsItems(out, {mono});
      else
        PsItems(out, {"Left channel", "Right channel", "Both channels"});
      PsGroup(src, true, 0);
      // Case 7 fixes the output to mono; case 10 lets the user choose, with both channels
      // preselected.
      PsGroup(out, Case == 10, Case == 7 ? 0 : 2);
      src->SetHeight(393);
      names = true;
      break;
    case 11:
    case 12:
      if (Case == 11)
        PsItems(src, {mono});
      else
        PsItems(src, {"Left channel", "Right channel"});
      PsNames(out, F.gfExtChanArray, F.gfOrigHdr.NumChannels, "All");
      // Case 11 has only mono as source, so the group is disabled.
      PsGroup(src, Case == 12, 0);
      PsGroup(out, true, 0);
      out->SetHeight(393);
      names = true;
      break;
    case 13:
    case 14:
      PsNames(src, c.ExtChanArray, c.NumChannels, "ALL");
      PsNames(out, F.gfExtChanArray, F.gfOrigHdr.NumChannels, "ALL");
      // Index c.NumChannels is the trailing ALL item: a 6-channel clipboard preselects index 6.
      PsGroup(src, true, c.NumChannels);
      PsGroup(out, false, c.NumChannels);
      src->SetHeight(393);
      out->SetHeight(393);
      names = true;
      break;
    default:
      break;
  }
  // True in the cases whose output group is disabled yet lists the same items as the source.
  D->OutMatchSrc = Case == 4 || Case == 9 || Case == 13 || Case == 14;
  D->InsOvrRadGrp1->SetVisible(true);
  D->InsOvrRadGrp1->SetEnabled(Case != 12);  // overwrite only
  // The 393-high groups need a taller form and lower buttons.
  if (names) {
    D->SetHeight(486);
    D->OKBtn->SetTop(412);
    D->CancelBtn->SetTop(412);
  }
}

void PsMismatch(const char* Text) {
  MessageBeep(0);
  MessageDlg(Text, mtError, {mbOK}, 0);
}

void PsPasteError(int Case) {
  MessageBeep(0);
  MessageDlg("Paste Error " + IntToStr(Case) + " !!\n\rAborting.....", mtError, {mbOK}, 0);
}

}  // namespace

bool EditPasteClipBoard(TMainForm& F, std::uint64_t From) {
  const TClipHdr& c = F.gfClipHdr;
  const TWavFileHdr& h = F.gfOrigHdr;
  // Rate and bit depth must match exactly before any layout is considered.
  if (c.SampleRate != h.SampleRate || c.BitsSample != h.BitsSample) {
    PsMismatch("Clipboard Format Mismatch!\n\rAborting...");
    return false;
  }
  const int pcase = edit::PasteCaseOf(c.ReadType, h.ReadType);
  // Case 0 means the pair of read types has no row.
  if (pcase == 0) {
    PsMismatch("Clipboard Format Mismatch!\n\rAborting...");
    return false;
  }
  // Cases 13 and 14 also need the same channel mask on both sides.
  if ((pcase == 13 || pcase == 14) && c.ChanMask != F.gfOrigExtHdr.ChanMask) {
    PsMismatch("Clipboard Channel Mismatch!\n\rAborting...");
    return false;
  }
  edit::TPasteJob job;
  job.Case = pcase;
  {
    std::unique_ptr<TPasteDlg1> dlg(new TPasteDlg1(&F));
    // Cleared before PsFill, which sets it for each case.
    dlg->OutMatchSrc = false;
    PsFill(F, dlg.get(), pcase);
    dlg->SrcReadType = c.ReadType;
    dlg->DstReadType = h.ReadType;
    if (dlg->ShowModal() != mrOk) return false;
    // Item 1 means insert; any other index overwrites.
    job.Insert = dlg->InsOvrRadGrp1->ItemIndex() == 1;
    job.S = dlg->SrcRadGrp1->ItemIndex();
    job.O = dlg->OutRadGrp1->ItemIndex();
  }
  job.L = {c.ReadType, h.ReadType, c.NumChannels, h.NumChannels, c.BlockAlign, h.BlockAlign};
  const std::uint64_t n = static_cast<std::uint64_t>(F.gWrkStream->Size());
  const std::uint64_t clip = static_cast<std::uint64_t>(F.gClipBoardStream->Size());
  std::uint64_t newSize = n;
  if (job.Insert) {
    // A negative result means the case cannot be inserted.
    const std::int64_t added = edit::PasteInsertBytes(pcase, clip, c.NumChannels, h.NumChannels);
    if (added < 0) {
      PsMismatch("Unsupported Operation!\n\rAborting...");
      return false;
    }
    newSize = n + static_cast<std::uint64_t>(added);
    if (newSize > 0xFFFFFFFFull) {
      MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
      return false;
    }
  }
  // An overwrite keeps newSize at n, so the rule is asked about the current size.
  if (!F.MemoryRuleAllows(newSize, "Not Enough Memory for Paste Operation!\n\rAborting...")) return false;
  // The file's frames would run out before the clipboard's: refuse before building.
  if (edit::PasteOverwritePastEnd(job, n, From, clip) ||
      edit::PasteWrittenBytes(job, n, From, clip) != newSize) {
    // The case number in the message tells which row was refused.
    PsPasteError(pcase);
    return false;
  }
  TEditAudioPause pause(F);
  const auto* clipMem = static_cast<const Byte*>(F.gClipBoardStream->Memory());
  // In-place cases shift the work stream and write into it; the others build a whole new stream of
  // newSize and swap it in.
  if (edit::PasteInPlace(job)) {
    {
      TEditWait wait(F, "Processing Paste Operation...", "Pasting Bytes.....");
      const std::uint64_t head = From < n ? From : n;
      // An overwrite shifts by zero, so only the pasted bytes change.
      EditShiftWorkStream(F, head, static_cast<std::int64_t>(newSize - n));
      edit::PasteFramesInPlace(job, static_cast<Byte*>(F.gWrkStream->Memory()) + head, clipMem, clip);
    }
    EditWorkStreamChanged(F);
    return true;
  }
  // The built stream is owned here until EditReplaceWorkStream takes it.
  auto built = EditNewStream(newSize);
  {
    TEditWait wait(F, "Processing Paste Operation...", "Pasting Bytes.....");
    edit::BuildPastedFile(job, static_cast<const Byte*>(F.gWrkStream->Memory()), n, From, clipMem, clip,
                          static_cast<Byte*>(built->Memory()));
  }
  EditReplaceWorkStream(F, std::move(built));
  return true;
}
