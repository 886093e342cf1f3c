// Cut, copy, paste, delete, clear and undo on the real main window: bytes moved, the paste
// dialog's states, the refusals of the failure table and undo with the saved file present,
// rewritten, missing, unreadable and during playback.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "EditCommand.h"
#include "EditTestSupport.h"
#include "ReadFaults.h"
#include "U_Paste.h"
#include "WinKernel.h"

using kvtest::WavSpec;

namespace {

// A clipboard stream that takes only half of what is written to it.
class TShortStream : public TMemoryStream {
 public:
  Int64 Write(const void* Buffer, Int64 Count) override { return TMemoryStream::Write(Buffer, Count / 2); }
};

void AnswerPaste(TestDriver& D, int Method, int Src = -1, int Out = -1) {
  D.expectModal<TPasteDlg1>([=](ModalHandle& h) {
    auto* d = h.form<TPasteDlg1>();
    if (Method >= 0) d->InsOvrRadGrp1->SetItemIndex(Method);
    if (Src >= 0) d->SrcRadGrp1->SetItemIndex(Src);
    if (Out >= 0) d->OutRadGrp1->SetItemIndex(Out);
    h.click(d->OKBtn);
  });
}

}  // namespace

using ClipTest = EditTest;

// Stereo 16-bit frames take 4 bytes, so the 100-frame ramp has 400 data bytes. Cutting 20 frames
// from frame 11 removes 80 bytes from both the stream and the header's data size. Pasting the
// clipboard back with Insert at frame 11 must then rebuild the opened file byte for byte.
TEST_F(ClipTest, CutThenPasteInsertRestoresTheBytes) {
  const auto file = Open("a.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  Select(11, 20);
  // Edit command 1 cuts. Its success also enables Paste, marks the file modified and shows it in
  // panel 0.
  EXPECT_TRUE(Form->EditWaveData(1));
  ExpectReset();
  EXPECT_EQ(Form->gWrkStream->Size(), static_cast<Int64>(file.size() - 80));
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 400u - 80u);
  EXPECT_TRUE(Form->gfClipBoardValid);
  EXPECT_TRUE(Form->Paste1->Enabled());
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");
  // A length of zero leaves only a cursor, so the paste lands in front of frame 11, where the cut
  // range started.
  Select(11, 0);
  AnswerPaste(*Driver, 1);
  EXPECT_TRUE(Form->EditWaveData(3));
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  EXPECT_TRUE(Form->gfClipBoardValid);  // kept for another paste
}

// Frames 1..10 are cut, inserted at frame 51 and saved. Another change then gives Undo something
// to discard, and Undo must restore the saved (moved) bytes rather than the bytes first opened.
TEST_F(ClipTest, MovedRangeIsSavedAndUndoReloadsTheSavedBytes) {
  Open("m.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  const auto before = Work();
  Select(1, 10);
  KvClickMenu(Form->Cut1);
  // After the cut, frame 51 holds what was frame 61, so the insert puts the 40 moved bytes after
  // the 200 bytes of old frames 11..60.
  Select(51, 0);
  AnswerPaste(*Driver, 1);
  KvClickMenu(Form->Paste1);
  const auto moved = Work();
  // Frames 1..10 now follow the 50 frames that were 11..60.
  EXPECT_TRUE(kvtest::SameBytes(moved, 44 + 200, before, 44, 40));
  EXPECT_TRUE(kvtest::SameBytes(moved, 44, before, 44 + 40, 200));
  Form->Save1Click(nullptr);
  EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(Path), moved), "");
  // Deleting one frame marks the file modified again, which is what enables Undo here.
  Select(1, 0);
  Driver->expectMessage("Delete Sample - Are You Sure ?", mrYes);
  KvClickMenu(Form->Delete1);
  ASSERT_TRUE(Form->Undo1->Enabled());
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  KvClickMenu(Form->Undo1);
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), moved), "");
  EXPECT_FALSE(Form->gfModified);
  EXPECT_FALSE(Form->Undo1->Enabled());
  EXPECT_TRUE(Form->Paste1->Enabled());  // the clipboard is still valid
}

