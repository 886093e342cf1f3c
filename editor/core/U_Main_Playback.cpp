// Wave-output playback, the transport and the DirectSound ring of the main window: the
// window's methods hand the queue and ring work to TWaveOutQueue and TDSStreamRing (over the
// window's own records) and keep the transport's buttons and status texts.
#include <algorithm>
#include <cstring>

#include "DSStreamRing.h"
#include "U_AudioDev.h"
#include "U_Main.h"
#include "WaveOutQueue.h"

// Holds the wave-output queue and the DirectSound ring side by side. Both are built from the
// window, and Playback() creates the single instance on first use.
struct TMainForm::TPlaybackParts {
  TWaveOutQueue Queue;
  TDSStreamRing Ring;
  explicit TPlaybackParts(TMainForm& F) : Queue(F), Ring(F) {}
};

namespace {

// Routes 0 and 3 play through wave output. Route 0 uses the file's own format; route 3 uses an
// extensible format cut down to the shown channels (see PlayFillShown and OpenAudioOut). Routes 1
// and 4 are their DirectSound counterparts.
bool PlayIsWaveRoute(Integer Route) { return Route == 0 || Route == 3; }
bool PlayIsDSRoute(Integer Route) { return Route == 1 || Route == 4; }

// A DirectSound route needs the library's creation entry point and at least one device.
bool PlayDirectSoundUsable() { return pDirectSoundCreate8 != nullptr && DSDeviceCount > 0; }

// Route 0: the file's own frames, up to the playback end when a selection bounds it.
Integer PlayFillFrames(TMainForm& F, char* Buff, Integer K) {
  TMemoryStream* s = F.gWrkStream;
  if (s == nullptr) return 0;
  const Int64 pos = s->Position();
  const Int64 end = F.PlaybackEnd();
  Int64 want = K;
  // Only a selection longer than one byte bounds the read at PlaybackEnd. For example, pos 1000,
  // end 1600 and K 8192 give want 600. Without a selection the stream's Read stops at its own end.
  if (F.gfSelectedLength > 1 && pos + want > end) want = end - pos;
  if (want < 1) return 0;
  return static_cast<Integer>(s->Read(Buff, want));
}

// Route 3: the two displayed channels of each frame, in the file's channel order.
Integer PlayFillShown(TMainForm& F, char* Buff, Integer K) {
  TMemoryStream* s = F.gWrkStream;
  const TWavFileHdr& h = F.gfOrigHdr;
  // These checks guard the divisions below, which would otherwise divide by a zero block or
  // channel count.
  if (s == nullptr || h.BlockAlign == 0 || h.NumChannels == 0) return 0;
  const Int64 pos = s->Position();
  Int64 limit = s->Size();
  if (F.gfSelectedLength > 1) limit = std::min<Int64>(limit, F.PlaybackEnd());
  if (pos >= limit) return 0;
  // Bytes of one channel's sample. For example, BlockAlign 18 over 6 channels gives 3.
  const int sampleBytes = h.BlockAlign / h.NumChannels;
  int take[2];
  int nTake = 0;
  // Channels are taken in ascending index order, not top first. If both shown channels are the
  // same index, only one is taken and each output frame is a single sample.
  for (int c = 0; c < h.NumChannels && nTake < 2; ++c) {
    if (c == F.gfTopChan || c == F.gfBotChan) take[nTake++] = c;
  }
  const int outBlock = nTake * sampleBytes;
  // Zero when neither shown channel index lies within the file's channels.
  if (outBlock == 0) return 0;
  // Whole frames only: at most 8192, no more than K holds in output frames, and no more than
  // remain before the limit. For example, with a 6-channel 24-bit file (BlockAlign 18, outBlock
  // 6), K 49152 and 900 bytes left, this gives min(8192, 8192, 50) = 50 frames, which is 300
  // output bytes.
  const Int64 frames = std::min<Int64>({8192, K / outBlock, (limit - pos) / h.BlockAlign});
  // Reads the stream's memory directly at the current position rather than through Read, so the
  // position is advanced by hand at the end.
  const Byte* in = static_cast<const Byte*>(s->Memory()) + pos;
  char* out = Buff;
  for (Int64 f = 0; f < frames; ++f, in += h.BlockAlign) {
    for (int t = 0; t < nTake; ++t, out += sampleBytes)
      std::memcpy(out, in + take[t] * sampleBytes, sampleBytes);
  }
  // The position moves by the input frames consumed, not by the smaller count of output bytes.
  s->SetPosition(pos + frames * h.BlockAlign);
  return static_cast<Integer>(out - Buff);
}

// Copies the header fields into a zeroed record, so cbSize stays 0.
void PlayFillFormatFromHeader(TMainForm& F, WAVEFORMATEX& Fmt) {
  Fmt = WAVEFORMATEX{};
  Fmt.wFormatTag = F.gfOrigHdr.FormatTag;
  Fmt.nChannels = F.gfOrigHdr.NumChannels;
  Fmt.nSamplesPerSec = F.gfOrigHdr.SampleRate;
  Fmt.nAvgBytesPerSec = F.gfOrigHdr.AvgBytes;
  Fmt.nBlockAlign = F.gfOrigHdr.BlockAlign;
  Fmt.wBitsPerSample = F.gfOrigHdr.BitsSample;
}

// The sub-format GUID is copied byte for byte from the header's stored bytes.
void PlayFillExtFromHeader(TMainForm& F, TWaveFormatExtensible& X) {
  X = TWaveFormatExtensible{};
  PlayFillFormatFromHeader(F, X.Format);
  X.Format.cbSize = F.gfOrigExtHdr.CbSz;
  X.wValidBitsPerSample = F.gfOrigExtHdr.ValidBitsSample;
  X.dwChannelMask = F.gfOrigExtHdr.ChanMask;
  std::memcpy(&X.SubFormat, F.gfOrigExtHdr.SubFormat.data(), sizeof X.SubFormat);
}

// The idle state shared by Stop, a dry queue and a failed start. Play is released from its pressed
// state here, but whether it is enabled is left to each caller.
void PlayTransportIdle(TMainForm& F) {
  F.PlaySpeedButton1->SetDown(false);
  F.PauseSpeedButton1->SetEnabled(false);
  F.StopSpeedButton1->SetEnabled(false);
  F.AudioDevice->SetEnabled(true);
}

// A start that failed leaves the transport as Stop does, whatever closed the output: Play
// (which opens it again), the scroll bar and "Audio Playback..." usable, Pause and Stop off.
void PlayStartFailed(TMainForm& F) {
  F.WavTimer1->SetEnabled(false);
  F.ScrollBar1->SetEnabled(true);
  F.PlaySpeedButton1->SetEnabled(true);
  PlayTransportIdle(F);
}

}  // namespace

