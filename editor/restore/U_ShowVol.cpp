/*
 * The worker thread scans the selected frames of a memory stream into a TVolStats and writes each
 * channel's peak, full-scale count and, once finished, its average into the dialog's row controls.
 * The dialog builds eight rows, switches on only the rows that have a channel, and runs the worker
 * a single time at its first activation. FormActivate copies the public fields InpStream, From,
 * SelSize, IntRdType, BlockAlign and NumChans into the worker, so they must be set before the form
 * is shown. The worker holds pointers to the form's controls, so the form must outlive it.
 */
#include "U_ShowVol.h"

#include <algorithm>

#include "RestoreForms.h"
#include "SysUtils.h"

using restore_ui::Make;

// ---------------------------------------------------------------- TShowVolThread

TShowVolThread::TShowVolThread(TStaticText* xPrgSTxt, TStaticText* const (&xAvSTxt)[8],
                               TStaticText* const (&xPkSTxt)[8], TStaticText* const (&xMaxSTxt)[8],
                               TShape* const (&xIndSh)[8])
    : Prg(xPrgSTxt) {
  // The worker keeps its own copies of the form's control pointers; the controls themselves stay
  // owned by the form.
  std::copy(xAvSTxt, xAvSTxt + 8, ChAvSTxt);
  std::copy(xPkSTxt, xPkSTxt + 8, ChPkSTxt);
  std::copy(xMaxSTxt, xMaxSTxt + 8, ChMaxSTxt);
  std::copy(xIndSh, xIndSh + 8, ChIndSh);
}

// Waits for a run still going, so Execute never touches Stats or the controls after they are gone.
TShowVolThread::~TShowVolThread() { WaitForRun(); }

void TShowVolThread::Execute() {
  // Starts every run from zero. Done stays false until the end, so UpdateStatus never shows the
  // averages while Avg still holds sums.
  Stats = TVolStats{};
  Done = false;
  // thReadType holds a TReadType stored as an Integer.
  const auto Rt = static_cast<TReadType>(thReadType);
  // Mono PCM gives 1 channel and stereo PCM gives 2; other layouts take thNumChans, capped at 8.
  Stats.NumChans = TVolStats::ChannelsOf(Rt, thNumChans);
  // Shows the zeroed counters before the scan begins.
  Report(0);
  thInpStream->SetPosition(thFrom);
  // ScanVolume reads Memory() at its own offsets and stops before any frame that would pass Size,
  // so Stats.Frames can end up below thSelSize.
  ScanVolume(static_cast<const std::uint8_t*>(thInpStream->Memory()), thInpStream->Size(), thFrom, thSelSize,
             thBlockAlign, Rt, Stats, [this](std::uint32_t i) { Report(static_cast<Integer>(i)); });
  // Leaves the stream just after the last frame actually read; for example From 44, 1000 frames
  // and BlockAlign 4 leave it at 4044.
  thInpStream->SetPosition(thFrom + static_cast<Int64>(Stats.Frames) * thBlockAlign);
  // Finish has to run before Done is set, or the final report would show sums as averages.
  Stats.Finish();
  Done = true;
  // The final report gives the requested count thSelSize, even when fewer frames were read.
  Report(static_cast<Integer>(thSelSize));
}

void TShowVolThread::UpdateStatus() {
  Prg->SetCaption("Calculating Sample: " + IntToStr(Smp));
  for (int k = 0; k < 8; ++k) {
    // Rows the form left disabled have no channel and are skipped.
    if (!ChPkSTxt[k]->Enabled()) continue;
    ChPkSTxt[k]->SetCaption(IntToStr(Stats.Peak[k]));
    ChMaxSTxt[k]->SetCaption(UIntToStr(Stats.MaxCount[k]));
    ChPkSTxt[k]->Repaint();
    ChMaxSTxt[k]->Repaint();
    // The yellow mark is never reset during a run; once a channel reaches full scale it stays
    // yellow.
    if (Stats.Yel[k]) {
      ChIndSh[k]->Brush()->SetColor(clYellow);
      ChIndSh[k]->Repaint();
    }
  }
  // Averages appear only at the end, because before Finish the Avg entries are running sums.
  if (Done) {
    for (int k = 0; k < 8; ++k)
      if (ChPkSTxt[k]->Enabled()) ChAvSTxt[k]->SetCaption(IntToStr(Stats.Avg[k]));
    Prg->SetCaption("Calculations Complete - Read " + IntToStr(Smp) + " Samples");
  }
  Prg->Repaint();
}

// ---------------------------------------------------------------- TShowVol1

