// The surround synthesis run (OKBtnClick): the wave-size and memory checks, the source split
// into the front channels, then the channels as tasks on a team of threads (SynthRunChannels: the
// centre and subwoofer from the fronts' normalised sum, the back and side channels as
// delayed, band-limited, optionally reverberated mixes of the two fronts, the fronts' low
// cut), each written to its temporary, and last the combination. The user-interface thread
// shows the stage captions in the order of a one-thread run while the team works.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "EqParallel.h"
#include "SynthFilters.h"
#include "SynthOps.h"
#include "SynthRun.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_SynthEXTDlg.h"
#include "WaveChunkWalk.h"

namespace {

// What a run of a source summary makes: the temporaries' header length and sample width, and
// every temporary's length before the delays' padding.
TSynthRunSpec SourceSpec(const TSynthWavFileHdr& H) {
  TSynthRunSpec S;
  S.HdrSize = H.FormatTag == kWaveFormatPcm ? 80 : H.HdrSize;
  S.Bytes = H.FormatTag == kWaveFormatPcm ? (H.BitsSample == 16 ? 2 : 3) : H.BlockAlign / std::max<Word>(H.NumChannels, 1);
  S.SampleRate = H.SampleRate;
  S.ReadType = H.ReadType;
  S.FileSize = H.DataSize / std::max<Word>(H.NumChannels, 1) + UInt64{S.HdrSize};
  return S;
}

}  // namespace

bool TSynthEXTDlg::MemoryAllows(UInt64 Need, Cardinal Free, TSynthEXTDlg* Run) {
  const UInt64 allowed = UInt64{Free / 10} * 8;
  if (Need <= allowed) return true;
  if (Run != nullptr) Run->HideProgress();
  // The designed text, then what the run needs and what is free.
  ::MessageDlg("Not enough Memory for Synth Operation 1\n\rAborting !!\n\r" +
                   IntToStr(static_cast<Int64>(Need)) + " bytes needed, " +
                   IntToStr(static_cast<Int64>(Free)) + " bytes free (" +
                   IntToStr(static_cast<Int64>(allowed)) + " of them may be used)",
               mtError, {mbOK}, 0);
  return false;
}

bool TSynthEXTDlg::WaveHolds(UInt64 Size, TSynthEXTDlg* Run) {
  constexpr UInt64 kLimit = 0xFFFFFFFFull;
  if (Size <= kLimit) return true;
  if (Run != nullptr) Run->HideProgress();
  // The designed text, then the result's size and the most a wave file's header can state.
  ::MessageDlg(String(kTooLargeForWave) + "\n\r" + IntToStr(static_cast<Int64>(Size)) +
                   " bytes in the result, a wave file holds at most " +
                   IntToStr(static_cast<Int64>(kLimit)),
               mtError, {mbOK}, 0);
  return false;
}

UInt64 TSynthEXTDlg::LeastOutputSize(const TSynthWavFileHdr& Source) {
  const TSynthRunSpec S = SourceSpec(Source);
  // 2.1: the fewest channels, and no delays to pad them.
  return (S.FileSize - S.HdrSize) * static_cast<UInt64>(SynthLayout(0).Count) + S.HdrSize;
}

UInt64 TSynthEXTDlg::LeastMemoryNeed(const TSynthWavFileHdr& Source) {
  TSynthRunSpec S = SourceSpec(Source);
  S.Layout = 0;
  if (S.Bytes < 2) return 0;
  return SynthMemoryNeed(S, Source.BlockAlign, SynthLayout(0).Count);
}

