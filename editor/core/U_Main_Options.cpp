// The Options menu's switches, the folders and auxiliary-programs dialogs, the tool buttons
// that start those programs, Reset Warnings, "Use XP Style", System Info, About and help.
#include <sys/statvfs.h>

#include <fstream>

#include "Registry.h"
#include "StyleManifest.h"
#include "SysUtils.h"
#include "U_AboutBx.h"
#include "U_AuxPath.h"
#include "U_DfltDir.h"
#include "U_Main.h"
#include "U_SysInfo.h"
#include "U_SysInfoText.h"

// Handles the Options menu and the help menu. Most switches flip their check mark and copy the new
// state into a gf global that other code reads. Each dialog is created for one click, shown
// modally and deleted. The aux buttons start the configured programs and report any failure.
// System Info fills its dialog from registry keys, GlobalMemoryStatus and the mounted file systems
// listed in /proc/mounts.
void TMainForm::OnTopItem1Click(TObject*) {
  // The check is flipped first and then read back, so the form style and gfOnTop follow the new
  // state.
  OnTopItem1->SetChecked(!OnTopItem1->Checked());
  SetFormStyle(OnTopItem1->Checked() ? fsStayOnTop : fsNormal);
  gfOnTop = OnTopItem1->Checked();
}

void TMainForm::SavLast1Click(TObject*) {
  SavLast1->SetChecked(!SavLast1->Checked());
  gfSavLast = SavLast1->Checked();
}

void TMainForm::AutoTruncClick(TObject*) {
  AutoTrunc->SetChecked(!AutoTrunc->Checked());
  gfAutoTrunc = AutoTrunc->Checked();
}

void TMainForm::MxrOverUseMemClick(TObject*) {
  MxrOverUseMem->SetChecked(!MxrOverUseMem->Checked());
  gfOverUSEMem = MxrOverUseMem->Checked();
}

void TMainForm::ShowHintMnuClick(TObject*) {
  // Here the new state is computed from the old check before anything is set, then applied to the
  // application and the menu item.
  gfShowHint = !ShowHintMnu->Checked();
  Application->SetShowHint(gfShowHint);
  ShowHintMnu->SetChecked(gfShowHint);
}

// These handlers only set their own check mark; nothing here stores the choice or clears the other
// items.
void TMainForm::N640x4801Click(TObject*) { N640x4801->SetChecked(true); }
void TMainForm::N800x6001Click(TObject*) { N800x6001->SetChecked(true); }
void TMainForm::N1024x7681Click(TObject*) { N1024x7681->SetChecked(true); }
void TMainForm::NDesktopClick(TObject*) { NDesktop->SetChecked(true); }

void TMainForm::UseXPClick(TObject*) {
  MessageDlg("Enabling/Disabling XP Style Controls REQUIRES that Kelvara2\n\rbe closed and restarted before the "
             "effects are visible !!",
             mtInformation, {mbOK}, 0);
  // m is the active manifest and d a parked copy. Turning the style off renames m to d, so the
  // file is kept rather than deleted.
  const String m = gfInstallDir + "/Kelvara2.exe.manifest";
  const String d = gfInstallDir + "/Kelvara2.exe.mani";
  if (UseXP->Checked()) {
    UseXP->SetChecked(false);
    if (FileExists(m)) RenameFile(m, d);
    return;
  }
  UseXP->SetChecked(true);
  // Turning the style on restores a parked copy when one exists; otherwise a fresh manifest is
  // written.
  if (FileExists(d)) {
    RenameFile(d, m);
    return;
  }
  std::ofstream out(m, std::ios::binary | std::ios::trunc);
  out << StyleManifestText("Veltrix.Kelvara2.Kelvara2", "A WAV file editor");
  out.close();
  // Checked after close, so a failure to flush the data is also reported.
  if (!out) MessageDlg("I/O error writing " + m, mtError, {mbOK}, 0);
}

void TMainForm::RstWarnClick(TObject*) {
  if (MessageDlg("This will reset Kelvara2 to show all Warning Messages.\n\r\n\rAre you sure ?", mtConfirmation,
                 {mbYes, mbNo}, 0) != mrYes) {
    return;
  }
  TRegistry reg;
  try {
    reg.SetRootKey(HKEY_CURRENT_USER);
    const String key = String(kSettingsKey) + "\\Eq15";
    // A missing key is reported and nothing is created.
    if (!reg.KeyExists(key)) {
      MessageDlg("Cannot create User Preset registry info!!!", mtError, {mbOK}, 0);
      return;
    }
    reg.OpenKey(key, false);
    Byte v[2] = {0, 0};  // a stored value of another kind or size counts as none
    // Written back only when a two-byte value was read; otherwise the registry is left unchanged.
    if (RegTryReadBinary(reg, "Eq15WarnPrty", v, 2)) {
      v[0] = 0xFF;  // show the warning again; the high byte (priority) stays
      reg.WriteBinaryData("Eq15WarnPrty", v, 2);
    }
    reg.CloseKey();
  } catch (const Exception&) {
    MessageDlg("Can NOT Update Registry!!!\n\rPlease Contact Veltrix", mtError, {mbOK}, 0);
  }
}

