// The launchers of restoration and analysis on the main window.
#include <cmath>
#include <memory>

#include "Dialogs.h"
#include "RestoreForms.h"
#include "SysUtils.h"
#include "U_AutoPop.h"
#include "U_AutoPopThread.h"
#include "U_GetFrqDlg.h"
#include "U_HissFltr.h"
#include "U_Main.h"
#include "U_ManPop.h"
#include "U_ShowVol.h"
#include "U_SpecDlg.h"
#include "U_SpecShow.h"
#include "U_Wait.h"

namespace {

// MC16 and MC24 count as extensible here: for them the launchers label and pick channels through
// gfExtChanArray and a checklist instead of the left/right group.
bool IsExtensible(const TWavFileHdr& h) { return h.ReadType == MC16 || h.ReadType == MC24; }

// Shows Dlg until one or two channels of its list are ticked; false when it is cancelled.
bool AskOneOrTwoChannels(TForm& Dlg, const TCheckListBox* List, std::vector<int>& Ticked) {
  // Each rejected choice beeps, explains and shows the dialog again, so the loop ends only on
  // cancel or on one or two ticks; callers take Ticked[0] as the first channel.
  for (;;) {
    if (Dlg.ShowModal() != mrOk) return false;
    Ticked = TickedChannels(List);
    if (Ticked.empty()) {
      MessageBeep(0);
      MessageDlg("At Least ONE Channel Must Be Selected !", mtError, {mbOK}, 0);
    } else if (Ticked.size() > 2) {
      MessageBeep(0);
      MessageDlg("Only A Maximum Of TWO Channels Can Be Selected At A Time!", mtError, {mbOK}, 0);
    } else {
      return true;
    }
  }
}

// "Cursor can not be within ..." for a cursor fewer than N frames before the end.
void ShowTooNearEnd(int N, int BlockAlign) {
  // Both units are given: with N = 512 and BlockAlign = 4 the message reads 512 samples or 2048
  // bytes.
  MessageBeep(0);
  MessageDlg("Cursor can not be within " + IntToStr(N) + " samples or " + IntToStr(N * BlockAlign) +
                 " bytes from End Of File",
             mtError, {mbOK}, 0);
}

// Launch protocol step 2: playback stops and the main window's output closes, so the dialog
// or worker is the working stream's only user.
void StopAndCloseOutput(TMainForm& F) {
  const String Mode = F.WavModeTxt1->Caption();
  if (Mode == "PLAYING" || Mode == "PAUSED") F.StopSpeedButton1Click(nullptr);
  // Each launcher that calls this reopens the output with OpenAudioOut on every way out, including
  // cancels and errors.
  F.CloseAudioOut();
}

// After an in-place change: marked modified, Undo offered.
void MarkModified(TMainForm& F) {
  // Only flags and the status text change here; redrawing the wave is left to the caller.
  F.gfModified = true;
  F.Undo1->SetEnabled(true);
  F.StatusBar1->Panels()->Items(0)->SetText("Modified");
}

// The five detector settings of the pop dialog.
struct TPopChoice {
  // Raw trackbar positions; Amp is later divided by 10 to give the detector threshold.
  Integer Amp, MinW, MaxW, Viol, BandFail;
};

// Shows the pop parameter dialog; false unless OK.
bool AskPopParams(TMainForm* Owner, bool Manual, TPopChoice& Out) {
  auto Dlg = std::make_unique<TAutoPopDlg>(Owner);
  // The manual filter uses the same dialog. Help context 55 is put on the form and on each of its
  // direct controls, and the note is hidden. The buttons move up to 356 so the client height can
  // shrink to 390.
  if (Manual) {
    Dlg->SetHint("Manual Pop Filter");
    Dlg->SetHelpContext(55);
    for (int i = 0; i < Dlg->ControlCount(); ++i) Dlg->Controls(i)->SetHelpContext(55);
    Dlg->SetCaption("Manual Pop Filtering...");
    Dlg->NoteLbl1->SetVisible(false);
    Dlg->OKBtn->SetTop(356);
    Dlg->CancelBtn->SetTop(356);
    Dlg->SetClientHeight(390);
  }
  if (Dlg->ShowModal() != mrOk) return false;
  // The brace order must follow TPopChoice's fields: Amp, MinW, MaxW, Viol, BandFail.
  Out = {Dlg->APAmpTrkBr1->Position(), Dlg->APMinTrkBr1->Position(), Dlg->APMaxTrkBr1->Position(),
         Dlg->ApViolTrkBr1->Position(), Dlg->APBndFailViolTrkBr1->Position()};
  return true;
}

}  // namespace

