// The mixer through its launcher and the test driver: a whole mix in memory and in file mode
// against an exact reference, the launcher's questions, the abort screens, the lane format
// messages, playback locking the window, Done cancelled, the expansion dialog, screenshots.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

#include "MixerGuiSupport.h"
#include "MxrModel.h"

namespace {

bool MgExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

int MgCountEntries(const std::string& dir) {
  int n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    ::closedir(d);
  }
  return n;
}

// Round half to even of a / b (b > 0), exact.
std::int64_t MgRoundDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b, r = a % b;
  if (r < 0) {
    r += b;
    --q;
  }
  if (2 * r > b || (2 * r == b && (q & 1))) ++q;
  return q;
}

struct MgMixPlan {
  std::uint32_t fadeLen = 0;
  std::uint32_t startB = 0;
};

// Output 30,000 silent frames; lane A 8,000 frames of 10,000 with a fade-in; lane B 6,000
// frames of -6,000 placed by a click on the output.
MgMixPlan MgRunWholeMix(ModalHandle& h, const std::string& a, const std::string& b) {
  auto* m = h.form<TMxrDlg>();
  MgMixPlan plan;
  MixerTest::OpenLane(h, m, 1, a);
  MixerTest::OpenLane(h, m, 2, b);
  EXPECT_TRUE(m->MxrChanOpen[1] && m->MxrChanOpen[2]);
  MixerTest::LaneMenu(m, 1, m->SelectAll1);
  m->InpPntBxMouseDown(1, mbLeft, TShiftState{ssShift}, 1, 5);
  plan.fadeLen = m->MxrChanInfo[1].FadeInLen;
  EXPECT_EQ(plan.fadeLen, m->MxrChanInfo[1].HFactor);
  MixerTest::LaneMenu(m, 1, m->Apply1);
  MixerTest::AddToOutput(h, m, 1);
  MixerTest::LaneMenu(m, 2, m->SelectAll1);
  MixerTest::AddToOutput(h, m, 2);
  EXPECT_EQ(m->fMxrChan, 2);
  m->OutPntBx1MouseDown(nullptr, mbLeft, {}, 100, 5);
  plan.startB = m->MxrOutInfo.ChStart[1];
  EXPECT_EQ(plan.startB, 100 * m->MxrOutInfo.HFactor);
  MixerTest::OutMenu(m, m->OutApply1);
  EXPECT_TRUE(m->fMixApplied);
  EXPECT_TRUE(m->OKBtn->Enabled());
  return plan;
}

std::vector<std::uint8_t> MgExpected(const MgMixPlan& p) {
  std::vector<std::uint8_t> out = kvtest::BuildWav([] {
    kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
    s.data.assign(30000 * 4, 0);
    return s;
  }());
  for (std::uint32_t f = 1; f <= 30000; ++f) {
    std::int64_t v = 0;
    if (f <= 8000) {
      const std::uint32_t k = f - 1;
      v += k < p.fadeLen ? MgRoundDiv(10000ll * k, p.fadeLen + 1) : 10000;
    }
    if (f >= p.startB && f < p.startB + 6000) v -= 6000;
    // Peak 10,000: each sum scaled by 32,760 / 10,000.
    const auto s = static_cast<std::int32_t>(MgRoundDiv(v * 32760, 10000));
    wave::StoreSample(&out[44 + (f - 1) * 4], 2, s);
    wave::StoreSample(&out[44 + (f - 1) * 4 + 2], 2, s);
  }
  return out;
}

TEST_F(MixerTest, WholeMixInMemoryAndFileModeGivesTheReferenceBytes) {
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file mode" : "memory mode");
    MakeForm(fileMode);
    const std::string a = Stereo("a.wav", 8000, 10000, 10000);
    const std::string b = Stereo("b.wav", 6000, -6000, -6000);
    std::ofstream(TmpDir + "/~1x.wav") << "the user's own";
    OpenWav("out.wav", [] {
      kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
      s.data.assign(30000 * 4, 0);
      return s;
    }());
    const std::string saved = Dir + (fileMode ? "/mixed_file.wav" : "/mixed_mem.wav");
    MgMixPlan plan;
    if (fileMode) Driver->expectMessage("Mixer 'Force File Mode' in effect");
    Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
      auto* m = h.form<TMxrDlg>();
      EXPECT_EQ(MxrMemMode, !fileMode);
      if (fileMode) {
        EXPECT_EQ(MgCountEntries(TmpDir), 2);  // the user's file and the window's own folder
        EXPECT_TRUE(m->MxrOutFleNme.find("/~0out.wav") != String::npos);
      }
      plan = MgRunWholeMix(h, a, b);
      h.driver().expectSaveDialog(saved);
      h.driver().expectMessage("Open the Mixed File ?", mrNo);
      h.click(m->OKBtn);
    });
    Form->MixFiles1Click(nullptr);
    Driver->verify();
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Bytes(saved), MgExpected(plan));
    EXPECT_EQ(MgCountEntries(TmpDir), 1);  // no work file left
    EXPECT_TRUE(MgExists(TmpDir + "/~1x.wav"));
    DestroyForm();
  }
}

