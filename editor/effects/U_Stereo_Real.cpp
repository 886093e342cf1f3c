/*
 * Implements the stereolize dialog and its two workers. SetInput sizes an empty stereo stream from
 * the mono input and copies the mono header into it. It then points the frame's format, read type
 * and gInpStream at that stream as 16-bit stereo at 44,100 Hz. DoStereolizeAll fills the stream by
 * running TStThread to completion; the preview button and ApplyStarting call it only when
 * fStPrevDone shows the attenuation changed since the last conversion. RunWorker then serves each
 * chunk: it copies frames straight across when expansion is off, or runs TExpThread with the ring
 * positions and clip counts the dialog carries between chunks.
 */
#include "U_Stereo_Real.h"

#include <algorithm>
#include <cstring>

#include "Dialogs.h"
#include "EffectControls.h"
#include "EqDialogTables.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"
#include "StereoBank.h"
#include "StereoExpand.h"
#include "StereoHeader.h"

namespace {

// The stereolize workers' status: the progress text and the left and right counts and
// indicators only.
class TStereoStatusView : public TWorkerStatusView {
 public:
  TStereoStatusView(TStaticText* ST, TStaticText* Ch1, TStaticText* Ch2, TShape* CI1, TShape* CI2)
      : FST(ST), FChST{Ch1, Ch2}, FChCI{CI1, CI2} {}
  // An indicator is only ever turned red here, never back; the counts are rewritten on every
  // status.
  void ShowStatus(const TWorkerStatus& Status) override {
    FST->SetCaption(WorkerProgressText(Status));
    for (int c = 0; c < 2; ++c) {
      FChST[c]->SetCaption(WorkerClipText(Status.ClipCount[c]));
      FChST[c]->Repaint();
      // Red is optional: a null pointer leaves both indicators as they are.
      if (Status.Red != nullptr && Status.Red[c]) {
        FChCI[c]->Brush()->SetColor(clRed);
        FChCI[c]->Repaint();
      }
    }
  }

 private:
  TStaticText* FST;
  TStaticText* FChST[2];
  TShape* FChCI[2];
};

std::unique_ptr<TWorkerStatusView> StereoStatus(TStaticText* ST, TStaticText* Ch1, TStaticText* Ch2,
                                                TShape* CI1, TShape* CI2) {
  return std::make_unique<TStereoStatusView>(ST, Ch1, Ch2, CI1, CI2);
}

void ShowStCtl(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

// The text gets an empty name, so several labels can share a parent without a name clash.
TStaticText* StText(TWinControl* Parent, const String& Caption, int L, int T, int W) {
  return EffectText(Parent, "", Caption, L, T, W);
}

// Every slider is 400 by 30 with help context 45. The range is set before the position, so a start
// such as -2 is not clamped to the bar's earlier range.
TTrackBar* StSlider(TWinControl* Parent, const String& Name, int L, int T, int Min, int Max, int Start,
                    int Page, int Freq, const String& Hint) {
  auto* b = new TTrackBar(Parent);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetBounds(L, T, 400, 30);
  b->SetRange(Min, Max);
  b->SetPageSize(Page);
  b->SetFrequency(Freq);
  b->SetPosition(Start);
  b->SetHint(Hint);
  b->SetHelpContext(45);
  return b;
}

}  // namespace

// ---- the workers ------------------------------------------------------------------------

TStereoWorker::TStereoWorker(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt,
                             TShape* xCh1CI, TShape* xCh2CI)
    : TWorkerThread(StereoStatus(xPrgSTxt, xCh1STxt, xCh2STxt, xCh1CI, xCh2CI)) {}

// The counts are stored before ShowProgress, because StereoStatusShown builds the displayed status
// from FCounts.
void TStereoWorker::Report(Cardinal Ch1Count, Cardinal Ch2Count, bool Ch1Red, bool Ch2Red, Integer Count) {
  FCounts[0] = Ch1Count;
  FCounts[1] = Ch2Count;
  RedArray[0] = Ch1Red;
  RedArray[1] = Ch2Red;
  ShowProgress(Count);
}

TWorkerStatus TStereoWorker::StereoStatusShown(bool DoPrev, const char* Prefix) const {
  TWorkerStatus s;
  s.DoPrev = DoPrev;
  s.Prefix = Prefix;
  s.ClipCount = FCounts;
  return s;
}

TStThread::TStThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TShape* xCh1CI,
                     TShape* xCh2CI)
    : TStereoWorker(xPrgSTxt, xCh1STxt, xCh2STxt, xCh1CI, xCh2CI) {}

