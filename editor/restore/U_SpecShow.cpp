/*
 * BuildForm lays out two paint boxes, seven frequency labels, a frame scroll bar and a sensitivity
 * track bar. A caller sets the public g fields, then shows the form. The first activation sizes
 * the displays to the transform's output, sets the axis captions and the scroll range, and hides
 * any display that has no channel. Painting a display clears it, lets PaintSpecPage fill fImage
 * for the current page, then copies its columns pixel by pixel. A click hands the position to
 * Readout, which maps it back to a sample and a frequency bin.
 */
#include "U_SpecShow.h"

#include "Dialogs.h"
#include "RestoreForms.h"
#include "SysUtils.h"

using restore_ui::Make;

void TSpecShow1::BuildForm() {
  SetName("SpecShow1");
  SetCaption("Spectrum Analysis.......");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(634);
  SetClientHeight(455);
  SetHelpContext(68);
  SetShowHint(true);

  SpecPnlCh1 = Make<TPanel>(this, this, "SpecPnlCh1", 5, 24, 275, 259);
  SpecPnlCh1->SetHint("Channel 1 Data");
  PntBxCh1 = Make<TPaintBox>(this, SpecPnlCh1, "PntBxCh1", 1, 1, 273, 257);
  PntBxCh1->SetCursor(crCross);
  SpecPnlCh2 = Make<TPanel>(this, this, "SpecPnlCh2", 352, 24, 275, 259);
  SpecPnlCh2->SetHint("Right Channel Data");
  PntBxCh2 = Make<TPaintBox>(this, SpecPnlCh2, "PntBxCh2", 1, 1, 273, 257);
  PntBxCh2->SetCursor(crCross);

  // The labels step down by 41 pixels from a top of 24; the last one is then moved to 268, at the
  // bottom of the display.
  TStaticText** Axis[7] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4,
                           &StaticText5, &StaticText6, &StaticText7};
  const char* const Names[7] = {"StaticText1", "StaticText2", "StaticText3", "StaticText4",
                                "StaticText5", "StaticText6", "StaticText7"};
  // These captions are placeholders until FormActivate replaces them with the values of
  // SpecAxisCaptions for the sample rate.
  const char* const Caps[7] = {"22k", "18.5k", "14.7k", "11k", "7.3k", "3.6k", "1"};
  for (int i = 0; i < 7; ++i) {
    *Axis[i] = Make<TStaticText>(this, this, Names[i], Caps[i], 296, 24 + i * 41, 48, 17);
    (*Axis[i])->SetAlignment(taCenter);
    (*Axis[i])->SetHint("Frequncy axis");
  }
  StaticText7->SetTop(268);
  StaticText8 = Make<TStaticText>(this, this, "StaticText8", "Frequency", 284, 4, 66, 17);
  restore_ui::Bold(StaticText8);
  StaticText9 = Make<TStaticText>(this, this, "StaticText9", "Channel 1", 100, 4, 150, 17);
  StaticText10 = Make<TStaticText>(this, this, "StaticText10", "Channel 2", 448, 4, 150, 17);
  StaticText11 = Make<TStaticText>(this, this, "StaticText11", "Samples", 116, 290, 56, 17);
  restore_ui::Bold(StaticText11);
  StaticText12 = Make<TStaticText>(this, this, "StaticText12", "Samples", 464, 290, 56, 17);
  restore_ui::Bold(StaticText12);
  StaticText15 = Make<TStaticText>(this, this, "StaticText15", "Frame:", 6, 310, 40, 17);
  SpecDlgHScrlBr1 = Make<TScrollBar>(this, this, "SpecDlgHScrlBr1", 6, 328, 619, 17);
  SpecDlgHScrlBr1->SetHint("Navigate Frames");
  // The range stays 0 until FormActivate sets it from the page count.
  SpecDlgHScrlBr1->SetPageSize(0);
  SpecDlgHScrlBr1->SetMax(0);
  StaticText16 = Make<TStaticText>(this, this, "StaticText16", "Sensitivity:", 6, 354, 70, 17);
  SensTrkBr = Make<TTrackBar>(this, this, "SensTrkBr", 30, 372, 250, 33);
  // Positions 10 to 100 map to sensitivities 1.0 to 10.0. The start position of 80 matches the 8.0
  // that FormActivate sets.
  SensTrkBr->SetRange(10, 100);
  SensTrkBr->SetPosition(80);
  SensTrkBr->SetLineSize(5);
  SensTrkBr->SetPageSize(10);
  SensTrkBr->SetFrequency(5);
  StaticText18 = Make<TStaticText>(this, this, "StaticText18", "Max", 4, 380, 26, 17);
  StaticText17 = Make<TStaticText>(this, this, "StaticText17", "Min", 284, 380, 26, 17);
  StaticText14 = Make<TStaticText>(this, this, "StaticText14", "Power (Magnitude) =", 330, 360, 140, 17);
  restore_ui::Bold(StaticText14);
  StaticText13 = Make<TStaticText>(this, this, "StaticText13",
                                   "Black to Blue to Aqua to Green to Yellow to Red", 330, 380, 296, 17);
  OKBtn = Make<TButton>(this, this, "OKBtn", "OK", 548, 420, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);

  OnActivate = [this](TObject* s) { FormActivate(s); };
  PntBxCh1->OnPaint = [this](TObject* s) { PntBxCh1Paint(s); };
  PntBxCh2->OnPaint = [this](TObject* s) { PntBxCh2Paint(s); };
  SensTrkBr->OnChange = [this](TObject* s) { SensTrkBrChange(s); };
  SpecDlgHScrlBr1->OnChange = [this](TObject* s) { SpecDlgHScrlBr1Change(s); };
  PntBxCh1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PntBxCh1MouseDown(s, b, sh, x, y);
  };
  PntBxCh2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PntBxCh2MouseDown(s, b, sh, x, y);
  };
}

