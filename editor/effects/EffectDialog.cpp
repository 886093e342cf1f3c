// The frame's controls, route set-up, preview chunk cycle, Stop, Apply and closing.
#include "EffectDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "U_DS_Infce2.h"
#include "WinShell.h"

// Holds the wave-out buffer queue and the DirectSound ring. The constructor passes the dialog
// itself as both field sets, so both work on the dialog's own state.
struct TEffectDialog::TParts {
  TWaveOutQueue Queue;
  TDSStreamRing Ring;
  TParts(TWaveOutFields& W, TDSStreamFields& D) : Queue(W), Ring(D) {}
};

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Unlike EffectText, this leaves the text unnamed, so callers that need a name set it afterwards.
TStaticText* FrameText(TWinControl* Parent, const String& Caption, int L, int T, int W) {
  auto* t = new TStaticText(Parent);
  t->SetParent(Parent);
  t->SetAutoSize(false);
  t->SetBounds(L, T, W, 17);
  t->SetCaption(Caption);
  return t;
}

TButton* FrameButton(TWinControl* Parent, const String& Name, const String& Caption, const String& Hint) {
  auto* b = new TButton(Parent);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  b->SetBounds(0, 0, kButtonWidth, kButtonHeight);
  return b;
}

// Visibility and enabled state always move together, so a hidden control is also disabled.
void ShowControl(TControl* C, bool On) {
  C->SetVisible(On);
  C->SetEnabled(On);
}

}  // namespace

TEffectDialog::TEffectDialog(TComponent* Owner) : TForm(Owner) {
  // FParts must exist before the queue and ring callbacks are set further down.
  FParts = std::make_unique<TParts>(*this, *this);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetShowHint(true);

  RTPrvBtn = FrameButton(this, "RTPrvBtn", "&Preview", "Play the changes");
  StpBtn = FrameButton(this, "StpBtn", "Stop", "Stop Playback");
  // Stop starts hidden; ShowPreviewButtons swaps it with Preview, Apply and Cancel.
  ShowControl(StpBtn, false);
  ApplyBtn = FrameButton(this, "ApplyBtn", "&Apply", "Apply the changes");
  ApplyBtn->SetDefault(true);
  // mrOk closes the dialog after ApplyBtnClick, which sets mrCancel instead when the run is
  // stopped.
  ApplyBtn->SetModalResult(mrOk);
  CancelBtn = FrameButton(this, "CancelBtn", "&Cancel", "");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  StatPnl = new TPanel(this);
  StatPnl->SetName("StatPnl");
  StatPnl->SetParent(this);
  StatPnl->SetBevelOuter(bvLowered);
  StatPnl->SetCaption("");
  StatPnl->SetBounds(8, 182, 585, 121);
  PrgSTxt = FrameText(StatPnl, "Awaiting Command", 8, 8, 569);
  PrgSTxt->SetName("PrgSTxt");
  PrgSTxt->SetHint("Progress indicator");
  // Channels 1 and 2 in the left column, 3 to 5 in the middle, 6 to 8 on the right.
  static const int kCol[kEffectChannels] = {0, 0, 1, 1, 1, 2, 2, 2};
  static const int kRow[kEffectChannels] = {0, 1, 0, 1, 2, 0, 1, 2};
  for (int c = 0; c < kEffectChannels; ++c) {
    // For example, channel 4 (c=3) is in column 1, row 1, so x = 8+192 = 200 and y = 36+26 = 62.
    // Its clip-count text then starts at x = 308.
    const int x = 8 + kCol[c] * 192, y = 36 + kRow[c] * 26;
    const String n = IntToStr(c + 1);
    ChInd[c] = new TShape(StatPnl);
    ChInd[c]->SetName("Ch" + n + "Ind");
    ChInd[c]->SetParent(StatPnl);
    ChInd[c]->SetShape(stCircle);
    ChInd[c]->SetBounds(x, y, 16, 16);
    ChInd[c]->Brush()->SetColor(clGray);
    ChInd[c]->SetHint("Clipping indicator");
    ChSTxt[c] = FrameText(StatPnl, "Ch" + n + " Clips", x + 22, y, 84);
    ChSTxt[c]->SetName("Ch" + n + "STxt");
    ChClipsSTxt[c] = FrameText(StatPnl, "0", x + 108, y, 76);
    ChClipsSTxt[c]->SetName("Ch" + n + "ClipsSTxt");
    // Only channel 1's controls start shown; channels 2 to 8 start hidden and disabled.
    if (c > 0) {
      ShowControl(ChInd[c], false);
      ShowControl(ChSTxt[c], false);
      ShowControl(ChClipsSTxt[c], false);
    }
  }

  PlayChSelPnl = new TPanel(this);
  PlayChSelPnl->SetName("PlayChSelPnl");
  PlayChSelPnl->SetParent(this);
  PlayChSelPnl->SetBevelOuter(bvLowered);
  PlayChSelPnl->SetCaption("");
  PlaySelSTxt = FrameText(PlayChSelPnl, "Play Channels:", 8, 8, 90);
  PlaySelSTxt->SetName("PlaySelSTxt");
  for (int c = 0; c < kEffectChannels; ++c) {
    PlayChChkBx[c] = new TCheckBox(PlayChSelPnl);
    PlayChChkBx[c]->SetName("PlayCh" + IntToStr(c + 1) + "ChkBx");
    PlayChChkBx[c]->SetParent(PlayChSelPnl);
    PlayChChkBx[c]->SetCaption("Ch" + IntToStr(c + 1));
    if (c > 0) ShowControl(PlayChChkBx[c], false);
  }
  // The whole play-channel panel starts hidden, and only Ch1's box inside it is shown.
  ShowControl(PlayChSelPnl, false);

  TWaveOutQueue& q = FParts->Queue;
  // The queue pulls each buffer's bytes through FillWaveBuffer, which runs the effect on the next
  // chunk of input.
  q.OnFill = [this](char* Buff, Integer Max) { return FillWaveBuffer(Buff, Max); };
  // A failed write closes the whole audio output, not just that buffer.
  q.OnWriteFailed = [this] { CloseAudioOut(); };
  q.OnError = [](const String& Text) {
    // The preview's own text for a failed write.
    MessageDlg(Text == "Wav Out Write Error" ? String("wav write error") : Text, mtError, {mbOK}, 0);
  };
  // When nothing is left playing, this restores the idle buttons and caption, re-enables channel
  // choice in device mode 3, records the Esc time for DialogKey and tells the effect the preview
  // ended.
  q.OnRanDry = [this] {
    ShowPreviewButtons(true);
    fWAPlaying = false;
    PrgSTxt->SetCaption("Awaiting Command");
    if (gUseSndDev == 3) PlayChSelPnl->SetEnabled(true);
    NotePreviewEnd();
    PreviewEnded();
  };
  TDSStreamRing& r = FParts->Ring;
  // Both lambdas read the globals at call time, so a later change to gInpStream or gFrom is seen.
  r.Source = [this]() -> TStream* { return gInpStream; };
  r.PlayStart = [this] { return static_cast<Cardinal>(gFrom); };

  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  RTPrvBtn->OnClick = [this](TObject* s) { RTPrvBtnClick(s); };
  StpBtn->OnClick = [this](TObject* s) { StpBtnClick(s); };
  ApplyBtn->OnClick = [this](TObject* s) { ApplyBtnClick(s); };
}

