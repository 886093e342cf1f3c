// The overview and edit views, zoom, cursor and selection. The geometry and the selection
// rules live in TWaveDisplayModel (editor/core/display); the handlers make one over the
// form's own display fields (TDisplayFields, changed in place) and the open file's header,
// call it and draw what it answers.
#include <algorithm>
#include <vector>

#include "SysUtils.h"
#include "U_Main.h"
#include "WaveDisplayModel.h"

// ComputeWaveImage fills ImageArray and the overview paint reads up to kImageArraySize entries of
// it, so the two lengths must agree.
static_assert(kImageArraySize == kImageArrayLen, "the form's overview image is the model's");

namespace {

// The model over the form's display fields and the open file as its header stands now.
TWaveDisplayModel DispModel(TMainForm& F) {
  // Each call builds a short-lived model over the form's own display fields, which it changes in
  // place, so dropping the model loses nothing; it counts the file as open only when the flag is
  // set and the stream exists.
  return TWaveDisplayModel(F, TDisplayFile::From(F.gfOrigHdr), F.gfWrkStreamOpen && F.gWrkStream != nullptr);
}

bool DispExtensible(const TMainForm& F) {
  // Only the MC16 and MC24 read types carry named extensible channels; every other type shows the
  // fixed Left and Right captions.
  return F.gfOrigHdr.ReadType == MC16 || F.gfOrigHdr.ReadType == MC24;
}

String DispLabel(const TMainForm& F, int Chan, const char* PcmText) {
  if (!DispExtensible(F)) return PcmText;
  // An index outside the channel table, such as -1 for no chosen channel, yields a bare " = "
  // label.
  if (Chan < 0 || Chan >= kMaxExtChannels) return " = ";
  return F.gfExtChanArray[static_cast<std::size_t>(Chan)].ChanTxt + " = ";
}

void DispFieldError(TFieldError E) {
  MessageBeep(0);
  MessageDlg(FieldErrorText(E), mtError, {mbOK}, 0);
}

// A vertical line through the whole box at column X.
void DispColumn(TCanvas* C, int X, int Height) {
  C->MoveTo(X, 0);
  C->LineTo(X, Height);
}

// One trace: the polyline through the columns, its last pixel set (LineTo leaves it out).
void DispTrace(TCanvas* C, const TTrace& T, int YOffset, TColor LastPixel) {
  // n is the number of columns read for the trace; with none nothing is drawn, and a single point
  // cannot form a polyline, so it is set as one pixel in LastPixel.
  const int n = static_cast<int>(T.Y.size());
  if (n == 0) return;
  if (n == 1) {
    C->SetPixels(0, T.Y[0] + YOffset, LastPixel);
    return;
  }
  // Each point is (column, sample Y plus YOffset); the bottom trace passes the layout's Half to
  // drop into the lower band.
  std::vector<TPoint> pts(static_cast<std::size_t>(n));
  for (int x = 0; x < n; ++x)
    pts[static_cast<std::size_t>(x)] = TPoint{x, T.Y[static_cast<std::size_t>(x)] + YOffset};
  C->Pen()->SetColor(clRed);
  C->Polyline(pts);
  C->SetPixels(n - 1, pts.back().y, clRed);
}

}  // namespace

// Frames count from 1, so the no-file cursor is 1 while the selection length is 0; the scroll bar
// keeps Min 1 and a Max of at least 1, so Min never exceeds Max, and it is disabled.
void TMainForm::ResetDisplayNoFile() {
  gfZoom = 1;
  ZoomEdit1->SetText("1");
  gfCursorPos = 1;
  PosEdit1->SetText("1");
  gfSelectedLength = 0;
  SizeEdit2->SetText("0");
  gfDispLeftVal = 0;
  gfDispRightVal = 0;
  EditPaintBox1->Canvas()->Brush()->SetColor(clBtnFace);
  EditPaintBox1->Canvas()->FillRect(TRect{0, 0, EditPaintBox1->Width(), EditPaintBox1->Height()});
  ScrollBar1->SetMin(1);
  ScrollBar1->SetMax(EditPaintBox1->Width() > 1 ? EditPaintBox1->Width() : 1);
  ScrollBar1->SetPosition(1);
  ScrollBar1->SetLargeChange(1);
  ScrollBar1->SetPageSize(1);
  ScrollBar1->SetEnabled(false);
  LeftStaticText1->SetCaption("Left Value = ");
  RightStaticText1->SetCaption("Right Value = ");
  // Panels 0 and 4 to 7 get a single space; panel 3 is left as it stands.
  for (int i : {0, 4, 5, 6, 7}) StatusBar1->Panels()->Items(i)->SetText(" ");
  StatusBar1->Panels()->Items(1)->SetText("0 smpl");
  StatusBar1->Panels()->Items(2)->SetText("0 bytes");
  StatusBar1->Panels()->Items(8)->SetText(" Dur: 00:00.00");
  EditPaintBox1->SetHint(kPcmHdrHints.EditPaintBox1);
  LeftStaticText1->SetHint(kPcmHdrHints.LeftStaticText1);
  RightStaticText1->SetHint(kPcmHdrHints.RightStaticText1);
}

