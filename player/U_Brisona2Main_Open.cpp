// Open, close, decode to WAV and encode from WAV: the file bound to the decoder library and
// the wave-output device opened ready to play.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileReason.h"
#include "PlayerMath.h"
#include "SysUtils.h"
#include "U_Brisona2Main.h"
#include "WinKernel.h"

namespace {

// Every open, decode or encode error goes through this dialog, which has only an OK button.
void OpenError(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }

// The tag text is taken by its stored length Len, not up to a terminating zero.
String DecText(const TShortStr<255>& S) { return String(S.Chars, S.Len); }

}  // namespace

// Does nothing when the decoder's state is absent. When NeedOpenDlg is false, the name already in
// MP3PlayerFileName is opened without asking the user.
void TMainForm1::OpenSpdBtn1Click(TObject*) {
  if (pDecGfp == nullptr) return;
  if (NeedOpenDlg) {
    if (MP3PlayerFileName.empty()) OpenDlg1->SetInitialDir(GetCurrentDir());
    OpenDlg1->SetFileName(MP3PlayerFileName);
    if (!OpenDlg1->Execute()) return;
    MP3PlayerFileName = OpenDlg1->FileName();
  }
  // A failed validity check only warns; choosing OK carries on with the open.
  if (!TestMP3Valid(false) &&
      MessageDlg("File does not appear to be a valid MP3 File\n\r\n\rDo you wish to continue ?? ", mtError,
                 {mbOK, mbNo}, 0) != mrOk) {
    return;
  }
  // The decoder is opened with this fixed second name. DecSpdBtn1Click later sets the real WAV
  // name and passes it to efInitOutFile2.
  DecWavFileName = "99.99";
  TCodecName mp3{}, second{};
  SetCodecName(mp3, MP3PlayerFileName);
  SetCodecName(second, DecWavFileName);
  const std::int32_t opened = efInitDecoder2(&mp3, &second);
  // errno is read straight after the call, before any dialog or later call can change it.
  const int openErr = errno;
  if (opened != 0) {
    // A file the decoder cannot take (moved, unreadable, a name too long) leaves the player
    // as it was, with the playlist and the settings, instead of ending it. A read the disk
    // failed has the decoder's own reason: looked at again, the file would pass for no MP3.
    OpenError(WithFileAndReason(
        "Can NOT Set Up Decoder !", MP3PlayerFileName,
        opened == kInitReadError ? SysErrorMessage(openErr) : DecoderOpenReason(MP3PlayerFileName)));
    CloseDecoderHandles();
    IsOpen = false;
    return;
  }
  IsOpen = true;
  FleNameEdit1->SetText(ExtractFileName(MP3PlayerFileName));
  StreamEdit1->SetText(StreamText(pDecGfp->SampleRate, pDecGfp->ChannelMode, pDecGfp->BitRate));
  TitleEdit1->SetText(DecText(pDecGfp->Title));
  ArtistEdit1->SetText(DecText(pDecGfp->Artist));
  AlbumEdit1->SetText(DecText(pDecGfp->Album));
  DurEdit1->SetText(DurationText(pDecGfp->DurationSecs));
  OpenSpdBtn1->SetEnabled(false);
  OpenMp31->SetEnabled(false);
  EncSpdBtn1->SetEnabled(false);
  for (TMenuItem* m : {FileInfo1, TagInfo1, CloseMp31, DecodetoFile1}) m->SetEnabled(true);
  CloseSpdBtn1->SetEnabled(true);
  DecSpdBtn1->SetEnabled(true);
  Play.gTimeFmt.wType = TIME_BYTES;
  Ratio = SliderRatio(pDecGfp->TotalFrames, VxSlider->Maximum() - VxSlider->Minimum());
  const auto channels = static_cast<WORD>(pDecGfp->Channels);
  PlayWavFmtEx = WAVEFORMATEX{};
  PlayWavFmtEx.wFormatTag = WAVE_FORMAT_PCM;
  PlayWavFmtEx.nChannels = channels;
  PlayWavFmtEx.nSamplesPerSec = static_cast<DWORD>(pDecGfp->SampleRate);
  // Samples are 16-bit, so a frame is 2 bytes per channel: 44100 Hz stereo gives a block of 4 and
  // 176400 bytes per second.
  PlayWavFmtEx.nBlockAlign = channels >= 2 ? 4 : 2;
  PlayWavFmtEx.nAvgBytesPerSec = PlayWavFmtEx.nSamplesPerSec * PlayWavFmtEx.nBlockAlign;
  PlayWavFmtEx.wBitsPerSample = 16;
  Play.gfNumWavBuffs = TWaveOutFields::kBuffs;
  Play.gfWavBuffSize = PlayBufferSize(PlayWavFmtEx.nAvgBytesPerSec);
  const auto r =
      Queue.OpenAudioOut(&PlayWavFmtEx, Handle(), "Can NOT open Wave Device -", "prepare header error -");
  // If the wave device fails to open, the file stays open (IsOpen stays true and Close stays
  // enabled), but transport is off and DecFlagB is cleared.
  if (r != TWaveOutQueue::TOpenResult::Opened) {
    EnableTransport(false, false, false, false);
    DecFlagB = 0;
    return;
  }
  VxSlider->SetEnabled(true);
  DecFlagA = 1;
  DecFlagB = 1;
  PlayBitBtn1->SetEnabled(true);
  Timer1->SetInterval(100);
}

