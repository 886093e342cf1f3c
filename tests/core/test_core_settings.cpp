// Start-up state, the first run's settings and their round trip through the registry.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "../rtl/FsUserForTests.h"
#include "MainFormFixture.h"
#include "RegFile.h"
#include "Registry.h"
#include "SysUtils.h"

namespace {

String RegRead(const String& Name) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kSettingsKey, false)) return "<no key>";
  if (!reg.ValueExists(Name)) return "<missing>";
  if (reg.GetDataType(Name) == rdInteger) return IntToStr(reg.ReadInteger(Name));
  return reg.ReadString(Name);
}

std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text of the last box shown, "" when none was.
String LastMessage(const TestDriver& Driver) {
  return Driver.Messages.empty() ? String() : Driver.Messages.back().Text;
}

void PutText(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

// The settings folder where the user has it, $XDG_CONFIG_HOME/Veltrix, fresh for one scope.
struct UserSettingsFolder {
  UserSettingsFolder() { RegistrySetFileForTests(""); }
  std::string Folder() const { return Config + "/Veltrix"; }
  std::string File() const { return Folder() + "/HKCU.reg"; }
  const std::string Config = KvMakeTempSubdir("user-config");
  const KvScopedEnv Env{"XDG_CONFIG_HOME", Config};
};

void CloseWritingSettings(TMainForm* Form) {
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  ASSERT_TRUE(canClose);
}

}  // namespace

TEST_F(MainFormTest, FirstRunWritesLinuxDefaultsAndStartsWithNoFile) {
  CreateForm();
  EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
  EXPECT_EQ(Form->gfInstallDir, InstallDir);
  EXPECT_EQ(RegRead("CD_Dir"), "/usr/bin");
  EXPECT_EQ(RegRead("CD_EXE"), "vlc");
  EXPECT_EQ(RegRead("Mix_Dir"), "/usr/bin");
  EXPECT_EQ(RegRead("Mix_EXE"), "pavucontrol");
  EXPECT_EQ(RegRead("CD_Use"), "1");
  EXPECT_EQ(RegRead("MixRes"), "0");
  EXPECT_EQ(RegRead("LastOpen"), "*.wav");
  EXPECT_EQ(RegRead("UseXP"), "<missing>");
  const String cache = String(std::getenv("XDG_CACHE_HOME")) + "/Veltrix";
  EXPECT_EQ(Form->gfDfltTmpDir, cache);
  EXPECT_TRUE(DirectoryExists(cache));
  EXPECT_FALSE(Form->gfDfltWrkDir.empty());
  EXPECT_TRUE(DirectoryExists(Form->gfDfltWrkDir));
  EXPECT_EQ(Application->HelpFile(), InstallDir + "/Kelvara2/Kelvara2.qhc");
  EXPECT_TRUE(Form->UseXP->Checked());  // the form's state when "UseXP" was never written
  EXPECT_TRUE(Form->N640x4801->Checked());
  EXPECT_TRUE(Form->ShowasTime1->Checked());
  EXPECT_TRUE(Form->CDButton1->Enabled());
  EXPECT_FALSE(Form->ClipPnl1->Visible());
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "CLOSED");
  EXPECT_EQ(Form->WavTimeTxt1->Caption(), "   00:00.0");
  EXPECT_EQ(Panel(1), "0 smpl");
  EXPECT_EQ(Panel(2), "0 bytes");
  EXPECT_EQ(Panel(5), "0 hz");
  EXPECT_EQ(Panel(6), "0 bits");
  EXPECT_EQ(Panel(8), " Dur: 00:00.00");
}

