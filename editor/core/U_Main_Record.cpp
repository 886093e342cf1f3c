// Recording a new file from the wave-input device into its own memory stream, with the
// optional length limit, the level indicators and the save at the end. The wave headers and
// buffers are the window's wave-output ones (TWaveOutQueue), used with the input device.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "U_Main.h"
#include "U_Main_Save.h"
#include "U_New.h"

namespace {

HWAVEIN RecDev(const TMainForm& F) { return static_cast<HWAVEIN>(F.ghWavDevHndl); }

// The format chosen in the dialog, into the window's header record and the device's format.
void RecTakeFormat(TMainForm& F, const TNewFleDlg1& D) {
  TWavFileHdr& h = F.gfOrigHdr;
  if (D.ExtChkBx->Checked()) {
    const Word bits = D.EXTBitsGrp->ItemIndex() == 0 ? 16 : 24;
    const Word ch = D.EXTChnGrp->ItemIndex() == 0 ? 1 : 2;
    const Cardinal rate = kNewExtRates[std::clamp(D.EXTSRGrp->ItemIndex(), 0, 2)];
    h.FormatTag = WAVE_FORMAT_EXTENSIBLE;
    h.NumChannels = ch;
    h.SampleRate = rate;
    h.BitsSample = bits;
    h.BlockAlign = static_cast<Word>(bits / 8 * ch);
    h.AvgBytes = h.BlockAlign * rate;
    h.ReadType = bits == 24 ? MC24 : MC16;
    TWaveFormatExtensible& x = F.gWaveFormatExtensible;
    x = TWaveFormatExtensible{};
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.nChannels = ch;
    x.Format.nSamplesPerSec = rate;
    x.Format.nAvgBytesPerSec = h.AvgBytes;
    x.Format.nBlockAlign = h.BlockAlign;
    x.Format.wBitsPerSample = bits;
    x.Format.cbSize = 22;
    x.wValidBitsPerSample = bits;
    x.dwChannelMask = ch == 1 ? 1 : 3;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    F.gfWavBuffSize = h.BlockAlign * 8192;
    return;
  }
  const Word bits = D.PCMBitsGrp->ItemIndex() == 0 ? 8 : 16;
  const Word ch = D.PCMChnGrp->ItemIndex() == 0 ? 1 : 2;
  const Cardinal rate = kNewPcmRates[std::clamp(D.PCMSRGrp->ItemIndex(), 0, 7)];
  h.FormatTag = WAVE_FORMAT_PCM;
  h.NumChannels = ch;
  h.SampleRate = rate;
  h.BitsSample = bits;
  h.BlockAlign = static_cast<Word>(ch * (bits / 8));
  h.AvgBytes = h.BlockAlign * rate;
  h.ReadType = bits == 8 ? (ch == 1 ? M8 : S8) : (ch == 1 ? M16 : S16);
  WAVEFORMATEX& f = F.gWavFmtEx;
  f = WAVEFORMATEX{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = ch;
  f.nSamplesPerSec = rate;
  f.nAvgBytesPerSec = h.AvgBytes;
  f.nBlockAlign = h.BlockAlign;
  f.wBitsPerSample = bits;
  F.gfWavBuffSize = h.AvgBytes <= 44100 ? 8192 : 16384;
}

// The limit in bytes of sample data, or false after its message (the dialog then shows again).
bool RecTakeLimit(TMainForm& F, TNewFleDlg1& D) {
  if (!D.LimitChkBox->Checked()) {
    F.gfRecTime = 0;
    D.LimitRGrp->SetItemIndex(1);
    return true;
  }
  D.LimitRGrpClick(&D);
  Integer v = 0;
  if (!TryStrToInt(D.LimitEdit->Text(), v)) {
    MessageBeep(0);
    MessageDlg("Numeric Input Required!", mtError, {mbOK}, 0);
    D.LimitEdit->SetText("1000");
    return false;
  }
  // At most 3,599 seconds in every unit; the products stay in 64 bits.
  const Int64 r = F.gfOrigHdr.SampleRate;
  const Int64 a = F.gfOrigHdr.BlockAlign;
  Int64 lo = 1, hi = 0, bytes = 0;
  switch (D.LimitRGrp->ItemIndex()) {
    case 0:  // samples (frames)
      hi = r * 3599;
      bytes = a * v;
      break;
    case 2:  // bytes
      lo = a;
      hi = r * 3599 * a;
      bytes = Int64{v} / a * a;
      break;
    default:  // milliseconds, exactly: v x A x R / 1,000, then whole frames
      hi = 3599000;
      bytes = Int64{v} * a * r / 1000 / a * a;
      break;
  }
  if (v < lo || v > hi) {
    MessageBeep(0);
    MessageDlg("Input Out of Range !", mtError, {mbOK}, 0);
    D.LimitEdit->SetText("1000");
    return false;
  }
  F.gfRecTime = static_cast<Cardinal>(bytes);
  return true;
}

void RecShowLevels(TMainForm& F, bool On) {
  F.EditPanel1->SetVisible(!On);
  F.EditPanel1->SetEnabled(!On);
  F.ClipPnl1->SetVisible(On);
  F.ClipPnl1->SetEnabled(On);
}

void RecFreeStream(TMainForm& F) {
  delete F.gRecStream;
  F.gRecStream = nullptr;
  F.gfRecStreamOpen = false;
}

void RecSetStatus(TMainForm& F, const String& Mode, TColor Color) {
  F.SetAudioStatus(Mode, Color);
  F.WavTimeTxt1->SetCaption("00:00.0");
}

// The window as after a recording (step 4 of its end).
void RecIdleState(TMainForm& F) {
  F.gfWavInTotCnt = 0;
  F.SetAudioStatus("CLOSED", clSilver);
  F.PlaySpeedButton1->SetEnabled(false);
  F.StopSpeedButton1->SetEnabled(false);
  F.PauseSpeedButton1->SetEnabled(false);
  F.RecSpeedButton1->SetEnabled(true);
  F.NewButton1->SetEnabled(true);
  F.OpenButton1->SetEnabled(true);
  F.OpenButton1->SetVisible(true);
  F.CloseButton1->SetEnabled(false);
  F.CloseButton1->SetVisible(false);
  F.ResetAudioDevice1->SetEnabled(false);
  F.New1->SetEnabled(true);
  F.Open1->SetEnabled(true);
  F.EditPanel1->SetVisible(true);
  F.EditPanel1->SetEnabled(true);
  F.ClipPnl1->SetEnabled(false);
  F.ClipPnl1->SetVisible(false);
}

// Ends a start that failed before the device was open: nothing of the recording remains.
void RecAbandonStart(TMainForm& F) {
  F.FreePCMBuffs();
  F.FreeWavHdrs();
  F.ghWavDevHndl = nullptr;
  RecFreeStream(F);
  F.WavTimer1->SetEnabled(false);
  F.gfRecording = false;
  F.gfContInProc = false;
  RecIdleState(F);
}

// Peak magnitude per channel (at most two) of the frames at Data.
void RecPeaks(const Byte* Data, Cardinal Bytes, const TWavFileHdr& H, Integer Peak[2]) {
  Peak[0] = Peak[1] = 0;
  const Cardinal ba = H.BlockAlign;
  const int width = H.BitsSample / 8;
  const int chans = std::min<int>(H.NumChannels, 2);
  if (ba == 0 || width < 1) return;
  for (Cardinal off = 0; off + ba <= Bytes; off += ba) {
    for (int c = 0; c < chans; ++c) {
      const Byte* s = Data + off + c * width;
      Integer m = 0;
      if (width == 1) {
        m = std::abs(Integer{s[0]} - 128);
      } else if (width == 2) {
        m = std::abs(Integer{static_cast<SmallInt>(s[0] | (s[1] << 8))});
      } else {
        Integer v = Integer{s[0]} | (Integer{s[1]} << 8) | (Integer{s[2]} << 16);
        if (v & 0x800000) v -= 0x1000000;
        m = std::abs(v);
      }
      Peak[c] = std::max(Peak[c], m);
    }
  }
}

void RecDriveLevels(TMainForm& F, const Byte* Data, Cardinal Bytes) {
  TShape* shapes[2][4] = {{F.LClipDot1, F.LClipDot2, F.LClipDot3, F.LClipDot4},
                          {F.RClipDot1, F.RClipDot2, F.RClipDot3, F.RClipDot4}};
  for (auto& ch : shapes)
    for (TShape* s : ch) s->Brush()->SetColor(clBlack);
  struct Thresholds {
    Integer Lime, Yellow, Red, Clip;
  };
  const Thresholds t = F.gfOrigHdr.BitsSample == 8    ? Thresholds{1, 80, 100, 124}
                       : F.gfOrigHdr.BitsSample == 16 ? Thresholds{100, 25000, 28000, 32759}
                                                      : Thresholds{25100, 6290000, 7130000, 8388599};
  Integer peak[2];
  RecPeaks(Data, Bytes, F.gfOrigHdr, peak);
  const int chans = F.gfOrigHdr.NumChannels == 2 ? 2 : 1;
  for (int c = 0; c < chans; ++c) {
    if (peak[c] > t.Lime) shapes[c][0]->Brush()->SetColor(clLime);
    if (peak[c] > t.Yellow) shapes[c][1]->Brush()->SetColor(clYellow);
    if (peak[c] > t.Red) shapes[c][2]->Brush()->SetColor(clRed);
    if (peak[c] > t.Clip) shapes[c][3]->Brush()->SetColor(clRed);
  }
}

}  // namespace

void TMainForm::New1Click(TObject*) {
  if (gfWrkStreamOpen || gfWavInDeviceOpen || gfRecording) return;
  std::unique_ptr<TNewFleDlg1> dlg(new TNewFleDlg1(this));
  for (;;) {
    if (dlg->ShowModal() != mrOk) return;
    RecTakeFormat(*this, *dlg);
    if (RecTakeLimit(*this, *dlg)) break;
  }
  dlg.reset();
  const bool ext = gfOrigHdr.FormatTag == WAVE_FORMAT_EXTENSIBLE;

  // 1. The stream and the window's recording state.
  gRecStream = new TMemoryStream;
  gfRecStreamOpen = true;
  gfWavInTotCnt = 0;
  gfQueInBuffs = gfProcInBuffs = gfFillInBuffs = 0;
  RecSetStatus(*this, "CLOSED", clSilver);
  PlaySpeedButton1->SetEnabled(false);
  PauseSpeedButton1->SetEnabled(false);
  RecSpeedButton1->SetEnabled(false);
  NewButton1->SetEnabled(false);
  StopSpeedButton1->SetEnabled(true);
  OpenButton1->SetVisible(false);
  OpenButton1->SetEnabled(false);
  CloseButton1->SetVisible(true);
  CloseButton1->SetEnabled(true);
  New1->SetEnabled(false);
  Open1->SetEnabled(false);
  Decode1->SetEnabled(false);
  if (gfUseRecLevel) RecShowLevels(*this, true);

  // 2. The header, both sizes 0 until the end.
  const TWavFileHdr& h = gfOrigHdr;
  if (ext) {
    const auto hdr = MakeExtHeader(h.NumChannels, h.SampleRate, h.BitsSample, h.NumChannels == 1 ? 1 : 3);
    gRecStream->WriteBuffer(hdr.data(), static_cast<Int64>(hdr.size()));
  } else {
    const auto hdr = MakePcmHeader(h.NumChannels, h.SampleRate, h.BitsSample);
    gRecStream->WriteBuffer(hdr.data(), static_cast<Int64>(hdr.size()));
  }

  // 3. Buffers and the device.
  gWavBuff.fill(nullptr);
  if (!AllocWavHdrs() || !AllocPCMBuffs()) {
    RecAbandonStart(*this);
    return;
  }
  gfWavBufIdx = 0;
  ghWavCallBack = Handle();
  HWAVEIN dev = nullptr;
  // An aligned copy of the packed record: the device layer reads its fields in place.
  alignas(8) WAVEFORMATEXTENSIBLE fmt{};
  if (ext) {
    std::memcpy(&fmt, &gWaveFormatExtensible, sizeof fmt);
  } else {
    fmt.Format = gWavFmtEx;
  }
  const MMRESULT r = waveInOpen(&dev, WAVE_MAPPER, &fmt.Format, reinterpret_cast<DWORD_PTR>(ghWavCallBack), 0,
                                CALLBACK_WINDOW | WAVE_ALLOWSYNC);
  if (r != MMSYSERR_NOERROR) {
    MessageDlg(r == WAVERR_BADFORMAT ? String("Can NOT open Wave IN Device - Unsupported/Bad Format!")
                                     : "Can NOT open Wave IN Device -" + IntToStr(static_cast<Integer>(r)),
               mtError, {mbOK}, 0);
    RecAbandonStart(*this);
    return;
  }
  ghWavDevHndl = dev;

  // 4. Prepared headers.
  gfWavInDeviceOpen = true;
  InitWavHdrs();
  for (int i = 0; i < gfNumWavBuffs; ++i) {
    const MMRESULT p = waveInPrepareHeader(dev, gWavHdr[i], sizeof(WAVEHDR));
    if (p != MMSYSERR_NOERROR) {
      MessageDlg("prepare in header error -" + IntToStr(static_cast<Integer>(p)), mtError, {mbOK}, 0);
      CloseWavInDevice(false);
      return;
    }
  }

  // 5. Waiting for the user.
  RecSetStatus(*this, "Paused", clYellow);
  WavTimer1->SetInterval(100);
  WavTimer1->SetEnabled(true);
  gfQueInBuffs = gfProcInBuffs = gfFillInBuffs = 0;
  gfContInProc = true;
  gfInActive = true;
  MessageDlg("Recording will commence upon clicking OK", mtConfirmation, {mbOK}, 0);

  // 6. and 7. Start and hand the device its buffers.
  const MMRESULT s = waveInStart(dev);
  if (s != MMSYSERR_NOERROR) {
    MessageDlg("Record Start Error -" + IntToStr(static_cast<Integer>(s)), mtError, {mbOK}, 0);
    CloseWavInDevice(false);
    return;
  }
  gfRecording = true;
  RecSetStatus(*this, "Recording", clMaroon);
  for (int i = 0; i < gfNumWavBuffs; ++i) {
    if (!QueInBuff()) {
      CloseWavInDevice(false);
      return;
    }
  }
}

bool TMainForm::QueInBuff() {
  WAVEHDR* hdr = gWavHdr[gfWavBufIdx];
  hdr->dwFlags = WHDR_PREPARED;
  if (waveInAddBuffer(RecDev(*this), hdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    MessageDlg("Wav In Add Buff Error", mtError, {mbOK}, 0);
    StopSpeedButton1Click(this);
    return false;
  }
  gfWavBufIdx = (gfWavBufIdx + 1) % gfNumWavBuffs;
  ++gfQueInBuffs;
  return true;
}

bool TMainForm::WriteBuff2Stream(Cardinal Sze) {
  if (!gfContInProc || gRecStream == nullptr) return false;
  // A buffer that would make the file larger than its header can describe is not taken: the
  // recording ends here as at its limit.
  if (static_cast<UInt64>(gRecStream->Size()) + Sze > RecMaxFileBytes) {
    gfContInProc = false;
    return false;
  }
  gRecStream->WriteBuffer(gWavBuff[gfWavBufIdx], Sze);
  gfWavInTotCnt += Sze;
  if (gfRecTime > 0 && gfWavInTotCnt >= gfRecTime) {
    gfContInProc = false;
    return false;
  }
  if (gfUseRecLevel) {
    const Byte* appended = static_cast<const Byte*>(gRecStream->Memory()) + (gRecStream->Size() - Sze);
    RecDriveLevels(*this, appended, Sze);
  }
  ++gfFillInBuffs;
  return true;
}

void TMainForm::RecBuffDone(TMessage&) {
  // Buffers a closing device handed back arrive after it is gone; they belong to no recording.
  if (!gfWavInDeviceOpen) return;
  ++gfProcInBuffs;
  --gfQueInBuffs;
  gfInActive = gfQueInBuffs > 0;
  if (WriteBuff2Stream(static_cast<Cardinal>(gfWavBuffSize))) QueInBuff();
  if (gfInActive) return;
  gfContInProc = false;
  waveInReset(RecDev(*this));
  RecShowLevels(*this, false);
  CloseWavInDevice(true);
  FreePCMBuffs();
  FreeWavHdrs();
  gfWavBufIdx = 0;
  WavTimer1->SetEnabled(false);
  gfRecording = false;
}

void TMainForm::UpdateHdr() {
  if (gRecStream == nullptr) return;
  const Cardinal hdrSize = gfOrigHdr.FormatTag == WAVE_FORMAT_EXTENSIBLE ? kExtHdrSize : kPcmHdrSize;
  const Int64 size = gRecStream->Size();
  if (size < hdrSize) return;
  ApplySizePatch(static_cast<Byte*>(gRecStream->Memory()), static_cast<std::size_t>(size),
                 static_cast<std::uint64_t>(size), hdrSize);
}

void TMainForm::CloseWavInDevice(bool DoSave) {
  if (!gfWavInDeviceOpen) {
    RecFreeStream(*this);
    return;
  }
  // 1. The device, stopped and reset first so that no buffer is still queued when its header
  // is unprepared (an early failure leaves some at the device).
  gfInActive = false;
  gfContInProc = false;
  HWAVEIN dev = RecDev(*this);
  waveInStop(dev);
  waveInReset(dev);
  for (int i = 0; i < gfNumWavBuffs; ++i)
    if (gWavHdr[i] != nullptr) waveInUnprepareHeader(dev, gWavHdr[i], sizeof(WAVEHDR));
  waveInClose(dev);
  ghWavDevHndl = nullptr;
  FreePCMBuffs();
  FreeWavHdrs();
  gfWavInDeviceOpen = false;

  // 2. and 3. The sizes, and the save.
  UpdateHdr();
  if (DoSave && gRecStream != nullptr) {
    SaveDialog1->SetFilter("Wave Sound (*.wav)|*.wav");
    SaveDialog1->SetDefaultExt("wav");
    SaveDialog1->SetOptions(SaveDialog1->Options() + TOpenOptions{ofOverwritePrompt});
    // A recording cannot be made again: a failed save keeps it and asks for a name again.
    SaveOfferingAgain(
        "File Save Error!!",
        [this](String& Name) {
          if (!SaveDialog1->Execute()) return false;
          Name = SaveDialog1->FileName();
          return true;
        },
        [this](const String& Name) {
          const TSaveOutcome out =
              SaveFileSafely(Name, {{gRecStream->Memory(), static_cast<std::size_t>(gRecStream->Size())}});
          if (out.Kind == TSaveOutcome::Ok) return String();
          return out.Kind == TSaveOutcome::SizeMismatch ? String("Bad Save Byte Count - File Error!") : out.Error;
        });
  }
  RecFreeStream(*this);

  // 4. Idle; a recording that ends here by a failure ends completely.
  RecIdleState(*this);
  WavTimer1->SetEnabled(false);
  gfRecording = false;
}
