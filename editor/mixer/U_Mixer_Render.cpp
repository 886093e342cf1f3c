// Rendering: Apply Mix (every placed lane into the output, balanced to the peak), the preview
// of one lane around its place, Done (saving the output) and Restore Out File.
#include <memory>

#include "MxrSamples.h"
#include "MxrStreamIo.h"
#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "U_Main_Save.h"
#include "U_MixThreads.h"
#include "U_Mixer.h"

namespace {

// A failed read says which file and why; a stream that ended early or could not be written
// keeps the pass's own words, followed by the file and the reason when they were given.
String MrPassText(Integer Err, const String& Why) {
  if (Err == kMxrErrRead && !Why.empty()) return Why;
  const String text = Err == kMxrErrRead ? "Mix stopped: a stream could not be read !!\n\rAborting..."
                                         : "Mix stopped: a stream could not be written !!\n\rAborting...";
  // A stream's write error starts with words of its own that say the same.
  const String head = "Stream write error\n\r";
  const String rest = Why.compare(0, head.size(), head) == 0 ? Why.substr(head.size()) : Why;
  return rest.empty() ? text : text + "\n\r" + rest;
}

// Runs a worker to its end on the user-interface thread (serving its status calls).
void MrRun(TThread& W) {
  W.Resume();
  W.WaitFor();
}

}  // namespace

void TMxrDlg::OutApply1Click(TObject*) {
  if (!MxrOutStream || MxrOutInfo.BlockAlign == 0) return;
  const TOutInfo& o = MxrOutInfo;
  const std::uint64_t frames =
      static_cast<std::uint64_t>(MxrOutStream->Size() - o.HdrSize) / static_cast<std::uint64_t>(o.BlockAlign);
  const std::uint64_t needed = frames * o.NumChn * 4;
  std::unique_ptr<TStream> inter;
  const String interName = fWorkDir ? fWorkDir->File("~tmpOutFile.wav") : String();
  try {
    if (MxrMemMode) {
      GetMemStatus(cCurPhysAvail);
      if (!MxrFitsMemory(needed, 1, cCurPhysAvail)) {
        MessageDlg("Not enough memory for Output Mix -- Aborting !!", mtError, {mbOK}, 0);
        return;
      }
      auto m = std::make_unique<TMemoryStream>();
      m->SetCapacity(static_cast<Int64>(needed));
      inter = std::move(m);
    } else {
      inter = std::make_unique<TFileStream>(interName, fmCreate);
    }
  } catch (const std::exception& e) {
    MessageDlg(mxrio::FailureText(e, "Not enough memory for Output Mix -- Aborting !!"), mtError, {mbOK}, 0);
    return;
  }
  ShowProgressLine("Creating Mix - - - - Sample:");
  std::array<bool, 9> part{};
  Integer maxVal = 0, outBlockAlign = 0, err = kMxrErrNone;
  String why;
  {
    TMixOutApplyThread w(PrgSTxt, PrgCaptionSTxt);
    w.thMxrOutStream = MxrOutStream.get();
    w.thTmpIntStream = inter.get();
    for (int n = 1; n <= kMxrLanes; ++n) {
      const auto i = static_cast<std::size_t>(n);
      if (o.ChStart[i - 1] == kMxrNotPlaced || !MxrChanOpen[i] || !MxrChStream[i]) continue;
      part[i] = true;
      MxrChStream[i]->SetPosition(0);
      w.thMxrChStream[i - 1] = MxrChStream[i].get();
      w.thMxrChanEnd[i - 1] = static_cast<std::uint32_t>(LaneFrames(n) + o.ChStart[i - 1]);
      w.thMxrChanInfo[i - 1] = MxrChanInfo[i];
    }
    w.thMxrOutInfo = o;
    MrRun(w);
    maxVal = w.thMaxVal;
    outBlockAlign = w.thOutBlockAlign;
    err = w.thErr;
    why = w.thErrText;
  }
  if (err != kMxrErrNone) {
    // Nothing has been written to the output or the lanes yet.
    inter.reset();
    if (!MxrMemMode) DeleteFile(interName);
    ShowChannelLine();
    MessageDlg(MrPassText(err, why), mtError, {mbOK}, 0);
    return;
  }
  ShowChannelLine();
  OutPntBx1->Repaint();
  ShowProgressLine("Balancing Stream Volume - - - - Sample:");
  // In file mode the balanced output is built beside its work file and takes its place only
  // once whole, so a pass that fails leaves the output and the lanes as they were.
  const String freshName = MxrMemMode ? String() : MxrOutFleNme + ".new";
  std::unique_ptr<TFileStream> fresh;
  try {
    if (!MxrMemMode) {
      fresh = std::make_unique<TFileStream>(freshName, fmCreate);
      MxrOutStream->SetPosition(0);
      fresh->CopyFrom(MxrOutStream.get(), o.HdrSize);
    }
  } catch (const std::exception& e) {
    err = dynamic_cast<const EReadError*>(&e) != nullptr ? kMxrErrRead : kMxrErrWrite;
    why = e.what();
  }
  if (err == kMxrErrNone) {
    TMixOutApplyThread_2 w(PrgSTxt, PrgCaptionSTxt);
    w.thMxrOutStream = fresh ? fresh.get() : MxrOutStream.get();
    w.thTmpIntStream = inter.get();
    w.thMaxVal = maxVal;
    w.thOutBlockAlign = outBlockAlign;
    w.thMxrOutInfo = MxrOutInfo;
    MrRun(w);
    err = w.thErr;
    why = w.thErrText;
  }
  inter.reset();
  if (!MxrMemMode) DeleteFile(interName);
  if (fresh && err == kMxrErrNone) {
    try {
      // Bytes after the last whole frame are no samples: they go across unchanged.
      const Int64 done = fresh->Size(), all = MxrOutStream->Size();
      if (all > done) {
        MxrOutStream->SetPosition(done);
        fresh->SetPosition(done);
        fresh->CopyFrom(MxrOutStream.get(), all - done);
      }
      fresh->Flush();
      fresh.reset();
      SwapInWorkFile(freshName, MxrOutFleNme, MxrOutStream);
    } catch (const std::exception& e) {
      err = dynamic_cast<const EReadError*>(&e) != nullptr ? kMxrErrRead : kMxrErrWrite;
      why = e.what();
    }
  }
  fresh.reset();
  if (!freshName.empty()) DeleteFile(freshName);
  ShowChannelLine();
  if (err != kMxrErrNone) {
    MessageDlg(MrPassText(err, why), mtError, {mbOK}, 0);
    // In memory mode nothing stands beside the output: a half-balanced one goes back to its
    // file (a memory stream fails no read or write there, so this is never met in practice).
    if (MxrMemMode) Restore2Click(this);
    return;
  }
  for (int n = 1; n <= kMxrLanes; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (!part[i]) continue;
    MxrChStream[i].reset();
    if (!MxrMemMode && fMxrChanFleNme[i].find("/~") != String::npos) DeleteFile(fMxrChanFleNme[i]);
    MxrOutInfo.ChStart[i - 1] = kMxrNotPlaced;
    MxrChanOpen[i] = false;
    MxrChanApply[i] = false;
    Play1->SetEnabled(false);
    ChBtn[i]->SetEnabled(false);
    RepaintLane(n);
    InpPntBx[i]->SetHint(LaneHint(n));
  }
  fMxrChan = kMxrOutIndex;
  fOutPlayCh = 0;
  GetMxrHdrInfo(kMxrOutIndex);
  BuildMxrImage(kMxrOutIndex);
  OKBtn->SetEnabled(true);
  OutPntBx1->Repaint();
  fMixApplied = true;
}

