// MP3 files as users have them (tags, junk and pages after the audio, joined files, variable and
// free bit rates, files joined at two rates), opened in the editor as a user does: "&Open...", the
// MP3 file, Yes. The working stream holds what the reference decoder (mpg123 -w) makes of the same
// bytes, sample frame for sample frame; a file joined at two rates, its parts at the higher rate.
#include <algorithm>
#include <cstring>

#include "Mp3Corpus.h"
#include "Mp3TestSupport.h"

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

// Every case but those whose rate changes (below).
std::vector<Mp3Case> OneRateCases() {
  std::vector<Mp3Case> cases = kvtest::AllMp3Cases();
  std::erase_if(cases, kvtest::Mp3CaseJoinsTwoRates);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, Mp3CorpusCaseTest, ::testing::ValuesIn(OneRateCases()),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

class Mp3CorpusTwoRatesTest : public Mp3CorpusOpenTest, public ::testing::WithParamInterface<Mp3Case> {};

// Two files at two rates joined open whole at the higher rate: the part at that rate as the
// reference decoder gives it, the other converted.
TEST_P(Mp3CorpusTwoRatesTest, OpensWholeAtTheHigherRate) {
  InstallRealLibraries();
  CreateForm();
  const std::vector<std::int16_t> got = OpenThroughMenu(kvtest::BuildMp3Case(GetParam(), Dir));
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  ASSERT_EQ(Form->gfOrigHdr.NumChannels, 2);
  EXPECT_EQ(kvtest::CheckJoinedAtTwoRates(GetParam(), Dir, got, static_cast<int>(Form->gfOrigHdr.SampleRate)),
            "");
  EXPECT_TRUE(Temporaries().empty());
}

// A lone frame of another rate and channel count in junk between 16 kHz mono parts decides
// nothing and is no audio: the file opens as 16 kHz mono, as long as the reference decoder's
// decode of the same bytes with that frame overwritten by junk, and starting with its samples of
// the 30 frames before the junk.
TEST_F(Mp3CorpusOpenTest, AFrameAloneInJunkDecidesNeitherTheRateNorTheChannels) {
  InstallRealLibraries();
  CreateForm();
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(kvtest::BuildFramesAloneInJunk(Dir, false, true),
                                                         Dir + "/FalseFrameInJunk.mpg123.wav");
  ASSERT_EQ(ref.exitCode, 0);
  const std::vector<std::int16_t> got = OpenThroughMenu(kvtest::BuildFramesAloneInJunk(Dir, false));
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, 16000u);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 1);
  EXPECT_EQ(ref.rate, 16000);
  EXPECT_EQ(got.size(), ref.samples.size());
  const auto head = static_cast<std::ptrdiff_t>(std::min<std::size_t>({30 * 576, got.size(), ref.samples.size()}));
  EXPECT_EQ(kvtest::FirstSampleDifference({got.begin(), got.begin() + head},
                                          {ref.samples.begin(), ref.samples.begin() + head}, 1),
            "");
  EXPECT_TRUE(Temporaries().empty());
}

// Free-format files of two frame sizes joined open whole: the second keeps every frame.
TEST_F(Mp3CorpusOpenTest, AFreeFormatPartAfterAnotherKeepsItsAudio) {
  InstallRealLibraries();
  CreateForm();
  const auto [mp3, frames] = kvtest::BuildTwoFreeFormatSizes(Dir);
  const std::vector<std::int16_t> got = OpenThroughMenu(mp3);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(got.size(), frames * 2);
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Mp3CorpusTwoRatesTest,
                         ::testing::Values(Mp3Case::JoinedTwoRates, Mp3Case::LowRateHead,
                                           Mp3Case::LowRateTail),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

}  // namespace
