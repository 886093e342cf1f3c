// The hiss window's components, its two layouts, the waveform image and the marking stage.
#include "U_HissFltr.h"

#include <algorithm>
#include <cmath>

#include "RestoreForms.h"
#include "SysUtils.h"
#include "WaveLE.h"

using restore_ui::Make;

namespace {

// Segment 0, 1 and 2 colours. PaintBoxPaint draws them with an XOR pen, so they show as listed
// over the black background but mix with the lime trace where they cross it.
const TColor kSegColour[3] = {clPurple, clBlue, clYellow};

// Sets visibility and enabled state together, so after the call no listed control is hidden but
// still enabled, or shown but disabled.
void HissShow(std::initializer_list<TControl*> Cs, bool On) {
  for (TControl* c : Cs) {
    c->SetVisible(On);
    c->SetEnabled(On);
  }
}

}  // namespace

// Controls get placeholder bounds here. Their real positions come from LayoutMarking or
// LayoutPrint, which read the form's size.
void THissFlter::BuildForm() {
  SetName("HissFlter");
  SetCaption("Spectral Hiss Filter");
  SetHelpContext(71);
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  LHissPnl1 = Make<TPanel>(this, this, "LHissPnl1", 4, 20, 100, 100);
  LHissPntBx1 = Make<TPaintBox>(this, LHissPnl1, "LHissPntBx1", 0, 0, 100, 100);
  LHissPntBx1->SetAlign(alClient);
  LHissPntBx1->SetHint("Left Channel Sample/Hiss/Noise Spectrum");
  RHissPnl1 = Make<TPanel>(this, this, "RHissPnl1", 4, 140, 100, 100);
  RHissPntBx1 = Make<TPaintBox>(this, RHissPnl1, "RHissPntBx1", 0, 0, 100, 100);
  RHissPntBx1->SetAlign(alClient);
  HissPopMnu1 = new TPopupMenu(this);
  HissPopMnu1->SetName("HissPopMnu1");
  // Each play item starts hidden. ShowPlayItems shows only the items whose segment is marked, and
  // PlaySegClick and StopPlayClick switch between them and Stop during playback.
  auto Item = [this](const char* Name, const char* Cap) {
    auto* m = new TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Cap);
    m->SetVisible(false);
    HissPopMnu1->Items()->Add(m);
    return m;
  };
  PlaySeg1 = Item("PlaySeg1", "Play Segment 1 - Violet");
  PlaySeg2 = Item("PlaySeg2", "Play Segment 2 - Blue");
  PlaySeg3 = Item("PlaySeg3", "Play Segment 3 - Yellow");
  StopPlay = Item("StopPlay", "Stop");
  // Both boxes share one popup. The ContextPopup handlers set Marks.UseLeft before it opens, which
  // decides the channel whose segments the items play.
  LHissPntBx1->SetPopupMenu(HissPopMnu1);
  RHissPntBx1->SetPopupMenu(HissPopMnu1);
  LTimeSTxt1 = Make<TStaticText>(this, this, "LTimeSTxt1", "Left Channel Mouse Location:", 4, 3, 300, 17);
  RTimeSTxt1 = Make<TStaticText>(this, this, "RTimeSTxt1", "Right Channel Mouse Location:", 4, 120, 300, 17);
  ClkDrgSTxt1 = Make<TStaticText>(
      this, this, "ClkDrgSTxt1", "Seg1=Click and Drag   Seq2=Shift+Click and Drag   Seq3=Ctrl+Click and Drag",
      0, 3, 384, 17);
  HlpSTxt1 = Make<TStaticText>(
      this, this, "HlpSTxt1", "F1 for Help      Right Click Over Waveforms for Pop Up Menu", 0, 120, 304, 17);
  // AutoSize lets the text set the width, which LayoutMarking reads to right-align these two
  // lines.
  for (TStaticText* t : {ClkDrgSTxt1, HlpSTxt1}) t->SetAutoSize(true);
  LockChkBx1 = Make<TCheckBox>(this, this, "LockChkBx1", "Lock Right Channel", 10, 0, 140, 17);
  // Marks.Lock is read from this box in InitHissView and again on every mouse press, so it starts
  // locked.
  LockChkBx1->SetChecked(true);
  OKBtn = Make<TButton>(this, this, "OKBtn", "Create Noise Print", 0, 0, 120, 25);
  CancelBtn = Make<TButton>(this, this, "CancelBtn", "Cancel", 0, 0, 75, 20);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  HissScrlBr1 = Make<TScrollBar>(this, this, "HissScrlBr1", 4, 0, 100, 16);
  // The bar has no range during marking. LayoutPrint sets its maximum from the half FFT length.
  HissScrlBr1->SetMax(0);
  TraceSTxt1 = Make<TStaticText>(
      this, this, "TraceSTxt1",
      "Red Trace = Hiss/Noise Spectrum                   Yellow Trace = Threshold Level ", 0, 4, 376, 17);
  TraceSTxt2 = Make<TStaticText>(
      this, this, "TraceSTxt2",
      "Top Panel / Traces = Left Channel                  Bottom Panel / Traces = Right Channel", 0, 26, 408,
      17);
  for (TStaticText* t : {TraceSTxt1, TraceSTxt2}) t->SetAutoSize(true);
  FFTSzRGrp1 = Make<TRadioGroup>(this, this, "FFTSzRGrp1", " FFT Size: ", 4, 0, 260, 40);
  FFTSzRGrp1->SetColumns(4);
  for (const char* s : {"4096", "2048", "1024", "512"}) FFTSzRGrp1->Items()->Add(s);
  // Index 1 is 2048, matching the defaults FFTLngth 2048 and HlfFFTLngth 1024.
  FFTSzRGrp1->SetItemIndex(1);
  AppBtn1 = Make<TButton>(this, this, "AppBtn1", "Apply Filter", 0, 0, 100, 25);
  AppBtn1->SetModalResult(mrOk);
  HissCntrlPnl1 = Make<TPanel>(this, this, "HissCntrlPnl1", 0, 0, 130, 325);
  Make<TStaticText>(this, HissCntrlPnl1, "AttnLbl1", "Hiss Attn:", 3, 6, 55, 17);
  Make<TStaticText>(this, HissCntrlPnl1, "ThrshLbl1", "  Hiss Thresh:", 58, 6, 70, 17);
  AttenTrkBr1 = Make<TTrackBar>(this, HissCntrlPnl1, "AttenTrkBr1", 10, 28, 33, 240);
  AttenTrkBr1->SetOrientation(trVertical);
  // Position 9 matches the "-9 db" caption below, since AttenTrkBr1Change shows minus the
  // position.
  AttenTrkBr1->SetRange(0, 15);
  AttenTrkBr1->SetPosition(9);
  ThrshLvlTrkBr1 = Make<TTrackBar>(this, HissCntrlPnl1, "ThrshLvlTrkBr1", 74, 28, 33, 240);
  ThrshLvlTrkBr1->SetOrientation(trVertical);
  // The range is negative so the top (minimum) shows "+10" and the bottom "0".
  // ThrshLvlTrkBr1Change shows minus the position, so -5 gives the "+5 db" caption.
  ThrshLvlTrkBr1->SetRange(-10, 0);
  ThrshLvlTrkBr1->SetPosition(-5);
  Make<TStaticText>(this, HissCntrlPnl1, "AttnTopLbl", "0", 44, 28, 20, 17);
  Make<TStaticText>(this, HissCntrlPnl1, "AttnMidLbl", "-7", 44, 140, 20, 17);
  Make<TStaticText>(this, HissCntrlPnl1, "AttnBotLbl", "-15", 44, 252, 20, 17);
  Make<TStaticText>(this, HissCntrlPnl1, "ThrTopLbl", "+10", 108, 28, 20, 17);
  Make<TStaticText>(this, HissCntrlPnl1, "ThrBotLbl", "0", 108, 252, 20, 17);
  AttnSTxt1 = Make<TStaticText>(this, HissCntrlPnl1, "AttnSTxt1", "-9 db", 10, 290, 50, 17);
  ThrshSTxt1 = Make<TStaticText>(this, HissCntrlPnl1, "ThrshSTxt1", "+5 db", 74, 290, 50, 17);

  // Activation can repeat. FormActivate does its setup only once, guarded by InitSuccessful.
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // Cancel while marking: the segment output closes before the window does.
  OnClose = [this](TObject*, TCloseAction&) { CloseSegmentOutput(); };
  // One set of handlers serves both boxes. Each lambda captures c, 0 for left and 1 for right,
  // which Box() maps back to the paint box.
  for (int c = 0; c < 2; ++c) {
    Box(c)->OnPaint = [this, c](TObject*) { PaintBoxPaint(c); };
    Box(c)->OnMouseDown = [this, c](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      PaintBoxMouseDown(c, b, s, x, y);
    };
    Box(c)->OnMouseMove = [this, c](TObject*, TShiftState s, int x, int y) { PaintBoxMouseMove(c, s, x, y); };
    Box(c)->OnMouseUp = [this, c](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      PaintBoxMouseUp(c, b, s, x, y);
    };
  }
  LHissPntBx1->OnContextPopup = [this](TObject* s, TPoint p, bool& h) { LHissPntBx1ContextPopup(s, p, h); };
  RHissPntBx1->OnContextPopup = [this](TObject* s, TPoint p, bool& h) { RHissPntBx1ContextPopup(s, p, h); };
  PlaySeg1->OnClick = [this](TObject*) { PlaySegClick(0); };
  PlaySeg2->OnClick = [this](TObject*) { PlaySegClick(1); };
  PlaySeg3->OnClick = [this](TObject*) { PlaySegClick(2); };
  StopPlay->OnClick = [this](TObject* s) { StopPlayClick(s); };
  LockChkBx1->OnClick = [this](TObject* s) { LockChkBx1Click(s); };
  HissScrlBr1->OnChange = [this](TObject* s) { HissScrlBr1Change(s); };
  FFTSzRGrp1->OnClick = [this](TObject* s) { FFTSzRGrp1Click(s); };
  AttenTrkBr1->OnChange = [this](TObject* s) { AttenTrkBr1Change(s); };
  ThrshLvlTrkBr1->OnChange = [this](TObject* s) { ThrshLvlTrkBr1Change(s); };
  OKBtn->OnClick = [this](TObject* s) { OKBtnClick(s); };
  AppBtn1->OnClick = [this](TObject* s) { AppBtn1Click(s); };
}

