// The track split on the real main window: 1,000 Hz fixtures, segments offered through the
// save dialog, a cancelled save still counted.
#include <filesystem>

#include "MainFormFixture.h"
#include "U_SplitTrack.h"

using kvtest::WavSpec;

namespace {

// Expands (value, frames) pairs into interleaved samples. Each value is repeated frames × ch
// times, so every channel carries the same value.
std::vector<std::int32_t> Runs(std::initializer_list<std::pair<std::int32_t, std::size_t>> runs,
                               unsigned ch) {
  std::vector<std::int32_t> v;
  for (const auto& [value, n] : runs)
    for (std::size_t i = 0; i < n * ch; ++i) v.push_back(value);
  return v;
}

// The time unit is set before the values are typed, because changing the unit rewrites the length
// entry (see the presets test); this way the typed Length is the one that stands.
void ExpectTrackDialog(TestDriver& D, const std::string& Threshold, const std::string& Length, int TimeItem,
                       std::string* SeenThreshold = nullptr) {
  D.expectModal<TSplitTrakDlg>([=](ModalHandle& h) {
    auto* f = h.form<TSplitTrakDlg>();
    if (SeenThreshold) *SeenThreshold = f->SilThValEdit->Text();
    f->SilTimeRGrp->SetItemIndex(TimeItem);
    f->SilThValEdit->SetText(Threshold);
    f->SilTimeEdit->SetText(Length);
    h.click(f->OKBtn);
  });
}

}  // namespace

// At 1000 Hz the runs give 10 + 5 + 10 + 5 + 2000 = 2030 frames.
TEST_F(MainFormTest, TrackSplitOffersEachSegmentAndCountsACancelledOne) {
  CreateForm();
  // Two cut silences of 5 frames, then sound: three segments.
  const WavSpec spec =
      WavSpec::Pcm(2, 16, 1000).SetSamples(Runs({{1000, 10}, {0, 5}, {1000, 10}, {0, 5}, {1000, 2000}}, 2));
  const std::string path = OpenWav("Side A.wav", spec);  // closed by the command
  Driver->expectOpenDialog(path);
  std::string shown;
  // Each refusal brings the dialog back for the next queued answer.
  ExpectTrackDialog(*Driver, "x", "3", 1, &shown);
  Driver->expectMessage("Numeric Input for Silence Required !");
  // The range message depends on the unit: item 0 says "Length", item 1 says "Silence Length".
  ExpectTrackDialog(*Driver, "10", "10001", 0);
  Driver->expectMessage("Length Out of Range! (1 - 10000)");
  ExpectTrackDialog(*Driver, "10", "10001", 1);
  Driver->expectMessage("Silence Length Out of Range! (1 - 10000)");
  ExpectTrackDialog(*Driver, "10", "3", 1);
  // One save dialog appears per segment. The middle one is cancelled, yet it is still counted as a
  // segment, and the third one is offered as _Split_2.
  Driver->expectSaveDialog(Dir + "/t0.wav");
  Driver->expectSaveDialogCancel();
  Driver->expectSaveDialog(Dir + "/t2.wav");
  Form->SplitTracks1Click(nullptr);
  EXPECT_EQ(shown, "200");
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  ASSERT_EQ(Driver->FileDialogs.size(), 5u);  // the fixture's open, the command's open, three saves
  EXPECT_EQ(Driver->FileDialogs[2].FileName, Dir + "/Side A_Split_0.wav");
  EXPECT_EQ(Driver->FileDialogs[3].FileName, Dir + "/Side A_Split_1.wav");
  EXPECT_EQ(Driver->FileDialogs[4].FileName, Dir + "/Side A_Split_2.wav");
  const auto t0 = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/t0.wav"));
  const auto t2 = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/t2.wav"));
  ASSERT_TRUE(t0.ok && t2.ok);
  // The first silence covers frames 10–14. With 3 silent frames required, the cut falls on frame
  // 12, which ends segment 0, so it holds 13 frames.
  EXPECT_TRUE(kvtest::SameBytes(t0.data, 0, spec.data, 0, 13 * 4));
  EXPECT_EQ(t0.data.size(), 13u * 4);           // frames 0..12: the cut frame ends it
  // The second silence starts at frame 25, so its cut is frame 27, and the last segment runs 2030
  // − 27 frames.
  EXPECT_EQ(t2.data.size(), (2030u - 27) * 4);  // from the second cut to the end
  EXPECT_TRUE(kvtest::SameBytes(t2.data, 0, spec.data, 27 * 4, t2.data.size()));
  // With the file closed by the command, the status panels are cleared.
  EXPECT_EQ(Panel(1), "0 smpl");
  EXPECT_EQ(Panel(8), " Dur: 00:00.00");
}

