// Start-up of the player: the codec libraries' identity check with its messages and halts,
// where the libraries come from, the first run and the settings' round trip, the options.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "PlayerFixture.h"
#include "Registry.h"
#include "SysUtils.h"

namespace {

// The text of the last box shown, "" when none was.
String LastMessage(const TestDriver& Driver) {
  return Driver.Messages.empty() ? String() : Driver.Messages.back().Text;
}

struct StartRow {
  const char* Name;
  const char* Decoder;  // "real", a stand-in's name, or "" for none
  const char* Encoder;
  const char* Message;  // "" for none
  bool Halts;
  bool EncodeOn;
};
void PrintTo(const StartRow& Row, std::ostream* Os) { *Os << Row.Name; }

class PlayerStartTest : public PlayerTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(PlayerStartTest, IdentityMessagesAndHalt) {
  const StartRow& row = GetParam();
  const auto source = [](const char* What, const char* Real) -> std::string {
    const std::string w = What;
    if (w.empty()) return "";
    if (w.rfind("player:", 0) == 0) return std::string(KV_PLAYER_FAKE_DIR) + "/" + w.substr(7) + ".so";
    return w == "real" ? RealLibrary(Real) : FakeLibrary(w);
  };
  Install(source(row.Decoder, "Hordel2.so"), "Hordel2.so");
  Install(source(row.Encoder, "Hormat2.so"), "Hormat2.so");
  if (*row.Message != '\0') Driver->expectMessage(row.Message, mrOk);
  CreateForm();
  Driver->verify();
  for (const TMessageRequest& m : Driver->Messages) EXPECT_EQ(m.Type, mtError) << m.Text;
  EXPECT_EQ(Driver->Halts.size(), row.Halts ? 1u : 0u);
  if (row.Halts) {
    EXPECT_EQ(Form->hHordel2, nullptr);
    return;
  }
  EXPECT_NE(Form->pDecGfp, nullptr);
  EXPECT_EQ(Form->EncDllFound, row.EncodeOn);
  EXPECT_EQ(Form->EncSpdBtn1->Enabled(), row.EncodeOn);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, PlayerStartTest,
    ::testing::Values(StartRow{"Good", "real", "real", "", false, true},
                      StartRow{"DecoderWrongWords", "dec_wrong_words", "real",
                               "Invalid or Corrupted Decoding Dll - exiting!!", true, false},
                      StartRow{"DecoderLowVersion", "dec_low_version", "real",
                               "Invalid or Corrupted Decoding Dll - exiting!!", true, false},
                      StartRow{"DecoderMissingEntryPoint", "no_entry", "real",
                               "Error loading Decc func100 - exiting!!", true, false},
                      StartRow{"NoDecoder", "", "real", "Error loading Decoder Dll - exiting!!", true, false},
                      StartRow{"DecoderWithoutItsFunctions", "player:dec_only_identity", "real",
                               "Error loading function 1!!", true, false},
                      StartRow{"EncoderWrongVersion", "real", "enc_wrong_version",
                               "Invalid or Corrupted Encoding Dll - disabling Encoder!!", false, false},
                      StartRow{"EncoderWrongWords", "real", "enc_wrong_words",
                               "Invalid or Corrupted Encoding Dll - disabling Encoder!!", false, false},
                      StartRow{"EncoderMissingEntryPoint", "real", "no_entry",
                               "Error loading Enc func100 - disabling Encoder!!", false, false},
                      StartRow{"NoEncoder", "real", "", "Error loading Encoding Dll - disabling Encoder!!",
                               false, false}),
    [](const ::testing::TestParamInfo<StartRow>& info) { return std::string(info.param.Name); });

}  // namespace