// A click on the output places the current lane at column x HFactor (column 0 on the first
// frame; a lane that would run past the end stays); the pointer over a lane or the output,
// no button held, shows the time under it.
TEST_F(MixerTest, OutputClickPlacesTheLaneAndHoverShowsTheTime) {
  MakeForm();
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 100000));
  const std::string a = Stereo("a.wav", 20000, 700, 700);
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    AddToOutput(h, m, 1);
    const std::uint32_t hf = m->MxrOutInfo.HFactor;
    ASSERT_GT(hf, 1u);
    const int lastFit = static_cast<int>((100000 - 20000) / hf);
    struct Case {
      int x;
      std::uint32_t start;
    };
    for (const Case& c : {Case{200, 200 * hf}, Case{0, 1}, Case{lastFit, lastFit * hf}, Case{lastFit + 1, lastFit * hf},
                          Case{10, 10 * hf}}) {
      SCOPED_TRACE(c.x);
      m->OutPntBx1MouseDown(nullptr, mbLeft, {}, c.x, 5);
      EXPECT_EQ(m->MxrOutInfo.ChStart[0], c.start);
    }
    KvHoverMouse(m->OutPntBx1, 200, 5);
    EXPECT_EQ(m->LocSTxt1->Caption(), *MxrLocationText(200, hf, 44100));
    KvHoverMouse(m->InpPntBx[1], 100, 5);
    EXPECT_EQ(m->LocSTxt1->Caption(), *MxrLocationText(100, m->MxrChanInfo[1].HFactor, 44100));
    EXPECT_NE(m->LocSTxt1->Caption(), *MxrLocationText(200, hf, 44100));
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, LauncherQuestions) {
  MakeForm();
  // No file open, the parameters dialog set to an existing file, its dialog cancelled:
  // the abort screen, then no question.
  Driver->expectModal<TMixOutDlg>([](ModalHandle& h) { h.close(mrOk); });
  Driver->expectOpenDialogCancel();
  Driver->expectModal<TMxrDlg>([](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    EXPECT_EQ(m->LocSTxt1->Caption(), "Operation Cancelled !");
    EXPECT_EQ(m->CancelBtn->Caption(), "OK");
    EXPECT_FALSE(m->OutPnl1->Visible());
    KvSaveShot(m, "mixer_abort");
    EXPECT_EQ(KvTitleFault(m), "");  // its shortest text still leaves room for the whole title
    const TRect area = Screen->WorkAreaRect();  // centred in its new size
    EXPECT_NEAR(m->Left() + m->Width() / 2, (area.Left + area.Right) / 2, 1);
    EXPECT_NEAR(m->Top() + m->Height() / 2, (area.Top + area.Bottom) / 2, 1);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  Driver->verify();
  // A file open: cancelling asks to open it again, and Yes opens it through the open dialog.
  const std::string path = OpenWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 5000));
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    h.driver().expectMessage("Open the Last Open File ?", mrYes);
    h.driver().expectOpenDialog(path);
    h.click(h.form<TMxrDlg>()->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  Driver->verify();
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  // A file that plays is stopped first and handed over.
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(50);
  ASSERT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    EXPECT_EQ(h.form<TMxrDlg>()->MxrOutFleNme, path);
    h.driver().expectMessage("Open the Last Open File ?", mrYes);
    h.driver().expectOpenDialog(path);
    h.click(h.form<TMxrDlg>()->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  Driver->verify();
  // A modified file whose Save As is cancelled stays open: no mixer.
  Form->gfModified = true;
  Driver->expectMessage("Data has been Modified", mrYes);
  Driver->expectSaveDialogCancel();
  Form->MixFiles1Click(nullptr);
  Driver->verify();
  EXPECT_TRUE(Form->gfWrkStreamOpen);
}

// The main window's file removed on disk before Mix Files: the mixer's screen for a missing file,
// and Yes to opening the last file again starts the open dialog in the working folder with
// "*.wav", as Open does for a file that is gone.
TEST_F(MixerTest, OpeningAGoneFileAgainStartsInTheWorkingFolderWithWaveFiles) {
  MakeForm();
  const std::string work = Dir + "/work";
  ForceDirectories(work);
  Form->gfDfltWrkDir = work;
  const std::string gone = OpenWav("gone.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 500));
  ASSERT_EQ(::unlink(gone.c_str()), 0);
  Driver->expectMessage("File Not Found -> Aborting !");
  Driver->expectModal<TMxrDlg>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TMxrDlg>()->LocSTxt1->Caption(), "File Not Found -> Aborting !");
    h.driver().expectMessage("Open the Last Open File ?", mrYes);
    h.driver().expectOpenDialogCancel();
    h.click(h.form<TMxrDlg>()->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  Driver->verify();
  ASSERT_EQ(Driver->FileDialogs.size(), 2u);  // the open of the file, then the open offered
  EXPECT_EQ(Driver->FileDialogs[1].FileName, "*.wav");
  EXPECT_EQ(Driver->FileDialogs[1].InitialDir, work);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
}

// A missing output: test_mixer_output_refusals.cpp.
TEST_F(MixerTest, AbortScreenForAnInvalidOutput) {
  MakeForm();
  // An EXTENSIBLE output whose mask names fewer speakers than its channels: no other message.
  kvtest::WavSpec bad = kvtest::WavSpec::Extensible(3, 16, 0x3);
  bad.data.assign(400 * 6, 0);
  const std::string badPath = WriteWav("bad.wav", bad);
  Driver->expectModal<TMixOutDlg>([](ModalHandle& h) { h.close(mrOk); });
  Driver->expectOpenDialog(badPath);
  Driver->expectModal<TMxrDlg>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TMxrDlg>()->LocSTxt1->Caption(), "Invalid File Format -> Aborting !");
    h.click(h.form<TMxrDlg>()->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, LaneFormatMessagesAndReset) {
  MakeForm();
  const std::string out = OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16, 48000), 20000));
  const std::string at44 = Stereo("lane44.wav", 3000, 100, 100);
  const std::string lane48 = Stereo("lane48.wav", 3000, 100, 100, 48000);
  kvtest::WavSpec ext = kvtest::WavSpec::Extensible(2, 16, 0x3, 48000);
  ext.data.assign(3000 * 4, 0);
  const std::string extPath = WriteWav("ext.wav", ext);
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    OpenLane(h, m, 1, at44,
             "Input file Format does not match Output file Format!!\n\rMixer does not support Format");
    EXPECT_FALSE(m->MxrChanOpen[1]);
    OpenLane(h, m, 1, extPath, "Input file Format Tag does not match Output file Format Tag!!");
    EXPECT_FALSE(m->MxrChanOpen[1]);
    OpenLane(h, m, 1, Dir + "/x.wave", "File Must Be a Valid WAV File !!");
    OpenLane(h, m, 1, lane48);
    ASSERT_TRUE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->LaneFrames(1), 3000u);
    // Reset of a file that has since become another format closes the lane.
    std::ofstream(lane48, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Bytes(at44).data()),
               static_cast<std::streamsize>(Bytes(at44).size()));
    LaneMenu(m, 1, m->SelectAll1);
    h.driver().expectMessage("Input file Format does not match Output file Format!!");
    LaneMenu(m, 1, m->Reset1);
    EXPECT_FALSE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->LaneStream(1), nullptr);
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  (void)out;
}