// The parts are made once, on the first call, with a deleter written here. Every callback set
// below captures this window and reads its fields at the time of the call.
TMainForm::TPlaybackParts& TMainForm::Playback() {
  if (FPlayback) return *FPlayback;
  FPlayback = {new TPlaybackParts(*this), [](TPlaybackParts* p) { delete p; }};
  TWaveOutQueue& q = FPlayback->Queue;
  q.OnFill = [this](char* Buff, Integer K) {
    // Only route 3 reduces frames to the shown channels; any other route copies the stored frames
    // unchanged.
    return gfUseSndDev == 3 ? PlayFillShown(*this, Buff, K) : PlayFillFrames(*this, Buff, K);
  };
  q.OnStarting = [this] { SetAudioStatus("PLAYING", clLime); };
  // A failed write ends playback exactly as pressing Stop does.
  q.OnWriteFailed = [this] { StopSpeedButton1Click(this); };
  q.OnError = [](const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); };
  q.OnRanDry = [this] {
    // Play is offered again only while the wave-output device is still open.
    PlaySpeedButton1->SetEnabled(gfWavOutDeviceOpen);
    PlayTransportIdle(*this);
    WavTimer1->SetEnabled(false);
    SetAudioStatus("STOPPED", clAqua);
  };
  TDSStreamRing& r = FPlayback->Ring;
  // The working stream is replaced by edits: the ring always reads the current one.
  r.Source = [this]() -> TStream* { return gWrkStream; };
  // The header size and data size are added in 64 bits and clamped, so they never wrap. For
  // example, a 44-byte header with 0xFFFFFFF0 data bytes yields 0xFFFFFFFF instead of 28.
  r.DataEnd = [this] {
    return static_cast<Cardinal>(
        std::min<std::uint64_t>(std::uint64_t{gfOrigHdr.HdrSize} + gfOrigHdr.DataSize, 0xFFFFFFFF));
  };
  // The ring starts from gfFrom, the same byte offset that Play sets on the working stream.
  r.PlayStart = [this] { return gfFrom; };
  r.OnDone = [this] { StopSpeedButton1Click(this); };
  r.IsPaused = [this] { return gfPaused; };
  r.OnStopTimer = [this] { WavTimer1->SetEnabled(false); };
  return *FPlayback;
}