// A decoder whose initialisation fails: the message, no record, and the program is asked to end
// (it ends when the message loop would start). Run in a child process, since the request to
// end stays with the process's application object.
TEST_F(PlayerTest, DecoderInitialisationFailureEndsTheRun) {
  Install(std::string(KV_PLAYER_FAKE_DIR) + "/dec_init_fails.so", "Hordel2.so");
  Install(RealLibrary("Hormat2.so"), "Hormat2.so");
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        Driver->expectMessage("FATAL Decoder Startup Error #100", mrOk);
        CreateForm();
        Form->MP3PlayerFileName = Dir + "/x.mp3";  // nothing then reaches the missing record
        Form->NeedOpenDlg = false;
        Form->OpenSpdBtn1Click(nullptr);
        const bool ok = Driver->done() && Form->pDecGfp == nullptr && Driver->Halts.empty() &&
                        Application->Terminated() && !Form->IsOpen;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A decoder in the current folder is never taken: with none installed and none beside the
// program, the start-up fails as for a missing library.
TEST_F(PlayerTest, LibrariesInTheCurrentFolderAreNotLoaded) {
  const std::string here = Dir + "/cwd";
  ForceDirectories(here);
  std::filesystem::copy_file(RealLibrary("Hordel2.so"), here + "/Hordel2.so");
  Install("", "Hordel2.so");
  const std::string old = GetCurrentDir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  Driver->expectMessage("Error loading Decoder Dll - exiting!!", mrOk);
  CreateForm();
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_EQ(Driver->Halts.size(), 1u);
}

TEST_F(PlayerTest, FirstRunWritesTheDefaultsAndSettingsComeBack) {
  CreateForm();
  EXPECT_EQ(Form->InstallDir, InstallDir);
  EXPECT_FALSE(Form->SaveLastOpen1->Checked());
  EXPECT_FALSE(Form->SaveEqSettings1->Checked());
  EXPECT_TRUE(Form->UseXPStyle1->Checked());
  EXPECT_TRUE(Form->LockSlider);
  for (TTrackBar* t : {Form->TrkBr50, Form->TrkBr12k, Form->TrkBrLG, Form->TrkBrRG})
    EXPECT_EQ(t->Position(), 0);
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPlayerKey, false));
    EXPECT_FALSE(reg.ReadBool("PlayerSaveLast"));
    EXPECT_EQ(reg.ReadString("PlayerSavedName"), "");
    EXPECT_FALSE(reg.ReadBool("PlayerSaveEq"));
    EXPECT_TRUE(reg.ReadBool("UseXp"));
    EXPECT_FALSE(reg.ReadBool("Lock"));
    Byte v[9] = {};
    ASSERT_EQ(reg.ReadBinaryData("SavedEqVals", v, 9), 9);
    for (Byte b : v) EXPECT_EQ(b, 16);
  }
  // Change everything, close, start again.
  KvClickMenu(Form->SaveLastOpen1);
  KvClickMenu(Form->SaveEqSettings1);
  Form->MP3PlayerFileName = "/music/last.mp3";
  Form->LockBitBtn1Click(nullptr);
  Form->TrkBr50->SetPosition(-15);
  Form->TrkBrLG->SetPosition(15);
  Form->TrkBrRG->SetPosition(-3);
  DestroyForm();
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPlayerKey, false));
    Byte v[9] = {};
    reg.ReadBinaryData("SavedEqVals", v, 9);
    EXPECT_EQ(v[0], 1);   // -15 is stored as 1
    EXPECT_EQ(v[7], 31);  // +15 as 31
    EXPECT_EQ(v[8], 13);
  }
  CreateForm();
  EXPECT_TRUE(Form->PlayerSavLast);
  EXPECT_EQ(Form->MP3PlayerFileName, "/music/last.mp3");
  EXPECT_TRUE(Form->SavEq);
  EXPECT_FALSE(Form->LockSlider);
  EXPECT_FALSE(Form->LockBitBtn1->Visible());
  EXPECT_TRUE(Form->UnlockBitBtn1->Visible());
  EXPECT_EQ(Form->TrkBr50->Position(), -15);
  EXPECT_EQ(Form->TrkBrLG->Position(), 15);
  EXPECT_EQ(Form->TrkBrRG->Position(), -3);
  EXPECT_EQ(Form->Eq50Edit1->Text(), " 15");
  EXPECT_EQ(Form->EqLGEdit1->Text(), "-15");
}

