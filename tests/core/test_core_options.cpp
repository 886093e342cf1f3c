// Options, the tool buttons that start other programs, Reset Warnings, "Use XP Style",
// the folders, System Info and About dialogs, help, and screenshots of the main window.
#include <fstream>

#include "LocalMachineKeys.h"
#include "MainFormFixture.h"
#include "Registry.h"
#include "SysUtils.h"
#include "U_AboutBx.h"
#include "U_AuxPath.h"
#include "U_DfltDir.h"
#include "U_SysInfo.h"

using kvtest::WavSpec;

namespace {

// Reads a text file with getline, which strips only '\n', so each line of a CRLF file keeps its
// trailing "\r" as the checks below expect; a file that cannot be opened gives an empty vector.
std::vector<std::string> Lines(const std::string& Path) {
  std::ifstream in(Path);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

}  // namespace

// The form starts with the box checked and no manifest on disk. Clicks one and two uncheck (no
// file to rename), then check and write a fresh 22-line manifest. Click three renames it to
// ".mani". Click four must rename that file back rather than write a new one, which the appended
// marker proves.
TEST_F(MainFormTest, UseXpStyleRenamesOrWritesTheManifest) {
  CreateForm();
  const std::string m = InstallDir + "/Kelvara2.exe.manifest";
  const std::string d = InstallDir + "/Kelvara2.exe.mani";
  ASSERT_TRUE(Form->UseXP->Checked());
  // Each click shows the restart notice, so the expectation is queued before every call.
  Driver->expectMessage("Enabling/Disabling XP Style Controls REQUIRES");
  Form->UseXPClick(nullptr);  // unchecks; nothing to rename
  EXPECT_FALSE(Form->UseXP->Checked());
  EXPECT_FALSE(FileExists(m));
  EXPECT_FALSE(FileExists(d));
  Driver->expectMessage("Enabling/Disabling XP Style Controls REQUIRES");
  Form->UseXPClick(nullptr);  // checks; writes the manifest
  const std::vector<std::string> lines = Lines(m);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");
  EXPECT_EQ(lines[5], "    name=\"Veltrix.Kelvara2.Kelvara2\"\r");
  EXPECT_EQ(lines[13], "        name=\"Microsoft.Windows.Common-Controls\"\r");
  EXPECT_EQ(lines[21], "</assembly>\r");
  Driver->expectMessage("Enabling/Disabling XP Style Controls REQUIRES");
  Form->UseXPClick(nullptr);
  EXPECT_FALSE(FileExists(m));
  EXPECT_TRUE(FileExists(d));
  {
    // The marker is appended without a line end, so it becomes the last line read, with no "\r".
    std::ofstream mark(d, std::ios::app);
    mark << "<!-- kept -->";
  }
  Driver->expectMessage("Enabling/Disabling XP Style Controls REQUIRES");
  Form->UseXPClick(nullptr);  // renamed back, not rewritten
  EXPECT_EQ(Lines(m).back(), "<!-- kept -->");
}

// The first click runs before the Eq15 key exists and is expected to report the registry error.
// Each case then seeds both bytes: Yes sets the low byte to 0xFF whether the high byte is 0x0F or
// 0x00, No leaves it at 0x00, and the high byte is never touched.
TEST_F(MainFormTest, ResetWarningsSetsTheLowByteOnly) {
  CreateForm();
  const String key = String(kSettingsKey) + "\\Eq15";
  Driver->expectMessage("This will reset Kelvara2", mrYes);
  Driver->expectMessage("Cannot create User Preset registry info!!!");
  Form->RstWarnClick(nullptr);

  struct Case {
    Byte Lo, Hi;
    int Answer;
    Byte WantLo;
  };
  for (const Case& c : {Case{0x00, 0x0F, mrYes, 0xFF}, Case{0x00, 0x00, mrYes, 0xFF}, Case{0x00, 0x0F, mrNo, 0x00}}) {
    {
      // The writer is scoped so it is closed before the click reads the key; OpenKey with true
      // creates the key if needed.
      TRegistry reg;
      reg.OpenKey(key, true);
      const Byte v[2] = {c.Lo, c.Hi};
      reg.WriteBinaryData("Eq15WarnPrty", v, 2);
    }
    Driver->expectMessage("This will reset Kelvara2", c.Answer);
    Form->RstWarnClick(nullptr);
    TRegistry reg;
    reg.OpenKey(key, false);
    Byte v[2] = {0, 0};
    reg.ReadBinaryData("Eq15WarnPrty", v, 2);
    EXPECT_EQ(v[0], c.WantLo);
    EXPECT_EQ(v[1], c.Hi);
  }
}

// With the default settings, the driver records the shell calls instead of starting anything: the
// CD button opens "vlc" in "/usr/bin" and the mixer button opens "pavucontrol".
TEST_F(MainFormTest, ToolButtonsStartTheConfiguredPrograms) {
  CreateForm();
  Form->CDButton1Click(nullptr);
  Form->MixButton1Click(nullptr);
  ASSERT_EQ(Driver->ShellCalls.size(), 2u);
  EXPECT_EQ(Driver->ShellCalls[0].Operation, "Open");
  EXPECT_EQ(Driver->ShellCalls[0].File, "vlc");
  EXPECT_EQ(Driver->ShellCalls[0].Directory, "/usr/bin");
  EXPECT_EQ(Driver->ShellCalls[1].File, "pavucontrol");
}

// The real shell call: a start that fails names the program, its folder and the reason; a
// program that starts shows nothing.
TEST_F(MainFormTest, ToolButtonsThatCannotStartTheirProgramSayWhy) {
  CreateForm();
  // Removing the recorder makes the buttons make the real shell call. Restore's destructor
  // reinstalls the strict hooks even when an assertion leaves the test early.
  SetShellExecuteRecorder(nullptr);
  struct Restore {
    ~Restore() { KvInstallStrictTestHooks(); }
  } restore;
  struct Case {
    bool mixer;
    String exe, dir, reason;
  };
  const String missing = Dir + "/no-such-mixer";
  for (const Case& c : {Case{true, missing, Dir, "The program file was not found."},
                        Case{false, "true", Dir + "/gone", "The working directory was not found."},
                        Case{true, "true", Dir, ""}}) {
    SCOPED_TRACE(c.exe + " in " + c.dir);
    (c.mixer ? Form->gfMix_EXE : Form->gfCD_EXE) = c.exe;
    (c.mixer ? Form->gfMix_Dir : Form->gfCD_Dir) = c.dir;
    // An empty reason marks the case that starts, for which no message may appear; verify() then
    // fails on any unmet or unexpected message.
    if (!c.reason.empty()) {
      const String what = c.mixer ? "Volume/Mixer" : "CD Player";
      // The parts of the message are separated by "\n\r", and the program name and folder are
      // quoted.
      Driver->expectMessage("Can NOT start the " + what + " program \"" + c.exe + "\"\n\rin \"" + c.dir +
                            "\":\n\r" + c.reason);
    }
    if (c.mixer)
      Form->MixButton1Click(nullptr);
    else
      Form->CDButton1Click(nullptr);
    Driver->verify();
  }
  // With the recorder removed, none of the three starts is recorded.
  EXPECT_TRUE(Driver->ShellCalls.empty());
}

// Cancel must discard the edited folder. OK copies it back even though it does not exist, while
// the untouched temp folder stays "/b".
TEST_F(MainFormTest, DefaultFoldersDialogCopiesBackOnOkOnly) {
  CreateForm();
  Form->gfDfltWrkDir = "/a";
  Form->gfDfltTmpDir = "/b";
  Driver->expectModal<TDfltDirDlg>([](ModalHandle& h) {
    auto* f = h.form<TDfltDirDlg>();
    EXPECT_EQ(f->DfltWrkDirEdit->Text(), "/a");
    f->DfltWrkDirEdit->SetText("/does/not/exist");
    h.close(mrCancel);
  });
  Form->DfltDirsClick(nullptr);
  EXPECT_EQ(Form->gfDfltWrkDir, "/a");
  Driver->expectModal<TDfltDirDlg>([](ModalHandle& h) {
    h.form<TDfltDirDlg>()->DfltWrkDirEdit->SetText("/does/not/exist");
    h.close(mrOk);
  });
  Form->DfltDirsClick(nullptr);
  EXPECT_EQ(Form->gfDfltWrkDir, "/does/not/exist");
  EXPECT_EQ(Form->gfDfltTmpDir, "/b");
}

TEST_F(MainFormTest, SystemInfoAndAboutShowTheirTexts) {
  // The local-machine keys must be registered before the form is created, because the dialogs read
  // them.
  RegisterLocalMachineKeys();  // as the program's main does
  CreateForm();
  Driver->expectModal<TSysInfo1>([](ModalHandle& h) {
    auto* f = h.form<TSysInfo1>();
    // rfind(prefix, 0) == 0 is a starts-with check on the caption.
    EXPECT_EQ(f->osPlatLabel1->Caption().rfind("Platform : ", 0), 0u);
    EXPECT_EQ(f->OSVerLabel1->Caption().rfind("Version : ", 0), 0u);
    EXPECT_EQ(f->TPhysLabel1->Caption().rfind("Total Physical Memory : ", 0), 0u);
    EXPECT_NE(f->MemLdLabel1->Caption().find('%'), std::string::npos);
    EXPECT_GT(f->DskInfoMemo1->Lines()->Count(), 0);
    h.close(mrOk);
  });
  Form->SystemInfo1Click(nullptr);
  Driver->expectModal<TAboutBox1>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TAboutBox1>()->AboutVer1->Caption(), "Ver 1.0.7");
    h.close(mrOk);
  });
  Form->About1Click(nullptr);
}

