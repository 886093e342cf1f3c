/*
 * Finds pops with a worker thread, then walks the user through them for repair. TManPopThread
 * resets two per-channel lists of byte-offset pairs, runs TPopScanner over the stream and records
 * each pop through RecordPop while reporting to five status texts. TManPopDlg starts the worker on
 * its first activation, blocks until it ends and copies the lists and counts; it then shows either
 * "NO POPS FOUND" or the repair panels, left channel first. Each pop is loaded into FView and Buf,
 * and edits touch Buf through Slot. WriteFrames copies chosen slots straight into the stream's
 * memory before NextPop moves on.
 */
#include "U_ManPop.h"

#include <algorithm>
#include <memory>

#include "RestoreForms.h"
#include "SysUtils.h"
#include "U_AutoPopThread.h"
#include "WaveLE.h"

using restore_ui::Make;
using restore_ui::Off;
using restore_ui::On;

// ---------------------------------------------------------------- TManPopThread

TManPopThread::TManPopThread(TStaticText* xAnalSmplTxt, TStaticText* xSmplTxt, TStaticText* xChnTxt,
                             TStaticText* xPopFndChSTxt, TStaticText* xPopFndSTxt)
    : AnalSmplTxt(xAnalSmplTxt),
      SmplTxt(xSmplTxt),
      ChnTxt(xChnTxt),
      PopFndChSTxt(xPopFndChSTxt),
      PopFndSTxt(xPopFndSTxt) {}

TManPopThread::~TManPopThread() { WaitForRun(); }

// The lists start as one zero pair, so d[1] == 0 marks an empty list and the first pop overwrites
// that pair; later pops are appended, keeping pop k at indexes 2k and 2k + 1.
void TManPopThread::RecordPop(Cardinal Start, Cardinal End) {
  TPopData& d = Ch == 0 ? thLeftPopData : thRightPopData;
  if (d[1] == 0) {
    d[0] = Start;
    d[1] = End;
  } else {
    d.push_back(Start);
    d.push_back(End);
  }
  ++(Ch == 0 ? thLPop : thRPop);
}

void TManPopThread::Execute() {
  // Each run starts from a single zero pair per channel, the state RecordPop expects.
  thLeftPopData.assign(2, 0);
  thRightPopData.assign(2, 0);
  thLPop = thRPop = 0;
  const TPopFrames f = PopFramesOf(thPopStream, thHdrSize, thBlockAlign);
  TPopScanner Scan(PopParamsOf(thPopThreshHold, thOverCntThr, thPopMaxWidth, thPopMinWidth, thBandFail), f,
                   thReadType == S16);
  // Ch is switched at the start of each channel pass and a count of 0 is reported.
  Scan.OnPass = [this](int Chan) {
    Ch = Chan;
    Report(0);
  };
  // Reports the current Smp again so the new pop total shows at once.
  Scan.OnPop = [this](std::uint32_t PopStart, std::uint32_t PopEnd, int) {
    RecordPop(PopStart, PopEnd);
    Report(Smp);
  };
  Scan.OnProgress = [this](std::int32_t Count) {
    Report(Count);
    return WorkerEscPressed();
  };
  thPopStream->SetPosition(Scan.Run());
}

void TManPopThread::UpdateStatus() {
  SmplTxt->SetCaption(IntToStr(Smp));
  ChnTxt->SetCaption(Ch == 0 ? "Searching Left Channel for Pops" : "Searching Right Channel for Pops");
  PopFndChSTxt->SetCaption(Ch == 0 ? "Left Channel Pops Found:" : "Right Channel Pops Found:");
  PopFndSTxt->SetCaption(IntToStr(Ch == 0 ? thLPop : thRPop));
  for (TStaticText* t : {AnalSmplTxt, SmplTxt, ChnTxt, PopFndChSTxt, PopFndSTxt}) t->Repaint();
}

// ---------------------------------------------------------------- TManPopDlg

