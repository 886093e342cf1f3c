// The nine displays: images built from one frame per pixel column, lane selection and fade
// marks, the lanes' bands on the output, the mouse, the two popups and the channel buttons.
#include "MxrPasses.h"
#include "SysUtils.h"
#include "U_Mixer.h"

// Gives the colour of lane N's band (N 1..8) on the output display.
TColor MxrLaneColour(int Lane);

namespace {

// Vertical XOR lines from row 1 to row Hgt - 2 at columns From .. To.
void MdMarks(TCanvas* C, TColor Colour, std::int64_t From, std::int64_t To, int Hgt) {
  // Uses whatever pen mode the caller set, so in XOR mode drawing the same columns twice removes
  // the marks; From greater than To draws nothing.
  C->Pen()->SetColor(Colour);
  for (std::int64_t x = From; x <= To; ++x) {
    C->MoveTo(static_cast<int>(x), 1);
    C->LineTo(static_cast<int>(x), Hgt - 1);
  }
}

// Clears the box to black and joins one point per column, x the column and y its stored row; the
// count is limited by the columns built, the box width and the array size.
void MdWave(TCanvas* C, const std::vector<std::int32_t>& Rows, int Cols, int W, int H) {
  C->Brush()->SetColor(clBlack);
  C->FillRect(TRect{0, 0, W, H});
  C->Pen()->SetMode(pmCopy);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(clLime);
  const int n = std::min({Cols, W, static_cast<int>(Rows.size())});
  if (n <= 0) return;
  std::vector<TPoint> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c) pts.push_back(TPoint{c, Rows[static_cast<std::size_t>(c)]});
  // A single point would draw nothing as a polyline, so a second point at column 1 with the same
  // row gives a one-pixel segment.
  if (n == 1) pts.push_back(TPoint{1, Rows[0]});
  C->Polyline(pts);
}

}  // namespace

// A read that fails part way draws what was read before it and says which file and why, as
// the lane's loading does; the lane and the output stay as they are. An output picture cut so
// leaves Restore Out File offered, which draws it again.
void TMxrDlg::BuildMxrImage(Integer Index, String* Failure) {
  // Index 1..8 is a lane and kMxrOutIndex the output; any other index, or one without a stream,
  // returns with nothing built.
  if (Index < 1 || Index > kMxrOutIndex) return;
  String failure;
  if (Index == kMxrOutIndex) {
    if (!MxrOutStream) return;
    const int w = OutPntBx1->Width();
    // The row array is kept at least width + 2 long and is regrown and zeroed only when the box is
    // wider; fImgCols records how many columns the build filled, which is what painting draws.
    if (OutImgArray.size() < static_cast<std::size_t>(w + 2))
      OutImgArray.assign(static_cast<std::size_t>(w + 2), 0);
    // The output's frames start after its header (HdrSize), while lane streams hold frames only
    // and start at 0.
    fImgCols[9] = MxrBuildImage(*MxrOutStream, MxrOutInfo.HdrSize, MxrOutInfo, w, OutPntBx1->Height(),
                                fPlayCh1, fPlayCh2, OutImgArray.data(), MxrOutInfo.HFactor, &failure);
    // The cut flag stays set until a later full build and makes the output popup offer Restore.
    fOutImgCut = !failure.empty();
  } else {
    const auto i = static_cast<std::size_t>(Index);
    if (!MxrChStream[i]) return;
    TPaintBox* box = InpPntBx[i];
    std::vector<std::int32_t>& rows = MxrChnImgArray[i];
    if (rows.size() < static_cast<std::size_t>(box->Width() + 2))
      rows.assign(static_cast<std::size_t>(box->Width() + 2), 0);
    fImgCols[i] = MxrBuildImage(*MxrChStream[i], 0, MxrChanInfo[i], box->Width(), box->Height(), fPlayCh1,
                                fPlayCh2, rows.data(), MxrChanInfo[i].HFactor, &failure);
  }
  if (failure.empty()) return;
  if (Failure != nullptr)
    *Failure = failure;
  else
    MessageDlg(failure, mtError, {mbOK}, 0);
}

