// The mixer under a disk that fails reads: a lane that cannot be loaded, a Select, a fade, a
// mix and a restore whose streams cannot be read stop with the file and the reason, leave no
// work file of their own behind and change neither the output nor the lanes kept; a lane's
// failed Reset leaves the window whole; a picture cut short says so (after a restore too, which
// stays offered to draw it); a cut lane that cannot be opened leaves the lane as it was.
#include <unistd.h>

#include "DescriptorFaults.h"
#include "MixerGuiSupport.h"
#include "ReadFaults.h"

namespace {

bool MfExists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

std::string MfReadError(const std::string& file) {
  return "Stream read error\n\r" + file + "\n\r" + SysErrorMessage(EIO);
}

}  // namespace

// The lane's file fails past its first 64 KiB: the header reads, its frames do not.
TEST_F(MixerTest, ALaneThatCannotBeReadClosesNamingTheFile) {
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    MakeForm(fileMode);
    OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 40000));
    const std::string a = Stereo("a.wav", 30000, 900, 900);
    if (fileMode) Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      {
        KvReadFaultScope fault("/a.wav", EIO, 1 << 16);
        OpenLane(h, m, 1, a, MfReadError(a).c_str());
        h.driver().verify();
        EXPECT_GT(KvFailedReadCount(), 0);
      }
      EXPECT_FALSE(m->MxrChanOpen[1]);
      EXPECT_EQ(m->LaneStream(1), nullptr);
      if (fileMode) {
        EXPECT_FALSE(MfExists(m->fWorkDir->WorkFile(1, a)));
      }
      // The same file reads again once the disk does.
      OpenLane(h, m, 1, a);
      EXPECT_TRUE(m->MxrChanOpen[1]);
      EXPECT_EQ(m->LaneFrames(1), 30000u);
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    DestroyForm();
  }
}

// Apply Mix in file mode with one of its streams failing: the lane's work file or the output's
// (pass 1), or the sums' scratch file (pass 2, the balancing, on an output as it stands and on
// one that Add to Output lengthened). The file and the reason; the output and the lanes stay
// as they were, placed as they were, and the same mix goes through once the disk reads.
TEST_F(MixerTest, AFailedReadStopsTheMixNamingTheFile) {
  struct Row {
    const char* stream;
    std::size_t outFrames;
  };
  const Row rows[] = {
      {"/~1a.wav", 60000}, {"/~0out.wav", 60000}, {"/~tmpOutFile.wav", 60000}, {"/~tmpOutFile.wav", 20000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.stream) + " " + std::to_string(row.outFrames));
    MakeForm(true);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), row.outFrames));
    const std::vector<std::uint8_t> original = Bytes(out);
    // Longer than a file stream's read-ahead, so the pass reads it from the disk.
    const std::string a = Stereo("a.wav", 30000, 700, 700);
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      OpenLane(h, m, 1, a);
      LaneMenu(m, 1, m->SelectAll1);
      ChooserOk(h);
      if (row.outFrames < 30000) h.driver().expectMessage("Must Expand Output By:");
      LaneMenu(m, 1, m->AddtoOutput1);
      const std::string failing = m->fWorkDir->Path() + row.stream;
      const std::string scratch = m->fWorkDir->File("~tmpOutFile.wav");
      const std::vector<std::uint8_t> before = Bytes(m->MxrOutFleNme);
      const std::uint32_t start = m->MxrOutInfo.ChStart[0];
      ASSERT_NE(start, kMxrNotPlaced);
      {
        KvReadFaultScope fault(row.stream);
        h.driver().expectMessage(MfReadError(failing));
        OutMenu(m, m->OutApply1);
        h.driver().verify();
        EXPECT_GT(KvFailedReadCount(), 0);
      }
      EXPECT_FALSE(m->fMixApplied);
      EXPECT_FALSE(m->OKBtn->Enabled());
      EXPECT_FALSE(MfExists(scratch));
      EXPECT_FALSE(MfExists(m->MxrOutFleNme + ".new"));
      EXPECT_EQ(Bytes(m->MxrOutFleNme), before);
      EXPECT_TRUE(m->MxrChanOpen[1]);
      EXPECT_EQ(m->LaneFrames(1), 30000u);
      EXPECT_EQ(m->MxrOutInfo.ChStart[0], start);
      EXPECT_TRUE(m->ChBtn[1]->Enabled());
      OutMenu(m, m->OutApply1);
      EXPECT_TRUE(m->fMixApplied);
      EXPECT_FALSE(m->MxrChanOpen[1]);
      EXPECT_EQ(Bytes(m->MxrOutFleNme).size(), before.size());
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    EXPECT_EQ(Bytes(out), original);
    DestroyForm();
  }
}

