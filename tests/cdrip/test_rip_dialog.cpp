// "Rip CD to WAV" through the launcher with the virtual drive: the track list, ripping byte
// for byte (defaults, jitter, failing sectors), eject and load, no drive, no library, bad
// stored values, settings that could not progress, and a command that never completes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "RipTestSupport.h"
#include "WinKernel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

kvtest::ParsedWav ReadBack(const std::string& Path) { return kvtest::ReadWavForTest(kvtest::ReadFile(Path)); }

TEST_F(RipTest, RipsSelectedTracksByteForByte) {
  UseDisc({200, 75, 60});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    EXPECT_EQ(d->Caption(), "CDA Track Ripping Dialog");
    ASSERT_EQ(d->CDLstBx1->Count(), 1);
    EXPECT_EQ(d->CDLstBx1->Items()->Strings(0), "VIRTUAL MMC DRIVE 0     ");
    ASSERT_EQ(d->TrkLstBx1->Count(), 3);
    EXPECT_EQ(d->TrkLstBx1->Items()->Strings(0), "TRACK01        00:02.65     Audio");
    EXPECT_EQ(d->TmeSTxt1->Caption(), "0:2");
    EXPECT_EQ(d->Height(), 333);
    EXPECT_EQ(d->Width(), 321);
    KvSaveShot(d, "ripper_tracks");
    SelectTracks(d, {0, 2});
    h.click(d->RipTkBtn1);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Tracks);
    EXPECT_EQ(d->Caption(), "CDA Track Ripping Dialog");
    EXPECT_EQ(d->RipErrSTxt1->Caption(), "0");
    d->ShowPage(TRipperDlg::TPage::Progress);  // as it stood at the end of the rip
    EXPECT_EQ(d->Height(), 133);
    EXPECT_FALSE(d->BorderIcons().Contains(biSystemMenu));  // no close button while it works
    KvSaveShot(d, "ripper_progress");
    d->ShowPage(TRipperDlg::TPage::Tracks);
  });
  Driver->expectSaveDialog(Dir + "/one.wav");
  Driver->expectSaveDialog(Dir + "/three.wav");
  Form->Rip1Click(nullptr);
  EXPECT_TRUE(Form->Visible());
  EXPECT_TRUE(Form->Enabled());
  ASSERT_EQ(Driver->FileDialogs.size(), 2u);
  EXPECT_EQ(Driver->FileDialogs[0].Filter, "WAV Audio File (*.wav)|*.wav");
  EXPECT_EQ(Driver->FileDialogs[0].DefaultExt, "wav");
  EXPECT_EQ(Driver->FileDialogs[1].InitialDir, Dir);
  for (const auto& [path, track] :
       {std::pair<std::string, int>{Dir + "/one.wav", 0}, {Dir + "/three.wav", 2}}) {
    const kvtest::ParsedWav w = ReadBack(path);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 44100u);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.dataSizeField, Tracks[static_cast<std::size_t>(track)].size());  // rewritten: one sector more
    EXPECT_EQ(w.riffSize, w.dataSizeField + 36);
    EXPECT_EQ(w.data, Tracks[static_cast<std::size_t>(track)]) << path;
  }
  // Closing wrote the active drive.
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(kCdRomDataKey, false));
  EXPECT_EQ(reg.ReadString("ActCD"), "0");
}

TEST_F(RipTest, JitterAndFailingSectors) {
  // Start errors up to 7,052 bytes either way (at most half the overlap between two reads);
  // the first read of the range starts at the track and is exact.
  UseDisc({200}, "jitter=7052");
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->RipTkBtn1);
    // A sector that never reads: its block and the next are bit errors, left out.
    ASSERT_TRUE(AspiSetVirtualFaults(0, "fail=150!"));
    h.click(d->RipTkBtn1);
    EXPECT_EQ(d->RipErrSTxt1->Caption(), "2");
  });
  Driver->expectSaveDialog(Dir + "/jitter.wav");
  Driver->expectSaveDialog(Dir + "/fail.wav");
  Form->Rip1Click(nullptr);
  const Bytes jit = ReadBack(Dir + "/jitter.wav").data;
  EXPECT_EQ(kvtest::DescribeByteDiff(jit.data(), jit.size(), Tracks[0].data(), Tracks[0].size()), "");
  const kvtest::ParsedWav w = ReadBack(Dir + "/fail.wav");
  ASSERT_TRUE(w.ok) << w.error;
  const std::size_t s = kvtest::kCdSectorBytes;
  // Blocks 140..158 and 159..177 are left out; each failed match counts half a sector more
  // against the range than it held, so the range ends a sector early.
  Bytes want(Tracks[0].begin(), Tracks[0].begin() + 140 * s);
  want.insert(want.end(), Tracks[0].begin() + 178 * s, Tracks[0].end() - s);
  EXPECT_EQ(w.dataSizeField, want.size());
  EXPECT_EQ(kvtest::DescribeByteDiff(w.data.data(), w.data.size(), want.data(), want.size()), "");
}