TEffectDialog::~TEffectDialog() {
  // Closes whichever device is still open when the dialog is destroyed.
  if (fWavOutDevOpen || fDSDeviceOpen) CloseAudioOut();
}

void TEffectDialog::WndProc(TMessage& Message) {
  // Wave-out completion messages go to the queue instead of the form's default handling.
  if (Message.Msg == MM_WOM_DONE)
    WavOutBuffDone(Message);
  else
    TForm::WndProc(Message);
}

void TEffectDialog::SetFrameHelp(int Context) {
  for (TControl* c : {static_cast<TControl*>(RTPrvBtn), static_cast<TControl*>(StpBtn),
                      static_cast<TControl*>(ApplyBtn), static_cast<TControl*>(CancelBtn),
                      static_cast<TControl*>(StatPnl), static_cast<TControl*>(PlayChSelPnl)})
    c->SetHelpContext(Context);
}

// Only the row's top changes between effects; the x positions and the button size are fixed.
void TEffectDialog::PlaceButtons(int Top) {
  RTPrvBtn->SetBounds(37, Top, kButtonWidth, kButtonHeight);
  StpBtn->SetBounds(190, Top, kButtonWidth, kButtonHeight);
  ApplyBtn->SetBounds(341, Top, kButtonWidth, kButtonHeight);
  CancelBtn->SetBounds(494, Top, kButtonWidth, kButtonHeight);
}