Cardinal TMainForm::PlaybackEnd() {
  const Int64 size = gWrkStream != nullptr ? gWrkStream->Size() : 0;
  // With no selection (length 0 or 1), the end is the whole stream, clamped to 32 bits.
  if (gfSelectedLength <= 1) return static_cast<Cardinal>(std::min<Int64>(size, 0xFFFFFFFF));
  // A selection end inside a frame plays that frame whole.
  const Int64 hdr = gfOrigHdr.HdrSize;
  // A zero BlockAlign counts as 1, so the modulo below never divides by zero.
  const Int64 ba = std::max<Word>(gfOrigHdr.BlockAlign, 1);
  Int64 to = gfTo;
  // Rounds up to the next frame boundary past the header. For example, header 44, BlockAlign 4 and
  // gfTo 50 give an offset of 6, remainder 2, so to becomes 44 + 2*4 = 52; the result is then
  // capped at the stream size.
  if (to > hdr && (to - hdr) % ba != 0) to = hdr + ((to - hdr) / ba + 1) * ba;
  return static_cast<Cardinal>(std::min(to, size));
}

void TMainForm::SetAudioStatus(const String& Mode, TColor Color) {
  WavModeTxt1->SetCaption(Mode);
  WavModeTxt1->Font()->SetColor(Color);
  WavTimeTxt1->Font()->SetColor(Color);
  // Only CLOSED and STOPPED reset the time text, and it resets to zero in whichever unit is
  // currently displayed.
  if (Mode == "CLOSED" || Mode == "STOPPED") WavTimeTxt1->SetCaption(gfShowTime ? "   00:00.0" : "0");
}

bool TMainForm::AllocWavHdrs() { return Playback().Queue.AllocWavHdrs(); }
void TMainForm::FreeWavHdrs() { Playback().Queue.FreeWavHdrs(); }
bool TMainForm::AllocPCMBuffs() { return Playback().Queue.AllocPCMBuffs(); }
bool TMainForm::FreePCMBuffs() { return Playback().Queue.FreePCMBuffs(); }
bool TMainForm::InitWavHdrs() { return Playback().Queue.InitWavHdrs(); }
bool TMainForm::QueOutBuff() { return Playback().Queue.QueOutBuff(); }
bool TMainForm::WavOutReadBuff(Integer J, Integer K) {
  // On a DirectSound route the queue is never asked for data.
  if (!PlayIsWaveRoute(gfUseSndDev)) return false;
  return Playback().Queue.WavOutReadBuff(J, K);
}
void TMainForm::WavOutBuffDone(TMessage& Msg) { Playback().Queue.WavOutBuffDone(Msg); }