// Waits for the run to end before the thread object and the fields it reads are destroyed.
TStThread::~TStThread() { WaitForRun(); }

TWorkerStatus TStThread::StatusShown() const { return StereoStatusShown(false, "Processing Frame: "); }

// StereolizeRun works on raw memory, not on the streams. It gets both buffers with their sizes and
// current positions, and the positions it reaches are written back, so a run stopped by Esc leaves
// each stream where conversion stopped.
void TStThread::Execute() {
  TStereoRunFields f;
  f.thFirst = thFirst;
  f.thFullStereoFrames = thFullStereoFrames;
  f.thPartStereoFrames = thPartStereoFrames;
  f.thGain = thGain;
  TStereoRunIo io;
  io.In = static_cast<const Byte*>(thInpStream->Memory());
  io.InSize = thInpStream->Size();
  io.InPos = thInpStream->Position();
  io.Out = static_cast<Byte*>(thStStream->Memory());
  io.OutSize = thStStream->Size();
  io.OutPos = thStStream->Position();
  TStereoRunHooks hooks;
  // Adapts the run's progress fields to Report, so the two counters and indicators follow the
  // conversion.
  hooks.Status = [this](const TStereoRunFields& s) {
    Report(s.Ch1ClipCount, s.Ch2ClipCount, s.Ch1Red, s.Ch2Red, s.Smp);
  };
  hooks.EscPressed = WorkerEscPressed;
  thDoStereo = StereolizeRun(f, io, hooks);
  Ch1ClipCount = f.Ch1ClipCount;
  Ch2ClipCount = f.Ch2ClipCount;
  thInpStream->SetPosition(io.InPos);
  thStStream->SetPosition(io.OutPos);
}

TExpThread::TExpThread(TStaticText* xPrgSTxt, TStaticText* xCh1STxt, TStaticText* xCh2STxt, TShape* xCh1CI,
                       TShape* xCh2CI)
    : TStereoWorker(xPrgSTxt, xCh1STxt, xCh2STxt, xCh1CI, xCh2CI) {}

TExpThread::~TExpThread() { WaitForRun(); }

TWorkerStatus TExpThread::StatusShown() const { return StereoStatusShown(thDoPrev, "Calculating Sample: "); }

// The expansion reads the stereo stream and writes the output from their current positions; the
// sizes passed are the bytes left after those positions.
void TExpThread::Execute() {
  TExpRunFields f;
  f.thMainGain = thMainGain;
  f.thEchoGain = thEchoGain;
  f.thDoPrev = thDoPrev;
  f.thReadPos = thReadPos;
  f.thWritePos = thWritePos;
  f.thSampleRate = thSampleRate;
  f.thCh1ClipCount = thCh1ClipCount;
  f.thCh2ClipCount = thCh2ClipCount;
  f.thExpSelLngth = thExpSelLngth;
  TExpRunHooks hooks;
  hooks.Status = [this](const TExpRunFields& s) {
    Report(s.thCh1ClipCount, s.thCh2ClipCount, s.Ch1Red, s.Ch2Red, s.Smp);
  };
  hooks.EscPressed = WorkerEscPressed;
  const Int64 inPos = thStStream->Position(), outPos = thExpStream->Position();
  thDoExp =
      ExpansionRun(f, static_cast<const Byte*>(thStStream->Memory()) + inPos, thStStream->Size() - inPos,
                   static_cast<Byte*>(thExpStream->Memory()) + outPos, thExpStream->Size() - outPos, hooks);
  // The ring positions and clip counts are copied back whatever the result, so the dialog can
  // carry them into the next chunk.
  thReadPos = f.thReadPos;
  thWritePos = f.thWritePos;
  thCh1ClipCount = f.thCh1ClipCount;
  thCh2ClipCount = f.thCh2ClipCount;
  // The streams advance by the whole chunk only on success: for example 1024 frames x 4 bytes =
  // 4096 bytes. On failure both stay at the chunk's start.
  if (thDoExp) {
    const Int64 bytes = Int64{thExpSelLngth} * thBlockAlign;
    thStStream->SetPosition(inPos + bytes);
    thExpStream->SetPosition(outPos + bytes);
  }
}

// ---- the dialog -------------------------------------------------------------------------