TEffectStatusCtrls TEffectDialog::StatusCtrls() {
  TEffectStatusCtrls c;
  c.PrgSTxt = PrgSTxt;
  // All eight clip-count texts and indicators are copied, hidden or not, into the bundle given to
  // each worker.
  std::copy(std::begin(ChClipsSTxt), std::end(ChClipsSTxt), c.ChST);
  std::copy(std::begin(ChInd), std::end(ChInd), c.ChCI);
  return c;
}

void TEffectDialog::ShowPreviewButtons(bool Idle) {
  ShowControl(CancelBtn, Idle);
  ShowControl(RTPrvBtn, Idle);
  ShowControl(ApplyBtn, Idle);
  ShowControl(StpBtn, !Idle);
}

void TEffectDialog::ResetIndicators() {
  for (TShape* s : ChInd) s->Brush()->SetColor(clGray);
}

// ---- route set-up ---------------------------------------------------------------------

void TEffectDialog::FormActivate(TObject*) {
  // Activation repeats whenever the form regains focus, and the flag limits defaults and device
  // set-up to the first activation.
  if (fActivated) return;
  fActivated = true;
  SetDefaults();
  RouteSetUp();
}

void TEffectDialog::PreviewUnavailable() {
  fPrevStream.reset();
  ShowControl(RTPrvBtn, false);
}

void TEffectDialog::RouteSetUp() {
  const WAVEFORMATEX& f = gWaveFormatExtensible.Format;
  // Only the basic fields are copied, and cbSize stays zero from the value-initialisation.
  fWavFmtEx = WAVEFORMATEX{};
  fWavFmtEx.wFormatTag = f.wFormatTag;
  fWavFmtEx.nChannels = f.nChannels;
  fWavFmtEx.nSamplesPerSec = f.nSamplesPerSec;
  fWavFmtEx.nAvgBytesPerSec = f.nAvgBytesPerSec;
  fWavFmtEx.nBlockAlign = f.nBlockAlign;
  fWavFmtEx.wBitsPerSample = f.wBitsPerSample;
  // Every route except device mode 4 outputs two channels.
  fOutputTwo = gUseSndDev != 4;
  if (IsWaveRoute()) {
    if (!OpenWaveRoute()) return;
  } else if (IsDSRoute()) {
    if (!OpenDSRoute()) return;
  } else {
    // For a device mode neither route claims, fInitSuccessful stays false.
    return;
  }
  fInitSuccessful = true;
}

bool TEffectDialog::OpenWaveRoute() {
  const WAVEFORMATEX* fmt = &fWavFmtEx;
  String openMsg = "Can NOT open Wave Device PCM -";
  if (gUseSndDev == 0) {
    // Mode 0 plays the file's own format. At 44100 bytes/s (for example 22050 Hz, 16-bit mono) the
    // buffer is 8192 bytes; at 88200 bytes/s it is 16384.
    gfWavBuffSize = fWavFmtEx.nAvgBytesPerSec < 44101 ? 8192 : 16384;
  } else {
    const WAVEFORMATEX& f = gWaveFormatExtensible.Format;
    fPlayFmt = gWaveFormatExtensible;
    WAVEFORMATEX& p = fPlayFmt.Format;
    // Other modes play at most two channels. For example, a 6-channel 24-bit file plays as 2
    // channels with block align 2*24/8 = 6 and mask 3, so the buffer holds fRoute3Frames frames of
    // 6 bytes each.
    p.nChannels = f.nChannels == 1 ? 1 : 2;
    fPlayFmt.dwChannelMask = f.nChannels == 1 ? 1 : 3;
    p.nBlockAlign = static_cast<WORD>(p.nChannels * f.wBitsPerSample / 8);
    p.nAvgBytesPerSec = p.nBlockAlign * f.nSamplesPerSec;
    // 22 is the byte count of the extensible format's extra fields.
    p.cbSize = 22;
    gfWavBuffSize = p.nBlockAlign * fRoute3Frames;
    fmt = &fPlayFmt.Format;
    openMsg = "Can NOT open Wave Device EXT -";
  }
  fPrevStream = std::make_unique<TMemoryStream>();
  // The preview stream holds one wave buffer, and each chunk is written into it and read back.
  fPrevStream->SetSize(gfWavBuffSize);
  const auto r = FParts->Queue.OpenAudioOut(fmt, Handle(), openMsg, "prepare header error -");
  if (r != TWaveOutQueue::TOpenResult::Opened) {
    // Any open failure hides Preview and drops the preview stream; Apply stays available.
    PreviewUnavailable();
    return false;
  }
  fWavOutDevOpen = true;
  return true;
}

