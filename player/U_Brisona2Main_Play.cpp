// Playback: the wave-output queue filled by the decoder library's play chunks, the drain at
// the end of a track (and after every stop), the transport buttons and the seek by the slider.
#include <algorithm>
#include <cerrno>

#include "FileReason.h"
#include "PlayerMath.h"
#include "SysUtils.h"
#include "U_Brisona2Main.h"

namespace {

void PlayFail(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

}  // namespace

void TMainForm1::EnableTransport(bool Rew, bool Play_, bool Pause, bool Stop) {
  RewBitBtn1->SetEnabled(Rew);
  PlayBitBtn1->SetEnabled(Play_);
  PauseBitBtn1->SetEnabled(Pause);
  StopBitBtn1->SetEnabled(Stop);
}

// The decoder's next chunk into the buffer: at most one MPEG frame less than the buffer, so
// the library always has room for the frame it is in the middle of.
Integer TMainForm1::FillFromDecoder(int, char* Buff, Integer MaxBytes) {
  if (pDecGfp == nullptr || efDecodePlayChunk == nullptr) return 0;
  TCodecWaveHdrHead head{Buff, static_cast<std::uint32_t>(MaxBytes)};
  Byte l = 0, r = 0;
  const std::int32_t n = efDecodePlayChunk(&head, MaxBytes - kMp3FrameBytes, &DecFlagA, &DecFlagB,
                                           EqGains.data(), EqOn ? 1 : 0, &l, &r);
  if (n < 0) {
    // Not the end of the track: nothing more is asked of the decoder, and what is queued plays
    // out before the drain reports it.
    PlayFailReason =
        n == kPlayReadError ? SysErrorMessage(errno != 0 ? errno : EIO) : String(kDecoderStopped);
    Play.gfContOutProc = false;
    return 0;
  }
  LClip = l != 0;
  RClip = r != 0;
  LLvlShape4->Brush()->SetColor(LClip ? clRed : clBlack);
  RLvlShape4->Brush()->SetColor(RClip ? clRed : clBlack);
  return n > 0 ? std::min<Integer>(n, MaxBytes) : 0;
}

void TMainForm1::CloseAudioOut() {
  if (!PlayWavOutDevOpen()) return;
  Queue.CloseAudioOut();
}

void TMainForm1::PlayBitBtn1Click(TObject*) {
  // Only an open file on an open device can play: a failed open leaves no buffers to decode
  // into, and a list that reaches such an entry stops there.
  if (!IsOpen || !PlayWavOutDevOpen() || pDecGfp == nullptr) {
    if (PlayTheList) {
      PlayTheList = false;
      PlyLstStpBitBtn1Click(nullptr);
    }
    return;
  }
  if (IsPaused) {
    Queue.Restart();
    IsPaused = false;
    PlayBitBtn1->SetEnabled(false);
    PauseBitBtn1->SetEnabled(true);
    return;
  }
  Play.gfFillOutBuffs = 0;
  Play.gfProcOutBuffs = 0;
  Play.gfQueOutBuffs = 0;
  Play.gfContOutProc = true;
  Play.gfOutActive = true;
  Play.gfWavBufIdx = 0;
  PlayFailReason.clear();
  if (!Queue.WavOutReadBuff(0, PlayBuffSize())) {
    if (!PlayFailReason.empty()) {
      Play.gfOutActive = false;
      PlayFailed();
      return;
    }
    CloseAudioOut();
    // A file that gives nothing to play is named, as every refusal of an MP3 file is.
    PlayFail(WithFileAndReason("No filled buffers", MP3PlayerFileName, "The decoder gave no audio"));
    return;
  }
  // Only buffers that got data go to the device: an empty one would come back uncounted
  // and end the track early (a file shorter than four buffers).
  int filled = 1;
  while (filled < TWaveOutFields::kBuffs && Queue.WavOutReadBuff(filled, PlayBuffSize())) ++filled;
  Play.gfOutActive = true;
  for (int j = 0; j < filled; ++j) {
    if (!Queue.QueOutBuff()) return;  // the write failure closed the device
  }
  PlayBitBtn1->SetEnabled(false);
  for (TSpeedButton* b : {DecSpdBtn1, EncSpdBtn1, CloseSpdBtn1}) b->SetEnabled(false);
  for (TMenuItem* m : {DecodetoFile1, FileInfo1, TagInfo1, CloseMp31}) m->SetEnabled(false);
  StopBitBtn1->SetEnabled(true);
  PauseBitBtn1->SetEnabled(true);
  RewBitBtn1->SetEnabled(true);
  Timer1->SetEnabled(true);
  IsPaused = false;
}

void TMainForm1::WavOutBuffDone(TMessage& Msg) {
  // The device is closed and reopened by every stop, so returns come under the old handle too;
  // they count as long as the buffers are ours. A closed queue's memory is gone.
  if (!PlayWavOutDevOpen()) return;
  const auto* hdr = reinterpret_cast<const WAVEHDR*>(Msg.LParam);
  const auto& hdrs = Play.gWavHdr;
  if (hdr == nullptr || std::find(hdrs.begin(), hdrs.end(), hdr) == hdrs.end()) return;
  if ((hdr->dwFlags & WHDR_INQUEUE) != 0) return;  // written again since this return
  ++Play.gfProcOutBuffs;
  Play.gfQueOutBuffs = Play.gfFillOutBuffs - Play.gfProcOutBuffs;
  Play.gfOutActive = Play.gfQueOutBuffs > 0;
  if (Queue.WavOutReadBuff(Play.gfWavBufIdx, PlayBuffSize())) Queue.QueOutBuff();
  if (Play.gfOutActive) return;
  // Drained: the end of the data, or the last buffer back after a stop.
  Play.gfWavBufIdx = 0;
  Play.gfContOutProc = false;
  StopBitBtn1Click(nullptr);
  DecFlagA = 1;
  DecFlagB = 1;
  Timer1->SetEnabled(false);
  if (!PlayFailReason.empty()) {
    PlayFailed();
    return;
  }
  if (IsRewinding) {
    IsRewinding = false;
    PlayBitBtn1Click(nullptr);
  }
  if (pDecGfp == nullptr || pDecGfp->Seeking != 0) return;
  if (!PlayTheList) {
    // An entry clicked while the list played has ended (or "Next" or "Prev" stopped it): the
    // list stops as its own "Stop" stops it, so no command of a single open file comes on
    // while the list is shown, and "Play" plays the list from the clicked line.
    if (PlyLstOn && IsOpen && !PlayActive() && !WasPlaying) PlyLstStpBitBtn1Click(nullptr);
    return;
  }
  CloseSpdBtn1Click(nullptr);
  const bool back = DoPrev;
  if (DoPrev) {
    PlyLstPrvBitBtn1Click(nullptr);
    DoPrev = false;
  } else {
    PlyLstNxtBitBtn1Click(nullptr);
  }
  // The list ends after its last entry, or when no entry after a missing one opens.
  if (MP3PlayerFileName.size() < 2 || !OpenListEntry(back)) {
    PlayTheList = false;
    if (PlyLstItmLstBx1->Count() > 0) PlyLstItmLstBx1->SetItemIndex(0);
    PlyLstStpBitBtn1Click(nullptr);
    return;
  }
  PlyLstPlyBitBtn1->SetEnabled(false);
  PlayListPlay1->SetEnabled(false);
  PlyLstPseBitBtn1->SetEnabled(true);
  PlayListPause1->SetEnabled(true);
  PlayBitBtn1Click(nullptr);
}

// The decoder could not read the file, or could not go on, while playing: the track did not
// end, so the file is named with the reason and a playing list stops as its own Stop stops it
// instead of going on. A single file stays open, rewound, as after Stop.
void TMainForm1::PlayFailed() {
  const String reason = PlayFailReason;
  PlayFailReason.clear();
  IsRewinding = false;
  Play.gfContOutProc = false;
  if (efRewindPlay != nullptr && IsOpen) efRewindPlay();
  const bool list = PlayTheList;
  PlayTheList = false;
  PlayFail(WithFileAndReason("MP3 Playing Failed !", MP3PlayerFileName, reason));
  if (list) PlyLstStpBitBtn1Click(nullptr);
}

void TMainForm1::StopBitBtn1Click(TObject*) {
  Timer1->SetEnabled(false);
  if (!PlayWavOutDevOpen() || !Queue.Stop()) return;
  Play.gfContOutProc = false;
  ResetPlayDevice();
  if (!WasPlaying) {
    if (efRewindPlay != nullptr && IsOpen) efRewindPlay();
    SeekOffset = 0;
    SavedPos = 0;
    Timer1Timer(nullptr);
    PlayBitBtn1->SetEnabled(PlayWavOutDevOpen());
    DecSpdBtn1->SetEnabled(true);
    for (TMenuItem* m : {DecodetoFile1, FileInfo1, TagInfo1, CloseMp31}) m->SetEnabled(true);
    CloseSpdBtn1->SetEnabled(true);
    EncSpdBtn1->SetEnabled(false);
    StopBitBtn1->SetEnabled(false);
    PauseBitBtn1->SetEnabled(false);
    RewBitBtn1->SetEnabled(false);
    Timer1->SetEnabled(false);
    IsPaused = false;
  } else if (IsPaused) {
    PlayBitBtn1->SetEnabled(true);
    for (TMenuItem* m : {FileInfo1, TagInfo1, CloseMp31}) m->SetEnabled(true);
    CloseSpdBtn1->SetEnabled(true);
    StopBitBtn1->SetEnabled(true);
    RewBitBtn1->SetEnabled(true);
    PauseBitBtn1->SetEnabled(false);
    Timer1->SetEnabled(false);
  }
}

void TMainForm1::ResetPlayDevice() {
  if (!PlayWavOutDevOpen()) return;
  Play.gfOutActive = false;
  auto dev = static_cast<HWAVEOUT>(Play.ghWavDevHndl);
  for (WAVEHDR* h : Play.gWavHdr)
    if (h != nullptr) waveOutUnprepareHeader(dev, h, sizeof(WAVEHDR));
  waveOutClose(dev);
  Play.ghWavDevHndl = nullptr;
  Play.ghWavCallBack = Handle();
  HWAVEOUT fresh = nullptr;
  const MMRESULT r = waveOutOpen(&fresh, WAVE_MAPPER, &PlayWavFmtEx, reinterpret_cast<DWORD_PTR>(Handle()), 0,
                                 CALLBACK_WINDOW | WAVE_ALLOWSYNC);
  if (r != MMSYSERR_NOERROR) {
    PlayFail("Can NOT Reset Wave Buffers, Shutting Down Audio - " + IntToStr(static_cast<Integer>(r)));
    Queue.FreePCMBuffs();
    Queue.FreeWavHdrs();
    EnableTransport(false, false, false, false);
    DecFlagB = 0;
    Play.gfWavOutDeviceOpen = false;
    return;
  }
  Play.ghWavDevHndl = fresh;
  Queue.InitWavHdrs();
  for (WAVEHDR* h : Play.gWavHdr) {
    const MMRESULT p = waveOutPrepareHeader(fresh, h, sizeof(WAVEHDR));
    if (p != MMSYSERR_NOERROR) {
      PlayFail("Can NOT Reset Wave Buffers 2, Shutting Down Audio - " + IntToStr(static_cast<Integer>(p)));
      CloseAudioOut();
      EnableTransport(false, false, false, false);
      DecFlagB = 0;
      return;
    }
  }
}

void TMainForm1::PauseBitBtn1Click(TObject*) {
  if (IsPaused) return;
  Queue.Pause();
  IsPaused = true;
  PlayBitBtn1->SetEnabled(true);
  PauseBitBtn1->SetEnabled(false);
}

void TMainForm1::RewBitBtn1Click(TObject*) {
  const bool wasActive = PlayActive();
  StopBitBtn1Click(nullptr);
  if (wasActive) IsRewinding = true;
}

void TMainForm1::Timer1Timer(TObject*) {
  if (WasPlaying || pDecGfp == nullptr) return;
  const std::uint32_t frames = PlayedFrames(Queue.PlayedBytes(), SeekOffset, pDecGfp->Channels);
  if (VxSlider != nullptr) VxSlider->SetPos(static_cast<int>(frames / static_cast<std::uint32_t>(Ratio)));
  TimeSTxt1->SetCaption(ElapsedText(frames, pDecGfp->SampleRate));
}

void TMainForm1::VxSliderChange(TObject*) {}

void TMainForm1::VxSliderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  if (!VxSlider->MDragging || pDecGfp == nullptr) return;
  pDecGfp->Seeking = 1;
  if (PlayActive()) {
    Timer1->SetEnabled(false);
    Play.gfContOutProc = false;
    WasPlaying = true;
    StopBitBtn1Click(nullptr);
  }
}

void TMainForm1::VxSliderMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (!VxSlider->MDragging || pDecGfp == nullptr) return;
  VxSlider->MDragging = false;
  // A press that stopped playback always resumes it, also on a release where the last drag
  // ended (which otherwise left playback stopped and closing refused for good); it then seeks
  // to where the thumb stands, so sound and time go on from there.
  const bool resume = WasPlaying && pDecGfp->Seeking == 1 && !IsPaused;
  WasPlaying = false;
  if (VxSlider->Pos() != SavedPos || resume) {
    if (VxSlider->Pos() >= VxSlider->Maximum())
      VxSlider->SetPos(SeekPosition(VxSlider->Pos(), VxSlider->Maximum()));
    efRewindPlay();
    SeekOffset = efDecodeSeek(SeekArgument(VxSlider->Pos(), Ratio), &DecFlagA, &DecFlagB);
    SeekOffset = SeekOffsetForDevice(SeekOffset, pDecGfp->Channels);
    Timer1Timer(nullptr);
  }
  SavedPos = VxSlider->Pos();
  pDecGfp->Seeking = 0;
  if (resume) PlayBitBtn1Click(nullptr);
  if (IsPaused) {
    PlayBitBtn1->SetEnabled(true);
    IsPaused = false;
  }
}
