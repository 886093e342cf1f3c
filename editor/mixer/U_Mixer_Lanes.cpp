// Loading lanes: Open, Close and Reset of the lane popup, the output's Reset, the format check
// and the header removal that leaves a lane holding its data chunk's frames only.
#include <cstring>

#include "FileReason.h"
#include "MxrHeader.h"
#include "MxrStreamIo.h"
#include "SysUtils.h"
#include "U_Mixer.h"

namespace {

// Clears only the selection and fade marks. The lane's format fields and HdrSize stay as they are,
// so Close1Click zeroes those itself.
void MlClearMarks(TMxrChanInfo& c) {
  c.SelStart = c.SelEnd = c.FadeInLen = c.FadeOutLen = 0;
  c.Selected = false;
}

}  // namespace

// Loads a picked WAV into lane n. The steps run in a fixed order: GetMxrHdrInfo fills MxrChanInfo,
// CheckLaneFormat compares it with the output and opens the stream, and LoadLaneData strips the
// header using HdrSize. A failure after the header read closes the lane again.
void TMxrDlg::Open1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes) return;
  const auto i = static_cast<std::size_t>(n);
  MixOpenDialog1->SetFileName("*.wav");
  MixOpenDialog1->SetInitialDir(gDfltWrkDir);
  if (!MixOpenDialog1->Execute()) return;
  const String file = MixOpenDialog1->FileName();
  // Only the name's extension is tested, with case ignored: "a.Wav" passes and "a.wave" is
  // refused.
  if (UpperCase(ExtractFileExt(file)) != ".WAV") {
    MessageDlg("File Must Be a Valid WAV File !!", mtError, {mbOK}, 0);
    return;
  }
  // Nothing under that name, or something that cannot be read (a folder, a FIFO, a link that
  // points to itself), says so.
  const String refusal = ReadRefusal(file, "Unable to find file -\n\r" + file + " !!");
  if (!refusal.empty()) {
    MessageBeep(0);
    MessageDlg(refusal, mtError, {mbOK}, 0);
    return;
  }
  if (MxrMemMode && !FileFitsMemory(file, 1)) {
    MessageDlg("Not enough memory to create stream:\n\r" + ExtractFileName(file) + "\n\r" + "Aborting !!",
               mtError, {mbOK}, 0);
    return;
  }
  TMxrStepProgress prog(
      this, "Opening File....",
      MxrMemMode ? "Creating Memory Streams.....Please Wait..." : "Creating File Streams.....Please Wait...");
  try {
    // Both names start as the picked file. fMxrChanOrgNme keeps it for Reset1Click, while
    // fMxrChanFleNme is replaced by the work file in file mode.
    fMxrChanFleNme[i] = file;
    fMxrChanOrgNme[i] = file;
    // A header that cannot be read only resets the lane's info to its defaults; ReturnLaneToClosed
    // is not called on this path.
    if (!GetMxrHdrInfo(n)) {
      MxrChanInfo[i] = TMxrChanInfo{};
      return;
    }
    if (!CheckLaneFormat(n)) {
      prog.Close();
      ReturnLaneToClosed(n);
      return;
    }
    if (!LoadLaneData(n)) {
      prog.Close();
      ReturnLaneToClosed(n);
      return;
    }
    prog.Close();
    BuildMxrImage(n);
    RepaintLane(n);
    MlClearMarks(MxrChanInfo[i]);
    // ChStart is indexed from 0, so lane n uses slot n - 1. A newly loaded lane is not placed in
    // the output and not applied.
    MxrOutInfo.ChStart[i - 1] = kMxrNotPlaced;
    MxrChanApply[i] = false;
  } catch (const std::exception& e) {
    prog.Close();
    MessageDlg(mxrio::FailureText(e, "Can not open stream !!"), mtError, {mbOK}, 0);
    // Never left holding a header: a half-loaded lane closes.
    if (MxrChanInfo[i].HdrSize != 0) ReturnLaneToClosed(n);
  }
}

// A nonzero code means the lane's format does not match the output, and its message is shown. On a
// match, a stream is opened only for a lane with neither an open flag nor a stream. In memory mode
// the whole file is loaded into a TMemoryStream; in file mode the original is opened read-only.
bool TMxrDlg::CheckLaneFormat(Integer Lane) {
  const auto i = static_cast<std::size_t>(Lane);
  const int code = CheckMxrLaneFormat(MxrChanInfo[i], MxrOutInfo);
  if (code != 0) {
    MessageDlg(MxrLaneFormatMessage(code), mtError, {mbOK}, 0);
    return false;
  }
  // Reset1Click clears both the stream and the open flag before calling this, so a reset always
  // reopens the file here.
  if (!MxrChanOpen[i] && !MxrChStream[i]) {
    if (MxrMemMode) {
      auto m = std::make_unique<TMemoryStream>();
      m->LoadFromFile(fMxrChanFleNme[i]);
      MxrChStream[i] = std::move(m);
    } else {
      MxrChStream[i] = std::make_unique<TFileStream>(fMxrChanFleNme[i], fmOpenRead);
    }
    MxrChanOpen[i] = true;
  }
  PrgCaptionSTxt->SetCaption("");
  PrgCaptionSTxt->SetEnabled(false);
  PrgCaptionSTxt->SetVisible(false);
  ChPnl1->SetVisible(true);
  ChPnl1->SetEnabled(true);
  LocSTxt1->SetVisible(true);
  LocSTxt1->SetEnabled(true);
  return true;
}