// ---- public refreshers -----------------------------------------------------------------

void TMainForm::GetWaveImageData() {
  // The image is cleared and marked invalid first, so every early return leaves the overview paint
  // drawing only its black background.
  ImageArray.fill(0);
  gfImageArrayValid = false;
  if (!gfWrkStreamOpen || gWrkStream == nullptr) return;
  // The image has 1,280 entries: a wider box is cut back by its panel (one-pixel bevel).
  if (FullWavePaintBox1->Width() > kImageArraySize) FullWavPanel1->SetWidth(kImageArraySize + 1);
  const TDisplayFile file = TDisplayFile::From(gfOrigHdr);
  const int width = FullWavePaintBox1->Width();
  // With fewer than two frames per overview column the panel is disabled and the image stays
  // invalid.
  if (OverviewFramesPerColumn(file, width) < 2) {
    FullWavPanel1->SetEnabled(false);
    return;
  }
  FullWavPanel1->SetEnabled(true);
  // The image is computed from the whole stream in memory, and its validity is whatever
  // ComputeWaveImage reports.
  gfImageArrayValid = ComputeWaveImage(static_cast<const Byte*>(gWrkStream->Memory()),
                                       static_cast<std::uint64_t>(gWrkStream->Size()), file, width,
                                       FullWavePaintBox1->Height(), ImageArray);
}

void TMainForm::SetScrollbarMax() {
  if (!gfWrkStreamOpen) return;
  // The maximum depends on the file, the zoom and the edit box width, so it must be recomputed
  // after any of them changes; without a file it is left alone.
  ScrollBar1->SetMax(ScrollbarMaxFor(TDisplayFile::From(gfOrigHdr), gfZoom, EditPaintBox1->Width()));
}

// Repaint paints at once, so code after these calls sees the fields the paint handlers set, such
// as gfFrameNumber and gfZoomAlign.
void TMainForm::UpdateWaveDisplay() { FullWavePaintBox1->Repaint(); }
void TMainForm::UpdateEditDisplay() { EditPaintBox1->Repaint(); }

// ---- edit view -------------------------------------------------------------------------

