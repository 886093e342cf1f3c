// Built in code: two black trace panels side by side, each with its value bar and its value
// label, the window position bar below and the buttons at the bottom.
#include "U_ModIndSmpl.h"

#include <vector>

#include "EditDlgParts.h"
#include "EditSamples.h"
#include "SysUtils.h"

namespace {
// Size of each trace box; PaintTrace uses 248, 348 and the midline 174 as literals, so changing
// these means changing those numbers too.
constexpr int kTraceW = 248, kTraceH = 348;

// Builds a vertical value bar beside a trace panel with the panel's top and height (kTraceH + 4,
// that is 352), so the bar runs level with the trace.
TScrollBar* ModIndValueBar(TForm* F, const char* Name, int L) {
  auto* b = new TScrollBar(F);
  b->SetName(Name);
  b->SetParent(F);
  b->SetKind(sbVertical);
  b->SetBounds(L, 40, 17, kTraceH + 4);
  b->SetLargeChange(100);
  b->SetHelpContext(32);
  return b;
}
}  // namespace

TModIndSmplDlg::TModIndSmplDlg(TComponent* Owner) : TForm(Owner) {
  using namespace editdlg;
  Dialog(this, "ModIndSmplDlg", "Modify +/- 30 Individual Samples .....", 680, 490);
  SetBorderIcons(TBorderIcons{biMinimize});
  ModIndCh1ChnST = StaticText(this, this, "ModIndCh1ChnST", "", 8, 12);
  ModIndCh1ChnST->SetHint("Left Amplitude Value");
  ModIndCh2ChnST = StaticText(this, this, "ModIndCh2ChnST", "Not Present or MONO", 348, 12);
  ModIndCh2ChnST->SetHint("Right Amplitude Value");
  ModIndCh1ChPnl = Panel(this, this, "ModIndCh1ChPnl", 8, 40, kTraceW + 4, kTraceH + 4);
  ModIndCh2ChPnl = Panel(this, this, "ModIndCh2ChPnl", 348, 40, kTraceW + 4, kTraceH + 4);
  for (TPanel* p : {ModIndCh1ChPnl, ModIndCh2ChPnl}) p->SetColor(clBlack);
  ModIndCh1PntBx = new TPaintBox(this);
  ModIndCh2PntBx = new TPaintBox(this);
  ModIndCh1PntBx->SetName("ModIndCh1PntBx");
  ModIndCh2PntBx->SetName("ModIndCh2PntBx");
  ModIndCh1PntBx->SetParent(ModIndCh1ChPnl);
  ModIndCh2PntBx->SetParent(ModIndCh2ChPnl);
  ModIndCh1PntBx->SetBounds(2, 2, kTraceW, kTraceH);
  ModIndCh2PntBx->SetBounds(2, 2, kTraceW, kTraceH);
  ModIndCh1PntBx->SetHint("Left Channel Waveform");
  ModIndCh2PntBx->SetHint("Right Channel Waveform");
  // Channel 2 starts hidden with its bar disabled; its paint and bar handlers also return early
  // unless ModIndNumChan is 2.
  ShowEnable(ModIndCh2PntBx, false);
  ModIndCh1ValScrlBr = ModIndValueBar(this, "ModIndCh1ValScrlBr", 262);
  ModIndCh2ValScrlBr = ModIndValueBar(this, "ModIndCh2ValScrlBr", 602);
  ModIndCh2ValScrlBr->SetEnabled(false);
  // The Max, 0 and Min labels sit at 40, 206 and 374, the top, middle and near bottom of the bars'
  // span from 40 to 392.
  Ch1MaxST = StaticText(this, this, "Ch1MaxST", "+Max", 284, 40);
  Ch1ZeroST = StaticText(this, this, "Ch1ZeroST", "0", 284, 206);
  Ch1MinST = StaticText(this, this, "Ch1MinST", "- Min", 284, 374);
  Ch2MaxST = StaticText(this, this, "Ch2MaxST", "+Max", 624, 40);
  Ch2ZeroST = StaticText(this, this, "Ch2ZeroST", "0", 624, 206);
  Ch2MinST = StaticText(this, this, "Ch2MinST", "- Min", 624, 374);
  ModIndCursPosScrlBr = new TScrollBar(this);
  ModIndCursPosScrlBr->SetName("ModIndCursPosScrlBr");
  ModIndCursPosScrlBr->SetParent(this);
  ModIndCursPosScrlBr->SetBounds(8, 402, 578, 17);
  ModIndCursPosScrlBr->SetHint("Cursor Pos Scroll Bar");
  ModIndCursPosScrlBr->SetHelpContext(32);
  ModIndCPosST = StaticText(this, this, "ModIndCPosST", "Cursor Pos:0", 590, 402);  // room for "Cursor Pos: -30"
  ModIndDlgAplyBtn =
      Button(this, this, "ModIndDlgAplyBtn", "Apply", 206, 452, mrNone, "Apply and Show Changes");
  ModIndDlgOKBtn =
      Button(this, this, "ModIndDlgOKBtn", "OK", 298, 452, mrOk, "Apply Changes and Close Dialog");
  ModIndDlgCnclBtn = Button(this, this, "ModIndDlgCnclBtn", "Cancel", 390, 452, mrCancel,
                            "Abort Operation and CLose Dialog");
  for (TButton* b : {ModIndDlgAplyBtn, ModIndDlgOKBtn, ModIndDlgCnclBtn}) b->SetHelpContext(32);

  ModIndCursPosScrlBr->OnChange = [this](TObject* s) { ModIndCursPosScrlBrChange(s); };
  ModIndCh1ValScrlBr->OnChange = [this](TObject* s) { ModIndCh1ValScrlBrChange(s); };
  ModIndCh2ValScrlBr->OnChange = [this](TObject* s) { ModIndCh2ValScrlBrChange(s); };
  ModIndDlgAplyBtn->OnClick = [this](TObject* s) { ModIndDlgAplyBtnClick(s); };
  ModIndDlgOKBtn->OnClick = [this](TObject* s) { ModIndDlgOKBtnClick(s); };
  ModIndCh1PntBx->OnPaint = [this](TObject* s) { ModIndCh1PntBxPaint(s); };
  ModIndCh2PntBx->OnPaint = [this](TObject* s) { ModIndCh2PntBxPaint(s); };
  DoCreate();
}