TEST_F(MainFormTest, TrackSplitWithoutSilenceAndRefusals) {
  CreateForm();
  // The only silence runs to the end of the file, with no sound after it.
  const std::string ends =
      WriteWav("ends.wav", WavSpec::Extensible(2, 24, 0, 1000).SetSamples(Runs({{5000, 10}, {0, 40}}, 2)));
  Driver->expectOpenDialog(ends);
  std::string shown;
  ExpectTrackDialog(*Driver, "100", "3", 1, &shown);
  Driver->expectMessage("No more Silence Found - nothing to do!");
  Form->SplitTracks1Click(nullptr);
  // The preset threshold depends on the format: 200 for the 16-bit file above, 50000 for this
  // 24-bit one.
  EXPECT_EQ(shown, "50000");

  const std::string txt = Dir + "/notes.txt";
  kvtest::WriteFile(txt, {1});
  Driver->expectOpenDialog(txt);
  // A one-byte text file is refused before the dialog comes up.
  Driver->expectMessage("File Must be a valid WAV File (*.wav)....");
  Form->SplitTracks1Click(nullptr);

  // Cancelling the command's open dialog ends it with no message.
  Driver->expectOpenDialogCancel();
  Form->SplitTracks1Click(nullptr);
}

TEST_F(MainFormTest, TrackDialogPresetsAndUnitSwitch) {
  CreateForm();
  const std::string p = WriteWav("p.wav", WavSpec::Pcm(1, 16, 44100).SetSamples(Runs({{1000, 100}}, 1)));
  Driver->expectOpenDialog(p);
  Driver->expectModal<TSplitTrakDlg>([](ModalHandle& h) {
    auto* f = h.form<TSplitTrakDlg>();
    // Switching to samples fills in the sample rate, 44100 frames, which is one second.
    f->SilTimeRGrp->SetItemIndex(1);
    EXPECT_EQ(f->SilTimeEdit->Text(), "44100");
    EXPECT_EQ(f->STxt1->Caption(), "samples.");
    f->SilTimeEdit->SetText("1x");
    f->SilTimeRGrp->SetItemIndex(0);
    EXPECT_EQ(f->SilTimeEdit->Text(), "1x");  // left as typed
    // Preset 2 fills in both values and locks the threshold entry.
    f->SilPrstRGrp->SetItemIndex(2);
    EXPECT_EQ(f->SilThValEdit->Text(), "10");
    EXPECT_EQ(f->SilTimeEdit->Text(), "500");
    EXPECT_FALSE(f->SilThValPnl->Enabled());
    f->SilPrstRGrp->SetItemIndex(0);
    EXPECT_EQ(f->SilThValEdit->Text(), "200");
    EXPECT_TRUE(f->SilTimePnl->Enabled());
    KvSaveShot(f, "SplitTrakDlg");
    h.click(f->CancelBtn);
  });
  Form->SplitTracks1Click(nullptr);
}

TEST_F(MainFormTest, TrackSplitStopsPlaybackAndEndsWhenTheFileStaysOpen) {
  CreateForm();
  OpenWav("a.wav", WithRamp(WavSpec::Pcm(2, 16), 44100));
  const TWavFileHdr before = Form->gfOrigHdr;
  // A Save As cancelled from the close's question leaves the file open: nothing is chosen.
  Form->gfModified = true;
  Driver->expectMessage("Data has been Modified", mrYes);
  Driver->expectSaveDialogCancel();
  Form->SplitTracks1Click(nullptr);
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfOrigHdr.DataSize, before.DataSize);

  // Playing: stopped first, so the file closes.
  Form->gfModified = false;
  // Playback is started through the button and given time to settle; the assertion message prints
  // the button's state if it did not start.
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(100);
  ASSERT_EQ(Form->WavModeTxt1->Caption(), "PLAYING") << Form->PlaySpeedButton1->Enabled();
  // The file was closed once playback had stopped, so only the open dialog follows.
  Driver->expectOpenDialogCancel();
  Form->SplitTracks1Click(nullptr);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_NE(Form->WavModeTxt1->Caption(), "PLAYING");
}