TEST_F(PlayerTest, EqSettingsOffKeepsTheStoredPositions) {
  CreateForm();
  KvClickMenu(Form->SaveEqSettings1);
  Form->TrkBr140->SetPosition(5);
  DestroyForm();
  CreateForm();
  KvClickMenu(Form->SaveEqSettings1);  // off again
  Form->TrkBr140->SetPosition(-7);
  DestroyForm();
  CreateForm();
  // Not restored (the option is off), but the stored bytes are still those of the earlier run.
  EXPECT_EQ(Form->TrkBr140->Position(), 0);
  Form->RestoreEqClick(nullptr);
  EXPECT_EQ(Form->TrkBr140->Position(), 5);
}

TEST_F(PlayerTest, GainTableAndMainWindowAtStart) {
  CreateForm();
  EXPECT_EQ(Form->dbVal[15], 1.0f);
  EXPECT_EQ(Form->dbVal[4], 0.281f);
  EXPECT_EQ(Form->dbVal[34], 8.912f);
  EXPECT_EQ(Form->Caption(), "Veltrix Brisona2...");
  EXPECT_EQ(Form->Width(), 362);
  EXPECT_EQ(Form->Height(), 280);
  EXPECT_FALSE(Form->VxSlider->Enabled());
  EXPECT_EQ(Form->VxSlider->Maximum(), 400);
  EXPECT_EQ(Form->TimeSTxt1->Caption(), "00:00.0");
  Form->FormActivate(nullptr);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Form->EqGains[static_cast<std::size_t>(i)], 1.0f);
  EXPECT_EQ(Form->EqGains[7], 1.584f);
  EXPECT_EQ(Form->EqGains[8], 1.584f);
}

TEST_F(PlayerTest, UseXpStyleMovesOrWritesTheManifestInTheCurrentFolder) {
  const std::string here = Dir + "/cwd";
  ForceDirectories(here);
  const std::string old = GetCurrentDir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  CreateForm();
  Driver->expectMessage("REQUIRES that Brisona2\n\rbe closed", mrOk);
  KvClickMenu(Form->UseXPStyle1);  // checked: unchecked, nothing to move
  EXPECT_FALSE(Form->UseXPStyle1->Checked());
  Driver->expectMessage("REQUIRES that Brisona2", mrOk);
  KvClickMenu(Form->UseXPStyle1);  // written anew
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_TRUE(Form->UseXPStyle1->Checked());
  std::ifstream in(here + "/Brisona2.exe.manifest", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("name=\"Veltrix.Brisona2.Brisona2\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("<description>A compact MP3 player</description>"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
}

// A fresh settings folder: the player's key is made with the install folder the program runs
// from and the first-run values; no registry error.
TEST_F(PlayerTest, AFreshSettingsFolderStartsAsAFirstRun) {
  const std::string config = KvMakeTempSubdir("fresh-config");
  const KvScopedEnv fresh("XDG_CONFIG_HOME", config);
  RegistrySetFileForTests("");
  // No codec library lies beside the test program, where a derived install folder leads.
  Driver->expectMessage("Error loading Decoder Dll - exiting!!");
  CreateForm();
  for (const TMessageRequest& m : Driver->Messages) EXPECT_EQ(m.Text.find("Registry"), String::npos) << m.Text;
  ASSERT_FALSE(ProgramInstallDir().empty());
  EXPECT_EQ(Form->InstallDir, ProgramInstallDir());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPlayerKey, false));
  EXPECT_EQ(reg.ReadString("InstallDir"), ProgramInstallDir());
  EXPECT_FALSE(reg.ReadBool("PlayerSaveLast"));
  EXPECT_TRUE(reg.ReadBool("UseXp"));
  reg.CloseKey();
  EXPECT_TRUE(FileExists(config + "/Veltrix/HKCU.reg"));
  DestroyForm();
}