void TMainForm::AutoPopFilter1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  TPopChoice Choice{};
  // The parameters are asked before playback is touched, so cancelling leaves playback running.
  if (!AskPopParams(this, false, Choice)) return;
  StopAndCloseOutput(*this);

  // The clip wait dialog serves as a progress window. Of its clip panel only the left sample and
  // count texts stay, the first relabelled "Pops Fixed:", and WaitText3 is reset to "0".
  auto Wait = std::make_unique<TWaitDlg1>(this);
  Wait->SetFormStyle(fsNormal);
  Wait->SetCaption("Processing Pops...");
  Wait->ClipPnl1->SetVisible(true);
  for (TControl* c :
       {static_cast<TControl*>(Wait->LClipInd1), static_cast<TControl*>(Wait->RClipInd1),
        static_cast<TControl*>(Wait->LClipStatTxt1), static_cast<TControl*>(Wait->RClipStatTxt1),
        static_cast<TControl*>(Wait->RClipSmplStatTxt1), static_cast<TControl*>(Wait->RClipCntStatTxt1)})
    c->SetVisible(false);
  Wait->LClipSmplStatTxt1->SetLeft(64);
  Wait->LClipSmplStatTxt1->SetCaption("Pops Fixed:");
  Wait->WaitText3->SetCaption("0");
  Wait->Show();

  auto Worker = std::make_unique<TAutoPopThread>(Wait->WaitText3, Wait->WaitText2, Wait->WaitText1,
                                                 Wait->LClipSmplStatTxt1, Wait->LClipCntStatTxt1);
  // Repairs land in the working stream itself; there is no copy to swap in afterwards.
  Worker->thPopStream = gWrkStream;
  Worker->thBlockAlign = gfOrigHdr.BlockAlign;
  Worker->thReadType = gfOrigHdr.ReadType;
  Worker->thHdrSize = static_cast<Integer>(gfOrigHdr.HdrSize);
  // The slider position is in tenths: a position of 40 gives a threshold of 4.0.
  Worker->thPopThreshHold = Choice.Amp / 10.0;
  Worker->thOverCntThr = Choice.Viol;
  Worker->thBandFail = Choice.BandFail;
  Worker->thPopMaxWidth = Choice.MaxW;
  Worker->thPopMinWidth = Choice.MinW;
  Worker->Start();
  // WaitFor blocks this handler until the scan ends, so everything below sees the finished stream.
  Worker->WaitFor();
  // thModified must be read before the worker is destroyed.
  if (Worker->thModified) MarkModified(*this);
  Worker.reset();
  Wait->Hide();
  Wait.reset();
  // The samples may have changed, so the waveform data is rebuilt before the wave and edit views
  // are redrawn.
  OpenAudioOut();
  GetWaveImageData();
  UpdateWaveDisplay();
  UpdateEditDisplay();
}
void TMainForm::ManPopFilterClick(TObject*) {
  if (!gfWrkStreamOpen) return;
  TPopChoice Choice{};
  if (!AskPopParams(this, true, Choice)) return;
  // The constructor takes the settings in another order than TPopChoice: min width, max width,
  // threshold, band fail, violations.
  auto Dlg = std::make_unique<TManPopDlg>(this, Choice.MinW, Choice.MaxW, Choice.Amp / 10.0, Choice.BandFail,
                                          Choice.Viol);
  Dlg->InpStream = gWrkStream;
  Dlg->InpHdr.HdrSize = static_cast<Integer>(gfOrigHdr.HdrSize);
  Dlg->InpHdr.BlockAlign = gfOrigHdr.BlockAlign;
  Dlg->InpHdr.ReadType = gfOrigHdr.ReadType;
  StopAndCloseOutput(*this);
  // The scan itself starts when the dialog first activates inside ShowModal.
  Dlg->ShowModal();
  if (Dlg->Modified) MarkModified(*this);
  Dlg.reset();
  OpenAudioOut();
  GetWaveImageData();
  UpdateWaveDisplay();
  UpdateEditDisplay();
}
void TMainForm::HissFltr1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  // The memory check runs before playback is stopped, so a refusal leaves everything as it was.
  if (!MemoryRuleAllows(static_cast<std::uint64_t>(gWrkStream->Size()),
                        "Not Enough Memory for Hiss Filter Operation!\n\rAborting..."))
    return;
  StopAndCloseOutput(*this);
  auto Dlg = std::make_unique<THissFlter>(this);
  Dlg->InpStream = gWrkStream;
  Dlg->InpHdr.HdrSize = static_cast<Integer>(gfOrigHdr.HdrSize);
  Dlg->InpHdr.BlockAlign = gfOrigHdr.BlockAlign;
  Dlg->InpHdr.SampleRate = static_cast<Integer>(gfOrigHdr.SampleRate);
  Dlg->InpHdr.NumChannels = gfOrigHdr.NumChannels;
  Dlg->InpHdr.AvgBytes = static_cast<Integer>(gfOrigHdr.AvgBytes);
  Dlg->InpHdr.BitsSample = gfOrigHdr.BitsSample;
  Dlg->IntRdType = gfOrigHdr.ReadType;
  const TModalResult r = Dlg->ShowModal();
  // An error, a cancel or a missing result each leave the working stream untouched; only output is
  // reopened.
  if (Dlg->HissError || r == mrCancel || Dlg->tmpStream == nullptr) {
    Dlg.reset();
    OpenAudioOut();
    return;
  }
  // The filtered file becomes the working stream (the window's stream is taken, not copied).
  TMemoryStream* Filtered = Dlg->tmpStream;
  // Clearing the dialog's field before it is destroyed leaves the filtered stream held by
  // gWrkStream alone.
  Dlg->tmpStream = nullptr;
  Dlg.reset();
  delete gWrkStream;
  gWrkStream = Filtered;
  // The new stream is positioned just past the header, at the first frame.
  gWrkStream->SetPosition(gfOrigHdr.HdrSize);
  OpenAudioOut();
  GetWaveImageData();
  // The new stream's size may differ, so the scrollbar is enabled and its maximum recomputed.
  ScrollBar1->SetEnabled(true);
  SetScrollbarMax();
  MarkModified(*this);
  UpdateWaveDisplay();
  UpdateEditDisplay();
}
void TMainForm::GetFreq1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  const bool Ext = IsExtensible(gfOrigHdr);
  int Ch1 = 0, Ch2 = 0, PcmChan = 0;
  bool Two = false;
  auto Dlg = std::make_unique<TGetFreqDlg1>(this, Ext ? &gfExtChanArray : nullptr, gfOrigHdr.NumChannels);
  Dlg->gSampleRate = gfOrigHdr.SampleRate;
  Dlg->FFTSzRadGrp1Click(nullptr);  // step, position 1, maximum N/2 + 1, the shown frequency
  if (Ext) {
    restore_ui::Off(Dlg->DualChPnl);
    restore_ui::On(Dlg->MultiChanPnl);
    Dlg->OKBtn->SetTop(428);
    Dlg->CancelBtn->SetTop(428);
    Dlg->SetHeight(500);
    std::vector<int> Ticked;
    if (!AskOneOrTwoChannels(*Dlg, Dlg->MultiChChkLstBx, Ticked)) return;
    Ch1 = Ticked[0];
    Two = Ticked.size() > 1;
    Ch2 = Two ? Ticked[1] : 0;
  } else {
    // A mono file has only the first channel choice, so it is preselected and the group is turned
    // off.
    if (gfOrigHdr.NumChannels == 1) {
      Dlg->ChnGrpBx->SetItemIndex(0);
      restore_ui::Off(Dlg->ChnGrpBx);
    }
    if (Dlg->ShowModal() != mrOk) return;
    PcmChan = Dlg->ChnGrpBx->ItemIndex();
    // For plain PCM the channels are fixed at 0 and 1; PcmChan decides which of them are measured.
    Ch1 = 0;
    Ch2 = 1;
  }
  const int N = Dlg->FftLength();
  const int Pos = Dlg->FrqScrlBr1->Position();
  const double Step = Dlg->gFreqStep;
  Dlg.reset();

  const std::int64_t B = gfOrigHdr.BlockAlign;
  // gfFrom is a byte offset and N frames must fit after it: with B = 4 and N = 1024 at least 4096
  // bytes must remain.
  if (gWrkStream->Size() < static_cast<std::int64_t>(gfFrom) + N * B) {
    ShowTooNearEnd(N, static_cast<int>(B));
    return;
  }
  // PcmChan 0 measures only channel 0, 1 only channel 1, and any other index both; e.g. PcmChan =
  // 1 gives Use1 false and Use2 true. For multichannel files Ch1 is always used and Ch2 only with
  // a second tick.
  const bool Use1 = Ext || PcmChan != 1;
  const bool Use2 = Ext ? Two : PcmChan != 0;
  // Read at the query's own offsets: playback reading the stream goes on where it was.
  TSpecSource Src;
  Src.Data = static_cast<const std::uint8_t*>(gWrkStream->Memory());
  Src.Size = gWrkStream->Size();
  Src.BlockAlign = gfOrigHdr.BlockAlign;
  Src.ReadType = Ext ? gfOrigHdr.ReadType : S16;
  const TFreqMagnitudes m = FreqQueryMagnitudes(Src, gfFrom, N, Pos, Ch1, Use1, Ch2, Use2);

  auto Res = std::make_unique<TShowFreqDlg>(this);
  // The shown frequency is the bin position times the step, truncated: position 10 with a step of
  // 43.5 shows 435 hz.
  Res->StaticText1->SetCaption("Frequency: " + IntToStr(static_cast<Int64>(std::trunc(Pos * Step))) + " hz.");
  auto ShowPair = [](TStaticText* Cap, TStaticText* Val, double Mag) {
    restore_ui::On(Cap);
    restore_ui::On(Val);
    Val->SetCaption(IntToStr(static_cast<Int64>(std::trunc(Mag))));
  };
  if (Ext) {
    Res->StaticText2->SetCaption(gfExtChanArray[Ch1].ChanTxt + " Magnitude:");
    ShowPair(Res->StaticText2, Res->LMagStatTxt, m.Mag1);
    if (Two) {
      Res->StaticText3->SetCaption(gfExtChanArray[Ch2].ChanTxt + " Magnitude:");
      ShowPair(Res->StaticText3, Res->RMagStatTxt, m.Mag2);
    }
  } else {
    if (Use1) ShowPair(Res->StaticText2, Res->LMagStatTxt, m.Mag1);
    if (Use2) ShowPair(Res->StaticText3, Res->RMagStatTxt, m.Mag2);
  }
  Res->ShowModal();
}