// With 10 stereo 16-bit frames, the cursor on frame 10 and no selection, delete removes the last 4
// bytes and must rewrite both size fields of the header.
TEST_F(ClipTest, DeleteWithoutSelectionRemovesTheCursorFrameUpToTheLast) {
  const auto file = Open("d.wav", WithRamp(WavSpec::Pcm(2, 16), 10));
  Select(10, 0);
  Driver->expectMessage("Delete Sample - Are You Sure ?", mrYes);
  EXPECT_TRUE(Form->EditWaveData(4));
  // Plain truncation is expected to differ, which shows the header fields were changed and not
  // only the tail cut off.
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), std::vector<std::uint8_t>(file.begin(), file.end() - 4)).empty(),
            false);  // sizes patched
  auto want = std::vector<std::uint8_t>(file.begin(), file.end() - 4);
  // The size at offset 4 counts everything after its 8-byte preamble, and the size at offset 40
  // counts everything after the 44-byte header. From an 84-byte file less 4 bytes, that gives 72
  // and 36.
  kvtest::PutLe32(want, 4, static_cast<std::uint32_t>(want.size() - 8));
  kvtest::PutLe32(want, 40, static_cast<std::uint32_t>(want.size() - 44));
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), want), "");
  ExpectReset();
  // All frames: a header-only file.
  Select(1, 9);
  Driver->expectMessage("Delete Sample - Are You Sure ?", mrYes);
  EXPECT_TRUE(Form->EditWaveData(4));
  EXPECT_EQ(Form->gWrkStream->Size(), 44);
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 0u);
  // Not confirmed: nothing happens, not even the reset.
  Driver->expectMessage("Delete Sample - Are You Sure ?", mrNo);
  EXPECT_FALSE(Form->EditWaveData(4));
}

TEST_F(ClipTest, RefusalsLeaveTheStreamAndReset) {
  const auto file = Open("r.wav", WithRamp(WavSpec::Pcm(1, 16), 100));
  // Nothing selected: no reset.
  Select(5, 0);
  Driver->expectMessage("Nothing Selected");
  EXPECT_FALSE(Form->EditWaveData(1));
  EXPECT_EQ(Form->gfCursorPos, 5u);
  // Paste with an empty clipboard: silently nothing.
  EXPECT_FALSE(Form->EditWaveData(3));
  // The memory rule with 100 bytes free: 100 / 10 x 8 is less than the file.
  Select(1, 10);
  // The hook replaces the memory figures the cut checks. It is removed again after the refusal so
  // later steps see the real figures.
  KvSetMemoryFiguresForTests([](KvMemoryFigures& f) {
    f = KvMemoryFigures{1u << 30, 100, 0, 0, 1u << 30, 1u << 30};
    return true;
  });
  Driver->expectMessage("Not Enough Memory for Cut Operation!\n\rAborting...");
  EXPECT_FALSE(Form->EditWaveData(1));
  ExpectReset();
  KvSetMemoryFiguresForTests(nullptr);
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  EXPECT_FALSE(Form->gfClipBoardValid);
  // Copy 90 frames, then overwrite from frame 50: past the end.
  Select(1, 90);
  EXPECT_TRUE(Form->EditWaveData(2));
  EXPECT_EQ(Form->gfSelectedLength, 90u);  // copy keeps the selection
  Select(50, 0);
  AnswerPaste(*Driver, 0);
  Driver->expectMessage("Paste Error 5 !!\n\rAborting.....");
  EXPECT_FALSE(Form->EditWaveData(3));
  ExpectReset();
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  // Ending exactly at the last frame succeeds and keeps the size.
  Select(11, 0);
  AnswerPaste(*Driver, 0);
  EXPECT_TRUE(Form->EditWaveData(3));
  EXPECT_EQ(Work().size(), file.size());
  // Cancel: unchanged, reset.
  const auto now = Work();
  Select(3, 0);
  // Cancel leaves the stream as it was but still triggers the reset.
  Driver->expectModal<TPasteDlg1>([](ModalHandle& h) { h.click(h.form<TPasteDlg1>()->CancelBtn); });
  EXPECT_FALSE(Form->EditWaveData(3));
  ExpectReset();
  EXPECT_EQ(Work(), now);
}