bool TMxrDlg::BuildPlayMix() {
  const Integer l = fOutPlayCh;
  if (l < 1 || l > kMxrLanes || !MxrChStream[static_cast<std::size_t>(l)] || !MxrOutStream) return false;
  const auto li = static_cast<std::size_t>(l);
  const TOutInfo& o = MxrOutInfo;
  TStream* lane = MxrChStream[li].get();
  lane->SetPosition(0);
  const std::uint32_t start = o.ChStart[li - 1];
  const std::uint64_t laneFrames = LaneFrames(l);
  const std::uint64_t total = static_cast<std::uint64_t>(MxrOutStream->Size() - o.HdrSize) / o.BlockAlign;
  const TMxrPreviewWindow win = MxrPreviewWindow(start, laneFrames, o.SampleRate, total);
  if (win.N < static_cast<std::uint32_t>(fMxrWave.gfWavBuffSize / o.BlockAlign)) {
    MessageDlg("Clip to short to Play", mtError, {mbOK}, 0);
    return false;
  }
  const std::uint64_t needed = (std::uint64_t{win.N} + 1) * o.NumChn * 4;
  const String interName = fWorkDir ? fWorkDir->File("~tmpIntFile.wav") : String();
  std::unique_ptr<TStream> inter;
  try {
    if (MxrMemMode) {
      if (!MxrFitsMemory(needed, 1, cCurPhysAvail)) {
        MessageDlg("Not enough memory for Mix Playback -- Aborting !!", mtError, {mbOK}, 0);
        return false;
      }
      auto m = std::make_unique<TMemoryStream>();
      m->SetCapacity(static_cast<Int64>(needed));
      inter = std::move(m);
    } else {
      inter = std::make_unique<TFileStream>(interName, fmCreate);
    }
  } catch (const std::exception& e) {
    MessageDlg(mxrio::FailureText(e, "Not enough memory for Mix Playback -- Aborting !!"), mtError, {mbOK},
               0);
    return false;
  }
  MxrOutStream->SetPosition(static_cast<Int64>(win.Ws - 1) * o.BlockAlign + o.HdrSize);
  LocSTxt1->SetEnabled(false);
  LocSTxt1->SetVisible(false);
  const int capL = PrgCaptionSTxt->Left(), capT = PrgCaptionSTxt->Top();
  const int prgL = PrgSTxt->Left(), prgT = PrgSTxt->Top();
  PrgCaptionSTxt->SetCaption("Creating Playback Mix --- Sample:");
  PrgCaptionSTxt->SetLeft(LocSTxt1->Left());
  PrgCaptionSTxt->SetTop(LocSTxt1->Top());
  PrgSTxt->SetLeft(LocSTxt1->Left() + 193);
  PrgSTxt->SetTop(LocSTxt1->Top());
  for (TStaticText* t : {PrgCaptionSTxt, PrgSTxt}) {
    t->SetEnabled(true);
    t->SetVisible(true);
    t->Repaint();
  }
  Integer maxVal = 0, err = kMxrErrNone;
  String why;
  {
    TMixPlayApplyThread w(PrgSTxt, PrgCaptionSTxt);
    w.thNumSmpl = win.N;
    w.thStop2 = static_cast<std::uint32_t>(laneFrames + start);
    w.thChStart = start;
    w.thOutPlayCh = static_cast<std::uint16_t>(l);
    w.thMxrOutInfo = o;
    w.thDoChan = MxrChanInfo[li].MixChans;
    w.thMaxVal = 0;
    w.thOutBlockAlign = o.NumChn * 4;
    w.thMxrOutStream = MxrOutStream.get();
    w.thTmpStream = inter.get();
    w.thMxrInpStream = lane;
    MrRun(w);
    maxVal = w.thMaxVal;
    err = w.thErr;
    why = w.thErrText;
  }
  if (err == kMxrErrNone) {
    try {
      if (MxrMemMode) {
        auto m = std::make_unique<TMemoryStream>();
        m->SetCapacity(static_cast<Int64>(win.N + 1) * o.BlockAlign);
        PlayStream = std::move(m);
      } else {
        PlayStream = std::make_unique<TFileStream>(fWorkDir->File("~tmpPlayFile.wav"), fmCreate);
      }
      inter->SetPosition(0);
      PrgCaptionSTxt->SetCaption("Balancing Playback Volume - Sample:");
      TMixPlayApplyThread_2 w(PrgSTxt, PrgCaptionSTxt);
      w.thNumSmpl = win.N;
      w.thMxrOutInfo = o;
      w.thMaxVal = maxVal;
      w.thOutBlockAlign = o.NumChn * 4;
      w.thPlayStream = PlayStream.get();
      w.thTmpStream = inter.get();
      MrRun(w);
      err = w.thErr;
      why = w.thErrText;
    } catch (const std::exception& e) {
      err = kMxrErrWrite;
      why = mxrio::FailureText(e, String());
    }
  }
  inter.reset();
  if (!MxrMemMode) DeleteFile(interName);
  for (TStaticText* t : {PrgCaptionSTxt, PrgSTxt}) t->SetVisible(false);
  PrgCaptionSTxt->SetLeft(capL);
  PrgCaptionSTxt->SetTop(capT);
  PrgSTxt->SetLeft(prgL);
  PrgSTxt->SetTop(prgT);
  PrgCaptionSTxt->SetCaption("Creating Mix - - - - Sample:");
  PrgCaptionSTxt->SetEnabled(false);
  PrgSTxt->SetEnabled(false);
  LocSTxt1->SetEnabled(true);
  LocSTxt1->SetVisible(true);
  if (err != kMxrErrNone) {
    FreePlayStream();
    MessageDlg(MrPassText(err, why), mtError, {mbOK}, 0);
    return false;
  }
  PlayStream->SetPosition(0);
  fDoOutPlay = true;
  return true;
}