void TSynthEXTDlg::ShowProgressBox() {
  for (TControl* c :
       {static_cast<TControl*>(SpkrPnl), static_cast<TControl*>(RmPnl), static_cast<TControl*>(CancelBtn),
        static_cast<TControl*>(RstRmBtn), static_cast<TControl*>(SetSpkrBtn), static_cast<TControl*>(OKBtn),
        static_cast<TControl*>(RmSzPnl), static_cast<TControl*>(SpkrPosPnl)}) {
    c->SetEnabled(false);
    c->SetVisible(false);
  }
  // As narrow as its stage text, the window would cut its own title short.
  SetWidth(std::max(400, CaptionFitWidth()));
  SetHeight(100);
  PrcIDSTxt->SetEnabled(true);
  PrcIDSTxt->SetVisible(true);
  ProgressUp = true;
}

void TSynthEXTDlg::HideProgress() {
  if (ProgressUp && Visible()) SetVisible(false);
}

int TSynthEXTDlg::MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  HideProgress();
  return ::MessageDlg(Msg, DlgType, Buttons, HelpCtx);
}

void TSynthEXTDlg::Stage(const String& Caption) {
  if (ProgressUp && !Visible()) SetVisible(true);
  if (const auto end = Caption.find_last_not_of(' '); end != String::npos)
    StageShown = Caption.substr(0, end + 1);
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
  // have been saved under this name just now, so its own header is walked. The samples are
  // read a piece at a time into the fronts (SplitFronts).
  const TWavHdrWalk w = WalkWavHeaderFile(OrgFleName);
  UInt64 want = UInt64{OrgHdr.HdrSize} + OrgHdr.DataSize;
  if (w.Accepted()) {
    OrgHdr.HdrSize = w.Hdr.HdrSize;
    OrgHdr.DataSize = w.Hdr.DataSize;
    want = w.LoadSize();
  }
  TFileStream f(OrgFleName, fmOpenRead);
  want = std::min<UInt64>(want, static_cast<UInt64>(f.Size()));
  SrcHdr.resize(static_cast<std::size_t>(std::min<UInt64>(OrgHdr.HdrSize, want)));
  f.ReadBuffer(SrcHdr.data(), static_cast<Int64>(SrcHdr.size()));
  SrcFrames = OrgHdr.BlockAlign == 0 ? 0 : static_cast<std::size_t>((want - SrcHdr.size()) / OrgHdr.BlockAlign);
  return true;
}

