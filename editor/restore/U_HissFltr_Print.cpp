// The hiss window's print stage: "Create Noise Print", the print and thresholds, the print
// stage's controls, and "Apply Filter" with its worker.
#include <algorithm>
#include <new>

#include "Dialogs.h"
#include "SysUtils.h"
#include "U_HissFltr.h"
#include "U_Wait.h"
#include "FalseWarnings.h"

// ---------------------------------------------------------------- THissApplyThread

THissApplyThread::THissApplyThread(TStaticText* xPrgSTxt, TStaticText* xSTxt2) : ST(xPrgSTxt), ST2(xSTxt2) {}

// The destructor waits for the run, so the worker never outlives the streams and threshold arrays
// it reads.
THissApplyThread::~THissApplyThread() { WaitForRun(); }

void THissApplyThread::Execute() {
  thError = 0;
  THissApply a;
  a.N = thFFTLngth;
  a.AttnLvl = thAttnLvl;
  a.LThrsh = thLThrsh;
  a.RThrsh = thRThrsh;
  // Each progress call reports the count and returns whether Esc was pressed. A false result from
  // Run becomes thError 2.
  a.OnProgress = [this](std::int32_t Count) {
    Report(Count);
    return WorkerEscPressed();
  };
  THissFrames In;
  In.Data = static_cast<const std::uint8_t*>(thInpStream->Memory());
  In.Size = thInpStream->Size();
  In.HdrSize = thHdrSize;
  In.BlockAlign = thBlockAlign;
  In.Stereo = thReadType == S16;
  try {
    // Output goes straight into tmpStream's memory, which AppBtn1Click sizes to the input's size
    // first.
    if (!a.Run(In, static_cast<std::uint8_t*>(thTmpStream->Memory()))) thError = 2;
  } catch (const std::bad_alloc&) {
    thError = 1;
  }
}

void THissApplyThread::UpdateStatus() {
  ST->SetCaption("Sample: " + IntToStr(Smp));
  ST->Repaint();
  ST2->Repaint();
}

// ---------------------------------------------------------------- print

// Builds the print from the byte-offset segments at the size of FFTSzRGrp1. The old print and
// arrays stand until a new one is complete, so a failed rebuild never leaves arrays that do
// not match the FFT length.
bool THissFlter::BuildNoisePrint() {
  // The unique_ptr frees the wait dialog on every return, including the early ones.
  auto Wait = std::make_unique<TWaitDlg1>(this);
  Wait->SetHeight(125);
  Wait->WaitText3->SetVisible(false);
  Wait->ClipPnl1->SetVisible(false);
  Wait->WaitText1->SetAutoSize(true);
  Wait->WaitText1->SetCaption("Creating Hiss/Noise Print....");
  Wait->Show();
  Wait->Repaint();

  FNoMemory = false;
  const int N = HissFftLength(FFTSzRGrp1->ItemIndex());
  // The build works on copies, so any failure leaves PrintSeg, the prints and FFTLngth unchanged.
  THissSegments Seg[2] = {PrintSeg[0], PrintSeg[1]};
  if (!DropShortSegments(Seg[0], Seg[1], N)) return false;
  std::vector<double> Prnt[2], Work[4];
  try {
    // There are N/2+1 bins, so 2048 gives 1025 (0 to 1024), matching the HlfFFTLngth cap in
    // PaintBoxPaint.
    for (auto& p : Prnt) p.assign(static_cast<std::size_t>(N / 2 + 1), 0.0);
    for (auto& w : Work) w.assign(static_cast<std::size_t>(N), 0.0);
  } catch (const std::bad_alloc&) {
    Wait->Hide();
    FNoMemory = true;
    MessageDlg("Not Enough Memory For Arrays - Aborting!", mtError, {mbOK}, 0);
    return false;
  }
  THissFrames F;
  F.Data = static_cast<const std::uint8_t*>(InpStream->Memory());
  F.Size = InpStream->Size();
  F.HdrSize = InpHdr.HdrSize;
  F.BlockAlign = InpHdr.BlockAlign;
  F.Stereo = IntRdType == S16;
  double* const W[4] = {Work[0].data(), Work[1].data(), Work[2].data(), Work[3].data()};
  // Mono accumulates only channel 0, so HissPrntR stays all zeros and HissMaxR stays 0.
  for (int Chan = 0; Chan < (F.Stereo ? 2 : 1); ++Chan)
    for (int k = 0; k < 3; ++k) {
      if (Seg[Chan].Empty(k)) continue;
      AccumulateSegmentPrint(F, Chan, Seg[Chan].Start[k], Seg[Chan].Stop[k], N, Prnt[Chan].data(), W);
      // The stored start is replaced by SteppedBackStart's value and kept in PrintSeg for later
      // rebuilds at another size.
      Seg[Chan].Start[k] = SteppedBackStart(Seg[Chan].Start[k], F.HdrSize, F.BlockAlign, N);
    }
  PrintSeg[0] = Seg[0];
  PrintSeg[1] = Seg[1];
  FFTLngth = N;
  HlfFFTLngth = N / 2;
  HissPrntL.swap(Prnt[0]);
  HissPrntR.swap(Prnt[1]);
  // Both arrays hold at least one bin here, so max_element never dereferences an empty range.
  HissMaxL = *std::max_element(HissPrntL.begin(), HissPrntL.end());
  HissMaxR = *std::max_element(HissPrntR.begin(), HissPrntR.end());
  CalcThreshold();
  Wait->Hide();
  return true;
}