void TMainForm::DfltDirsClick(TObject*) {
  auto* dlg = new TDfltDirDlg(this);
  dlg->DfltWrkDirEdit->SetText(gfDfltWrkDir);
  dlg->DfltTmpDirEdit->SetText(gfDfltTmpDir);
  // On Cancel both folders stay as they were; the edited texts are taken without any check here.
  if (dlg->ShowModal() == mrOk) {
    gfDfltWrkDir = dlg->DfltWrkDirEdit->Text();
    gfDfltTmpDir = dlg->DfltTmpDirEdit->Text();
  }
  delete dlg;
}

void TMainForm::AuxPrograms1Click(TObject*) {
  auto* dlg = new TAuxPrgmDlg1(this);
  dlg->ShowModal();
  delete dlg;
  // The dialog may change gfCD_Use and gfMix_Use, so the buttons are refreshed after it closes.
  CDButton1->SetEnabled(gfCD_Use);
  MixButton1->SetEnabled(gfMix_Use);
}

namespace {

// Maps ShellExecute failure codes to text; any code not listed is reported as a resource shortage.
String OptionsShellReason(INT_PTR Result) {
  switch (Result) {
    case SE_ERR_FNF:
      return "The program file was not found.";
    case SE_ERR_PNF:
      return "The working directory was not found.";
    case SE_ERR_ACCESSDENIED:
      return "Access to the program file was denied.";
    case SE_ERR_NOASSOC:
      return "No program is associated with this file.";
    default:
      return "Not enough memory or system resources.";
  }
}

// A button that silently did nothing would leave the user guessing: a start that fails says
// which program and why.
void OptionsStartAux(HWND Wnd, const String& What, const String& Exe, const String& Dir) {
  const INT_PTR rc = ShellExecute(Wnd, "Open", Exe.c_str(), "", Dir.c_str(), SW_SHOWNORMAL);
  // ShellExecute returns a value above 32 on success.
  if (rc > 32) return;
  MessageDlg("Can NOT start the " + What + " program \"" + Exe + "\"\n\rin \"" + Dir + "\":\n\r" +
                 OptionsShellReason(rc) + "\n\rCheck Options - Aux Programs...",
             mtError, {mbOK}, 0);
}

}  // namespace

void TMainForm::CDButton1Click(TObject*) { OptionsStartAux(Handle(), "CD Player", gfCD_EXE, gfCD_Dir); }

void TMainForm::MixButton1Click(TObject*) { OptionsStartAux(Handle(), "Volume/Mixer", gfMix_EXE, gfMix_Dir); }

namespace {

String OptionsBytes(Cardinal v) { return SysInfoMemBytesText(v); }

}  // namespace