TEST_F(MainFormTest, HelpOpensTheContentsAndF1TheFocusedControlsTopic) {
  CreateForm();
  // The form is shown and events are pumped so that focus and key presses reach real controls.
  Form->Show();
  KvPump();
  Form->KelvaroHelp1Click(nullptr);
  ASSERT_EQ(Driver->HelpCalls.size(), 1u);
  EXPECT_EQ(Driver->HelpCalls[0].Command, HELP_FINDER);
  Form->EditPanel1->SetFocus();
  KvPump();
  // With EditPanel1 focused, F1 requests HELP_CONTEXT with topic 16, the second help call after
  // HELP_FINDER.
  KvPressKey(Form, VK_F1);
  ASSERT_EQ(Driver->HelpCalls.size(), 2u);
  EXPECT_EQ(Driver->HelpCalls[1].Command, HELP_CONTEXT);
  EXPECT_EQ(Driver->HelpCalls[1].Data, 16);
}

TEST_F(MainFormTest, Screenshots) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  // Screenshots go under KV_BINARY_DIR when it is set, otherwise under the test folder.
  const std::string shots = std::string(bin != nullptr ? bin : Dir.c_str()) + "/shots";
  ForceDirectories(shots);
  CreateForm();
  Form->Show();
  KvPump();
  EXPECT_TRUE(SaveFormScreenshot(Form, shots + "/main_empty.png"));
  const std::string path =
      WriteWav("shot.wav", WithRamp(WavSpec::Extensible(6, 24, 0x3F, 48000), 48000));
  OpenThroughMenu(path);
  KvPump();
  EXPECT_TRUE(SaveFormScreenshot(Form, shots + "/main_open.png"));
}

