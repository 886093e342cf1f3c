// Start-up state, the first run's settings and their round trip through the registry.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "../rtl/FsUserForTests.h"
#include "MainFormFixture.h"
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
  std::ifstream in(Path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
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
  EXPECT_EQ(Application->HelpFile(), installed + "/Kelvara2/Kelvara2.hlp");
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

// A stored value of another kind, or a number that is none, counts as absent: the default is
// used and closing writes a good value.
TEST_F(MainFormTest, BadStoredValuesCountAsAbsentAndClosingWritesGoodOnes) {
  CreateForm();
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
  CreateForm();
  EXPECT_TRUE(Driver->Halts.empty());
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(Form->N640x4801->Checked());
  EXPECT_EQ(Form->gfPCMSndDev, 0);
  EXPECT_EQ(Form->gfExtSndDev, 1);
  EXPECT_EQ(Form->gfPCMDSDevice, 0);
  EXPECT_TRUE(Form->gfCD_Use);
  EXPECT_FALSE(Form->gfOnTop);
  EXPECT_EQ(Form->gfCD_Dir, "");
  EXPECT_EQ(Form->gfDfltWrkDir, InstallDir);
  EXPECT_TRUE(Form->gfUseRecLevel);
  bool canClose = false;
  Form->FormCloseQuery(nullptr, canClose);
  const struct {
    const char* Name;
    const char* Stored;
  } rows[] = {{"MixRes", "0"}, {"PCMSndDev", "0"}, {"ExtSndDev", "1"}, {"PCMDSDev", "0"},
              {"CD_Use", "1"}, {"OnTop", "0"},     {"UseRecLvl", "1"}};
  for (const auto& r : rows) EXPECT_EQ(RegRead(r.Name), r.Stored) << r.Name;
  EXPECT_EQ(RegRead("DfltWrkDir"), InstallDir);
}

// A Boolean the table gives no default for, missing altogether, is still a broken store.
TEST_F(MainFormTest, AMissingBooleanIsStillARegistryError) {
  CreateForm();
  DestroyForm();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.DeleteValue("Hints");
  }
  Driver->expectMessage("EXX - Registry Exception !!!");
  CreateForm();
  EXPECT_TRUE(Application->Terminated());
}

// A settings file the system will not let us read is no corrupt file: start-up reports that
// the settings cannot be read, and the file is neither set aside nor written over.
TEST_F(MainFormTest, AnUnreadableSettingsFileEndsTheStartAndStaysAsItIs) {
  const std::string file = Dir + "/HKCU.reg";
  RegistryFlush();
  const std::vector<std::uint8_t> before = kvtest::ReadFile(file);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  OpenFolderToOthers(KvTestDir(), Dir);
  RegistryResetForTests();
  Driver->expectMessage("E20 - Can Not Read Registry !!!");
  {
    AsOrdinaryUser user;  // as root, so that the permission binds
    CreateForm();
    DestroyForm();
  }
  EXPECT_EQ(Driver->Halts.size(), 1u);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(kvtest::ReadFile(file), before);
  EXPECT_FALSE(FileExists(file + ".bad"));
}
