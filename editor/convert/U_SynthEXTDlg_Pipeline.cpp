// The surround synthesis run (OKBtnClick): the source split into the front channels, the
// centre and subwoofer from their normalised sum, the back and side channels as delayed,
// band-limited, optionally reverberated mixes of the two fronts, the fronts' low cut, and
// last the combination. Everything runs on the user-interface thread; only the filter and
// reverb workers run in threads, waited for here.
#include <algorithm>
#include <cstring>

#include "SynthOps.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_SynthEXTDlg.h"
#include "U_SynthThreads.h"
#include "WaveChunkWalk.h"

namespace {

// A worker that did not finish ends the run (its temporaries are deleted by the guard).
struct ESynthStop {};

Byte* Data(TMemoryStream& s, Cardinal Hdr) { return static_cast<Byte*>(s.Memory()) + Hdr; }

const char* SpkrName(TSpkr C) {
  switch (C) {
    case spBL:
      return "Back Left";
    case spBR:
      return "Back Right";
    case spSL:
      return "Side Left";
    default:
      return "Side Right";
  }
}

}  // namespace

void TSynthEXTDlg::ShowProgressBox() {
  for (TControl* c :
       {static_cast<TControl*>(SpkrPnl), static_cast<TControl*>(RmPnl), static_cast<TControl*>(CancelBtn),
        static_cast<TControl*>(RstRmBtn), static_cast<TControl*>(SetSpkrBtn), static_cast<TControl*>(OKBtn),
        static_cast<TControl*>(RmSzPnl), static_cast<TControl*>(SpkrPosPnl)}) {
    c->SetEnabled(false);
    c->SetVisible(false);
  }
  SetWidth(400);
  SetHeight(100);
  PrcIDSTxt->SetEnabled(true);
  PrcIDSTxt->SetVisible(true);
}

void TSynthEXTDlg::Stage(const String& Caption) {
  PrcIDSTxt->SetCaption(Caption);
  PrcIDSTxt->Repaint();
}

void TSynthEXTDlg::Count(Cardinal Frame) {
  PrgSTxt->SetCaption(IntToStr(static_cast<Int64>(Frame)));
  PrgSTxt->Repaint();
}

std::unique_ptr<TMemoryStream> TSynthEXTDlg::NewChannelStream(const TMemoryStream& HeaderFrom,
                                                              std::uint32_t Mask) {
  auto s = std::make_unique<TMemoryStream>();
  auto& from = const_cast<TMemoryStream&>(HeaderFrom);
  s->SetSize(from.Size());
  std::memcpy(s->Memory(), from.Memory(), NewHdr.HdrSize);
  PatchFmtFields(static_cast<Byte*>(s->Memory()), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign,
                 Mask);
  return s;
}

// The sample loops run in pieces of whole thousands of frames, showing the counter between
// them; the pieces are large so the repaints stay rare.
constexpr std::size_t kCountPiece = 262000;

Integer TSynthEXTDlg::Peak(TMemoryStream& S) {
  const int B = NewHdr.BlockAlign;
  const std::size_t n = static_cast<std::size_t>((S.Size() - NewHdr.HdrSize) / B);
  Integer peak = 0;
  for (std::size_t i = 0; i < n; i += kCountPiece) {
    Count(static_cast<Cardinal>(i));
    peak = std::max(peak, SynthPeak(Data(S, NewHdr.HdrSize) + i * B, std::min(kCountPiece, n - i), B));
  }
  return peak;
}

void TSynthEXTDlg::Normalise(TMemoryStream& From, TMemoryStream& To, double Factor) {
  const int B = NewHdr.BlockAlign;
  const std::size_t n = static_cast<std::size_t>((From.Size() - NewHdr.HdrSize) / B);
  for (std::size_t i = 0; i < n; i += kCountPiece) {
    Count(static_cast<Cardinal>(i));
    SynthNormalise(Data(From, NewHdr.HdrSize) + i * B, Data(To, NewHdr.HdrSize) + i * B,
                   std::min(kCountPiece, n - i), B, Factor);
  }
}