TEST_F(ClipTest, ShortClipboardCopyKeepsTheAudio) {
  const auto file = Open("s.wav", WithRamp(WavSpec::Pcm(2, 16), 50));
  // From here on, every clipboard stream the form creates is a TShortStream, until the factory is
  // set back to null at the end.
  SetClipBoardStreamFactoryForTests([] { return new TShortStream(); });
  Select(5, 10);
  // A failed cut must leave the audio, the modified flag, the clipboard flag and both clipboard
  // menu items as they were before it.
  Driver->expectMessage("Invalid ClipBoard Copy Operation #1");
  EXPECT_FALSE(Form->EditWaveData(1));
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  EXPECT_FALSE(Form->gfModified);
  EXPECT_FALSE(Form->gfClipBoardValid);
  EXPECT_FALSE(Form->Paste1->Enabled());
  EXPECT_FALSE(Form->ClearClipboard1->Enabled());
  ExpectReset();
  Select(5, 10);
  // The copy shows its own message number, yet EditWaveData still returns true, and the clipboard
  // stays invalid.
  Driver->expectMessage("Invalid ClipBoard Copy Operation #2");
  EXPECT_TRUE(Form->EditWaveData(2));
  EXPECT_FALSE(Form->gfClipBoardValid);
  SetClipBoardStreamFactoryForTests(nullptr);
}

TEST_F(ClipTest, FormatAndChannelMismatchesAndTheClipboardOutlivesTheFile) {
  Open("a.wav", WithRamp(WavSpec::Pcm(2, 16), 40));
  Select(1, 10);
  // Closing the file after the copy keeps the clipboard, so it can be pasted into a file opened
  // later.
  Form->EditWaveData(2);
  Form->Close1Click(nullptr);
  EXPECT_TRUE(Form->gfClipBoardValid);
  // b.wav differs from a.wav only in the third argument to Pcm, and that alone makes paste refuse
  // with a format mismatch.
  Open("b.wav", WithRamp(WavSpec::Pcm(2, 16, 48000), 40));
  Driver->expectMessage("Clipboard Format Mismatch!\n\rAborting...");
  EXPECT_FALSE(Form->EditWaveData(3));
  Form->Close1Click(nullptr);
  Open("b8.wav", CodedSpec(WavSpec::Pcm(2, 8), 40));  // other bits
  Driver->expectMessage("Clipboard Format Mismatch!\n\rAborting...");
  EXPECT_FALSE(Form->EditWaveData(3));
  ExpectReset();
  Form->Close1Click(nullptr);
  // A file with the same layout takes the 10-frame clipboard. Inserted into 40 frames, it gives 50
  // frames of 4 bytes.
  Open("c.wav", WithRamp(WavSpec::Pcm(2, 16), 40));
  AnswerPaste(*Driver, 1);
  EXPECT_TRUE(Form->EditWaveData(3));
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 50u * 4);
  // Cleared so the close treats the file as unmodified.
  Form->gfModified = false;
  Form->Close1Click(nullptr);
  // Two MC16 files of three channels with different masks.
  Open("m1.wav", WithRamp(WavSpec::Extensible(3, 16, 0x7), 20));
  Select(1, 5);
  Form->EditWaveData(2);
  Form->Close1Click(nullptr);
  Open("m2.wav", WithRamp(WavSpec::Extensible(3, 16, 0x13), 20));
  Driver->expectMessage("Clipboard Channel Mismatch!\n\rAborting...");
  EXPECT_FALSE(Form->EditWaveData(3));
  // Clear Clipboard disables both items.
  KvClickMenu(Form->ClearClipboard1);
  EXPECT_FALSE(Form->gfClipBoardValid);
  EXPECT_FALSE(Form->Paste1->Enabled());
  EXPECT_FALSE(Form->ClearClipboard1->Enabled());
}