// What the progress page shows whenever a Save As comes up, the driver answering it.
class ProgressAtSaveAs : public KvDriverInFront {
 public:
  struct Shown {
    String Caption, Percent, Errors;
    int Bar;
    bool OnProgressPage;
  };
  ProgressAtSaveAs(TestDriver& Driver, TRipperDlg* Dlg) : KvDriverInFront(Driver), FDlg(Dlg) {}
  bool FileDialog(TFileDialogRequest& Request) override {
    Seen.push_back({FDlg->Caption(), FDlg->RipPrgSTxt1->Caption(), FDlg->RipErrSTxt1->Caption(),
                    FDlg->RipPrgBr1->Position(), FDlg->Page() == TRipperDlg::TPage::Progress});
    return Driver().FileDialog(Request);
  }
  std::vector<Shown> Seen;

 private:
  TRipperDlg* FDlg;
};

// A rip after a rip, and the second track of one rip: the wait page starts at 0 %, no bit errors
// and an empty bar while the track's Save As is open, never with the last rip's end.
TEST_F(RipTest, EachRipsSaveAsShowsTheProgressPageAtZero) {
  UseDisc({200, 75}, "fail=150!");  // the first track's rip ends with bit errors
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    ProgressAtSaveAs spy(h.driver(), d);
    SelectTracks(d, {0});
    h.click(d->RipTkBtn1);
    // As the first rip left the page (its failed blocks keep it short of 100 %).
    EXPECT_EQ(d->RipPrgSTxt1->Caption(), "99%");
    EXPECT_EQ(d->RipPrgBr1->Position(), 99);
    EXPECT_EQ(d->RipErrSTxt1->Caption(), "2");
    ASSERT_TRUE(AspiSetVirtualFaults(0, ""));
    SelectTracks(d, {0, 1});
    h.click(d->RipTkBtn1);
    const String tracks[] = {"1", "1", "2"};
    ASSERT_EQ(spy.Seen.size(), 3u);
    for (std::size_t i = 0; i < spy.Seen.size(); ++i) {
      SCOPED_TRACE(i);
      const ProgressAtSaveAs::Shown& s = spy.Seen[i];
      EXPECT_EQ(s.Caption, "Ripping Track " + tracks[i] + "... Please Wait");
      EXPECT_TRUE(s.OnProgressPage);
      EXPECT_EQ(s.Percent, "0 %");
      EXPECT_EQ(s.Errors, "0");
      EXPECT_EQ(s.Bar, 0);
    }
  });
  for (const char* name : {"/first.wav", "/again.wav", "/second.wav"}) Driver->expectSaveDialog(Dir + name);
  Form->Rip1Click(nullptr);
  EXPECT_EQ(ReadBack(Dir + "/second.wav").data, Tracks[1]);
}

TEST_F(RipTest, EjectAndLoadRefreshTheList) {
  UseDisc({100, 50});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->OpnClsBtn1);  // eject
    EXPECT_EQ(d->TrkLstBx1->Count(), 0);
    h.pump();
    EXPECT_EQ(d->TrkLstBx1->Count(), 0);
    EXPECT_EQ(d->TmeSTxt1->Caption(), "00:00");
    h.click(d->OpnClsBtn1);  // load
    h.pump();
    EXPECT_EQ(d->TrkLstBx1->Count(), 2);
    EXPECT_EQ(d->TmeSTxt1->Caption(), "0:1");
  });
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, ADriveNotReadyRipsNothing) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->OpnClsBtn1);
    h.pump();
    h.click(d->RipTkBtn1);
    h.click(d->PlayStopBtn1);
  });
  Driver->expectMessage("Drive NOT Ready or Disc NOT Inserted !!");
  Driver->expectMessage("Drive NOT Ready or Disc NOT Inserted !!");
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, NoDriveGivesTheMessageAndNoDialog) {
  const std::string empty = KvMakeTempSubdir("nosys");
  setenv("ASPI_SYSFS_ROOT", empty.c_str(), 1);
  kvtest::UseVirtualDisc("");
  Driver->expectMessage("page 0x2A read error");
  Driver->expectMessage("No CDRom drives or none supporting CD-Digital Audio Extraction were found !!!");
  Form->Rip1Click(nullptr);
}

