// Lane editing: crop to the selection, Select All, the fades, Add to Output, and the output's
// expansion by silent frames.
#include <memory>

#include "MxrPasses.h"
#include "MxrStreamIo.h"
#include "SysUtils.h"
#include "U_Expand.h"
#include "U_Mixer.h"

namespace {

const char* const kMeFadeHint =
    " - Right Click for Menu,\n\rShift Click for Fade In, Ctrl Click for Fade Out";

}  // namespace

// The lane's marked fades written into S, which holds the lane's frames; false when a stream
// ended before its frames (a read the system fails throws).
bool TMxrDlg::ApplyFades(Integer N, TStream& S) {
  const TMxrChanInfo& c = MxrChanInfo[static_cast<std::size_t>(N)];
  if (c.FadeInLen != 0 && MxrFadeInStream(S, c, c.FadeInLen) != TMxrPassResult::Ok) return false;
  return c.FadeOutLen == 0 || MxrFadeOutStream(S, c, c.FadeOutLen) == TMxrPassResult::Ok;
}

void TMxrDlg::Apply1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes || !MxrChStream[static_cast<std::size_t>(n)]) return;
  const auto i = static_cast<std::size_t>(n);
  TMxrChanInfo& c = MxrChanInfo[i];
  // In file mode the faded lane is built beside its work file and takes its place only once
  // whole: a fade that stops part way leaves the lane, its marks and Apply Fade as they were.
  const String scratch = MxrMemMode ? String() : fWorkDir->File("~tmpFleStream.wav");
  bool ok = false;
  try {
    if (MxrMemMode) {
      ok = ApplyFades(n, *MxrChStream[i]);
    } else {
      {
        TFileStream tmp(scratch, fmCreate);
        tmp.CopyFrom(MxrChStream[i].get(), 0);
        ok = ApplyFades(n, tmp);
        tmp.Flush();
      }
      if (ok) SwapInWorkFile(scratch, fMxrChanFleNme[i], MxrChStream[i]);
    }
    if (!ok) MessageDlg("Can not open stream !!", mtError, {mbOK}, 0);
  } catch (const std::exception& e) {
    ok = false;
    MessageDlg(mxrio::FailureText(e, "Can not open stream !!"), mtError, {mbOK}, 0);
  }
  if (!scratch.empty()) DeleteFile(scratch);
  if (!ok) return;
  c.FadeInLen = 0;
  c.FadeOutLen = 0;
  BuildMxrImage(n);
  MxrChanApply[i] = true;
  RepaintLane(n);
}

void TMxrDlg::SelectAll1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes || !MxrChStream[static_cast<std::size_t>(n)]) return;
  const auto i = static_cast<std::size_t>(n);
  TMxrChanInfo& c = MxrChanInfo[i];
  c.Selected = true;
  c.SelEnd = static_cast<std::uint32_t>(LaneFrames(n));
  c.SelStart = 0;
  c.HdrSize = 0;
  BuildMxrImage(n);
  RepaintLane(n);
  InpPntBx[i]->SetHint("Channel " + IntToStr(n) + kMeFadeHint);
}

void TMxrDlg::Select1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes || !MxrChStream[static_cast<std::size_t>(n)]) return;
  const auto i = static_cast<std::size_t>(n);
  TMxrChanInfo& c = MxrChanInfo[i];
  const std::uint64_t frames = LaneFrames(n);
  const std::uint32_t selEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(c.SelEnd, frames));
  const std::uint32_t selStart = std::min(c.SelStart, selEnd);
  const Int64 b = c.BlockAlign;
  const Int64 len = Int64{selEnd - selStart} * b;
  TStream* lane = MxrChStream[i].get();
  String scratch;
  try {
    if (MxrMemMode) {
      GetMemStatus(cCurPhysAvail);
      if (static_cast<std::uint64_t>(lane->Size()) > std::uint64_t{cCurPhysAvail / 10} * 8) {
        MessageDlg("Not enough Memory !,  ABORTING", mtError, {mbOK}, 0);
        return;
      }
      auto m = std::make_unique<TMemoryStream>();
      m->SetSize(len);
      lane->SetPosition(Int64{selStart} * b);
      lane->ReadBuffer(m->Memory(), len);
      MxrChStream[i] = std::move(m);
    } else {
      // The kept frames go straight into a new file beside the work file, which takes the
      // work file's place only once whole: a read that fails leaves the lane as it was.
      scratch = fWorkDir->File("~tmpFleStream.wav");
      {
        TFileStream tmp(scratch, fmCreate);
        lane->SetPosition(Int64{selStart} * b);
        if (len > 0) tmp.CopyFrom(lane, len);
        tmp.Flush();
      }
      SwapInWorkFile(scratch, fMxrChanFleNme[i], MxrChStream[i]);
    }
  } catch (const std::exception& e) {
    if (!scratch.empty()) DeleteFile(scratch);
    MessageDlg(mxrio::FailureText(e, "Can not open stream !!"), mtError, {mbOK}, 0);
    return;
  }
  c.Selected = true;
  c.SelEnd = selEnd - selStart;
  c.SelStart = 0;
  c.HdrSize = 0;
  BuildMxrImage(n);
  RepaintLane(n);
  InpPntBx[i]->SetHint("Channel " + IntToStr(n) + kMeFadeHint);
}