// Safe to call with no file or device open; DecSpdBtn1Click also calls it with a null sender. Only
// a handle above 0 is closed, and the handle is reset to 0 before the file block of the decoder
// state is zeroed.
void TMainForm1::CloseSpdBtn1Click(TObject*) {
  if (PlayWavOutDevOpen()) CloseAudioOut();
  if (pDecGfp != nullptr) {
    if (pDecGfp->hInFile > 0) ::close(pDecGfp->hInFile);
    pDecGfp->hInFile = 0;
  }
  IsOpen = false;
  if (VxSlider != nullptr) VxSlider->SetPos(0);
  if (pDecGfp != nullptr)
    std::memset(reinterpret_cast<char*>(pDecGfp) + kDecGfpFileBlockStart, 0,
                kDecGfpFileBlockEnd - kDecGfpFileBlockStart);
  if (VxSlider != nullptr) VxSlider->SetEnabled(false);
  EnableTransport(false, false, false, false);
  for (TMenuItem* m : {FileInfo1, TagInfo1, CloseMp31, DecodetoFile1}) m->SetEnabled(false);
  CloseSpdBtn1->SetEnabled(false);
  DecSpdBtn1->SetEnabled(false);
  // Encode is offered again only when the encoder library was found.
  EncSpdBtn1->SetEnabled(EncDllFound);
  OpenSpdBtn1->SetEnabled(true);
  OpenMp31->SetEnabled(true);
  for (TEdit* e : {FleNameEdit1, StreamEdit1, TitleEdit1, ArtistEdit1, AlbumEdit1, DurEdit1}) e->SetText("");
  TimeSTxt1->SetCaption("00:00.0");
}

