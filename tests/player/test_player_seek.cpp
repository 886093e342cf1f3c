// The position slider let go in the player's window: in a file joined at two rates, what plays on
// is the decode from where the slider and the time show; a seek the disk cannot read is named
// with the file and the reason when playing goes on, never passed over by playing from the start.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Mp3Corpus.h"
#include "PlayerFixture.h"
#include "PlayerMath.h"
#include "ReadFaults.h"
#include "SysUtils.h"
#include "WavBuilder.h"

namespace {

class PlayerSeekTest : public PlayerTest {
 protected:
  void TearDown() override {
    unsetenv("WAVEAUDIO_CAPTURE");
    PlayerTest::TearDown();
  }
};

// The device's last capture of Base: every reopening of the device starts a new one.
kvtest::ParsedWav LastCapture(const std::string& Base) {
  std::string last = Base;
  for (int n = 2; FileExists(Base.substr(0, Base.size() - 4) + "." + std::to_string(n) + ".wav"); ++n)
    last = Base.substr(0, Base.size() - 4) + "." + std::to_string(n) + ".wav";
  return kvtest::ReadWavForTest(kvtest::ReadFile(last));
}

// Let go three quarters of the way in while it plays: a 22.05 kHz head before a 44.1 kHz body; a
// 22.05 kHz 32 kbit/s file, whose bit reservoir reaches many frames back; stereo, mono, stereo.
TEST_F(PlayerSeekTest, PlayingGoesOnFromWhereTheSliderIsLetGo) {
  CreateForm();
  const std::string head = kvtest::BuildMp3Case(kvtest::Mp3Case::LowRateHead, Dir);
  const std::string speech =
      kvtest::LameFile(Dir, "speech", 22050, 1, 6, {"--resample", "22.05", "-m", "m", "-b", "32"});
  const std::string stereo = kvtest::LameFile(Dir, "stereo", 44100, 2, 2, {"--resample", "44.1", "-b", "128"});
  const std::string mono = kvtest::LameFile(Dir, "mono", 44100, 1, 2, {"--resample", "44.1", "-m", "m", "-b", "64"});
  std::vector<std::uint8_t> modes;
  for (const std::string& part : {stereo, mono, stereo}) {
    const std::vector<std::uint8_t> b = kvtest::ReadFile(part);
    modes.insert(modes.end(), b.begin(), b.end());
  }
  kvtest::WriteFile(Dir + "/modes.mp3", modes);
  for (const std::string& mp3 : {head, speech, Dir + "/modes.mp3"}) {
    SCOPED_TRACE(mp3);
    const std::string capture = Dir + "/played-" + std::filesystem::path(mp3).stem().string() + ".wav";
    setenv("WAVEAUDIO_CAPTURE", capture.c_str(), 1);
    OpenThroughDialog(mp3);
    ASSERT_TRUE(Form->IsOpen);
    const int rate = Form->pDecGfp->SampleRate;
    const int block = Form->pDecGfp->Channels > 1 ? 4 : 2;
    KvClick(Form->PlayBitBtn1);
    Advance(300);
    DragThumb(300);
    ASSERT_TRUE(Form->PlayActive());
    const int pos = Form->VxSlider->Pos();
    ASSERT_GT(pos, 200);
    // Where playing goes on is where the slider was let go, and the time shows it.
    const std::uint32_t landed = Form->SeekOffset / static_cast<std::uint32_t>(block);
    EXPECT_EQ(landed, SeekArgument(pos, Form->Ratio) / 4);
    EXPECT_EQ(Form->TimeSTxt1->Caption(), ElapsedText(landed, rate));
    Advance(8000);
    ASSERT_FALSE(Form->PlayActive());
    unsetenv("WAVEAUDIO_CAPTURE");
    const kvtest::ParsedWav after = LastCapture(capture);
    ASSERT_TRUE(after.ok) << after.error;

    // What played from there is the file's decode from that sample frame on.
    const std::string wav = Dir + "/decoded.wav";
    Driver->expectSaveDialog(wav);
    KvClick(Form->DecSpdBtn1);
    Driver->verify();
    const kvtest::ParsedWav decoded = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const auto from = static_cast<std::ptrdiff_t>(landed) * block;
    ASSERT_GT(decoded.data.size(), static_cast<std::size_t>(from));
    EXPECT_EQ(kvtest::DescribeByteDiff(after.data, {decoded.data.begin() + from, decoded.data.end()}), "");
  }
}

// The slider let go while nothing plays, over a part of the file the disk cannot read: "PLAY"
// then names the file and the reason, once the disk reads again too; it does not play the track
// from its start without a word. The time shows the start, where the next "PLAY" begins.
TEST_F(PlayerSeekTest, ASeekTheDiskCannotReadIsNamedWhenPlayingGoesOn) {
  CreateForm();
  const std::string mp3 = MakeMp3("faulty.mp3", 2, 44100, 44100 * 6);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  {
    const KvReadFaultScope fault("faulty.mp3", EIO,
                                 static_cast<std::int64_t>(std::filesystem::file_size(mp3) / 2));
    DragThumb(350);
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  EXPECT_EQ(Form->SeekOffset, 0u);
  EXPECT_EQ(Form->TimeSTxt1->Caption(), "00:00.0");
  Driver->expectMessage("MP3 Playing Failed !\n\r" + mp3 + ": Input/output error", mrOk);
  KvClick(Form->PlayBitBtn1);
  Driver->verify();
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_TRUE(Form->IsOpen);
  // Asked again, it plays from the start.
  KvClick(Form->PlayBitBtn1);
  EXPECT_TRUE(Form->PlayActive());
  Advance(6500);
  EXPECT_FALSE(Form->PlayActive());
}

}  // namespace
