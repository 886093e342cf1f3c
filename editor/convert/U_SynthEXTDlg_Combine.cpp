// The end of every surround road: the temporaries (unique names this dialog keeps and
// deletes), CombineChannels in memory or file mode, and the two straight modes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EqParallel.h"
#include "SynthFilters.h"
#include "SynthOps.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_Main_Save.h"
#include "U_SynthEXTDlg.h"
#include "FalseWarnings.h"

namespace {

Byte* Mem(TMemoryStream& s) { return static_cast<Byte*>(s.Memory()); }

// The combined header: the FL temporary's with the layout's channels, rates and mask.
void PatchCombinedHeader(Byte* h, Cardinal HdrSize, int Count, Word BitsSample, Cardinal Rate,
                         std::uint32_t Mask) {
  const Word align = static_cast<Word>(Count * (BitsSample == 16 ? 2 : 3));
  PatchFmtFields(h, HdrSize, static_cast<Word>(Count), align * Rate, align, Mask);
}

}  // namespace

String TSynthEXTDlg::TempDir() const {
  if (!DfltTmpDir.empty() && DirectoryExists(DfltTmpDir)) return ExcludeTrailingPathDelimiter(DfltTmpDir);
  const char* t = getenv("TMPDIR");
  return t && *t ? ExcludeTrailingPathDelimiter(t) : String("/tmp");
}

String TSynthEXTDlg::TempName(TSpkr C) {
  if (FTmp[C].empty()) {
    // "~FL_" and the source's name, made unique: a file of that name may be someone else's.
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    const String tail = "_" + ExtractFileName(OrgFleName);
    String path = TempDir() + "/" + SpkrPrefix(C) + "XXXXXX" + tail;
    KV_FALSE_WARNINGS_END
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = mkstemps(buf.data(), static_cast<int>(tail.size()));
    if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(errno));
    close(fd);
    FTmp[C] = buf.data();
  }
  return FTmp[C];
}

void TSynthEXTDlg::SaveTemp(TSpkr C, TMemoryStream& S) {
  SaveTempBegin(C);
  SaveTempAt(C, static_cast<const Byte*>(S.Memory()), 0, static_cast<std::size_t>(S.Size()));
  SaveTempEnd(C);
}

void TSynthEXTDlg::SaveTempBegin(TSpkr C) {
  const String name = TempName(C);
  if (FTmpFd[C] >= 0) close(FTmpFd[C]);
  FTmpFd[C] = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (FTmpFd[C] < 0) throw EFCreateError("Cannot create file \"" + name + "\". " + SysErrorMessage(errno));
}