void TMainForm::OpenAudioOut() {
  TPlaybackParts& p = Playback();
  if (PlayIsDSRoute(gfUseSndDev) && !PlayDirectSoundUsable()) {
    // Nothing to call into: the file plays through wave output instead.
    MessageDlg("Direct Sound Load Error !\r\nPlease Switch to Wave Audio", mtError, {mbOK}, 0);
    // Route 1 falls back to 0 and route 4 falls back to 3, keeping the same kind of format.
    gfUseSndDev = gfUseSndDev == 1 ? 0 : 3;
  }
  if (PlayIsWaveRoute(gfUseSndDev)) {
    const WAVEFORMATEX* fmt = nullptr;
    String openMsg, prepMsg;
    if (gfUseSndDev == 0) {
      PlayFillFormatFromHeader(*this, gWavFmtEx);
      // Files averaging up to 44100 bytes per second (for example 22050 Hz mono 16-bit) get
      // 8192-byte buffers; faster files get 16384.
      gfWavBuffSize = gWavFmtEx.nAvgBytesPerSec <= 44100 ? 8192 : 16384;
      fmt = &gWavFmtEx;
      openMsg = "Can NOT open Wave Device PCM - ";
      prepMsg = "Audio Header prepare error - PCM";
    } else {
      PlayFillExtFromHeader(*this, gWaveFormatExtensible);
      WAVEFORMATEX& f = gWaveFormatExtensible.Format;
      // Mono stays mono with a front-left mask. Anything wider is sent as two channels to match
      // the two channels PlayFillShown takes, with block and byte rate recomputed. For example,
      // 24-bit at 48000 Hz gives nBlockAlign 6 and 288000 bytes per second.
      if (gfOrigHdr.NumChannels == 1) {
        gWaveFormatExtensible.dwChannelMask = 1;
      } else {
        f.nChannels = 2;
        f.nBlockAlign = static_cast<WORD>(gfOrigHdr.BitsSample / 8 * 2);
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        gWaveFormatExtensible.dwChannelMask = 3;
      }
      // 8192 output frames per buffer, which is also the most PlayFillShown copies in one call.
      gfWavBuffSize = f.nBlockAlign * 8192;
      fmt = &gWaveFormatExtensible.Format;
      openMsg = "Can NOT open Wave Device EXT -";
      prepMsg = "Audio Header Prepare Error EXT -";
    }
    const auto r = p.Queue.OpenAudioOut(fmt, Handle(), openMsg, prepMsg);
    // A prepare failure goes through CloseAudioOut, which also shows CLOSED. Any other result
    // other than Opened leaves the whole transport disabled, Record included.
    if (r == TWaveOutQueue::TOpenResult::PrepareFailed) {
      CloseAudioOut();
      return;
    }
    if (r != TWaveOutQueue::TOpenResult::Opened) {
      SetAudioStatus("CLOSED", clSilver);
      PlaySpeedButton1->SetEnabled(false);
      StopSpeedButton1->SetEnabled(false);
      PauseSpeedButton1->SetEnabled(false);
      RecSpeedButton1->SetEnabled(false);
      return;
    }
  } else if (PlayIsDSRoute(gfUseSndDev)) {
    const bool ext = gfUseSndDev == 4;
    gDirSnd = new TDirectSound(ext ? gfEXTDSDevice : gfPCMDSDevice, 0);
    gDirSnd->SetCooperativeLevel(Handle(), 2);
    if (ext) {
      PlayFillExtFromHeader(*this, gWaveFormatExtensible);
      // The record not in use is zeroed; SetPrimaryBufferFormat chooses between the two by its
      // first argument.
      gWavFmtEx = WAVEFORMATEX{};
    } else {
      PlayFillFormatFromHeader(*this, gWavFmtEx);
      gWaveFormatExtensible = TWaveFormatExtensible{};
    }
    gDirSnd->SetPrimaryBufferFormat(ext ? 1 : 0, gWavFmtEx, gWaveFormatExtensible);
    // The stream buffer is created before the device counts as open and before the notifications
    // are set.
    DSCreateStreamBuff();
    gfDSDeviceOpen = true;
    DSSetNotify();
  } else {
    return;
  }
  // Reached on success of either route: Play and Reset are ready, and the rest stay off until
  // Play.
  ResetAudioDevice1->SetEnabled(true);
  PlaySpeedButton1->SetEnabled(true);
  StopSpeedButton1->SetEnabled(false);
  PauseSpeedButton1->SetEnabled(false);
  RecSpeedButton1->SetEnabled(false);
  SetAudioStatus("STOPPED", clAqua);
}

void TMainForm::CloseAudioOut() {
  TPlaybackParts& p = Playback();
  // The open flag is checked as well as the route, so a wave device left open is closed whatever
  // the current route.
  if (PlayIsWaveRoute(gfUseSndDev) || gfWavOutDeviceOpen) {
    p.Queue.CloseAudioOut();
    SetAudioStatus("CLOSED", clSilver);
    ResetAudioDevice1->SetEnabled(false);
  }
  if (gfDSDeviceOpen || gDirSnd != nullptr) {
    // The ring is stopped before its DirectSound object is freed. Every DirectSound flag is then
    // cleared, so the next Play opens the output again.
    DSStop(12);
    delete gDirSnd;
    gDirSnd = nullptr;
    gDSBStreamBuffer = nullptr;
    gfDSDeviceOpen = false;
    gfDSPlaying = false;
  }
}