THissFlter::THissFlter(TComponent* Owner) : TForm(Owner) {
  // The queue is made before the controls and is given this window's TWaveOutFields base by
  // reference, so the gf fields set here and in the playback code are the ones it works with.
  FQueue = std::make_unique<TWaveOutQueue>(static_cast<TWaveOutFields&>(*this));
  BuildForm();
  const TRect Area = Screen->WorkAreaRect();
  // The window fills the work area less 5 pixels on each side. LayoutMarking must come after this
  // because it reads Width and Height.
  SetBounds(5, 5, Area.Right - 10, Area.Bottom - 10);
  LayoutMarking();
  // The print-stage controls stay hidden and disabled until OKBtnClick calls LayoutPrint.
  HissShow({TraceSTxt1, TraceSTxt2, HissCntrlPnl1, HissScrlBr1, FFTSzRGrp1, AppBtn1}, false);
  gfNumWavBuffs = 4;
  DoCreate();
}

THissFlter::~THissFlter() {
  // Cancel while marking: the segment output closes (playback stopped) before the window goes.
  CloseSegmentOutput();
  DoDestroy();
}

void THissFlter::WndProc(TMessage& Message) {
  // OpenSegmentOutput passes this window's Handle() to the device, so buffer completions arrive
  // here. They go to the queue and never reach the default handler.
  if (Message.Msg == MM_WOM_DONE)
    FQueue->WavOutBuffDone(Message);
  else
    TForm::WndProc(Message);
}

