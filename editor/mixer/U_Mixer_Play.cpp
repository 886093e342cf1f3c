// Playback of a lane or of the output through the window's own wave-output queue or
// DirectSound ring; route 3 hears two chosen channels of an EXTENSIBLE output.
//
// While anything plays, the popups offer only the Stop of what plays, the channel buttons
// and "Done" are disabled, so no command frees or rewrites the stream being played; the
// source is fixed when the playback starts.
#include <utility>

#include "MxrPasses.h"
#include "MxrStreamIo.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_Mixer.h"

// Holds one window's wave-out queue and DirectSound ring. Source is set at each start and cleared
// by PlaybackEnded, so callbacks that arrive afterwards find no data.
struct TMxrDlg::TMxrPlayer {
  TWaveOutQueue Queue;
  TDSStreamRing Ring;
  TStream* Source = nullptr;  // fixed at start
  Cardinal SourceStart = 0;   // where it starts and a rewind returns to
  String ReadError;           // a failed read that ended the data early, shown once it has ended
  // The queue and the ring work on the window's own fMxrWave and fMxrDS state.
  explicit TMxrPlayer(TMxrDlg& D) : Queue(D.fMxrWave), Ring(D.fMxrDS) {}
};

// The streams are released before fWorkDir, so every work file is closed when its folder goes.
TMxrDlg::~TMxrDlg() {
  DoDestroy();
  // A window freed without its close (a test, an exception) still releases its work files.
  CloseAudioOut();
  PlayStream.reset();
  for (auto& s : MxrChStream) s.reset();
  MxrOutStream.reset();
  fWorkDir.reset();
}

// Made on first use, and the callbacks are installed only then. Each callback reads
// FPlayer->Source at call time, so a null source yields 0 bytes and an end.
TMxrDlg::TMxrPlayer& TMxrDlg::Player() {
  if (!FPlayer) {
    FPlayer = {new TMxrPlayer(*this), [](TMxrPlayer* P) { delete P; }};
    TMxrPlayer& p = *FPlayer;
    p.Queue.OnFill = [this](char* Buff, Integer Max) -> Integer {
      TStream* src = FPlayer->Source;
      if (src == nullptr) return 0;
      try {
        // Route 3 reads two chosen channels of the output in 8192-frame blocks and ignores Max. No
        // chosen channel gives 0 bytes.
        if (fMxrUseSndDev == 3) {
          if (fPlayCh1 == kMxrNoPlayCh) return 0;
          return static_cast<Integer>(MxrReadTwoChannels(*src, MxrOutInfo, 8192, fPlayCh1, fPlayCh2,
                                                         reinterpret_cast<std::uint8_t*>(Buff)));
        }
        return static_cast<Integer>(src->Read(Buff, Max));
      } catch (const std::exception& e) {
        // The data stops here; a failed read is no end, so it is told once the playing ends.
        if (FPlayer->ReadError.empty()) FPlayer->ReadError = mxrio::FailureText(e, String());
        return 0;
      }
    };
    p.Queue.OnRanDry = [this] { PlaybackEnded(); };
    // A write failure closes the device and marks the route unplayable, so Play1Click and
    // Play2Click refuse until the route is opened again.
    p.Queue.OnWriteFailed = [this] {
      CloseAudioOut();
      fRoutePlayable = false;
      PlaybackEnded();
    };
    p.Queue.OnError = [this](const String& Text) {
      String t = Text;
      if (t == "Could not lock header memory") t = "Could not lock header memory for Mixing";
      if (t == "Wav Out Write Error") t = "wav write error";
      MessageDlg(t, mtError, {mbOK}, 0);
    };
    p.Ring.Source = [this] { return FPlayer->Source; };
    p.Ring.DataEnd = [this]() -> Cardinal {
      TStream* s = FPlayer->Source;
      return s != nullptr ? static_cast<Cardinal>(s->Size()) : 0;
    };
    p.Ring.PlayStart = [this] { return FPlayer->SourceStart; };
    // StopPlayback ignores its argument, so both outcomes of this caption test stop the same way.
    p.Ring.OnDone = [this] { StopPlayback(Play2->Caption() != "Stop"); };
    p.Ring.OnReadError = [this](const std::exception& e) {
      if (FPlayer->ReadError.empty()) FPlayer->ReadError = mxrio::FailureText(e, String());
    };
  }
  return *FPlayer;
}