void TMainForm::PlaySpeedButton1Click(TObject*) {
  if (gWrkStream == nullptr) return;
  TPlaybackParts& p = Playback();
  // A start that failed before closed the output: it opens again, on the route chosen since.
  if (!gfWavOutDeviceOpen && !gfDSDeviceOpen) OpenAudioOut();
  if (PlayIsWaveRoute(gfUseSndDev)) {
    if (!gfWavOutDeviceOpen) return;
    PlaySpeedButton1->SetEnabled(false);
    PauseSpeedButton1->SetEnabled(true);
    StopSpeedButton1->SetEnabled(true);
    AudioDevice->SetEnabled(false);
    WavTimer1->SetInterval(100);
    WavTimer1->SetEnabled(true);
    // Playback always begins at gfFrom, not where the last run stopped.
    gWrkStream->SetPosition(gfFrom);
    switch (p.Queue.Start()) {
      case TWaveOutQueue::TStartResult::NoData:
        CloseAudioOut();
        // CloseAudioOut comes first; PlayStartFailed then re-enables Play so that the next click
        // reopens the output.
        PlayStartFailed(*this);
        MessageDlg("No filled buffers", mtError, {mbOK}, 0);
        break;
      case TWaveOutQueue::TStartResult::WriteFailed:
        CloseAudioOut();
        PlayStartFailed(*this);
        break;
      case TWaveOutQueue::TStartResult::Started:
        break;
    }
    return;
  }
  if (!PlayIsDSRoute(gfUseSndDev) || !gfDSDeviceOpen || gDSBStreamBuffer == nullptr) return;
  ScrollBar1->SetEnabled(false);
  PlaySpeedButton1->SetEnabled(false);
  AudioDevice->SetEnabled(false);
  PauseSpeedButton1->SetEnabled(true);
  StopSpeedButton1->SetEnabled(true);
  WavTimer1->SetInterval(100);
  gWrkStream->SetPosition(gfFrom);
  // StopOffs counts the bytes left after the playback end. For example, size 100044 and
  // PlaybackEnd 60044 give 40000. Without a sample selection it is 0, so playback runs to the end.
  gWaveInfo.StartOffs = gfFrom;
  // Set before the prefill, which stops at the stop point too.
  gWaveInfo.StopOffs = gfSmplSelected ? static_cast<Cardinal>(gWrkStream->Size() - PlaybackEnd()) : 0;
  DSPreFill();
  // The play cursor is reset after the prefill, and DonePlaying and gfDSPlaying are set before the
  // looping play begins.
  gDSBStreamBuffer->SetPlayPosition(0);
  gWaveInfo.DonePlaying = false;
  WavTimer1->SetEnabled(true);
  gfDSPlaying = true;
  gDSBStreamBuffer->Play(DSBPLAY_LOOPING);
  WavModeTxt1->SetCaption("PLAYING");
}

void TMainForm::StopSpeedButton1Click(TObject*) {
  // While recording, Stop only clears these two flags; the recording then winds down as the input
  // buffers come back in RecBuffDone.
  if (gfRecording) {
    gfOutActive = false;
    gfContInProc = false;
    return;
  }
  if (PlayIsWaveRoute(gfUseSndDev)) {
    // If the queue refuses to stop, the buttons and status are left as they are.
    if (!Playback().Queue.Stop()) return;
    PlaySpeedButton1->SetEnabled(true);
    PlayTransportIdle(*this);
  } else if (PlayIsDSRoute(gfUseSndDev)) {
    DSStop(0);
    gfPaused = false;
    gfDSPlaying = false;
    ScrollBar1->SetEnabled(true);
    PlaySpeedButton1->SetEnabled(true);
    PlayTransportIdle(*this);
  } else {
    return;
  }
  WavTimer1->SetEnabled(false);
  SetAudioStatus("STOPPED", clAqua);
  // One last call refreshes the position text after the timer is off.
  WavTimer1Timer(this);
}

