// The mixer's output that cannot be had, through the mixer's window: a file not there (missing,
// a link that leads nowhere or to itself) names the file and the system's reason before the
// "File Not Found" screen, in memory and file mode; a full temporary folder names its file and
// "No space left on device" at the start and during Apply Mix and its trial mix, and keeps the
// data; a lane placed while the output's picture is unread shows where it lies.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "LayoutCheck.h"
#include "MixerGuiSupport.h"
#include "ReadFaults.h"
#include "SysUtils.h"

namespace {

// The entries of a folder (names), none when it is empty or missing.
std::vector<std::string> MrEntries(const std::string& Dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Dir, ec)) names.push_back(e.path().filename());
  return names;
}

}  // namespace

// An output that is not there, through "Open an existing file" and as the main window's file
// (removed since it was opened), in memory and file mode: the file and the reason, then the
// screen for a missing file. A folder in its place is there, but cannot be read: its reason,
// then the stream screen. Nothing is left in the temporary folder.
TEST_F(MixerTest, AnOutputThatIsNotThereNamesTheFileAndTheReason) {
  const std::string missing = Dir + "/missing.wav", dangling = Dir + "/dangling.wav",
                    loop = Dir + "/loop.wav";
  const std::string folder = Dir + "/folder.wav";
  ASSERT_EQ(::symlink("nowhere.wav", dangling.c_str()), 0);
  ASSERT_EQ(::symlink("loop.wav", loop.c_str()), 0);
  ForceDirectories(folder);
  const std::string notFound = "File Not Found -> Aborting !";
  struct Row {
    std::string Path, Box, Screen;
    bool MainWindows;  // the main window's file, removed after it was opened
  };
  const Row rows[] = {
      {missing, notFound + "\n\r" + missing + "\n\r" + SysErrorMessage(ENOENT), notFound, false},
      {dangling, notFound + "\n\r" + dangling + "\n\r" + SysErrorMessage(ENOENT), notFound, false},
      {loop, notFound + "\n\r" + loop + "\n\r" + SysErrorMessage(ELOOP), notFound, false},
      {Dir + "/gone.wav", notFound + "\n\r" + Dir + "/gone.wav\n\r" + SysErrorMessage(ENOENT), notFound,
       true},
      {folder, "Cannot open file \"" + folder + "\". " + SysErrorMessage(EISDIR),
       "Stream Creation Error -> Aborting !", false}};
  for (const bool fileMode : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.Path + (fileMode ? " file mode" : " memory mode"));
      MakeForm(fileMode);
      if (r.MainWindows) {
        OpenWav("gone.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 500));
        ASSERT_EQ(::unlink(r.Path.c_str()), 0);
      }
      if (fileMode) Driver->expectMessage("Mixer 'Force File Mode' in effect");
      if (!r.MainWindows) {
        Driver->expectModal<TMixOutDlg>([](ModalHandle& h) { h.close(mrOk); });  // an existing file
        Driver->expectOpenDialog(r.Path);
      }
      Driver->expectMessage(r.Box);
      Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
        auto* m = h.form<TMxrDlg>();
        EXPECT_EQ(h.driver().Messages.back().Text, r.Box);
        EXPECT_EQ(m->LocSTxt1->Caption(), r.Screen);
        KvExpectLayoutFits(m, "the screen for " + r.Screen);
        EXPECT_EQ(KvTitleFault(m), "");  // the whole title shows beside the title bar's buttons
        EXPECT_EQ(m->MxrOutStream, nullptr);
        if (r.MainWindows) h.driver().expectMessage("Open the Last Open File ?", mrNo);
        h.click(m->CancelBtn);
      });
      Form->MixFiles1Click(nullptr);
      Driver->verify();
      EXPECT_TRUE(MrEntries(TmpDir).empty());
      DestroyForm();
    }
  }
}

// The start in file mode with a temporary folder too small for the output's copy, or where no
// folder can be made (out of inodes): the file or folder and the reason, then the stream
// screen; the partial copy and the work folder are gone, the output is as it was.
TEST_F(MixerTest, AFullTemporaryFolderAtTheStartSaysWhichFileAndWhy) {
  for (const bool inodes : {false, true}) {
    SCOPED_TRACE(inodes ? "no inode left" : "no space left");
    KvSmallTmpfs full(TmpDir, inodes ? "64k,nr_inodes=1" : "64k");
    if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    MakeForm(true);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 40000));
    const std::vector<std::uint8_t> original = Bytes(out);
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectMessage(inodes ? "No work folder can be made in " + TmpDir + ": " + SysErrorMessage(ENOSPC)
                                 : "Stream write error\n\r" + TmpDir + "/kv2mixer-");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      if (!inodes) {
        ASSERT_TRUE(m->fWorkDir != nullptr);
        const std::string work = m->fWorkDir->WorkFile(0, out);
        EXPECT_EQ(h.driver().Messages.back().Text,
                  "Stream write error\n\r" + work + "\n\r" + SysErrorMessage(ENOSPC));
        EXPECT_FALSE(FileExists(work));
      }
      EXPECT_EQ(m->LocSTxt1->Caption(), "Stream Creation Error -> Aborting !");
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    EXPECT_TRUE(MrEntries(TmpDir).empty());
    EXPECT_EQ(Bytes(out), original);
    DestroyForm();
  }
}