// The output the mixer takes over fails while it is loaded (memory mode) or copied to its work
// file (file mode): the file and the reason, then the abort screen, and no work copy left.
TEST_F(MixerTest, AnOutputThatCannotBeReadAbortsNamingTheFile) {
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    MakeForm(fileMode);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 40000));
    KvReadFaultScope fault("/out.wav", EIO, 1 << 16);
    if (fileMode) Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectMessage(MfReadError(out));
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      EXPECT_EQ(m->LocSTxt1->Caption(), "Stream Creation Error -> Aborting !");
      EXPECT_EQ(m->MxrOutStream, nullptr);
      if (fileMode) {
        EXPECT_FALSE(MfExists(m->fWorkDir->WorkFile(0, out)));
      }
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    EXPECT_GT(KvFailedReadCount(), 0);
    DestroyForm();
  }
}

// A lane played from its work file fails past its first 64 KiB, through wave output and
// through DirectSound: the playing stops there and then says which file and why, and the
// window comes back as after a playing's end.
TEST_F(MixerTest, APlayingThatCannotReadStopsNamingTheFile) {
  for (const int route : {0, 1}) {
    SCOPED_TRACE(route == 0 ? "wave output" : "DirectSound");
    MakeForm(true);
    Form->gfPCMSndDev = route;
    OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
    const std::string a = Stereo("a.wav", 30000, 500, 500);
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      EXPECT_EQ(m->fMxrUseSndDev, route);
      OpenLane(h, m, 1, a);
      KvReadFaultScope fault("/~1a.wav", EIO, 1 << 16);
      h.driver().expectMessage(MfReadError(m->fWorkDir->WorkFile(1, a)));
      LaneMenu(m, 1, m->Play1);
      EXPECT_EQ(m->Play1->Caption(), "Stop");
      for (int i = 0; i < 40 && m->Play1->Caption() == "Stop"; ++i) KvAdvanceSettled(100);
      h.driver().verify();
      EXPECT_GT(KvFailedReadCount(), 0);
      EXPECT_EQ(m->Play1->Caption(), "Play");
      EXPECT_TRUE(m->ChPnl1->Enabled());
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    DestroyForm();
  }
}

// Select (the lane cut to its selection) in file mode under a failing disk. The lane's work
// file failing past its first 64 KiB stops the Select with the file and the reason and leaves
// the lane as it was: its bytes, its picture, its range, not yet selected. The kept frames are
// never read back from a scratch copy, so a scratch file the disk fails costs nothing: the
// lane is cut as asked. Neither leaves a scratch file behind.
TEST_F(MixerTest, ASelectThatCannotReadKeepsTheLane) {
  struct Row {
    const char* failing;
    std::int64_t from;
    bool stops;
  };
  const Row rows[] = {{"/~1a.wav", 1 << 16, true}, {"/~tmpFleStream.wav", 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failing);
    MakeForm(true);
    OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
    const std::string a = WriteWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 30000));
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      OpenLane(h, m, 1, a);
      // A drag over the lane but its first and last ten columns marks its range.
      const int w = m->InpPntBx[1]->Width();
      m->InpPntBxMouseDown(1, mbLeft, TShiftState{}, 10, 5);
      m->InpPntBxMouseUp(1, mbLeft, TShiftState{}, w - 11, 5);
      const std::uint32_t selStart = m->MxrChanInfo[1].SelStart, selEnd = m->MxrChanInfo[1].SelEnd;
      ASSERT_LT(selStart, selEnd);
      const std::string work = m->fWorkDir->WorkFile(1, a);
      const std::vector<std::uint8_t> before = Bytes(work);
      const std::vector<std::int32_t> picture = m->MxrChnImgArray[1];
      const int columns = m->fImgCols[1];
      {
        KvReadFaultScope fault(row.failing, EIO, row.from);
        if (row.stops) h.driver().expectMessage(MfReadError(work));
        LaneMenu(m, 1, m->Select1);
        h.driver().verify();
        if (row.stops) {
          EXPECT_GT(KvFailedReadCount(), 0);
        }
      }
      EXPECT_FALSE(MfExists(m->fWorkDir->File("~tmpFleStream.wav")));
      EXPECT_TRUE(m->MxrChanOpen[1]);
      const TMxrChanInfo& c = m->MxrChanInfo[1];
      if (row.stops) {
        EXPECT_EQ(Bytes(work), before);
        EXPECT_EQ(m->LaneFrames(1), 30000u);
        EXPECT_FALSE(c.Selected);
        EXPECT_EQ(c.SelStart, selStart);
        EXPECT_EQ(c.SelEnd, selEnd);
        EXPECT_EQ(m->MxrChnImgArray[1], picture);
        EXPECT_EQ(m->fImgCols[1], columns);
        EXPECT_EQ(m->InpPntBx[1]->Hint(), m->LaneHint(1));
        // Once the disk reads, the same Select cuts the lane.
        LaneMenu(m, 1, m->Select1);
        EXPECT_TRUE(c.Selected);
        EXPECT_EQ(m->LaneFrames(1), selEnd - selStart);
      } else {
        const std::vector<std::uint8_t> kept(before.begin() + selStart * 4, before.begin() + selEnd * 4);
        EXPECT_EQ(Bytes(work), kept);
        EXPECT_EQ(m->LaneFrames(1), selEnd - selStart);
        EXPECT_TRUE(c.Selected);
        EXPECT_EQ(c.SelStart, 0u);
        EXPECT_EQ(c.SelEnd, selEnd - selStart);
      }
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    DestroyForm();
  }
}

