// The end of every surround road: the temporaries' folder, CombineChannels in memory or
// file mode (both interleave from the temporaries; memory mode on the team, in large
// stretches), and the two straight modes.
#include <stdlib.h>

#include <exception>
#include <new>
#include <vector>

#include "SynthOps.h"
#include "SysUtils.h"
#include "U_Main.h"
#include "U_Main_Save.h"
#include "U_SynthEXTDlg.h"

namespace {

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

void TSynthEXTDlg::DeleteTemps() { Temps.DeleteAll(); }

String TSynthEXTDlg::ProposedName(int Layout) const {
  return SynthOutputName(ExtractFileName(OrgFleName), SynthLayout(Layout).Suffix);
}

void TSynthEXTDlg::CombineChannels() {
  const int layout = ChRGrp->ItemIndex();
  const TSynthLayout& L = SynthLayout(layout);
  Stage("Loading Memory Streams part 1...");
  const UInt64 flLen = static_cast<UInt64>(std::max<Int64>(FileSizeOf(Temps.Name(spFL)), 0));
  Cardinal phys = 0;
  GetMemStatus(phys);
  bool fileMode = false, go = true;
  // What memory mode holds: it interleaves from the temporaries a stretch at a time.
  const UInt64 frames = flLen > NewHdr.HdrSize ? (flLen - NewHdr.HdrSize) / NewHdr.BlockAlign : 0;
  if (SynthCombineMemory(L.Count, frames, NewHdr.BlockAlign, NewHdr.HdrSize, RunThreads) > UInt64{phys / 10} * 8) {
    if (MessageDlg("You do not have enough Memory !!\n\rDo you wish to switch to file mode (very slow)\n\rto "
                   "prevent out of memory errors ?",
                   mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
      fileMode = true;
    else
      go = false;
  }
  ExtSaveDlg->SetInitialDir(ExtractFileDir(OrgFleName));
  ExtSaveDlg->SetFileName(ProposedName(layout));
  if (go) {
    if (!fileMode) {
      // The frames are interleaved from the temporaries as the file is written: neither the
      // channels nor the output are held whole.
      Stage("Combining Memory Streams ...");
      PrgSTxt->SetVisible(true);
      SmplPrgSTxt->SetVisible(true);
      Count(0);
      PrgSTxt->SetVisible(false);
      Stage(" ");
    }
    // The channel temporaries stay until the combined file is saved or the user gives up.
    SaveOfferingAgain("File Save Error!!", [this](String& Name) { return AskSaveName(Name); },
                      [&](const String& Name) {
                        const String why = CombineInFiles(Name, layout, fileMode);
                        if (!why.empty()) HideProgress();  // the failure's box comes next
                        return why;
                      });
  }
  PrgSTxt->SetVisible(false);
  Stage("Deleting tmp File Streams ...");
  DeleteTemps();
}

bool TSynthEXTDlg::AskSaveName(String& Name) {
  HideProgress();
  if (!ExtSaveDlg->Execute()) return false;
  Name = ExtSaveDlg->FileName();
  return true;
}

String TSynthEXTDlg::CombineInFiles(const String& OutName, int Layout, bool FileMode) {
  const TSynthLayout& L = SynthLayout(Layout);
  const Cardinal H = NewHdr.HdrSize;
  Stage(FileMode ? "Creating File Streams ..." : "Saving Stream... ");
  std::vector<String> temps;
  for (int k = 0; k < L.Count; ++k) temps.push_back(Temps.Name(L.Order[k]));
  bool shown = !FileMode;
  String err;
  // Memory that cannot be had for the combination is this save's failure: the result stays
  // for another try.
  try {
    err = SynthCombineFiles(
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
          if (FileMode) Count(static_cast<Cardinal>(Done - Done % 1000));
        },
        FileMode ? 1 : RunThreads);
  } catch (const EOutOfMemory&) {
    err = "The memory for \"" + StageShown + "\" could not be had";
  } catch (const std::bad_alloc&) {
    err = "The memory for \"" + StageShown + "\" could not be had";
  }
  return err;
}

void TSynthEXTDlg::CreateStraightChannels(int Mode) {
  ShowProgressBox();
  Temps.SetPlace(TempDir(), ExtractFileName(OrgFleName));
  try {
    LoadSource();
    if (!BuildTempHeader()) return;
    const int layout = Mode == 7 ? 4 : 2;
    const UInt64 outSize = (NewFileSize - NewHdr.HdrSize) * SynthLayout(layout).Count + NewHdr.HdrSize;
    TSynthRunSpec spec = RunSpec(true, layout);
    if (WaveHolds(outSize, this) && MemoryHolds(spec)) {
      SplitFronts(spec);
      // Front centre: the sum, band-limited to 1,000 ... 4,000 Hz and brought to full scale.
      RunChannels(spec);
      // The back and side channels repeat the fronts as split.
      const Byte* fl = static_cast<const Byte*>(Fronts->Memory());
      const Byte* fr = fl + spec.Samples() * static_cast<std::size_t>(spec.Bytes);
      Stage("Creating Back/Side Left Channel ...");
      Stage("Saving tmp Back Left stream...");
      SynthWriteTemp(spec, Temps, spBL, fl);
      if (Mode == 7) {
        Stage("Saving tmp Side Left stream...");
        SynthWriteTemp(spec, Temps, spSL, fl);
      }
      Stage("Creating Back/Side Right Channel ...");
      Stage("Saving tmp Back Right stream...");
      SynthWriteTemp(spec, Temps, spBR, fr);
      ChRGrp->SetItemIndex(2);
      if (Mode == 7) {
        Stage("Saving tmp Side Right stream...");
        SynthWriteTemp(spec, Temps, spSR, fr);
        ChRGrp->SetItemIndex(4);
      }
      Fronts.reset();
      CombineChannels();
    }
  } catch (...) {
    ShowRunFailure(std::current_exception());
  }
  EndRun();
}