// A lane's file that the mixer refuses names the file and what is wrong with it.
TEST_F(MixerTest, LaneRefusalsNameTheFileAndTheReason) {
  MakeForm();
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
  const std::string shortFile = Dir + "/short.wav", mp3 = Dir + "/song.wav";
  std::vector<std::uint8_t> cut = Bytes(Stereo("full.wav", 100, 1, 1));
  cut.resize(30);
  kvtest::WriteFile(shortFile, cut);
  std::vector<std::uint8_t> id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
  id3.resize(4000, 0);
  kvtest::WriteFile(mp3, id3);
  kvtest::WavSpec none = WithRamp(kvtest::WavSpec::Pcm(2, 16), 100), zero = none;
  none.channels = 0;
  zero.blockAlign = 0;
  const std::string nonePath = WriteWav("none.wav", none), zeroPath = WriteWav("zero.wav", zero);
  const std::string fifo = Dir + "/pipe.wav", folder = Dir + "/folder.wav", loop = Dir + "/loop.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ForceDirectories(folder);
  ASSERT_EQ(symlink("loop.wav", loop.c_str()), 0);
  const std::string invalid = "Invalid File Format !\n\r";
  const std::pair<std::string, std::string> rows[] = {
      {shortFile, invalid + shortFile +
                      "\n\rThe file holds 30 bytes, fewer than the 100 the mixer reads its header from."},
      {mp3, invalid + mp3 +
                "\n\rThe file starts with 49 44 33 04 (\"ID3.\"), where a wave file starts with \"RIFF\"."},
      {nonePath, invalid + nonePath + "\n\rThe header names no channels."},
      {zeroPath,
       invalid + zeroPath +
           "\n\rThe block align does not match the channels and bits. The header gives 0 for 2 channels "
           "of 16 bits."},
      {fifo, "Cannot open file \"" + fifo + "\". Not a regular file"},
      {folder, "Cannot open file \"" + folder + "\". Is a directory"},
      {loop, "Cannot open file \"" + loop + "\". Too many levels of symbolic links"},
      {Dir + "/gone.wav", "Unable to find file -\n\r" + Dir + "/gone.wav !!"},
  };
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    for (const auto& [path, text] : rows) {
      SCOPED_TRACE(path);
      OpenLane(h, m, 1, path, text.c_str());
      h.driver().verify();
      EXPECT_EQ(h.driver().Messages.back().Text, text);
      EXPECT_FALSE(m->MxrChanOpen[1]);
      EXPECT_EQ(m->LaneStream(1), nullptr);
    }
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, AnythingPlayingLocksTheWindow) {
  MakeForm();
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 44100));
  const std::string a = Stereo("a.wav", 30000, 500, 500);
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    AddToOutput(h, m, 1);
    LaneMenu(m, 1, m->Play1);
    EXPECT_EQ(m->Play1->Caption(), "Stop");
    EXPECT_FALSE(m->ChPnl1->Enabled());
    EXPECT_FALSE(m->OKBtn->Enabled());
    // A lane plays: its popup offers only Stop, on any lane, and the current lane stays.
    m->InpPntBxContextPopup(4);
    EXPECT_EQ(m->fMxrChan, 1);
    EXPECT_TRUE(m->Play1->Enabled());
    for (TMenuItem* i :
         {m->Open1, m->Close1, m->Select1, m->SelectAll1, m->Apply1, m->Reset1, m->AddtoOutput1})
      EXPECT_FALSE(i->Enabled()) << i->Name();
    // The output popup offers nothing while a lane plays; its Play does nothing; closing is refused.
    m->OutPntBx1ContextPopup(nullptr);
    for (TMenuItem* i : {m->OutApply1, m->Expand1, m->Play2, m->Reset2, m->Restore2})
      EXPECT_FALSE(i->Enabled()) << i->Name();
    m->Play2Click(nullptr);
    EXPECT_NE(m->Play2->Caption(), "Stop");
    h.driver().expectMessage("Stop Playback before closing !");
    bool canClose = true;
    m->FormCloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);
    KvAdvanceSettled(200);
    LaneMenu(m, 1, m->Play1);
    h.pump();
    EXPECT_EQ(m->Play1->Caption(), "Play");
    EXPECT_TRUE(m->ChPnl1->Enabled());
    // The output with lane 1 chosen plays the preview; the output popup offers only Stop.
    OutMenu(m, m->Play2);
    EXPECT_EQ(m->Play2->Caption(), "Stop");
    EXPECT_TRUE(m->fDoOutPlay);
    m->OutPntBx1ContextPopup(nullptr);
    EXPECT_TRUE(m->Play2->Enabled());
    for (TMenuItem* i : {m->OutApply1, m->Expand1, m->Reset2, m->Restore2})
      EXPECT_FALSE(i->Enabled()) << i->Name();
    m->InpPntBxContextPopup(2);
    EXPECT_FALSE(m->Play1->Enabled());
    EXPECT_EQ(m->fMxrChan, kMxrOutIndex);
    // Played to its end: everything comes back.
    for (int i = 0; i < 80 && m->Play2->Caption() == "Stop"; ++i) KvAdvanceSettled(100);
    EXPECT_EQ(m->Play2->Caption(), "Play");
    EXPECT_FALSE(m->fDoOutPlay);
    EXPECT_EQ(m->fMxrChan, 1);
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, DirectSoundPlaysAShortLaneOnce) {
  MakeForm();
  Form->gfPCMSndDev = 1;
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(1, 8, 22050), 30000));
  kvtest::WavSpec lane = kvtest::WavSpec::Pcm(1, 8, 22050);
  lane.SetSamples(std::vector<std::int32_t>(2000, 50));
  const std::string a = WriteWav("a.wav", lane);
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    EXPECT_EQ(m->fMxrUseSndDev, 1);
    EXPECT_TRUE(m->fMxrDSDeviceOpen);
    EXPECT_EQ(m->fMxrDS.gWaveInfo.NotifySize, 4096u);  // a quarter of 16,384 one-byte frames
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->Play1);
    EXPECT_EQ(m->Play1->Caption(), "Stop");
    EXPECT_FALSE(m->Close1->Enabled());
    for (int i = 0; i < 40 && m->Play1->Caption() == "Stop"; ++i) KvAdvanceSettled(100);
    EXPECT_NE(m->Play1->Caption(), "Stop");
    EXPECT_TRUE(m->Close1->Enabled());
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, RouteThreePlaysTheTwoChosenChannels) {
  MakeForm();
  kvtest::WavSpec out = kvtest::WavSpec::Extensible(8, 24, 0, 96000);
  out.SetSamples(kvtest::MakeRamp(20000, 8, 24));
  OpenWav("out.wav", out);
  kvtest::WavSpec lane = kvtest::WavSpec::Extensible(8, 24, 0, 96000);
  std::vector<std::int32_t> v;
  for (int f = 0; f < 9000; ++f)
    for (int c = 0; c < 8; ++c) v.push_back(f * 16 + c);
  lane.SetSamples(v);
  const std::string a = WriteWav("a.wav", lane);
  const std::string cap = Dir + "/cap.wav";
  setenv("WAVEAUDIO_CAPTURE", cap.c_str(), 1);
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    d->MultiChChkLstBx->SetChecked(3, true);
    d->MultiChChkLstBx->SetChecked(6, true);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    ASSERT_EQ(m->fMxrUseSndDev, 3);
    EXPECT_EQ(m->fMxrWave.gfWavBuffSize, 6 * 8192);
    EXPECT_EQ(m->fPlayCh1, 3);
    EXPECT_EQ(m->fPlayCh2, 6);
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->Play1);
    for (int i = 0; i < 40 && m->Play1->Caption() == "Stop"; ++i) KvAdvanceSettled(100);
    EXPECT_NE(m->Play1->Caption(), "Stop");
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  unsetenv("WAVEAUDIO_CAPTURE");
  const std::vector<std::uint8_t> got = kvtest::ReadWavForTest(Bytes(cap)).data;
  ASSERT_EQ(got.size(), 9000u * 6);
  for (int f : {0, 1, 8191, 8192, 8999}) {
    EXPECT_EQ(wave::LoadS24(&got[f * 6]), f * 16 + 3) << f;
    EXPECT_EQ(wave::LoadS24(&got[f * 6 + 3]), f * 16 + 6) << f;
  }
}

