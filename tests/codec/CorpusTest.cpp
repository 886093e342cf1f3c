// Hordel2 on MP3 files as users have them: junk, tags and error pages after the audio, joined files,
// variable rates without an info frame, free format. Each is decoded to a file and in play chunks,
// and compared with the reference decoder (mpg123 -w) sample for sample. Both run libmpg123's
// gapless decoding, so the encoder's delay and padding are removed alike on both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CodecLibs.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

using kvtest::Mp3Case;

const std::string& CorpusDir() {
  static const std::string dir = KvMakeTempSubdir("mp3-corpus");
  return dir;
}

// What the library makes of one file: the record, the decode to file and the play chunks.
struct LibRun {
  std::int32_t totalFrames = -1, bitRate = -1;
  float durationSecs = -1;
  DecodedWav file;
  std::vector<std::int16_t> played;
};

LibRun RunLibrary(const std::string& mp3, const std::string& name) {
  LibRun r;
  TDecGfp* rec = OpenForPlay(mp3);
  if (rec == nullptr) {
    ADD_FAILURE() << "efInitDecoder2 refused " << mp3;
    return r;
  }
  r.totalFrames = rec->TotalFrames;
  r.bitRate = rec->BitRate;
  r.durationSecs = rec->DurationSecs;
  r.played = PlayAll(nullptr, 0).samples;
  Decoder().Dispose();
  r.file = DecodeMp3(mp3, DecTmp(name + ".wav"));
  return r;
}

class Hordel2Corpus : public ::testing::TestWithParam<Mp3Case> {};

// Every case of one rate: what the reference decoder writes, in the file and in the chunks; the
// length the record states is what is written; the bit rate is the audio frames' bytes x 8 over
// the time they last, free-format frames' too.
TEST_P(Hordel2Corpus, DecodesWhatTheReferenceDecoderDoes) {
  const std::string name = kvtest::Mp3CaseName(GetParam());
  const std::string mp3 = kvtest::BuildMp3Case(GetParam(), CorpusDir());
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(mp3, DecTmp(name + ".mpg123.wav"));
  ASSERT_EQ(ref.exitCode, 0);
  ASSERT_GT(ref.samples.size(), 0u);

  const LibRun lib = RunLibrary(mp3, name);
  ASSERT_EQ(lib.file.rc, kDecodeOk);
  EXPECT_EQ(lib.file.rate, ref.rate);
  ASSERT_EQ(lib.file.channels, ref.channels);
  EXPECT_EQ(kvtest::FirstSampleDifference(lib.file.samples, ref.samples, ref.channels), "")
      << "decode to file";
  EXPECT_EQ(kvtest::FirstSampleDifference(lib.played, lib.file.samples, ref.channels), "") << "play chunks";
  const auto written = static_cast<std::int64_t>(lib.file.samples.size()) / lib.file.channels;
  EXPECT_EQ(lib.totalFrames, written);
  EXPECT_NEAR(lib.durationSecs, static_cast<double>(written) / lib.file.rate, 1e-3);
  EXPECT_EQ(lib.bitRate, kvtest::AudioKbps(kvtest::WalkMp3Frames(kvtest::ReadFile(mp3))));
}

