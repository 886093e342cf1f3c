// The table of contents and ripping the selected tracks.
#include <memory>

#include "Dialogs.h"
#include "SysUtils.h"
#include "U_RipThread.h"
#include "U_Ripper2.h"

// Appends the decoded lines to the track list without clearing it, so callers clear it first. A
// failed read gives 0 and resets the total time to 00:00.
Integer TRipperDlg::ReadTocToTrackList() {
  if (FDrive.ReadToc() != 1) {
    TmeSTxt1->SetCaption("00:00");
    return 0;
  }
  const TTocResult toc = DecodeToc(RipUnit.TocBuff.data(), RipUnit.TrackTbl);
  for (const String& line : toc.Lines) TrkLstBx1->Items()->Add(line);
  TmeSTxt1->SetCaption(TotalTimeText(toc.TotalSecs));
  TrkLstBx1->SetItemIndex(0);
  // The count is masked to its low byte, 0 to 255.
  return toc.Count & 0xFF;
}

bool TRipperDlg::CheckRipSettings() {
  // The error text names the rule this check applies to the active drive's settings.
  if (RipSettingsMakeProgress(RipUnit.Active())) return true;
  FMessages.Error(
      "Sectors per read must be 1 or more, and more than the overlap sectors with jitter "
      "correction on !\n\rAborting....");
  return false;
}

void TRipperDlg::UndoPreparedRip() { FReader.EndRip(); }

void TRipperDlg::RipTkBtn1Click(TObject*) {
  if (!FDrive.TestUnitReady()) return;
  auto& tracks = RipUnit.TrackTbl;
  bool any = false;
  // Bounded by both the list and the table, since their lengths can differ. Each entry walked gets
  // Selected recomputed, and a non-audio track is never selected.
  for (int i = 0; i < TrkLstBx1->Count() && i < static_cast<int>(tracks.size()); ++i) {
    TTrackEntry& t = tracks[static_cast<std::size_t>(i)];
    t.Selected = TrkLstBx1->Selected(i) && t.IsAudio;
    any |= t.Selected;
  }
  if (!any) {
    FMessages.Error("Please select one or more Audio tracks");
    return;
  }
  if (FDrive.IsAudioPlaying()) {
    FMessages.Beep();
    FMessages.Error("Stop CD-Rom Playback before ripping!!");
    return;
  }
  if (!CheckRipSettings()) return;
  ShowPage(TPage::Progress);
  // Each selected track gets its own Save As. Cancelling it stops the remaining tracks.
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (!tracks[i].Selected) continue;
    const TTrackEntry t = tracks[i];
    const Integer n = static_cast<Integer>(i) + 1;
    SetCaption("Ripping Track " + IntToStr(n) + "... Please Wait");
    // The page shows this track's progress, never the last one's, from its Save As on.
    ResetRipProgress();
    RipFleDlg1->SetInitialDir(GetCurrentDir());
    // The default name is two-digit: track 3 gives Track03.wav and track 12 gives Track12.wav.
    RipFleDlg1->SetFileName(String("Track") + (n < 10 ? "0" : "") + IntToStr(n) + ".wav");
    if (!RipFleDlg1->Execute()) break;
    RipPrgPnl1->Repaint();
    const int chosen = CDLstBx1->ItemIndex();
    // The active drive follows the drive list only when the list names a table entry.
    if (chosen >= 0 && chosen < static_cast<int>(RipUnit.CDRomTbl.size())) RipUnit.ActiveCD = chosen;

    // The header's data size is the sector span times kCdSector bytes.
    const Cardinal d = static_cast<Cardinal>(t.EndSctr - t.StrtSctr) * kCdSector;
    TRipWavFile out;
    if (!out.Create(RipFleDlg1->FileName(), d)) {
      FMessages.Error("Can NOT create file " + RipFleDlg1->FileName() + " !\n\r" + out.Error() +
                      "\n\rAborting....");
      break;
    }
    Integer block = 0;
    if (!FReader.BeginRip(t.StrtSctr, t.EndSctr, block)) {
      FMessages.Error("Not enough memory for the ripping buffers !\n\rAborting....");
      // The created file is abandoned when the ripping buffers cannot be allocated.
      out.Abandon();
      UndoPreparedRip();
      break;
    }
    RipUnit.Rip.WrtBuff.assign(static_cast<std::size_t>(block), 0);
    RipUnit.Rip.RipPercent = 0;
    RipOutFile = &out;
    auto worker = std::make_unique<TRipThread>(RipPrgBr1, RipPrgLbl1, RipPrgSTxt1, RipErrLbl1, RipErrSTxt1,
                                               static_cast<Integer>(i));
    worker->Resume();
    worker->WaitFor();
    fR2LastASPIError = static_cast<Byte>(worker->thLastASPIError);
    const bool writeFailed = worker->thWriteFailed;
    RipOutFile = nullptr;
    if (writeFailed) FMessages.Error(out.WriteFailureText());
    // Finish is passed true here and false by the drive test. As there, only one write failure is
    // reported.
    if (!out.Finish(true, d) && !writeFailed) FMessages.Error(out.WriteFailureText());
    UndoPreparedRip();
  }
  // Reached after every track and after any break: the track page and the dialog's caption are
  // always restored.
  ShowPage(TPage::Tracks);
  SetCaption("CDA Track Ripping Dialog");
}
