// Reads the system fails (a bad sector) in the files the codec libraries read: the MP3 file the
// decoder opens and decodes, the wave file the encoder encodes. Each failure is told apart from
// the end of the file, carries the system's reason, and leaves no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "PlayHelpers.h"
#include "ReadFaults.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::int64_t SizeOf(const std::string& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

std::size_t EntriesIn(const std::string& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// An MP3 file well over the decoder's 64 KiB read-ahead, so a fault can lie past what it read
// first; "vbr" also takes the variable rate's own pass over the frames.
std::string FaultMp3(bool vbr) {
  return vbr ? LameMp3("readfault-vbr", 2, 44100, 44100 * 8, 440.0, {"-V", "2"})
             : LameMp3("readfault-cbr", 2, 44100, 44100 * 8, 440.0, {"-b", "128"});
}

}  // namespace

struct DecodeReadFault {
  const char* name;
  bool vbr;
  bool afterOpen;  // the fault starts once the file is open, while efDecoder reads it
  double from;     // where the bad part starts, as a share of the file
  int err;
};
void PrintTo(const DecodeReadFault& c, std::ostream* os) { *os << c.name; }

class Hordel2ReadFault : public ::testing::TestWithParam<DecodeReadFault> {};

TEST_P(Hordel2ReadFault, IsReportedAsAReadErrorWithItsReasonAndWritesNothing) {
  const DecodeReadFault& c = GetParam();
  const std::string mp3 = FaultMp3(c.vbr);
  const std::int64_t at = static_cast<std::int64_t>(static_cast<double>(SizeOf(mp3)) * c.from);
  const std::string dir = KvMakeTempSubdir(std::string("codec-readfault-") + c.name);
  const std::string wav = dir + "/out.wav";
  kvtest::WriteFile(wav, {'o', 'l', 'd'});

  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  const TCodecName in = Name(mp3), dummy = Name("99.99"), out = Name(wav);
  {
    std::unique_ptr<KvReadFaultScope> fault;
    if (!c.afterOpen) fault = std::make_unique<KvReadFaultScope>(FileName(mp3), c.err, at);
    errno = 0;
    const std::int32_t opened = Decoder().InitDecoder2(&in, &dummy);
    const int openErrno = errno;
    if (!c.afterOpen) {
      EXPECT_EQ(opened, kInitReadError);
      EXPECT_EQ(openErrno, c.err);
      EXPECT_EQ(rec->hInFile, 0);
      EXPECT_EQ(rec->TotalFrames, 0);
    } else {
      ASSERT_EQ(opened, 0);
      EXPECT_EQ(rec->TotalFrames, 44100 * 8);
      fault = std::make_unique<KvReadFaultScope>(FileName(mp3), c.err, at);
      ASSERT_GT(Decoder().InitOutFile2(&out), 0);
      errno = 0;
      EXPECT_EQ(Decoder().Decoder(0), kDecodeReadError);
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  Decoder().Dispose();
  EXPECT_EQ(kvtest::ReadFile(wav), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(EntriesIn(dir), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, Hordel2ReadFault,
                         ::testing::Values(DecodeReadFault{"OpenAtTheStart", false, false, 0.0, EIO},
                                           DecodeReadFault{"OpenHalfWay", false, false, 0.5, ESTALE},
                                           DecodeReadFault{"OpenInTheLastBytes", false, false, 0.999, EIO},
                                           DecodeReadFault{"OpenVariableRateHalfWay", true, false, 0.5, EIO},
                                           DecodeReadFault{"DecodeFromTheStart", false, true, 0.0, EIO},
                                           DecodeReadFault{"DecodeHalfWay", false, true, 0.5, ESTALE},
                                           DecodeReadFault{"DecodeVariableRateNearTheEnd", true, true, 0.95,
                                                           EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

// Play chunks over a bad part of the file: a failure with its reason, never the end of the
// stream, also when asked again or after a rewind. Once the disk reads again playing from the
// beginning reaches the end.
TEST(Hordel2PlayReadFault, IsAFailureWithItsReasonUntilTheDiskReads) {
  const std::string mp3 = FaultMp3(false);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  std::vector<char> buf(kPlayBuffSize);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = kPlayBuffSize;
  const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  int err = 0;
  const auto chunk = [&] {
    std::uint8_t a = 1, b = 1, l = 0, r = 0;
    errno = 0;
    const std::int32_t n = Decoder().PlayChunk(&hdr, kChunkLimit, &a, &b, unity, 0, &l, &r);
    err = errno;
    return n;
  };
  const std::int32_t firstBytes = chunk();
  ASSERT_GT(firstBytes, 0);
  const std::vector<char> first(buf.begin(), buf.begin() + firstBytes);
  const std::int64_t whole = std::int64_t{44100} * 8 * 4;
  {
    KvReadFaultScope fault(FileName(mp3), ESTALE, SizeOf(mp3) / 2);
    std::int64_t played = firstBytes;
    std::int32_t n = 0;
    while ((n = chunk()) > 0) played += n;
    EXPECT_EQ(n, kPlayReadError);
    EXPECT_EQ(err, ESTALE);
    EXPECT_LT(played, whole);
    EXPECT_EQ(chunk(), kPlayReadError);
    // A rewind reads the start only: playing starts again and fails again at the bad part.
    Decoder().RewindPlay();
    played = 0;
    while ((n = chunk()) > 0) played += n;
    EXPECT_EQ(n, kPlayReadError);
    EXPECT_EQ(err, ESTALE);
    EXPECT_LT(played, whole);
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  Decoder().RewindPlay();
  ASSERT_EQ(chunk(), firstBytes);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), buf.begin()));
  std::int64_t played = firstBytes;
  for (std::int32_t n; (n = chunk()) > 0;) played += n;
  EXPECT_EQ(played, whole);
  Decoder().Dispose();
}

// A seek into a part of the file that cannot be read lands nowhere: the next chunk says so with the
// reason, also once the disk reads again, instead of playing the track from its start without a
// word.
TEST(Hordel2PlayReadFault, ASeekThatCannotReadFailsTheNextChunkInsteadOfStartingAgain) {
  const std::string mp3 = FaultMp3(false);
  ASSERT_NE(OpenForPlay(mp3), nullptr);
  {
    KvReadFaultScope fault(FileName(mp3), EIO, SizeOf(mp3) / 2);
    std::uint8_t a = 1, b = 1;
    EXPECT_EQ(Decoder().Seek(44100 * 7 * 4, &a, &b), 0u);
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  errno = 0;
  EXPECT_EQ(PlayOneChunk(), kPlayReadError);
  EXPECT_EQ(errno, EIO);
  // The player rewinds after the failure; playing then starts at the beginning.
  Decoder().RewindPlay();
  EXPECT_GT(PlayOneChunk(), 0);
  Decoder().Dispose();
}

struct EncodeReadFault {
  const char* name;
  std::int64_t from;  // bytes into the wave file; below 0: that many before its end
};
void PrintTo(const EncodeReadFault& c, std::ostream* os) { *os << c.name; }

class Hormat2ReadFault : public ::testing::TestWithParam<EncodeReadFault> {};

// The encoder's window reports the file and the reason, as it does for a failed write.
TEST_P(Hormat2ReadFault, NamesTheWaveFileAndTheReasonAndLeavesNoMp3) {
  const EncodeReadFault& c = GetParam();
  const std::string wav = WriteSineWav("readfault-enc", 2, 44100, 44100 * 4, 440.0, 0.4);
  const std::string dir = KvMakeTempSubdir(std::string("codec-enc-readfault-") + c.name);
  const std::string mp3 = dir + "/out.mp3", log = dir + "/messages.txt";
  const std::int64_t at = c.from >= 0 ? c.from : SizeOf(wav) + c.from;
  {
    KvReadFaultScope fault(FileName(wav), EIO, at);
    EXPECT_EQ(RunEncoder(2, wav, mp3, "log=" + log), kEncError);
    EXPECT_GT(KvFailedReadCount(), 0);
  }
  std::ifstream f(log);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(), "Reading the wave file failed.\n" + wav + "\nInput/output error\n");
  EXPECT_FALSE(std::filesystem::exists(mp3));
  EXPECT_EQ(EntriesIn(dir), 1u);  // the log only
}

INSTANTIATE_TEST_SUITE_P(Faults, Hormat2ReadFault,
                         ::testing::Values(EncodeReadFault{"InTheHeader", 0},
                                           EncodeReadFault{"InTheSamples", 300000},
                                           EncodeReadFault{"InTheLastFrame", -4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace codectest
