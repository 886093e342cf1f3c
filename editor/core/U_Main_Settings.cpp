// Start-up, settings and shut-down of the main window.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Registry.h"
#include "SysUtils.h"
#include "U_Main.h"

namespace {

String SettingsEnv(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? String(v) : String();
}

String SettingsHome() { return SettingsEnv("HOME"); }

// The user's music folder as xdg-user-dir names it, else the home folder.
String SettingsMusicDir() {
  String cfg = SettingsEnv("XDG_CONFIG_HOME");
  if (cfg.empty()) cfg = SettingsHome() + "/.config";
  std::ifstream in(cfg + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_MUSIC_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = SettingsHome() + v.substr(5);
    if (!v.empty() && v.front() == '/' && DirectoryExists(v)) return ExcludeTrailingPathDelimiter(v);
  }
  return SettingsHome();
}

// The temporary folder of a first run: $XDG_CACHE_HOME/Veltrix, created when missing.
String SettingsTmpDir() {
  String cache = SettingsEnv("XDG_CACHE_HOME");
  if (cache.empty()) cache = SettingsHome() + "/.cache";
  const String dir = cache + "/Veltrix";
  ForceDirectories(dir);
  return dir;
}

// The settings in the order they are read. A first run writes those marked FirstRun; every
// close writes them all. A Number is decimal text; a text of nullptr is a folder found when it
// is needed; a value a first run leaves out carries the default it is read with.
enum class TSettingKind { Text, Number, Flag };
struct TSettingValue {
  const char* Name;
  TSettingKind Kind;
  const char* Text;
  bool Flag;
  bool FirstRun = true;
};
constexpr TSettingValue kSettingValues[] = {
    {"CD_Dir", TSettingKind::Text, "/usr/bin", false},     {"CD_EXE", TSettingKind::Text, "vlc", false},
    {"CD_Use", TSettingKind::Flag, nullptr, true},         {"Mix_Dir", TSettingKind::Text, "/usr/bin", false},
    {"Mix_EXE", TSettingKind::Text, "pavucontrol", false}, {"Mix_Use", TSettingKind::Flag, nullptr, true},
    {"Left", TSettingKind::Number, "175", false},          {"Top", TSettingKind::Number, "108", false},
    {"Height", TSettingKind::Number, "399", false},        {"Width", TSettingKind::Number, "549", false},
    {"OnTop", TSettingKind::Flag, nullptr, false},         {"SavLast", TSettingKind::Flag, nullptr, false},
    {"AutoTrun", TSettingKind::Flag, nullptr, false},
    {"UseXP", TSettingKind::Flag, nullptr, true, false},
    {"LastOpen", TSettingKind::Text, "*.wav", false},      {"Hints", TSettingKind::Flag, nullptr, true},
    {"MixRes", TSettingKind::Number, "0", false},          {"ShowTime", TSettingKind::Flag, nullptr, true},
    {"UseRecLvl", TSettingKind::Flag, nullptr, true, false},
    {"PCMSndDev", TSettingKind::Number, "0", false, false}, {"ExtSndDev", TSettingKind::Number, "1", false, false},
    {"PCMDSDev", TSettingKind::Number, "0", false, false},  {"EXTDSDev", TSettingKind::Number, "0", false, false},
    {"DfltTmpDir", TSettingKind::Text, nullptr, false},    {"DfltWrkDir", TSettingKind::Text, nullptr, false},
    {"OverUSEMem", TSettingKind::Flag, nullptr, false},
};

// The table's entry of Name: a value read where it may be absent takes its default from here.
const TSettingValue& SettingsDefault(std::string_view Name) {
  for (const TSettingValue& v : kSettingValues)
    if (Name == v.Name) return v;
  throw std::logic_error("no setting " + std::string(Name));
}
Integer SettingsDefaultNumber(std::string_view Name) { return StrToInt(SettingsDefault(Name).Text); }

void SettingsWriteDefault(TRegistry& Reg, const TSettingValue& V) {
  if (V.Kind == TSettingKind::Flag) {
    Reg.WriteBool(V.Name, V.Flag);
  } else if (V.Text != nullptr) {
    Reg.WriteString(V.Name, V.Text);
  } else {
    Reg.WriteString(V.Name, String(V.Name) == "DfltTmpDir" ? SettingsTmpDir() : SettingsMusicDir());
  }
}

// Whether the value is stored as its kind: missing, of another kind, or a number that is
// none all count as absent.
bool SettingsPresent(TRegistry& Reg, const TSettingValue& V) {
  Integer n = 0;
  switch (V.Kind) {
    case TSettingKind::Flag:
      return RegTryReadInteger(Reg, V.Name, n);
    case TSettingKind::Number:
      return RegTryReadIntText(Reg, V.Name, n);
    case TSettingKind::Text:
      break;
  }
  const TRegDataType t = Reg.GetDataType(V.Name);
  return t == rdString || t == rdExpandString;
}

// A first run (the key holds no values yet) writes the first-run values. Otherwise each value
// that is absent (lost with the end of a cut file, a line the recovery of a damaged file
// dropped, an edit by hand) or not stored as its kind gets its default written at once, so the
// file is whole again, and their names are returned for the notice. The values a first run
// leaves out are written together at every close: when none of them is stored and nothing
// else was lost (OtherLoss: the file was set aside, or "InstallDir" had to be written again),
// the editor has not closed since its first run, and they are read quietly with their defaults.
std::vector<String> SettingsFillAbsent(TRegistry& Reg, bool OtherLoss) {
  std::vector<String> names;
  Reg.GetValueNames(names);
  if (names.empty()) {
    for (const TSettingValue& v : kSettingValues)
      if (v.FirstRun) SettingsWriteDefault(Reg, v);
    return {};
  }
  bool lost = OtherLoss, closeWrote = false;
  std::vector<const TSettingValue*> absent;
  for (const TSettingValue& v : kSettingValues) {
    const bool stored = Reg.ValueExists(v.Name);
    if (!v.FirstRun && stored) closeWrote = true;
    if (SettingsPresent(Reg, v)) continue;
    if (v.FirstRun || stored) lost = true;
    absent.push_back(&v);
  }
  if (!lost && !closeWrote) return {};
  std::vector<String> reset;
  for (const TSettingValue* v : absent) {
    SettingsWriteDefault(Reg, *v);
    reset.emplace_back(v->Name);
  }
  return reset;
}

// Opens the key that holds "InstallDir"; when the key or the value is missing (a fresh
// settings folder, one whose lines were lost, or a file that cannot be read), the install
// folder is the one the running program was installed in: it is written, and the settings key
// starts as on a first run (Restored tells that it was written). False when that folder is
// unknown too.
bool SettingsReadInstallDir(TRegistry& Reg, String& InstallDir, bool& Restored) {
  if (Reg.OpenKey(kPrgmDataKey, false)) {
    InstallDir = RegReadStringDef(Reg, "InstallDir", "");
    Reg.CloseKey();
    if (!InstallDir.empty()) return true;
  }
  Restored = true;
  InstallDir = ProgramInstallDir();
  if (InstallDir.empty() || !Reg.OpenKey(kPrgmDataKey, true)) return false;
  Reg.WriteString("InstallDir", InstallDir);
  Reg.CloseKey();
  const bool made = Reg.OpenKey(kSettingsKey, true);
  Reg.CloseKey();
  return made;
}

const char* const kE20 = "E20 - Can Not Read Registry !!!\n\r\n\rPlease Re-Install Kelvara2 or contact Veltrix";

}  // namespace

