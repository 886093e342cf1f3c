// The drive's own play, the drive test and the rip-and-play test (under the manual audio
// clock, what was played read back from the null device's capture file).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RipTestSupport.h"
#include "WinShell.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST_F(RipTest, PlaysATrackOnTheDrive) {
  UseDisc({5, 100});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0, 1});
    h.click(d->PlayStopBtn1);
    EXPECT_EQ(d->PlayStopBtn1->Caption(), "Stop");
    EXPECT_FALSE(d->RipTkBtn1->Enabled());
    EXPECT_FALSE(d->CancelBtn->Enabled());
    EXPECT_TRUE(RipUnit.CDPlayActive);
    // A track shorter than 10 sectors plays as 11 and keeps its extended end.
    EXPECT_EQ(RipUnit.TrackTbl[0].EndSctr, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the drive ends that play itself
    SelectTracks(d, {1});
    h.click(d->PlayStopBtn1);  // starts the selected track again
    h.click(d->PlayStopBtn1);  // and stops it
    EXPECT_EQ(d->PlayStopBtn1->Caption(), "Play");
    EXPECT_TRUE(d->RipTkBtn1->Enabled());
    EXPECT_FALSE(RipUnit.CDPlayActive);
    SelectTracks(d, {});
    h.click(d->PlayStopBtn1);
  });
  Driver->expectMessage("Only first selected track will be played !!");
  Driver->expectMessage("Please select one Audio track");
  Form->Rip1Click(nullptr);
}

TEST_F(RipTest, DriveTestWritesThirtySecondsAndReportsTheSpeed) {
  UseDisc({2300});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->SetBtn1);
    Clock.Script = {1000, 8000};  // 7 s
    h.click(d->TstBtn1);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
    EXPECT_FALSE(RipUnit.Rip.RipBusy);
    Clock.Script = {5000, 5400};  // under a second counts as one
    h.click(d->TstBtn1);
  });
  Driver->expectMessage("Attempt to rip 30 seconds of audio to file DrvTst.wav ??", mrYes);
  Driver->expectMessage("7 secs. elapsed ripping 30 secs. of audio:\n\r\n\rRip Speed = 4x");
  Driver->expectMessage("Attempt to rip and play as digital stream ??", mrNo);
  Driver->expectMessage("Attempt to rip 30 seconds", mrYes);
  Driver->expectMessage("1 secs. elapsed ripping 30 secs. of audio:\n\r\n\rRip Speed = 30x");
  Driver->expectMessage("Attempt to rip and play", mrNo);
  Form->Rip1Click(nullptr);
  const Bytes file = kvtest::ReadFile(Dir + "/DrvTst.wav");
  ASSERT_EQ(file.size(), 5292044u);
  const kvtest::ParsedWav w = kvtest::ReadWavForTest(file);
  EXPECT_EQ(w.dataSizeField, 5292000u);
  EXPECT_EQ(w.riffSize, 5292036u);
  EXPECT_EQ(w.data, Bytes(Tracks[0].begin(), Tracks[0].begin() + 5292000));
}

class RipPlayTest : public RipTest {
 protected:
  void SetUp() override {
    RipTest::SetUp();
    Capture = Dir + "/cap.wav";
    setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
  }
  // Starts the play test from the settings page and lets the clock run until it ends.
  static void PlayTest(ModalHandle& h, TRipperDlg* d, int Ms) {
    h.click(d->TstBtn1);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::PlayTest);
    EXPECT_TRUE(d->RipPlayActive());
    KvAdvanceSettled(Ms);
  }
  Bytes Played() const { return kvtest::ReadWavForTest(kvtest::ReadFile(Capture)).data; }
  std::string Capture;
};

TEST_F(RipPlayTest, PlaysTheTrackTwiceOnOneOutput) {
  UseDisc({60});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->SetBtn1);
    PlayTest(h, d, 1500);
    KvSaveShot(d, "ripper_settings_after_play");
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
    EXPECT_FALSE(d->RipPlayActive());
    EXPECT_FALSE(RipUnit.Rip.RipBusy);
    h.click(d->TstBtn1);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::PlayTest);
    KvSaveShot(d, "ripper_playtest");
    KvAdvanceSettled(1500);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
  });
  for (int i = 0; i < 2; ++i) {
    Driver->expectMessage("Attempt to rip 30 seconds", mrNo);
    Driver->expectMessage("Attempt to rip and play", mrYes);
  }
  Form->Rip1Click(nullptr);
  Bytes twice = Tracks[0];
  twice.insert(twice.end(), Tracks[0].begin(), Tracks[0].end());
  EXPECT_EQ(Played(), twice);
}

TEST_F(RipPlayTest, EscEndsAtTheNextBufferAndQueuedOnesPlayOut) {
  UseDisc({400});
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->SetBtn1);
    KvTestPressEscape();  // an Esc from before the test does not stop it
    PlayTest(h, d, 100);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::PlayTest);
    KvTestPressEscape();
    KvAdvanceSettled(3000);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
    EXPECT_FALSE(RipUnit.Rip.RipBusy);
  });
  Driver->expectMessage("Attempt to rip 30 seconds", mrNo);
  Driver->expectMessage("Attempt to rip and play", mrYes);
  Form->Rip1Click(nullptr);
  const Bytes played = Played();
  // Four blocks were at the device when Esc came: 26 + 3 x 19 sectors, then nothing more.
  ASSERT_EQ(played.size(), (26u + 3 * 19) * kvtest::kCdSectorBytes);
  EXPECT_EQ(played, Bytes(Tracks[0].begin(), Tracks[0].begin() + static_cast<long>(played.size())));
}

TEST_F(RipPlayTest, FailedBlocksAreSkipped) {
  UseDisc({120}, "fail=30!");
  ExpectDialog([&](ModalHandle& h, TRipperDlg* d) {
    SelectTracks(d, {0});
    h.click(d->SetBtn1);
    PlayTest(h, d, 3000);
    EXPECT_EQ(d->Page(), TRipperDlg::TPage::Settings);
  });
  Driver->expectMessage("Attempt to rip 30 seconds", mrNo);
  Driver->expectMessage("Attempt to rip and play", mrYes);
  Form->Rip1Click(nullptr);
  const std::size_t s = kvtest::kCdSectorBytes;
  Bytes want(Tracks[0].begin(), Tracks[0].begin() + 26 * s);  // the read at 19 fails, then no overlap at 38
  want.insert(want.end(), Tracks[0].begin() + 64 * s, Tracks[0].end() - s);  // as a rip's end (two failed)
  const Bytes played = Played();
  EXPECT_EQ(kvtest::DescribeByteDiff(played.data(), played.size(), want.data(), want.size()), "");
}

}  // namespace