// The picture of a lane (built as it opens) and of the output (built at the window's start)
// read from work files that fail past their first 64 KiB: the file and the reason, as a
// lane's loading says them; the picture shows what was read, the lane and the output stay
// whole, and the next picture, once the disk reads, is whole again.
TEST_F(MixerTest, APictureThatCannotBeReadSaysSo) {
  for (const bool lane : {true, false}) {
    SCOPED_TRACE(lane ? "lane" : "output");
    MakeForm(true);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 40000));
    const std::string a = WriteWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 30000));
    const std::string reason = "\n\r" + SysErrorMessage(EIO);
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    if (!lane) {
      KvFailReads("/~0out.wav", EIO, 1 << 16);
      Driver->expectMessage("/~0out.wav" + reason);
    }
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      const int width = m->OutPntBx1->Width();
      const std::string work = lane ? m->fWorkDir->WorkFile(1, a) : m->MxrOutFleNme;
      if (lane) {
        KvFailReads("/~1a.wav", EIO, 1 << 16);
        OpenLane(h, m, 1, a, MfReadError(work).c_str());
        h.driver().verify();
      }
      EXPECT_GT(KvFailedReadCount(), 0);
      KvClearReadFaults();
      const std::size_t headerSize = lane ? 44 : 0;
      const std::vector<std::uint8_t> source = Bytes(lane ? a : out);
      EXPECT_EQ(Bytes(work), std::vector<std::uint8_t>(source.begin() + headerSize, source.end()));
      const int cols = m->fImgCols[lane ? 1 : 9];
      EXPECT_GT(cols, 0);
      EXPECT_LT(cols, width);
      if (lane) {
        EXPECT_TRUE(m->MxrChanOpen[1]);
        EXPECT_EQ(m->LaneFrames(1), 30000u);
        LaneMenu(m, 1, m->SelectAll1);
        EXPECT_EQ(m->fImgCols[1], m->InpPntBx[1]->Width());
      } else {
        EXPECT_TRUE(m->OutPnl1->Visible());
        EXPECT_NE(m->MxrOutStream, nullptr);
        OpenLane(h, m, 1, a);
        LaneMenu(m, 1, m->SelectAll1);
        AddToOutput(h, m, 1);
        OutMenu(m, m->OutApply1);
        EXPECT_TRUE(m->fMixApplied);
        EXPECT_EQ(m->fImgCols[9], width);
      }
      h.driver().expectMessage("Open the Last Open File ?", mrNo);
      h.click(m->CancelBtn);
    });
    Form->MixFiles1Click(nullptr);
    KvClearReadFaults();
    Driver->verify();
    DestroyForm();
  }
}