void TMainForm::ShowSpec1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (!gfSmplSelected) {
    MessageBeep(0);
    MessageDlg("Nothing Selected !", mtError, {mbOK}, 0);
    return;
  }
  const bool Ext = IsExtensible(gfOrigHdr);
  Word Ch1 = 0, Ch2 = 0;
  Integer Chan = 0;
  std::unique_ptr<TSpecDlg1> Dlg;
  if (Ext) {
    Dlg = std::make_unique<TSpecDlg1>(this, &gfExtChanArray, gfOrigHdr.NumChannels);
    restore_ui::Off(Dlg->DualChPnl);
    restore_ui::On(Dlg->MultiChanPnl);
    Dlg->OKBtn->SetTop(344);
    Dlg->CancelBtn->SetTop(344);
    Dlg->SetHeight(410);
    std::vector<int> Ticked;
    if (!AskOneOrTwoChannels(*Dlg, Dlg->MultiChChkLstBx, Ticked)) return;
    Ch1 = static_cast<Word>(Ticked[0]);
    Ch2 = static_cast<Word>(Ticked.size() > 1 ? Ticked[1] : 0);
  } else {
    Dlg = std::make_unique<TSpecDlg1>(this, nullptr, gfOrigHdr.NumChannels);
    if (gfOrigHdr.NumChannels == 1) {
      Dlg->ChnGrpBx->SetItemIndex(0);
      restore_ui::Off(Dlg->ChnGrpBx);
    }
    if (Dlg->ShowModal() != mrOk) return;
    Chan = Dlg->ChnGrpBx->ItemIndex();
  }
  const int Item = Dlg->FFTSzeRadGrp1->ItemIndex();
  // Item 1 picks 256, item 2 picks 128 and any other index 512.
  const int N = Item == 1 ? 256 : Item == 2 ? 128 : 512;
  Dlg.reset();

  const std::int64_t B = gfOrigHdr.BlockAlign;
  const std::int64_t Size = gWrkStream->Size();
  if (static_cast<std::int64_t>(gfFrom) + N * B > Size) {
    ShowTooNearEnd(N, static_cast<int>(B));
    return;
  }
  std::int64_t L = gfSelectedLength;
  // The length in frames is cut so the last FFT window ends at the stream's end. With Size 10000,
  // gfFrom 44, B 4, N 512 and L 2000, 44 + 2512 × 4 = 10092 passes the end, so L becomes 9956 / 4
  // − 512 = 1977.
  if (static_cast<std::int64_t>(gfFrom) + (N + L) * B >= Size) L = (Size - gfFrom) / B - N;

  auto Show = std::make_unique<TSpecShow1>(this);
  Show->gInitSuccessful = false;
  Show->gNumChans = gfOrigHdr.NumChannels;
  Show->gCh1 = Ch1;
  Show->gCh2 = Ch2;
  Show->gChan = Chan;
  if (Ext) {
    Show->StaticText9->SetCaption(gfExtChanArray[Ch1].ChanTxt);
    if (gfOrigHdr.NumChannels > 1) Show->StaticText10->SetCaption(gfExtChanArray[Ch2].ChanTxt);
  }
  Show->gFFTSize = static_cast<Word>(N);
  Show->gSampleRate = gfOrigHdr.SampleRate;
  Show->grdType = gfOrigHdr.ReadType;
  Show->gBlockAlign = gfOrigHdr.BlockAlign;
  Show->gInpStream = gWrkStream;
  Show->gShowFrom = gfFrom;
  // A negative length is passed as 0.
  Show->gShowLength = static_cast<Cardinal>(L < 0 ? 0 : L);
  Show->gHdrSize = static_cast<Integer>(gfOrigHdr.HdrSize);
  Show->ShowModal();
}