TStereo_Real::TStereo_Real(TComponent* Owner) : TEffectDialog(Owner) {
  SetName("Stereo_Real");
  SetCaption("Stereolize with Preview....");
  SetClientWidth(600);
  SetClientHeight(430);
  fRoute3Frames = 4096;

  AttnPnl = EffectPanel(this, "AttnPnl", 8, 8, 585, 70);
  AttnPnl->SetHelpContext(45);
  StText(AttnPnl, "Stereolize Attenuation:", 8, 8, 150);
  AttnSTxt = StText(AttnPnl, "-2", 160, 8, 40);
  AttnSTxt->SetName("AttnSTxt");
  // Attenuation from -6 to 0 dB in 1 dB steps, starting at -2 to match the caption set just above.
  GainTrkBr = StSlider(AttnPnl, "GainTrkBr", 120, 28, -6, 0, -2, 1, 1, "Volume of Stereolizer Output");
  StText(AttnPnl, "-6 db", 80, 34, 40);
  StText(AttnPnl, "-3 db", 305, 8, 40);
  StText(AttnPnl, "0 db", 525, 34, 40);
  // Any change marks the conversion stale, so the next preview or Apply converts the whole file
  // again.
  GainTrkBr->OnChange = [this](TObject*) {
    AttnSTxt->SetCaption(IntToStr(GainTrkBr->Position()));
    fStPrevDone = false;
  };

  DoExpChkBx = new TCheckBox(this);
  DoExpChkBx->SetName("DoExpChkBx");
  DoExpChkBx->SetParent(this);
  DoExpChkBx->SetCaption("Add Stereo Expansion");
  DoExpChkBx->SetHelpContext(45);
  DoExpChkBx->SetBounds(8, 84, 200, 20);
  DoExpChkBx->SetChecked(true);
  DoExpChkBx->OnClick = [this](TObject* s) { DoExpChkBxClick(s); };

  ExpdPnl = EffectPanel(this, "ExpdPnl", 8, 108, 585, 150);
  ExpdPnl->SetHelpContext(45);
  struct TRow {
    const char* Label;
    const char* Bar;
    const char* Value;
    int Max, Start, Page, Freq;
    const char* Hint;
    const char* Lo;
    const char* Hi;
  };
  // Each row gives the label, the bar and value-text names, the maximum, start, page and tick
  // frequency, the hint and the end labels; every bar's minimum is 0.
  const TRow rows[3] = {{"Expansion Pre Mix Volume:", "PMixTrkBr1", "PMValSTxt1", 100, 90, 10, 5,
                         "Pre Expansion Volume", "0%", "100%"},
                        {"Expansion Volume:", "ExpTrkBr1", "ExpValSTxt1", 100, 35, 10, 5,
                         "Expanded Stereo Volume ", "0%", "100%"},
                        {"Expansion Delay in ms:", "DlyTrkBr1", "DlyValSTxt1", 500, 60, 25, 10,
                         "Expansion Delay Time in Milliseconds", "0", "500"}};
  TTrackBar* bars[3];
  TStaticText* values[3];
  for (int i = 0; i < 3; ++i) {
    const TRow& r = rows[i];
    // Rows are 48 pixels apart (y = 4, 52, 100), with the bar 16 pixels below its label.
    const int y = 4 + i * 48;
    StText(ExpdPnl, r.Label, 8, y, 170);
    values[i] = StText(ExpdPnl, IntToStr(r.Start), 180, y, 40);
    values[i]->SetName(r.Value);
    bars[i] = StSlider(ExpdPnl, r.Bar, 120, y + 16, 0, r.Max, r.Start, r.Page, r.Freq, r.Hint);
    StText(ExpdPnl, r.Lo, 80, y + 22, 36);
    StText(ExpdPnl, r.Hi, 525, y + 22, 40);
    TTrackBar* bar = bars[i];
    TStaticText* value = values[i];
    // bar and value are captured by copy, because the bars and values arrays go out of scope when
    // the constructor returns.
    bar->OnChange = [bar, value](TObject*) { value->SetCaption(IntToStr(bar->Position())); };
  }
  PMixTrkBr1 = bars[0];
  ExpTrkBr1 = bars[1];
  DlyTrkBr1 = bars[2];
  PMValSTxt1 = values[0];
  ExpValSTxt1 = values[1];
  DlyValSTxt1 = values[2];

  // 264 puts the status panel 6 pixels below the expansion panel, which ends at 108 + 150 = 258.
  StatPnl->SetTop(264);
  for (int c = 0; c < 2; ++c) {
    ChSTxt[c]->SetCaption("Ch" + IntToStr(c + 1) + " Clips");
    for (TControl* x : {static_cast<TControl*>(ChInd[c]), static_cast<TControl*>(ChSTxt[c]),
                        static_cast<TControl*>(ChClipsSTxt[c])})
      ShowStCtl(x, true);
  }
  RTPrvBtn->SetHint("Play the Changes");
  StpBtn->SetHint("Stp Playback");
  PlaceButtons(395);
  SetFrameHelp(45);
  // Replaces the frame's preview handler, so the mono file is converted before playback starts.
  RTPrvBtn->OnClick = [this](TObject* s) { StRTPrvBtnClick(s); };
  DoCreate();
}