void TMainForm::PauseSpeedButton1Click(TObject*) {
  TPlaybackParts& p = Playback();
  if (PlayIsWaveRoute(gfUseSndDev)) {
    if (gfPaused) {
      // On the wave route the status changes only when the queue reports success.
      if (p.Queue.Restart()) SetAudioStatus("PLAYING", clLime);
    } else if (p.Queue.Pause()) {
      SetAudioStatus("PAUSED", clYellow);
    }
    return;
  }
  if (!PlayIsDSRoute(gfUseSndDev) || gDSBStreamBuffer == nullptr) return;
  if (gfPaused) {
    gfPaused = false;
    gWaveInfo.DonePlaying = false;
    gDSBStreamBuffer->Play(DSBPLAY_LOOPING);
    SetAudioStatus("PLAYING", clLime);
  } else {
    // Stop keeps the play position, so the later Play with looping continues from where the pause
    // left off.
    gDSBStreamBuffer->Stop();
    gfPaused = true;
    SetAudioStatus("PAUSED", clYellow);
  }
}

void TMainForm::ResetAudioDevice1Click(TObject*) {
  StopSpeedButton1Click(this);
  CloseAudioOut();
  if (gWrkStream == nullptr) return;
  GetWrkStreamHdrInfo();
  OpenAudioOut();
  GetWaveImageData();
  ScrollBar1->SetEnabled(true);
  // gfFrom below becomes the byte offset of the 1-based cursor frame. For example, header 44,
  // BlockAlign 4 and cursor 10 give 44 + 9*4 = 80; a cursor of 0 counts as 1.
  SetScrollbarMax();
  // The cursor and the selection stay on screen, so the next edit acts at the cursor frame.
  gfFrom = gfOrigHdr.HdrSize + (std::max<Cardinal>(gfCursorPos, 1) - 1) * gfOrigHdr.BlockAlign;
}

void TMainForm::WavTimer1Timer(TObject*) {
  const Cardinal ba = gfOrigHdr.BlockAlign;
  // A zero block size would make every division below invalid, so the text is left unchanged.
  if (ba == 0) return;
  Int64 n = 0;
  if (gfRecording) {
    MMTIME t{};
    t.wType = TIME_BYTES;
    if (ghWavDevHndl != nullptr) waveInGetPosition(static_cast<HWAVEIN>(ghWavDevHndl), &t, sizeof t);
    // While recording, the device's byte position is turned into frames.
    n = t.u.cb / ba;
  } else if (gfUseSndDev == 0) {
    n = Playback().Queue.PlayedBytes() / ba + Int64{gfCursorPos};
  } else if (gfUseSndDev == 3) {
    // Route 3 plays smaller frames, so played bytes are divided by the output block. For example,
    // with a 6-channel 24-bit file, 6000 bytes played is 1000 frames; dividing by 18 would give
    // 333.
    const Cardinal outBa = std::max<Cardinal>(gWaveFormatExtensible.Format.nBlockAlign, 1);
    n = Playback().Queue.PlayedBytes() / outBa + Int64{gfCursorPos};
  } else if (PlayIsDSRoute(gfUseSndDev)) {
    const Int64 size = gWrkStream != nullptr ? gWrkStream->Size() : 0;
    // The looping ring's offset is taken modulo the stream size, so the frame count stays within
    // the file.
    if (size > 0) n = ((Int64{gWaveInfo.StartOffs} + gWaveInfo.Progress) % size) / ba;
  }
  if (!gfShowTime) {
    WavTimeTxt1->SetCaption(IntToStr(n));
    return;
  }
  // For example, 48000 Hz gives 4800 frames per tenth, so n 300000 is 62 tenths, shown as 00:06.2.
  // A rate below 10 shows zero.
  const Int64 perTenth = gfOrigHdr.SampleRate / 10;
  const Int64 tenths = perTenth > 0 ? n / perTenth : 0;
  WavTimeTxt1->SetCaption("   " + Format("%0:.2d:%1:.2d.%2:d", {static_cast<Integer>(tenths / 600),
                                                                static_cast<Integer>((tenths / 10) % 60),
                                                                static_cast<Integer>(tenths % 10)}));
}

void TMainForm::ShowasTime1Click(TObject*) {
  gfShowTime = true;
  ShowasTime1->SetChecked(true);
  WavTimeTxt1->SetCaption("   00:00.0");
  if (gfWavOutDeviceOpen || gfDSDeviceOpen) WavTimer1Timer(this);
}

void TMainForm::ShowasSamples1Click(TObject*) {
  gfShowTime = false;
  ShowasSamples1->SetChecked(true);
  WavTimeTxt1->SetCaption("0");
  if (gfWavOutDeviceOpen || gfDSDeviceOpen) WavTimer1Timer(this);
}