namespace {

// What a stream holds, read through it as the mixer reads it.
std::vector<std::uint8_t> MfStreamBytes(TStream& s) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(s.Size()));
  s.SetPosition(0);
  EXPECT_EQ(s.Read(b.data(), static_cast<Int64>(b.size())), static_cast<Int64>(b.size()));
  return b;
}

// Lane 1 opened from File, placed whole on the output and mixed into it.
void MfMixLaneIn(ModalHandle& h, TMxrDlg* m, const std::string& File) {
  MixerTest::OpenLane(h, m, 1, File);
  MixerTest::LaneMenu(m, 1, m->SelectAll1);
  MixerTest::AddToOutput(h, m, 1);
  MixerTest::OutMenu(m, m->OutApply1);
  ASSERT_TRUE(m->fMixApplied);
}

bool MfRestoreOffered(TMxrDlg* m) {
  m->OutPntBx1ContextPopup(nullptr);
  return m->Restore2->Enabled();
}

// The bottom line as the user needs it: channel buttons and location, no progress text.
void MfExpectChannelLine(TMxrDlg* m) {
  EXPECT_TRUE(m->ChPnl1->Visible());
  EXPECT_TRUE(m->ChPnl1->Enabled());
  EXPECT_TRUE(m->LocSTxt1->Visible());
  EXPECT_FALSE(m->PrgCaptionSTxt->Visible());
}

}  // namespace

// Restore Out File after a mix, with the output's own file failing past 200,000 bytes: the
// file and the reason, and the mix stays the output (its bytes, its picture), with Done and
// Restore still offered and lanes of its format still loading. Once the disk reads, the
// restore brings the file back.
TEST_F(MixerTest, ARestoreThatCannotReadKeepsTheMix) {
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    MakeForm(fileMode);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 60000));
    const std::vector<std::uint8_t> original = Bytes(out);
    const std::string a = Stereo("a.wav", 30000, 900, 900);
    RunMixer(fileMode, [&](ModalHandle& h, TMxrDlg* m) {
      ASSERT_NO_FATAL_FAILURE(MfMixLaneIn(h, m, a));
      const std::vector<std::uint8_t> mixed = MfStreamBytes(*m->MxrOutStream);
      ASSERT_NE(mixed, original);
      const std::vector<std::int32_t> picture = m->OutImgArray;
      {
        KvReadFaultScope fault("/out.wav", EIO, 200000);
        h.driver().expectMessage(MfReadError(out));
        OutMenu(m, m->Restore2);
        h.driver().verify();
        EXPECT_GT(KvFailedReadCount(), 0);
      }
      ASSERT_NE(m->MxrOutStream, nullptr);
      EXPECT_EQ(MfStreamBytes(*m->MxrOutStream), mixed);
      if (fileMode) {
        EXPECT_EQ(Bytes(m->MxrOutFleNme), mixed);
        EXPECT_FALSE(MfExists(m->MxrOutFleNme + ".new"));
      }
      EXPECT_EQ(m->OutImgArray, picture);
      EXPECT_TRUE(m->fMixApplied);
      EXPECT_TRUE(m->OKBtn->Enabled());
      EXPECT_TRUE(MfRestoreOffered(m));
      MfExpectChannelLine(m);
      OpenLane(h, m, 2, a);
      EXPECT_TRUE(m->MxrChanOpen[2]);
      // The disk reads again: the same command restores the file.
      OutMenu(m, m->Restore2);
      EXPECT_EQ(MfStreamBytes(*m->MxrOutStream), original);
      EXPECT_FALSE(m->fMixApplied);
      EXPECT_FALSE(MfRestoreOffered(m));
    });
    EXPECT_EQ(Bytes(out), original);
    DestroyForm();
  }
}