bool TEffectDialog::OpenDSRoute() {
  const bool ext = gUseSndDev == 4;
  LoadDirectSound();
  // Without the DirectSound create entry point, the preview is switched off.
  if (pDirectSoundCreate8 == nullptr) {
    PreviewUnavailable();
    return false;
  }
  gDirSnd = new TDirectSound(ext ? gEXTDSDevice : gPCMDSDevice, 0);
  gDirSnd->SetCooperativeLevel(Handle(), 2);
  gDirSnd->SetPrimaryBufferFormat(ext ? 1 : 0, fWavFmtEx, gWaveFormatExtensible);
  const Cardinal ba = std::max<Cardinal>(gWaveFormatExtensible.Format.nBlockAlign, 1);
  // The ring holds 2^16 blocks in mode 4 and 2^14 otherwise; with 4-byte blocks that is 262144 or
  // 65536 bytes.
  const Cardinal ring = ba << (ext ? 16 : 14);
  Cardinal quarter = ring / 4;
  if (quarter % ba != 0) quarter += ba - quarter % ba;
  // The data length is the bytes after the header; a missing stream or a header longer than the
  // file counts as zero.
  const Int64 data = gInpStream ? gInpStream->Size() - gHdrSize : 0;
  FParts->Ring.DSCreateStreamBuff(gDirSnd, ext ? &gWaveFormatExtensible.Format : &fWavFmtEx,
                                  static_cast<Cardinal>(std::max<Int64>(data, 0)), quarter);
  // Previews pad with zero bytes, 8-bit data too.
  FParts->Ring.SilenceByte = 0;
  fDSDeviceOpen = true;
  fPrevStream = std::make_unique<TMemoryStream>();
  // Sized to the ring's buffer size so the whole-ring pre-fill chunk fits.
  fPrevStream->SetSize(gWaveInfo.BuffSize);
  if (gInpStream) gInpStream->SetPosition(gFrom);
  // Played bytes count from StartOffs, which DSNotifyNow's end test adds to Progress.
  gWaveInfo.StartOffs = static_cast<Cardinal>(gFrom);
  FParts->Ring.DSSetNotify([this](TObject* s, Integer i) { DSNotify(s, i); });
  return true;
}

// ---- preview ----------------------------------------------------------------------------

TEffectLayout TEffectDialog::ChunkLayout(bool Preview) const {
  TEffectLayout l;
  l.ReadType = static_cast<TReadType>(gRdType);
  l.NumChans = gWaveFormatExtensible.Format.nChannels;
  l.BlockAlign = gWaveFormatExtensible.Format.nBlockAlign;
  // Apply ignores the selected play channels and two-channel output; only a preview uses them.
  l.OutputTwo = Preview && fOutputTwo;
  l.C1PosInSmpl = Preview ? fC1PosInSmpl : 0;
  l.C2PosInSmpl = Preview ? fC2PosInSmpl : 0;
  return l;
}

void TEffectDialog::RTPrvBtnClick(TObject*) {
  ResetIndicators();
  FPreviewChunkRan = false;
  if (gUseSndDev == 3) {
    int checked = 0;
    for (TCheckBox* b : PlayChChkBx) checked += b->Checked() ? 1 : 0;
    // Mode 3 plays at most two checked channels.
    if (checked > 2) {
      MessageDlg(
          "Only a maximum of TWO channels can be heard at any given\n\rtime using Conventional Wave Audio. "
          "Only "
          "check/select a\n\rmaximum of two channels for Playing/Previewing.",
          mtError, {mbOK}, 0);
      return;
    }
    if (checked == 0) {
      MessageDlg(NoPlayChannelText(), mtError, {mbOK}, 0);
      return;
    }
    // The lowest checked channel becomes channel one and the next becomes channel two. For
    // example, Ch2 and Ch5 give 1 and 4, and a single checked box leaves kNoSecondPlayChannel.
    fC2PosInSmpl = kNoSecondPlayChannel;
    bool first = true;
    for (int c = 0; c < kEffectChannels; ++c) {
      if (!PlayChChkBx[c]->Checked()) continue;
      if (first)
        fC1PosInSmpl = static_cast<Byte>(c);
      else
        fC2PosInSmpl = static_cast<Byte>(c);
      first = false;
    }
  }
  // Only enabled indicators, which belong to shown channels, turn green.
  for (TShape* s : ChInd)
    if (s->Enabled()) s->Brush()->SetColor(clLime);
  ShowPreviewButtons(false);
  PlayChSelPnl->SetEnabled(false);
  PrgSTxt->SetCaption("Playing Preview.....");
  for (int c = 0; c < kEffectChannels; ++c) {
    fClipCount[c] = 0;
    ChClipsSTxt[c]->SetCaption("0");
  }
  PreviewStarting();
  StatPnl->Repaint();
  if (IsWaveRoute()) {
    if (!fWavOutDevOpen) return;
    // fFirst makes only the first chunk's worker load as a first chunk; DoPreviewChunk clears it
    // after every chunk.
    fFirst = true;
    gInpStream->SetPosition(gFrom);
    // Start pulls the first buffers through FillWaveBuffer, so input with no data ends here as
    // NoData.
    switch (FParts->Queue.Start()) {
      case TWaveOutQueue::TStartResult::Started:
        fWAPlaying = true;
        break;
      case TWaveOutQueue::TStartResult::NoData:
        CloseAudioOut();
        MessageDlg("No filled buffers", mtError, {mbOK}, 0);
        break;
      case TWaveOutQueue::TStartResult::WriteFailed:
        CloseAudioOut();
        break;
    }
  } else if (IsDSRoute() && fDSDeviceOpen) {
    gInpStream->SetPosition(gFrom);
    DSPreFill();
    // Checked again because DSPreFill's end-of-data path runs the Stop handler before returning.
    if (gDSBStreamBuffer == nullptr) return;
    gDSBStreamBuffer->SetPlayPosition(0);
    gWaveInfo.DonePlaying = false;
    gWaveInfo.StopOffs = 0;
    fDSPlaying = true;
    // Looping play, so later data comes from position notifications handled by DSNotify.
    gDSBStreamBuffer->Play(DSBPLAY_LOOPING);
  }
}