INSTANTIATE_TEST_SUITE_P(Files, Hordel2Corpus,
                         ::testing::Values(Mp3Case::Plain44, Mp3Case::Plain22, Mp3Case::TrailingZeros1100,
                                           Mp3Case::TrailingZeros4K, Mp3Case::TrailingZeros64K,
                                           Mp3Case::TrailingRandom2K, Mp3Case::TrailingRandom500,
                                           Mp3Case::Lyrics3Long, Mp3Case::Lyrics3Short, Mp3Case::ApeText,
                                           Mp3Case::ApeCover, Mp3Case::Id3v24AtEnd, Mp3Case::CutWithHtml,
                                           Mp3Case::JoinedSameRate, Mp3Case::VbrNoInfo, Mp3Case::FreeFormat,
                                           Mp3Case::FreeFormatNoInfo, Mp3Case::JunkBetweenFrames,
                                           Mp3Case::Tone1k22, Mp3Case::Tone15k44),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

class Hordel2TwoRates : public ::testing::TestWithParam<Mp3Case> {};

// Two files at two rates joined decode whole at the higher rate, in the file and in the chunks
// alike, and the record counts what is written.
TEST_P(Hordel2TwoRates, DecodeWholeAtTheHigherRate) {
  const std::string name = kvtest::Mp3CaseName(GetParam());
  const std::string mp3 = kvtest::BuildMp3Case(GetParam(), CorpusDir());
  const LibRun lib = RunLibrary(mp3, name);
  ASSERT_EQ(lib.file.rc, kDecodeOk);
  ASSERT_EQ(lib.file.channels, 2);
  EXPECT_EQ(kvtest::CheckJoinedAtTwoRates(GetParam(), CorpusDir(), lib.file.samples, lib.file.rate), "");
  EXPECT_EQ(kvtest::FirstSampleDifference(lib.played, lib.file.samples, 2), "") << "play chunks";
  const auto written = static_cast<std::int64_t>(lib.file.samples.size()) / 2;
  EXPECT_EQ(lib.totalFrames, written);
  EXPECT_NEAR(lib.durationSecs, static_cast<double>(written) / lib.file.rate, 1e-3);
  EXPECT_EQ(lib.bitRate, kvtest::AudioKbps(kvtest::WalkMp3Frames(kvtest::ReadFile(mp3))));
}

INSTANTIATE_TEST_SUITE_P(Files, Hordel2TwoRates,
                         ::testing::Values(Mp3Case::JoinedTwoRates, Mp3Case::LowRateHead,
                                           Mp3Case::LowRateTail),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

// The player's seek into the later part lands where it says: the chunks from there are the decode
// to file from that sample frame on.
TEST(Hordel2, SeeksIntoTheLastPartOfAJoinedFileLandWhereTheySay) {
  for (const Mp3Case c : {Mp3Case::JoinedSameRate, Mp3Case::JoinedTwoRates}) {
    const std::string name = kvtest::Mp3CaseName(c);
    SCOPED_TRACE(name);
    const std::string mp3 = kvtest::BuildMp3Case(c, CorpusDir());
    const DecodedWav whole = DecodeMp3(mp3, DecTmp(name + ".seek.wav"));
    ASSERT_EQ(whole.rc, kDecodeOk);
    const std::size_t frames = whole.samples.size() / 2;
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    for (const double at : {0.9, 0.75, 0.6, 0.5, 0.45}) {
      const auto target = static_cast<std::uint32_t>(static_cast<double>(frames) * at) * 4;
      std::uint8_t a = 1, b = 1;
      const std::uint32_t pos = Decoder().Seek(target, &a, &b);
      ASSERT_EQ(pos % 4, 0u);
      EXPECT_EQ(pos, target);
      const std::vector<std::int16_t> after = PlayAll(nullptr, 0).samples;
      const std::vector<std::int16_t> want(whole.samples.begin() + pos / 2, whole.samples.end());
      EXPECT_EQ(kvtest::FirstSampleDifference(after, want, 2), "") << "seek to " << target;
    }
    Decoder().Dispose();
  }
}

// A play restart that cannot reopen the stream (the file changed under the player) is a failure,
// not the end of the track.
TEST(Hordel2, APlayRestartThatFailsIsAFailureNotTheEnd) {
  const std::vector<std::uint8_t> bytes =
      kvtest::ReadFile(kvtest::BuildMp3Case(Mp3Case::Plain44, CorpusDir()));
  const std::string mp3 = DecTmp("replaced.mp3");
  kvtest::WriteFile(mp3, bytes);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  // Overwritten in place: the library's descriptor now reads zeros.
  kvtest::WriteFile(mp3, std::vector<std::uint8_t>(bytes.size(), 0));
  Decoder().RewindPlay();
  std::vector<char> buf(kPlayBuffSize);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = kPlayBuffSize;
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  EXPECT_EQ(Decoder().PlayChunk(&hdr, kChunkLimit, &a, &b, nullptr, 0, &l, &r), kPlayStreamError);
  Decoder().Dispose();
}

}  // namespace
}  // namespace codectest