bool TMainForm::LoadSettings() {
  auto* reg = new TRegistry();
  try {
    reg->SetRootKey(HKEY_CURRENT_USER);
    bool installRestored = false;
    const bool installed = SettingsReadInstallDir(*reg, gfInstallDir, installRestored);
    if (!installed || !reg->OpenKey(kSettingsKey, false)) {
      const String notice = RegistryTakeNotice();
      if (!notice.empty()) MessageDlg(notice, mtWarning, {mbOK}, 0);
      MessageDlg(kE20, mtError, {mbOK}, 0);
      delete reg;
      FSettingsHalted = true;
      Halt(1);
      return false;
    }
    const String notice =
        RegistryStartNotice(SettingsFillAbsent(*reg, installRestored || RegistryNoticePending()));
    if (!notice.empty()) MessageDlg(notice, mtWarning, {mbOK}, 0);

    // Every value a first run writes is stored as its kind by now.
    const auto readBool = [reg](const char* Name) { return reg->ReadBool(Name); };
    const auto readText = [reg](const char* Name) { return RegReadStringDef(*reg, Name, ""); };
    gfCD_Dir = readText("CD_Dir");
    gfCD_EXE = readText("CD_EXE");
    gfCD_Use = readBool("CD_Use");
    CDButton1->SetEnabled(gfCD_Use);
    gfMix_Dir = readText("Mix_Dir");
    gfMix_EXE = readText("Mix_EXE");
    gfMix_Use = readBool("Mix_Use");
    MixButton1->SetEnabled(gfMix_Use);
    gfLeft = readText("Left");
    gfTop = readText("Top");
    gfHeight = readText("Height");
    gfWidth = readText("Width");
    gfOnTop = readBool("OnTop");
    gfSavLast = readBool("SavLast");
    gfAutoTrunc = readBool("AutoTrun");
    UseXP->SetChecked(RegReadBoolDef(*reg, "UseXP", SettingsDefault("UseXP").Flag));
    gfLastOpen = readText("LastOpen");
    gfShowHint = readBool("Hints");
    switch (RegReadIntTextDef(*reg, "MixRes", SettingsDefaultNumber("MixRes"))) {
      case 0: N640x4801->SetChecked(true); break;
      case 1: N800x6001->SetChecked(true); break;
      case 2: N1024x7681->SetChecked(true); break;
      case 3: NDesktop->SetChecked(true); break;
      default: break;
    }
    gfShowTime = readBool("ShowTime");
    gfUseRecLevel = RegReadBoolDef(*reg, "UseRecLvl", SettingsDefault("UseRecLvl").Flag);
    gfPCMSndDev = RegReadIntTextDef(*reg, "PCMSndDev", SettingsDefaultNumber("PCMSndDev"));
    gfExtSndDev = RegReadIntTextDef(*reg, "ExtSndDev", SettingsDefaultNumber("ExtSndDev"));
    gfPCMDSDevice = RegReadIntTextDef(*reg, "PCMDSDev", SettingsDefaultNumber("PCMDSDev"));
    gfEXTDSDevice = RegReadIntTextDef(*reg, "EXTDSDev", SettingsDefaultNumber("EXTDSDev"));
    gfDfltTmpDir = readText("DfltTmpDir");
    gfDfltWrkDir = readText("DfltWrkDir");
    gfOverUSEMem = readBool("OverUSEMem");
    reg->CloseKey();

    // Window layout from the desktop's metrics (twips) and the screen resolution.
    int e = 0;
    if (!reg->OpenKeyReadOnly("\\Control Panel\\Desktop\\WindowMetrics")) {
      MessageDlg("E22 - Can NOT get Windows Metrics !!!\n\rFont sizes may be distorted", mtError, {mbOK}, 0);
    } else {
      const int c = std::abs(StrToInt(reg->ReadString("CaptionHeight")));
      const int m = std::abs(StrToInt(reg->ReadString("MenuHeight")));
      const int b = std::abs(StrToInt(reg->ReadString("BorderWidth")));
      const int s = std::abs(StrToInt(reg->ReadString("ScrollWidth")));
      reg->CloseKey();
      const int sum = (c > 270 ? c - 270 : 0) + (m > 270 ? m - 270 : 0) + (b > 15 ? 2 * (b - 15) : 0) +
                      (s > 240 ? s - 240 : 0);
      e = sum / 15;
      int height = e + 390;
      int width = e <= 40 ? e + 540 : e + 560;
      if (e > 60) {
        e = 130;
        width = 690;
      }
      gfHeight = IntToStr(height);
      gfWidth = IntToStr(width);
      SetHeight(height);
      SetWidth(width);
      ScrollBar1->SetBounds(0, 302, e + 529, 17);
      EditPanel1->SetBounds(0, 124, e + 529, 175);
      FullWavPanel1->SetBounds(0, 32, e + 529, 41);
    }
    const int ppi = Screen->PixelsPerInch();
    if (ppi != 96) {
      float f = static_cast<float>(ppi / 96.0 * 0.985);
      if (f > 1.8962f) f = 1.8962f;
      auto t = [f](int x) { return static_cast<int>(f * static_cast<float>(x)); };
      SetHeight(e + t(390));
      SetWidth(e + t(540));
      ScrollBar1->SetBounds(0, t(302), t(529), t(17));
      EditPanel1->SetBounds(0, t(124), t(529), t(175));
      FullWavPanel1->SetBounds(0, t(32), t(529), t(41));
    }
    delete reg;
    return true;
  } catch (const Exception&) {
    MessageDlg("EXX - Registry Exception !!!\n\rReg Broken ! Please Contact Veltrix", mtError, {mbOK}, 0);
    delete reg;
    return false;
  }
}