TEST_F(MixerTest, AFailedWriteStopsTheMixWithNothingChanged) {
  MakeForm(true);
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 60000));
  const std::string a = Stereo("a.wav", 4000, 700, 700);
  Driver->expectMessage("Mixer 'Force File Mode' in effect");
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    AddToOutput(h, m, 1);
    const std::vector<std::uint8_t> before = Bytes(m->MxrOutFleNme);
    // A full disk: no file may grow beyond 100,000 bytes while the mix runs.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    h.driver().expectMessage("Mix stopped: a stream could not be written !!");
    OutMenu(m, m->OutApply1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(m->fMixApplied);
    EXPECT_FALSE(m->OKBtn->Enabled());
    EXPECT_TRUE(m->MxrChanOpen[1]);
    EXPECT_EQ(m->MxrOutInfo.ChStart[0], 1u);
    EXPECT_EQ(Bytes(m->MxrOutFleNme), before);
    EXPECT_EQ(m->LaneFrames(1), 4000u);
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, DoneCancelledKeepsTheMixAndExpansionAsksAgain) {
  MakeForm();
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16, 48000), 1000));
  const std::string a = Stereo("a.wav", 2000, 300, 300, 48000);
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    EXPECT_EQ(m->fMxrWave.gfWavBuffSize, 16384);  // wave output above 44,100 bytes a second
    OpenLane(h, m, 1, a);
    LaneMenu(m, 1, m->SelectAll1);
    // 1,000 frames of output, a 2,000-frame lane: grown by (8,000 + 4 + 192,000 - 4,044) div 4.
    ChooserOk(h);
    h.driver().expectMessage("Must Expand Output By:48990 Samples !");
    LaneMenu(m, 1, m->AddtoOutput1);
    EXPECT_EQ(m->MxrOutStream->Size(), 44 + (1000 + 48990) * 4);
    // The expansion dialog: a negative count shows it again; 500 ms at 48,000 Hz is 24,000.
    h.driver().expectModal<TExpDlg>([](ModalHandle& e) {
      KvSaveShot(e.form(), "mixer_expand");
      e.form<TExpDlg>()->ExpEdit1->SetText("-5");
      e.click(e.form<TExpDlg>()->OKBtn);
    });
    h.driver().expectModal<TExpDlg>([](ModalHandle& e) {
      auto* d = e.form<TExpDlg>();
      EXPECT_EQ(d->ExpEdit1->Text(), "48000");
      d->TimeRGrp1->SetItemIndex(1);
      EXPECT_EQ(d->ExpEdit1->Text(), "1000");
      d->ExpEdit1->SetText("500");
      e.click(d->OKBtn);
    });
    OutMenu(m, m->Expand1);
    EXPECT_EQ(m->MxrOutStream->Size(), 44 + (1000 + 48990 + 24000) * 4);
    EXPECT_TRUE(m->fIsExpanded);
    OutMenu(m, m->OutApply1);
    // Done to a name the save cannot take: the file and the reason in the main window's Save As
    // words; the mixer keeps its mix.
    const std::string taken = Dir + "/taken.wav", gone = Dir + "/no/such";
    ForceDirectories(taken);
    const std::pair<std::string, std::string> refused[] = {
        {taken, "Is a directory"},
        {"/proc/z.wav", "No file can be created in /proc: No such file or directory"},
        {gone + "/z.wav", "The folder " + gone + " does not exist"},
    };
    for (const auto& [target, reason] : refused) {
      h.driver().expectSaveDialog(target);
      h.driver().expectMessage("File Save Error!!\n\r" + target + "\n\r" + reason);
      KvClick(m->OKBtn);
      h.driver().verify();
      EXPECT_EQ(h.driver().Messages.back().Text, "File Save Error!!\n\r" + target + "\n\r" + reason);
      EXPECT_EQ(m->ModalResult(), mrNone);
    }
    // Done with its save dialog cancelled: the mixer stays open with its mix.
    h.driver().expectSaveDialogCancel();
    KvClick(m->OKBtn);
    EXPECT_EQ(m->ModalResult(), mrNone);
    EXPECT_TRUE(m->MxrOutStream != nullptr);
    EXPECT_TRUE(m->fMixApplied);
    h.driver().expectMessage("Open the Last Open File ?", mrNo);
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
}