// The cursor bar position is used directly as a TModIndArray index, which only covers -30..30, so
// that bar's range must stay inside it.
void TModIndSmplDlg::ShowChannel(int Ch) {
  const int i = ModIndCursPosScrlBr->Position();
  const Integer v = Ch == 1 ? ModIndCh1SmplArray[i] : ModIndCh2SmplArray[i];
  TStaticText* label = Ch == 1 ? ModIndCh1ChnST : ModIndCh2ChnST;
  TScrollBar* bar = Ch == 1 ? ModIndCh1ValScrlBr : ModIndCh2ValScrlBr;
  label->SetCaption((Ch == 1 ? ModIndCh1InpStr : ModIndCh2InpStr) + IntToStr(v));
  bar->SetHint(IntToStr(v));
  // The bar is reset from the stored sample, so moving the cursor drops any bar move that was not
  // applied first.
  bar->SetPosition(edit::ValueToBarPos(v));
}

// Channel 2 is refreshed only with two channels, matching the early returns in its own handlers.
void TModIndSmplDlg::ModIndCursPosScrlBrChange(TObject*) {
  const int i = ModIndCursPosScrlBr->Position();
  ModIndCursPosStr = IntToStr(i);
  ModIndCPosST->SetCaption("Cursor Pos: " + ModIndCursPosStr);
  ShowChannel(1);
  ModIndCh1PntBx->Repaint();
  if (ModIndNumChan == 2) {
    ShowChannel(2);
    ModIndCh2PntBx->Repaint();
  }
}