void TMainForm::WavTimeTxt1Click(TObject*) {
  // The unit toggles by clicking the text only while an output device is open.
  if (!gfWavOutDeviceOpen && !gfDSDeviceOpen) return;
  gfShowTime = !gfShowTime;
  (gfShowTime ? ShowasTime1 : ShowasSamples1)->SetChecked(true);
  WavTimer1Timer(this);
}

void TMainForm::UseRecInd1Click(TObject*) {
  UseRecInd1->SetChecked(!UseRecInd1->Checked());
  gfUseRecLevel = UseRecInd1->Checked();
}

// Record opens the new-file dialog, which leads into recording.
void TMainForm::RecSpeedButton1Click(TObject* Sender) { New1Click(Sender); }

// ---- the DirectSound ring, on the working stream -------------------------------------------

void TMainForm::DSCreateStreamBuff() {
  // The ring's format follows the route: extensible on route 4, plain on every other.
  WAVEFORMATEX* fmt = gfUseSndDev == 4 ? &gWaveFormatExtensible.Format : &gWavFmtEx;
  Playback().Ring.DSCreateStreamBuff(gDirSnd, fmt, gfOrigHdr.DataSize);
}

void TMainForm::DSSetNotify() {
  // Ring notifications come back through the window's DSNotify, which hands them straight to the
  // ring.
  Playback().Ring.DSSetNotify([this](TObject* Sender, Integer Index) { DSNotify(Sender, Index); });
}

void TMainForm::DSPreFill() { Playback().Ring.DSPreFill(); }
void TMainForm::DSNotify(TObject* Sender, Integer Index) { Playback().Ring.DSNotify(Sender, Index); }
void TMainForm::DSStop(Integer n) { Playback().Ring.DSStop(n); }
void TMainForm::DSRewind() { Playback().Ring.DSRewind(); }

// ---- playback device choice ----------------------------------------------------------------

void TMainForm::AudioDeviceClick(TObject*) {
  auto* names = new TStringList;
  // The list is bounded by both the device count and the size of the vector.
  for (Integer i = 0; i < DSDeviceCount && i < static_cast<Integer>(DSDevices.size()); ++i) {
    names->Add(DSDevices[static_cast<std::size_t>(i)].DevName);
  }
  auto* dlg = new TAudioDevDlg(this, names, gfPCMSndDev, gfExtSndDev);
  if (gfPCMDSDevice >= 0 && gfPCMDSDevice < names->Count()) dlg->PCM_CmbBx->SetItemIndex(gfPCMDSDevice);
  if (gfEXTDSDevice >= 0 && gfEXTDSDevice < names->Count()) dlg->EXT_CmbBx->SetItemIndex(gfEXTDSDevice);
  if (dlg->ShowModal() == mrOk) {
    // The PCM choice is 0 for wave or 1 for DirectSound; the extensible choice is 1 or 2. These
    // map through the route formula below.
    const Integer pcm = dlg->PCM_WA_RBtn->Checked() ? 0 : 1;
    const Integer ext = dlg->EXT_WYS_RBtn->Checked() ? 1 : 2;
    // No selection (-1) becomes device 0.
    const Integer pcmDev = std::max(dlg->PCM_CmbBx->ItemIndex(), 0);
    const Integer extDev = std::max(dlg->EXT_CmbBx->ItemIndex(), 0);
    // Nothing happens unless a value changed. The output closes before the route variables change,
    // so CloseAudioOut acts on the old route.
    if (pcm != gfPCMSndDev || ext != gfExtSndDev || pcmDev != gfPCMDSDevice || extDev != gfEXTDSDevice) {
      const bool wasOpen = gfDSDeviceOpen || gfWavOutDeviceOpen;
      if (wasOpen) CloseAudioOut();
      gfPCMSndDev = pcm;
      gfExtSndDev = ext;
      gfPCMDSDevice = pcmDev;
      gfEXTDSDevice = extDev;
      // A PCM file (tag 1) uses route 0 or 1; any other tag uses 3 or 4. For example, ext 2 gives
      // route 4.
      gfUseSndDev = gfOrigHdr.FormatTag == 1 ? gfPCMSndDev : gfExtSndDev + 2;
      if (wasOpen) OpenAudioOut();
    }
  }
  delete names;
  delete dlg;
}