bool TSynthEXTDlg::RunFilter(TMemoryStream& In, TMemoryStream& Out) {
  const Cardinal n = static_cast<Cardinal>((In.Size() - NewHdr.HdrSize) / NewHdr.BlockAlign);
  auto th = std::make_unique<TSynthEQThread>(PrgSTxt);
  th->thFirst = true;
  th->thFullEQFrames = n / 16;
  th->thPartEQFrames = n % 16;
  th->thBlockAlign = NewHdr.BlockAlign;
  th->thBits = NewHdr.BlockAlign == 3 ? 24 : 16;
  th->thSr = static_cast<Cardinal>(SynthRateIndex(NewHdr.SampleRate));
  In.Seek(NewHdr.HdrSize, soBeginning);
  Out.Seek(NewHdr.HdrSize, soBeginning);
  th->thInpStream = &In;
  th->thOutStream = &Out;
  th->Resume();
  th->WaitFor();
  if (!th->thDoEQ) throw ESynthStop{};
  return true;
}

bool TSynthEXTDlg::RunReverb(TMemoryStream& In, TMemoryStream& Out, Integer Delay) {
  SmplPrgSTxt->SetVisible(true);
  PrgSTxt->SetVisible(true);
  auto th = std::make_unique<TSynth_RvrbThread>(PrgSTxt);
  In.Seek(NewHdr.HdrSize, soBeginning);
  Out.Seek(NewHdr.HdrSize, soBeginning);
  th->thInpStream = &In;
  th->thOutStream = &Out;
  th->thCombDelay1 = static_cast<Cardinal>(std::max(Delay, 0));
  th->thCombVol = 0.3f;
  th->thSampleRate = NewHdr.SampleRate;
  th->thNumSmpl = static_cast<Cardinal>((In.Size() - NewHdr.HdrSize) / NewHdr.BlockAlign);
  th->thBlockAlign = NewHdr.BlockAlign;
  th->thReadType = NewHdr.ReadType;
  th->thDoReverb = EchRvbRGrp->ItemIndex() == 2;
  th->Resume();
  th->WaitFor();
  if (!th->thRvrbOk) throw ESynthStop{};
  return true;
}

bool TSynthEXTDlg::LoadSource() {
  Stage("Loading Source File...");
  // Header and data only: bytes after the data chunk never become samples. The file may
  // have been saved under this name just now, so its own header is walked.
  const TWavHdrWalk w = WalkWavHeaderFile(OrgFleName);
  UInt64 want = UInt64{OrgHdr.HdrSize} + OrgHdr.DataSize;
  if (w.Accepted()) {
    OrgHdr.HdrSize = w.Hdr.HdrSize;
    OrgHdr.DataSize = w.Hdr.DataSize;
    want = w.LoadSize();
  }
  TFileStream f(OrgFleName, fmOpenRead);
  want = std::min<UInt64>(want, static_cast<UInt64>(f.Size()));
  tmpMemStream = std::make_unique<TMemoryStream>();
  tmpMemStream->SetSizeUninitialized(static_cast<Int64>(want));
  f.ReadBuffer(tmpMemStream->Memory(), static_cast<Int64>(want));
  return true;
}

bool TSynthEXTDlg::BuildTempHeader() {
  Stage("Creating EXT Headers...");
  Word ba = 0;
  const auto h = SynthTempHeader(
      static_cast<const Byte*>(tmpMemStream->Memory()),
      std::min<std::size_t>(OrgHdr.HdrSize, static_cast<std::size_t>(tmpMemStream->Size())), OrgHdr.FormatTag,
      OrgHdr.SampleRate, OrgHdr.BitsSample, OrgHdr.BlockAlign, OrgHdr.NumChannels, ba);
  if (h.empty() || ba == 0) {
    MessageDlg("Invalid File Format", mtError, {mbOK}, 0);
    return false;
  }
  tmpHdrStream = std::make_unique<TMemoryStream>();
  tmpHdrStream->Write(h.data(), static_cast<Int64>(h.size()));
  NewHdr.HdrSize = static_cast<Cardinal>(h.size());
  NewHdr.SampleRate = OrgHdr.SampleRate;
  NewHdr.BlockAlign = ba;
  NewHdr.AvgBytes = ba * OrgHdr.SampleRate;
  NewHdr.BitsSample = static_cast<Word>(ba * 8);
  NewHdr.ReadType = OrgHdr.ReadType;
  NewFileSize = OrgHdr.DataSize / std::max<Word>(OrgHdr.NumChannels, 1) + NewHdr.HdrSize;
  return true;
}