void THissFlter::LayoutMarking() {
  // h is half the height left above the 65-pixel bottom row. For example, H=700 gives h=317: the
  // left panel spans 20 to 312, the right label sits at 314, and the right panel sits at 332 with
  // height 292.
  const int W = Width(), H = Height(), h = (H - 65) / 2;
  LockChkBx1->SetBounds(10, H - 65, 140, 17);
  OKBtn->SetBounds(W / 2 - 55, H - 65, 120, 25);
  CancelBtn->SetBounds(W - 97, H - 65, 75, 20);
  LTimeSTxt1->SetBounds(4, 3, 300, 17);
  // The hint lines end 4 and 3 pixels from the right edge, however wide the font makes them.
  ClkDrgSTxt1->SetLeft(W - 4 - ClkDrgSTxt1->Width());
  ClkDrgSTxt1->SetTop(3);
  RTimeSTxt1->SetBounds(4, h - 3, 300, 17);
  HlpSTxt1->SetLeft(W - 3 - HlpSTxt1->Width());
  HlpSTxt1->SetTop(h - 3);
  LHissPnl1->SetBounds(4, 20, W - 15, h - 25);
  RHissPnl1->SetBounds(4, h + 15, W - 15, h - 25);
}

void THissFlter::LayoutPrint() {
  // g is half the height left after 119 pixels of rows, and P is the panel width after the
  // 149-pixel control column. For example, W=1000 and H=700 give g=290 and P=851, panels at 54 and
  // 324 each 265 tall, and the scroll bar at 591.
  const int W = Width(), H = Height(), g = (H - 119) / 2, P = W - 149;
  LHissPnl1->SetBounds(4, 54, P, g - 25);
  RHissPnl1->SetBounds(4, g + 34, P, g - 25);
  HissScrlBr1->SetBounds(4, 2 * g + 11, P, 16);
  // Each scroll position is one panel width of bins, since PaintBoxPaint draws bins p*w to
  // (p+1)*w-1. With HlfFFTLngth 1024 and P 851, Max is 1, giving two pages. HlfFFTLngth is already
  // set by BuildNoisePrint when this runs.
  HissScrlBr1->SetMax(std::max(0, HlfFFTLngth / P));
  HissCntrlPnl1->SetBounds(W - 139, LHissPnl1->Top(), 130, 325);
  TraceSTxt1->SetLeft((P + 4 - TraceSTxt1->Width()) / 2);
  TraceSTxt2->SetLeft((P + 4 - TraceSTxt2->Width()) / 2);
  FFTSzRGrp1->SetBounds(4, H - 85, 260, 40);
  AppBtn1->SetBounds(W / 2 - 50, H - 75, 100, 25);
  // Cancel keeps the left edge LayoutMarking gave it (W-97) and only moves down.
  CancelBtn->SetBounds(CancelBtn->Left(), H - 75, 75, 25);
  HissShow({TraceSTxt1, TraceSTxt2, HissCntrlPnl1, HissScrlBr1, FFTSzRGrp1, AppBtn1, CancelBtn, LHissPnl1},
           true);
  // The right panel is only shown, not enabled, so a mono file keeps the disabled state
  // FormActivate gave it.
  RHissPnl1->SetVisible(true);
}