bool TEffectDialog::RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) {
  // The worker runs to completion before this returns, because Resume is followed by WaitFor. Clip
  // counts carry over between calls through fClipCount.
  std::unique_ptr<TEffectThread> t = MakeThread(StatusCtrls());
  if (!t) return false;
  const TEffectLayout l = ChunkLayout(Preview);
  t->thDoPrev = Preview;
  t->thOutputTwo = l.OutputTwo;
  t->thC1PosInSmpl = static_cast<Byte>(l.C1PosInSmpl);
  t->thC2PosInSmpl = static_cast<Byte>(l.C2PosInSmpl);
  t->thSampleRate = gWaveFormatExtensible.Format.nSamplesPerSec;
  t->thBlockAlign = l.BlockAlign;
  t->thPlayBlockAlign = static_cast<Word>(l.PlayBlockAlign());
  t->thReadType = gRdType;
  t->thNumChans = static_cast<Word>(l.NumChans);
  t->thSelLngth = static_cast<Cardinal>(Frames);
  std::copy(std::begin(fClipCount), std::end(fClipCount), t->thClipCount);
  // Only channels whose slots are shown are processed.
  for (int c = 0; c < kEffectChannels; ++c) t->thDoChn[c] = SlotShown(c);
  // Apply always loads as a first chunk; a preview does so only on its first chunk.
  LoadThread(*t, Preview ? fFirst : true);
  t->thInpStream = gInpStream;
  t->thOutStream = Out;
  t->Resume();
  t->WaitFor();
  std::copy(std::begin(t->thClipCount), std::end(t->thClipCount), fClipCount);
  TakeBack(*t);
  // A false thDone means the run was stopped, and Apply then cancels the dialog.
  return t->thDone;
}

Integer TEffectDialog::DoPreviewChunk(Integer Kind) {
  // Returns the bytes produced, or 0 when there is nothing to preview or no frames; callers treat
  // 0 as the end of the data.
  if (gInpStream == nullptr || fPrevStream == nullptr) return 0;
  const int ba = gWaveFormatExtensible.Format.nBlockAlign;
  TChunkSizes z;
  z.BuffSize = IsDSRoute() ? static_cast<Integer>(gWaveInfo.BuffSize) : gfWavBuffSize;
  z.NotifySize = static_cast<Integer>(gWaveInfo.NotifySize);
  z.Route3Frames = fRoute3Frames;
  // Callers pass Kind 0 for the ring pre-fill and ordinary wave buffers, 1 for wave buffers in
  // device mode 3, and 2 for a ring quarter.
  const Int64 frames = EffectChunkFrames(Kind, z, ba, gInpStream->Position(), gInpStream->Size());
  fPrevStream->SetPosition(0);
  Integer result = 0;
  if (frames > 0) {
    ++FChunksRun;
    // The later chunks continue the preview's run: a tap of Esc since the last chunk's test
    // must stop it, so their workers start with the key's latch as it is.
    std::optional<TKeepKeyLatch> keep;
    if (FPreviewChunkRan) keep.emplace();
    FPreviewChunkRan = true;
    // The result is how far the worker wrote into the preview stream, in bytes.
    if (RunWorker(frames, true, fPrevStream.get())) result = static_cast<Integer>(fPrevStream->Position());
  }
  fFirst = false;
  // Rewound so callers read the chunk from its start.
  fPrevStream->SetPosition(0);
  return result;
}

