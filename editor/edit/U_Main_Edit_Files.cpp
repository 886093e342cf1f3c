// The launchers of the file-level editing commands on the main window: split in two and
// merge here; the track split in U_Main_Edit_Tracks.cpp, the channel commands in
// U_Main_Edit_Chans.cpp.
#include <memory>
#include <vector>

#include "EditCommand.h"
#include "FileOpsLaunch.h"
#include "FileOpsMerge.h"
#include "FileOpsNames.h"
#include "FileOpsWalk.h"
#include "FileReason.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_MergeFle.h"
#include "U_SpliFile.h"

namespace {

// The header bytes of the working stream with the sizes of a part of TotalSize bytes.
std::vector<std::uint8_t> SplitPartHeader(TMainForm& F, std::uint64_t TotalSize) {
  const auto* mem = static_cast<const std::uint8_t*>(F.gWrkStream->Memory());
  const std::uint32_t hs = F.gfOrigHdr.HdrSize;
  std::vector<std::uint8_t> h(mem, mem + hs);
  ApplySizePatch(h.data(), h.size(), TotalSize, hs);
  return h;
}

// One part on its way to disk. Both targets are checked (their temporaries made) before either
// part is written, and both parts are written whole before either replaces its file, so a
// refused or failing part leaves the other file as it was.
struct TSplitPart {
  String Name;
  const char* Step;
  std::uint64_t From, Size;
  SafeFileWriter Out;

  // The step and the file that failed, with the system's reason; false.
  bool Failed() const {
    MessageBeep(0);
    const String why = Out.SizeMismatch() ? String("Bad Save Byte Count - File Error!") : String(Out.Error());
    MessageDlg(String(Step) + " - Aborting !\n\r" + Name + "\n\r" + why, mtError, {mbOK}, 0);
    return false;
  }
  // The patched header, then Size bytes from From of the working stream.
  bool Write(TMainForm& F, const char* Caption, const char* Status) {
    const auto header = SplitPartHeader(F, F.gfOrigHdr.HdrSize + Size);
    TFileOpsProg prog(F, Caption, Status);
    const auto* mem = static_cast<const std::uint8_t*>(F.gWrkStream->Memory());
    return (Out.Write(header.data(), header.size()) && Out.Write(mem + From, static_cast<std::size_t>(Size))) ||
           Failed();
  }
  bool Commit(std::uint32_t HdrSize) { return Out.Commit(HdrSize + Size) || Failed(); }
};

}  // namespace

