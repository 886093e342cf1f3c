// The overview and edit views, zoom, cursor and selection. The no-file state is complete
// here; the drawing, mouse selection and field handlers are least bodies until the display
// is built.
#include "SysUtils.h"
#include "U_Main.h"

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
  for (int i : {0, 4, 5, 6, 7}) StatusBar1->Panels()->Items(i)->SetText(" ");
  StatusBar1->Panels()->Items(1)->SetText("0 smpl");
  StatusBar1->Panels()->Items(2)->SetText("0 bytes");
  StatusBar1->Panels()->Items(8)->SetText(" Dur: 00:00.00");
  EditPaintBox1->SetHint(kPcmHdrHints.EditPaintBox1);
  LeftStaticText1->SetHint(kPcmHdrHints.LeftStaticText1);
  RightStaticText1->SetHint(kPcmHdrHints.RightStaticText1);
}

void TMainForm::GetWaveImageData() {
  ImageArray.fill(0);
  gfImageArrayValid = false;
}

void TMainForm::SetScrollbarMax() {
  if (!gfWrkStreamOpen || gfOrigHdr.BlockAlign == 0) return;
  const std::uint64_t align = std::uint64_t{gfOrigHdr.BlockAlign} * static_cast<std::uint64_t>(gfZoom < 1 ? 1 : gfZoom);
  const std::uint64_t columns = gfOrigHdr.DataSize / align;
  const std::uint64_t w = EditPaintBox1->Width() > 0 ? static_cast<std::uint64_t>(EditPaintBox1->Width()) : 1;
  std::uint64_t frames = (columns + w - 1) / w;
  if (frames < 1) frames = 1;
  ScrollBar1->SetMax(static_cast<int>(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames));
}

void TMainForm::UpdateWaveDisplay() { FullWavePaintBox1->Repaint(); }
void TMainForm::UpdateEditDisplay() { EditPaintBox1->Repaint(); }

void TMainForm::EditPaintBox1Paint(TObject*) {}
void TMainForm::EditPaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::EditPaintBox1MouseMove(TObject*, TShiftState, int, int) {}
void TMainForm::EditPaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::FullWavePaintBox1Paint(TObject*) {
  TCanvas* c = FullWavePaintBox1->Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, FullWavePaintBox1->Width(), FullWavePaintBox1->Height()});
}
void TMainForm::FullWavePaintBox1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::FullWavePaintBox1MouseMove(TObject*, TShiftState, int, int) {}
void TMainForm::FullWavePaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::FullWavPanel1Resize(TObject*) {}
void TMainForm::ScrollBar1Change(TObject*) {}
void TMainForm::ZoomEdit1KeyPress(TObject*, char&) {}
void TMainForm::ZoomEdit1Exit(TObject*) {}
void TMainForm::ZoomUpDown1Click(TObject*, TUDBtnType) {}
void TMainForm::PosEdit1KeyPress(TObject*, char&) {}
void TMainForm::PosEdit1Exit(TObject*) {}
void TMainForm::CursorUpDown1Click(TObject*, TUDBtnType) {}
void TMainForm::SizeEdit2KeyPress(TObject*, char&) {}
void TMainForm::SizeEdit2Exit(TObject*) {}
void TMainForm::SizeUpDown1Click(TObject*, TUDBtnType) {}
void TMainForm::LeftStaticText1Click(TObject*) {}
void TMainForm::RightStaticText1Click(TObject*) {}
void TMainForm::CursorFrame1Click(TObject*) {}
void TMainForm::WholeFile1Click(TObject*) {}