// Route 0 is PCM wave-out and route 3 is wave-out of two channels. Routes 1 and 4 are DirectSound
// PCM and EXTENSIBLE. Any other value leaves the route closed and unplayable.
void TMxrDlg::OpenMxrRoute() {
  TMxrPlayer& p = Player();
  const TOutInfo& o = MxrOutInfo;
  fRouteOpen = false;
  if (fMxrUseSndDev == 0 || fMxrUseSndDev == 3) {
    alignas(8) WAVEFORMATEXTENSIBLE fmt{};
    String openMsg;
    if (fMxrUseSndDev == 0) {
      fMxrWavFmtEx =
          WAVEFORMATEX{o.FormatTag, o.NumChn, o.SampleRate, o.AvgRate, o.BlockAlign, o.BitSample, 0};
      fmt.Format = fMxrWavFmtEx;
      // The buffer is 16384 bytes when AvgRate is above 44100, otherwise 8192.
      fMxrWave.gfWavBuffSize = o.AvgRate > 44100 ? 16384 : 8192;
      openMsg = "Can NOT open Wave Device PCM -";
    } else {
      // A mono output stays mono and anything wider becomes 2 channels. Example at 24 bits: ba = 2
      // × 24 / 8 = 6, AvgRate = 6 × SampleRate, and the buffer is 49152 bytes. cbSize 22 is the
      // EXTENSIBLE extension's size.
      const WORD ch = o.NumChn == 1 ? 1 : 2;
      const WORD ba = static_cast<WORD>(ch * o.BitSample / 8);
      fmt.Format = WAVEFORMATEX{o.FormatTag, ch, o.SampleRate, ba * o.SampleRate, ba, o.BitSample, 22};
      fmt.Samples.wValidBitsPerSample = o.BitSample;
      fmt.dwChannelMask = ch == 1 ? 1 : 3;
      fmt.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
      fMxrWave.gfWavBuffSize = ba * 8192;
      openMsg = "Can NOT open Wave Device EXT -";
    }
    const auto r = p.Queue.OpenAudioOut(&fmt.Format, Handle(), openMsg, "prepare header error -");
    fRouteOpen = r == TWaveOutQueue::TOpenResult::Opened;
    // Play2 is disabled only when route 0 fails; a route 3 failure leaves it as it was.
    if (!fRouteOpen && fMxrUseSndDev == 0) Play2->SetEnabled(false);
    if (fRouteOpen) Play2->SetEnabled(true);
  } else if (fMxrUseSndDev == 1 || fMxrUseSndDev == 4) {
    LoadDirectSound();
    try {
      const bool ext = fMxrUseSndDev == 4;
      gMxrDirSnd = new TDirectSound(ext ? gMxrEXTDSDevice : gMxrPCMDSDevice, 0);
      gMxrDirSnd->SetCooperativeLevel(Handle(), 2);
      fMxrWaveFormatExtensible = WAVEFORMATEXTENSIBLE{};
      fMxrWavFmtEx = WAVEFORMATEX{};
      if (ext) {
        fMxrWaveFormatExtensible.Format =
            WAVEFORMATEX{o.FormatTag, o.NumChn, o.SampleRate, o.AvgRate, o.BlockAlign, o.BitSample, o.CbSz};
        fMxrWaveFormatExtensible.Samples.wValidBitsPerSample = o.BitSample;
        fMxrWaveFormatExtensible.dwChannelMask = o.ChMask;
        fMxrWaveFormatExtensible.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
      } else {
        fMxrWavFmtEx =
            WAVEFORMATEX{o.FormatTag, o.NumChn, o.SampleRate, o.AvgRate, o.BlockAlign, o.BitSample, 0};
      }
      gMxrDirSnd->SetPrimaryBufferFormat(ext ? 1 : 0, fMxrWavFmtEx, fMxrWaveFormatExtensible);
      // The buffer is 65536 frames for EXTENSIBLE and 16384 for PCM, and the stream buffer gets a
      // quarter of it. Example: BlockAlign 4 on PCM gives 65536 bytes, of which 16384 are passed.
      fMxrWave.gfWavBuffSize = o.BlockAlign * (ext ? 65536 : 16384);
      alignas(8) WAVEFORMATEXTENSIBLE fmt = fMxrWaveFormatExtensible;
      if (!ext) fmt.Format = fMxrWavFmtEx;
      p.Ring.DSCreateStreamBuff(gMxrDirSnd, &fmt.Format, 0,
                                static_cast<Cardinal>(fMxrWave.gfWavBuffSize / 4));
      // The flag is set before DSSetNotify, so CloseAudioOut in the catch stops the ring and frees
      // the device if notify throws.
      fMxrDSDeviceOpen = true;
      p.Ring.DSSetNotify();
      fRouteOpen = true;
    } catch (const std::exception& e) {
      MessageDlg(e.what(), mtError, {mbOK}, 0);
      CloseAudioOut();
      Play2->SetEnabled(false);
    }
  }
  fRoutePlayable = fRouteOpen;
}