TEST_F(MainFormTest, StartUpEnablesOnlyWhatNeedsNoFile) {
  CreateForm();
  struct Row {
    const char* Name;
    bool Enabled;
  };
  const Row rows[] = {
      {"New1", true},          {"Open1", true},         {"Close1", false},         {"Save1", false},
      {"SaveAs1", false},      {"SavSelAS", false},     {"Cnvrt1", false},         {"Rip1", true},
      {"Undo1", false},        {"Cut1", false},         {"Copy1", false},          {"Paste1", false},
      {"Delete1", false},      {"ClearClipboard1", false}, {"SelectAll1", false},  {"ModifySample1", false},
      {"InsertSampleData1", false}, {"TrunCDRSect1", false}, {"SplitTheFile1", false}, {"MergeFiles1", false},
      {"ForcToSilence1", false}, {"FadeInOut1", false},  {"CrossFade1", false},     {"SwapChannels1", false},
      {"Chorus1", false},      {"Echo1", false},        {"Reverb1", false},        {"GetVol1", false},
      {"SetVol1", false},      {"Equalizers1", false},  {"EQ3", false},            {"EQ15", false},
      {"GetFreq1", false},     {"ShowSpec1", false},    {"Stereolize1", false},    {"Filters1", false},
      {"HissFltr1", false},    {"SepEXTChns1", false},  {"CmbEXTChns1", true},     {"SynthEXT1", false},
      {"FileInfo1", false},    {"CursorFrame1", false}, {"WholeFile1", false},     {"NewButton1", true},
      {"OpenButton1", true},   {"CloseButton1", false}, {"SaveButton1", false},    {"SaveAsButton1", false},
      {"FindCurBtn1", false},  {"PlaySpeedButton1", false}, {"PauseSpeedButton1", false},
      {"StopSpeedButton1", false}, {"RecSpeedButton1", true}, {"PosEdit1", false}, {"SizeEdit2", false},
      {"ZoomEdit1", false},    {"ScrollBar1", false},
      // Always available.
      {"MixFiles1", true},     {"SplitTracks1", true},  {"SystemInfo1", true},     {"DfltDirs", true},
      {"About1", true},
      // No codec library next to the test program: both MP3 commands stay off.
      {"Decode1", false},      {"Encode1", false},
  };
  for (const Row& r : rows) {
    TComponent* c = Form->FindComponent(r.Name);
    ASSERT_NE(c, nullptr) << r.Name;
    bool enabled = false;
    if (auto* m = dynamic_cast<TMenuItem*>(c)) enabled = m->Enabled();
    if (auto* k = dynamic_cast<TControl*>(c)) enabled = k->Enabled();
    EXPECT_EQ(enabled, r.Enabled) << r.Name;
  }
  EXPECT_TRUE(Form->OpenButton1->Visible());
  EXPECT_FALSE(Form->CloseButton1->Visible());
  EXPECT_EQ(Form->OpenDialog1->Filter(), "Wave Sound (*.wav)|*.wav");
}

TEST_F(MainFormTest, SettingsRoundTripThroughTheRegistryFile) {
  CreateForm();
  Form->AutoTruncClick(nullptr);
  Form->SavLast1Click(nullptr);
  Form->MxrOverUseMemClick(nullptr);
  Form->N1024x7681Click(nullptr);
  Form->gfLastOpen = Dir + "/last.wav";
  Form->gfDfltWrkDir = Dir;
  Form->gfPCMSndDev = 1;
  Form->gfUseRecLevel = false;
  Form->ShowHintMnuClick(nullptr);
  EXPECT_FALSE(Application->ShowHint());
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  DestroyForm();

  const std::string text = FileText(RegistryFilePath());
  EXPECT_NE(text.find("\"AutoTrun\"=dword:00000001"), std::string::npos) << text;
  EXPECT_NE(text.find("\"MixRes\"=\"2\""), std::string::npos) << text;

  CreateForm();
  EXPECT_TRUE(Form->AutoTrunc->Checked());
  EXPECT_TRUE(Form->gfAutoTrunc);
  EXPECT_TRUE(Form->SavLast1->Checked());
  EXPECT_TRUE(Form->MxrOverUseMem->Checked());
  EXPECT_TRUE(Form->N1024x7681->Checked());
  EXPECT_FALSE(Form->N640x4801->Checked());
  EXPECT_EQ(Form->gfLastOpen, Dir + "/last.wav");
  EXPECT_EQ(Form->gfDfltWrkDir, Dir);
  EXPECT_EQ(Form->gfPCMSndDev, 1);
  EXPECT_FALSE(Form->gfUseRecLevel);
  EXPECT_FALSE(Form->ShowHintMnu->Checked());
  Form->ShowHintMnuClick(nullptr);
  EXPECT_TRUE(Application->ShowHint());
}

TEST_F(MainFormTest, SavLastOffAlwaysStoresTheWildcard) {
  CreateForm();
  Form->gfLastOpen = Dir + "/x.wav";
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  EXPECT_EQ(RegRead("LastOpen"), "*.wav");
}