TEST_F(MixerTest, NewOutputFileAndScreenshots) {
  MakeForm();
  const std::string out = Dir + "/new.wav";
  Driver->expectModal<TMixOutDlg>([](ModalHandle& h) {
    auto* d = h.form<TMixOutDlg>();
    KvSaveShot(d, "mixer_outdlg_existing");
    d->NewRGrp1->SetItemIndex(0);
    d->ExtChkBx->SetChecked(true);
    for (int k : {0, 1, 3}) d->SpkChkBx[static_cast<std::size_t>(k)]->SetChecked(true);
    d->EXTBitsGrp->SetItemIndex(0);
    d->EXTSRGrp->SetItemIndex(0);
    d->LngthEdit1->SetText("abc");
    KvSaveShot(d, "mixer_outdlg_new");
    h.click(d->OKBtn);
  });
  Driver->expectModal<TMixOutDlg>([](ModalHandle& h) {
    auto* d = h.form<TMixOutDlg>();
    EXPECT_EQ(d->LngthEdit1->Text(), "30");
    d->LngthEdit1->SetText("2");
    h.click(d->OKBtn);
  });
  Driver->expectSaveDialog(out);
  // Route 3: the channels to hear are asked once, at activation; none, then three, then two.
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    EXPECT_EQ(d->Caption(), "Mixer Audio Playback Channels...");
    EXPECT_EQ(d->MultiChChkLstBx->Items()->Count(), 3);
    EXPECT_FALSE(d->DualChPnl->Visible());
    KvSaveShot(d, "mixer_chooser");
    h.click(d->OKBtn);
  });
  Driver->expectMessage("At Least ONE Channel Must Be Selected !");
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    for (int i = 0; i < 3; ++i) d->MultiChChkLstBx->SetChecked(i, true);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Only a Maximum of TWO channels can be heard");
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    d->MultiChChkLstBx->SetChecked(0, false);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TMxrDlg>([&](ModalHandle& h) {
    auto* m = h.form<TMxrDlg>();
    EXPECT_EQ(m->MxrOutInfo.ChMask, 11u);
    EXPECT_EQ(m->MxrOutInfo.NumChn, 3);
    // Route 3 hears two channels: 8,192 two-channel frames per buffer; the chooser's answer.
    EXPECT_EQ(m->fMxrUseSndDev, 3);
    EXPECT_EQ(m->fMxrWave.gfWavBuffSize, 2 * 2 * 8192);
    EXPECT_EQ(m->fPlayCh1, 1);
    EXPECT_EQ(m->fPlayCh2, 2);
    EXPECT_TRUE(m->WYSBtn->Visible());
    EXPECT_EQ(m->ClientHeight(), 546);
    EXPECT_EQ(m->InpPnl[1]->Height(), 51);
    EXPECT_EQ(m->InpPnl[2]->Top() - m->InpPnl[1]->Top(), 56);
    // Three lanes placed, for the screenshot.
    kvtest::WavSpec s = kvtest::WavSpec::Extensible(3, 16, 11);
    s.SetSamples(kvtest::MakeRamp(20000, 3, 16));
    const std::string lane = WriteWav("lane.wav", s);
    for (int n = 1; n <= 3; ++n) {
      OpenLane(h, m, n, lane);
      LaneMenu(m, n, m->SelectAll1);
      // Every channel offered ticked; lane 2 keeps only its first.
      h.driver().expectModal<TSpecDlg1>([n](ModalHandle& d) {
        auto* c = d.form<TSpecDlg1>();
        EXPECT_EQ(c->ChSTxt1->Caption(), "Choose Channels to Mix with Output");
        EXPECT_TRUE(c->MultiChChkLstBx->Checked(2));
        if (n == 2)
          for (int i = 1; i < 3; ++i) c->MultiChChkLstBx->SetChecked(i, false);
        d.click(c->OKBtn);
      });
      LaneMenu(m, n, m->AddtoOutput1);
      EXPECT_EQ(m->MxrChanInfo[static_cast<std::size_t>(n)].MixChans[1], n == 2 ? 0 : kMxrMixChan);
      m->OutPntBx1MouseDown(nullptr, mbLeft, {}, 150 * n, 5);
    }
    // One pixel: the output's background is black where no band lies.
    m->OutPntBx1->Repaint();
    EXPECT_EQ(m->OutPntBx1->Canvas()->Pixels(m->OutPntBx1->Width() - 3, 0), clBlack);
    EXPECT_EQ(m->InpPntBx[5]->Canvas()->Pixels(10, 10), clSilver);
    KvSaveShot(m, "mixer_800x600_three_lanes");
    h.click(m->CancelBtn);
  });
  Form->MixFiles1Click(nullptr);
  const auto bytes = Bytes(out);
  ASSERT_EQ(bytes.size(), 80u + 44100 * 2 * 6);
  EXPECT_EQ(wave::LoadLE32(&bytes[40]), 11u);
  EXPECT_EQ(wave::LoadLE32(&bytes[76]), 44100u * 2 * 6);
}

}  // namespace