void TMainForm::SplitTheFile1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  const TWavFileHdr& h = gfOrigHdr;
  String name1, name2;
  bool cd = false;
  {
    auto dlg = std::make_unique<TSplitFileDlg1>(this);
    dlg->Part1Edit1->SetText(fileops::InsertBeforeWav(gfWavFileName, "_1"));
    dlg->Part2Edit1->SetText(fileops::InsertBeforeWav(gfWavFileName, "_2"));
    const bool cdOk = h.ReadType == S16 && h.SampleRate == 44100;
    dlg->SplitTypeRadioGrp1->SetItemIndex(cdOk ? 0 : 1);
    dlg->SplitTypeRadioGrp1->SetEnabled(cdOk);
    if (dlg->ShowModal() != mrOk) return;
    name1 = dlg->Part1Edit1->Text();
    name2 = dlg->Part2Edit1->Text();
    cd = dlg->SplitTypeRadioGrp1->ItemIndex() == 0;
  }
  if (fileops::SameFileName(name1, gfWavFileName)) {
    EditRefuse("Duplicate First File Name - Must Be Unique Name!");
    return;
  }
  // Two equal names would leave only the first part on disk.
  if (fileops::SameFileName(name2, gfWavFileName) || fileops::SameFileName(name1, name2)) {
    EditRefuse("Duplicate Second File Name - Must Be Unique Name!");
    return;
  }

  std::uint64_t split = 0;
  if (cd) {
    const fileops::TCdSplit s = fileops::CdSectorSplit(gfCursorPos, h.DataSize);
    if (!s.Ok) {
      EditRefuse("Can not split a file into smaller than 588 samples !");
      return;
    }
    gfCursorPos = s.Cursor;
    gfFrom = h.HdrSize + (gfCursorPos - 1) * h.BlockAlign;
    PosEdit1->SetText(IntToStr(static_cast<Int64>(gfCursorPos)));
    UpdateEditDisplay();
    MessageDlg("Cusor Position Moved " + IntToStr(s.MoveBytes) + " Bytes", mtInformation, {mbOK}, 0);
    split = std::uint64_t{gfCursorPos - 1} * 4 + h.HdrSize;
  } else {
    if (!fileops::CursorSplitOk(gfCursorPos, h.DataSize, h.BlockAlign)) {
      EditRefuse("Can not split a file into smaller than 1 sample !");
      return;
    }
    split = std::uint64_t{gfCursorPos - 1} * h.BlockAlign + h.HdrSize;
  }
  if (!FileOpsMayReplace(name2) || !FileOpsMayReplace(name1)) return;

  const auto size = static_cast<std::uint64_t>(gWrkStream->Size());
  if (!FileOpsFits(*this, size - split + h.HdrSize)) {
    EditRefuse("Not Enough Memory for Splitting Operation 2!\n\rAborting...");
    return;
  }
  if (!FileOpsFits(*this, split)) {
    EditRefuse("Not Enough Memory for Splitting Operation 1!\n\rAborting...");
    return;
  }
  TSplitPart second{name2, "Creating Second File", split, size - split, {}};
  TSplitPart first{name1, "Creating First File", h.HdrSize, split - h.HdrSize, {}};
  if (!second.Out.Begin(name2)) {
    second.Failed();
    return;
  }
  if (!first.Out.Begin(name1)) {
    first.Failed();
    return;
  }
  if (!second.Write(*this, "Creating Second File .......", "Creating Second File - Please Wait .......") ||
      !first.Write(*this, "Creating First File .......", "Creating First File - Please Wait ......."))
    return;
  if (second.Commit(h.HdrSize)) first.Commit(h.HdrSize);
}

namespace {

// The checks of OK in order; false (the entry named changed, its message shown) sends the
// dialog back.
bool MergeDialogAccepts(TMainForm& F, TMergeFileDlg& D, fileops::TFileOpsHdr& Hdr, std::uint32_t& U) {
  auto refuse = [&](const String& Msg) {
    MessageDlg(Msg, mtError, {mbOK}, 0);
    D.MergeFleNmeEdit1->SetText("");
    return false;
  };
  const String name = D.MergeFleNmeEdit1->Text();
  if (name.empty()) return refuse("Must Chose a File to Merge !");
  if (!FileExists(name)) {
    // Something under that name that is no regular file (a folder, a FIFO) or cannot be reached
    // (a link that points to itself) says what it is.
    const String why = ReadRefusal(name, "File Does Not Exist !");
    return refuse(why.empty() ? String("File Does Not Exist !") : why);
  }
  const fileops::TMergeHdr r = fileops::ReadMergeHeader(name, Hdr);
  if (r != fileops::TMergeHdr::Ok) return refuse(fileops::MergeHdrMessage(r));
  const TWavFileHdr& o = F.gfOrigHdr;
  if (Hdr.SampleRate != o.SampleRate || Hdr.BlockAlign != o.BlockAlign || Hdr.ReadType != o.ReadType ||
      Hdr.FormatTag != o.FormatTag)
    return refuse("File to Merge NOT the Same Format as Opened File !");
  if (Hdr.FormatTag == kWaveFormatExtensible && Hdr.ChanMask != F.gfOrigExtHdr.ChanMask)
    return refuse("File to Merge NOT the Same Channel Format as Opened File !");
  const fileops::TOverlapCheck c =
      fileops::CheckOverlapEntry(D.OvrLapEdit1->Text(), D.SelSmplOvrLpRadBtn1->Checked(), o.SampleRate);
  if (!c.Ok) {
    MessageDlg(c.Message, mtError, {mbOK}, 0);
    D.OvrLapEdit1->SetText(c.NewText);
    return false;
  }
  U = c.Frames;
  if (D.MergTypeRadGrp1->ItemIndex() == 1) {
    // The overlap must lie inside both files' sample data.
    const std::uint64_t o8 = std::uint64_t{U} * o.BlockAlign;
    const std::uint64_t own = static_cast<std::uint64_t>(F.gWrkStream->Size()) - o.HdrSize;
    if (o8 > own || o8 > Hdr.DataLen) {
      MessageDlg("Overlap Longer Than File Data !\n\rPlease enter a shorter overlap.", mtError, {mbOK}, 0);
      return false;
    }
  }
  return true;
}

}  // namespace