void THissFlter::CalcThreshold() {
  // Each threshold is the print bin scaled by the level from the slider. The arrays follow the
  // print's length, so they change size with the FFT size.
  ThreshLvl = HissThreshLvl(ThrshLvlTrkBr1->Position());
  LThrsh.resize(HissPrntL.size());
  RThrsh.resize(HissPrntR.size());
  for (std::size_t k = 0; k < HissPrntL.size(); ++k)
    LThrsh[k] = HissPrntL[k] * static_cast<double>(ThreshLvl);
  for (std::size_t k = 0; k < HissPrntR.size(); ++k)
    RThrsh[k] = HissPrntR[k] * static_cast<double>(ThreshLvl);
}

void THissFlter::OKBtnClick(TObject*) {
  if (Marks.AllEmpty()) {
    MessageDlg("At least one Hiss reference must be selected !", mtError, {mbOK}, 0);
    return;
  }
  // The marks stay frame indices; the print works on a byte-offset copy made here once.
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k) {
      // For example, frame 1000 with BlockAlign 4 and HdrSize 44 becomes byte 4044.
      PrintSeg[c].Start[k] = Marks.Seg[c].Start[k] * InpHdr.BlockAlign + InpHdr.HdrSize;
      PrintSeg[c].Stop[k] = Marks.Seg[c].Stop[k] * InpHdr.BlockAlign + InpHdr.HdrSize;
    }
  if (!BuildNoisePrint()) {
    // After a memory failure the message was already shown and the marks stay as they are.
    if (FNoMemory) return;
    // Segments too short for the size are emptied, as the build drops them.
    const int N = HissFftLength(FFTSzRGrp1->ItemIndex());
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 3; ++k)
        if ((Marks.Seg[c].Stop[k] - Marks.Seg[c].Start[k]) * InpHdr.BlockAlign < 6LL * N)
          Marks.Seg[c].Stop[k] = Marks.Seg[c].Start[k];
    MessageDlg("Not Enough Samples To Calculate Chosen FFT Length or \n\rFFT calculation error!", mtError,
               {mbOK}, 0);
    LHissPntBx1->Repaint();
    RHissPntBx1->Repaint();
    return;
  }
  DrawWaveForm = false;
  Marks.Selecting = false;
  Playing = false;
  Marks.UseLeft = true;
  // Playback is only for marking, so the device closes when the print stage begins.
  CloseSegmentOutput();
  for (TControl* c : {static_cast<TControl*>(LTimeSTxt1), static_cast<TControl*>(RTimeSTxt1),
                      static_cast<TControl*>(ClkDrgSTxt1), static_cast<TControl*>(HlpSTxt1),
                      static_cast<TControl*>(LockChkBx1), static_cast<TControl*>(OKBtn)})
    c->SetVisible(false);
  LayoutPrint();
  DrawFFT = true;
  LHissPntBx1->Repaint();
  RHissPntBx1->Repaint();
}

void THissFlter::FFTSzRGrp1Click(TObject*) {
  // FSettingSize stops the SetItemIndex below from running this handler again. Clicks outside the
  // print stage are ignored.
  if (FSettingSize || !DrawFFT) return;
  if (!BuildNoisePrint()) {
    if (!FNoMemory)
      MessageDlg("Not Enough Samples To Calculate Chosen FFT Length or \n\rFFT calculation error!", mtError,
                 {mbOK}, 0);
    // The old print stands: the size shows the print's again.
    FSettingSize = true;
    // 512 is index 3, the last case.
    FFTSzRGrp1->SetItemIndex(FFTLngth == 4096 ? 0 : FFTLngth == 2048 ? 1 : FFTLngth == 1024 ? 2 : 3);
    FSettingSize = false;
    AppBtn1->SetEnabled(!HissPrntL.empty());
    return;
  }
  AppBtn1->SetEnabled(true);
  // The scroll range is recomputed for the new half length. For example, 4096 with an 851-pixel
  // panel gives Max 2.
  HissScrlBr1->SetMax(std::max(0, HlfFFTLngth / std::max(1, LHissPnl1->Width())));
  LHissPntBx1->Repaint();
  RHissPntBx1->Repaint();
}