TManPopDlg::TManPopDlg(TComponent* Owner, Integer xfPopMinWidth, Integer xfPopMaxWidth,
                       double xfPopThreshHold, Integer xBandFail, Integer xfOverCntThr)
    : TForm(Owner),
      PopMinWidth(xfPopMinWidth),
      PopMaxWidth(xfPopMaxWidth),
      BandFail(xBandFail),
      OverCntThr(xfOverCntThr),
      PopThreshHold(xfPopThreshHold) {
  BuildForm();
  DoCreate();
}

TManPopDlg::~TManPopDlg() { DoDestroy(); }

void TManPopDlg::FormActivate(TObject*) {
  // Activation can happen more than once, but the scan must run only on the first.
  if (InitSuccessful) return;
  InitSuccessful = true;
  // OK is hidden and the dialog shrinks to the status panel while the scan runs.
  OKBtn->SetVisible(false);
  SetWidth(278);
  SetHeight(142);
  Repaint();  // the status panel shows before the scan's wait
  auto Worker = std::make_unique<TManPopThread>(AnalSmplSTxt, SmplTxt, ChnSTxt, PopFndChSTxt, PopFndSTxt);
  Worker->thPopStream = InpStream;
  Worker->thHdrSize = InpHdr.HdrSize;
  Worker->thBlockAlign = InpHdr.BlockAlign;
  Worker->thReadType = InpHdr.ReadType;
  Worker->thPopThreshHold = PopThreshHold;
  Worker->thOverCntThr = OverCntThr;
  Worker->thPopMaxWidth = PopMaxWidth;
  Worker->thPopMinWidth = PopMinWidth;
  Worker->thBandFail = BandFail;
  Worker->Start();
  // WaitFor blocks until the scan ends; the results are copied before the worker is destroyed.
  Worker->WaitFor();
  LeftPopData = Worker->thLeftPopData;
  RightPopData = Worker->thRightPopData;
  LPops = Worker->thLPop;
  RPops = Worker->thRPop;
  Worker.reset();

  // With no pops the form becomes a small notice with the Finished button under it.
  if (LPops + RPops == 0) {
    SetWidth(278);
    SetHeight(198);
    AnalSmplSTxt->SetVisible(false);
    SmplTxt->SetVisible(false);
    PopFndChSTxt->SetVisible(false);
    PopFndSTxt->SetVisible(false);
    ChnSTxt->SetCaption("NO POPS FOUND !!!");
    OKBtn->SetTop(120);
    OKBtn->SetLeft(100);
    OKBtn->SetVisible(true);
    return;
  }
  SetWidth(536);
  SetHeight(466);
  StatPnl->SetVisible(false);
  for (TControl* c : {static_cast<TControl*>(ShowPopPnl), static_cast<TControl*>(InfoPnl),
                      static_cast<TControl*>(FixChoicePnl), static_cast<TControl*>(OKBtn)})
    On(c);
  // The walk starts on the left channel unless it has no pops.
  Chan = LPops > 0 ? 0 : 1;
  LoadPop();
}

void TManPopDlg::LoadPop() {
  const TPopData& d = Chan == 0 ? LeftPopData : RightPopData;
  const Integer Offs = Chan == 0 ? LPopOffs : RPopOffs;
  // Offs indexes the current pair: offset 4 is the third pop, its start and end at 4 and 5.
  FView = TManPopView::Of(d[static_cast<std::size_t>(Offs)], d[static_cast<std::size_t>(Offs) + 1],
                          InpHdr.HdrSize, InpHdr.BlockAlign, InpStream->Size());
  ChnSTxt2->SetCaption(Chan == 0 ? "Left" : "Right");
  FoundSTxt->SetCaption(IntToStr(Chan == 0 ? LPops : RPops));
  StartSTxt->SetCaption(IntToStr(FView.APopStart));
  EndSTxt->SetCaption(IntToStr(FView.APopEnd));
  WinStartSTxt->SetCaption(IntToStr(FView.AWinStart));
  WinEndSTxt->SetCaption(IntToStr(FView.AWinEnd));
  LoadPopView();
  // Painting stays off until the first pop is loaded.
  NoDraw = false;
  ShowPopPntBx1->Repaint();
}