// Decoding runs to its end inside this handler. The device is closed first, the window is
// repainted before the long call, and the file is closed afterwards whatever the result.
void TMainForm1::DecSpdBtn1Click(TObject*) {
  if (!IsOpen || pDecGfp == nullptr) return;
  DecWavFileName = ChangeFileExt(MP3PlayerFileName, ".wav");
  SaveDlg1->SetFileName(DecWavFileName);
  SaveDlg1->SetFilter("WAV Audio (*.wav)|*.wav");
  if (!SaveDlg1->Execute()) return;
  DecWavFileName = SaveDlg1->FileName();
  EnableTransport(false, false, false, false);
  for (TMenuItem* m : {FileInfo1, TagInfo1, CloseMp31, DecodetoFile1, OpenMp31}) m->SetEnabled(false);
  for (TSpeedButton* b : {CloseSpdBtn1, DecSpdBtn1, EncSpdBtn1, OpenSpdBtn1}) b->SetEnabled(false);
  CloseAudioOut();
  TCodecName wav{};
  SetCodecName(wav, DecWavFileName);
  if (efInitOutFile2(&wav) <= 0) {
    // A WAV file that cannot be created is reported; the player goes on with the file closed.
    OpenError(
        WithFileAndReason("FATAL Decoder Startup Error #300", DecWavFileName, CreateReason(DecWavFileName)));
    CloseSpdBtn1Click(nullptr);
    return;
  }
  Repaint();
  // errno is cleared so that any value found after efDecoder comes from the decode itself.
  errno = 0;
  const std::int32_t decoded = efDecoder(pDecGfp->DecodeArgSet != 0 ? pDecGfp->DecodeArg : 0);
  const int decodeErr = errno;
  CloseSpdBtn1Click(nullptr);
  // The library removes what it wrote when it fails, so every failure is said: the user would
  // otherwise look for a WAV file that is not there, or take a cut one for the whole.
  const String failed = DecodeFailureText(decoded, decodeErr);
  if (!failed.empty()) OpenError(failed);
}

// An empty result means success. A read error with no errno falls back to EIO, and unknown codes
// are split into failures (negative) and unexpected results.
String TMainForm1::DecodeFailureText(std::int32_t Result, int Err) const {
  const String text = "MP3 Decoding Failed !";
  switch (Result) {
    case kDecodeOk:
      return "";
    case kDecodeReadError:
      return WithFileAndReason(text, MP3PlayerFileName, SysErrorMessage(Err != 0 ? Err : EIO));
    case kDecodeWriteError:
      return WithFileAndReason(text, DecWavFileName,
                               Err != 0 ? SysErrorMessage(Err) : String("The WAV file could not be written"));
    case kDecodeTooLarge:
      return "The result would be larger than a wave file can hold (4 GB) !\n\rAborting....";
    case kDecodeStreamError:
      return WithFileAndReason(text, MP3PlayerFileName, kDecoderStopped);
    case kDecodeNotReady:
      return WithFileAndReason(text, MP3PlayerFileName, "The file was not open in the decoder");
    default:
      return WithFileAndReason(
          text, MP3PlayerFileName,
          Result < 0 ? "The decoder failed (" + IntToStr(static_cast<Integer>(Result)) + ")"
                     : "The decoder gave an unknown result (" + IntToStr(static_cast<Integer>(Result)) + ")");
  }
}

// The window is minimized while the encoder runs and is set back to normal on every return path.
// The library is loaded for each click and freed after the call, and only the cancelled and error
// results are reported.
void TMainForm1::EncSpdBtn1Click(TObject*) {
  SetWindowState(wsMinimized);
  HMODULE lib = LoadLibrary(CodecLibraryPath("Hormat2.dll").c_str());
  if (lib == nullptr) {
    OpenError("Error loading Encoding Dll - exiting!!");
    SetWindowState(wsNormal);
    return;
  }
  auto doEnc = reinterpret_cast<TefDoEnc>(GetProcAddress(lib, "efDoEnc"));
  if (doEnc == nullptr) {
    OpenError("Error loading function 10!!");
    FreeLibrary(lib);
    SetWindowState(wsNormal);
    return;
  }
  TCodecName none{};
  SetCodecName(none, "");
  const std::int32_t r = doEnc(PlayerSavLast ? 1 : 0, &none, &none);
  if (r == kEncCancelled) MessageDlg("Encoding Cancelled!!", mtInformation, {mbOK}, 0);
  if (r == kEncError) OpenError("Encoding Error!!");
  FreeLibrary(lib);
  SetWindowState(wsNormal);
}