void THissFlter::FormActivate(TObject*) {
  if (InitSuccessful) return;
  // For a mono file the paint and mouse handlers also skip channel 1 whenever IntRdType is not
  // S16.
  if (IntRdType != S16) RHissPnl1->SetEnabled(false);
  InitHissView();
  InitSuccessful = true;
}

void THissFlter::InitHissView() {
  Marks.Clear();
  Marks.Lock = LockChkBx1->Checked();
  BuildHissWaveImage();
  DrawWaveForm = true;
  // The result is not checked here. If the device did not open, PlaySegClick returns at its
  // gfWavOutDeviceOpen test.
  OpenSegmentOutput();
  PreInit = true;
  LHissPntBx1->Invalidate();
  RHissPntBx1->Invalidate();
}

void THissFlter::BuildHissWaveImage() {
  const int w = LHissPntBx1->Width();
  const std::int64_t B = InpHdr.BlockAlign;
  // Integer division counts whole frames after the header and drops any trailing partial frame.
  const std::int64_t Frames = (InpStream->Size() - InpHdr.HdrSize) / B;
  Marks.HSFact = HissFramesPerPixel(Frames, w);
  // d maps the 65536 steps of a 16-bit sample onto the box height, and the +1 keeps the lowest
  // sample inside the box. Height 100 gives d=656, with y from 0 at full positive through 49 at
  // zero to 99 at full negative. max(1, ...) guards a zero height.
  const int d = 65536 / std::max(1, LHissPntBx1->Height()) + 1;
  const auto* p = static_cast<const std::uint8_t*>(InpStream->Memory());
  // Both channels are sized by the left box's width. Both layouts give the two panels the same
  // width.
  for (int c = 0; c < 2; ++c) ChnImgArray[c].assign(static_cast<std::size_t>(std::max(w, 0)), 0);
  for (int i = 0; i < w; ++i) {
    // Each column shows the single frame at i*HSFact, not a peak over the frames it covers.
    const std::int64_t f = i * Marks.HSFact;
    // Columns beyond a file shorter than the box show the centre line.
    const int l = f < Frames ? static_cast<std::int16_t>(wave::LoadLE16(p + InpHdr.HdrSize + f * B)) : 0;
    // In a stereo S16 frame the right sample sits 2 bytes after the left one. For mono the right
    // column stays at the centre value.
    const int r = f < Frames && IntRdType == S16
                      ? static_cast<std::int16_t>(wave::LoadLE16(p + InpHdr.HdrSize + f * B + 2))
                      : 0;
    ChnImgArray[0][static_cast<std::size_t>(i)] = static_cast<std::int16_t>((32767 - l) / d);
    ChnImgArray[1][static_cast<std::size_t>(i)] = static_cast<std::int16_t>((32767 - r) / d);
  }
}