void TMainForm::EditPaintBox1Paint(TObject*) {
  if (!gfWrkStreamOpen || gWrkStream == nullptr) return;
  // Painting the edit view while DirectSound plays stops playback first.
  if (gfDSPlaying) StopSpeedButton1Click(this);
  TWaveDisplayModel m = DispModel(*this);
  const int height = EditPaintBox1->Height();
  // The layout maps the scroll position and zoom onto columns: its ZeroY and Half place the two
  // traces, Drawn is the number of columns filled, and Position is the first frame shown.
  const TEditFrameLayout l =
      LayoutEditFrame(m.File, gfZoom, EditPaintBox1->Width(), height, ScrollBar1->Position());
  gfZoomAlign = l.ZoomAlign;
  PosEdit1->SetText(UIntToStr(gfCursorPos));
  gfEditWidth = l.Drawn;

  TCanvas* c = EditPaintBox1->Canvas();
  c->Pen()->SetMode(pmCopy);
  c->Brush()->SetColor(clBtnFace);
  // Background first, then the zero line of the top channel at ZeroY and of the bottom channel at
  // Half + ZeroY.
  c->FillRect(TRect{0, 0, l.Width, height});
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, l.ZeroY);
  c->LineTo(l.Width, l.ZeroY);
  c->MoveTo(0, l.Half + l.ZeroY);
  c->LineTo(l.Width, l.Half + l.ZeroY);

  const Byte* mem = static_cast<const Byte*>(gWrkStream->Memory());
  const auto size = static_cast<std::uint64_t>(gWrkStream->Size());
  const int bits = m.File.SampleBits();
  const bool ext = DispExtensible(*this);
  TTrace top;
  // For an extensible file the top trace is the chosen top channel, taken as 0 while none is
  // chosen (-1); a PCM file always shows channel 0.
  ReadTrace(mem, size, m.File, l, ext ? std::max(gfTopChan, 0) : 0, top);
  const String topLabel = DispLabel(*this, ext ? std::max(gfTopChan, 0) : 0, "Left Value = ");
  // The cursor and selected columns lie under the traces; every column shows one frame.
  const int n = static_cast<int>(top.Y.size());
  // The column marks come from the model's test of each column's byte offset: selected columns are
  // teal, and the cursor column is lime and also sets the left value from the top trace's sample
  // in that column.
  for (int x = 0; x < n; ++x) {
    const TColumnMark mark = m.MarkAt(l.ColumnOffset(x));
    if (mark == TColumnMark::Selected) {
      c->Pen()->SetColor(clTeal);
      DispColumn(c, x, height);
    } else if (mark == TColumnMark::Cursor) {
      gfDispLeftVal = DisplayValue(bits, top.Sample[static_cast<std::size_t>(x)]);
      LeftStaticText1->SetCaption(topLabel + IntToStr(gfDispLeftVal));
      c->Pen()->SetColor(clLime);
      DispColumn(c, x, height);
    }
  }
  DispTrace(c, top, 0, clLime);

  // A PCM file shows channel 1 below; an extensible file shows gfBotChan, and -1 there leaves the
  // lower band empty, as does a mono file.
  const int botChan = ext ? gfBotChan : 1;
  if (m.File.NumChannels > 1 && botChan >= 0) {
    TTrace bottom;
    ReadTrace(mem, size, m.File, l, botChan, bottom);
    for (std::size_t x = 0; x < bottom.Y.size(); ++x) {
      // The right value is found by matching each column's offset to the cursor frame's offset
      // directly, not through the column marks.
      if (l.ColumnOffset(static_cast<int>(x)) == m.File.OffsetOf(gfCursorPos)) {
        gfDispRightVal = DisplayValue(bits, bottom.Sample[x]);
        RightStaticText1->SetCaption(DispLabel(*this, botChan, "Right Value = ") + IntToStr(gfDispRightVal));
      }
    }
    DispTrace(c, bottom, l.Half, clRed);
  }
  c->Pen()->SetColor(clRed);
  // The press handler maps a click through this frame number, which is why EditPaintBox1MouseDown
  // repaints before placing the cursor.
  gfFrameNumber = l.Position;
}

void TMainForm::EditPaintBox1MouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Any press stops playback, even with no file; the panel takes the focus so later keys go to it.
  StopSpeedButton1Click(this);
  if (EditPanel1->CanFocus()) EditPanel1->SetFocus();
  // A Ctrl press is left to the release, which passes the Ctrl state to the model.
  if (!gfWrkStreamOpen || Shift.Contains(ssCtrl)) return;
  if (Button == mbRight) {
    // A right press opens the channel chooser and places no cursor.
    ChooseEditChan(gfTopChan, gfBotChan, true);
    return;
  }
  TWaveDisplayModel m = DispModel(*this);
  m.EditPressBegin(X, Y);
  // The repaint sets the frame number the press maps through (the model sees the form's own).
  UpdateEditDisplay();
  m.EditPressCursor(X, EditPaintBox1->Width());
}

void TMainForm::EditPaintBox1MouseMove(TObject*, TShiftState, int X, int Y) {
  if (!gfWrkStreamOpen) return;
  TWaveDisplayModel m = DispModel(*this);
  // The rubber line is drawn in XOR, so drawing over the old column at EraseX removes it before
  // the new one appears at DrawX; the pen then goes back to the copy mode the paint uses.
  const TRubberLine r = m.EditMove(X, Y);
  if (!r.Draw) return;
  TCanvas* c = EditPaintBox1->Canvas();
  const int h = EditPaintBox1->Height();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clLime);
  DispColumn(c, r.EraseX, h);
  DispColumn(c, r.DrawX, h);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clRed);
}