void TMxrDlg::OKBtnClick(TObject*) {
  OutPntBx1->SetEnabled(false);
  const String workName = MxrOutFleNme;
  MixSaveDialog1->SetFileName(MxrMemMode ? MxrOutFleNme : fMxrOutFleOrgNme);
  MixSaveDialog1->SetInitialDir(gDfltWrkDir);
  // Cancelling the save, or a save that cannot be made, keeps the mixer open with its mix.
  const auto stay = [this] {
    SetModalResult(mrNone);
    OutPntBx1->SetEnabled(true);
  };
  if (!MixSaveDialog1->Execute()) return stay();
  const String target = MixSaveDialog1->FileName();
  // A target that takes no file, or too small a disk, is said as the main window's Save As says it.
  if (!FileHasSpace(target, MxrOutStream->Size(), "Insufficient Disk Space for New File!!",
                    "File Save Error!!"))
    return stay();
  SafeFileWriter w;
  bool ok = false;
  String error;
  {
    TMxrStepProgress prog(this, "Saving File....", "Saving Stream.....Please Wait...");
    try {
      ok = w.Begin(target);
      const Int64 size = MxrOutStream->Size();
      MxrOutStream->SetPosition(0);
      std::vector<std::uint8_t> buf(1 << 20);
      for (Int64 done = 0; ok && done < size;) {
        const Int64 k = std::min<Int64>(static_cast<Int64>(buf.size()), size - done);
        MxrOutStream->ReadBuffer(buf.data(), k);
        ok = w.Write(buf.data(), static_cast<std::size_t>(k));
        done += k;
      }
      ok = ok && w.Commit(static_cast<std::uint64_t>(size));
    } catch (const std::exception& e) {
      ok = false;
      error = e.what();
    }
    if (!ok && error.empty()) error = w.Error();
  }
  if (!ok) {
    MessageDlg(SaveFailureText("File Save Error!!", target, error), mtError, {mbOK}, 0);
    return stay();
  }
  MxrOutFleNme = target;
  if (MxrOutOpen && MxrOutStream) {
    MxrOutStream.reset();
    MxrOutOpen = false;
    if (!MxrMemMode && workName.find("/~0") != String::npos) DeleteFile(workName);
  }
  SetModalResult(mrOk);
}

