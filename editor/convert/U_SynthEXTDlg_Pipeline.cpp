// The surround synthesis run (OKBtnClick): the source split into the front channels, then
// the channels as tasks on a team of threads (SynthRunChannels: the centre and subwoofer from
// the fronts' normalised sum, the back and side channels as delayed, band-limited, optionally
// reverberated mixes of the two fronts, the fronts' low cut), each saved as its temporary, and
// last the combination. The user-interface thread shows the stage captions in the order of a
// one-thread run while the team works.
#include <algorithm>
#include <cstring>

#include "EqParallel.h"
#include "SynthFilters.h"
#include "SynthOps.h"
#include "SynthRun.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_SynthEXTDlg.h"
#include "WaveChunkWalk.h"

namespace {

Byte* Data(TMemoryStream& s, Cardinal Hdr) { return static_cast<Byte*>(s.Memory()) + Hdr; }

// The counter shows between pieces of whole thousands of frames.
constexpr std::size_t kCountPiece = 262000;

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
  const std::size_t B = NewHdr.BlockAlign;
  for (TSpkr c : {spFL, spFR}) {
    auto& s = ChanStream[c];
    s = std::make_unique<TMemoryStream>();
    s->SetSizeUninitialized(static_cast<Int64>(NewFileSize));
    std::memcpy(s->Memory(), tmpHdrStream->Memory(), H);
    PatchFmtFields(static_cast<Byte*>(s->Memory()), H, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(c));
  }
  const UInt64 srcBytes = static_cast<UInt64>(tmpMemStream->Size()) - OrgHdr.HdrSize;
  const std::size_t n = static_cast<std::size_t>((NewFileSize - H) / B);
  const std::size_t frames = static_cast<std::size_t>(std::min<UInt64>(srcBytes / OrgHdr.BlockAlign, n));
  const std::size_t srcB = OrgHdr.BlockAlign;
  const Byte* src = Data(*tmpMemStream, OrgHdr.HdrSize);
  Byte* fl = Data(*ChanStream[spFL], H);
  Byte* fr = Data(*ChanStream[spFR], H);
  // The frames in pieces on all cores.
  Count(0);
  TEqTaskPool pool(EqDefaultThreads());
  pool.RunSplit(frames, kCountPiece, [&](std::size_t i, std::size_t e) {
    if (B == 2 && srcB == 4) {
      for (std::size_t k = i; k < e; ++k) {
        std::memcpy(fl + k * 2, src + k * 4, 2);
        std::memcpy(fr + k * 2, src + k * 4 + 2, 2);
      }
    } else {
      for (std::size_t k = i; k < e; ++k) {
        std::memcpy(fl + k * B, src + k * srcB, B);
        std::memcpy(fr + k * B, src + k * srcB + B, B);
      }
    }
  });
  Count(static_cast<Cardinal>(frames - frames % 1000));
  // The padding and whatever the source lacks are silence.
  std::memset(fl + frames * B, 0, (n - frames) * B);
  std::memset(fr + frames * B, 0, (n - frames) * B);
  for (TSpkr c : {spFL, spFR}) {
    auto& s = *ChanStream[c];
    const std::size_t tail = static_cast<std::size_t>(s.Size()) - H - n * B;
    std::memset(Data(s, H) + n * B, 0, tail);
    ApplySizePatch(static_cast<Byte*>(s.Memory()), H, static_cast<UInt64>(s.Size()), H);
  }
  tmpHdrStream.reset();
  tmpMemStream.reset();
}

void TSynthEXTDlg::RunChannels(bool Straight) {
  SmplPrgSTxt->SetVisible(true);
  PrgSTxt->SetVisible(true);
  TSynthRunSpec S;
  S.Layout = ChRGrp->ItemIndex();
  S.Straight = Straight;
  S.Echo = EchRvbRGrp->ItemIndex();
  S.SampleRate = NewHdr.SampleRate;
  S.Bytes = NewHdr.BlockAlign;
  S.ReadType = NewHdr.ReadType;
  S.HdrSize = NewHdr.HdrSize;
  S.LowCutHz = MLFCTrkBr->Position();
  S.CrossoverHz = SLFXTrkBr->Position();
  std::copy(Dly, Dly + 8, S.Dly);
  S.PadSmpl = PadSmpl;
  S.BackLevel = BackLevel(RmDepth);
  S.SideLevel = SideLevel(RmDepth);
  S.Threads = EqDefaultThreads();
  TSynthRunHooks H;
  H.Stage = [this](const String& Caption) { Stage(Caption); };
  H.Count = [this](Cardinal Frame) { Count(Frame); };
  H.Save = [this](TSpkr C, TMemoryStream& Str) { SaveTemp(C, Str); };
  H.SaveBegin = [this](TSpkr C) { SaveTempBegin(C); };
  H.SaveAt = [this](TSpkr C, const Byte* P, UInt64 Offset, std::size_t N) { SaveTempAt(C, P, Offset, N); };
  H.SaveEnd = [this](TSpkr C) { SaveTempEnd(C); };
  try {
    SynthRunChannels(S, ChanStream, H);
  } catch (...) {
    CloseTempFiles();
    throw;
  }
  SmplPrgSTxt->SetVisible(false);
  PrgSTxt->SetVisible(false);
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
    RunChannels(false);
    CombineChannels();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
  tmpMemStream.reset();
  tmpHdrStream.reset();
  for (auto& s : ChanStream) s.reset();
  DeleteTemps();
  SetModalResult(mrOk);
}