void TMainForm::EditPaintBox1MouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int) {
  if (Button == mbRight || !gfWrkStreamOpen) return;
  TWaveDisplayModel m = DispModel(*this);
  // Whether the scroll bar sits at its maximum, that is, the last frame is in view, goes to the
  // model for the end-of-selection calculation.
  const bool last = ScrollBar1->Position() >= ScrollBar1->Max();
  const TReleaseResult r = m.EditRelease(Shift.Contains(ssCtrl), X, EditPaintBox1->Width(), last);
  if (!r.Done) return;
  if (r.EndPointWarning) MessageDlg("Possible End Point Calculation Error!!", mtWarning, {mbOK}, 0);
  // The model may enable, disable or leave "Save Selection As" as it was.
  if (r.SavSelAS != TSavSel::Unchanged) SavSelAS->SetEnabled(r.SavSelAS == TSavSel::Enable);
  PosEdit1->SetText(UIntToStr(gfCursorPos));
  StopSpeedButton1Click(this);
  UpdateWaveDisplay();
  UpdateEditDisplay();
  SizeEdit2->SetText(UIntToStr(gfSelectedLength));
}

// ---- overview --------------------------------------------------------------------------

void TMainForm::FullWavePaintBox1Paint(TObject*) {
  TCanvas* c = FullWavePaintBox1->Canvas();
  // At most kImageArraySize columns are drawn even if the box is wider; when the image is invalid
  // only the black fill remains.
  const int width = std::min(FullWavePaintBox1->Width(), kImageArraySize);
  const int height = FullWavePaintBox1->Height();
  c->Pen()->SetMode(pmCopy);
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, FullWavePaintBox1->Width(), height});
  c->Pen()->SetColor(clLime);
  c->MoveTo(0, ImageArray[0]);
  if (!gfImageArrayValid) return;
  // At least one point is allocated, so the vector is never empty even for a box of zero width.
  std::vector<TPoint> pts(static_cast<std::size_t>(std::max(width, 1)));
  for (int i = 0; i < width; ++i)
    pts[static_cast<std::size_t>(i)] = TPoint{i, ImageArray[static_cast<std::size_t>(i)]};
  c->Polyline(pts);
  const TWaveDisplayModel m = DispModel(*this);
  // The cursor column is drawn in white and the columns after it up to the end column in blue, all
  // in XOR from row 1 to height - 1; when c1 is not past c0 no selection shows.
  const int c0 = m.OverviewCursorColumn(FullWavePaintBox1->Width());
  const int c1 = m.OverviewEndColumn(FullWavePaintBox1->Width());
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(c0, 1);
  c->LineTo(c0, height - 1);
  c->Pen()->SetColor(clBlue);
  for (int x = c0 + 1; x <= c1; ++x) {
    c->MoveTo(x, 1);
    c->LineTo(x, height - 1);
  }
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clLime);
}

void TMainForm::FullWavePaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  StopSpeedButton1Click(this);
  if (!gfWrkStreamOpen) return;
  TWaveDisplayModel m = DispModel(*this);
  m.OverviewPress(X, Y, FullWavePaintBox1->Width());
}

void TMainForm::FullWavePaintBox1MouseMove(TObject*, TShiftState, int X, int Y) {
  if (!gfWrkStreamOpen) return;
  TWaveDisplayModel m = DispModel(*this);
  const TRubberLine r = m.OverviewMove(X, Y, FullWavePaintBox1->Width());
  if (!r.Draw) return;
  TCanvas* c = FullWavePaintBox1->Canvas();
  const int h = FullWavePaintBox1->Height();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  DispColumn(c, r.EraseX, h);
  DispColumn(c, r.DrawX, h);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clLime);
}

void TMainForm::FullWavePaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int X, int) {
  if (!gfWrkStreamOpen) return;
  TWaveDisplayModel m = DispModel(*this);
  const TReleaseResult r = m.OverviewRelease(X, FullWavePaintBox1->Width());
  if (!r.Done) return;
  if (r.SavSelAS != TSavSel::Unchanged) SavSelAS->SetEnabled(r.SavSelAS == TSavSel::Enable);
  // After an overview release the edit view scrolls to the cursor's frame and repaints.
  CursorFrame1Click(this);
  UpdateWaveDisplay();
  SizeEdit2->SetText(UIntToStr(gfSelectedLength));
}

// Resizing only recomputes the image for the new width; the box repaints on its own.
void TMainForm::FullWavPanel1Resize(TObject*) { GetWaveImageData(); }

// ---- frame navigation ------------------------------------------------------------------

void TMainForm::ScrollBar1Change(TObject*) {
  // Scrolling stops playback only while the status word reads PLAYING.
  if (WavModeTxt1->Caption() == "PLAYING") StopSpeedButton1Click(this);
  UpdateEditDisplay();
}