void TMxrDlg::Restore2Click(TObject*) {
  // The output is rebuilt beside the one it replaces (a memory stream, or a file next to the
  // work file) and takes its place only once whole: a restore that fails keeps the output, its
  // mix and its placings, and can be tried again.
  const String freshName = MxrMemMode ? String() : MxrOutFleNme + ".new";
  try {
    TMxrStepProgress prog(this, "Restoring File....", "Reloading Memory Stream.....Please Wait...");
    if (MxrMemMode) {
      auto m = std::make_unique<TMemoryStream>();
      m->LoadFromFile(MxrOutFleNme);
      MxrOutStream = std::move(m);
    } else {
      {
        TFileStream src(fMxrOutFleOrgNme, fmOpenRead);
        TFileStream dst(freshName, fmCreate);
        dst.CopyFrom(&src, 0);
        dst.Flush();
      }
      SwapInWorkFile(freshName, MxrOutFleNme, MxrOutStream);
    }
  } catch (const std::exception& e) {
    if (!freshName.empty()) DeleteFile(freshName);
    MessageDlg(mxrio::FailureText(e, "Can not open stream !!"), mtError, {mbOK}, 0);
    return;
  }
  // The file restored is the one the output's format was read from at the start: a header that
  // does not read back now leaves that format.
  const TMxrFormat format = MxrOutInfo;
  static_cast<TMxrFormat&>(MxrOutInfo) = TMxrFormat{};
  MxrOutInfo.HFactor = 0;
  MxrOutInfo.ChStart.fill(kMxrNotPlaced);
  for (int n = 1; n <= kMxrLanes; ++n) ChBtn[static_cast<std::size_t>(n)]->SetEnabled(false);
  fOutPlayCh = 0;
  fMixApplied = false;
  fIsExpanded = false;
  String unread;
  if (GetMxrHdrInfo(kMxrOutIndex, &unread)) {
    BuildMxrImage(kMxrOutIndex, &unread);
  } else if (!unread.empty()) {
    static_cast<TMxrFormat&>(MxrOutInfo) = format;
    // The picture is not there, but its columns are: the bands of lanes placed later, and the
    // clicks that place them, take their frames from the output's size.
    const Int64 size = MxrOutStream->Size();
    MxrOutInfo.HFactor =
        MxrHFactor(size > format.HdrSize && format.BlockAlign > 0
                       ? static_cast<std::uint64_t>(size - format.HdrSize) / format.BlockAlign
                       : 0,
                   OutPntBx1->Width());
    fImgCols[9] = 0;
    fOutImgCut = true;
  }
  OutPntBx1->Repaint();
  // The output is restored whatever its picture: the user hears what is missing and how to draw
  // it (Restore stays offered while the picture is cut).
  if (!unread.empty())
    MessageDlg("Out File restored, but its picture could not be read:\n\r" + unread +
                   "\n\rRestore Out File again to draw it.",
               mtError, {mbOK}, 0);
}