void TMainForm::SaveSettings() {
  gfLeft = IntToStr(Left());
  gfTop = IntToStr(Top());
  gfHeight = IntToStr(Height());
  gfWidth = IntToStr(Width());
  auto* reg = new TRegistry();
  try {
    reg->SetRootKey(HKEY_CURRENT_USER);
    if (!reg->OpenKey(kSettingsKey, false)) {
      MessageDlg("E100 - Can Update Registry !!!\n\r\n\rPlease contact Veltrix", mtError, {mbOK}, 0);
      delete reg;
      return;
    }
    reg->WriteString("CD_Dir", gfCD_Dir);
    reg->WriteString("CD_EXE", gfCD_EXE);
    reg->WriteBool("CD_Use", gfCD_Use);
    reg->WriteString("Mix_Dir", gfMix_Dir);
    reg->WriteString("Mix_EXE", gfMix_EXE);
    reg->WriteBool("Mix_Use", gfMix_Use);
    reg->WriteString("Left", gfLeft);
    reg->WriteString("Top", gfTop);
    reg->WriteString("Height", gfHeight);
    reg->WriteString("Width", gfWidth);
    reg->WriteBool("OnTop", gfOnTop);
    reg->WriteBool("SavLast", gfSavLast);
    if (gfSavLast) {
      if (gfLastOpen.empty()) gfLastOpen = "*.wav";
      reg->WriteString("LastOpen", gfLastOpen);
    } else {
      reg->WriteString("LastOpen", "*.wav");
    }
    reg->WriteBool("AutoTrun", gfAutoTrunc);
    reg->WriteBool("UseXP", UseXP->Checked());
    reg->WriteBool("Hints", gfShowHint);
    int mixRes = 3;
    if (N640x4801->Checked()) mixRes = 0;
    if (N800x6001->Checked()) mixRes = 1;
    if (N1024x7681->Checked()) mixRes = 2;
    reg->WriteString("MixRes", IntToStr(mixRes));
    reg->WriteBool("ShowTime", gfShowTime);
    reg->WriteBool("UseRecLvl", gfUseRecLevel);
    reg->WriteString("PCMSndDev", IntToStr(gfPCMSndDev));
    reg->WriteString("ExtSndDev", IntToStr(gfExtSndDev));
    reg->WriteString("PCMDSDev", IntToStr(gfPCMDSDevice));
    reg->WriteString("EXTDSDev", IntToStr(gfEXTDSDevice));
    reg->WriteString("DfltTmpDir", gfDfltTmpDir);
    reg->WriteString("DfltWrkDir", gfDfltWrkDir);
    reg->WriteBool("OverUSEMem", gfOverUSEMem);
    reg->CloseKey();
  } catch (const Exception&) {
    MessageDlg("E100 - Can Update Registry !!!\n\r\n\rPlease contact Veltrix", mtError, {mbOK}, 0);
  }
  delete reg;
}