void TMainForm::CursorFrame1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  const Integer n = DispModel(*this).CursorFrameNumber(EditPaintBox1->Width());
  // A frame number past the scroll bar's maximum leaves the position as it stands; the edit view
  // repaints either way.
  if (n <= ScrollBar1->Max()) ScrollBar1->SetPosition(n);
  UpdateEditDisplay();
}

namespace {
// A new zoom from the field, its spinner or "Whole File".
void DispNewZoom(TMainForm& F, Integer Zoom) {
  F.gfZoom = Zoom;
  F.ZoomEdit1->SetText(IntToStr(Zoom));
  // The old position is rescaled for the new zoom before the maximum is recomputed for it.
  F.ScrollBar1->SetPosition(TWaveDisplayModel::ScrollPosForZoom(F.ScrollBar1->Position(), Zoom));
  F.SetScrollbarMax();
  F.UpdateEditDisplay();
}

void DispApplyZoomText(TMainForm& F, const String& Text) {
  Integer zoom = 0;
  const TFieldError e = DispModel(F).ParseZoom(Text, zoom);
  // A rejected zoom shows its error and puts the current zoom back in the field, leaving gfZoom
  // unchanged.
  if (e != TFieldError::None) {
    DispFieldError(e);
    F.ZoomEdit1->SetText(IntToStr(F.gfZoom));
    return;
  }
  DispNewZoom(F, zoom);
}

void DispApplyCursorText(TMainForm& F, const String& Text, bool OnExit) {
  TWaveDisplayModel m = DispModel(F);
  Cardinal frame = 0;
  const TFieldError e = m.ParseCursor(Text, OnExit, frame);
  if (e != TFieldError::None) {
    DispFieldError(e);
    F.PosEdit1->SetText(UIntToStr(F.gfCursorPos));
    return;
  }
  // SetCursor writes gfCursorPos in place, so the field shows the frame as stored, not as typed.
  m.SetCursor(frame);
  F.PosEdit1->SetText(UIntToStr(F.gfCursorPos));
  const Integer n = m.CursorFrameNumber(F.EditPaintBox1->Width());
  if (n <= F.ScrollBar1->Max()) F.ScrollBar1->SetPosition(n);
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}

void DispApplyLengthText(TMainForm& F, const String& Text) {
  TWaveDisplayModel m = DispModel(F);
  // ApplyLength parses the text and stores gfSelectedLength itself; on an error the field shows
  // the length kept.
  const TFieldError e = m.ApplyLength(Text);
  if (e != TFieldError::None) {
    DispFieldError(e);
    F.SizeEdit2->SetText(UIntToStr(F.gfSelectedLength));
    return;
  }
  F.UpdateWaveDisplay();
  F.UpdateEditDisplay();
}

// Keys of the zoom and size fields: digits type, Enter and Backspace apply the text as it
// stood before the key, anything else is refused.
template <class Apply>
void DispNumericKey(TEdit* Edit, char& Key, const String& Kept, Apply apply) {
  // KeyPress runs before the edit applies the key, so Apply uses the text as it stood; only Enter
  // is cleared, and Backspace still deletes a character after the apply.
  switch (NumericFieldKey(Key)) {
    case TFieldKey::Type:
      return;
    case TFieldKey::Reject:
      Key = 0;
      DispFieldError(TFieldError::NumericInputRequired);
      Edit->SetText(Kept);
      return;
    case TFieldKey::Apply: {
      const String text = Edit->Text();
      if (Key == '\r') Key = 0;
      apply(text);
      return;
    }
  }
}

// After every spinner click, with a file or not, the spinner's position is replaced by
// RecentreSpinner's value.
void DispRecentre(TUpDown* U, TSpinner Which) { U->SetPosition(RecentreSpinner(Which, U->Position())); }
}  // namespace

void TMainForm::WholeFile1Click(TObject*) {
  if (!gfWrkStreamOpen || gWrkStream == nullptr) return;
  // The whole-file zoom comes from the stream's byte size and the edit box width.
  DispNewZoom(*this, DispModel(*this).WholeFileZoom(static_cast<std::uint64_t>(gWrkStream->Size()),
                                                    EditPaintBox1->Width()));
}

// ---- fields and spinners ---------------------------------------------------------------

