// MP3 files as users have them (tags, junk and pages after the audio, joined files, variable and
// free bit rates), opened in the editor as a user does: "&Open...", the MP3 file, Yes. The
// working stream holds what the reference decoder (mpg123 -w) makes of the same bytes, sample
// frame for sample frame.
#include <algorithm>
#include <cstring>

#include "Mp3Corpus.h"
#include "Mp3TestSupport.h"

namespace kvtest {
// The case's name in test output.
static void PrintTo(Mp3Case C, std::ostream* Os) { *Os << Mp3CaseName(C); }
}  // namespace kvtest

namespace {

using kvtest::Mp3Case;
using mp3test::kOpenQuestion;

class Mp3CorpusOpenTest : public Mp3FormTest {
 protected:
  // Opens Mp3 through the menu; the working stream's samples (16-bit, interleaved).
  std::vector<std::int16_t> OpenThroughMenu(const std::string& Mp3) {
    Driver->expectOpenDialog(Mp3);
    Driver->expectMessage(kOpenQuestion, mrYes);
    KvClickMenu(Form->Open1);
    Driver->verify();
    if (!Form->gfWrkStreamOpen) {
      ADD_FAILURE() << "not opened: "
                    << (Driver->Messages.empty() ? std::string() : std::string(Driver->Messages.back().Text));
      return {};
    }
    EXPECT_TRUE(Form->gfModified);
    EXPECT_EQ(Form->gfOrigHdr.BitsSample, 16);
    const auto* data = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()) + Form->gfOrigHdr.HdrSize;
    std::vector<std::int16_t> samples(Form->gfOrigHdr.DataSize / 2);
    std::memcpy(samples.data(), data, samples.size() * 2);
    return samples;
  }
};

class Mp3CorpusCaseTest : public Mp3CorpusOpenTest, public ::testing::WithParamInterface<Mp3Case> {};

TEST_P(Mp3CorpusCaseTest, OpensWhatTheReferenceDecoderDecodes) {
  InstallRealLibraries();
  CreateForm();
  const std::string name = kvtest::Mp3CaseName(GetParam());
  const std::string mp3 = kvtest::BuildMp3Case(GetParam(), Dir);
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(mp3, Dir + "/" + name + ".mpg123.wav");
  ASSERT_EQ(ref.exitCode, 0);
  ASSERT_GT(ref.samples.size(), 0u);
  const std::vector<std::int16_t> got = OpenThroughMenu(mp3);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, static_cast<Cardinal>(ref.rate));
  ASSERT_EQ(Form->gfOrigHdr.NumChannels, ref.channels);
  EXPECT_EQ(kvtest::FirstSampleDifference(got, ref.samples, ref.channels), "");
  EXPECT_TRUE(Temporaries().empty());
}

// Every case but the one whose rate changes (below).
std::vector<Mp3Case> OneRateCases() {
  std::vector<Mp3Case> cases = kvtest::AllMp3Cases();
  std::erase(cases, Mp3Case::JoinedTwoRates);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, Mp3CorpusCaseTest, ::testing::ValuesIn(OneRateCases()),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

// The reference decoder keeps only the last part of a file whose rate changes; the editor opens
// the whole at the first part's rate: the first part as its own file decodes, then the last part
// of the same bytes as the reference decodes it, each of its sample frames giving two.
TEST_F(Mp3CorpusOpenTest, TwoFilesJoinedAtTwoRatesOpenWholeAtTheFirstRate) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = kvtest::BuildMp3Case(Mp3Case::JoinedTwoRates, Dir);
  const kvtest::RefDecode first =
      kvtest::DecodeWithMpg123(kvtest::BuildMp3Case(Mp3Case::Plain44, Dir), Dir + "/first.mpg123.wav");
  const kvtest::RefDecode last = kvtest::DecodeWithMpg123(mp3, Dir + "/joined.mpg123.wav");
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(last.exitCode, 0);
  ASSERT_EQ(last.rate, 22050);
  const std::vector<std::int16_t> got = OpenThroughMenu(mp3);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, 44100u);
  ASSERT_EQ(Form->gfOrigHdr.NumChannels, 2);
  ASSERT_GE(got.size(), first.samples.size());
  EXPECT_EQ(
      kvtest::FirstSampleDifference(
          {got.begin(), got.begin() + static_cast<std::ptrdiff_t>(first.samples.size())}, first.samples, 2),
      "");
  // The end's padding may be trimmed (under one frame).
  const auto rest = static_cast<std::int64_t>(got.size() - first.samples.size()) / 2;
  const auto lastFrames = static_cast<std::int64_t>(last.samples.size()) / 2;
  EXPECT_LE(rest, 2 * lastFrames);
  EXPECT_GE(rest, 2 * lastFrames - 1152);
}

}  // namespace