// Restore Out File in file mode whose restored file fails reads once it is in place, at its
// header (from its first byte) or part way through its picture: the output is the file again,
// and the user hears that its picture could not be read, with the file and the reason. The
// picture shows what was read and Restore stays offered; once the disk reads it draws the
// picture whole.
TEST_F(MixerTest, ARestoreWhosePictureCannotBeReadSaysSoAndStaysOffered) {
  for (const std::int64_t from : {std::int64_t{0}, std::int64_t{1} << 16}) {
    SCOPED_TRACE(from);
    MakeForm(true);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 60000));
    const std::vector<std::uint8_t> original = Bytes(out);
    const std::string a = Stereo("a.wav", 30000, 900, 900);
    RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
      ASSERT_NO_FATAL_FAILURE(MfMixLaneIn(h, m, a));
      const int width = m->OutPntBx1->Width();
      ASSERT_EQ(m->fImgCols[9], width);
      {
        KvReadFaultScope fault("/~0out.wav", EIO, from);
        h.driver().expectMessage("Out File restored, but its picture could not be read:\n\r" +
                                 MfReadError(m->MxrOutFleNme) + "\n\rRestore Out File again to draw it.");
        OutMenu(m, m->Restore2);
        h.driver().verify();
        EXPECT_GT(KvFailedReadCount(), 0);
      }
      EXPECT_EQ(MfStreamBytes(*m->MxrOutStream), original);
      EXPECT_EQ(m->MxrOutInfo.BlockAlign, 4);
      EXPECT_LT(m->fImgCols[9], width);
      EXPECT_FALSE(m->fMixApplied);
      EXPECT_TRUE(MfRestoreOffered(m));
      MfExpectChannelLine(m);
      if (from > 0) KvSaveShot(m, "mixer_restore_picture_cut");
      OutMenu(m, m->Restore2);
      h.driver().verify();
      EXPECT_EQ(MfStreamBytes(*m->MxrOutStream), original);
      EXPECT_EQ(m->fImgCols[9], width);
      EXPECT_FALSE(MfRestoreOffered(m));
      if (from > 0) KvSaveShot(m, "mixer_restore_picture_whole");
    });
    DestroyForm();
  }
}

// Reset of a lane whose file fails past its first 64 KiB while its header is being removed:
// the file and the reason; the lane closes (Reset drops its changes anyway), and the window is
// whole: the channel buttons (another lane's still enabled) and the location are back, no
// progress text stays. The file opens again once the disk reads.
TEST_F(MixerTest, AResetThatCannotReadLeavesTheWindowWhole) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
  const std::string a = WriteWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 30000));
  const std::string b = Stereo("b.wav", 20000, 300, 300);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 2, b);
    LaneMenu(m, 2, m->SelectAll1);
    AddToOutput(h, m, 2);
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    {
      KvReadFaultScope fault("/a.wav", EIO, 1 << 16);
      h.driver().expectMessage(MfReadError(a));
      LaneMenu(m, 1, m->Reset1);
      h.driver().verify();
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    EXPECT_FALSE(m->MxrChanOpen[1]);
    EXPECT_FALSE(MfExists(m->fWorkDir->WorkFile(1, a)));
    MfExpectChannelLine(m);
    EXPECT_TRUE(m->ChBtn[2]->Enabled());
    EXPECT_TRUE(m->MxrChanOpen[2]);
    KvSaveShot(m, "mixer_reset_failed");
    OpenLane(h, m, 1, a);
    EXPECT_TRUE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->LaneFrames(1), 30000u);
    MfExpectChannelLine(m);
  });
  DestroyForm();
}