TEST_F(MainFormTest, UnknownMixerSizeChecksNothingAndClosingStoresZero) {
  CreateForm();
  DestroyForm();
  SetRegString(kSettingsKey, "MixRes", "7");
  CreateForm();
  EXPECT_TRUE(Form->N640x4801->Checked());
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  EXPECT_EQ(RegRead("MixRes"), "0");
}

TEST_F(MainFormTest, F4ClosesTheWindowAndWritesTheSettings) {
  CreateForm();
  Form->Show();
  KvPump();
  Form->AutoTruncClick(nullptr);
  KvPressKey(Form, VK_F4);
  KvPump();
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(RegRead("AutoTrun"), "1");
}

// A fresh settings folder (never installed, or deleted since): the install folder is the one
// the program runs from, written, and the start is a first run.
TEST_F(MainFormTest, AFreshSettingsFolderStartsAsAFirstRunFromTheProgramsFolder) {
  const std::string config = KvMakeTempSubdir("fresh-config");
  const KvScopedEnv fresh("XDG_CONFIG_HOME", config);
  RegistrySetFileForTests("");
  const std::string file = config + "/Veltrix/HKCU.reg";
  ASSERT_EQ(RegistryFilePath(), file);
  ASSERT_FALSE(FileExists(file));
  CreateForm();
  EXPECT_TRUE(Driver->Halts.empty());
  EXPECT_FALSE(Application->Terminated());
  const String installed = ProgramInstallDir();
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(Form->gfInstallDir, installed);
  EXPECT_EQ(Application->HelpFile(), installed + "/Kelvara2/Kelvara2.qhc");
  const std::string text = FileText(file);
  EXPECT_NE(text.find("\"InstallDir\"=\"" + installed + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"CD_EXE\"=\"vlc\""), std::string::npos) << text;
  EXPECT_TRUE(Form->N640x4801->Checked());
  DestroyForm();
}

// An empty "InstallDir" is as good as none: the program's own folder takes its place.
TEST_F(MainFormTest, AnEmptyInstallDirIsTakenFromTheProgramsFolder) {
  SetRegString(kPrgmDataKey, "InstallDir", "");
  CreateForm();
  EXPECT_EQ(Form->gfInstallDir, ProgramInstallDir());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPrgmDataKey, false));
  EXPECT_EQ(reg.ReadString("InstallDir"), ProgramInstallDir());
}

// One line the reader cannot take: the others are kept, the original set aside under a new
// name, and the user told once which file and why.
TEST_F(MainFormTest, ABadLineIsToldOnceAndEveryOtherSettingIsKept) {
  CreateForm();
  Form->AutoTruncClick(nullptr);
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  DestroyForm();
  const std::string file = Dir + "/HKCU.reg";
  {
    std::ofstream out(file, std::ios::app);
    out << "[HKEY_CURRENT_USER\\Software\\Veltrix\\Kelvaro2\\1.0.7]\n\"MixRes\"=\"1\"\n\"Left\"=zz\n";
  }
  RegistryResetForTests();
  Driver->expectMessage(file + ".bad\n");
  CreateForm();
  EXPECT_NE(Driver->Messages.back().Text.find("line "), std::string::npos);
  EXPECT_NE(Driver->Messages.back().Text.find("\"Left\"=zz"), std::string::npos) << Driver->Messages.back().Text;
  EXPECT_TRUE(Form->AutoTrunc->Checked());
  EXPECT_TRUE(Form->N800x6001->Checked());
  EXPECT_TRUE(FileExists(file + ".bad"));
  DestroyForm();
  RegistryResetForTests();
  CreateForm();  // no second message
  EXPECT_FALSE(FileExists(file + ".bad.1"));
}

