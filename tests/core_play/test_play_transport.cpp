// The transport of the main window: pause holds the position, stop rewinds, the position
// text counts, "Reset Audio Device" keeps the cursor frame, a DirectSound route without
// DirectSound plays through wave output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlayTestSupport.h"

namespace {

constexpr std::size_t kThreeSeconds = 132300;

String PlayPositionText(TMainForm* F) {
  F->WavTimer1Timer(nullptr);
  return F->WavTimeTxt1->Caption();
}

TEST_F(PlayTest, PauseHoldsThePositionAndResumeGoesOn) {
  for (Integer kind : {0, 1}) {
    SCOPED_TRACE(kind);
    CreateForm(kind, 1);
    OpenFixture("pause" + std::to_string(kind) + ".wav",
                PlayRamp(kvtest::WavSpec::Pcm(2, 16), kThreeSeconds));
    KvClickMenu(Form->ShowasSamples1);
    KvClick(Form->PlaySpeedButton1);
    KvAdvanceSettled(300);
    KvClick(Form->PauseSpeedButton1);
    KvSettle();
    EXPECT_EQ(Form->WavModeTxt1->Caption(), "PAUSED");
    EXPECT_EQ(Form->WavModeTxt1->Font()->Color(), clYellow);
    EXPECT_TRUE(Form->gfPaused);
    const String held = PlayPositionText(Form);
    const Cardinal cursor = kind == 1 ? Form->gDSBStreamBuffer->PlayPosition() : 0;
    KvAdvanceSettled(500);
    EXPECT_EQ(PlayPositionText(Form), held);
    if (kind == 1) {
      EXPECT_EQ(Form->gDSBStreamBuffer->PlayPosition(), cursor);
    } else {
      EXPECT_EQ(held, "13231");  // 300 ms of frames after cursor frame 1
    }
    KvClick(Form->PauseSpeedButton1);
    KvSettle();
    EXPECT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
    EXPECT_FALSE(Form->gfPaused);
    KvAdvanceSettled(300);
    if (kind == 0) {
      EXPECT_EQ(PlayPositionText(Form), "26461");
    } else {
      EXPECT_GT(Form->gWaveInfo.Progress, cursor);
    }
    KvClick(Form->StopSpeedButton1);
    KvSettle();
    EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
    EXPECT_FALSE(Form->gfPaused);
    delete Form;
    Form = nullptr;
  }
}

TEST_F(PlayTest, StopRewindsToTheCursorOnWaveOutput) {
  const kvtest::WavSpec spec = PlayRamp(kvtest::WavSpec::Pcm(2, 16), 30000);
  CreateForm();
  OpenFixture("stop.wav", spec);
  KvClickMenu(Form->ShowasSamples1);
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(200);
  ASSERT_EQ(PlayPositionText(Form), "8821");
  KvClick(Form->StopSpeedButton1);
  EXPECT_EQ(Form->WavTimeTxt1->Caption(), "1");  // back at the cursor frame
  KvSettle();
  // The buffers the reset returned find the queue dry: the idle text.
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
  EXPECT_EQ(Form->WavTimeTxt1->Caption(), "0");
  EXPECT_TRUE(Form->PlaySpeedButton1->Enabled());
  EXPECT_FALSE(Form->PauseSpeedButton1->Enabled());
  PlayToEnd();
  // What was heard before the stop, then the whole file again from the cursor.
  // Copied into a sized buffer: GCC 12 misreads a range insert here as out of bounds.
  const std::size_t heard = 8820 * 4;
  std::vector<std::uint8_t> want(heard + spec.data.size());
  std::copy_n(spec.data.begin(), heard, want.begin());
  std::copy(spec.data.begin(), spec.data.end(), want.begin() + static_cast<std::ptrdiff_t>(heard));
  EXPECT_EQ(kvtest::DescribeByteDiff(Captured().data, want), "");
}

TEST_F(PlayTest, StopRewindsTheRingToTheCursor) {
  CreateForm(1, 1);
  OpenFixture("stopds.wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), kThreeSeconds));
  Select(1000, 0);
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(600);
  EXPECT_GT(Form->gWaveInfo.Progress, 0u);
  // The stop notification of a pause does not rewind; Stop does.
  KvClick(Form->PauseSpeedButton1);
  KvSettle();
  EXPECT_TRUE(Form->gWaveInfo.DonePlaying);
  EXPECT_GT(Form->gWrkStream->Position(), Form->gfFrom);
  KvClick(Form->StopSpeedButton1);
  KvSettle();
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
  EXPECT_FALSE(Form->gfDSPlaying);
  EXPECT_TRUE(Form->ScrollBar1->Enabled());
  EXPECT_EQ(Form->gWrkStream->Position(), Form->gfFrom);
  EXPECT_EQ(Form->gWaveInfo.StartOffs, Form->gfFrom);
  EXPECT_EQ(Form->gWaveInfo.NextWriteOffset, 0u);
  EXPECT_FALSE(Form->gWaveInfo.FoundEnd);
  EXPECT_FALSE(Form->gWaveInfo.DonePlaying);
}

TEST_F(PlayTest, PositionTextCountsFramesOrTimeFromTheCursor) {
  struct Row {
    const char* Name;
    kvtest::WavSpec Spec;
    Integer ExtKind;
    Cardinal From;
    int Ms;
    bool Time;
    const char* Text;
  } rows[] = {
      {"frames", kvtest::WavSpec::Pcm(2, 16), 1, 0, 1000, false, "44101"},
      {"framesFromCursor", kvtest::WavSpec::Pcm(2, 16), 1, 999, 500, false, "23050"},
      {"time", kvtest::WavSpec::Pcm(2, 16), 1, 0, 1000, true, "   00:01.0"},
      {"timeTenths", kvtest::WavSpec::Pcm(1, 8, 22050), 1, 0, 1450, true, "   00:01.4"},
      {"shownChannels", kvtest::WavSpec::Extensible(6, 24), 1, 0, 250, false, "11026"},
      // The ring counts from the start of the stream: the header's frames are in the count.
      {"ring", kvtest::WavSpec::Pcm(2, 16), 2, 0, 550, false, "22061"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    CreateForm(r.ExtKind == 2 ? 1 : 0, 1);
    OpenFixture(std::string(r.Name) + ".wav", PlayRamp(r.Spec, kThreeSeconds));
    KvClickMenu(r.Time ? Form->ShowasTime1 : Form->ShowasSamples1);
    if (r.From > 0) Select(r.From, 0);
    KvClick(Form->PlaySpeedButton1);
    KvAdvanceSettled(r.Ms);
    EXPECT_EQ(PlayPositionText(Form), r.Text);
    // The ring's Play changes the word, not its colour.
    EXPECT_EQ(Form->WavTimeTxt1->Font()->Color(), r.ExtKind == 2 ? clAqua : clLime);
    KvClick(Form->StopSpeedButton1);
    KvSettle();
    delete Form;
    Form = nullptr;
  }
}

TEST_F(PlayTest, ClickingThePositionTogglesTimeAndFrames) {
  CreateForm();
  OpenFixture("toggle.wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), 1000));
  KvClickMenu(Form->ShowasTime1);
  KvClick(Form->WavTimeTxt1);
  EXPECT_FALSE(Form->gfShowTime);
  EXPECT_TRUE(Form->ShowasSamples1->Checked());
  EXPECT_EQ(Form->WavTimeTxt1->Caption(), "1");
  KvClick(Form->WavTimeTxt1);
  EXPECT_TRUE(Form->gfShowTime);
  EXPECT_EQ(Form->WavTimeTxt1->Caption(), "   00:00.0");
}

TEST_F(PlayTest, ResetAudioDeviceKeepsTheCursorFrame) {
  for (Integer kind : {0, 1}) {
    SCOPED_TRACE(kind);
    CreateForm(kind, 1);
    OpenFixture("reset" + std::to_string(kind) + ".wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
    Select(500, 0);
    const Cardinal from = Form->gfFrom;
    KvClickMenu(Form->ResetAudioDevice1);
    EXPECT_EQ(Form->gfFrom, from);
    EXPECT_EQ(Form->gfCursorPos, 501u);
    EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
    EXPECT_TRUE(kind == 0 ? Form->gfWavOutDeviceOpen : Form->gfDSDeviceOpen);
    EXPECT_TRUE(Form->ResetAudioDevice1->Enabled());
    delete Form;
    Form = nullptr;
  }
}

TEST_F(PlayTest, ClosingTheFileClosesTheOutput) {
  CreateForm();
  OpenFixture("close.wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(100);
  KvClick(Form->PauseSpeedButton1);
  Form->CloseAudioOut();  // while paused: buffers were still at the device
  KvSettle();
  EXPECT_FALSE(Form->gfWavOutDeviceOpen);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "CLOSED");
  EXPECT_FALSE(Form->ResetAudioDevice1->Enabled());
}

// A stored DirectSound route with nothing to call into falls back to wave output.
TEST_F(PlayTest, DirectSoundRouteWithoutDirectSoundPlaysThroughWaveOutput) {
  for (bool libraryMissing : {true, false}) {
    SCOPED_TRACE(libraryMissing);
    if (libraryMissing) {
      ASSERT_TRUE(UnregisterBuiltinModule("DSound.dll"));
      Driver->expectMessage("Direct Sound Load Error !\r\nPlease Switch to Wave Audio");
    }
    CreateForm(1, 2);
    if (!libraryMissing) DSDeviceCount = 0;  // DirectSound chosen with no devices
    const kvtest::WavSpec spec = PlayRamp(kvtest::WavSpec::Pcm(2, 16), 5000);
    OpenFixture(std::string("fallback") + (libraryMissing ? "1" : "2") + ".wav", spec,
                "Direct Sound Load Error !\r\nPlease Switch to Wave Audio");
    EXPECT_EQ(Form->gfUseSndDev, 0);
    EXPECT_EQ(Form->gfPCMSndDev, 1);  // the stored choice stays
    EXPECT_TRUE(Form->gfWavOutDeviceOpen);
    EXPECT_FALSE(Form->gfDSDeviceOpen);
    PlayToEnd();
    EXPECT_EQ(Captured().data, spec.data);
    delete Form;
    Form = nullptr;
    RegisterDirectSoundModule();
  }
}

}  // namespace

namespace {

// The output closes, and the transport is left as Stop leaves it: Play opens the output again.
TEST_F(PlayTest, NothingToPlayAtTheCursorClosesTheOutput) {
  CreateForm();
  const kvtest::WavSpec spec = PlayRamp(kvtest::WavSpec::Pcm(2, 16), 1000);
  OpenFixture("empty.wav", spec);
  Select(1000, 0);  // the cursor just past the last frame
  Driver->expectMessage("No filled buffers");
  KvClick(Form->PlaySpeedButton1);
  Driver->verify();
  EXPECT_FALSE(Form->gfWavOutDeviceOpen);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "CLOSED");
  EXPECT_TRUE(Form->PlaySpeedButton1->Enabled());
  EXPECT_FALSE(Form->PlaySpeedButton1->Down());
  EXPECT_FALSE(Form->PauseSpeedButton1->Enabled());
  EXPECT_FALSE(Form->StopSpeedButton1->Enabled());
  EXPECT_TRUE(Form->AudioDevice->Enabled());
  EXPECT_TRUE(Form->ScrollBar1->Enabled());
  EXPECT_FALSE(Form->WavTimer1->Enabled());
  Select(0, 0);
  PlayToEnd();
  EXPECT_TRUE(Form->gfWavOutDeviceOpen);
  EXPECT_EQ(Captured().data, spec.data);  // the first output played nothing
  EXPECT_TRUE(Form->PlaySpeedButton1->Enabled());
  EXPECT_TRUE(Form->AudioDevice->Enabled());
}

TEST_F(PlayTest, StopWhileRecordingOnlyEndsTheRecording) {
  CreateForm();
  OpenFixture("rec.wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), 1000));
  Form->gfRecording = true;
  Form->gfContInProc = true;
  Form->WavModeTxt1->SetCaption("as it was");
  Form->StopSpeedButton1Click(nullptr);
  EXPECT_FALSE(Form->gfContInProc);
  EXPECT_FALSE(Form->gfOutActive);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "as it was");
  Form->gfRecording = false;
}

}  // namespace