void TStereo_Real::SetInput(TMemoryStream* Mono, Integer HdrSize, Integer UseSndDev, Integer PCMDSDevice) {
  gStInpStream = Mono;
  gStHdrSize = HdrSize;
  gUseSndDev = UseSndDev;
  gPCMDSDevice = PCMDSDevice;
  // The stereo stream's size comes from the mono size and header size, not from the header's
  // fields.
  const std::uint64_t size =
      StereoStreamSize(static_cast<std::uint64_t>(Mono->Size()), static_cast<std::uint32_t>(HdrSize));
  gStStream = std::make_unique<TMemoryStream>();
  gStStream->SetSize(static_cast<Int64>(size));
  // Only the header is copied. The frames are filled by DoStereolizeAll, and ApplyStarting patches
  // the header to the stereo sizes.
  std::memcpy(gStStream->Memory(), Mono->Memory(), static_cast<std::size_t>(HdrSize));
  // The frame plays and applies from the stereo stream, in its format.
  TWaveFormatExtensible& x = gWaveFormatExtensible;
  x = TWaveFormatExtensible{};
  x.Format.wFormatTag = 1;
  x.Format.nChannels = 2;
  x.Format.nSamplesPerSec = 44100;
  // 44,100 frames x 2 channels x 2 bytes = 176,400 bytes per second, and 4 bytes per frame.
  x.Format.nAvgBytesPerSec = 176400;
  x.Format.nBlockAlign = 4;
  x.Format.wBitsPerSample = 16;
  gRdType = S16;
  gHdrSize = HdrSize;
  gFrom = HdrSize;
  // From here the frame reads the stereo stream; the mono input stays reachable through
  // gStInpStream.
  gInpStream = gStStream.get();
}

bool TStereo_Real::DoStereolizeAll() {
  // Each call is counted, whether or not it completes, and ConversionsRun reports the count.
  ++FConversions;
  // The gain index is 15 plus the slider position, so -6 to 0 picks entries 9 to 15; the start
  // value of -2 picks entry 13.
  TStThread t(PrgSTxt, ChClipsSTxt[0], ChClipsSTxt[1], ChInd[0], ChInd[1]);
  // Every conversion starts from silence.
  t.thFirst = true;
  // The attenuation table is the equalizer's gain table from -6 to 0 dB.
  t.thGain = EqGainTable[15 + GainTrkBr->Position()];
  // The mono input is 16-bit, so 2 bytes per sample.
  t.thBlockAlign = 2;
  // n is the mono sample count, clamped to 0 for a stream no longer than its header. It is split
  // into blocks of 16 plus a remainder: 100 samples give 6 full and 4 part.
  const Int64 n = std::max<Int64>(gStInpStream->Size() - gStHdrSize, 0) / 2;
  t.thFullStereoFrames = static_cast<Cardinal>(n / 16);
  t.thPartStereoFrames = static_cast<Cardinal>(n % 16);
  // Both streams start right after their headers, so the whole file is converted.
  gStInpStream->SetPosition(gStHdrSize);
  gStStream->SetPosition(gStHdrSize);
  t.thInpStream = gStInpStream;
  t.thStStream = gStStream.get();
  t.Resume();
  t.WaitFor();
  return t.thDoStereo;
}

void TStereo_Real::StRTPrvBtnClick(TObject* Sender) {
  if (!fStPrevDone) {
    MessageDlg(
        "Due to the extreme amount of calculations and real time load,\r\nthe Mono channel will be split "
        "into the "
        "Stereo Channels BEFORE\r\nPlayback begins - please be patient. Hitting ESC will cancel\r\nthe "
        "operation. "
        "Once Playback begins, the Expander settings can\r\nbe changed while previewing",
        mtInformation, {mbOK}, 0);
    PrgSTxt->SetCaption("Calculating Stereo....");
    StatPnl->Repaint();
    // Esc leaves the conversion unfinished; the preview still plays what was converted.
    fStPrevDone = DoStereolizeAll();
  }
  // The frame's own preview then plays from the stereo stream, converted or not.
  RTPrvBtnClick(Sender);
}