// A stored value of another kind, or a number that is none, counts as absent: a value of the
// first run's table goes back to its first-run value, written at once, and the user is told
// which; the others take their default. Closing writes good values.
TEST_F(MainFormTest, BadStoredValuesCountAsAbsentAndClosingWritesGoodOnes) {
  CreateForm();
  const String firstRunWrkDir = Form->gfDfltWrkDir;
  CloseWritingSettings(Form);
  DestroyForm();
  SetRegString(kSettingsKey, "MixRes", "zz");
  SetRegString(kSettingsKey, "PCMSndDev", "zz");
  SetRegString(kSettingsKey, "ExtSndDev", "");
  SetRegString(kSettingsKey, "PCMDSDev", "1x");
  SetRegString(kSettingsKey, "CD_Use", "yes");
  SetRegString(kSettingsKey, "OnTop", "no");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteInteger("CD_Dir", 5);
    reg.WriteInteger("DfltWrkDir", 7);
    reg.WriteString("UseRecLvl", "0");
  }
  Driver->expectMessage("The settings file\n" + Dir + "/HKCU.reg\n");
  CreateForm();
  EXPECT_TRUE(LastMessage(*Driver).ends_with(
      "values:\nCD_Dir, CD_Use, OnTop, MixRes, UseRecLvl, PCMSndDev, ExtSndDev, PCMDSDev, DfltWrkDir"))
      << LastMessage(*Driver);
  EXPECT_TRUE(Driver->Halts.empty());
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(Form->N640x4801->Checked());
  EXPECT_EQ(Form->gfPCMSndDev, 0);
  EXPECT_EQ(Form->gfExtSndDev, 1);
  EXPECT_EQ(Form->gfPCMDSDevice, 0);
  EXPECT_TRUE(Form->gfCD_Use);
  EXPECT_FALSE(Form->gfOnTop);
  EXPECT_EQ(Form->gfCD_Dir, "/usr/bin");
  EXPECT_EQ(Form->gfDfltWrkDir, firstRunWrkDir);
  EXPECT_TRUE(Form->gfUseRecLevel);
  CloseWritingSettings(Form);
  const struct {
    const char* Name;
    const char* Stored;
  } rows[] = {{"MixRes", "0"}, {"PCMSndDev", "0"}, {"ExtSndDev", "1"}, {"PCMDSDev", "0"},
              {"CD_Use", "1"}, {"OnTop", "0"},     {"UseRecLvl", "1"}, {"CD_Dir", "/usr/bin"}};
  for (const auto& r : rows) EXPECT_EQ(RegRead(r.Name), r.Stored) << r.Name;
  EXPECT_EQ(RegRead("DfltWrkDir"), firstRunWrkDir);
}

