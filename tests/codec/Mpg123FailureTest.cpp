// libmpg123 failing inside the decoder library, on an MP3 file whose rate changes: its result for
// a frame replaced (Mpg123Faults.h), as memory it runs out of cannot be refused from here. Memory
// refused fails the call with ENOMEM as its reason and the next call goes on where it stopped, as
// memory the decoder's own code is refused does (AllocFailureTest.cpp); any other failure of the
// decoder ends the decoding as a stream error; only a result that says the bytes held no frame
// plays as a silent frame. Nothing is handed out as a whole decode that is not one.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CodecLibs.h"
#include "Mp3Corpus.h"
#include "Mpg123Faults.h"
#include "PlayHelpers.h"
#include "TestEnv.h"

namespace codectest {
namespace {

const std::string& TwoRatesMp3() {
  static const std::string path =
      kvtest::BuildMp3Case(kvtest::Mp3Case::JoinedTwoRates, KvMakeTempSubdir("mp3-mpg123-fault"));
  return path;
}

std::vector<std::int16_t> PlayedUndisturbed() {
  EXPECT_NE(OpenForPlay(TwoRatesMp3()), nullptr);
  return PlayAll(nullptr, 0).samples;
}

// One play chunk, the decoder's frames failing with code from the nth call on (0: none).
FaultedChunk ChunkWithDecodeFault(std::vector<std::int16_t>& out, int failFrom, int code) {
  return PlayChunkUnder<KvMpg123FaultScope>(out, failFrom > 0, KvFailedMpg123Count, KvMpg123Call::DecodeFrame,
                                            failFrom, code);
}

// Every chunk of a whole play meets libmpg123 running out of memory from its nth frame call on;
// one that fails is asked for again once memory is back, and goes on where it stopped.
TEST(Hordel2Libmpg123Failure, OutOfMemoryFailsThePlayChunkWithTheReasonAndTheNextGoesOn) {
  const std::vector<std::int16_t> whole = PlayedUndisturbed();
  ASSERT_FALSE(whole.empty());
  for (const int n : {1, 2, 3, 8}) {
    SCOPED_TRACE("from call " + std::to_string(n));
    ASSERT_NE(OpenForPlay(TwoRatesMp3()), nullptr);
    std::vector<std::int16_t> played;
    const int failures = PlayThroughMemoryRefusals(played, [n](std::vector<std::int16_t>& out, bool armed) {
      return ChunkWithDecodeFault(out, armed ? n : 0, MPG123_OUT_OF_MEM);
    });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(played, whole);
  }
  Decoder().Dispose();
}

// A failure of the decoder other than memory ends the play: what was decoded before it plays,
// then every chunk reports the stream error, never the end; a rewind plays the file again.
TEST(Hordel2Libmpg123Failure, AnotherFailureOfTheDecoderEndsThePlayAsAStreamError) {
  const std::vector<std::int16_t> whole = PlayedUndisturbed();
  for (const int code : {MPG123_NO_BUFFERS, MPG123_BAD_DECODER_SETUP, MPG123_ERR_NULL}) {
    SCOPED_TRACE("code " + std::to_string(code));
    ASSERT_NE(OpenForPlay(TwoRatesMp3()), nullptr);
    std::vector<std::int16_t> played;
    ASSERT_GT(ChunkWithDecodeFault(played, 0, 0).Result, 0);
    const FaultedChunk c = ChunkWithDecodeFault(played, 5, code);
    ASSERT_GT(c.Faults, 0);
    ASSERT_TRUE(c.Result == kPlayStreamError || c.Result > 0) << c.Result;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ChunkWithDecodeFault(played, 0, 0).Result, kPlayStreamError);
    ASSERT_LT(played.size(), whole.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), whole.begin()));
    Decoder().RewindPlay();
    EXPECT_EQ(PlayAll(nullptr, 0).samples, whole);
  }
  Decoder().Dispose();
}

// Results that say the bytes held no frame (junk, a frame it cannot sync on) play as silent
// frames: the whole file's length, no failure.
TEST(Hordel2Libmpg123Failure, NoFrameInTheBytesPlaysAsSilence) {
  const std::vector<std::int16_t> whole = PlayedUndisturbed();
  for (const int code : {MPG123_RESYNC_FAIL, MPG123_OUT_OF_SYNC}) {
    SCOPED_TRACE("code " + std::to_string(code));
    ASSERT_NE(OpenForPlay(TwoRatesMp3()), nullptr);
    std::vector<std::int16_t> played;
    int failed = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      const FaultedChunk c = ChunkWithDecodeFault(played, 1, code);
      failed += c.Faults;
      ASSERT_GE(c.Result, 0);
      if (c.Result == 0) break;
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(played.size(), whole.size());
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](std::int16_t s) { return s == 0; }));
  }
  Decoder().Dispose();
}