void TStereo_Real::DoExpChkBxClick(TObject*) {
  // RunWorker reads fDoExp, so the checkbox takes effect on the next chunk.
  fDoExp = DoExpChkBx->Checked();
  ExpdPnl->SetEnabled(fDoExp);
  for (TTrackBar* b : {PMixTrkBr1, ExpTrkBr1, DlyTrkBr1}) b->SetEnabled(fDoExp);
}

bool TStereo_Real::RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) {
  // Apply does nothing when ApplyStarting could not convert or could not patch the header.
  if (!Preview && !FApplyReady) return false;
  // The stereo stream holds 16-bit stereo, so 4 bytes per frame.
  const Int64 bytes = Frames * 4;
  if (!fDoExp) {
    // Unexpanded: the converted frames as they are.
    const Int64 in = gInpStream->Position(), out = Out->Position();
    std::memcpy(static_cast<Byte*>(Out->Memory()) + out, static_cast<const Byte*>(gInpStream->Memory()) + in,
                static_cast<std::size_t>(bytes));
    gInpStream->SetPosition(in + bytes);
    Out->SetPosition(out + bytes);
    return true;
  }
  // On wave output the expansion needs a whole buffer: less than that ends the preview.
  if (Preview && gUseSndDev == 0 && bytes < gfWavBuffSize) return false;
  const Integer sr = static_cast<Integer>(gWaveFormatExtensible.Format.nSamplesPerSec);
  // Apply and the first preview chunk start with an empty ring and write position 0; later preview
  // chunks keep the echo going.
  if (!Preview || fFirst) {
    ExpansionRing().Clear(sr);
    fWritePos = 0;
  }
  TExpThread t(PrgSTxt, ChClipsSTxt[0], ChClipsSTxt[1], ChInd[0], ChInd[1]);
  t.thDoPrev = Preview;
  t.thMainGain = EffectLevel(PMixTrkBr1->Position());
  t.thEchoGain = EffectLevel(ExpTrkBr1->Position());
  // The read position is derived again for each chunk from the delay slider, so delay changes take
  // effect while previewing.
  fReadPos = ExpReadPos(fWritePos, sr, DlyTrkBr1->Position());
  t.thReadPos = fReadPos;
  t.thWritePos = fWritePos;
  t.thSampleRate = sr;
  // The clip counts carry across chunks, so the counters keep growing over a preview.
  t.thCh1ClipCount = fClipCount[0];
  t.thCh2ClipCount = fClipCount[1];
  t.thExpSelLngth = static_cast<Cardinal>(Frames);
  t.thStStream = gInpStream;
  t.thExpStream = Out;
  t.Resume();
  t.WaitFor();
  fReadPos = t.thReadPos;
  fWritePos = t.thWritePos;
  fClipCount[0] = t.thCh1ClipCount;
  fClipCount[1] = t.thCh2ClipCount;
  return t.thDoExp;
}

// Attenuation is locked during playback, since a change would only mark the conversion stale.
// Calling DoExpChkBxClick puts the expansion controls back in step with the checkbox.
void TStereo_Real::PreviewStarting() {
  for (TControl* c : {static_cast<TControl*>(AttnPnl), static_cast<TControl*>(GainTrkBr)})
    c->SetEnabled(false);
  DoExpChkBx->SetEnabled(true);
  DoExpChkBxClick(DoExpChkBx);
  PrgSTxt->SetCaption("Playing:");
}

void TStereo_Real::PreviewEnded() {
  for (TControl* c : {static_cast<TControl*>(AttnPnl), static_cast<TControl*>(GainTrkBr)})
    c->SetEnabled(true);
  PrgSTxt->SetCaption("Awaiting Command");
}

void TStereo_Real::HideControlsForApply() {
  for (TControl* c :
       {static_cast<TControl*>(AttnPnl), static_cast<TControl*>(DoExpChkBx), static_cast<TControl*>(ExpdPnl)})
    ShowStCtl(c, false);
}

void TStereo_Real::ApplyStarting() {
  // The conversion, then the header: a stopped conversion or a header that cannot take the
  // stereo sizes leaves the file as it was.
  FApplyReady = fStPrevDone || (fStPrevDone = DoStereolizeAll());
  if (!FApplyReady) return;
  const TStereoPatch p =
      StereoPatchHeader(static_cast<Byte*>(gStStream->Memory()), static_cast<std::uint32_t>(gStHdrSize),
                        static_cast<std::uint64_t>(gStStream->Size()));
  // Any result other than Done clears FApplyReady, which makes RunWorker refuse the apply.
  FApplyReady = p == TStereoPatch::Done;
}