void TMainForm::FormCreate(TObject*) {
  LoadDirectSound();
  InitDSLists();
  if (!LoadSettings()) {
    gfModified = false;
    if (!FSettingsHalted) Application->Terminate();
    return;
  }
  // The help collection (built from help/pages) lives beside the codec libraries.
  Application->SetHelpFile(gfInstallDir + "/Kelvara2/Kelvara2.qhc");
  RemoveLeftMixerFolders();

  SetFormStyle(gfOnTop ? fsStayOnTop : fsNormal);
  OnTopItem1->SetChecked(gfOnTop);
  SavLast1->SetChecked(gfSavLast);
  AutoTrunc->SetChecked(gfAutoTrunc);
  ShowHintMnu->SetChecked(gfShowHint);
  Application->SetShowHint(gfShowHint);
  MxrOverUseMem->SetChecked(gfOverUSEMem);
  if (gfShowTime) {
    ShowasTime1->SetChecked(true);
  } else {
    ShowasSamples1->SetChecked(true);
  }
  UseRecInd1->SetChecked(gfUseRecLevel);

  SetLeft(StrToIntDef(gfLeft, 175));
  SetTop(StrToIntDef(gfTop, 108));
  SetCaption("Kelvara2 1.0");

  ClipPnl1->SetEnabled(false);
  ClipPnl1->SetVisible(false);
  EditPanel1->SetVisible(true);
  EditPanel1->SetEnabled(true);

  gfClickSkip = false;
  gfModified = false;
  gfSmplSelected = false;
  gfSelecting = false;
  gfRecording = false;
  gfWrkStreamOpen = false;
  gfImageArrayValid = false;
  gfWavFileName = "";
  Undo1->SetEnabled(false);
  ApplyStartupCommandStates();

  gfPaused = false;
  gfOutActive = false;
  gfWavOutDeviceOpen = false;
  gfDSPlaying = false;
  gfDSDeviceOpen = false;
  gfNumWavBuffs = kNumWavBuffs;
  gfWavOutTotCnt = 0;
  gTimeFmt.wType = TIME_BYTES;

  SetAudioStatus("CLOSED", clSilver);
  ResetAudioDevice1->SetEnabled(false);  // no output is open yet
  PlaySpeedButton1->SetEnabled(false);
  StopSpeedButton1->SetEnabled(false);
  PauseSpeedButton1->SetEnabled(false);
  RecSpeedButton1->SetEnabled(true);
  ResetDisplayNoFile();
  ImageArray.fill(0);
  StatusBar1->Panels()->Items(0)->SetText("        ");
  StatusBar1->Panels()->Items(4)->SetText("   ");
  StatusBar1->Panels()->Items(5)->SetText("0 hz");
  StatusBar1->Panels()->Items(6)->SetText("0 bits");

  EnumDSDevices();
  if (gfPCMDSDevice >= DSDeviceListCount()) gfPCMDSDevice = 0;
  if (gfEXTDSDevice >= DSDeviceListCount()) gfEXTDSDevice = 0;
  CheckCodecLibraries();
}

void TMainForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (gfRecording) {
    MessageDlg("Recording Wave Audio in Progress !    \n\rMust Click Stop before exiting !!!", mtError,
               {mbYes, mbCancel}, 0);
    CanClose = false;
    return;
  }
  if (WavModeTxt1->Caption() == "PLAYING") {
    if (MessageDlg("Playing Wave Audio in Progress !    \n\rExit Anyway ??", mtConfirmation, {mbYes, mbCancel},
                   0) != mrYes) {
      CanClose = false;
      return;
    }
    StopSpeedButton1Click(this);
  }
  if (gfModified) {
    MessageBeep(0);
    if (MessageDlg("Data has been Modified !    \n\rDo you wish to save it ?    ", mtConfirmation, {mbYes, mbNo},
                   0) == mrYes) {
      // Cancelling the offered Save As cancels the exit, so no change is dropped unasked.
      if (!SaveAsChecked()) {
        CanClose = false;
        return;
      }
    }
    gfModified = false;
    Undo1->SetEnabled(false);
  }
  CanClose = true;
  SaveSettings();
}

void TMainForm::FormDestroy(TObject*) {
  CloseAudioOut();
  CloseWavInDevice(false);
  if (gfWrkStreamOpen) FreeAndNil(gWrkStream);
  gfWrkStreamOpen = false;
  if (gfClipBoardValid) FreeAndNil(gClipBoardStream);
  gfClipBoardValid = false;
  FreeDSObjList();
  UnloadDirectSound();
  Application->HelpCommand(HELP_QUIT, 0);
}

void TMainForm::FormResize(TObject*) { SetScrollbarMax(); }