// Without a player nothing was opened. DirectSound is torn down when either the open flag or the
// device object is present.
void TMxrDlg::CloseAudioOut() {
  if (!FPlayer) return;
  TMxrPlayer& p = *FPlayer;
  p.Queue.CloseAudioOut();
  if (fMxrDSDeviceOpen || gMxrDirSnd != nullptr) {
    p.Ring.DSStop(12);
    delete gMxrDirSnd;
    gMxrDirSnd = nullptr;
    fMxrDSDeviceOpen = false;
    UnloadDirectSound();
  }
}

// A lane plays its own stream. The output plays the built mix when fDoOutPlay is set, otherwise
// the output stream.
TStream* TMxrDlg::PlaySource() {
  if (fMxrChan >= 1 && fMxrChan <= kMxrLanes) return MxrChStream[static_cast<std::size_t>(fMxrChan)].get();
  if (fMxrChan == kMxrOutIndex) return fDoOutPlay ? PlayStream.get() : MxrOutStream.get();
  return nullptr;
}

void TMxrDlg::FreePlayStream() {
  PlayStream.reset();
  // The temporary play file exists only in file mode, where fWorkDir is set.
  if (fWorkDir) DeleteFile(fWorkDir->File("~tmpPlayFile.wav"));
}

namespace {

// Starts the playback of the window's source on its route; false when nothing started.
bool MpStart(TMxrDlg& D, TWaveOutQueue& Q, TDSStreamRing& R) {
  if (D.fMxrUseSndDev == 0 || D.fMxrUseSndDev == 3) {
    switch (Q.Start()) {
      case TWaveOutQueue::TStartResult::Started:
        D.fMxrWAPlaying = true;
        return true;
      case TWaveOutQueue::TStartResult::NoData:
        Q.CloseAudioOut();
        D.fRoutePlayable = false;
        MessageDlg("No filled buffers", mtError, {mbOK}, 0);
        return false;
      case TWaveOutQueue::TStartResult::WriteFailed:
        Q.CloseAudioOut();
        D.fRoutePlayable = false;
        return false;
    }
    return false;
  }
  // The DirectSound route needs a stream buffer. It rewinds to SourceStart, prefills, then plays
  // from buffer position 0.
  if (D.fMxrDS.gDSBStreamBuffer == nullptr) return false;
  R.DSRewind();
  R.DSPreFill();
  D.fMxrDS.gDSBStreamBuffer->SetPlayPosition(0);
  D.fMxrDS.gWaveInfo.DonePlaying = false;
  D.fMxrDS.gWaveInfo.StopOffs = 0;
  D.fMxrDSPlaying = true;
  D.fMxrDS.gDSBStreamBuffer->Play(1);
  return true;
}

}  // namespace