// Only the label and hint follow the bar; the sample array changes when Apply or OK calls
// StoreBars.
void TModIndSmplDlg::ModIndCh1ValScrlBrChange(TObject*) {
  ModIndCh1ChnValStr = IntToStr(edit::BarPosToValue(ModIndCh1ValScrlBr->Position()));
  ModIndCh1ChnST->SetCaption(ModIndCh1InpStr + ModIndCh1ChnValStr);
  ModIndCh1ValScrlBr->SetHint(ModIndCh1ChnValStr);
}

void TModIndSmplDlg::ModIndCh2ValScrlBrChange(TObject*) {
  // The second bar stays disabled and its label unchanged while one channel is shown.
  if (ModIndNumChan != 2) return;
  ModIndCh2ChnValStr = IntToStr(edit::BarPosToValue(ModIndCh2ValScrlBr->Position()));
  ModIndCh2ChnST->SetCaption(ModIndCh2InpStr + ModIndCh2ChnValStr);
  ModIndCh2ValScrlBr->SetHint(ModIndCh2ChnValStr);
}

// Writes just the one sample at the cursor index per channel, converting bar positions back
// through edit::BarPosToValue.
void TModIndSmplDlg::StoreBars() {
  const int i = ModIndCursPosScrlBr->Position();
  ModIndCh1SmplArray[i] = edit::BarPosToValue(ModIndCh1ValScrlBr->Position());
  if (ModIndNumChan == 2) ModIndCh2SmplArray[i] = edit::BarPosToValue(ModIndCh2ValScrlBr->Position());
}

void TModIndSmplDlg::ModIndDlgAplyBtnClick(TObject*) {
  StoreBars();
  ModIndCh1PntBx->Repaint();
  if (ModIndNumChan == 2) ModIndCh2PntBx->Repaint();
}

// OK stores before closing; Cancel stores nothing, but values written by earlier Apply clicks stay
// in the arrays.
void TModIndSmplDlg::ModIndDlgOKBtnClick(TObject*) { StoreBars(); }

// Plots one point per index from ModIndStart to ModIndStop at x = 4*i + 120, so -30 lands at 0,
// the cursor frame at 120 and 30 at 240, then draws the red cursor line over the full height.
void TModIndSmplDlg::PaintTrace(TPaintBox* Box, const TModIndArray& Values) {
  TCanvas* c = Box->Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect{0, 0, Box->Width(), Box->Height()});
  c->Pen()->SetColor(clGray);
  c->MoveTo(0, 174);
  c->LineTo(248, 174);
  c->Pen()->SetColor(clLime);
  std::vector<TPoint> pts;
  for (int i = ModIndStart; i <= ModIndStop; ++i) {
    const Integer v = Values[i];
    // Each scale maps the full range onto 0..348 with zero on the gray midline: for 24 bits,
    // 8388607 gives 0, 0 gives 8388607/48073 = 174 and -8388608 gives 348; for 16 bits, 32767
    // gives 0, 0 gives 174 and -32768 gives 348; any other depth is drawn as 174 - v.
    const int y = ModIndBitSmpl == 24   ? (8388607 - v) / 48073
                  : ModIndBitSmpl == 16 ? (32767 - v) / 188
                                        : 174 - v;
    pts.push_back(TPoint{4 * i + 120, y});
  }
  c->Polyline(pts);
  const int x = 4 * ModIndCursPosScrlBr->Position() + 120;
  c->Pen()->SetColor(clRed);
  c->MoveTo(x, 0);
  c->LineTo(x, 348);
  c->Pen()->SetColor(clLime);
}

void TModIndSmplDlg::ModIndCh1PntBxPaint(TObject*) { PaintTrace(ModIndCh1PntBx, ModIndCh1SmplArray); }

void TModIndSmplDlg::ModIndCh2PntBxPaint(TObject*) {
  if (ModIndNumChan != 2) return;
  PaintTrace(ModIndCh2PntBx, ModIndCh2SmplArray);
}