TEST(Hordel2Libmpg123Failure, ASeekThatRunsOutOfMemoryFailsTheNextChunkThenLandsOnceMemoryIsBack) {
  const std::vector<std::int16_t> whole = PlayedUndisturbed();
  ASSERT_NE(OpenForPlay(TwoRatesMp3()), nullptr);
  const auto target = static_cast<std::uint32_t>(whole.size() / 2 / 2);
  std::uint8_t a = 0, b = 0;
  int failed = 0;
  {
    KvMpg123FaultScope fault(KvMpg123Call::DecodeFrame, 3, MPG123_OUT_OF_MEM);
    Decoder().Seek(target * 4, &a, &b);
    failed = KvFailedMpg123Count();
  }
  ASSERT_GT(failed, 0);
  std::vector<std::int16_t> got;
  const FaultedChunk c = ChunkWithDecodeFault(got, 0, 0);
  EXPECT_EQ(c.Result, kPlayReadError);
  EXPECT_EQ(c.Errno, ENOMEM);
  const std::uint32_t at = Decoder().Seek(target * 4, &a, &b);
  ASSERT_GT(ChunkWithDecodeFault(got, 0, 0).Result, 0);
  const std::size_t from = at / 4 * 2;
  ASSERT_LE(from + got.size(), whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + static_cast<std::ptrdiff_t>(from)));
  Decoder().Dispose();
}

// The editor's decode to a wave file: memory refused fails it with ENOMEM, another failure of
// the decoder as a stream error, and neither leaves a file; frames that were not there decode as
// silence.
TEST(Hordel2Libmpg123Failure, TheDecodeToAWaveFileFailsWithTheReasonAndLeavesNoFile) {
  struct Row {
    int Code;
    std::int32_t Rc;
    int Errno;
  };
  const Row rows[] = {{MPG123_OUT_OF_MEM, kDecodeReadError, ENOMEM},
                      {MPG123_NO_BUFFERS, kDecodeStreamError, 0},
                      {MPG123_RESYNC_FAIL, kDecodeOk, 0}};
  const std::string dir = KvMakeTempSubdir("mp3-mpg123-fault-out");
  const std::string wav = dir + "/out.wav";
  const TCodecName in = Name(TwoRatesMp3()), dummy = Name("99.99"), out = Name(wav);
  TDecGfp* rec = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.Code));
    ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
    ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
    ASSERT_GT(Decoder().InitOutFile2(&out), 0);
    std::int32_t rc = 0;
    int err = 0, failed = 0;
    {
      KvMpg123FaultScope fault(KvMpg123Call::DecodeFrame, 40, row.Code);
      errno = 0;
      rc = Decoder().Decoder(0);
      err = errno;
      failed = KvFailedMpg123Count();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(rc, row.Rc);
    if (row.Errno != 0) {
      EXPECT_EQ(err, row.Errno);
    }
    EXPECT_EQ(std::filesystem::exists(wav), row.Rc == kDecodeOk);
    std::filesystem::remove(wav);
    Decoder().Dispose();
  }
}

// The scan that opens the file: memory libmpg123 runs out of while parsing fails the open with
// ENOMEM, never gives a stream cut short as if the file ended there.
TEST(Hordel2Libmpg123Failure, AnOpenThatRunsOutOfMemoryWhileParsingFailsWithTheReason) {
  const std::vector<std::int16_t> whole = PlayedUndisturbed();
  const TCodecName in = Name(TwoRatesMp3()), dummy = Name("99.99");
  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  for (const int n : {1, 2, 50}) {
    SCOPED_TRACE("from call " + std::to_string(n));
    std::int32_t rc = 0;
    int err = 0, failed = 0;
    {
      KvMpg123FaultScope fault(KvMpg123Call::ParseFrame, n, MPG123_OUT_OF_MEM);
      errno = 0;
      rc = Decoder().InitDecoder2(&in, &dummy);
      err = errno;
      failed = KvFailedMpg123Count();
    }
    ASSERT_GT(failed, 0);
    EXPECT_EQ(rc, kInitReadError);
    EXPECT_EQ(err, ENOMEM);
    EXPECT_EQ(rec->SampleRate, 0);
  }
  ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
  EXPECT_EQ(PlayAll(nullptr, 0).samples, whole);
  Decoder().Dispose();
}

}  // namespace
}  // namespace codectest