void TMxrDlg::Play1Click(TObject*) {
  if (Play1->Caption() == "Stop") {
    StopPlayback(true);
    return;
  }
  if (Play2->Caption() == "Stop" || !fRoutePlayable) return;
  if (fMxrChan < 1 || fMxrChan > kMxrLanes || !MxrChStream[static_cast<std::size_t>(fMxrChan)]) return;
  // Route 3 needs two chosen channels first, and a cancelled choice plays nothing.
  if (fMxrUseSndDev == 3 && fPlayCh1 == kMxrNoPlayCh && !ChooseMxrPlayChans()) return;
  TMxrPlayer& p = Player();
  p.Source = PlaySource();
  p.SourceStart = 0;
  // A lane holds no header, so it plays from byte 0.
  p.Source->SetPosition(0);
  Play1->SetCaption("Stop");
  ChPnl1->SetEnabled(false);
  OKBtn->SetEnabled(false);
  if (!MpStart(*this, p.Queue, p.Ring)) {
    PlaybackEnded();
    return;
  }
  // Close1 is disabled only on the DirectSound route.
  if (fMxrDSPlaying) Close1->SetEnabled(false);
}

void TMxrDlg::Play2Click(TObject*) {
  if (Play2->Caption() == "Stop") {
    StopPlayback(false);
    return;
  }
  if (Play1->Caption() == "Stop" || !fRoutePlayable || !MxrOutStream) return;
  if (fMxrUseSndDev == 3 && fPlayCh1 == kMxrNoPlayCh && !ChooseMxrPlayChans()) return;
  fPrevMxrChan = fMxrChan;
  // fMxrChan is switched so PlaySource picks the output. It is restored in PlaybackEnded, or right
  // away when BuildPlayMix leaves fDoOutPlay false.
  fMxrChan = kMxrOutIndex;
  TMxrPlayer& p = Player();
  if (fOutPlayCh != 0) {
    BuildPlayMix();
    if (!fDoOutPlay) {
      fMxrChan = fPrevMxrChan;
      return;
    }
    p.SourceStart = 0;
  } else {
    // The plain output skips its header. SourceStart makes a DirectSound rewind return past the
    // header too.
    p.SourceStart = MxrOutInfo.HdrSize;
    MxrOutStream->SetPosition(MxrOutInfo.HdrSize);
  }
  p.Source = PlaySource();
  Play2->SetCaption("Stop");
  Expand1->SetEnabled(false);
  ChPnl1->SetEnabled(false);
  OKBtn->SetEnabled(false);
  if (!MpStart(*this, p.Queue, p.Ring)) PlaybackEnded();
}

void TMxrDlg::StopPlayback(bool) {
  TMxrPlayer& p = Player();
  if (fMxrWAPlaying) {
    // A queue that will not stop leaves every flag and caption as it was.
    if (!p.Queue.Stop()) return;  // the device would not reset: it still plays
    fMxrWAPlaying = false;
  } else if (fMxrDSPlaying) {
    p.Ring.DSStop(0);
    fMxrDSPlaying = false;
  }
  PlaybackEnded();
}

// The captions tell which playback ended. When neither shows "Stop" the end was already handled,
// so a second call does nothing. A read error is taken out of the player and shown only after the
// controls are restored.
void TMxrDlg::PlaybackEnded() {
  fMxrWAPlaying = false;
  fMxrDSPlaying = false;
  if (Play2->Caption() == "Stop") {
    Play2->SetCaption("Play");
    fMxrChan = fPrevMxrChan;
    Expand1->SetEnabled(true);
  } else if (Play1->Caption() == "Stop") {
    Play1->SetCaption("Play");
    Close1->SetEnabled(true);
  } else {
    return;  // already ended (a reset's returned buffers)
  }
  fDoOutPlay = false;
  String readError;
  if (FPlayer) {
    FPlayer->Source = nullptr;
    readError = std::move(FPlayer->ReadError);
    FPlayer->ReadError.clear();
  }
  FreePlayStream();
  ChPnl1->SetEnabled(true);
  // OK comes back only when fMixApplied is set.
  OKBtn->SetEnabled(fMixApplied);
  if (!readError.empty()) MessageDlg(readError, mtError, {mbOK}, 0);
}

void TMxrDlg::WavOutBuffDone(TMessage& Msg) {
  if (FPlayer) FPlayer->Queue.WavOutBuffDone(Msg);
}

// After the channels are chosen, the output image is rebuilt to show them.
void TMxrDlg::WYSBtnClick(TObject*) {
  ChooseMxrPlayChans();
  BuildMxrImage(kMxrOutIndex);
  OutPntBx1->Repaint();
}