void TMainForm::MergeFiles1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  fileops::TFileOpsHdr hdr;
  fileops::TMergeJob job;
  String name;
  {
    auto dlg = std::make_unique<TMergeFileDlg>(this);
    dlg->InitSuccessful = false;
    dlg->MergeFleNmeEdit1->SetText("");
    dlg->OvrLapEdit1->SetText(UIntToStr(gfOrigHdr.SampleRate));
    dlg->SampleRate = gfOrigHdr.SampleRate;
    std::uint32_t u = 0;
    for (;;) {
      if (dlg->ShowModal() != mrOk) return;
      if (MergeDialogAccepts(*this, *dlg, hdr, u)) break;
    }
    name = dlg->MergeFleNmeEdit1->Text();
    job.FadeOut = dlg->FadeOutOrigChkBx1->Checked();
    job.FadeIn = dlg->FadeInMergChkBx1->Checked();
    job.Overlap = dlg->MergTypeRadGrp1->ItemIndex() == 1 ? u : 0;
  }
  job.BlockAlign = gfOrigHdr.BlockAlign;
  job.ReadType = gfOrigHdr.ReadType;
  job.DataStart = hdr.DataStart;
  job.DataLen = hdr.DataLen;

  const auto old = static_cast<std::uint64_t>(gWrkStream->Size());
  const std::uint64_t o = std::uint64_t{job.Overlap} * job.BlockAlign;
  if (job.Overlap == 0 && !FileOpsFits(*this, hdr.FileSize)) {
    EditRefuse("Not Enough Memory for Merging File!\n\rAborting...");
    return;
  }
  if (job.Overlap != 0 && !FileOpsFits(*this, 2 * o + old + job.DataLen - o)) {
    EditRefuse("Not Enough Memory for Merge Operation!\n\rAborting...");
    return;
  }
  if (old + job.DataLen - o - 8 > 0xFFFFFFFFull) {
    EditRefuse("The result would be larger than a wave file can hold (4 GB) !\n\rAborting....");
    return;
  }
  TEditAudioPause pause(*this);
  fileops::TMergeResult r;
  {
    TFileStream file(name, fmOpenRead);
    TFileOpsProg prog(*this, "Loading Merging File.....", "Please Wait......");
    auto read = [&file](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
      file.Seek(static_cast<Int64>(pos), soBeginning);
      return static_cast<std::size_t>(file.Read(dst, static_cast<Int64>(n)));
    };
    r = fileops::MergeIntoStream(*gWrkStream, gfOrigHdr.HdrSize, job, read,
                                 [&prog](const char* c) { prog.Stage(c); });
  }
  switch (r) {
    case fileops::TMergeResult::Buffer1Error:
      EditRefuse("Overlap Buffer 1 Error! - Aborting...");
      return;
    case fileops::TMergeResult::Buffer2Error:
      EditRefuse("Overlap Buffer 2 Error! - Aborting...");
      return;
    case fileops::TMergeResult::FinalCopyError:
      EditRefuse("Final Copy Error! - Aborting.....");
      return;
    case fileops::TMergeResult::Ok:
      break;
  }
  const auto now = static_cast<std::uint64_t>(gWrkStream->Size());
  ApplySizePatch(static_cast<std::uint8_t*>(gWrkStream->Memory()), static_cast<std::size_t>(now), now,
                 gfOrigHdr.HdrSize);
  EditMarkModified(*this);
  EditEndReset(*this);
}