void TSynthEXTDlg::SaveTempAt(TSpkr C, const Byte* P, UInt64 Offset, std::size_t N) {
  while (N > 0) {
    const ssize_t w = pwrite(FTmpFd[C], P, N, static_cast<off_t>(Offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw EWriteError("Stream write error");
    P += w;
    Offset += static_cast<UInt64>(w);
    N -= static_cast<std::size_t>(w);
  }
}

void TSynthEXTDlg::SaveTempEnd(TSpkr C) {
  const int fd = FTmpFd[C];
  FTmpFd[C] = -1;
  if (close(fd) != 0) throw EWriteError("Stream write error");
}

void TSynthEXTDlg::CloseTempFiles() {
  for (int& fd : FTmpFd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

std::unique_ptr<TMemoryStream> TSynthEXTDlg::LoadTemp(TSpkr C) {
  auto s = std::make_unique<TMemoryStream>();
  s->LoadFromFile(FTmp[C]);
  return s;
}

void TSynthEXTDlg::DeleteTemps() {
  CloseTempFiles();
  for (auto& t : FTmp) {
    if (!t.empty()) DeleteFile(t);
    t.clear();
  }
}

String TSynthEXTDlg::ProposedName(int Layout) const {
  return SynthOutputName(ExtractFileName(OrgFleName), SynthLayout(Layout).Suffix);
}

void TSynthEXTDlg::CombineChannels() {
  const int layout = ChRGrp->ItemIndex();
  const TSynthLayout& L = SynthLayout(layout);
  const Cardinal H = NewHdr.HdrSize;
  const int B = NewHdr.BlockAlign;
  Stage("Loading Memory Streams part 1...");
  // A channel the run still holds is its temporary's very bytes.
  if (!ChanStream[spFL]) ChanStream[spFL] = LoadTemp(spFL);
  const UInt64 flLen = static_cast<UInt64>(ChanStream[spFL]->Size());
  Cardinal phys = 0;
  GetMemStatus(phys);
  bool fileMode = false, go = true;
  if (UInt64{2} * static_cast<UInt64>(L.Count - 1) * flLen > UInt64{phys / 10} * 8) {
    if (MessageDlg("You do not have enough Memory !!\n\rDo you wish to switch to file mode (very slow)\n\rto "
                   "prevent out of memory errors ?",
                   mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
      fileMode = true;
    else
      go = false;
  }
  ExtSaveDlg->SetInitialDir(ExtractFileDir(OrgFleName));
  ExtSaveDlg->SetFileName(ProposedName(layout));
  if (!go) {
    for (auto& c : ChanStream) c.reset();
  } else if (!fileMode) {
    int part = 2;
    for (TSpkr c : {spFR, spFC, spBL, spBR, spLFS, spSL, spSR}) {
      if (!LayoutHas(layout, c)) continue;
      Stage("Loading Memory Streams part " + IntToStr(part++) + "...");
      if (!ChanStream[c]) ChanStream[c] = LoadTemp(c);
    }
    // The frames are interleaved as the file is written: no whole output in memory.
    const std::size_t n = static_cast<std::size_t>((flLen - H) / B);
    std::vector<Byte> hdr(Mem(*ChanStream[spFL]), Mem(*ChanStream[spFL]) + H);
    PatchCombinedHeader(hdr.data(), H, L.Count, NewHdr.BitsSample, NewHdr.SampleRate, L.Mask);
    ApplySizePatch(hdr.data(), H, UInt64{n} * B * L.Count + H, H);
    Stage("Combining Memory Streams ...");
    PrgSTxt->SetVisible(true);
    SmplPrgSTxt->SetVisible(true);
    const Byte* chans[8];
    for (int k = 0; k < L.Count; ++k) {
      TMemoryStream& s = *ChanStream[L.Order[k]];
      // A shorter temporary repeats the last sample it delivered (none: silence).
      const std::size_t have = static_cast<std::size_t>(std::max<Int64>(s.Size() - H, 0)) / B;
      if (have < n) {
        s.SetSize(static_cast<Int64>(flLen));
        const std::size_t b = static_cast<std::size_t>(B);
        for (std::size_t i = have; have != 0 && i < n; ++i) std::memcpy(Mem(s) + H + i * b, Mem(s) + H + (have - 1) * b, b);
      }
      chans[k] = Mem(s) + H;
    }
    Count(0);
    PrgSTxt->SetVisible(false);
    Stage(" ");
    SaveOfferingAgain("File Save Error!!", [this](String& Name) { return AskSaveName(Name); },
                      [&](const String& Name) {
                        Stage("Saving Stream... ");
                        return SynthWriteInterleaved(hdr.data(), H, chans, L.Count, n, B, Name, EqDefaultThreads());
                      });
    for (auto& s : ChanStream) s.reset();
  } else {
    for (auto& c : ChanStream) c.reset();
    // The channel temporaries stay until the combined file is saved or the user gives up.
    SaveOfferingAgain("File Save Error!!", [this](String& Name) { return AskSaveName(Name); },
                      [&](const String& Name) { return CombineInFiles(Name, layout); });
  }
  PrgSTxt->SetVisible(false);
  Stage("Deleting tmp File Streams ...");
  DeleteTemps();
}

bool TSynthEXTDlg::AskSaveName(String& Name) {
  if (!ExtSaveDlg->Execute()) return false;
  Name = ExtSaveDlg->FileName();
  return true;
}

String TSynthEXTDlg::CombineInFiles(const String& OutName, int Layout) {
  const TSynthLayout& L = SynthLayout(Layout);
  const Cardinal H = NewHdr.HdrSize;
  Stage("Creating File Streams ...");
  std::vector<String> temps;
  for (int k = 0; k < L.Count; ++k) temps.push_back(FTmp[L.Order[k]]);
  bool shown = false;
  const String err = SynthCombineFiles(
      temps, H, NewHdr.BlockAlign,
      [&](Byte* h, UInt64 Total) {
        PatchCombinedHeader(h, H, L.Count, NewHdr.BitsSample, NewHdr.SampleRate, L.Mask);
        ApplySizePatch(h, H, Total, H);
      },
      OutName,
      [&](UInt64 Done) {
        if (!shown) {
          Stage("Combining File Streams ...");
          PrgSTxt->SetVisible(true);
          SmplPrgSTxt->SetVisible(true);
          shown = true;
        }
        Count(static_cast<Cardinal>(Done - Done % 1000));
      });
  return err;
}

void TSynthEXTDlg::CreateStraightChannels(int Mode) {
  ShowProgressBox();
  try {
    LoadSource();
    if (!BuildTempHeader()) {
      tmpMemStream.reset();
      return;
    }
    const int layout = Mode == 7 ? 4 : 2;
    const UInt64 outSize = (NewFileSize - NewHdr.HdrSize) * SynthLayout(layout).Count + NewHdr.HdrSize;
    if (outSize > 0xFFFFFFFFull) {
      tmpMemStream.reset();
      MessageDlg(kTooLargeForWave, mtError, {mbOK}, 0);
      return;
    }
    SplitFronts();
    // Front centre: the sum, band-limited to 1,000 ... 4,000 Hz and brought to full scale.
    RunChannels(true);
    Stage("Creating Back/Side Left Channel ...");
    auto s = LoadTemp(spFL);
    PatchFmtFields(Mem(*s), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(spBL));
    Stage("Saving tmp Back Left stream...");
    SaveTemp(spBL, *s);
    if (Mode == 7) {
      PatchFmtFields(Mem(*s), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(spSL));
      Stage("Saving tmp Side Left stream...");
      SaveTemp(spSL, *s);
    }
    Stage("Creating Back/Side Right Channel ...");
    s = LoadTemp(spFR);
    PatchFmtFields(Mem(*s), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(spBR));
    Stage("Saving tmp Back Right stream...");
    SaveTemp(spBR, *s);
    ChRGrp->SetItemIndex(2);
    if (Mode == 7) {
      PatchFmtFields(Mem(*s), NewHdr.HdrSize, 1, NewHdr.AvgBytes, NewHdr.BlockAlign, SpkrMask(spSR));
      Stage("Saving tmp Side Right stream...");
      SaveTemp(spSR, *s);
      ChRGrp->SetItemIndex(4);
    }
    s.reset();
    CombineChannels();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  } catch (...) {
    // A worker that did not finish ends the run.
  }
  tmpMemStream.reset();
  tmpHdrStream.reset();
  for (auto& c : ChanStream) c.reset();
  DeleteTemps();
}