bool TEffectDialog::DoApplyAll() {
  const Int64 size = gInpStream->Size();
  // The header is capped at the file size, so a file shorter than its header is copied whole.
  const Int64 hdr = std::min<Int64>(gHdrSize, size);
  gOutStream = std::make_unique<TMemoryStream>();
  // The output is not zeroed: the header and tail are copied below, and the frames between them
  // are left to the worker.
  gOutStream->SetSizeUninitialized(size);
  auto* in = static_cast<const std::uint8_t*>(gInpStream->Memory());
  auto* out = static_cast<std::uint8_t*>(gOutStream->Memory());
  std::memcpy(out, in, static_cast<size_t>(hdr));
  const int ba = gWaveFormatExtensible.Format.nBlockAlign;
  const Int64 frames = EffectWholeFrames(size, hdr, ba);
  // Bytes after the last whole frame reach the output unchanged.
  const Int64 tail = hdr + frames * ba;
  std::memcpy(out + tail, in + tail, static_cast<size_t>(size - tail));
  gInpStream->SetPosition(hdr);
  gOutStream->SetPosition(hdr);
  const bool done = RunWorker(frames, false, gOutStream.get());
  gOutStream->SetPosition(0);
  return done;
}

Integer TEffectDialog::FillWaveBuffer(char* Buff, Integer MaxBytes) {
  if (!IsWaveRoute() || gInpStream == nullptr || fPrevStream == nullptr) return 0;
  const int ba = gWaveFormatExtensible.Format.nBlockAlign;
  // Returns 0 to the queue once less than one block of input remains.
  if (gInpStream->Size() - gInpStream->Position() < ba) return 0;
  const Integer n = DoPreviewChunk(gUseSndDev == 3 ? 1 : 0);
  if (n == 0) {
    // An empty chunk ends the preview through the Stop handler, which on this route stops the
    // queue.
    StpBtnClick(this);
    return 0;
  }
  // Copies at most MaxBytes; any rest of the chunk is dropped, since the next chunk rewinds the
  // stream.
  return static_cast<Integer>(fPrevStream->Read(Buff, std::min(n, MaxBytes)));
}

void TEffectDialog::WavOutBuffDone(TMessage& Msg) { FParts->Queue.WavOutBuffDone(Msg); }

// ---- the DirectSound ring -------------------------------------------------------------

namespace {

// Copies Bytes from Src into the two locked regions and pads the rest with zero bytes.
void FillLocked(void* P1, Cardinal N1, void* P2, Cardinal N2, const std::uint8_t* Src, Cardinal Bytes) {
  // Fills the first region, then the second, then zero-pads. For example, N1=100, N2=50 and
  // Bytes=120 copy 100 and then 20 bytes, followed by 30 zero bytes.
  const Cardinal a = std::min(Bytes, N1);
  if (P1 != nullptr) {
    std::memcpy(P1, Src, a);
    std::memset(static_cast<std::uint8_t*>(P1) + a, 0, N1 - a);
  }
  if (P2 != nullptr && N2 > 0) {
    const Cardinal b = std::min(Bytes - a, N2);
    std::memcpy(P2, Src + a, b);
    std::memset(static_cast<std::uint8_t*>(P2) + b, 0, N2 - b);
  }
}

}  // namespace