TEST_F(MainFormTest, CodecLibrariesThatPassTheirCheckEnableTheMp3Commands) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  // Both codec libraries must exist in the build tree, or the test is skipped rather than failed.
  if (bin == nullptr || !FileExists(String(bin) + "/Veltrix/Kelvara2/Hordel2.so") ||
      !FileExists(String(bin) + "/Veltrix/Kelvara2/Hormat2.so")) {
    GTEST_SKIP() << "the codec libraries are not part of this build";
  }
  // The build tree mirrors the install folder.
  SetRegString(kPrgmDataKey, "InstallDir", String(bin) + "/Veltrix");
  CreateForm();
  EXPECT_TRUE(Form->gfDecoderOK);
  EXPECT_TRUE(Form->Decode1->Enabled());
  EXPECT_TRUE(Form->Encode1->Enabled());
  EXPECT_EQ(Form->OpenDialog1->Filter(),
            "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound (*.wav)|*.wav|Mpeg Audio (*.mp3)|*.mp3");
  // Closing a file gives "Decode MP3...." back as the check left it.
  const std::string path = WriteWav("d.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  OpenThroughMenu(path);
  // An open file disables Decode1; closing it must restore the state the library check set.
  EXPECT_FALSE(Form->Decode1->Enabled());
  Form->Close1Click(nullptr);
  EXPECT_TRUE(Form->Decode1->Enabled());
}

TEST_F(MainFormTest, AuxProgramsDialogLeavesTheToolButtonsFollowingTheSettings) {
  CreateForm();
  // Even a cancelled dialog reapplies the settings: with gfCD_Use false, the CD button ends up
  // disabled and the mixer button enabled.
  Form->gfCD_Use = false;
  Driver->expectModal<TAuxPrgmDlg1>([](ModalHandle& h) { h.close(mrCancel); });
  Form->AuxPrograms1Click(nullptr);
  EXPECT_FALSE(Form->CDButton1->Enabled());
  EXPECT_TRUE(Form->MixButton1->Enabled());
}