void TMxrDlg::InpPntBxPaint(Integer N) {
  const auto i = static_cast<std::size_t>(N);
  TPaintBox* box = InpPntBx[i];
  TCanvas* c = box->Canvas();
  const int w = box->Width(), h = box->Height();
  if (!MxrChanOpen[i]) {
    c->Brush()->SetColor(clSilver);
    c->FillRect(TRect{0, 0, w, h});
    return;
  }
  MdWave(c, MxrChnImgArray[i], fImgCols[i], w, h);
  const TMxrChanInfo& r = MxrChanInfo[i];
  // With a range, XOR marks go over the wave: start white, fade-in purple, middle silver, fade-out
  // maroon, frames divided by HFactor (0 taken as 1). HFactor 100, SelStart 1000, FadeInLen 500,
  // SelEnd 5000, FadeOutLen 1000 gives column 10 white, 11..15 purple, 16..40 silver, 41..50
  // maroon.
  if (r.SelEnd == r.SelStart) return;
  const std::int64_t hf = r.HFactor == 0 ? 1 : r.HFactor;
  const std::int64_t s = r.SelStart / hf;
  c->Pen()->SetMode(pmXor);
  MdMarks(c, clWhite, s, s, h);
  const std::int64_t inEnd = (std::int64_t{r.SelStart} + r.FadeInLen) / hf;
  if (r.FadeInLen > 0) MdMarks(c, clPurple, s + 1, inEnd, h);
  const std::int64_t outStart = (std::int64_t{r.SelEnd} - r.FadeOutLen) / hf;
  MdMarks(c, clSilver, inEnd + 1, std::min<std::int64_t>(outStart, w - 1), h);
  if (r.FadeOutLen > 0) MdMarks(c, clMaroon, outStart + 1, std::min<std::int64_t>(r.SelEnd / hf, w - 1), h);
  // The pen goes back to copy mode and lime, the state MdWave also sets.
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clLime);
}

void TMxrDlg::OutPntBx1Paint(TObject*) {
  // With the output closed nothing is drawn over what the box shows.
  if (!MxrOutOpen) return;
  TCanvas* c = OutPntBx1->Canvas();
  const int w = OutPntBx1->Width(), h = OutPntBx1->Height();
  MdWave(c, OutImgArray, fImgCols[9], w, h);
  const std::int64_t hf = MxrOutInfo.HFactor == 0 ? 1 : MxrOutInfo.HFactor;
  // Each placed lane gets a band from its start column over its length in columns, clipped at the
  // width; HFactor 100, start 2000 and 30000 frames covers columns 20..320.
  for (int n = 1; n <= kMxrLanes; ++n) {
    const std::uint32_t start = MxrOutInfo.ChStart[static_cast<std::size_t>(n - 1)];
    if (start == kMxrNotPlaced) continue;
    const std::int64_t from = start / hf;
    c->Pen()->SetMode(pmXor);
    MdMarks(c, MxrLaneColour(n), from,
            std::min<std::int64_t>(from + static_cast<std::int64_t>(LaneFrames(n)) / hf, w), h);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clLime);
  }
}

void TMxrDlg::InpPntBxMouseDown(Integer N, TMouseButton Button, TShiftState Shift, int X, int) {
  const auto i = static_cast<std::size_t>(N);
  if (Button != mbLeft || !MxrChanOpen[i]) return;
  TMxrChanInfo& r = MxrChanInfo[i];
  const std::uint64_t hf = r.HFactor == 0 ? 1 : r.HFactor;
  const std::uint64_t x = X < 0 ? 0 : static_cast<std::uint64_t>(X);
  // With no selection yet a plain left click starts one at the clicked frame; once selected, Shift
  // sets the fade-in and Ctrl the fade-out, each only strictly between the selection start and the
  // other fade's edge, so the two fades cannot cross.
  if (!r.Selected) {
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl)) return;
    r.SelStart = static_cast<std::uint32_t>(x * hf);
    fSelecting = true;
    MouseDnMoveX = X;
    return;
  }
  if (Shift.Contains(ssShift)) {
    // HFactor 100, SelStart 1000 and a click at column 15 give FadeInLen 500.
    if (x > r.SelStart / hf && x < (std::uint64_t{r.SelEnd} - r.FadeOutLen) / hf)
      r.FadeInLen = static_cast<std::uint32_t>(x * hf - r.SelStart);
  } else if (Shift.Contains(ssCtrl)) {
    if (x > (std::uint64_t{r.SelStart} + r.FadeInLen) / hf && x < r.SelEnd / hf)
      r.FadeOutLen = static_cast<std::uint32_t>(r.SelEnd - x * hf);
  } else {
    return;
  }
  RepaintLane(N);
}