void THissFlter::PaintBoxPaint(int Chan) {
  TPaintBox* b = Box(Chan);
  TCanvas* c = b->Canvas();
  const int w = b->Width(), h = b->Height();
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, w, h});
  // A mono file's right box is left black.
  if (Chan == 1 && IntRdType != S16) return;
  if (DrawWaveForm) {
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clLime);
    const auto& Row = ChnImgArray[Chan];
    for (std::size_t i = 0; i < Row.size(); ++i) {
      if (i == 0)
        c->MoveTo(0, Row[0]);
      else
        c->LineTo(static_cast<int>(i), Row[i]);
    }
    // Start and Stop are frame indices, so dividing by HSFact gives columns. With HSFact 100,
    // Start 5000 and Stop 8000, a white line is drawn at x=50 and the colour fills 51 through 80.
    const THissSegments& s = Marks.Seg[Chan];
    c->Pen()->SetMode(pmXor);
    for (int k = 0; k < 3; ++k) {
      if (s.Empty(k)) continue;
      const int x0 = static_cast<int>(s.Start[k] / Marks.HSFact),
                x1 = static_cast<int>(s.Stop[k] / Marks.HSFact);
      c->Pen()->SetColor(clWhite);
      c->MoveTo(x0, 1);
      c->LineTo(x0, h - 1);
      c->Pen()->SetColor(kSegColour[k]);
      for (int x = x0 + 1; x <= x1; ++x) {
        c->MoveTo(x, 1);
        c->LineTo(x, h - 1);
      }
    }
    // PaintBoxMouseMove draws on this canvas too. The pen goes back to copy mode in lime.
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clLime);
  } else if (DrawFFT) {
    const std::vector<double>& Prnt = Chan == 0 ? HissPrntL : HissPrntR;
    const std::vector<double>& Thr = Chan == 0 ? LThrsh : RThrsh;
    if (Prnt.empty()) return;
    const int p = HissScrlBr1->Position();
    // s is the value per pixel, so the channel's maximum reaches the top row. A silent print
    // (maximum 0), including the right print of a mono file, would make Y divide by zero, so s
    // becomes 1.
    double s = (Chan == 0 ? HissMaxL : HissMaxR) / (h - 1);
    if (s == 0.0) s = 1.0;
    // Last is capped at HlfFFTLngth, the final index of the N/2+1 bins. For example, N 2048, w 851
    // and p 1 draw bins 851 through 1024.
    const int First = p * w, Last = std::min((p + 1) * w - 1, HlfFFTLngth);
    // Values above the maximum are clipped to the top row, so y never goes below 0.
    auto Y = [&](double v) { return (h - 1) - static_cast<int>(std::min<double>(h - 1, std::trunc(v / s))); };
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<double>& V = pass == 0 ? Prnt : Thr;
      c->Pen()->SetColor(pass == 0 ? clRed : clYellow);
      for (int i = First; i <= Last; ++i) {
        if (i == First)
          c->MoveTo(i - First, Y(V[static_cast<std::size_t>(i)]));
        else
          c->LineTo(i - First, Y(V[static_cast<std::size_t>(i)]));
      }
    }
  }
}

