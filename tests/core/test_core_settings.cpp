// Start-up state, the first run's settings and their round trip through the registry.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "../rtl/FsUserForTests.h"
#include "MainFormFixture.h"
#include "Registry.h"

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

TEST_F(MainFormTest, MissingPrgmDataKeyEndsTheProgramWithE20) {
  RegistrySetFileForTests(Dir + "/empty.reg");
  Driver->expectMessage("E20 - Can Not Read Registry !!!");
  CreateForm();
  ASSERT_EQ(Driver->Halts.size(), 1u);
  EXPECT_FALSE(Application->Terminated());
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