void TMainForm::GetVol1Click(TObject*) {
  if (!gfWrkStreamOpen) return;
  if (!gfSmplSelected) {
    MessageBeep(0);
    MessageDlg("Nothing Selected for Get volume !", mtError, {mbOK}, 0);
    return;
  }
  if (gfOrigHdr.NumChannels > 8) {
    MessageBeep(0);
    MessageDlg("Only 8 Channels max are currently supported by Get Volume !\n\rAborting...", mtError, {mbOK},
               0);
    return;
  }
  // The dialog is given the same stream, so its position is kept and put back before output
  // reopens.
  const Int64 Kept = gWrkStream->Position();
  StopAndCloseOutput(*this);
  auto Dlg = std::make_unique<TShowVol1>(this, IsExtensible(gfOrigHdr) ? &gfExtChanArray : nullptr,
                                         gfOrigHdr.NumChannels);
  Dlg->InpStream = gWrkStream;
  Dlg->From = gfFrom;
  Dlg->SelSize = gfSelectedLength;
  Dlg->BlockAlign = gfOrigHdr.BlockAlign;
  Dlg->IntRdType = gfOrigHdr.ReadType;
  Dlg->NumChans = gfOrigHdr.NumChannels;
  // The main window is disabled and hidden for the whole modal run and restored before the dialog
  // is freed.
  SetEnabled(false);
  Hide();
  Dlg->ShowModal();
  Show();
  SetEnabled(true);
  Dlg.reset();
  gWrkStream->SetPosition(Kept);
  OpenAudioOut();
}
