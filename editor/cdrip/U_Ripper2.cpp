// The ripping dialog: creation and binding, the pages, the track page's own handlers, closing,
// and the window's messages (wave output done, device change).
#include "U_Ripper2.h"

#include "Dialogs.h"

// fR2Err ends as -1 when ASPI cannot be bound, and otherwise holds the drive table's load result;
// Rip1Click shows the dialog only when it is above 1.
TRipperDlg::TRipperDlg(TComponent* Owner)
    : TForm(Owner),
      FLink(RipUnit, [this](DWORD e) { fR2LastASPIError = static_cast<Byte>(e); }),
      FDrive(FLink, RipUnit, FMessages),
      FTable(FDrive),
      FReader(FDrive, RipClock()),
      FQueue(RipPlay) {
  SetName("RipperDlg");
  SetCaption("CDA Track Ripping Dialog");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetShowHint(true);
  BuildTrackPage();
  BuildSettingsPage();
  BuildProgressPages();
  RipFleDlg1 = new TSaveDialog(this);
  RipFleDlg1->SetName("RipFleDlg1");
  RipFleDlg1->SetFilter("WAV Audio File (*.wav)|*.wav");
  RipFleDlg1->SetDefaultExt("wav");
  RipFleDlg1->SetOptions(TOpenOptions{ofOverwritePrompt});
  WireHandlers();

  ShowPage(TPage::Tracks);
  // Clearing RipBusy lets device-change messages refresh the track list.
  RipUnit.Rip.RipBusy = false;
  // The list handler is set before the table is loaded, so the loaded drives' lines reach
  // CDLstBx1.
  FTable.OnDriveLine = [this](const String& Line) { CDLstBx1->Items()->Add(Line); };
  FDrive.OnRemovalButtons = [this](bool Enable) {
    for (TButton* b : {SetBtn1, RipTkBtn1, ReFrshBtn1, OpnClsBtn1, CancelBtn}) b->SetEnabled(Enable);
  };
  // On failure FBound stays false, so the destructor leaves the library alone.
  if (!BindASPI()) {
    fR2Err = -1;
    return;
  }
  FBound = true;
  try {
    fR2Err = FTable.LoadDriveTable();
  } catch (...) {
    // A stored value that is not a number raises out of the creation: no destructor runs.
    FreeLibrary(AspiLib.Module);
    AspiLib = TAspiBinding{};
    // The rethrown exception goes to the creator; Rip1Click handles std::exception.
    throw;
  }
  // Above 0 a drive table exists and its active entry is selected; above 2 the TOC is read as
  // well.
  if (fR2Err > 0) CDLstBx1->SetItemIndex(RipUnit.ActiveCD);
  if (fR2Err > 2) ReadTocToTrackList();
  AspiAddDeviceChangeWindow(Handle());
}

TRipperDlg::~TRipperDlg() {
  AspiRemoveDeviceChangeWindow(Handle());
  if (RipPlay.gfWavOutDeviceOpen) CloseAudioOut();
  // The library is freed only when binding succeeded; the shared binding is reset in every case.
  if (fR2Err >= 0 && FBound && AspiLib.Module) FreeLibrary(AspiLib.Module);
  AspiLib = TAspiBinding{};
}

bool TRipperDlg::BindASPI() {
  // The binding is cleared first so a failed bind leaves no stale entry points; the module is
  // freed on each failure path and stored only when both functions are found.
  AspiLib = TAspiBinding{};
  HMODULE m = LoadLibrary("WNASPI32.DLL");
  if (!m) {
    FMessages.Error("Failure to find/load WNASPI32.DLL !");
    return false;
  }
  auto* info = reinterpret_cast<DWORD (*)()>(GetProcAddress(m, "GetASPI32SupportInfo"));
  if (!info) {
    FMessages.Error("GetASPI32SupportInfo fnc not found in WNASPI32.DLL !");
    FreeLibrary(m);
    return false;
  }
  auto* send = reinterpret_cast<DWORD (*)(void*)>(GetProcAddress(m, "SendASPI32Command"));
  if (!send) {
    FMessages.Error("SendASPI32Command fnc not found in WNASPI32.DLL !");
    FreeLibrary(m);
    return false;
  }
  AspiLib = TAspiBinding{m, info, send};
  return true;
}