void TEffectDialog::DSPreFill() {
  if (gDSBStreamBuffer == nullptr) return;
  // FRefilling counts chunks in progress, and notifications arriving meanwhile are held by
  // DSNotify.
  ++FRefilling;
  void* p1 = nullptr;
  void* p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  // The first fill locks the whole ring from offset 0.
  gDSBStreamBuffer->Lock(0, static_cast<Integer>(gWaveInfo.BuffSize), p1, n1, p2, n2, 0);
  const Integer got = DoPreviewChunk(0);
  if (got == 0) {
    gWaveInfo.DonePlaying = true;
    --FRefilling;
    StpBtnClick(this);
    // Checked again because the Stop handler runs before the unlock.
    if (gDSBStreamBuffer)
      gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
    return;
  }
  const Cardinal bytes = std::min<Cardinal>(static_cast<Cardinal>(got), n1 + n2);
  FillLocked(p1, n1, p2, n2, static_cast<const std::uint8_t*>(fPrevStream->Memory()), bytes);
  // A chunk shorter than both the ring and one quarter means the data ends inside the pre-fill.
  if (bytes < n1 + n2 && bytes < gWaveInfo.NotifySize) gWaveInfo.FoundEnd = true;
  gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
  // Advances by the locked length, wrapped at the ring size; a zero size leaves the offset as it
  // is.
  if (gWaveInfo.BuffSize != 0)
    gWaveInfo.NextWriteOffset = (gWaveInfo.NextWriteOffset + n1 + n2) % gWaveInfo.BuffSize;
  gWaveInfo.Progress = 0;
  gWaveInfo.LastPos = 0;
  --FRefilling;
  // Notifications held during the chunk are served now, in the order they arrived.
  ServeHeldNotifies();
}

void TEffectDialog::DSNotify(TObject*, Integer Index) {
  // A notification served while a chunk's worker runs (its wait serves synchronized calls)
  // waits until that chunk has been read back: chunks never overlap.
  if (FRefilling > 0) {
    FHeldNotifies.push_back(Index);
    return;
  }
  DSNotifyNow(Index);
  ServeHeldNotifies();
}

void TEffectDialog::ServeHeldNotifies() {
  // FRefilling is tested again before each held index, so serving stops if a chunk is in progress.
  while (FRefilling == 0 && !FHeldNotifies.empty()) {
    const Integer i = FHeldNotifies.front();
    FHeldNotifies.pop_front();
    DSNotifyNow(i);
  }
}

void TEffectDialog::DSNotifyNow(Integer Index) {
  TWaveInfo& w = gWaveInfo;
  if (w.DonePlaying) {
    StpBtnClick(this);
    return;
  }
  if (gDSBStreamBuffer == nullptr) return;
  const Cardinal p = gDSBStreamBuffer->PlayPosition();
  // Adds the bytes played since the last call, allowing for wrap. For example, with ring 65536,
  // LastPos 60000 and p 4000, Progress grows by 65536+4000-60000 = 9536.
  w.Progress += p >= w.LastPos ? p - w.LastPos : w.BuffSize + p - w.LastPos;
  w.LastPos = p;
  if (Index == TDSStreamRing::kNotifyCount - 1) {
    // The stop position always stops a preview.
    w.DonePlaying = true;
    DSStop(0);
    return;
  }
  ++FRefilling;
  Integer got = 0;
  const int ba = gWaveFormatExtensible.Format.nBlockAlign;
  if (!w.FoundEnd && gInpStream != nullptr && gInpStream->Size() - gInpStream->Position() < ba) {
    // The data ended inside what the ring already holds (a file shorter than the ring): that
    // still plays, so the quarter turns silent and the end test decides, as after a short
    // read. Stopping here would cut off the rest of the pre-fill.
    w.FoundEnd = true;
  } else if (!w.FoundEnd) {
    // Kind 2 asks for one ring quarter.
    got = DoPreviewChunk(2);
    if (got == 0) {
      w.DonePlaying = true;
      --FRefilling;
      StpBtnClick(this);
      return;
    }
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  if (gDSBStreamBuffer != nullptr) {
    gDSBStreamBuffer->Lock(static_cast<Integer>(w.NextWriteOffset), static_cast<Integer>(w.NotifySize), p1,
                           n1, p2, n2, 0);
    // got stays 0 once the end is found, so the whole quarter is zero-filled.
    const Cardinal bytes = std::min<Cardinal>(static_cast<Cardinal>(got), n1 + n2);
    FillLocked(p1, n1, p2, n2, static_cast<const std::uint8_t*>(fPrevStream->Memory()), bytes);
    if (p1 != nullptr) gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
    // The first short chunk marks the end. After that, quarters are silent and the played-byte
    // test below ends the preview.
    if (!w.FoundEnd && bytes < n1 + n2) {
      w.FoundEnd = true;
    } else if (w.FoundEnd && got == 0) {
      const Cardinal stop = FParts->Ring.StopPoint();
      const std::uint64_t played = std::uint64_t{w.StartOffs} + w.Progress;
      // Done once played bytes reach one quarter before the stop point, or the stop point itself
      // when it is no larger than a quarter. For example, with stop 100000 and quarter 16384, it
      // is done at 83616.
      if (stop > w.NotifySize ? played >= stop - w.NotifySize : played >= stop) w.DonePlaying = true;
    }
  }
  // Advances one quarter per notification, wrapping once at the ring size.
  w.NextWriteOffset += w.NotifySize;
  if (w.NextWriteOffset >= w.BuffSize) w.NextWriteOffset -= w.BuffSize;
  --FRefilling;
}

void TEffectDialog::DSStop(Integer N) {
  // Held notifications are dropped so none is served after the stop.
  FHeldNotifies.clear();
  FParts->Ring.DSStop(N);
  PrgSTxt->SetCaption("Awaiting Command");
}

// ---- stop, apply, close -----------------------------------------------------------------

void TEffectDialog::StpBtnClick(TObject*) {
  if (IsWaveRoute()) {
    // On the wave route the idle layout is restored by the queue's OnRanDry callback, not here.
    if (fWavOutDevOpen) FParts->Queue.Stop();
    return;
  }
  DSStop(0);
  fDSPlaying = false;
  ShowPreviewButtons(true);
  NotePreviewEnd();
  PreviewEnded();
}

// Records the latest Esc press so DialogKey can swallow that same press after a preview.
void TEffectDialog::NotePreviewEnd() { FEscTimeAtEnd = KvLastEscapePressTime(); }

bool TEffectDialog::DialogKey(Word Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    // While a preview plays, Esc is swallowed so it does not cancel the dialog.
    if (fWAPlaying || fDSPlaying) return true;
    // Times are the window system's milliseconds, which wrap: compared by their difference.
    const unsigned long t = KeyEventTime();
    // Swallows a key no later than the recorded press. For example, an end recorded at 4294967290
    // swallows a key at that same time (difference 0), while a key at 10 after the wrap gives a
    // difference of 16 and passes through.
    if (t != 0 && FEscTimeAtEnd != 0 && static_cast<std::int32_t>(static_cast<std::uint32_t>(t - FEscTimeAtEnd)) <= 0)
      return true;
  }
  return TForm::DialogKey(Key, Shift);
}

