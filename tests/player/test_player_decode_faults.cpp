// "Decode to File" that does not get the whole file into the WAV: every failure the decoder
// library reports is said, with the file and the reason, and no WAV file (nor a temporary one)
// is left; a WAV the name held before stays as it was. Playing that the decoder cannot go on
// with is said too, never taken for the end of the track.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "SysUtils.h"
#include "WavBuilder.h"

namespace {

class PlayerDecodeFaultTest : public PlayerTest {
 protected:
  void TearDown() override {
    unsetenv("PLAYER_FAKE_DECODE_RESULT");
    unsetenv("PLAYER_FAKE_PLAY_RESULT");
    PlayerTest::TearDown();
  }
  void InstallStandIn() {
    Install(std::string(KV_PLAYER_FAKE_DIR) + "/dec_decode_result.so", "Hordel2.so");
    Install(RealLibrary("Hormat2.so"), "Hormat2.so");
  }
  // Opens Mp3, answers the save dialog with Wav and expects Message (nothing when empty).
  void DecodeExpecting(const std::string& Mp3, const std::string& Wav, const std::string& Message) {
    OpenThroughDialog(Mp3);
    ASSERT_TRUE(Form->IsOpen);
    Driver->expectSaveDialog(Wav);
    if (!Message.empty()) Driver->expectMessage(Message, mrOk);
    KvClick(Form->DecSpdBtn1);
    Driver->verify();
    if (!Message.empty()) {
      ASSERT_FALSE(Driver->Messages.empty());
      EXPECT_EQ(Driver->Messages.back().Type, mtError);
    }
    EXPECT_TRUE(Driver->Halts.empty());
    // Decode to File closes the MP3 whatever its outcome: the window is back at Open.
    EXPECT_FALSE(Form->IsOpen);
    EXPECT_TRUE(Form->OpenSpdBtn1->Enabled());
  }
};

// The real library writing past the process's file-size limit: the WAV's name and the reason.
TEST_F(PlayerDecodeFaultTest, WavWritePastTheFileSizeLimitIsSaid) {
  CreateForm();
  const std::string mp3 = MakeMp3("limit.mp3", 2, 44100, 44100 * 2);
  const std::string wav = Dir + "/limit.wav";
  const std::vector<std::uint8_t> old{'o', 'l', 'd'};
  kvtest::WriteFile(wav, old);
  const std::vector<std::string> entries = FolderEntries(Dir);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit l = was;
  l.rlim_cur = 100 * 1024;  // the WAV needs 350 KB
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
  DecodeExpecting(mp3, wav, "MP3 Decoding Failed !\n\r" + wav + ": File too large");
  setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_EQ(kvtest::ReadFile(wav), old);
  EXPECT_EQ(FolderEntries(Dir), entries);
}

// Each other failure the library can report, through a stand-in that returns it having written
// nothing.
struct DecodeResultRow {
  const char* Name;
  int Result;
  const char* Message;  // "@" stands for the MP3 file's path
};
void PrintTo(const DecodeResultRow& Row, std::ostream* Os) { *Os << Row.Name; }

class PlayerDecodeResultTest : public PlayerDecodeFaultTest,
                               public ::testing::WithParamInterface<DecodeResultRow> {};

TEST_P(PlayerDecodeResultTest, SaysWhatFailed) {
  const DecodeResultRow& row = GetParam();
  InstallStandIn();
  CreateForm();
  const std::string mp3 = MakeMp3("stand-in.mp3", 2, 44100, 4410);
  setenv("PLAYER_FAKE_DECODE_RESULT", std::to_string(row.Result).c_str(), 1);
  std::string message = row.Message;
  if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, mp3);
  DecodeExpecting(mp3, Dir + "/out.wav", message);
  EXPECT_FALSE(FileExists(Dir + "/out.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Results, PlayerDecodeResultTest,
    ::testing::Values(
        DecodeResultRow{"Done", kDecodeOk, ""},
        DecodeResultRow{"StreamStops", kDecodeStreamError,
                        "MP3 Decoding Failed !\n\r@: The decoder stopped before the end of the audio"},
        DecodeResultRow{"TooLarge", kDecodeTooLarge,
                        "The result would be larger than a wave file can hold (4 GB) !\n\rAborting...."},
        DecodeResultRow{"NotReady", kDecodeNotReady,
                        "MP3 Decoding Failed !\n\r@: The file was not open in the decoder"},
        DecodeResultRow{"Unknown", -9, "MP3 Decoding Failed !\n\r@: The decoder failed (-9)"}),
    [](const ::testing::TestParamInfo<DecodeResultRow>& info) { return std::string(info.param.Name); });

// A stream the decoder stops in while it plays (the file reads): what was decoded plays out, then
// the file and the reason; the file stays open, rewound.
TEST_F(PlayerDecodeFaultTest, PlayTheDecoderCannotGoOnWithIsSaid) {
  InstallStandIn();
  CreateForm();
  const std::string mp3 = MakeMp3("stops.mp3", 2, 44100, 4410);
  setenv("PLAYER_FAKE_PLAY_RESULT", std::to_string(kPlayStreamError).c_str(), 1);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  KvClick(Form->PlayBitBtn1);
  ASSERT_TRUE(Form->PlayActive());
  Driver->expectMessage(
      "MP3 Playing Failed !\n\r" + mp3 + ": The decoder stopped before the end of the audio", mrOk);
  Advance(1000);
  Driver->verify();
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_TRUE(Form->IsOpen);
  EXPECT_TRUE(Form->PlayBitBtn1->Enabled());
}

// A file the decoder gives no audio for: "No filled buffers" names the file and the reason, and the
// file stays open.
TEST_F(PlayerDecodeFaultTest, PlayWithNoAudioNamesTheFile) {
  InstallStandIn();
  CreateForm();
  const std::string mp3 = MakeMp3("silent.mp3", 2, 44100, 4410);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  Driver->expectMessage("No filled buffers\n\r" + mp3 + ": The decoder gave no audio", mrOk);
  KvClick(Form->PlayBitBtn1);
  Driver->verify();
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_TRUE(Form->IsOpen);
}

}  // namespace
