// Closing the file and the program: the save question, a cancelled Save As cancelling the
// close, and the no-file state afterwards.
#include "MainFormFixture.h"
#include "Registry.h"

using kvtest::WavSpec;

namespace {

// Reads the "AutoTrun" setting under kSettingsKey from the test's registry file and returns it as
// text, so a test can see whether a close wrote the settings; the key is opened without being
// created.
String RegReadAutoTrun() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  reg.OpenKey(kSettingsKey, false);
  return IntToStr(reg.ReadInteger("AutoTrun"));
}

}  // namespace

// Fixture whose tests begin from a form holding an open, edited file and check what the window
// shows once no file is open.
class CloseTest : public MainFormTest {
 protected:
  // Writes a 1000-frame stereo 16-bit ramp and opens it through the menu. It then flips byte 50 of
  // the working stream in memory only, marks the file modified and turns Undo on. The file on disk
  // therefore still equals Original while the save question is asked.
  void OpenModified() {
    Original = kvtest::BuildWav(WithRamp(WavSpec::Pcm(2, 16), 1000));
    Path = Dir + "/c.wav";
    kvtest::WriteFile(Path, Original);
    CreateForm();
    OpenThroughMenu(Path);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    static_cast<std::uint8_t*>(Form->gWrkStream->Memory())[50] ^= 0xFF;
    Form->gfModified = true;
    Form->Undo1->SetEnabled(true);
  }
  // Everything a close must reset: the stream flags, the caption without a file name, the menu and
  // button states, the empty status panels, the position and zoom edits and the hints.
  void ExpectClosed() {
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Form->gWrkStream, nullptr);
    EXPECT_FALSE(Form->gfModified);
    EXPECT_EQ(Form->gfWavFileName, "");
    EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
    EXPECT_TRUE(Form->Open1->Enabled());
    EXPECT_FALSE(Form->Close1->Enabled());
    EXPECT_FALSE(Form->Undo1->Enabled());
    EXPECT_TRUE(Form->OpenButton1->Visible());
    EXPECT_FALSE(Form->ScrollBar1->Enabled());
    EXPECT_EQ(Panel(1), "0 smpl");
    EXPECT_EQ(Panel(2), "0 bytes");
    EXPECT_EQ(Panel(4), " ");
    EXPECT_EQ(Panel(8), " Dur: 00:00.00");
    EXPECT_EQ(Form->PosEdit1->Text(), "1");
    EXPECT_EQ(Form->ZoomEdit1->Text(), "1");
    EXPECT_EQ(Form->LeftStaticText1->Caption(), "Left Value = ");
    EXPECT_EQ(Form->EditPaintBox1->Hint(), "Edit Window");
  }
  std::vector<std::uint8_t> Original;
  std::string Path;
};

// Answering No writes nothing, so the file on disk still matches Original byte for byte, since the
// flipped byte lived only in memory.
TEST_F(CloseTest, AnsweredNoDropsTheChanges) {
  OpenModified();
  Driver->expectMessage("Data has been Modified !", mrNo);
  Form->Close1Click(nullptr);
  ExpectClosed();
  EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(Path), Original), "");
  // The header model survives the close.
  EXPECT_EQ(Form->gfOrigHdr.ReadType, S16);
}

// The saved copy keeps the original size, but its byte 50 differs, so the edited memory was
// written rather than a copy of the file.
TEST_F(CloseTest, AnsweredYesSavesUnderTheChosenNameThenCloses) {
  OpenModified();
  const std::string other = Dir + "/saved.wav";
  Driver->expectMessage("Data has been Modified !", mrYes);
  Driver->expectSaveDialog(other);
  Form->Close1Click(nullptr);
  ExpectClosed();
  const std::vector<std::uint8_t> saved = kvtest::ReadFile(other);
  ASSERT_EQ(saved.size(), Original.size());
  EXPECT_NE(saved[50], Original[50]);
}

// A Yes followed by a cancelled Save As keeps every sign of the edited file, including the caption
// with its path.
TEST_F(CloseTest, CancellingTheOfferedSaveAsKeepsTheFileOpen) {
  OpenModified();
  Driver->expectMessage("Data has been Modified !", mrYes);
  Driver->expectSaveDialogCancel();
  Form->Close1Click(nullptr);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_TRUE(Form->Undo1->Enabled());
  EXPECT_EQ(Form->Caption(), "Kelvara2 " + Path);
}

// The AutoTrunc click's change reaches the registry only through a CloseQuery that returns true.
// The refused close leaves it at 0, and the later No answer lets the close go through and write 1.
TEST_F(CloseTest, CancellingTheSaveAsOfTheProgramsCloseKeepsItRunning) {
  OpenModified();
  Form->AutoTruncClick(nullptr);
  Driver->expectMessage("Data has been Modified !", mrYes);
  Driver->expectSaveDialogCancel();
  EXPECT_FALSE(Form->CloseQuery());
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(RegReadAutoTrun(), "0");  // the settings are written only by a close that happens

  Driver->expectMessage("Data has been Modified !", mrNo);
  EXPECT_TRUE(Form->CloseQuery());
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(RegReadAutoTrun(), "1");
}

// KvPump runs the queued events after showing and after Exit, so the window's hiding can be seen.
TEST_F(CloseTest, ExitRunsTheSameQuestion) {
  OpenModified();
  Form->Show();
  KvPump();
  Driver->expectMessage("Data has been Modified !", mrNo);
  Form->Exit1Click(nullptr);
  KvPump();
  EXPECT_FALSE(Form->Visible());
}

TEST_F(CloseTest, PlayingOrRecordingHoldsTheCloseBack) {
  OpenModified();
  // The transport's own word decides: while it reads PLAYING the file stays open.
  Form->WavModeTxt1->SetCaption("PLAYING");
  Driver->expectMessage("Playback in progress !\n\rStop playback before closing file");
  Form->Close1Click(nullptr);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  Form->WavModeTxt1->SetCaption("STOPPED");

  // A recording refuses the program's close whatever the answer.
  Form->gfRecording = true;
  Driver->expectMessage("Recording Wave Audio in Progress !", mrYes);
  EXPECT_FALSE(Form->CloseQuery());
  // With the recording flag cleared, the close falls back to the modified question, and No closes
  // the file.
  Form->gfRecording = false;
  Driver->expectMessage("Data has been Modified !", mrNo);
  Form->Close1Click(nullptr);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
}