void TMainForm::ZoomEdit1KeyPress(TObject*, char& Key) {
  // With no file every key is swallowed and the field is reset.
  if (!gfWrkStreamOpen) {
    Key = 0;
    ZoomEdit1->SetText(IntToStr(gfZoom));
    return;
  }
  DispNumericKey(ZoomEdit1, Key, IntToStr(gfZoom), [this](const String& t) { DispApplyZoomText(*this, t); });
}

void TMainForm::ZoomEdit1Exit(TObject*) {
  if (gfWrkStreamOpen) DispApplyZoomText(*this, ZoomEdit1->Text());
}

void TMainForm::ZoomUpDown1Click(TObject*, TUDBtnType Button) {
  if (gfWrkStreamOpen) {
    String text;
    // ZoomSpin turns the field text and direction into new text, which is then applied like typed
    // text.
    const TFieldError e = DispModel(*this).ZoomSpin(ZoomEdit1->Text(), Button == btNext, text);
    if (e != TFieldError::None) {
      DispFieldError(e);
      ZoomEdit1->SetText(IntToStr(gfZoom));
    } else {
      DispApplyZoomText(*this, text);
    }
  }
  DispRecentre(ZoomUpDown1, TSpinner::Zoom);
}

void TMainForm::PosEdit1KeyPress(TObject*, char& Key) {
  if (!gfWrkStreamOpen) {
    Key = 0;
    PosEdit1->SetText(UIntToStr(gfCursorPos));
    return;
  }
  // The cursor field has no key filter: any key types, and only Enter applies the text.
  if (Key != '\r') return;
  Key = 0;
  DispApplyCursorText(*this, PosEdit1->Text(), false);
}

void TMainForm::PosEdit1Exit(TObject*) {
  if (gfWrkStreamOpen) DispApplyCursorText(*this, PosEdit1->Text(), true);
}

void TMainForm::CursorUpDown1Click(TObject*, TUDBtnType Button) {
  if (gfWrkStreamOpen) {
    TWaveDisplayModel m = DispModel(*this);
    Cardinal frame = 0;
    const TFieldError e = m.CursorSpin(PosEdit1->Text(), Button == btNext, frame);
    if (e != TFieldError::None) {
      DispFieldError(e);
      PosEdit1->SetText(UIntToStr(gfCursorPos));
    } else {
      // Unlike a typed cursor, a spin leaves the scroll bar where it is.
      m.SetCursor(frame);
      PosEdit1->SetText(UIntToStr(gfCursorPos));
      UpdateWaveDisplay();
      UpdateEditDisplay();
    }
  }
  DispRecentre(CursorUpDown1, TSpinner::Cursor);
}

void TMainForm::SizeEdit2KeyPress(TObject*, char& Key) {
  if (!gfWrkStreamOpen) {
    Key = 0;
    SizeEdit2->SetText(UIntToStr(gfSelectedLength));
    return;
  }
  DispNumericKey(SizeEdit2, Key, UIntToStr(gfSelectedLength),
                 [this](const String& t) { DispApplyLengthText(*this, t); });
}

void TMainForm::SizeEdit2Exit(TObject*) {
  if (gfWrkStreamOpen) DispApplyLengthText(*this, SizeEdit2->Text());
}

void TMainForm::SizeUpDown1Click(TObject*, TUDBtnType Button) {
  if (gfWrkStreamOpen) {
    String text;
    const TFieldError e = DispModel(*this).SizeSpin(SizeEdit2->Text(), Button == btNext, text);
    if (e != TFieldError::None) {
      DispFieldError(e);
      SizeEdit2->SetText(UIntToStr(gfSelectedLength));
    } else {
      // The spun text goes into the field before it is applied, so an error inside the apply
      // restores the kept length over it.
      SizeEdit2->SetText(text);
      DispApplyLengthText(*this, text);
    }
  }
  DispRecentre(SizeUpDown1, TSpinner::Size);
}

// ---- value labels ----------------------------------------------------------------------

void TMainForm::LeftStaticText1Click(TObject*) {
  // Clicking either value label opens the same channel chooser as a right press in the edit view.
  ChooseEditChan(gfTopChan, gfBotChan, true);
  if (LeftStaticText1->CanFocus()) LeftStaticText1->SetFocus();
}

void TMainForm::RightStaticText1Click(TObject*) {
  ChooseEditChan(gfTopChan, gfBotChan, true);
  if (RightStaticText1->CanFocus()) RightStaticText1->SetFocus();
}