// Reads the displayed frames at their own offsets; the stream's position is not used.
void TManPopDlg::LoadPopView() {
  const auto* p = static_cast<const std::uint8_t*>(InpStream->Memory());
  // Buf gets one row per displayed frame; for non-S16 data only column 0 is read and column 1
  // stays 0.
  Buf.assign(FView.Frames.size(), {0, 0});
  const bool Stereo = InpHdr.ReadType == S16;
  for (std::size_t i = 0; i < FView.Frames.size(); ++i) {
    Buf[i][0] = static_cast<std::int16_t>(wave::LoadLE16(p + FView.Frames[i]));
    if (Stereo) Buf[i][1] = static_cast<std::int16_t>(wave::LoadLE16(p + FView.Frames[i] + 2));
  }
  // Last is the pop's final slot: PopFirst 10 and APopLen 6 give slot 15.
  const int Last = FView.PopFirst + static_cast<int>(FView.APopLen) - 1;
  PopStartValSTxt->SetCaption(IntToStr(Slot(FView.PopFirst)));
  PopEndValSTxt->SetCaption(IntToStr(Slot(Last)));
}

void TManPopDlg::WriteFrames(int FirstSlot, int Count) {
  auto* p = static_cast<std::uint8_t*>(InpStream->Memory());
  const bool Stereo = InpHdr.ReadType == S16;
  // Both columns are written for S16 data, so the other channel's buffered, unchanged samples are
  // stored back too.
  for (int i = FirstSlot; i < FirstSlot + Count; ++i) {
    const std::int64_t o = FView.Frames[static_cast<std::size_t>(i)];
    wave::StoreLE16(p + o, static_cast<std::uint16_t>(Buf[static_cast<std::size_t>(i)][0]));
    if (Stereo) wave::StoreLE16(p + o + 2, static_cast<std::uint16_t>(Buf[static_cast<std::size_t>(i)][1]));
  }
}

void TManPopDlg::ShowPopPntBx1Paint(TObject*) {
  if (NoDraw) return;
  TCanvas* c = ShowPopPntBx1->Canvas();
  c->Brush()->SetColor(clBlack);
  // The 250 × 350 area is cleared, with the zero line at the vertical middle, y = 175.
  c->FillRect(TRect{0, 0, 250, 350});
  c->Pen()->SetColor(clAqua);
  c->MoveTo(0, 175);
  c->LineTo(250, 175);
  const TColor Colours[3] = {clLime, clYellow, clRed};
  // Segment i joins slots i − 1 and i, 5 pixels apart, in the colour ManPopLineClass picks for it.
  for (int i = 1; i < FView.Slots(); ++i) {
    c->Pen()->SetColor(Colours[ManPopLineClass(FView, i)]);
    c->MoveTo(5 * (i - 1), ManPopY(Slot(i - 1)));
    c->LineTo(5 * i, ManPopY(Slot(i)));
  }
  if (DrawCursor) {
    // The scrollbar is 1-based, so position 1 draws at x = 0, on slot 0.
    const int x = 5 * FixPopCurPosScrlBr->Position() - 5;
    c->Pen()->SetColor(clBlue);
    c->MoveTo(x, 0);
    c->LineTo(x, 350);
  }
}

void TManPopDlg::ShowCursorValue() {
  const int v = Slot(FixPopCurPosScrlBr->Position() - 1);
  FixPopValTrkBr->SetPosition(v);
  FixPopValEdit->SetText(IntToStr(v));
}

void TManPopDlg::ShowChoice() {
  Off(ManFixPnl);
  Off(FrcValPnl);
  On(FixChoicePnl);
  DrawCursor = false;
}

void TManPopDlg::NextPop() {
  if (Chan == 0) {
    LPopOffs += 2;
    --LPops;
  } else {
    RPopOffs += 2;
    --RPops;
  }
  ShowChoice();
  // When the left channel runs out the walk moves to the right; when both are out the dialog
  // closes with mrOk.
  if (Chan == 0 && LPops > 0) {
    LoadPop();
  } else if (RPops > 0) {
    Chan = 1;
    LoadPop();
  } else {
    NoDraw = true;
    SetModalResult(mrOk);
  }
}

