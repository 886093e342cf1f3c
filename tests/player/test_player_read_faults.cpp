// A disk that fails reads of the MP3 file while the player opens it or decodes it to a WAV file:
// the player names the file and the system's reason, writes nothing and goes on with the file
// closed.
#include <cerrno>
#include <filesystem>

#include "PlayerFixture.h"
#include "ReadFaults.h"
#include "SysUtils.h"

namespace {

struct PlayerReadFaultRow {
  const char* Name;
  bool WhileDecoding;   // the fault starts once the file is open, at "Decode to File"
  const char* Message;  // then the file and the reason
};
void PrintTo(const PlayerReadFaultRow& Row, std::ostream* Os) { *Os << Row.Name; }

class PlayerReadFaultTest : public PlayerTest, public ::testing::WithParamInterface<PlayerReadFaultRow> {};

TEST_P(PlayerReadFaultTest, NamesTheFileAndTheReasonAndWritesNothing) {
  const PlayerReadFaultRow& row = GetParam();
  CreateForm();
  // Six seconds: past the decoder's first 64 KiB read, and past the player's own test of the file.
  const std::string mp3 = MakeMp3("faulty.mp3", 2, 44100, 44100 * 6);
  const auto half = static_cast<std::int64_t>(std::filesystem::file_size(mp3) / 2);
  const std::string wav = Dir + "/faulty.wav";
  const std::string expected = std::string(row.Message) + "\n\r" + mp3 + ": Input/output error";
  {
    std::unique_ptr<KvReadFaultScope> fault;
    if (!row.WhileDecoding) fault = std::make_unique<KvReadFaultScope>("faulty.mp3", EIO, half);
    Driver->expectOpenDialog(mp3);
    if (!row.WhileDecoding) Driver->expectMessage(expected, mrOk);
    Form->OpenSpdBtn1Click(nullptr);
    if (row.WhileDecoding) {
      ASSERT_TRUE(Form->IsOpen);
      fault = std::make_unique<KvReadFaultScope>("faulty.mp3", EIO, half);
      Driver->expectSaveDialog(wav);
      Driver->expectMessage(expected, mrOk);
      KvClick(Form->DecSpdBtn1);
    }
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  EXPECT_EQ(Driver->Messages.back().Text, expected);
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
  EXPECT_FALSE(Form->IsOpen);
  EXPECT_TRUE(Form->OpenSpdBtn1->Enabled());
  EXPECT_TRUE(Driver->Halts.empty());
  EXPECT_FALSE(FileExists(wav));
}

INSTANTIATE_TEST_SUITE_P(Faults, PlayerReadFaultTest,
                         ::testing::Values(PlayerReadFaultRow{"Open", false, "Can NOT Set Up Decoder !"},
                                           PlayerReadFaultRow{"DecodeToFile", true, "MP3 Decoding Failed !"}),
                         [](const ::testing::TestParamInfo<PlayerReadFaultRow>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