TSpecShow1::TSpecShow1(TComponent* Owner) : TForm(Owner) {
  BuildForm();
  DoCreate();
}

TSpecShow1::~TSpecShow1() { DoDestroy(); }

void TSpecShow1::FormActivate(TObject*) {
  // Runs once per form; later activations leave the layout and the scroll position alone.
  if (gInitSuccessful) return;
  fSens = 8.0f;
  // For example, an FFT size of 512 gives 257 bins.
  fFFTOutSize = static_cast<Word>(gFFTSize / 2 + 1);
  fFreqStep = SpecFreqStep(gSampleRate, gFFTSize);
  fVertMult = SpecVertMult(gFFTSize);
  // The panel is the bin rows plus a 2-pixel border, and the box is 2 pixels shorter; with 257
  // bins and a multiplier of 1 that gives 259 and 257, the built sizes.
  const int PanelHeight = fFFTOutSize * fVertMult + 2;
  for (TPanel* p : {SpecPnlCh1, SpecPnlCh2}) p->SetHeight(PanelHeight);
  for (TPaintBox* b : {PntBxCh1, PntBxCh2}) b->SetHeight(PanelHeight - 2);
  const auto Caps = SpecAxisCaptions(gSampleRate);
  TStaticText* Axis[7] = {StaticText1, StaticText2, StaticText3, StaticText4,
                          StaticText5, StaticText6, StaticText7};
  for (int i = 0; i < 7; ++i) Axis[i]->SetCaption(Caps[i]);
  // Multichannel layouts choose their displays through gCh1 and gCh2 and hide the second display
  // when there are fewer than two channels. The other layouts use gChan: 0 shows only display 1, 1
  // shows only display 2, and 2 shows both.
  const bool Ext = grdType == MC16 || grdType == MC24;
  if (Ext && gNumChans < 2) restore_ui::Off(PntBxCh2);
  if (!Ext && gChan == 0) restore_ui::Off(PntBxCh2);
  if (!Ext && gChan == 1) restore_ui::Off(PntBxCh1);
  const TSpecPages P = Pages();
  fFullFrames = P.FullFrames;
  fPartFrameWords = P.PartFrameWords;
  SpecDlgHScrlBr1->SetMax(P.ScrollMax());
  SpecDlgHScrlBr1->SetPosition(0);
  // This must be set before the Invalidate calls, because PaintDisplay and Readout do nothing
  // until it is true.
  gInitSuccessful = true;
  PntBxCh1->Invalidate();
  PntBxCh2->Invalidate();
}

// A page is as wide as display 1 in pixel columns, so both displays page the same way.
TSpecPages TSpecShow1::Pages() const { return TSpecPages(gShowLength, PntBxCh1->Width()); }

TSpecSource TSpecShow1::Source(int Display) const {
  TSpecSource s;
  s.Data = static_cast<const std::uint8_t*>(gInpStream->Memory());
  s.Size = gInpStream->Size();
  s.BlockAlign = gBlockAlign;
  s.ReadType = static_cast<TReadType>(grdType);
  // A multichannel display reads gCh1 or gCh2. Otherwise display 1 and the M16 layout read channel
  // 0, and any other case reads channel 1.
  if (s.ReadType == MC16 || s.ReadType == MC24)
    s.Chan = Display == 1 ? gCh1 : gCh2;
  else
    s.Chan = Display == 1 || s.ReadType == M16 ? 0 : 1;
  return s;
}

