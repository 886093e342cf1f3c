// Split in two and merge on the real main window, answered through the test driver.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "MainFormFixture.h"
#include "U_MergeFle.h"
#include "U_SpliFile.h"

using kvtest::WavSpec;

namespace {

kvtest::ParsedWav Parse(const std::string& p) { return kvtest::ReadWavForTest(kvtest::ReadFile(p)); }

// Answers the split dialog with the names (empty: keep the proposed ones) and the choice.
void ExpectSplitDialog(TestDriver& D, const std::string& N1, const std::string& N2, int Item,
                       std::string* Proposed1 = nullptr, bool* GroupEnabled = nullptr) {
  // The handler is queued here and runs later, when the command shows the dialog, so it captures
  // by value; the pointed-to results must still be alive by then, which they are as locals of the
  // calling test.
  D.expectModal<TSplitFileDlg1>([=](ModalHandle& h) {
    auto* f = h.form<TSplitFileDlg1>();
    // Both proposed names are joined with "|" so that one comparison checks the pair, e.g.
    // "…/Song_1.wav|…/Song_2.wav".
    if (Proposed1) *Proposed1 = f->Part1Edit1->Text() + "|" + f->Part2Edit1->Text();
    // This is read before Item is applied, so it reports the dialog's own state: the group is
    // enabled and the first item is already chosen.
    if (GroupEnabled)
      *GroupEnabled = f->SplitTypeRadioGrp1->Enabled() && f->SplitTypeRadioGrp1->ItemIndex() == 0;
    if (!N1.empty()) f->Part1Edit1->SetText(N1);
    if (!N2.empty()) f->Part2Edit1->SetText(N2);
    f->SplitTypeRadioGrp1->SetItemIndex(Item);
    // Only a caller that asks for the proposed names gets a screenshot, so the shot is taken once,
    // by the first test.
    if (Proposed1) KvSaveShot(f, "SplitFileDlg1");
    h.click(f->OKBtn);
  });
}

}  // namespace

// Stereo 16-bit gives 4 bytes per frame. Cursor 883 is byte 3532 of the data, which lies inside
// the second 2352-byte CD sector. The split moves it back to the sector start: 588 frames, or 2352
// bytes. That is 294 frames, or 1176 bytes, earlier, which is what the message reports.
TEST_F(MainFormTest, SplitAtCdSectorPartsConcatenateToTheOriginal) {
  CreateForm();
  const WavSpec spec = WithRamp(WavSpec::Pcm(2, 16), 5000);
  const std::string path = OpenWav("Song.wav", spec);
  // The cursor is set straight on the form, and on purpose not on a sector boundary, so that the
  // command has to move it.
  Form->gfCursorPos = 883;
  std::string proposed;
  bool cdOffered = false;
  ExpectSplitDialog(*Driver, "", "", 0, &proposed, &cdOffered);
  Driver->expectMessage("Cusor Position Moved -1176 Bytes");
  Form->SplitTheFile1Click(nullptr);
  EXPECT_EQ(proposed, Dir + "/Song_1.wav|" + Dir + "/Song_2.wav");
  EXPECT_TRUE(cdOffered);
  // The cursor counts from 1, so 589 is the first frame of part two after part one's 588 frames.
  EXPECT_EQ(Form->gfCursorPos, 589u);
  // The 44-byte canonical header plus 588 frames of 4 bytes.
  EXPECT_EQ(Form->gfFrom, 44u + 588 * 4);
  EXPECT_EQ(Form->PosEdit1->Text(), "589");
  const auto p1 = Parse(Dir + "/Song_1.wav"), p2 = Parse(Dir + "/Song_2.wav");
  ASSERT_TRUE(p1.ok && p2.ok) << p1.error << p2.error;
  EXPECT_EQ(p1.data.size(), 588u * 4);
  // The RIFF size field of the shorter part was rewritten: it plus the 8-byte RIFF header equals
  // the file length.
  EXPECT_EQ(p1.riffSize + 8, kvtest::ReadFile(Dir + "/Song_1.wav").size());
  auto joined = p1.data;
  joined.insert(joined.end(), p2.data.begin(), p2.data.end());
  EXPECT_EQ(kvtest::DescribeByteDiff(joined, spec.data), "");
  // The split writes two new files and leaves the open document unmodified.
  EXPECT_FALSE(Form->gfModified);
}

