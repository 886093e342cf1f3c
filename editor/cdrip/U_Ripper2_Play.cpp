// Playing a track on the drive's own output, the drive test and the rip-and-play test.
#include <cstring>
#include <memory>

#include "Dialogs.h"
#include "SysUtils.h"
#include "U_RipThread.h"
#include "U_Ripper2.h"

// Works as a toggle. While the drive plays, it stops only playback that this dialog started
// (RipUnit.CDPlayActive). Otherwise it plays the first selected audio track and locks the other
// track buttons until Stop.
void TRipperDlg::PlayStopBtn1Click(TObject*) {
  if (!FDrive.TestUnitReady()) return;
  if (FDrive.IsAudioPlaying()) {
    if (RipUnit.CDPlayActive) {
      // StopPlay and PlayAudio report success as 1. On failure the caption and the button state
      // stay as they were.
      if (FDrive.StopPlay() == 1) {
        RipUnit.CDPlayActive = false;
        PlayStopBtn1->SetCaption("Play");
        EnableTrackButtons(true);
      } else {
        FMessages.Error("Stop error =  !!");
      }
    } else {
      FMessages.Beep();
      FMessages.Error("Stop other applications currently playing CD-Rom first!!");
    }
    return;
  }
  const Integer i = FirstSelectedAudio();
  if (i < 0) {
    FMessages.Error("Please select one Audio track");
    return;
  }
  if (TrkLstBx1->SelCount() > 1) FMessages.Information("Only first selected track will be played !!");
  TTrackEntry& t = RipUnit.TrackTbl[static_cast<std::size_t>(i)];
  // The stored track entry itself is widened to at least 11 sectors. For example StrtSctr 1000 and
  // EndSctr 1004 become 1000 to 1010, so 11 sectors are played.
  t.EndSctr = std::max(t.EndSctr, t.StrtSctr + 10);
  // The length counts both ends: EndSctr - StrtSctr + 1.
  if (FDrive.PlayAudio(t.StrtSctr, t.EndSctr - t.StrtSctr + 1) == 1) {
    RipUnit.CDPlayActive = true;
    PlayStopBtn1->SetCaption("Stop");
    EnableTrackButtons(false);
  } else {
    FMessages.Error("Play error =  !!");
  }
}

