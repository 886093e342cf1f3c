// Memory the system refuses part-way through opening, playing, seeking and decoding an MP3 file
// whose rate changes (the most the decoder allocates): the allocations a call makes are made to
// fail in turn, from the first on. A call that meets the refusal fails with ENOMEM as its reason,
// as a read the disk refuses fails with the disk's (the programs show it beside the file), leaves
// no file, and once memory is back the stream gives the samples of an undisturbed decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocFaults.h"
#include "CodecLibs.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

const std::string& Mp3() {
  static const std::string path =
      kvtest::BuildMp3Case(kvtest::Mp3Case::JoinedTwoRates, KvMakeTempSubdir("mp3-alloc"));
  return path;
}

// The most allocations a sweep expects one call to make.
constexpr int kSweepLimit = 400;

// One play chunk, the thread's allocations refused from the nth on (0: none).
FaultedChunk PlayChunkInto(std::vector<std::int16_t>& out, int failFrom) {
  return PlayChunkUnder<KvAllocationFaultScope>(out, failFrom > 0, KvFailedAllocationCount, failFrom);
}

std::vector<std::int16_t> Undisturbed() {
  EXPECT_NE(OpenForPlay(Mp3()), nullptr);
  return PlayAll(nullptr, 0).samples;
}

TEST(Hordel2Memory, AnOpenThatRunsOutOfMemoryFailsWithTheReason) {
  const TCodecName in = Name(Mp3()), dummy = Name("99.99");
  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  for (int n = 1;; ++n) {
    ASSERT_LT(n, kSweepLimit);
    std::int32_t rc = 0;
    int err = 0, refused = 0;
    {
      KvAllocationFaultScope fault(n);
      errno = 0;
      rc = Decoder().InitDecoder2(&in, &dummy);
      err = errno;
      refused = KvFailedAllocationCount();
    }
    if (refused == 0) {
      ASSERT_EQ(rc, 0);
      ASSERT_GT(n, 1) << "the open made no allocation to refuse";
      break;
    }
    EXPECT_EQ(rc, kInitReadError) << "allocation " << n;
    EXPECT_EQ(err, ENOMEM) << "allocation " << n;
    EXPECT_EQ(rec->SampleRate, 0) << "allocation " << n;
  }
  const std::vector<std::int16_t> played = PlayAll(nullptr, 0).samples;
  EXPECT_EQ(played, Undisturbed());
  Decoder().Dispose();
}

// Every chunk of a whole play meets a refusal from its nth allocation on; one that fails is asked
// for again once memory is back, as the player's next play asks, and goes on where it stopped.
TEST(Hordel2Memory, APlayChunkThatRunsOutOfMemoryFailsAndTheNextGoesOnWhereItStopped) {
  const std::vector<std::int16_t> whole = Undisturbed();
  for (const int n : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE("from allocation " + std::to_string(n));
    ASSERT_NE(OpenForPlay(Mp3()), nullptr);
    std::vector<std::int16_t> played;
    const int failures = PlayThroughMemoryRefusals(played, [n](std::vector<std::int16_t>& out, bool armed) {
      return PlayChunkInto(out, armed ? n : 0);
    });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(played, whole);
  }
  Decoder().Dispose();
}

TEST(Hordel2Memory, ASeekThatRunsOutOfMemoryFailsTheNextChunkThenLandsOnceMemoryIsBack) {
  const std::vector<std::int16_t> whole = Undisturbed();
  ASSERT_NE(OpenForPlay(Mp3()), nullptr);
  const std::uint32_t frames = static_cast<std::uint32_t>(whole.size() / 2);
  for (const std::uint32_t target : {frames / 5, frames / 2, frames - frames / 8}) {
    SCOPED_TRACE("seek to " + std::to_string(target));
    for (int n = 1;; ++n) {
      ASSERT_LT(n, kSweepLimit);
      std::uint8_t a = 0, b = 0;
      std::uint32_t at = 0;
      int refused = 0;
      {
        KvAllocationFaultScope fault(n);
        at = Decoder().Seek(target * 4, &a, &b);
        refused = KvFailedAllocationCount();
      }
      std::vector<std::int16_t> got;
      const FaultedChunk c = PlayChunkInto(got, 0);
      if (refused > 0) {
        EXPECT_EQ(c.Result, kPlayReadError) << "allocation " << n;
        EXPECT_EQ(c.Errno, ENOMEM) << "allocation " << n;
        continue;
      }
      ASSERT_GT(n, 1) << "the seek made no allocation to refuse";
      ASSERT_GT(c.Result, 0);
      const std::size_t from = at / 4 * 2;
      ASSERT_LE(from + got.size(), whole.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + static_cast<std::ptrdiff_t>(from)));
      break;
    }
  }
  Decoder().Dispose();
}

// The editor's decode to a wave file: no file is left, under its name or beside it.
TEST(Hordel2Memory, ADecodeThatRunsOutOfMemoryLeavesNoFile) {
  const std::string dir = KvMakeTempSubdir("mp3-alloc-out");
  const std::string wav = dir + "/out.wav";
  const TCodecName in = Name(Mp3()), dummy = Name("99.99"), out = Name(wav);
  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  for (int n = 1;; ++n) {
    ASSERT_LT(n, kSweepLimit);
    ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
    std::int32_t made = 0, rc = kDecodeNotReady;
    int err = 0, refused = 0;
    {
      KvAllocationFaultScope fault(n);
      errno = 0;
      made = Decoder().InitOutFile2(&out);
      if (made > 0) rc = Decoder().Decoder(0);
      err = errno;
      refused = KvFailedAllocationCount();
    }
    if (refused == 0) {
      ASSERT_EQ(rc, kDecodeOk);
      break;
    }
    EXPECT_TRUE(made <= 0 || rc == kDecodeReadError) << "allocation " << n << ": " << rc;
    EXPECT_EQ(err, ENOMEM) << "allocation " << n;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "allocation " << n;
  }
  Decoder().Dispose();
  const DecodedWav decoded = DecodeMp3(Mp3(), dir + "/again.wav");
  ASSERT_EQ(decoded.rc, kDecodeOk);
  EXPECT_EQ(kvtest::ReadFile(wav), kvtest::ReadFile(dir + "/again.wav"));
}

}  // namespace
}  // namespace codectest