void THissFlter::PaintBoxMouseDown(int Chan, TMouseButton Button, TShiftState Shift, int X, int) {
  if (!DrawWaveForm || Button != mbLeft) return;
  if (Chan == 1 && IntRdType != S16) return;
  // Lock is reread on each press. With it set, both boxes repaint because one press can change
  // both channels' marks.
  Marks.Lock = LockChkBx1->Checked();
  Marks.Down(Chan, X, Shift.Contains(ssShift), Shift.Contains(ssCtrl));
  Box(Chan)->Repaint();
  if (Marks.Lock) Box(1 - Chan)->Repaint();
}

void THissFlter::PaintBoxMouseMove(int Chan, TShiftState Shift, int X, int) {
  if (!DrawWaveForm) return;
  TPaintBox* b = Box(Chan);
  int Seg = 0, OldX = 0, NewX = 0;
  // When Marks.Move reports a moving edge, the old line at OldX is XORed off and the new one at
  // NewX is XORed on. This updates the drag without repainting the whole box.
  if (Marks.Move(Chan, X, b->Width(), Shift.Contains(ssShift), Shift.Contains(ssCtrl), Seg, OldX, NewX)) {
    TCanvas* c = b->Canvas();
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(OldX, 0);
    c->LineTo(OldX, b->Height());
    c->MoveTo(NewX, 0);
    c->LineTo(NewX, b->Height());
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clLime);
  }
  // The time is the pixel times frames per pixel. At X=0 the label keeps its last text.
  const std::int64_t Frame = X * Marks.HSFact;
  if (Frame > 0) {
    const THissTime t = HissMouseTime(Frame, static_cast<std::uint32_t>(InpHdr.SampleRate));
    (Chan == 0 ? LTimeSTxt1 : RTimeSTxt1)
        ->SetCaption(String(Chan == 0 ? "Left" : "Right") +
                     " Channel Mouse Location (Seconds): " + IntToStr(t.Secs) + "." + IntToStr(t.Tenth));
  }
}

void THissFlter::PaintBoxMouseUp(int Chan, TMouseButton Button, TShiftState, int X, int) {
  // Only a press that started a selection (Marks.Selecting) is ended here.
  if (!DrawWaveForm || Button != mbLeft || !Marks.Selecting) return;
  Marks.Up(Chan, X, Box(Chan)->Width());
  Box(Chan)->Repaint();
  if (Marks.Lock) Box(1 - Chan)->Repaint();
}

void THissFlter::LockChkBx1Click(TObject*) {
  Marks.SetLock(LockChkBx1->Checked());
  // Locking resets UseLeft, the channel PlaySegClick reads its segments from, to the left.
  if (Marks.Lock) Marks.UseLeft = true;
  LHissPntBx1->Repaint();
  RHissPntBx1->Repaint();
}
