// The mixer under a disk that fails reads: a lane that cannot be loaded and a mix whose
// streams cannot be read stop with the file and the reason, leave no work file of their own
// behind and change neither the output nor the lanes kept.
#include <unistd.h>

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
// (pass 1: nothing changed yet), or the sums' scratch file (pass 2: the output goes back to
// its file).
TEST_F(MixerTest, AFailedReadStopsTheMixNamingTheFile) {
  struct Row {
    const char* stream;
    bool secondPass;
  };
  const Row rows[] = {{"/~1a.wav", false}, {"/~0out.wav", false}, {"/~tmpOutFile.wav", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stream);
    MakeForm(true);
    const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 60000));
    const std::vector<std::uint8_t> original = Bytes(out);
    // Longer than a file stream's read-ahead, so the pass reads it from the disk.
    const std::string a = Stereo("a.wav", 30000, 700, 700);
    Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      OpenLane(h, m, 1, a);
      LaneMenu(m, 1, m->SelectAll1);
      AddToOutput(h, m, 1);
      const std::string failing = m->fWorkDir->Path() + row.stream;
      const std::string scratch = m->fWorkDir->File("~tmpOutFile.wav");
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
      EXPECT_EQ(Bytes(m->MxrOutFleNme), original);
      // Before pass 2 the lane stays as it was; pass 2 runs once the lanes went into the sums.
      EXPECT_EQ(m->MxrChanOpen[1], !row.secondPass);
      if (!row.secondPass) {
        EXPECT_EQ(m->LaneFrames(1), 30000u);
      }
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

// Select (the lane cut to its selection) in file mode with the lane's work file failing: the
// file and the reason, the scratch copy removed, the lane as it was.
TEST_F(MixerTest, ASelectThatCannotReadKeepsTheLane) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
  const std::string a = Stereo("a.wav", 30000, 500, 500);
  Driver->expectMessage("Mixer 'Force File Mode' in effect");
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    OpenLane(h, m, 1, a);
    // A drag over the whole lane marks its range.
    m->InpPntBxMouseDown(1, mbLeft, TShiftState{}, 0, 5);
    m->InpPntBxMouseUp(1, mbLeft, TShiftState{}, m->InpPntBx[1]->Width() - 1, 5);
    const std::string work = m->fWorkDir->WorkFile(1, a);
    const std::vector<std::uint8_t> before = Bytes(work);
    {
      KvReadFaultScope fault("/~1a.wav", EIO, 1 << 16);
      h.driver().expectMessage(MfReadError(work));
      LaneMenu(m, 1, m->Select1);
      h.driver().verify();
      EXPECT_GT(KvFailedReadCount(), 0);
    }
    EXPECT_FALSE(MfExists(m->fWorkDir->File("~tmpFleStream.wav")));
    EXPECT_TRUE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->LaneFrames(1), 30000u);
    EXPECT_EQ(Bytes(work), before);
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}