void TEffectDialog::CloseAudioOut() {
  if (IsWaveRoute()) {
    gfOutActive = false;
    FParts->Queue.CloseAudioOut();
    fWavOutDevOpen = false;
    fPrevStream.reset();
  } else if (fDSDeviceOpen) {
    DSStop(12);
    // The dialog deletes the DirectSound object and clears the stream-buffer pointer with it.
    delete gDirSnd;
    gDirSnd = nullptr;
    gDSBStreamBuffer = nullptr;
    fPrevStream.reset();
    fDSDeviceOpen = false;
  }
}

void TEffectDialog::ApplyBtnClick(TObject*) {
  // Any open device is closed before applying, and DirectSound is also unloaded.
  if (fWavOutDevOpen) CloseAudioOut();
  if (fDSDeviceOpen) {
    CloseAudioOut();
    UnloadDirectSound();
  }
  ShowApplyLayout();
  // Esc stops the run: the dialog closes as cancelled and the launcher frees the output.
  if (!DoApplyAll()) SetModalResult(mrCancel);
}

void TEffectDialog::ShowApplyLayout() {
  ResetIndicators();
  for (TShape* s : ChInd)
    if (s->Enabled()) s->Brush()->SetColor(clLime);
  for (TControl* c :
       {static_cast<TControl*>(CancelBtn), static_cast<TControl*>(StpBtn), static_cast<TControl*>(RTPrvBtn),
        static_cast<TControl*>(ApplyBtn), static_cast<TControl*>(PlayChSelPnl)})
    ShowControl(c, false);
  HideControlsForApply();
  ApplyStarting();
  StatPnl->SetLeft(8);
  StatPnl->SetTop(8);
  // Shrinks the form to the status panel alone, since every button is now hidden.
  SetClientHeight(172 - 29);
  // With no border icons, the run can't be closed from the title bar.
  SetBorderIcons({});
  StatPnl->Repaint();
  for (int c = 0; c < kEffectChannels; ++c) {
    fClipCount[c] = 0;
    ChClipsSTxt[c]->SetCaption("0");
  }
}

void TEffectDialog::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is refused only while a preview plays on either route.
  if (!fWAPlaying && !fDSPlaying) return;
  MessageDlg("Playback in progress !!\n\r\n\rStop Playback Before Exiting.", mtConfirmation, {mbOK}, 0);
  CanClose = false;
}

void TEffectDialog::FormClose(TObject*, TCloseAction&) {
  // Releases the devices the same way as before applying.
  if (fWavOutDevOpen) CloseAudioOut();
  if (fDSDeviceOpen) {
    CloseAudioOut();
    UnloadDirectSound();
  }
}