void TMxrDlg::AddtoOutput1Click(TObject*) {
  const Integer n = fMxrChan;
  if (n < 1 || n > kMxrLanes || !MxrChStream[static_cast<std::size_t>(n)] || !MxrOutStream) {
    OutPntBx1->Repaint();
    return;
  }
  const auto i = static_cast<std::size_t>(n);
  MxrChanInfo[i].MixChans.fill(0);
  std::array<std::uint8_t, 8> mix{};
  if (!ChooseLaneMixChans(n, mix)) return;
  MxrChanInfo[i].MixChans = mix;
  MxrOutInfo.ChStart[i - 1] = 1;
  const auto grow = MxrAddToOutputCount(MxrOutStream->Size(), MxrChStream[i]->Size(), MxrOutInfo.BlockAlign,
                                        MxrOutInfo.SampleRate);
  if (grow) ExpandOutput(*grow);
  ChBtn[i]->SetEnabled(true);
  ChBtnClick(n);
  OutPntBx1->Repaint();
}

void TMxrDlg::Expand1Click(TObject*) { ExpandOutput(0); }

bool TMxrDlg::ExpandOutput(std::uint32_t Count) {
  if (!MxrOutStream || MxrOutInfo.BlockAlign == 0) return false;
  std::uint32_t count = Count;
  if (Count != 0) {
    MessageDlg("Must Expand Output By:" + IntToStr(static_cast<Int64>(Count)) + " Samples !", mtInformation,
               {mbOK}, 0);
  } else {
    auto dlg = std::make_unique<TExpDlg>(this);
    for (;;) {
      dlg->SRate = static_cast<Integer>(MxrOutInfo.SampleRate);
      dlg->ExpEdit1->SetText(IntToStr(dlg->SRate));
      if (dlg->ShowModal() != mrOk) return false;
      const auto number = MxrParseInt(dlg->ExpEdit1->Text());
      if (!number) continue;
      // A negative count has no meaning as an expansion: the dialog is shown again.
      const auto c = MxrExpandCount(*number, dlg->TimeRGrp1->ItemIndex() == 1, MxrOutInfo.SampleRate);
      if (!c) continue;
      count = *c;
      break;
    }
  }
  const std::uint64_t newSize =
      static_cast<std::uint64_t>(MxrOutStream->Size()) + std::uint64_t{count} * MxrOutInfo.BlockAlign;
  if (!MxrFitsWaveSizes(newSize)) {
    MessageDlg(kMxrTooLargeText, mtError, {mbOK}, 0);
    return false;
  }
  TMxrPassResult r;
  {
    TMxrStepProgress prog(this, "Expanding File....", "Adding Samples to Stream.....Please Wait...");
    const Int64 oldSize = MxrOutStream->Size();
    r = MxrExpandStream(*MxrOutStream, MxrOutInfo, count, MxrMemMode);
    if (r != TMxrPassResult::Ok) {
      // A growth that cannot be had changes nothing.
      try {
        MxrOutStream->SetSize(oldSize);
      } catch (const std::exception&) {
      }
    }
  }
  if (r != TMxrPassResult::Ok) {
    MessageDlg("Not enough memory to expand the output -- Aborting !!", mtError, {mbOK}, 0);
    return false;
  }
  fIsExpanded = true;
  GetMxrHdrInfo(kMxrOutIndex);
  BuildMxrImage(kMxrOutIndex);
  OutPntBx1->Repaint();
  return true;
}