// Apply Fade on a lane whose work file fails past its first 64 KiB, inside the fade-in: the
// file and the reason, and the lane is as before the fade (its bytes, its picture), its marks
// kept and Apply Fade still offered. Once the disk reads, the same fade goes through.
TEST_F(MixerTest, AFadeThatCannotReadKeepsTheLane) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
  const std::string a = Stereo("a.wav", 30000, 900, -900);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    const int w = m->InpPntBx[1]->Width();
    m->InpPntBxMouseDown(1, mbLeft, TShiftState{ssShift}, w * 3 / 4, 5);
    m->InpPntBxMouseDown(1, mbLeft, TShiftState{ssCtrl}, w - 10, 5);
    const TMxrChanInfo& c = m->MxrChanInfo[1];
    const std::uint32_t fadeIn = c.FadeInLen, fadeOut = c.FadeOutLen;
    ASSERT_GT(std::uint64_t{fadeIn} * 4, 1u << 16);
    ASSERT_GT(fadeOut, 0u);
    const std::string work = m->fWorkDir->WorkFile(1, a);
    const std::vector<std::uint8_t> before = Bytes(work);
    const std::vector<std::int32_t> picture = m->MxrChnImgArray[1];
    {
      KvReadFaultScope fault("/~1a.wav", EIO, 1 << 16);
      h.driver().expectMessage(MfReadError(work));
      LaneMenu(m, 1, m->Apply1);
      h.driver().verify();
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    EXPECT_EQ(Bytes(work), before);
    EXPECT_EQ(MfStreamBytes(*m->MxrChStream[1]), before);
    EXPECT_EQ(m->MxrChnImgArray[1], picture);
    EXPECT_EQ(c.FadeInLen, fadeIn);
    EXPECT_EQ(c.FadeOutLen, fadeOut);
    EXPECT_TRUE(c.Selected);
    EXPECT_FALSE(m->MxrChanApply[1]);
    EXPECT_FALSE(MfExists(m->fWorkDir->File("~tmpFleStream.wav")));
    m->InpPntBxContextPopup(1);
    EXPECT_TRUE(m->Apply1->Enabled());
    MfExpectChannelLine(m);
    LaneMenu(m, 1, m->Apply1);
    EXPECT_TRUE(m->MxrChanApply[1]);
    EXPECT_EQ(c.FadeInLen, 0u);
    EXPECT_EQ(c.FadeOutLen, 0u);
    const std::vector<std::uint8_t> faded = Bytes(work);
    ASSERT_EQ(faded.size(), before.size());
    EXPECT_EQ(MfStreamBytes(*m->MxrChStream[1]), faded);
    // The first frame is silent, a frame past both fades keeps its level, the last is silent.
    const std::size_t mid = (fadeIn + 10) * 4, last = faded.size() - 4;
    EXPECT_EQ(std::vector<std::uint8_t>(faded.begin(), faded.begin() + 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(faded.begin() + mid, faded.begin() + mid + 4),
              std::vector<std::uint8_t>(before.begin() + mid, before.begin() + mid + 4));
    EXPECT_EQ(std::vector<std::uint8_t>(faded.begin() + last, faded.end()), std::vector<std::uint8_t>(4, 0));
    EXPECT_FALSE(MfExists(m->fWorkDir->File("~tmpFleStream.wav")));
  });
  DestroyForm();
}

// Select on a lane of more than 8 MiB (whose old work file is held while it is replaced) with
// one descriptor left to the work folder's files: the cut lane cannot be opened. The work file's name and
// the reason, and the lane reads what its work file holds, as before the Select. With
// descriptors to spare the same Select cuts the lane.
TEST_F(MixerTest, ASelectWhoseCutCannotBeOpenedKeepsTheLane) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
  const std::string a = Stereo("a.wav", 2200000, 400, 400);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 1, a);
    const int w = m->InpPntBx[1]->Width();
    // A quarter of the lane: the cut is below the size whose deletion is let go on a thread.
    m->InpPntBxMouseDown(1, mbLeft, TShiftState{}, 10, 5);
    m->InpPntBxMouseUp(1, mbLeft, TShiftState{}, w / 4, 5);
    const TMxrChanInfo& c = m->MxrChanInfo[1];
    const std::uint32_t selStart = c.SelStart, selEnd = c.SelEnd;
    const std::string work = m->fWorkDir->WorkFile(1, a);
    ASSERT_GE(FileSizeOf(work), kFreeLaterBytes);
    const std::vector<std::uint8_t> before = Bytes(work);
    {
      // One descriptor left to the work folder's files: the held old work file takes it.
      KvDescriptorLimitScope full(m->fWorkDir->Path() + "/", 1);
      h.driver().expectMessage("Stream write error\n\r" + work + "\n\r" + SysErrorMessage(EMFILE));
      LaneMenu(m, 1, m->Select1);
      h.driver().verify();
      EXPECT_GT(KvRefusedOpenCount(), 0);
    }
    EXPECT_EQ(Bytes(work), before);
    EXPECT_EQ(MfStreamBytes(*m->MxrChStream[1]), before);
    EXPECT_FALSE(c.Selected);
    EXPECT_EQ(c.SelStart, selStart);
    EXPECT_EQ(c.SelEnd, selEnd);
    EXPECT_FALSE(MfExists(m->fWorkDir->File("~tmpFleStream.wav")));
    MfExpectChannelLine(m);
    LaneMenu(m, 1, m->Select1);
    EXPECT_TRUE(c.Selected);
    const std::vector<std::uint8_t> cut = Bytes(work);
    EXPECT_EQ(cut, std::vector<std::uint8_t>(before.begin() + selStart * 4, before.begin() + selEnd * 4));
    EXPECT_EQ(MfStreamBytes(*m->MxrChStream[1]), cut);
  });
  DestroyForm();
}
