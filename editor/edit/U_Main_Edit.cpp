// The Edit menu on the main window: cut, copy, paste and delete through the internal
// clipboard, clearing it, select all and undo by reloading the saved file.
#include <algorithm>
#include <memory>
#include <utility>

#include "EditCommand.h"
#include "FileReason.h"
#include "ReadAhead.h"
#include "SysUtils.h"
#include "U_FileProg.h"
#include "U_Main.h"
#include "U_Paste.h"

namespace {

Byte* EdMem(TMemoryStream* S) { return static_cast<Byte*>(S->Memory()); }

// Writes Count bytes at the stream's position; the count the stream took.
std::uint64_t EdPut(TMemoryStream& To, const Byte* From, std::uint64_t Count) {
  if (Count == 0) return 0;  // nothing remains: copy nothing
  return static_cast<std::uint64_t>(To.Write(From, static_cast<Int64>(Count)));
}

void EdEmptyClipBoard(TMainForm& F) {
  if (F.gfClipBoardValid) FreeAndNil(F.gClipBoardStream);
  F.gfClipBoardValid = false;
  F.Paste1->SetEnabled(false);
  F.ClearClipboard1->SetEnabled(false);
}

void EdNewClipBoard(TMainForm& F, std::uint64_t Size) {
  if (F.gfClipBoardValid) FreeAndNil(F.gClipBoardStream);
  F.gfClipBoardValid = false;
  F.gClipBoardStream = NewClipBoardStream();
  F.gClipBoardStream->SetSizeUninitialized(static_cast<Int64>(Size));
  F.gClipBoardStream->SetPosition(0);
}

void EdClipBoardFilled(TMainForm& F) {
  F.gfClipBoardValid = true;
  TClipHdr& h = F.gfClipHdr;
  h.NumChannels = F.gfOrigHdr.NumChannels;
  h.SampleRate = F.gfOrigHdr.SampleRate;
  h.BlockAlign = F.gfOrigHdr.BlockAlign;
  h.BitsSample = F.gfOrigHdr.BitsSample;
  h.ReadType = F.gfOrigHdr.ReadType;
  h.ChanMask = F.gfOrigExtHdr.ChanMask;
  h.ExtChanArray = F.gfExtChanArray;
  F.Paste1->SetEnabled(true);
  F.ClearClipboard1->SetEnabled(true);
}

struct TEdReset {
  TMainForm& F;
  ~TEdReset() { EditEndReset(F); }
};

bool EdCut(TMainForm& F, std::uint64_t From) {
  const std::uint64_t n = static_cast<std::uint64_t>(F.gWrkStream->Size());
  const std::uint64_t s = std::uint64_t{F.gfSelectedLength} * F.gfOrigHdr.BlockAlign;
  if (!F.MemoryRuleAllows(n, "Not Enough Memory for Cut Operation!\n\rAborting...")) return false;
  TEditAudioPause pause(F);
  // A selection reaching past the stream copies only what is there, and the checks refuse.
  const std::uint64_t head = std::min(From, n), take = std::min(s, n - head);
  EdNewClipBoard(F, s);
  std::uint64_t clipped = 0;
  {
    TEditWait wait(F, "Processing Cut Operation...", "Cutting Bytes.....");
    clipped = EdPut(*F.gClipBoardStream, EdMem(F.gWrkStream) + head, take);
    EdClipBoardFilled(F);
  }
  if (take != s) {
    EdEmptyClipBoard(F);
    MessageDlg("Invalid Cut Operation #1", mtError, {mbOK}, 0);
    return false;
  }
  if (clipped != s) {
    // The frames exist nowhere else: keep them in the file rather than lose them.
    EdEmptyClipBoard(F);
    MessageDlg("Invalid ClipBoard Copy Operation #1", mtError, {mbOK}, 0);
    return false;
  }
  EditShiftWorkStream(F, head + s, -static_cast<std::int64_t>(s));
  EditWorkStreamChanged(F);
  return true;
}

bool EdCopy(TMainForm& F, std::uint64_t From) {
  const std::uint64_t s = std::uint64_t{F.gfSelectedLength} * F.gfOrigHdr.BlockAlign;
  EdNewClipBoard(F, s);
  std::uint64_t clipped = 0;
  {
    TEditWait wait(F, "Processing Copy Operation...", "Copying Bytes.....");
    const std::uint64_t n = static_cast<std::uint64_t>(F.gWrkStream->Size());
    const std::uint64_t head = std::min(From, n);
    clipped = EdPut(*F.gClipBoardStream, EdMem(F.gWrkStream) + head, std::min(s, n - head));
    EdClipBoardFilled(F);
  }
  if (clipped != s) {
    EdEmptyClipBoard(F);
    MessageDlg("Invalid ClipBoard Copy Operation #2", mtError, {mbOK}, 0);
  }
  return true;
}

bool EdDelete(TMainForm& F, std::uint64_t From) {
  const std::uint64_t n = static_cast<std::uint64_t>(F.gWrkStream->Size());
  const std::uint64_t d =
      F.gfSmplSelected ? std::uint64_t{F.gfSelectedLength} * F.gfOrigHdr.BlockAlign : F.gfOrigHdr.BlockAlign;
  const std::uint64_t left = n > d ? n - d : 0;
  if (!F.MemoryRuleAllows(left, "Not Enough Memory for Delete Operation!\n\rAborting...")) return false;
  TEditAudioPause pause(F);
  const bool whole = d <= n && From <= n - d;
  {
    TEditWait wait(F, "Processing Delete Operation...", "Deleting Bytes.....");
    if (whole) EditShiftWorkStream(F, From + d, -static_cast<std::int64_t>(d));
  }
  if (!whole) {
    MessageDlg("Invalid Delete Operation #4", mtError, {mbOK}, 0);
    return false;
  }
  EditWorkStreamChanged(F);
  return true;
}

}  // namespace