// A 3-channel 24-bit file has 9 bytes per frame, 100 frames in all. The cursor at 40 puts frames
// 1–39 in part one and 61 frames in part two.
TEST_F(MainFormTest, SplitRefusesEqualNamesAndAsksBeforeReplacing) {
  CreateForm();
  const std::string path = OpenWav("a.wav", WithRamp(WavSpec::Extensible(3, 24), 100));
  Form->gfCursorPos = 40;
  const std::string same = Dir + "/same.wav";
  bool cdOffered = true;
  // The second name spells the same file through "/./", so the duplicate check has to compare the
  // paths as files, not as strings.
  ExpectSplitDialog(*Driver, same, Dir + "/./same.wav", 1, nullptr, &cdOffered);
  Driver->expectMessage("Duplicate Second File Name - Must Be Unique Name!");
  Form->SplitTheFile1Click(nullptr);
  EXPECT_FALSE(cdOffered);  // only the cursor for this layout
  // The refusal comes before anything is written.
  EXPECT_FALSE(std::filesystem::exists(same));

  // The first target may not be the open file itself.
  ExpectSplitDialog(*Driver, path, Dir + "/b.wav", 1);
  Driver->expectMessage("Duplicate First File Name - Must Be Unique Name!");
  Form->SplitTheFile1Click(nullptr);

  kvtest::WriteFile(Dir + "/old.wav", {1, 2, 3});
  ExpectSplitDialog(*Driver, Dir + "/x1.wav", Dir + "/old.wav", 1);
  // Answering No to the overwrite question stops the whole split: the old file keeps its 3 bytes
  // and the first part is not created either.
  Driver->expectMessage("already exists", mrNo);
  Form->SplitTheFile1Click(nullptr);
  EXPECT_EQ(kvtest::ReadFile(Dir + "/old.wav").size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/x1.wav"));

  ExpectSplitDialog(*Driver, Dir + "/x1.wav", Dir + "/old.wav", 1);
  Driver->expectMessage("already exists", mrYes);
  Form->SplitTheFile1Click(nullptr);
  // Part one is the 39 frames before the 1-based cursor, and part two the remaining 61.
  EXPECT_EQ(Parse(Dir + "/x1.wav").data.size(), 39u * 9);
  EXPECT_EQ(Parse(Dir + "/old.wav").data.size(), 61u * 9);

  // With the cursor on frame 1, part one would hold no frames.
  Form->gfCursorPos = 1;
  ExpectSplitDialog(*Driver, Dir + "/y1.wav", Dir + "/y2.wav", 1);
  Driver->expectMessage("Can not split a file into smaller than 1 sample !");
  Form->SplitTheFile1Click(nullptr);
}

// Both targets are checked before either part is written: with the first refused, the second
// file stays as it was, and the message names the step, the file and the reason.
TEST_F(MainFormTest, SplitWithTheFirstTargetRefusedWritesNeither) {
  CreateForm();
  OpenWav("a.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  Form->gfCursorPos = 40;
  // The first target lies in a folder that does not exist, so creating it fails only after the
  // overwrite question for the second target has been answered Yes.
  const std::string second = Dir + "/old.wav", first = Dir + "/no-such-folder/x1.wav";
  kvtest::WriteFile(second, {1, 2, 3});
  ExpectSplitDialog(*Driver, first, second, 1);
  Driver->expectMessage("already exists", mrYes);
  Driver->expectMessage("Creating First File - Aborting !\n\r" + first + "\n\r");
  Form->SplitTheFile1Click(nullptr);
  // After the fixed prefix, the message carries the system's reason for the failure.
  EXPECT_NE(Driver->Messages.back().Text.find("No such file or directory"), std::string::npos)
      << Driver->Messages.back().Text;
  EXPECT_EQ(kvtest::ReadFile(second), (std::vector<std::uint8_t>{1, 2, 3}));
  // rfind with position 0 is a starts-with test: no temporary file with the ".kv2save-" prefix is
  // left in the folder.
  for (const auto& e : std::filesystem::directory_iterator(Dir))
    EXPECT_EQ(e.path().filename().string().rfind(".kv2save-", 0), std::string::npos) << e.path();
}

namespace {

// One answer to the merge dialog, brace-initialised in the order name, transition, overlap.
struct MergeStep {
  std::string name;          // typed into the name entry ("" clears it)
  int transition = 0;        // 0 abrupt, 1 overlap
  std::string overlap = "";  // the overlap entry; empty keeps it
};

void ExpectMergeDialog(TestDriver& D, const MergeStep& S, std::string* SeenName = nullptr) {
  D.expectModal<TMergeFileDlg>([=](ModalHandle& h) {
    auto* f = h.form<TMergeFileDlg>();
    // This is read before the name is overwritten, so it shows what the dialog offered; on the
    // first showing that is empty.
    if (SeenName) *SeenName = f->MergeFleNmeEdit1->Text();
    f->MergeFleNmeEdit1->SetText(S.name);
    f->MergTypeRadGrp1->SetItemIndex(S.transition);
    if (!S.overlap.empty()) f->OvrLapEdit1->SetText(S.overlap);
    h.click(f->OKBtn);
  });
}

}  // namespace

// Each refusal shows its message and brings the dialog back, so the queued handlers answer the
// showings one after another, in the order of the checks.
TEST_F(MainFormTest, MergeChecksInOrderAndAppendsAbruptly) {
  CreateForm();
  const WavSpec a = WithRamp(WavSpec::Pcm(2, 16), 300);
  OpenWav("a.wav", a);
  // b has an odd-sized LIST chunk before "fmt " and another chunk after the data, so the merge has
  // to walk the chunks to find the samples.
  WavSpec b = WavSpec::Pcm(2, 16).SetSamples(kvtest::MakeNoise(200, 2, 16, 5));
  b.chunksBeforeFmt.push_back(kvtest::WavChunk::ListInfo("odd"));
  b.chunksAfterData.push_back(kvtest::WavChunk::ListInfo("trailing"));
  const std::string bp = WriteWav("b.wav", b);
  WavSpec mono = WavSpec::Pcm(1, 16);
  WavSpec fmt60 = WavSpec::Pcm(2, 16);
  fmt60.fmtSize = 60;
  const std::string monoPath = WriteWav("mono.wav", mono), fmt60Path = WriteWav("fmt60.wav", fmt60);

  Driver->expectOpenDialogCancel();  // comes up with the dialog, only the first time
  std::string seen = "x";
  ExpectMergeDialog(*Driver, {"", 0, ""}, &seen);
  Driver->expectMessage("Must Chose a File to Merge !");
  ExpectMergeDialog(*Driver, {Dir + "/none.wav", 0, ""});
  Driver->expectMessage("File Does Not Exist !");
  // Something that exists but is no regular file says what it is, with its name.
  const std::string fifo = Dir + "/pipe.wav", folder = Dir + "/folder.wav";
  // A named pipe, a directory and a symlink that points at itself each exist but are not regular
  // files; each gets its own reason in the message.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder);
  ExpectMergeDialog(*Driver, {fifo, 0, ""});
  Driver->expectMessage("Cannot open file \"" + fifo + "\". Not a regular file");
  ExpectMergeDialog(*Driver, {folder, 0, ""});
  Driver->expectMessage("Cannot open file \"" + folder + "\". Is a directory");
  const std::string loop = Dir + "/loop.wav";
  ASSERT_EQ(symlink("loop.wav", loop.c_str()), 0);
  ExpectMergeDialog(*Driver, {loop, 0, ""});
  Driver->expectMessage("Cannot open file \"" + loop + "\". Too many levels of symbolic links");
  ExpectMergeDialog(*Driver, {fmt60Path, 0, ""});
  Driver->expectMessage("Invalid Merge File Format !");
  ExpectMergeDialog(*Driver, {monoPath, 0, ""});
  Driver->expectMessage("File to Merge NOT the Same Format as Opened File !");
  // The transition is abrupt, yet the overlap entry is still checked.
  ExpectMergeDialog(*Driver, {bp, 0, "abc"});
  Driver->expectMessage("Overlap requires a Numeric Input!");
  std::string overlapShown;
  // This last answer changes nothing: the merge goes ahead on what the dialog still holds, b's
  // name and an abrupt transition, with the overlap entry reset to 44100 after the non-numeric
  // refusal.
  Driver->expectModal<TMergeFileDlg>([&](ModalHandle& h) {
    auto* f = h.form<TMergeFileDlg>();
    overlapShown = f->OvrLapEdit1->Text();
    KvSaveShot(f, "MergeFileDlg");
    h.click(f->OKBtn);
  });
  Form->MergeFiles1Click(nullptr);
  EXPECT_EQ(seen, "");
  EXPECT_EQ(overlapShown, "44100");
  // Abrupt: the other file's data chunk follows byte for byte; its trailing chunk does not.
  const auto* mem = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
  std::vector<std::uint8_t> now(mem, mem + Form->gWrkStream->Size());
  const auto p = kvtest::ReadWavForTest(now);
  ASSERT_TRUE(p.ok) << p.error;
  auto want = a.data;
  want.insert(want.end(), b.data.begin(), b.data.end());
  EXPECT_EQ(kvtest::DescribeByteDiff(p.data, want), "");
  EXPECT_TRUE(Form->gfModified);
  // The header's data size now covers both files: 300 × 4 + 200 × 4 = 2000 bytes.
  EXPECT_EQ(Form->gfOrigHdr.DataSize, want.size());
  // After the merge the cursor is back on frame 1.
  EXPECT_EQ(Form->gfCursorPos, 1u);
}

// Mono 16-bit: 100 samples of 30000 in the open file and 60 samples of 10000 in b.
TEST_F(MainFormTest, MergeOverlapAddsAndLongOverlapIsRefused) {
  CreateForm();
  const WavSpec a = WavSpec::Pcm(1, 16).SetSamples(std::vector<std::int32_t>(100, 30000));
  OpenWav("a.wav", a);
  const std::string bp =
      WriteWav("b.wav", WavSpec::Pcm(1, 16).SetSamples(std::vector<std::int32_t>(60, 10000)));
  // The open dialog that comes up with the merge dialog picks b.
  Driver->expectOpenDialog(bp);
  // 20 is below the 44-frame floor, so it is refused and the entry is reset.
  ExpectMergeDialog(*Driver, {bp, 1, "20"});
  Driver->expectMessage("Overlap Sample Out of Range: 44 - 384000 !");
  Driver->expectModal<TMergeFileDlg>([&](ModalHandle& h) {
    auto* f = h.form<TMergeFileDlg>();
    EXPECT_EQ(f->OvrLapEdit1->Text(), "44100");
    EXPECT_TRUE(f->FadeOutOrigChkBx1->Enabled());
    // 101 frames is more than the open file's 100 frames.
    f->OvrLapEdit1->SetText("101");
    h.click(f->OKBtn);
  });
  Driver->expectMessage("Overlap Longer Than File Data !");
  Driver->expectModal<TMergeFileDlg>([&](ModalHandle& h) {
    auto* f = h.form<TMergeFileDlg>();
    f->OvrLapEdit1->SetText("20");
    h.click(f->SelMSOvrLpRadBtn1);
    EXPECT_EQ(f->OvrLapEdit1->Text(), "0");  // 20 frames at 44,100 Hz: round(0.45)
    KvSaveShot(f, "MergeFileDlgOverlap");
    // Switching back to samples reads the entry as milliseconds: 44 × 44100 / 1000 = 1940.4,
    // giving 1940.
    f->OvrLapEdit1->SetText("44");
    h.click(f->SelSmplOvrLpRadBtn1);
    EXPECT_EQ(f->OvrLapEdit1->Text(), "1940");  // read as milliseconds
    f->OvrLapEdit1->SetText("44");
    h.click(f->OKBtn);
  });
  Form->MergeFiles1Click(nullptr);
  const auto* mem = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
  const auto p = kvtest::ReadWavForTest({mem, mem + Form->gWrkStream->Size()});
  const auto s = p.Samples();
  // The 44 overlapped frames are counted once: 100 + 60 − 44 = 116.
  ASSERT_EQ(s.size(), 100u + 60 - 44);
  // The overlap starts at index 100 − 44 = 56, so index 55 is untouched.
  EXPECT_EQ(s[55], 30000);
  EXPECT_EQ(s[56], 32767);  // the plain clamped sum, no fades
  EXPECT_EQ(s[99], 32767);
  // Index 100 is b's sample 44, the first one past the overlap, and it is copied as it is.
  EXPECT_EQ(s[100], 10000);
}

TEST_F(MainFormTest, SplitBrowseButtonsTakeTheChosenNameOnly) {
  CreateForm();
  OpenWav("c.wav", WithRamp(WavSpec::Pcm(1, 8), 100));
  std::string first, second;
  Driver->expectModal<TSplitFileDlg1>([&](ModalHandle& h) {
    auto* f = h.form<TSplitFileDlg1>();
    // The first browse is answered with a name without an extension, and ".wav" is added. The
    // second browse is cancelled, so part two keeps its proposed name.
    h.click(f->ChgPrt1NmeBtn1);
    h.click(f->ChgPrt2NmeBtn1);
    first = f->Part1Edit1->Text();
    second = f->Part2Edit1->Text();
    h.click(f->CancelBtn);
  });
  Driver->expectSaveDialog(Dir + "/picked");
  Driver->expectSaveDialogCancel();
  Form->SplitTheFile1Click(nullptr);
  EXPECT_EQ(first, Dir + "/picked.wav");
  EXPECT_EQ(second, Dir + "/c_2.wav");
  // Dialog 0 is the fixture's open; dialog 1 is the first save dialog.
  EXPECT_EQ(Driver->FileDialogs[1].FileName, Dir + "/c_1.wav");  // the name typed so far
  // Cancelling the split dialog writes nothing, even after a name was picked.
  EXPECT_FALSE(std::filesystem::exists(Dir + "/picked.wav"));
}