TEST_F(ClipTest, PasteDialogStatesFollowThePairAndTheMethod) {
  // S8 into S8 (case 4): the output follows the source; Insert disables both at Both.
  Open("s8.wav", CodedSpec(WavSpec::Pcm(2, 8), 10));
  Select(1, 2);
  Form->EditWaveData(2);
  // The dialog opens with source and output both at index 2. The output group is disabled because
  // it follows the source, as the click handler shows by moving the output to index 0.
  Driver->expectModal<TPasteDlg1>([](ModalHandle& h) {
    auto* d = h.form<TPasteDlg1>();
    EXPECT_TRUE(d->SrcRadGrp1->Enabled());
    EXPECT_FALSE(d->OutRadGrp1->Enabled());
    EXPECT_EQ(d->SrcRadGrp1->ItemIndex(), 2);
    EXPECT_EQ(d->OutRadGrp1->ItemIndex(), 2);
    d->SrcRadGrp1->SetItemIndex(0);
    d->SrcRadGrp1Click(d->SrcRadGrp1);
    EXPECT_EQ(d->OutRadGrp1->ItemIndex(), 0);
    // Choosing Insert moves the source back to index 2 and disables it as well, and OutMatchSrc
    // ends false.
    d->InsOvrRadGrp1->SetItemIndex(1);
    EXPECT_FALSE(d->SrcRadGrp1->Enabled());
    EXPECT_FALSE(d->OutMatchSrc);
    EXPECT_EQ(d->SrcRadGrp1->ItemIndex(), 2);
    KvSaveShot(d, "edit_paste_stereo");
    h.click(d->CancelBtn);
  });
  Form->EditWaveData(3);
  Form->Close1Click(nullptr);
  // M16 into six-channel MC16 (case 11): names and "All"; Insert sets "All" and disables.
  Open("m16.wav", CodedSpec(WavSpec::Pcm(1, 16), 10));
  Select(1, 2);
  Form->EditWaveData(2);
  Form->Close1Click(nullptr);
  Open("mc.wav", CodedSpec(WavSpec::Extensible(6, 16), 10));
  Select(2, 0);
  // Six channel names plus "All" give seven output items, and the group height and OK button
  // position are checked for that count.
  Driver->expectModal<TPasteDlg1>([](ModalHandle& h) {
    auto* d = h.form<TPasteDlg1>();
    EXPECT_EQ(d->OutRadGrp1->Items()->Count(), 7);
    EXPECT_EQ(d->OutRadGrp1->Items()->Strings(6), "All");
    EXPECT_EQ(d->OutRadGrp1->ItemIndex(), 0);
    EXPECT_TRUE(d->OutRadGrp1->Enabled());
    EXPECT_FALSE(d->SrcRadGrp1->Enabled());
    EXPECT_EQ(d->OutRadGrp1->Height(), 393);
    EXPECT_EQ(d->OKBtn->Top(), 412);
    d->InsOvrRadGrp1->SetItemIndex(1);
    EXPECT_FALSE(d->OutRadGrp1->Enabled());
    EXPECT_EQ(d->OutRadGrp1->ItemIndex(), 6);
    KvSaveShot(d, "edit_paste_ext");
    h.click(d->OKBtn);
  });
  EXPECT_TRUE(Form->EditWaveData(3));
  // Two mono frames 1 and 11 became six-channel frames after frame 1.
  const auto v = Samples();
  // The result is 10 file frames plus 2 inserted ones. Each index is frame times 6 plus channel,
  // so the second, third and fourth frames start at 6, 12 and 18.
  ASSERT_EQ(v.size(), 12u * 6);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(v[6 + c], 1);
    EXPECT_EQ(v[12 + c], 11);
    EXPECT_EQ(v[18 + c], 11 + c);  // the file's frame 2 follows
  }
}

