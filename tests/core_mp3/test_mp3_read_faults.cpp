// Reads the disk fails in the MP3 commands on the real main window: the MP3 file opened or
// decoded, and the copy of the working file the encoder reads. Each names the file and the
// system's reason, and leaves no output, no temporary, and the editor as it was.
#include <cerrno>
#include <fstream>
#include <sstream>

#include "Mp3TestSupport.h"
#include "ReadFaults.h"

namespace {

using mp3test::EncoderAnswers;
using mp3test::kOpenQuestion;

// Six seconds: well past the decoder's first 64 KiB read.
constexpr std::size_t kFaultFrames = 44100 * 6;

std::vector<std::uint8_t> UsersBytes() { return {'m', 'i', 'n', 'e'}; }

struct DecodeFaultRow {
  const char* Name;
  const char* Decoder;  // "real", or a stand-in whose decode fails on a read after the open
  bool Ask;             // "Decode MP3...." with its dialogs; else "&Open..." of the MP3 file
  double From;          // where the disk fails, as a share of the MP3 file; below 0 no fault
  const char* Message;  // the file and the reason follow it
};
void PrintTo(const DecodeFaultRow& Row, std::ostream* Os) { *Os << Row.Name; }

class Mp3DecodeReadFaultTest : public Mp3FormTest, public ::testing::WithParamInterface<DecodeFaultRow> {};

TEST_P(Mp3DecodeReadFaultTest, NamesTheMp3FileAndTheReasonAndLeavesNothing) {
  const DecodeFaultRow& row = GetParam();
  if (std::string(row.Decoder) == "real") {
    InstallRealLibraries();
  } else {
    Install(mp3test::FakeLibrary(row.Decoder), "Hordel2.so");
  }
  CreateForm();
  ASSERT_TRUE(Form->gfDecoderOK);
  const std::string mp3 = LameMp3("faulty.mp3", 2, 44100, kFaultFrames);
  // The user's files under the names the command shows or proposes.
  const std::string shown = Dir + "/~faulty.wav", chosen = Dir + "/faulty.wav";
  kvtest::WriteFile(shown, UsersBytes());
  kvtest::WriteFile(chosen, UsersBytes());
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(mp3));
  {
    std::unique_ptr<KvReadFaultScope> fault;
    if (row.From >= 0)
      fault = std::make_unique<KvReadFaultScope>(
          "faulty.mp3", EIO, static_cast<std::int64_t>(static_cast<double>(size) * row.From));
    Driver->expectOpenDialog(mp3);
    if (row.Ask) {
      Driver->expectSaveDialog(chosen);
    } else {
      Driver->expectMessage(kOpenQuestion, mrYes);
    }
    Driver->expectMessage(row.Message);  // and no box after it
    if (row.Ask)
      Form->Decode1Click(nullptr);
    else
      Form->Open1Click(nullptr);
    if (row.From >= 0) {
      EXPECT_GT(KvFailedReadCount(), 0);
    }
  }
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  EXPECT_EQ(Driver->Messages.back().Text, std::string(row.Message) + "\n\r" + mp3 + "\n\rInput/output error");
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(kvtest::ReadFile(shown), UsersBytes());
  EXPECT_EQ(kvtest::ReadFile(chosen), UsersBytes());
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Mp3DecodeReadFaultTest,
    ::testing::Values(
        // The first bytes: the editor's own test of the file meets the fault before the decoder.
        DecodeFaultRow{"OpenFirstBytes", "real", false, 0.0, "Can NOT Set Up Decoder !"},
        DecodeFaultRow{"OpenHalfWay", "real", false, 0.5, "Can NOT Set Up Decoder !"},
        DecodeFaultRow{"DecodeCommandFirstBytes", "real", true, 0.0, "Can NOT Set Up Decoder !"},
        DecodeFaultRow{"OpenWhileDecoding", "dec_read_fails", false, -1,
                       "MP3 Decoding Failed !\n\rAborting...."}),
    [](const ::testing::TestParamInfo<DecodeFaultRow>& info) { return std::string(info.param.Name); });

class Mp3EncodeReadFaultTest : public Mp3FormTest, public ::testing::WithParamInterface<std::int64_t> {};

// The encoder reads the copy of the working file the editor wrote; its window reports a failed
// read with that file and the reason, and the editor adds nothing.
TEST_P(Mp3EncodeReadFaultTest, NamesTheCopyAndTheReasonAndKeepsTheWorkingFile) {
  InstallRealLibraries();
  CreateForm();
  Driver->expectOpenDialog(WriteSineWav("song.wav", 2, 44100, 44100));
  Form->Open1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  const std::string tmp = Dir + "/tmp";
  ForceDirectories(tmp);
  Form->gfDfltTmpDir = tmp;
  const auto* data = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
  const std::vector<std::uint8_t> before(data, data + Form->gWrkStream->Size());

  const std::string mp3 = Dir + "/song.mp3", log = Dir + "/encoder.log";
  Driver->expectSaveDialog(mp3);
  {
    KvReadFaultScope fault("/Kelvara2-enc-", EIO, GetParam());
    EncoderAnswers answers("action=encode\nlog=" + log);
    Form->Encode1Click(nullptr);
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  Driver->verify();
  EXPECT_TRUE(Driver->Messages.empty());
  std::ifstream f(log);
  std::stringstream text;
  text << f.rdbuf();
  const std::string head = "Reading the wave file failed.\n" + tmp + "/Kelvara2-enc-";
  const std::string tail = ".wav\nInput/output error\n";
  EXPECT_EQ(text.str().rfind(head, 0), 0u) << text.str();
  EXPECT_TRUE(text.str().size() > tail.size() &&
              text.str().compare(text.str().size() - tail.size(), tail.size(), tail) == 0)
      << text.str();
  EXPECT_FALSE(FileExists(mp3));
  EXPECT_TRUE(Temporaries().empty());
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_FALSE(Form->gfModified);
  const auto* after = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
  EXPECT_EQ(std::vector<std::uint8_t>(after, after + Form->gWrkStream->Size()), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, Mp3EncodeReadFaultTest, ::testing::Values(0, 100000),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                           return std::string(info.param == 0 ? "InTheHeader" : "AmongTheSamples");
                         });

}  // namespace