void TSynthEXTDlg::SplitFronts() {
  Stage("Creating Front Left and Front Right Channels...");
  const Cardinal H = NewHdr.HdrSize;
  const int B = NewHdr.BlockAlign;
  for (TSpkr c : {spFL, spFR}) {
    auto& s = ChanStream[c];
    s = std::make_unique<TMemoryStream>();
    s->SetSize(static_cast<Int64>(NewFileSize));
    std::memcpy(s->Memory(), tmpHdrStream->Memory(), H);
    PatchFmtFields(static_cast<Byte*>(s->Memory()), H, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(c));
  }
  const UInt64 srcBytes = static_cast<UInt64>(tmpMemStream->Size()) - OrgHdr.HdrSize;
  const UInt64 frames = std::min<UInt64>(srcBytes / OrgHdr.BlockAlign, (NewFileSize - H) / B);
  const Byte* src = Data(*tmpMemStream, OrgHdr.HdrSize);
  Byte* fl = Data(*ChanStream[spFL], H);
  Byte* fr = Data(*ChanStream[spFR], H);
  for (UInt64 i = 0; i < frames; ++i) {
    std::memcpy(fl + i * B, src + i * OrgHdr.BlockAlign, static_cast<std::size_t>(B));
    std::memcpy(fr + i * B, src + i * OrgHdr.BlockAlign + B, static_cast<std::size_t>(B));
    if (i % 1000 == 0 && (i / 1000) % 256 == 0) Count(static_cast<Cardinal>(i));
  }
  for (TSpkr c : {spFL, spFR}) {
    auto& s = *ChanStream[c];
    ApplySizePatch(static_cast<Byte*>(s.Memory()), H, static_cast<UInt64>(s.Size()), H);
  }
  tmpHdrStream.reset();
  tmpMemStream.reset();
  Stage("Saving tmp Front Left stream...");
  SaveTemp(spFL, *ChanStream[spFL]);
  Stage("Saving tmp Front Right stream...");
  SaveTemp(spFR, *ChanStream[spFR]);
}

void TSynthEXTDlg::MergeFrontChannels() {
  if (MrgCreated) return;
  tmpMemStream = NewChannelStream(*ChanStream[spFL], SpkrMask(spFC));
  SmplPrgSTxt->SetVisible(true);
  PrgSTxt->SetVisible(true);
  const std::size_t n =
      static_cast<std::size_t>((ChanStream[spFL]->Size() - NewHdr.HdrSize) / NewHdr.BlockAlign);
  Count(0);
  SynthMergeFronts(Data(*ChanStream[spFL], NewHdr.HdrSize), Data(*ChanStream[spFR], NewHdr.HdrSize),
                   Data(*tmpMemStream, NewHdr.HdrSize), n, NewHdr.BlockAlign);
  MrgCreated = true;
}

void TSynthEXTDlg::CenterChannel(bool) {
  Stage("Creating Front Center Channel...");
  MergeFrontChannels();
  ChanStream[spFL].reset();
  ChanStream[spFR].reset();
  Stage("Equalizing Front Center Channel...");
  ChanStream[spFC] = NewChannelStream(*tmpMemStream, SpkrMask(spFC));
  tmp2MemStream = NewChannelStream(*tmpMemStream, SpkrMask(spFC));
  SetStraightCenterBand();  // the 4,000 / 1,000 Hz band, held
  RunFilter(*tmpMemStream, *tmp2MemStream);
  Stage("Calculating Front Center Channel Volume...");
  const Integer peak = Peak(*tmp2MemStream);
  Stage("Setting Front Center Channel Volume...");
  Normalise(*tmp2MemStream, *ChanStream[spFC], SynthNormFactor(peak, NewHdr.BlockAlign));
  tmp2MemStream.reset();
  Stage("Saving tmp Front Center stream...");
  SaveTemp(spFC, *ChanStream[spFC]);
  ChanStream[spFC].reset();
}