// For stereo 16-bit into three channels, the Insert option is disabled in the dialog. Even when
// set programmatically, the paste is refused and the file is left unchanged, with a reset.
TEST_F(ClipTest, StereoIntoMultichannelInsertIsUnsupported) {
  Open("s.wav", CodedSpec(WavSpec::Pcm(2, 16), 10));
  Select(1, 2);
  Form->EditWaveData(2);
  Form->Close1Click(nullptr);
  const auto file = Open("mc.wav", CodedSpec(WavSpec::Extensible(3, 16), 10));
  Driver->expectModal<TPasteDlg1>([](ModalHandle& h) {
    auto* d = h.form<TPasteDlg1>();
    EXPECT_FALSE(d->InsOvrRadGrp1->Enabled());  // overwrite only
    d->InsOvrRadGrp1->SetItemIndex(1);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Unsupported Operation!\n\rAborting...");
  EXPECT_FALSE(Form->EditWaveData(3));
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  ExpectReset();
}

TEST_F(ClipTest, UndoReloadsTheHeaderAndDataAsOpenDoes) {
  WavSpec spec = WithRamp(WavSpec::Pcm(2, 16), 100);
  // A chunk after the data and trailing bytes make the file on disk longer than what open loads
  // into the work stream.
  spec.chunksAfterData.push_back(kvtest::WavChunk::Filler("LIST", 30));
  spec.trailing = std::vector<std::uint8_t>(100, 0x55);
  Open("t.wav", spec);
  const auto opened = Work();
  ASSERT_LT(opened.size(), kvtest::ReadFile(Path).size());  // what follows the data is left out
  Select(1, 10);
  Form->EditWaveData(1);
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  // Undo is expected to load only what open loads and to rewind the stream to position 0.
  Form->Undo1Click(nullptr);
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), opened), "");
  EXPECT_EQ(Form->gWrkStream->Position(), 0);
  // Rewritten by another program since: the file as it is now.
  spec.data.assign(spec.data.size(), 7);
  kvtest::WriteFile(Path, kvtest::BuildWav(spec));
  Select(1, 10);
  Form->EditWaveData(1);
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  Form->Undo1Click(nullptr);
  auto rewritten = opened;
  std::fill(rewritten.begin() + Hdr(), rewritten.end(), 7);
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), rewritten), "");
}

// The saved file gone, or a link that points to itself in its place (the system's reason).
TEST_F(ClipTest, UndoWithTheSavedFileMissingKeepsTheChanges) {
  Open("u.wav", WithRamp(WavSpec::Pcm(2, 16), 40));
  Select(1, 10);
  Form->EditWaveData(1);
  const auto changed = Work();
  // With the file removed, undo names the path it could not find and keeps the changes.
  std::remove(Path.c_str());
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  Driver->expectMessage("Unable to find file -\n\r" + Path + " !!");
  Form->Undo1Click(nullptr);
  // The link's relative target is its own name in the same directory, so opening it fails with
  // ELOOP and the message carries that system text.
  ASSERT_EQ(symlink("u.wav", Path.c_str()), 0);
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  Driver->expectMessage("Cannot open file \"" + Path + "\". Too many levels of symbolic links");
  Form->Undo1Click(nullptr);
  // verify checks that both messages were shown. The changed stream stays open and modified after
  // both failures.
  Driver->verify();
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Work(), changed);
  // Refused by the user.
  Driver->expectMessage("This will delete all changes since last Save Command !", mrCancel);
  Driver->expectMessage("Undo Cancelled!");
  Form->Undo1Click(nullptr);
  EXPECT_TRUE(Form->gfModified);
}