bool TMainForm::EditWaveData(Integer ECmd) {
  if (!gfWrkStreamOpen) return false;
  if ((ECmd == 1 || ECmd == 2) && !gfSmplSelected) {
    MessageBeep(0);
    MessageDlg("Nothing Selected", mtError, {mbOK}, 0);
    return false;
  }
  if (ECmd == 3 && !gfClipBoardValid) return false;
  if (ECmd == 4 && MessageDlg("Delete Sample - Are You Sure ?", mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
    return false;
  }
  const std::uint64_t from = gfFrom;
  if (ECmd == 2) return EdCopy(*this, from);
  TEdReset reset{*this};
  switch (ECmd) {
    case 1:
      return EdCut(*this, from);
    case 3:
      return EditPasteClipBoard(*this, from);
    case 4:
      return EdDelete(*this, from);
    default:
      return false;
  }
}

void TMainForm::Cut1Click(TObject*) { EditWaveData(1); }
void TMainForm::Copy1Click(TObject*) { EditWaveData(2); }
void TMainForm::Paste1Click(TObject*) { EditWaveData(3); }
void TMainForm::Delete1Click(TObject*) { EditWaveData(4); }

void TMainForm::ClearClipboard1Click(TObject*) { EdEmptyClipBoard(*this); }

void TMainForm::SelectAll1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  gfCursorPos = 1;
  gfFrom = gfOrigHdr.HdrSize;
  gfSelectedLength = gfOrigHdr.BlockAlign == 0 ? 0 : gfOrigHdr.DataSize / gfOrigHdr.BlockAlign;
  gfTo = gfOrigHdr.HdrSize + gfOrigHdr.DataSize - 1;
  gfSmplSelected = true;
  PosEdit1->SetText("1");
  SizeEdit2->SetText(IntToStr(gfSelectedLength));
  UpdateWaveDisplay();
  UpdateEditDisplay();
}

namespace {
struct TEdUndoProgress {
  TFileProg* Prog;
  explicit TEdUndoProgress(TMainForm& F) {
    Screen->SetCursor(crHourGlass);
    Prog = new TFileProg(&F);
    Prog->SetCaption("Restoring Temporary Files.....");
    Prog->ProgressBar1->SetMin(0);
    Prog->ProgressBar1->SetMax(100);
    Prog->ProgressBar1->SetVisible(false);
    Prog->Show();
    Prog->Repaint();
  }
  ~TEdUndoProgress() {
    delete Prog;
    Screen->SetCursor(crDefault);
  }
};

// Why the saved file cannot be reloaded, shown; false when nothing stands in the way.
bool EdReloadRefused(const String& Name) {
  const String refusal = ReadRefusal(Name, "Unable to find file -\n\r" + Name + " !!");
  if (refusal.empty()) return false;
  MessageBeep(0);
  MessageDlg(refusal, mtError, {mbOK}, 0);
  return true;
}
}  // namespace

void TMainForm::Undo1Click(TObject*) {
  if (MessageDlg("This will delete all changes since last Save Command !", mtConfirmation, {mbOK, mbCancel},
                 0) != mrOk) {
    MessageDlg("Undo Cancelled!", mtInformation, {mbOK}, 0);
    return;
  }
  const String name = gfWavFileName;
  // Without a saved file to read there is nothing to reload: keep the changed file open.
  if (EdReloadRefused(name)) return;
  // The saved file is read on other threads while the progress window comes up. The changed
  // one goes only once the saved one is in memory whole: a read that fails loses nothing.
  TReadAhead ahead(name);
  // Close refuses while playing; the stream must not be freed under a playing output.
  if (EditIsPlaying(*this)) StopSpeedButton1Click(this);
  auto prog = std::make_unique<TEdUndoProgress>(*this);
  TWavCopy saved;
  if (ReadWavCopy(name, &ahead, saved) < 0) return;
  gfModified = false;
  Undo1->SetEnabled(false);
  Close1Click(this);
  if (gfWrkStreamOpen) CloseWrkStream();
  gfWavFileName = name;
  gfLastOpen = name;
  if (OpenWrkStream(name, std::move(saved)) < 0) return;
  OpenAudioOut();
  prog.reset();
  GetWaveImageData();
  ScrollBar1->SetEnabled(true);
  SetScrollbarMax();
  gfFrom = gfOrigHdr.HdrSize;
  const bool pauseOn = PauseSpeedButton1->Enabled(), stopOn = StopSpeedButton1->Enabled();
  ApplyOpenedCommandStates();
  Paste1->SetEnabled(gfClipBoardValid);
  PlaySpeedButton1->SetEnabled(gfWavOutDeviceOpen || gfDSDeviceOpen);
  PauseSpeedButton1->SetEnabled(pauseOn);
  StopSpeedButton1->SetEnabled(stopOn);
  PosEdit1->SetEnabled(true);
  SizeEdit2->SetEnabled(true);
  ZoomEdit1->SetEnabled(true);
  gfSelectedLength = 0;
  SizeEdit2->SetText("0");
  UpdateWaveDisplay();
  UpdateEditDisplay();
}