void TMxrDlg::InpPntBxMouseMove(Integer N, TShiftState, int X, int) {
  const auto i = static_cast<std::size_t>(N);
  TPaintBox* box = InpPntBx[i];
  // While dragging, the previous line at MouseDnMoveX is XOR-drawn away and a new one drawn at X,
  // held inside the box; MouseDnMoveX then follows X.
  if (fSelecting) {
    TCanvas* c = box->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetStyle(psSolid);
    c->MoveTo(MouseDnMoveX, 0);
    c->LineTo(MouseDnMoveX, box->Height());
    if (X > box->Width() - 1) X = box->Width() - 1;
    c->MoveTo(X, 0);
    c->LineTo(X, box->Height());
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clLime);
    box->Invalidate();
  }
  if (MxrChanOpen[i]) {
    const auto t = MxrLocationText(X < 0 ? 0 : X, MxrChanInfo[i].HFactor, MxrChanInfo[i].SampleRate);
    if (t) LocSTxt1->SetCaption(*t);
  }
  MouseDnMoveX = X;
}

void TMxrDlg::InpPntBxMouseUp(Integer N, TMouseButton Button, TShiftState Shift, int X, int) {
  // Ending a drag always clears fSelecting, even when the release is ignored.
  fSelecting = false;
  const auto i = static_cast<std::size_t>(N);
  if (!MxrChanOpen[i] || Button != mbLeft || Shift.Contains(ssShift) || Shift.Contains(ssCtrl)) return;
  TMxrChanInfo& r = MxrChanInfo[i];
  const int w = InpPntBx[i]->Width();
  // X is held inside the box so SelEnd stays on a drawn column; a leftward drag leaves SelStart
  // above SelEnd, which the swap puts in order.
  X = std::clamp(X, 0, std::max(w - 1, 0));
  if (!r.Selected) {
    r.SelEnd = static_cast<std::uint32_t>(static_cast<std::uint64_t>(X) * (r.HFactor == 0 ? 1 : r.HFactor));
    // Select and Reset are enabled only for a non-empty range.
    Select1->SetEnabled(r.SelEnd != r.SelStart);
    Reset1->SetEnabled(r.SelEnd != r.SelStart);
    SelectAll1->SetEnabled(true);
  }
  if (r.SelStart > r.SelEnd) std::swap(r.SelStart, r.SelEnd);
  RepaintLane(N);
}

void TMxrDlg::InpPntBxContextPopup(Integer N) {
  const auto i = static_cast<std::size_t>(N);
  TMxrLaneState s;
  s.Open = MxrChanOpen[i];
  s.ChBtnEnabled = ChBtn[i]->Enabled();
  s.Selected = MxrChanInfo[i].Selected;
  s.FadeMark = MxrChanInfo[i].FadeInLen != 0 || MxrChanInfo[i].FadeOutLen != 0;
  s.Applied = MxrChanApply[i];
  s.HasRange = MxrChanInfo[i].SelStart != MxrChanInfo[i].SelEnd;
  // The entries come from the lane's state and what plays now; SetCurrent makes the clicked lane
  // the current one.
  const TMxrLaneMenu m = MxrLanePopup(s, Playing());
  if (m.SetCurrent) fMxrChan = N;
  Open1->SetEnabled(m.Open);
  Close1->SetEnabled(m.Close);
  Play1->SetEnabled(m.Play);
  Select1->SetEnabled(m.Select);
  SelectAll1->SetEnabled(m.SelectAll);
  Apply1->SetEnabled(m.Apply);
  Reset1->SetEnabled(m.Reset);
  AddtoOutput1->SetEnabled(m.AddtoOutput);
}