void TSynthEXTDlg::CreateLFSChannel() {
  Stage("Creating Low Freq. Subwoofer Channel...");
  SmplPrgSTxt->SetVisible(true);
  PrgSTxt->SetVisible(true);
  const Extended lp = SLFXTrkBr->Position();
  SetSynthBand(lp, 20.0L);
  ChanStream[spLFS] = NewChannelStream(*tmpMemStream, SpkrMask(spLFS));
  tmp2MemStream = NewChannelStream(*tmpMemStream, SpkrMask(spLFS));
  RunFilter(*tmpMemStream, *tmp2MemStream);
  Stage("Calculating Low Freq. Subwoofer Volume...");
  const Integer peak = Peak(*tmp2MemStream);
  Stage("Setting Low Freq. Subwoofer Volume...");
  Normalise(*tmp2MemStream, *ChanStream[spLFS], SynthNormFactor(peak, NewHdr.BlockAlign));
  tmp2MemStream.reset();
  SmplPrgSTxt->SetVisible(false);
  PrgSTxt->SetVisible(false);
  Stage("Saving tmp Low Freq. Subwoofer stream...");
  SaveTemp(spLFS, *ChanStream[spLFS]);
  ChanStream[spLFS].reset();
}

void TSynthEXTDlg::BackSideStage(TSpkr C) {
  struct TRoute {
    TSpkr N;
    int NDly;
    TSpkr R;
    int RDly;
    bool Back;
  };
  const TRoute r = C == spBL   ? TRoute{spFL, 0, spFR, 1, true}
                   : C == spBR ? TRoute{spFR, 2, spFL, 3, true}
                   : C == spSL ? TRoute{spFL, 4, spFR, 5, false}
                               : TRoute{spFR, 6, spFL, 7, false};
  const String name = SpkrName(C);
  const int B = NewHdr.BlockAlign;
  const Cardinal H = NewHdr.HdrSize;
  auto part = [&](int k) { Stage("Creating " + name + " Channel Part " + IntToStr(k) + "..."); };
  auto delayedCopy = [&](TSpkr From, Integer Delay) {
    auto src = LoadTemp(From);
    const std::size_t n = static_cast<std::size_t>((ChanStream[C]->Size() - H) / B);
    const std::size_t body = static_cast<std::size_t>((src->Size() - H - PadBytes) / B);
    SynthDelayedCopy(Data(*src, H), body, Data(*ChanStream[C], H), n,
                     static_cast<std::size_t>(std::max(Delay, 0)), B);
  };
  auto echo = [&](TMemoryStream& To, Integer Delay) {
    if (EchRvbRGrp->ItemIndex() == 0) {
      std::memcpy(Data(To, H), Data(*ChanStream[C], H), static_cast<std::size_t>(ChanStream[C]->Size() - H));
      SmplPrgSTxt->SetVisible(false);
      PrgSTxt->SetVisible(false);
    } else {
      RunReverb(*ChanStream[C], To, Delay);
    }
  };

  part(1);
  {
    auto n = LoadTemp(r.N);
    ChanStream[C] = NewChannelStream(*n, SpkrMask(C));
  }
  tmpMemStream = NewChannelStream(*ChanStream[C], SpkrMask(C));
  delayedCopy(r.N, Dly[r.NDly]);
  if (C == spBL) SetSynthBand(18000.0L, 300.0L);
  part(2);
  RunFilter(*ChanStream[C], *tmpMemStream);
  part(3);
  Integer peak = Peak(*tmpMemStream);
  part(4);
  Normalise(*tmpMemStream, *ChanStream[C], SynthNormFactor(peak, B));
  part(5);
  echo(*tmpMemStream, Dly[r.NDly]);
  delayedCopy(r.R, Dly[r.RDly]);
  tmp2MemStream = NewChannelStream(*ChanStream[C], SpkrMask(C));
  part(6);
  RunFilter(*ChanStream[C], *tmp2MemStream);
  part(7);
  peak = Peak(*tmp2MemStream);
  part(8);
  Normalise(*tmp2MemStream, *ChanStream[C], SynthNormFactor(peak, B));
  part(9);
  echo(*tmp2MemStream, Dly[r.RDly]);
  Stage("Calculating " + name + " Channel Volume...");
  const std::size_t n = static_cast<std::size_t>((ChanStream[C]->Size() - H) / B);
  Stage("Setting " + name + " Channel Volume...");
  SynthMixNearFar(Data(*tmpMemStream, H), Data(*tmp2MemStream, H), Data(*ChanStream[C], H), n, B,
                  r.Back ? BackLevel(RmDepth) : SideLevel(RmDepth));
  tmpMemStream.reset();
  tmp2MemStream.reset();
  Stage("Saving tmp " + name + " stream...");
  SaveTemp(C, *ChanStream[C]);
  ChanStream[C].reset();
}