void TRipperDlg::ShowPage(TPage P) {
  struct PageSize {
    TPanel* Panel;
    int Height, Width;
    bool SystemMenu;
  };
  const PageSize pages[] = {{RipperPnl1, 333, 321, true},
                            {CdSetUpPnl1, 427, 481, true},
                            {RipPrgPnl1, 133, 321, false},
                            {RipPlayTstPnl1, 133, 321, false}};
  // pages is indexed by P's numeric value, so its rows must follow TPage's order.
  const PageSize& shown = pages[static_cast<int>(P)];
  for (const PageSize& p : pages) {
    p.Panel->SetVisible(p.Panel == shown.Panel);
    p.Panel->SetEnabled(p.Panel == shown.Panel);
  }
  // The progress and play-test pages drop the system menu, so they cannot be closed from the title
  // bar.
  SetBorderIcons(shown.SystemMenu ? TBorderIcons{biSystemMenu} : TBorderIcons{});
  SetHeight(shown.Height);
  SetWidth(shown.Width);
  // The size is set first so that the panel can then fill the new client area.
  shown.Panel->SetBounds(0, 0, ClientWidth(), ClientHeight());
  FPage = P;
}

void TRipperDlg::EnableTrackButtons(bool Enable) {
  for (TButton* b : {RipTkBtn1, ReFrshBtn1, OpnClsBtn1, SetBtn1, CancelBtn}) b->SetEnabled(Enable);
}

void TRipperDlg::FormClose(TObject*, TCloseAction&) {
  if (FBound && FDrive.IsAudioPlaying() && RipUnit.CDPlayActive) {
    // The play flag is cleared only when StopPlay answers 1.
    if (FDrive.StopPlay() == 1) RipUnit.CDPlayActive = false;
  }
  if (RipPlay.gfWavOutDeviceOpen) CloseAudioOut();
  FTable.SaveActiveCD();
}

void TRipperDlg::CDLstBx1Click(TObject*) {
  const int i = CDLstBx1->ItemIndex();
  // No selection, the drive that is already active, or an index beyond the table changes nothing.
  if (i < 0 || i == RipUnit.ActiveCD || i >= static_cast<int>(RipUnit.CDRomTbl.size())) return;
  RipUnit.ActiveCD = i;
  TrkLstBx1->Clear();
  FTable.ApplyDriveTypeDefaults(i);
  ReadTocToTrackList();
}

void TRipperDlg::ReFrshBtn1Click(TObject*) {
  RipUnit.CDPlayActive = false;
  TrkLstBx1->Clear();
  ReadTocToTrackList();
}

void TRipperDlg::OpnClsBtn1Click(TObject*) {
  bool door = false, changer = false;
  // If the mechanism cannot be queried, the last known tray state decides the toggle.
  if (FDrive.ReadMechanismStatus(door, changer)) RipUnit.TrayOpen = door;
  if (RipUnit.TrayOpen) {
    FDrive.LoadEjectTray(false);
    RipUnit.TrayOpen = false;
  } else {
    FDrive.LoadEjectTray(true);
    RipUnit.TrayOpen = true;
  }
  // The track list is cleared because the disc may have changed.
  TrkLstBx1->Clear();
}

// Entries before the first selected audio track are unmarked and that track is marked; later
// entries keep their flags; the result is -1 when no track qualifies.
Integer TRipperDlg::FirstSelectedAudio() {
  auto& tracks = RipUnit.TrackTbl;
  for (int i = 0; i < TrkLstBx1->Count() && i < static_cast<int>(tracks.size()); ++i) {
    TTrackEntry& t = tracks[static_cast<std::size_t>(i)];
    if (TrkLstBx1->Selected(i) && t.IsAudio) {
      t.Selected = true;
      return i;
    }
    t.Selected = false;
  }
  return -1;
}

void TRipperDlg::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case MM_WOM_DONE:
      WavOutBuffDone(Message);
      break;
    case WM_DEVICECHANGE: {
      // Device changes are ignored during a rip so the TOC and track list are not reread under it.
      if (RipUnit.Rip.RipBusy) break;
      const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(Message.LParam);
      // A completed removal, or a new volume arriving, rereads the TOC; both handled messages stop
      // here and are not passed to TForm::WndProc.
      if (Message.WParam == DBT_DEVICEREMOVECOMPLETE ||
          (Message.WParam == DBT_DEVICEARRIVAL && hdr && hdr->dbch_devicetype == DBT_DEVTYP_VOLUME)) {
        ReFrshBtn1Click(this);
      }
      break;
    }
    default:
      TForm::WndProc(Message);
  }
}