// Saved equalizer values of another kind, size or range count as absent: those sliders go to
// 0, a value not stored as its kind goes back to its first-run value at once (the user told
// which), and the close writes good values.
TEST_F(PlayerTest, BadSavedEqualizerValuesCountAsAbsent) {
  CreateForm();
  KvClickMenu(Form->SaveEqSettings1);
  DestroyForm();
  const auto store = [](const std::function<void(TRegistry&)>& Write) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kPlayerKey, false));
    Write(reg);
  };
  store([](TRegistry& r) {
    const Byte v[9] = {0, 200, 20, 16, 16, 16, 16, 31, 1};
    r.WriteBinaryData("SavedEqVals", v, 9);
    r.WriteString("Lock", "zz");
    r.WriteString("UseXp", "zz");
  });
  Driver->expectMessage("The settings file\n" + Dir + "/HKCU.reg\n");
  CreateForm();
  EXPECT_TRUE(LastMessage(*Driver).ends_with("values:\nUseXp, Lock")) << LastMessage(*Driver);
  EXPECT_TRUE(Form->SavEq);
  EXPECT_FALSE(Form->LockSlider);
  EXPECT_TRUE(Form->UseXPStyle1->Checked());
  EXPECT_EQ(Form->TrkBr50->Position(), 0);
  EXPECT_EQ(Form->TrkBr140->Position(), 0);
  EXPECT_EQ(Form->TrkBr375->Position(), 4);
  EXPECT_EQ(Form->TrkBrLG->Position(), 15);
  EXPECT_EQ(Form->TrkBrRG->Position(), -15);
  DestroyForm();
  store([](TRegistry& r) { r.WriteString("SavedEqVals", "zz"); });
  Driver->expectMessage("values:\nSavedEqVals");
  CreateForm();
  EXPECT_EQ(Form->TrkBr375->Position(), 0);
  EXPECT_EQ(Form->TrkBrRG->Position(), 0);
  DestroyForm();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPlayerKey, false));
  Byte v[9] = {};
  ASSERT_EQ(reg.ReadBinaryData("SavedEqVals", v, 9), 9);
  for (Byte b : v) EXPECT_EQ(b, 16);
  EXPECT_EQ(reg.GetDataType("Lock"), rdInteger);
}

// A line the reader cannot take, here the one whose absence marks a first run: that value goes
// back to its first-run value and the user is told; the other settings are kept, not reset as on
// a first run, and the next start is a quiet one.
TEST_F(PlayerTest, ADroppedLineTakesItsFirstRunValueAndTheOthersAreKept) {
  CreateForm();
  KvClickMenu(Form->SaveEqSettings1);
  Form->TrkBr140->SetPosition(5);
  DestroyForm();
  const std::string file = Dir + "/HKCU.reg";
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string line = "\"PlayerSaveLast\"=dword:00000000";
  const std::size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, line.size(), "\"PlayerSaveLast\"=dwo");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  RegistryResetForTests();
  Driver->expectMessage(file + ".bad\n");
  CreateForm();
  EXPECT_TRUE(LastMessage(*Driver).ends_with("values:\nPlayerSaveLast")) << LastMessage(*Driver);
  EXPECT_FALSE(Form->PlayerSavLast);
  EXPECT_TRUE(Form->SavEq);
  EXPECT_EQ(Form->TrkBr140->Position(), 5);
  DestroyForm();
  RegistryResetForTests();
  CreateForm();  // quiet: any box would fail the test
  EXPECT_EQ(Form->TrkBr140->Position(), 5);
}

// A folder where the settings file should be: the user is told which file and why, the player
// starts from first-run values with no registry error, and the folder is left as it is.
TEST_F(PlayerTest, ASettingsFileThatIsAFolderStartsFromFirstRunValues) {
  const std::string file = Dir + "/HKCU.reg";
  std::filesystem::remove(file);
  ASSERT_TRUE(ForceDirectories(file));
  RegistryResetForTests();
  Driver->expectMessage(file + "\ncannot be read (a folder, not a regular file)");
  // The install folder is then the one the test program runs from, where no codec library lies.
  Driver->expectMessage("Error loading Decoder Dll - exiting!!");
  CreateForm();
  EXPECT_EQ(Form->InstallDir, ProgramInstallDir());
  EXPECT_TRUE(Form->UseXPStyle1->Checked());
  EXPECT_FALSE(Form->SaveEqSettings1->Checked());
  DestroyForm();  // the close writes the settings, to memory only
  EXPECT_TRUE(std::filesystem::is_empty(file));
  EXPECT_FALSE(FileExists(file + ".bad"));
}