// A value line the reader cannot take (cut mid-way, a malformed number, the file ending inside
// it, random bytes): the file is set aside, and the values lost with the line go back to their
// first-run values, written at once; the user is told which file, the line as the notice and
// stderr quote it (text as it is, other bytes in hex as the wave-header messages show them) and
// which settings; every other setting is kept, and every later start, from the file the store
// wrote, is a quiet one.
TEST_F(MainFormTest, ADamagedValueLineStartsTheEditorAndEveryLaterStartToo) {
  const struct {
    const char* Name;
    const char* Damaged;
    bool FileEndsThere;
    const char* Quoted;
    const char* Reset;
  } cases[] = {
      {"malformed number", "\"Hints\"=dword:0000000z", false,
       "unexpected text after value: \"Hints\"=dword:0000000z", "values:\nHints"},
      {"line cut mid-way", "\"Hints\"=dwo", false, "unknown value type: \"Hints\"=dwo", "values:\nHints"},
      {"file cut mid-line", "\"Hints\"=dwo", true, "unknown value type: \"Hints\"=dwo",
       "values:\nUseXP, Hints, MixRes, ShowTime, UseRecLvl, PCMSndDev, ExtSndDev, PCMDSDev, EXTDSDev, DfltTmpDir, "
       "DfltWrkDir, OverUSEMem"},
      {"random bytes", "\x8F\xA3\xFF\x01zz\xC3", false, "unrecognised line: 8F A3 FF 01 7A 7A C3 (\"....zz.\")",
       "values:\nHints"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UserSettingsFolder user;
    CreateForm();  // the first run
    Form->AutoTruncClick(nullptr);
    Form->ShowHintMnuClick(nullptr);  // hints off
    CloseWritingSettings(Form);
    DestroyForm();
    std::string text = FileText(user.File());
    const std::string line = "\"Hints\"=dword:00000000";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string rest = c.FileEndsThere ? "" : text.substr(at + line.size());
    PutText(user.File(), text.substr(0, at) + c.Damaged + rest);
    RegistryResetForTests();

    Driver->expectMessage(user.File() + ".bad\n");
    testing::internal::CaptureStderr();
    CreateForm();
    const std::string err = testing::internal::GetCapturedStderr();
    const String notice = LastMessage(*Driver);
    EXPECT_TRUE(notice.ends_with(c.Reset)) << notice;
    for (const std::string& shown : {std::string(notice), err}) {
      EXPECT_NE(shown.find(c.Quoted), std::string::npos) << shown;
      EXPECT_EQ(shown.find_first_of("\x8F\xA3\xFF\x01\xC3"), std::string::npos) << shown;
    }
    EXPECT_TRUE(Driver->Halts.empty());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(Form->ShowHintMnu->Checked());  // the first-run value
    EXPECT_TRUE(Form->AutoTrunc->Checked());    // kept
    DestroyForm();                              // no close: the file is what the start left

    RegistryResetForTests();
    CreateForm();  // quiet: any box would fail the test
    EXPECT_TRUE(Form->ShowHintMnu->Checked());
    EXPECT_TRUE(Form->AutoTrunc->Checked());
    DestroyForm();
    EXPECT_FALSE(FileExists(user.File() + ".bad.1"));
  }
}

// A settings file saved in UTF-16 with a byte-order mark, as registry exports are on their home
// system, of either byte order: read whole; the next write is UTF-8.
TEST_F(MainFormTest, AUtf16SettingsFileIsReadAndWrittenBackAsUtf8) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const UserSettingsFolder user;
    CreateForm();
    Form->N1024x7681Click(nullptr);
    Form->SavLast1Click(nullptr);
    Form->gfLastOpen = "/music/Gr\xC3\xBC\xC3\x9F" "e.wav";
    CloseWritingSettings(Form);
    DestroyForm();
    std::string crlf;
    for (char ch : FileText(user.File())) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string units = kvreg::Utf8ToUtf16le("\xEF\xBB\xBF" + crlf);  // the mark, then the text
    if (bigEndian)
      for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
    PutText(user.File(), units);
    RegistryResetForTests();

    CreateForm();  // quiet: nothing set aside, nothing reset
    EXPECT_TRUE(Form->N1024x7681->Checked());
    EXPECT_EQ(Form->gfLastOpen, "/music/Gr\xC3\xBC\xC3\x9F" "e.wav");
    CloseWritingSettings(Form);
    DestroyForm();
    EXPECT_EQ(FileText(user.File()).rfind("REGEDIT4\n", 0), 0u);
    EXPECT_FALSE(FileExists(user.File() + ".bad"));
  }
}

// A value missing from the file (edited by hand): its first-run value, written at once, and
// the user told which file and which settings.
TEST_F(MainFormTest, AMissingValueTakesItsFirstRunValue) {
  CreateForm();
  Form->ShowHintMnuClick(nullptr);
  CloseWritingSettings(Form);
  DestroyForm();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.DeleteValue("Hints");
  }
  Driver->expectMessage("The settings file\n" + Dir + "/HKCU.reg\n");
  CreateForm();
  EXPECT_TRUE(LastMessage(*Driver).ends_with("values:\nHints")) << LastMessage(*Driver);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(Form->ShowHintMnu->Checked());
  EXPECT_EQ(RegRead("Hints"), "1");
}