void TSpecShow1::PaintSpecColumn(int Col, int Display) {
  TCanvas* c = (Display == 1 ? PntBxCh1 : PntBxCh2)->Canvas();
  // Display 1's width is the row stride of fImage for both displays, the same P.W that
  // PaintDisplay passes on.
  const int Width = PntBxCh1->Width();
  const int Rows = fFFTOutSize * fVertMult;
  for (int Row = 0; Row < Rows; ++Row) {
    const std::uint32_t Rgb = fImage[static_cast<std::size_t>(Row) * Width + Col];
    // Unpacks the 0x00RRGGBB value into red, green and blue.
    c->SetPixels(Col, Row, ColorFromRGB(Rgb >> 16 & 0xFF, Rgb >> 8 & 0xFF, Rgb & 0xFF));
  }
}

void TSpecShow1::PaintDisplay(int Display) {
  TPaintBox* Box = Display == 1 ? PntBxCh1 : PntBxCh2;
  const bool Ext = grdType == MC16 || grdType == MC24;
  // A display hidden for this channel choice paints nothing.
  if (!Ext && ((Display == 1 && gChan == 1) || (Display == 2 && gChan == 0))) return;
  if (!gInitSuccessful || !gInpStream) return;
  // The frame taken from the scroll bar is kept so Readout can place a later click.
  fFrame = static_cast<Cardinal>(SpecDlgHScrlBr1->Position());
  TCanvas* c = Box->Canvas();
  c->Brush()->SetColor(clBlack);
  // Clearing to black first leaves the unused right side of a short last page black.
  c->FillRect(TRect{0, 0, Box->Width(), Box->Height()});
  const TSpecPages P = Pages();
  const int Columns = P.Columns(static_cast<int>(fFrame));
  if (Columns == 0) return;
  // The first byte is the selection start plus one full page per earlier frame; for example start
  // 44, frame 2, width 273 and BlockAlign 4 give 44 + 2184 = 2228.
  const std::int64_t First =
      static_cast<std::int64_t>(gShowFrom) + static_cast<std::int64_t>(fFrame) * P.W * gBlockAlign;
  PaintSpecPage(Source(Display), First, Columns, gFFTSize, fSens, fImage, P.W);
  for (int k = 0; k < Columns; ++k) PaintSpecColumn(k, Display);
}

void TSpecShow1::PntBxCh1Paint(TObject*) { PaintDisplay(1); }
void TSpecShow1::PntBxCh2Paint(TObject*) { PaintDisplay(2); }

void TSpecShow1::SensTrkBrChange(TObject*) {
  // Refresh repaints both displays at once with the new sensitivity.
  fSens = static_cast<float>(SensTrkBr->Position() / 10.0);
  PntBxCh1->Refresh();
  PntBxCh2->Refresh();
}

void TSpecShow1::SpecDlgHScrlBr1Change(TObject*) {
  PntBxCh1->Refresh();
  PntBxCh2->Refresh();
}

void TSpecShow1::Readout(int Display, int X, int Y) {
  if (!gInitSuccessful || !gInpStream) return;
  const TSpecPages P = Pages();
  // Ignores clicks that the page layout does not accept for this frame and column.
  if (!P.ClickCounts(static_cast<int>(fFrame), X)) return;
  // Rows count down from the top: with a multiplier of 1 and 257 bins, Y 0 gives bin 257 and Y 256
  // gives bin 1.
  const int r = fFFTOutSize - Y / fVertMult;
  if (r < 1 || r > fFFTOutSize) return;
  const TSpecBand Band = SpecBand(r, fFreqStep);
  // S is a 1-based frame number counted from the data start; for example gShowFrom equal to
  // gHdrSize, frame 0 and X 10 give sample 11.
  const std::int64_t S = (static_cast<std::int64_t>(gShowFrom) - gHdrSize) / gBlockAlign + 1 +
                         static_cast<std::int64_t>(fFrame) * P.W + X;
  // Converts S back to a byte offset and the bin to a 0-based index; a negative result means the
  // window runs past the end of the data.
  double m = SpecReadoutMagnitude(Source(Display), gHdrSize + (S - 1) * gBlockAlign, gFFTSize, r - 1);
  if (m < 0.0) {
    MessageDlg("Not enough samples left in file to calculate FFT,\n\rMagnitude set to 0", mtError, {mbOK}, 0);
    m = 0.0;
  }
  MessageDlg("Sample: " + IntToStr(S) + "\n\r\n\r" + "FFT sampling ends at: " + IntToStr(S + gFFTSize - 1) +
                 "\n\r\n\r" + "Frequency = " + IntToStr(Band.Lo) + " to " + IntToStr(Band.Hi) + " hz." +
                 "\n\r\n\r" + "Magnitude = " + FloatToStrF(m, ffFixed, 15, 15),
             mtInformation, {mbOK}, 0);
}

void TSpecShow1::PntBxCh1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) { Readout(1, X, Y); }
void TSpecShow1::PntBxCh2MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) { Readout(2, X, Y); }