// A stored drive value or active drive that is not a number, or of another kind, counts as
// absent: a new drive's value; the dialog opens, and storing the entry writes good values.
TEST_F(RipTest, BadStoredDriveValuesCountAsAbsent) {
  UseDisc({100});
  ExpectDialog([](ModalHandle&, TRipperDlg*) {});
  Form->Rip1Click(nullptr);  // detects and stores the table
  SetRegString(CdRomSubKey(0), "RS", "x");
  SetRegString(CdRomSubKey(0), "Jttr", "yes");
  SetRegString(kCdRomDataKey, "ActCD", "zz");
  ExpectDialog([](ModalHandle& h, TRipperDlg* d) {
    h.click(d->SetBtn1);
    EXPECT_EQ(d->RdSctEdit1->Text(), "26");
    EXPECT_TRUE(d->JtrChkBx1->Checked());
    h.click(d->OKBtn);
  });
  Form->Rip1Click(nullptr);
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(CdRomSubKey(0), false));
  EXPECT_EQ(reg.ReadString("RS"), "26");
  EXPECT_EQ(reg.ReadInteger("Jttr"), 1);
  ASSERT_TRUE(reg.OpenKey(kCdRomDataKey, false));
  EXPECT_EQ(reg.ReadString("ActCD"), "0");
}

TEST_F(RipTest, MissingLibraryGivesItsMessage) {
  UseDisc({100});
  UnregisterBuiltinModule("WNASPI32.DLL");
  Driver->expectMessage("Failure to find/load WNASPI32.DLL !");
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, SettingsWithoutProgressAreRefused) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    h.click(d->SetBtn1);
    d->RdSctEdit1->SetText("7");  // not above the overlap with jitter correction on
    h.click(d->ApplyBtn1);
    h.click(d->CnclBtn2);
    SelectTracks(d, {0});
    h.click(d->RipTkBtn1);
    EXPECT_FALSE(RipUnit.Rip.RipBusy);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Tracks);
  });
  Driver->expectMessage("Sectors per read must be 1 or more");
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, UncreatableFileStopsTheRip) {
  UseDisc({100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->RipTkBtn1);
    EXPECT_FALSE(RipUnit.Rip.RipBusy);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Tracks);
  });
  Driver->expectSaveDialog(Dir + "/no/such/folder/x.wav");
  Driver->expectMessage("Can NOT create file");
  Form->Rip1Click(nullptr);
}

// A write the system stops half-way (as a full disk does) names the file and the reason, and
// leaves no file behind.
TEST_F(RipTest, AFailedWriteNamesTheFileAndTheReason) {
  UseDisc({100});
  const std::string target = Dir + "/full.wav";
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 65536;  // the track is 235,200 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    h.click(d->RipTkBtn1);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
  });
  Driver->expectSaveDialog(target);
  Driver->expectMessage("Wav File Write Error - Aborting\n\r" + target + "\n\rFile too large");
  Form->Rip1Click(nullptr);
  EXPECT_FALSE(FileExists(target));
}

// The transport waits 10 seconds for a command, then aborts it; the dialog goes on.
TEST_F(RipTest, CommandThatNeverCompletesTimesOut) {
  UseDisc({100}, "hang=43");
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    EXPECT_EQ(d->TrkLstBx1->Count(), 0);
    EXPECT_EQ(d->TmeSTxt1->Caption(), "00:00");
    EXPECT_EQ(d->fR2LastASPIError, SS_ABORTED);
    ASSERT_TRUE(AspiSetVirtualFaults(0, ""));
    h.click(d->ReFrshBtn1);
    EXPECT_EQ(d->TrkLstBx1->Count(), 1);
  });
  Form->Rip1Click(nullptr);
}

}  // namespace