bool TSynthEXTDlg::BuildTempHeader() {
  Stage("Creating EXT Headers...");
  Word ba = 0;
  const auto h = SynthTempHeader(SrcHdr.data(), SrcHdr.size(), OrgHdr.FormatTag, OrgHdr.SampleRate,
                                 OrgHdr.BitsSample, OrgHdr.BlockAlign, OrgHdr.NumChannels, ba);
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

TSynthRunSpec TSynthEXTDlg::RunSpec(bool Straight, int Layout) const {
  TSynthRunSpec S;
  S.Layout = Layout;
  S.Straight = Straight;
  S.Echo = EchRvbRGrp->ItemIndex();
  S.SampleRate = NewHdr.SampleRate;
  S.Bytes = NewHdr.BlockAlign;
  S.ReadType = NewHdr.ReadType;
  S.HdrSize = NewHdr.HdrSize;
  S.FileSize = NewFileSize;
  // The temporaries' header with the sizes of their length.
  S.Header.assign(static_cast<const Byte*>(tmpHdrStream->Memory()),
                  static_cast<const Byte*>(tmpHdrStream->Memory()) + NewHdr.HdrSize);
  PatchFmtFields(S.Header.data(), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(spFL));
  ApplySizePatch(S.Header.data(), NewHdr.HdrSize, NewFileSize, NewHdr.HdrSize);
  S.LowCutHz = MLFCTrkBr->Position();
  S.CrossoverHz = SLFXTrkBr->Position();
  std::copy(Dly, Dly + 8, S.Dly);
  S.PadSmpl = PadSmpl;
  S.BackLevel = BackLevel(RmDepth);
  S.SideLevel = SideLevel(RmDepth);
  S.Threads = EqDefaultThreads();
  return S;
}

bool TSynthEXTDlg::MemoryHolds(TSynthRunSpec& S) {
  Cardinal phys = 0;
  GetMemStatus(phys);
  const UInt64 allowed = UInt64{phys / 10} * 8;
  const int count = SynthLayout(S.Layout).Count;
  // Fewer threads hold fewer pieces at once: the same bytes, later.
  for (; S.Threads > 1 && SynthMemoryNeed(S, OrgHdr.BlockAlign, count) > allowed; --S.Threads) {
  }
  RunThreads = S.Threads;
  return MemoryAllows(SynthMemoryNeed(S, OrgHdr.BlockAlign, count), phys, this);
}

void TSynthEXTDlg::SplitFronts(const TSynthRunSpec& S) {
  Stage("Creating Front Left and Front Right Channels...");
  Fronts = std::make_unique<TMemoryStream>();
  const Int64 bytes = static_cast<Int64>(2 * S.Samples() * static_cast<std::size_t>(S.Bytes));
  try {
    Fronts->SetSizeUninitialized(bytes);
  } catch (const EOutOfMemory&) {
    throw EOutOfMemory(IntToStr(bytes) + " bytes for the front channels could not be had");
  }
  Count(0);
  SynthSplitFronts(S, OrgFleName, OrgHdr.HdrSize, SrcFrames, OrgHdr.BlockAlign, static_cast<Byte*>(Fronts->Memory()));
  const std::size_t frames = std::min(SrcFrames, S.Samples());
  Count(static_cast<Cardinal>(frames - frames % 1000));
  tmpHdrStream.reset();
}

void TSynthEXTDlg::RunChannels(const TSynthRunSpec& S) {
  SmplPrgSTxt->SetVisible(true);
  PrgSTxt->SetVisible(true);
  TSynthRunHooks H;
  H.Stage = [this](const String& Caption) { Stage(Caption); };
  H.Count = [this](Cardinal Frame) { Count(Frame); };
  Temps.OpenScratch();
  try {
    SynthRunChannels(S, static_cast<const Byte*>(Fronts->Memory()), Temps, H);
  } catch (...) {
    Temps.CloseAll();
    throw;
  }
  Temps.CloseScratch();
  SmplPrgSTxt->SetVisible(false);
  PrgSTxt->SetVisible(false);
}

void TSynthEXTDlg::OKBtnClick(TObject*) {
  ShowProgressBox();
  const int layout = ChRGrp->ItemIndex();
  Temps.SetPlace(TempDir(), ExtractFileName(OrgFleName));
  try {
    LoadSource();
    if (!BuildTempHeader()) {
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
    // Refused before any temporary is written.
    if (TSynthRunSpec spec = RunSpec(false, layout); WaveHolds(out, this) && MemoryHolds(spec)) {
      SplitFronts(spec);
      RunChannels(spec);
      Fronts.reset();
      CombineChannels();
    }
  } catch (...) {
    ShowRunFailure(std::current_exception());
  }
  EndRun();
  SetModalResult(mrOk);
}

void TSynthEXTDlg::ShowRunFailure(std::exception_ptr Failure) {
  // What the run held goes first: the box must not keep it.
  tmpHdrStream.reset();
  Fronts.reset();
  String text;
  try {
    std::rethrow_exception(Failure);
  } catch (const EOutOfMemory& e) {
    text = e.what();
  } catch (const std::bad_alloc&) {
    text = "Out of memory";
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return;
  } catch (...) {
    return;  // a worker that did not finish ends the run
  }
  // The designed text, the source, and what could not be had (the stage, where the system
  // said no more than that).
  if (text == "Out of memory") text = "The memory for \"" + StageShown + "\" could not be had";
  MessageDlg("Not enough Memory for Synth Operation 1\n\rAborting !!\n\r" + OrgFleName + "\n\r" + text,
             mtError, {mbOK}, 0);
}

void TSynthEXTDlg::EndRun() {
  tmpHdrStream.reset();
  Fronts.reset();
  DeleteTemps();
}