// After the checks, two tests are offered one after the other, and both can run. The rip-and-play
// test uses PlayTrk, stored here.
void TRipperDlg::TstBtn1Click(TObject*) {
  if (!FDrive.TestUnitReady()) return;
  const Integer i = FirstSelectedAudio();
  if (i < 0) {
    FMessages.Error("Please select one AUDIO track");
    ShowPage(TPage::Tracks);
    return;
  }
  PlayTrk = i;
  if (FDrive.IsAudioPlaying()) {
    FMessages.Beep();
    FMessages.Error("Stop CD-Rom Playback before ripping!!");
    ShowPage(TPage::Tracks);
    return;
  }
  // CheckRipSettings shows its own error, so this returns silently.
  if (!CheckRipSettings()) return;
  if (MessageDlg("Attempt to rip 30 seconds of audio to file DrvTst.wav ??", mtConfirmation, {mbYes, mbNo},
                 0) == mrYes)
    DriveTest(i);
  if (MessageDlg("Attempt to rip and play as digital stream ??", mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
    RipPlayTest();
}

void TRipperDlg::DriveTest(Integer Track) {
  ShowPage(TPage::Progress);
  ResetRipProgress();
  RipPrgPnl1->Repaint();
  const TTrackEntry t = RipUnit.TrackTbl[static_cast<std::size_t>(Track)];
  Integer block = 0;
  // Sectors StrtSctr to StrtSctr + 2249 make 2250 sectors, which is 30 seconds at 75 sectors per
  // second. At 2352 bytes each that gives 5292000, the data size written into the header below.
  if (!FReader.BeginRip(t.StrtSctr, t.StrtSctr + 2249, block)) {
    FMessages.Error("Not enough memory for the ripping buffers !\n\rAborting....");
    // On failure the prepared rip is undone and the settings page comes back, where the test was
    // started.
    UndoPreparedRip();
    ShowPage(TPage::Settings);
    return;
  }
  RipUnit.Rip.WrtBuff.assign(static_cast<std::size_t>(block), 0);
  RipUnit.Rip.RipPercent = 0;
  TRipWavFile out;
  // 30 seconds as the header says; these sizes are not rewritten after the test.
  if (!out.Create(IncludeTrailingPathDelimiter(GetCurrentDir()) + "DrvTst.wav", 5292000)) {
    FMessages.Error("Can NOT create file DrvTst.wav !\n\r" + out.Error() + "\n\rAborting....");
    UndoPreparedRip();
    ShowPage(TPage::Settings);
    return;
  }
  // The global RipOutFile points at this local file only while the worker runs. It is cleared
  // before out goes out of scope.
  RipOutFile = &out;
  auto worker =
      std::make_unique<TRipThread>(RipPrgBr1, RipPrgLbl1, RipPrgSTxt1, RipErrLbl1, RipErrSTxt1, Track);
  const DWORD start = RipClock().Ticks();
  worker->Resume();
  // WaitFor blocks this thread until the worker ends, so the elapsed time covers only the worker's
  // run.
  worker->WaitFor();
  const DWORD elapsedMs = RipClock().Ticks() - start;
  RipOutFile = nullptr;
  // The worker's results are copied before the worker is destroyed a few lines below.
  fR2LastASPIError = static_cast<Byte>(worker->thLastASPIError);
  const bool writeFailed = worker->thWriteFailed;
  if (writeFailed) FMessages.Error(out.WriteFailureText());
  // Only one write failure is reported: Finish's failure is shown only when the worker saw none.
  if (!out.Finish(false, 5292000) && !writeFailed) FMessages.Error(out.WriteFailureText());
  UndoPreparedRip();
  worker.reset();
  ShowPage(TPage::Settings);
  // Whole seconds on the monotonic clock; a test faster than a second counts as one.
  const Integer e = std::max<Integer>(1, static_cast<Integer>(elapsedMs / 1000));
  // Integer division: 7 seconds gives 30 / 7 = 4x. A test slower than 30 seconds shows 0x.
  FMessages.Information(IntToStr(e) + " secs. elapsed ripping 30 secs. of audio:" + "\n\r" + "\n\r" +
                        "Rip Speed = " + IntToStr(30 / e) + "x");
}

// Sets the CD audio format: 44100 Hz, 2 channels, 16 bits. The block align is 2 channels times 2
// bytes = 4, and the byte rate is 44100 times 4 = 176400.
bool TRipperDlg::OpenAudioOut() {
  RipPlayWavFmtEx = WAVEFORMATEX{};
  RipPlayWavFmtEx.wFormatTag = WAVE_FORMAT_PCM;
  RipPlayWavFmtEx.nChannels = 2;
  RipPlayWavFmtEx.nSamplesPerSec = 44100;
  RipPlayWavFmtEx.nAvgBytesPerSec = 176400;
  RipPlayWavFmtEx.nBlockAlign = 4;
  RipPlayWavFmtEx.wBitsPerSample = 16;
  // The queue's callbacks are set on every open. Fills come from the rip, running dry ends the
  // test, a failed write closes the device, and errors are shown with one text reworded.
  FQueue.OnFill = [this](char* Buff, Integer MaxBytes) { return FillFromRip(Buff, MaxBytes); };
  FQueue.OnRanDry = [this] { EndPlayTest(); };
  FQueue.OnWriteFailed = [this] { CloseAudioOut(); };
  FQueue.OnError = [this](const String& Text) {
    FMessages.Error(Text == "Wav Out Write Error" ? String("wav Write Error") : Text);
  };
  // True only for the Opened result; the form's window handle is passed with the two error
  // prefixes.
  return FQueue.OpenAudioOut(&RipPlayWavFmtEx, Handle(), "Can NOT open Wave Device -",
                             "prepare header error -") == TWaveOutQueue::TOpenResult::Opened;
}

void TRipperDlg::CloseAudioOut() { FQueue.CloseAudioOut(); }

bool TRipperDlg::WavOutReadBuff(Integer BufIdx, Integer ByteCount) {
  return FQueue.WavOutReadBuff(BufIdx, ByteCount);
}

// One buffer's data: the next placed block; blocks whose overlap was not found are skipped.
// 0 when nothing was filled (the range's end, Esc, or the test ended).
Integer TRipperDlg::FillFromRip(char* Buff, Integer MaxBytes) {
  // GetAsyncKeyState is nonzero when Esc is down or has been pressed since the last call.
  // EndPlayTest clearing gfContOutProc also makes every later fill return 0.
  if (GetAsyncKeyState(VK_ESCAPE) != 0 || !RipPlay.gfContOutProc) {
    EndPlayTest();
    return 0;
  }
  TRipState& r = RipUnit.Rip;
  for (;;) {
    PlayErr = FReader.ReadAudioBlock(r.WrtBuff.data());
    if (PlayErr == kBlockBitError) continue;
    if (PlayErr != kBlockPlaced || r.BlockBytes <= 0) return 0;
    break;
  }
  // At most MaxBytes are copied; the rest of a larger block is dropped.
  const Integer n = std::min(r.BlockBytes, MaxBytes);
  std::memcpy(Buff, r.WrtBuff.data(), static_cast<std::size_t>(n));
  return n;
}

void TRipperDlg::WavOutBuffDone(TMessage& Msg) { FQueue.WavOutBuffDone(Msg); }

void TRipperDlg::EndPlayTest() {
  if (FPlayEnded) return;  // Esc and the last returned buffer both end it: once
  FPlayEnded = true;
  FRipPlayActive = false;
  // With this flag cleared, the next FillFromRip call stops at once.
  RipPlay.gfContOutProc = false;
  RipPlay.gfWavBufIdx = 0;
  ShowPage(TPage::Settings);
  UndoPreparedRip();
}

void TRipperDlg::RipPlayTest() {
  ShowPage(TPage::PlayTest);
  RipPlayTstPnl1->Repaint();
  const TTrackEntry t = RipUnit.TrackTbl[static_cast<std::size_t>(PlayTrk)];
  Integer block = 0;
  FReader.SpinTrack = PlayTrk;
  // Cleared before the first failure path, so every early exit below runs EndPlayTest's cleanup
  // exactly once.
  FPlayEnded = false;
  if (!FReader.BeginRip(t.StrtSctr, t.EndSctr, block)) {
    FMessages.Error("Not enough memory for the ripping buffers !\n\rAborting....");
    EndPlayTest();
    return;
  }
  RipUnit.Rip.WrtBuff.assign(static_cast<std::size_t>(block), 0);
  RipPlay.gfWavBuffSize = block;
  // The wave device is opened only when it is not already open; otherwise the open device is
  // reused.
  if (!RipPlay.gfWavOutDeviceOpen && !OpenAudioOut()) {
    EndPlayTest();
    return;
  }
  // The fill, process and queue counters and the ring index start at zero for each test.
  RipPlay.gfFillOutBuffs = RipPlay.gfProcOutBuffs = RipPlay.gfQueOutBuffs = 0;
  RipPlay.gfWavBufIdx = 0;
  RipPlay.gfContOutProc = true;
  RipPlay.gfOutActive = true;
  FRipPlayActive = true;
  KvClearKeyLatch();  // an Esc from before the test does not stop it
  // The first buffer must fill, or the device is closed and the test ends.
  if (!WavOutReadBuff(0, RipPlay.gfWavBuffSize)) {
    CloseAudioOut();
    FMessages.Error("No filled buffers");
    EndPlayTest();
    return;
  }
  int filled = 1;
  // Filling stops at the first failure, since filled == j holds only while every earlier buffer
  // filled. For example, if buffer 2 fails, filled stays 2, the check fails at j = 3, and buffers
  // 0 and 1 are queued.
  for (int j = 1; j < TWaveOutQueue::kBuffs && filled == j; ++j)
    if (WavOutReadBuff(j, RipPlay.gfWavBuffSize)) ++filled;
  // Only filled buffers go to the device: an unfilled one would play stale memory.
  for (int j = 0; j < filled; ++j) {
    // A buffer that cannot be queued ends the test at once; the buffers queued before it are not
    // taken back here.
    if (!FQueue.QueOutBuff()) {
      EndPlayTest();
      return;
    }
  }
}