void TManPopDlg::ManEditBtnClick(TObject*) {
  Off(FixChoicePnl);
  On(ManFixPnl);
  // The cursor range covers the whole window, e.g. AWinStart 1000 and AWinEnd 1049 give 1 to 50.
  FixPopCurPosScrlBr->SetMax(static_cast<int>(FView.AWinEnd - FView.AWinStart + 1));
  FixPopCurPosScrlBr->SetPosition(1);
  FixPopCurPosEdit->SetText(IntToStr(FView.AWinStart));
  // ShowCursorValue runs before DrawCursor is set, so moving the value slider here does not write
  // into Buf.
  ShowCursorValue();
  DrawCursor = true;
  ShowPopPntBx1->Repaint();
}

void TManPopDlg::FixPopCurPosScrlBrChange(TObject*) {
  // Shows the absolute position: scroll position p is AWinStart + p − 1.
  FixPopCurPosEdit->SetText(IntToStr(FixPopCurPosScrlBr->Position() + FView.AWinStart - 1));
  ShowCursorValue();
  ShowPopPntBx1->Repaint();
}

void TManPopDlg::FixPopValTrkBrChange(TObject*) {
  if (!DrawCursor) return;
  // Edits change only Buf; the stream is written on Save.
  Slot(FixPopCurPosScrlBr->Position() - 1) = static_cast<std::int16_t>(FixPopValTrkBr->Position());
  FixPopValEdit->SetText(IntToStr(FixPopValTrkBr->Position()));
  ShowPopPntBx1->Repaint();
}

void TManPopDlg::SaveBtnClick(TObject*) {
  // Save writes every slot of the window, not just the pop.
  WriteFrames(0, FView.Slots());
  Modified = true;
  NextPop();
}

void TManPopDlg::CancelChgBtnClick(TObject*) {
  // Nothing has been written yet, so reloading from the stream drops the edits.
  LoadPopView();
  ShowChoice();
  ShowPopPntBx1->Repaint();
}

void TManPopDlg::ReduceBtnClick(TObject*) {
  int Max = 0;
  for (int i = FView.PopFirst; i < FView.PopFirst + FView.APopLen; ++i)
    Max = std::max(Max, PopMagnitude(Slot(i)));
  // An all-zero pop has no scale: it is left as it is.
  if (Max > 0) {
    int n[4];
    // A neighbour slot below 0 counts as a zero sample.
    for (int i = 0; i < 4; ++i) n[i] = FView.NeighbourSlot(i) < 0 ? 0 : Slot(FView.NeighbourSlot(i));
    const long double k = PopScale(n[0], n[1], n[2], n[3], Max);
    for (int i = FView.PopFirst; i < FView.PopFirst + FView.APopLen; ++i)
      Slot(i) = ScaledPopSample(Slot(i), k);
    WriteFrames(FView.PopFirst, static_cast<int>(FView.APopLen));
    Modified = true;
  }
  // The walk moves on even when nothing was changed.
  NextPop();
}

void TManPopDlg::ForceBtnClick(TObject*) {
  Off(FixChoicePnl);
  On(FrcValPnl);
}

void TManPopDlg::FrcValTrkBrChange(TObject*) { FrcValEdit->SetText(IntToStr(FrcValTrkBr->Position())); }

void TManPopDlg::ApplyBtnClick(TObject*) {
  for (int i = FView.PopFirst; i < FView.PopFirst + FView.APopLen; ++i)
    Slot(i) = static_cast<std::int16_t>(FrcValTrkBr->Position());
  WriteFrames(FView.PopFirst, static_cast<int>(FView.APopLen));
  Modified = true;
  NextPop();
}

void TManPopDlg::FrcCancelBtnClick(TObject*) { CancelChgBtnClick(nullptr); }

void TManPopDlg::IgnoreBtnClick(TObject*) { NextPop(); }