void THissFlter::HissScrlBr1Change(TObject*) {
  LHissPntBx1->Repaint();
  RHissPntBx1->Repaint();
}

void THissFlter::AttenTrkBr1Change(TObject*) {
  // Only the caption changes. The attenuation is read when Apply Filter is pressed.
  AttnSTxt1->SetCaption(IntToStr(-AttenTrkBr1->Position()) + " db");
}

void THissFlter::ThrshLvlTrkBr1Change(TObject*) {
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  ThrshSTxt1->SetCaption("+" + IntToStr(-ThrshLvlTrkBr1->Position()) + " db");
  KV_FALSE_WARNINGS_END
  CalcThreshold();
  LHissPntBx1->Repaint();
  RHissPntBx1->Repaint();
}

void THissFlter::AppBtn1Click(TObject*) {
  DrawFFT = false;
  for (TControl* c :
       {static_cast<TControl*>(TraceSTxt1), static_cast<TControl*>(TraceSTxt2),
        static_cast<TControl*>(LHissPnl1), static_cast<TControl*>(RHissPnl1),
        static_cast<TControl*>(HissScrlBr1), static_cast<TControl*>(HissCntrlPnl1),
        static_cast<TControl*>(FFTSzRGrp1), static_cast<TControl*>(AppBtn1),
        static_cast<TControl*>(CancelBtn), static_cast<TControl*>(OKBtn), static_cast<TControl*>(LockChkBx1),
        static_cast<TControl*>(ClkDrgSTxt1), static_cast<TControl*>(HlpSTxt1)}) {
    c->SetVisible(false);
    c->SetEnabled(false);
  }
  LTimeSTxt1->SetCaption("Processing Samples... Please Wait...");
  LTimeSTxt1->SetBounds(5, 5, 220, 17);
  RTimeSTxt1->SetCaption("Sample: 0");
  RTimeSTxt1->SetBounds(5, 25, 220, 17);
  for (TControl* c : {static_cast<TControl*>(LTimeSTxt1), static_cast<TControl*>(RTimeSTxt1)}) {
    c->SetVisible(true);
    c->SetEnabled(true);
  }
  // The window shrinks to a small progress display while the worker runs.
  SetWidth(230);
  SetHeight(80);
  Refresh();

  // On success tmpStream keeps the filtered copy. On any error it is freed, set to null, and
  // HissError is set.
  tmpStream = new TMemoryStream;
  tmpStream->SetSize(InpStream->Size());
  // RTimeSTxt1 becomes the worker's "Sample:" label and LTimeSTxt1 is only repainted.
  auto Worker = std::make_unique<THissApplyThread>(RTimeSTxt1, LTimeSTxt1);
  Worker->thHlfFFTLngth = HlfFFTLngth;
  Worker->thFFTLngth = FFTLngth;
  Worker->thInpStream = InpStream;
  Worker->thTmpStream = tmpStream;
  Worker->thBlockAlign = InpHdr.BlockAlign;
  Worker->thHdrSize = InpHdr.HdrSize;
  Worker->thReadType = IntRdType;
  Worker->thAttnLvl = HissAttnLvl(AttenTrkBr1->Position());
  // The pointers are into LThrsh and RThrsh, which stay valid because WaitFor below blocks until
  // the worker ends.
  Worker->thLThrsh = LThrsh.data();
  Worker->thRThrsh = RThrsh.data();
  const Int64 Kept = InpStream->Position();
  Worker->Start();
  Worker->WaitFor();
  const Integer Err = Worker->thError;
  Worker.reset();
  // Esc (error 2) shows no message but still discards tmpStream.
  if (Err == 1) MessageDlg("Memory Error - Can Not Create Thread Arrays", mtError, {mbOK}, 0);
  if (Err != 0) {
    delete tmpStream;
    tmpStream = nullptr;
    HissError = true;
  } else {
    HissError = false;
  }
  // The input stream's position is put back as it was before the run.
  InpStream->SetPosition(Kept);
}