void TSynthEXTDlg::FrontLowCut(TSpkr C) {
  const String side = C == spFL ? "Left" : "Right";
  Stage("Setting Front " + side + " Channel Low Freq. Cutoff...");
  ChanStream[C] = LoadTemp(C);
  auto work = NewChannelStream(*ChanStream[C], SpkrMask(C));
  const Extended hp = MLFCTrkBr->Position();
  const Extended lp[3] = {22000.0L, 24000.0L, 24000.0L}, hps[3] = {hp, hp, hp};
  SetSynthBand(lp, hps);
  RunFilter(*ChanStream[C], *work);
  Stage("Calculating Front " + side + " Channel Volume...");
  const Integer peak = Peak(*work);
  Stage("Setting Front " + side + " Channel Volume...");
  Normalise(*work, *ChanStream[C], SynthNormFactor(peak, NewHdr.BlockAlign));
  Stage("Saving tmp Front " + side + " stream...");
  SaveTemp(C, *ChanStream[C]);
  ChanStream[C].reset();
}

void TSynthEXTDlg::OKBtnClick(TObject*) {
  ShowProgressBox();
  const int layout = ChRGrp->ItemIndex();
  try {
    LoadSource();
    if (!BuildTempHeader()) {
      tmpMemStream.reset();
      SetModalResult(mrOk);
      return;
    }
    if (layout >= 1) {
      const std::pair<TSpkr, TSpkr> pairs[8] = {{spFL, spBL}, {spFR, spBL}, {spFR, spBR}, {spFL, spBR},
                                                {spFL, spSL}, {spFR, spSL}, {spFR, spSR}, {spFL, spSR}};
      for (int k = 0; k < (layout >= 3 ? 8 : 4); ++k)
        Dly[k] = SpkrDelay(SpkrLoc[pairs[k].first], SpkrLoc[pairs[k].second], NewHdr.SampleRate);
      PadSmpl = std::max(0, *std::max_element(Dly, Dly + 8));
      PadBytes = static_cast<Cardinal>(PadSmpl) * NewHdr.BlockAlign;
      NewFileSize += PadBytes;
    }
    const UInt64 out = (NewFileSize - NewHdr.HdrSize) * SynthLayout(layout).Count + NewHdr.HdrSize;
    if (out > 0xFFFFFFFFull) {
      // Refused before any temporary is written.
      tmpMemStream.reset();
      tmpHdrStream.reset();
      MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
      SetModalResult(mrOk);
      return;
    }
    SplitFronts();
    if (layout >= 1) {
      CenterChannel(false);
      if (LayoutHas(layout, spLFS)) CreateLFSChannel();
      tmpMemStream.reset();
      BackSideStage(spBL);
      BackSideStage(spBR);
      if (layout >= 3) {
        BackSideStage(spSL);
        BackSideStage(spSR);
      }
    } else {
      Stage("Creating tmp LFS stream...");
      MergeFrontChannels();
      ChanStream[spFL].reset();
      ChanStream[spFR].reset();
      CreateLFSChannel();
      tmpMemStream.reset();
    }
    FrontLowCut(spFL);
    FrontLowCut(spFR);
    CombineChannels();
  } catch (const ESynthStop&) {
    // A worker that did not finish: the run ends here, nothing is combined.
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
  tmpMemStream.reset();
  tmp2MemStream.reset();
  tmpHdrStream.reset();
  for (auto& s : ChanStream) s.reset();
  DeleteTemps();
  SetModalResult(mrOk);
}