// A folder or a FIFO where the settings file should be, or a file the system will not let us
// read: the user is told which file and why, the editor starts from first-run values, and
// nothing is written there while it runs (nor set aside, nor locked beside it).
TEST_F(MainFormTest, ASettingsFileThatCannotBeReadStartsFromFirstRunValuesAndIsLeftAlone) {
  enum class Kind { Folder, Fifo, NoPermission };
  const std::string kept =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Veltrix\\Kelvaro2\\1.0.7]\n\"MixRes\"=\"2\"\n\n";
  for (const auto& [kind, why] : {std::pair{Kind::Folder, "a folder, not a regular file"},
                                  std::pair{Kind::Fifo, "a FIFO, not a regular file"},
                                  std::pair{Kind::NoPermission, "Permission denied"}}) {
    SCOPED_TRACE(why);
    const UserSettingsFolder user;
    ASSERT_TRUE(ForceDirectories(user.Folder()));
    if (kind == Kind::Folder) {
      ASSERT_TRUE(ForceDirectories(user.File()));
    }
    if (kind == Kind::Fifo) {
      ASSERT_EQ(mkfifo(user.File().c_str(), 0600), 0);
    }
    if (kind == Kind::NoPermission) {
      PutText(user.File(), kept);
      ASSERT_EQ(chmod(user.File().c_str(), 0), 0);
      OpenFolderToOthers(KvTestDir(), user.Folder());
    }
    Driver->expectMessage(user.File() + "\ncannot be read (" + why + ")");
    {
      std::optional<AsOrdinaryUser> ordinary;
      if (kind == Kind::NoPermission) ordinary.emplace();  // as root, so that the permission binds
      CreateForm();
      EXPECT_TRUE(Driver->Halts.empty());
      EXPECT_FALSE(Application->Terminated());
      EXPECT_EQ(Form->gfInstallDir, ProgramInstallDir());
      EXPECT_EQ(Form->gfCD_EXE, "vlc");
      EXPECT_TRUE(Form->N640x4801->Checked());
      Form->AutoTruncClick(nullptr);
      CloseWritingSettings(Form);
      DestroyForm();
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(user.Folder()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"HKCU.reg"});
    if (kind == Kind::Folder) {
      EXPECT_TRUE(std::filesystem::is_empty(user.File()));
    }
    if (kind == Kind::Fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(user.File()));
    }
    if (kind == Kind::NoPermission) {
      ASSERT_EQ(chmod(user.File().c_str(), 0600), 0);
      EXPECT_EQ(FileText(user.File()), kept);
    }
  }
}

// A settings file cut at the end of a line: every setting lost with its end goes back to its
// first-run value (or the default a first run reads it with), is written at once and named in
// the notice, whatever its kind. An editor that has not closed since its first run has never
// written the settings a first run leaves out: it starts quietly.
TEST_F(MainFormTest, ACutSettingsFileNamesEverySettingThatWentBack) {
  const struct {
    const char* Name;
    const char* LastLine;  // the file ends after it; nullptr: not cut, and never closed
    const char* Reset;     // the names the notice ends with; "" for a quiet start
    bool KeepsSwitches;    // "UseXP" and "UseRecLvl" (both turned off) come before the cut
  } cases[] = {
      {"inside the settings a close writes", "\"UseRecLvl\"=dword:00000000\n",
       "values:\nPCMSndDev, ExtSndDev, PCMDSDev, EXTDSDev", true},
      {"after the last first-run value", "\"OverUSEMem\"=dword:00000000\n",
       "values:\nUseXP, UseRecLvl, PCMSndDev, ExtSndDev, PCMDSDev, EXTDSDev", false},
      {"never closed since the first run", nullptr, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UserSettingsFolder user;
    CreateForm();  // the first run
    Form->UseXP->SetChecked(false);
    Form->gfUseRecLevel = false;
    Form->gfPCMSndDev = 1;
    Form->gfExtSndDev = 2;
    Form->gfPCMDSDevice = 1;
    Form->gfEXTDSDevice = 1;
    if (c.LastLine != nullptr) {
      CloseWritingSettings(Form);
      const std::string text = FileText(user.File());
      const std::size_t at = text.find(c.LastLine);
      ASSERT_NE(at, std::string::npos) << text;
      PutText(user.File(), text.substr(0, at + std::strlen(c.LastLine)));
    }
    DestroyForm();
    RegistryResetForTests();

    if (*c.Reset != '\0') Driver->expectMessage("The settings file\n" + user.File() + "\n");
    CreateForm();
    Driver->verify();
    if (*c.Reset != '\0') {
      EXPECT_TRUE(LastMessage(*Driver).ends_with(c.Reset)) << LastMessage(*Driver);
      Driver->Messages.clear();
    }
    EXPECT_EQ(Form->UseXP->Checked(), !c.KeepsSwitches);
    EXPECT_EQ(Form->gfUseRecLevel, !c.KeepsSwitches);
    EXPECT_EQ(Form->gfPCMSndDev, 0);
    EXPECT_EQ(Form->gfExtSndDev, 1);
    EXPECT_EQ(Form->gfPCMDSDevice, 0);
    EXPECT_EQ(Form->gfEXTDSDevice, 0);
    DestroyForm();

    RegistryResetForTests();
    CreateForm();  // quiet: the file is whole again, or as the first run left it
    Driver->verify();
    EXPECT_TRUE(Driver->Messages.empty()) << LastMessage(*Driver);
    DestroyForm();
  }
}