// Apply Mix in file mode whose sums do not fit the temporary folder: the pass's words, the
// file and "No space left on device"; the output, the lane and its place are as they were,
// and nothing of the pass is left.
TEST_F(MixerTest, AFullTemporaryFolderDuringApplyMixSaysWhichFileAndWhy) {
  // The output's copy (120 KB) and the lane's (40 KB) fit; the sums (240 KB) do not.
  KvSmallTmpfs full(TmpDir, "256k");
  if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  MakeForm(true);
  const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 30000));
  const std::string a = Stereo("a.wav", 10000, 700, 700);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    AddToOutput(h, m, 1);
    const std::vector<std::uint8_t> before = Bytes(m->MxrOutFleNme);
    const std::string text = "Mix stopped: a stream could not be written !!\n\rAborting...\n\r" +
                             m->fWorkDir->File("~tmpOutFile.wav") + "\n\r" + SysErrorMessage(ENOSPC);
    h.driver().expectMessage(text);
    OutMenu(m, m->OutApply1);
    h.driver().verify();
    EXPECT_EQ(h.driver().Messages.back().Text, text);
    EXPECT_FALSE(m->fMixApplied);
    EXPECT_FALSE(m->OKBtn->Enabled());
    EXPECT_EQ(Bytes(m->MxrOutFleNme), before);
    EXPECT_TRUE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->LaneFrames(1), 10000u);
    EXPECT_EQ(m->MxrOutInfo.ChStart[0], 1u);
    EXPECT_FALSE(FileExists(m->fWorkDir->File("~tmpOutFile.wav")));
    // The trial mix of the lane around its place meets the same full folder.
    const std::string trial = "Mix stopped: a stream could not be written !!\n\rAborting...\n\r" +
                              m->fWorkDir->File("~tmpIntFile.wav") + "\n\r" + SysErrorMessage(ENOSPC);
    h.driver().expectMessage(trial);
    OutMenu(m, m->Play2);
    h.driver().verify();
    EXPECT_EQ(h.driver().Messages.back().Text, trial);
    EXPECT_NE(m->Play2->Caption(), "Stop");
    EXPECT_FALSE(FileExists(m->fWorkDir->File("~tmpIntFile.wav")));
  });
  EXPECT_TRUE(MrEntries(TmpDir).empty());
}

// After a Restore Out File whose picture could not be read from its first byte, a 2 s lane
// placed on the 3 s output is drawn over the first two thirds only, and a click places it
// where the user clicked.
TEST_F(MixerTest, ALaneOnAnOutputWhosePictureIsUnreadIsDrawnWhereItLies) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 3 * 44100));
  const std::string a = Stereo("a.wav", 2 * 44100, 900, 900);
  const std::string b = Stereo("b.wav", 20000, 300, 300);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 2, b);
    LaneMenu(m, 2, m->SelectAll1);
    AddToOutput(h, m, 2);
    OutMenu(m, m->OutApply1);
    ASSERT_TRUE(m->fMixApplied);
    {
      KvReadFaultScope fault("/~0out.wav", EIO, 0);
      h.driver().expectMessage("Out File restored, but its picture could not be read:");
      OutMenu(m, m->Restore2);
      h.driver().verify();
    }
    ASSERT_EQ(m->fImgCols[9], 0);
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    AddToOutput(h, m, 1);
    const int w = m->OutPntBx1->Width(), mid = m->OutPntBx1->Height() / 2;
    ASSERT_GT(m->MxrOutInfo.HFactor, 1u);
    const int end = static_cast<int>(2 * 44100 / m->MxrOutInfo.HFactor);
    EXPECT_NEAR(end, w * 2 / 3, 2);
    m->OutPntBx1->Repaint();
    TCanvas* c = m->OutPntBx1->Canvas();
    EXPECT_EQ(c->Pixels(5, mid), clBlue);
    EXPECT_EQ(c->Pixels(end - 2, mid), clBlue);
    EXPECT_EQ(c->Pixels(end + 3, mid), clBlack);
    EXPECT_EQ(c->Pixels(w - 3, mid), clBlack);
    KvSaveShot(m, "mixer_lane_on_unread_output");
    m->OutPntBx1MouseDown(nullptr, mbLeft, {}, w / 4, 5);
    EXPECT_EQ(m->MxrOutInfo.ChStart[0], static_cast<std::uint32_t>(w / 4) * m->MxrOutInfo.HFactor);
  });
}