void TMxrDlg::OutPntBx1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int) {
  // Placing needs an open, enabled current lane with a stream, and an output stream.
  if (Button != mbLeft || fMxrChan < 1 || fMxrChan > kMxrLanes || !MxrOutStream) return;
  const auto i = static_cast<std::size_t>(fMxrChan);
  if (!MxrChanOpen[i] || !ChBtn[i]->Enabled() || !MxrChStream[i]) return;
  const std::uint64_t f = static_cast<std::uint64_t>(X < 0 ? 0 : X) * MxrOutInfo.HFactor;
  // The lane is placed only when the output's bytes from the clicked frame on are at least the
  // lane stream's size; HFactor 100, BlockAlign 4 and X 10 give frame 1000 and room of size minus
  // header minus 4000 bytes. Otherwise nothing moves and the box is only repainted.
  const std::int64_t room =
      MxrOutStream->Size() - MxrOutInfo.HdrSize - static_cast<std::int64_t>(f) * MxrOutInfo.BlockAlign;
  // The start is the column times HFactor as it stands, although starts count from 1 (the lane
  // lands one frame before the column's first frame): a one-frame offset loses nothing. Only
  // column 0 differs: start 0 would end the lane's window one frame early and drop its last
  // frame from the mix, so it places the lane on the first frame instead.
  if (room >= MxrChStream[i]->Size()) MxrOutInfo.ChStart[i - 1] = static_cast<std::uint32_t>(f == 0 ? 1 : f);
  OutPntBx1->Repaint();
}

void TMxrDlg::OutPntBx1MouseMove(TObject*, TShiftState, int X, int) {
  const auto t = MxrLocationText(X < 0 ? 0 : X, MxrOutInfo.HFactor, MxrOutInfo.SampleRate);
  if (t) LocSTxt1->SetCaption(*t);
}

void TMxrDlg::OutPntBx1ContextPopup(TObject*) {
  bool anyPlaced = false, anyBtn = false;
  for (int n = 1; n <= kMxrLanes; ++n) {
    anyPlaced = anyPlaced || MxrOutInfo.ChStart[static_cast<std::size_t>(n - 1)] != kMxrNotPlaced;
    anyBtn = anyBtn || ChBtn[static_cast<std::size_t>(n)]->Enabled();
  }
  // Restore is offered once the output was mixed, expanded or its picture cut; whether Play is
  // offered also depends on the route still being playable.
  const TMxrOutMenu m =
      MxrOutPopup(anyPlaced, anyBtn, fMixApplied || fIsExpanded || fOutImgCut, fRoutePlayable, Playing());
  OutApply1->SetEnabled(m.OutApply);
  Reset2->SetEnabled(m.Reset);
  Restore2->SetEnabled(m.Restore);
  Expand1->SetEnabled(m.Expand);
  Play2->SetEnabled(m.Play);
}

void TMxrDlg::ChBtnClick(Integer N) {
  // The lane becomes current and also the output channel to play; its button alone is bold and
  // underlined.
  fMxrChan = N;
  fOutPlayCh = static_cast<std::uint16_t>(N);
  for (int k = 1; k <= kMxrLanes; ++k) {
    ChBtn[static_cast<std::size_t>(k)]->Font()->SetStyle(k == N ? TFontStyles{fsBold, fsUnderline}
                                                                : TFontStyles{});
  }
}

void TMxrDlg::SelectFirstChBtn() {
  // The first enabled button becomes current; with none, both fMxrChan and fOutPlayCh go to 0.
  for (int k = 1; k <= kMxrLanes; ++k)
    if (ChBtn[static_cast<std::size_t>(k)]->Enabled()) {
      ChBtnClick(k);
      return;
    }
  fMxrChan = 0;
  fOutPlayCh = 0;
}
