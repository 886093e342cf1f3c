// A disk that fails reads of the MP3 file while the player opens it, decodes it to a WAV file or
// plays it: the player names the file and the system's reason and writes nothing.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "ReadFaults.h"
#include "SysUtils.h"
#include "WavBuilder.h"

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

// A read the disk fails while the file plays: what was read plays out, then the playing stops
// with the file and the reason instead of passing for the end of the track. A single file stays
// open, ready to play from its start, up to the bad part while the disk still fails it and to its
// end once the disk reads again; a playing list stops as its own
// Stop stops it and does not go on to the next entry.
class PlayerPlayReadFaultTest : public PlayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayerPlayReadFaultTest, StopsWithTheFileAndTheReason) {
  const bool inList = GetParam();
  CreateForm();
  const std::string mp3 = MakeMp3("faulty.mp3", 2, 44100, 44100 * 6);
  const auto half = static_cast<std::int64_t>(std::filesystem::file_size(mp3) / 2);
  const std::string next = MakeMp3("next.mp3", 2, 44100, 44100 / 2);
  if (inList) {
    KvClick(Form->ShowPlaySpdBtn1);
    const std::string list = Dir + "/two.m3u";
    const std::string text = mp3 + "\r\n" + next + "\r\n";
    kvtest::WriteFile(list, std::vector<std::uint8_t>(text.begin(), text.end()));
    Driver->expectOpenDialog(list);
    KvClick(Form->PlayLstOpenSpdBtn1);
    ASSERT_EQ(Form->PlyLstItmLstBx1->Count(), 2);
  } else {
    OpenThroughDialog(mp3);
  }
  KvClick(inList ? Form->PlyLstPlyBitBtn1 : Form->PlayBitBtn1);
  ASSERT_TRUE(Form->PlayActive());
  EXPECT_EQ(Form->MP3PlayerFileName, mp3);
  {
    const KvReadFaultScope fault("faulty.mp3", EIO, half);
    Advance(1000);  // the first half plays
    EXPECT_TRUE(Form->PlayActive());
    Driver->expectMessage("MP3 Playing Failed !\n\r" + mp3 + ": Input/output error", mrOk);
    Advance(6000);
    EXPECT_GT(KvFailedReadCount(), 0);
    if (!inList) {
      // While the disk still fails, "PLAY" plays the start again, which reads, and stops with the
      // file and the reason where the disk fails.
      KvClick(Form->PlayBitBtn1);
      EXPECT_TRUE(Form->PlayActive());
      Driver->expectMessage("MP3 Playing Failed !\n\r" + mp3 + ": Input/output error", mrOk);
      Advance(7000);
      EXPECT_FALSE(Form->PlayActive());
    }
  }
  Driver->verify();
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_FALSE(Form->PlayTheList);
  EXPECT_EQ(Form->MP3PlayerFileName, mp3);  // the next entry was never opened
  EXPECT_EQ(Form->IsOpen, !inList);
  EXPECT_EQ(Form->PlayBitBtn1->Enabled(), !inList);
  EXPECT_FALSE(Form->StopBitBtn1->Enabled());
  EXPECT_TRUE(Driver->Halts.empty());
  if (inList) {
    EXPECT_TRUE(Form->PlyLstPlyBitBtn1->Enabled());
    EXPECT_FALSE(Form->PlyLstStpBitBtn1->Enabled());
    return;
  }
  // The file plays again from its start once the disk reads.
  KvClick(Form->PlayBitBtn1);
  EXPECT_TRUE(Form->PlayActive());
  Advance(6500);
  EXPECT_FALSE(Form->PlayActive());
  EXPECT_TRUE(Form->IsOpen);
}

INSTANTIATE_TEST_SUITE_P(Faults, PlayerPlayReadFaultTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InAList" : "SingleFile");
                         });

}  // namespace