// The saved file cannot be read back (its header or its samples): the message names the file
// and the reason, and the changed version stays open as it was, still marked modified.
TEST_F(ClipTest, UndoThatCannotReadTheSavedFileKeepsTheChanges) {
  // Offset 0 makes the very first read fail, in the header. 10000 stereo 16-bit frames give 40000
  // data bytes, so a failure from byte 4096 hits the samples after the header was read.
  for (const std::int64_t failFrom : {std::int64_t{0}, std::int64_t{4096}}) {
    SCOPED_TRACE(failFrom);
    Open("r" + std::to_string(failFrom) + ".wav", WithRamp(WavSpec::Pcm(2, 16), 10000));
    Select(1, 10);
    KvClickMenu(Form->Cut1);
    const auto changed = Work();
    // The caption and panels 1 and 8 are captured to show that the failed undo leaves the display
    // as it was.
    const String caption = Form->Caption(), frames = Panel(1), duration = Panel(8);
    Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
    Driver->expectMessage("Stream read error\n\r" + Path + "\n\rInput/output error");
    {
      // The fault returns EIO for reads of Path from failFrom on and lasts only for this block, so
      // the next undo can read the file.
      KvReadFaultScope fault(Path, EIO, failFrom);
      KvClickMenu(Form->Undo1);
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    Driver->verify();
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Work(), changed);
    EXPECT_TRUE(Form->gfModified);
    EXPECT_TRUE(Form->Undo1->Enabled());
    EXPECT_EQ(Panel(0), "Modified");
    EXPECT_EQ(Form->gfWavFileName, Path);
    EXPECT_EQ(Form->Caption(), caption);
    EXPECT_EQ(Panel(1), frames);
    EXPECT_EQ(Panel(8), duration);
    // The header's data size must still describe the changed stream, not the saved file.
    EXPECT_EQ(Form->gfOrigHdr.DataSize, changed.size() - Hdr());
    // Readable again: the saved bytes come back.
    Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
    KvClickMenu(Form->Undo1);
    EXPECT_EQ(kvtest::DescribeByteDiff(Work(), kvtest::ReadFile(Path)), "");
    EXPECT_FALSE(Form->gfModified);
    Form->Close1Click(nullptr);
  }
}

TEST_F(ClipTest, UndoDuringPlaybackStopsItAndReloads) {
  const auto file = Open("p.wav", WithRamp(WavSpec::Pcm(2, 16), 44100));
  Select(1, 1000);
  Form->EditWaveData(1);
  // Plays the changed stream. After the advance, the mode text must read PLAYING before undo runs.
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(100);
  ASSERT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
  Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
  // Undo must stop playback before reloading and leave Play enabled, and the further advance then
  // runs against the reloaded stream.
  Form->Undo1Click(nullptr);
  EXPECT_EQ(kvtest::DescribeByteDiff(Work(), file), "");
  EXPECT_NE(Form->WavModeTxt1->Caption(), "PLAYING");
  EXPECT_TRUE(Form->PlaySpeedButton1->Enabled());
  KvAdvanceSettled(100);
}

TEST_F(ClipTest, EditDuringPlaybackStopsItFirst) {
  Open("q.wav", WithRamp(WavSpec::Pcm(2, 16), 44100));
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(100);
  ASSERT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
  // The edit stops playback, then reopens the output device for the shortened stream, so Play and
  // Stop work afterwards.
  Select(1, 20000);
  EXPECT_TRUE(Form->EditWaveData(1));
  EXPECT_NE(Form->WavModeTxt1->Caption(), "PLAYING");
  EXPECT_TRUE(Form->gfWavOutDeviceOpen);  // reopened for the new stream
  KvAdvanceSettled(200);
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(300);
  KvClick(Form->StopSpeedButton1);
}