void TMainForm::SystemInfo1Click(TObject*) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  auto* dlg = new TSysInfo1(this);
  try {
    if (!reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion")) {
      MessageDlg("Error opening Registry !!!", mtError, {mbOK}, 0);
      delete dlg;
      return;
    }
    // The Windows key counts as an older system when it has DigitalProductId or a ProductName
    // containing "95". The SE suffix depends on the Win98.SE update key.
    const bool older = reg.ValueExists("DigitalProductId") || Pos("95", reg.ReadString("ProductName")) > 0;
    if (older) {
      const String se = reg.KeyExists("\\Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\Updates\\Win98.SE")
                            ? "  SE"
                            : "";
      dlg->osPlatLabel1->SetCaption("Platform : " + reg.ReadString("ProductName") + se);
      dlg->OSVerLabel1->SetCaption("Version : " + reg.ReadString("VersionNumber") + " " +
                                   reg.ReadString("SubVersionNumber"));
    } else {
      // Otherwise the NT key is read, and it must hold DigitalProductId or the system is reported
      // as unknown.
      reg.CloseKey();
      if (!reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows NT\\CurrentVersion")) {
        MessageDlg("Error opening Registry !!!", mtError, {mbOK}, 0);
        delete dlg;
        return;
      }
      if (!reg.ValueExists("DigitalProductId")) {
        MessageDlg("Unknown Op Sys  !!!", mtError, {mbOK}, 0);
        delete dlg;
        return;
      }
      dlg->osPlatLabel1->SetCaption("Platform : " + reg.ReadString("ProductName"));
      // VersionNumber is preferred; without it the caption uses CurrentVersion and
      // CurrentBuildNumber.
      if (reg.ValueExists("VersionNumber")) {
        dlg->OSVerLabel1->SetCaption("Version : " + reg.ReadString("VersionNumber") + " " +
                                     reg.ReadString("SubVersionNumber"));
      } else {
        dlg->OSVerLabel1->SetCaption("Version : " + reg.ReadString("CurrentVersion") + " " +
                                     reg.ReadString("CurrentBuildNumber"));
      }
      dlg->OSCSDVerLabel1->SetCaption(reg.ValueExists("CSDVersion") ? reg.ReadString("CSDVersion") : " ");
    }
    reg.CloseKey();
    const String cpuKey = "\\Hardware\\Description\\System\\CentralProcessor\\0";
    // The processor key is optional; when it is absent, the processor captions keep whatever the
    // dialog already shows.
    if (reg.KeyExists(cpuKey) && reg.OpenKeyReadOnly(cpuKey)) {
      if (reg.ValueExists("ProcessorNameString")) {
        dlg->upNmeLbl1->SetCaption("Name : " + TrimLeft(reg.ReadString("ProcessorNameString")));
      }
      dlg->VndLbl1->SetCaption("Vendor : " + reg.ReadString("VendorIdentifier"));
      dlg->upIDLbl1->SetCaption("ID : " + (reg.ValueExists("Identifier") ? reg.ReadString("Identifier")
                                                                         : String("UnKnown")));
      reg.CloseKey();
    }
  } catch (const Exception&) {
    // Any registry exception discards the dialog without showing the memory or disk figures.
    MessageDlg("Error opening Registry !!!", mtError, {mbOK}, 0);
    delete dlg;
    return;
  }

  MEMORYSTATUS ms{};
  // dwLength must be filled in before GlobalMemoryStatus is called.
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  dlg->TPhysLabel1->SetCaption("Total Physical Memory : " + OptionsBytes(ms.dwTotalPhys));
  dlg->aPhysLabel1->SetCaption("Free Physical Memory : " + OptionsBytes(ms.dwAvailPhys));
  dlg->tPageLabel1->SetCaption("Page File Size : " + OptionsBytes(ms.dwTotalPageFile));
  dlg->aPageLabel1->SetCaption("Page File Free : " + OptionsBytes(ms.dwAvailPageFile));
  dlg->tVirtLabel1->SetCaption("Total Virtual Memory : " + OptionsBytes(ms.dwTotalVirtual));
  dlg->aVirtLabel1->SetCaption("Free Virtual Memory : " + OptionsBytes(ms.dwAvailVirtual));
  dlg->MemLdLabel1->SetCaption("Memory Loading : " + IntToStr(ms.dwMemoryLoad) + "%");

  // One entry per mounted block file system: mount point, device and type, size, free space.
  std::ifstream mounts("/proc/mounts");
  std::string dev, dir, type, rest;
  // Each line's first three fields are read and the rest of the line is discarded.
  while (mounts >> dev >> dir >> type && std::getline(mounts, rest)) {
    // Only /dev/ devices are listed, and a mount whose statvfs fails is skipped.
    if (dev.compare(0, 5, "/dev/") != 0) continue;
    struct statvfs sv {};
    if (statvfs(dir.c_str(), &sv) != 0) continue;
    // Both sizes are block counts times f_frsize; for example, 1000 blocks of 4096 bytes give
    // 4096000. f_bavail counts only the blocks free to unprivileged users.
    const UInt64 size = static_cast<UInt64>(sv.f_blocks) * sv.f_frsize;
    const UInt64 free = static_cast<UInt64>(sv.f_bavail) * sv.f_frsize;
    // Every listed mount is labelled Fixed Disk whatever its type.
    dlg->DskInfoMemo1->Lines()->Add(dir + "    " + dev + ",  " + type + " - Fixed Disk");
    dlg->DskInfoMemo1->Lines()->Add(SysInfoDiskSizeText(size));
    dlg->DskInfoMemo1->Lines()->Add(SysInfoFreeSpaceText(free));
  }
  dlg->ShowModal();
  delete dlg;
}

void TMainForm::About1Click(TObject*) {
  auto* dlg = new TAboutBox1(this);
  dlg->AboutVer1->SetCaption("Ver 1.0.7");
  dlg->ShowModal();
  delete dlg;
}

// Opens the help file's contents and index (HELP_FINDER).
void TMainForm::KelvaroHelp1Click(TObject*) { Application->HelpCommand(HELP_FINDER, 0); }