// Replaces the lane's stream with one that holds only the data chunk's bytes, positioned at 0, and
// sets HdrSize to 0. HdrSize 0 on entry means this has already been done, and it returns true.
bool TMxrDlg::LoadLaneData(Integer Lane) {
  const auto i = static_cast<std::size_t>(Lane);
  TMxrChanInfo& c = MxrChanInfo[i];
  const std::uint32_t h = c.HdrSize;
  if (h == 0) return true;
  TStream* src = MxrChStream[i].get();
  if (src == nullptr) return false;
  if (MxrMemMode) {
    GetMemStatus(cCurPhysAvail);
    if (!MxrFitsMemory(static_cast<std::uint64_t>(src->Size()), 1, cCurPhysAvail)) {
      MessageDlg("Not enough memory for hdr removal -- Aborting !!", mtError, {mbOK}, 0);
      return false;
    }
  }
  ShowProgressLine("Removing Header - Please Wait ...");
  PrgSTxt->SetVisible(false);
  // However the removal ends, a throw included, the channel buttons and location come back.
  struct TChannelLineBack {
    TMxrDlg* D;
    ~TChannelLineBack() { D->ShowChannelLine(); }
  } back{this};
  // The data chunk's frames only: bytes after it never become samples.
  const Int64 avail = src->Size() > h ? src->Size() - h : 0;
  const Int64 data = std::min<Int64>(fMxrChanDataSize[i], avail);
  if (MxrMemMode) {
    auto m = std::make_unique<TMemoryStream>();
    m->SetSize(data);
    // In memory mode CheckLaneFormat loaded the lane into a TMemoryStream, which this cast relies
    // on.
    auto* old = static_cast<TMemoryStream*>(src);
    std::memcpy(m->Memory(), static_cast<const Byte*>(old->Memory()) + h, static_cast<std::size_t>(data));
    MxrChStream[i] = std::move(m);
  } else {
    const String work = fWorkDir->WorkFile(Lane, fMxrChanOrgNme[i]);
    try {
      TFileStream dst(work, fmCreate);
      src->SetPosition(h);
      if (data > 0) dst.CopyFrom(src, data);
      dst.Flush();
    } catch (const std::exception&) {
      // A copy that stopped part way is no lane: its work file goes.
      DeleteFile(work);
      throw;
    }
    // The read-only stream on the original is released before the work file is reopened
    // read-write. The lane's file name becomes the work file, which later edits swap over.
    MxrChStream[i].reset();
    fMxrChanFleNme[i] = work;
    MxrChStream[i] = std::make_unique<TFileStream>(work, fmOpenReadWrite);
  }
  MxrChStream[i]->SetPosition(0);
  c.HdrSize = 0;
  return true;
}

// Refused while Play1 shows "Stop", meaning while a lane plays. The file names are kept, and the
// format fields are zeroed below.
void TMxrDlg::Close1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes || Play1->Caption() == "Stop") return;
  const auto i = static_cast<std::size_t>(n);
  MxrChStream[i].reset();
  MxrChanOpen[i] = false;
  Play1->SetEnabled(false);
  ChBtn[i]->SetEnabled(false);
  MxrOutInfo.ChStart[i - 1] = kMxrNotPlaced;
  MxrChanApply[i] = false;
  RepaintLane(n);
  InpPntBx[i]->SetHint(LaneHint(n));
  OutPntBx1->Repaint();
  TMxrChanInfo& c = MxrChanInfo[i];
  c.NumChn = 0;
  c.SampleRate = 0;
  c.BlockAlign = 0;
  c.BitSample = 0;
  c.AvgRate = 0;
  c.HdrSize = 0;
  c.HFactor = 0;
  MlClearMarks(c);
  SelectFirstChBtn();
}

// Restores lane n from its original file. The marks are cleared, the name goes back to the
// original and the stream is dropped, then the full load chain runs again. With no lane selected,
// only the progress box and the output repaint happen.
void TMxrDlg::Reset1Click(TObject*) {
  const Integer n = fMxrChan;
  const bool lane = n >= 1 && n <= kMxrLanes;
  {
    TMxrStepProgress prog(this, "Restoring File....",
                     MxrMemMode ? "Reloading Memory Stream.....Please Wait..."
                                : "Reloading File Stream.....Please Wait...");
    if (lane) {
      const auto i = static_cast<std::size_t>(n);
      MlClearMarks(MxrChanInfo[i]);
      ChBtn[i]->SetEnabled(false);
      SelectFirstChBtn();
      MxrChanApply[i] = false;
      fMxrChanFleNme[i] = fMxrChanOrgNme[i];
      MxrChStream[i].reset();
      MxrChanOpen[i] = false;
      bool ok = false;
      try {
        // A file that has become unreadable or of another format closes the lane.
        ok = GetMxrHdrInfo(n) && CheckLaneFormat(n) && LoadLaneData(n);
      } catch (const std::exception& e) {
        MessageDlg(mxrio::FailureText(e, "Can not open stream !!"), mtError, {mbOK}, 0);
      }
      if (ok) {
        BuildMxrImage(n);
        RepaintLane(n);
      } else {
        // The progress box closes before ReturnLaneToClosed shows anything of its own.
        prog.Close();
        ReturnLaneToClosed(n);
        SelectFirstChBtn();
      }
      // Placement is dropped whether the reload worked or not.
      MxrOutInfo.ChStart[i - 1] = kMxrNotPlaced;
      InpPntBx[i]->SetHint(LaneHint(n));
    }
  }
  OutPntBx1->Repaint();
}

// Unplaces every lane and disables every channel button. fOutPlayCh = 0 makes Play2Click play the
// output stream itself, starting at its header size, instead of building a mix.
void TMxrDlg::Reset2Click(TObject*) {
  MxrOutInfo.ChStart.fill(kMxrNotPlaced);
  for (int n = 1; n <= kMxrLanes; ++n) ChBtn[static_cast<std::size_t>(n)]->SetEnabled(false);
  fOutPlayCh = 0;
  OutPntBx1->Repaint();
}