void TShowVol1::BuildForm() {
  SetName("ShowVol1");
  SetCaption("Show Volume Levels");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(497);
  SetClientHeight(253);
  SetHelpContext(39);
  SetShowHint(true);

  ChOutPnl = Make<TPanel>(this, this, "ChOutPnl", 8, 8, 481, 201);
  ChOutPnl->SetBevelOuter(bvLowered);
  auto Heading = [this](const char* Name, const char* Cap, int Left, int Width) {
    TStaticText* t = Make<TStaticText>(this, ChOutPnl, Name, Cap, Left, 8, Width, 17);
    t->Font()->SetStyle({fsBold, fsUnderline});
    return t;
  };
  ChnSTxt = Heading("ChnSTxt", "Channel", 8, 60);
  AvgSTxt = Heading("AvgSTxt", "Average Value", 140, 100);
  PkSTxt = Heading("PkSTxt", "Abs Peak Value", 240, 100);
  MaxSTxt = Heading("MaxSTxt", "Samples @ Max Value", 340, 136);
  // Row k sits at y = 32 + 20k, so the last row is at 172, inside the panel's height of 201.
  for (int k = 0; k < 8; ++k) {
    const int y = 32 + 20 * k;
    const String n = IntToStr(k + 1);
    auto Value = [&](const String& Name, int Left, int Width) {
      TStaticText* t = Make<TStaticText>(this, ChOutPnl, Name.c_str(), "0", Left, y, Width, 17);
      t->SetAutoSize(false);  // fixed size: the caption "0" must not shrink it
      t->SetBounds(Left, y, Width, 17);
      return t;
    };
    ChSTxt[k] = Make<TStaticText>(this, ChOutPnl, ("Ch" + n + "STxt").c_str(), "Ch" + n, 8, y, 136, 17);
    ChAvValSTxt[k] = Value("Ch" + n + "AvValSTxt", 140, 90);
    ChPkValSTxt[k] = Value("Ch" + n + "PkValSTxt", 240, 90);
    ChIndSh[k] = Make<TShape>(this, ChOutPnl, ("Ch" + n + "IndSh").c_str(), 344, y + 1, 14, 14);
    ChIndSh[k]->SetShape(stCircle);
    ChIndSh[k]->Brush()->SetColor(clBtnShadow);
    ChNumMaxSTxt[k] = Value("Ch" + n + "NumMaxSTxt", 366, 100);
    // Every row after the first starts switched off; ShowRow switches on the rows that get a
    // channel.
    if (k > 0)
      for (TControl* c : {static_cast<TControl*>(ChSTxt[k]), static_cast<TControl*>(ChAvValSTxt[k]),
                          static_cast<TControl*>(ChPkValSTxt[k]), static_cast<TControl*>(ChIndSh[k]),
                          static_cast<TControl*>(ChNumMaxSTxt[k])})
        restore_ui::Off(c);
  }
  PrgSTxt = Make<TStaticText>(this, this, "PrgSTxt", "Calculating Sample:", 8, 224, 380, 17);
  OkBtn = Make<TButton>(this, this, "OkBtn", "OK", 414, 220, 75, 25);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// Names a row, switches on its five controls and marks the indicator green; UpdateStatus turns it
// yellow once the channel reaches full scale.
void TShowVol1::ShowRow(int k, const String& Name) {
  ChSTxt[k]->SetCaption(Name);
  for (TControl* c : {static_cast<TControl*>(ChSTxt[k]), static_cast<TControl*>(ChAvValSTxt[k]),
                      static_cast<TControl*>(ChPkValSTxt[k]), static_cast<TControl*>(ChIndSh[k]),
                      static_cast<TControl*>(ChNumMaxSTxt[k])})
    restore_ui::On(c);
  ChIndSh[k]->Brush()->SetColor(clGreen);
}

// With a channel table, row 0 is always shown and the other rows only when their ChanEnum is
// nonzero. Without a table, NumChan 1 gives one mono row and any other value gives a left and a
// right row.
TShowVol1::TShowVol1(TComponent* Owner, TInpChansArrPtr xInpChansArrPtr, Integer xNumChan) : TForm(Owner) {
  BuildForm();
  NumChan = xNumChan;
  if (xInpChansArrPtr != nullptr) {
    // Only the first eight table entries are copied.
    std::copy(xInpChansArrPtr->begin(), xInpChansArrPtr->begin() + 8, InpChansArr.begin());
    ShowRow(0, InpChansArr[0].ChanTxt);
    for (int k = 1; k < 8; ++k)
      if (InpChansArr[k].ChanEnum != 0) ShowRow(k, InpChansArr[k].ChanTxt);
  } else if (NumChan == 1) {
    ShowRow(0, "MONO Channel");
  } else {
    ShowRow(0, "Left Channel");
    ShowRow(1, "Right Channel");
  }
  InitSuccessful = false;
  // The worker is created here with the row controls, but it is not started until FormActivate.
  Worker = new TShowVolThread(PrgSTxt, ChAvValSTxt, ChPkValSTxt, ChNumMaxSTxt, ChIndSh);
  DoCreate();
}

TShowVol1::~TShowVol1() {
  DoDestroy();
  // After a run Worker is nullptr, so this delete only frees a worker that never ran.
  delete Worker;
}

void TShowVol1::FormActivate(TObject*) {
  // Runs once: later activations, or a form whose worker has already been freed, return at once.
  if (InitSuccessful || !Worker) return;
  Worker->thInpStream = InpStream;
  Worker->thFrom = From;
  Worker->thSelSize = SelSize;
  Worker->thReadType = IntRdType;
  Worker->thBlockAlign = BlockAlign;
  Worker->thNumChans = NumChans;
  Repaint();  // the rows show before the wait
  Worker->Start();
  // Blocks the UI thread until Execute ends.
  Worker->WaitFor();
  // Freed right away and set to nullptr, so the destructor does not delete it a second time.
  delete Worker;
  Worker = nullptr;
  InitSuccessful = true;
}
