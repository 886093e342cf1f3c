// Hordel2's BitRate in the record: the audio frames' bytes x 8 over the time they last, whatever
// tags surround them; files joined whose frames last differently; and a stream whose tag states
// almost no audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

// The file's bytes behind a 40 KiB ID3v2 tag and before an ID3v1 tag.
std::vector<std::uint8_t> WithTags(std::vector<std::uint8_t> mp3) {
  const std::uint32_t body = 40 * 1024;
  std::vector<std::uint8_t> out = {'I', 'D', '3', 3, 0, 0};
  for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<std::uint8_t>((body >> shift) & 0x7F));
  out.resize(out.size() + body, 0);
  out.insert(out.end(), mp3.begin(), mp3.end());
  std::vector<std::uint8_t> v1(128, ' ');
  std::memcpy(v1.data(), "TAG", 3);
  out.insert(out.end(), v1.begin(), v1.end());
  return out;
}

struct BitRateCase {
  const char* name;
  std::vector<std::string> args;
  int kbps;  // what the frames say; 0: take the walk's
};

class Hordel2BitRate : public ::testing::TestWithParam<BitRateCase> {};

TEST_P(Hordel2BitRate, IsTheAudioFramesBytesOverTheirDuration) {
  const BitRateCase& c = GetParam();
  const std::vector<std::uint8_t> bytes =
      WithTags(kvtest::ReadFile(LameMp3(c.name, 2, 44100, 88200, 440.0, c.args)));
  const int want = c.kbps != 0 ? c.kbps : kvtest::AudioKbps(kvtest::WalkMp3Frames(bytes));
  ASSERT_GT(want, 0);
  const std::string mp3 = DecTmp(std::string(c.name) + ".tagged.mp3");
  kvtest::WriteFile(mp3, bytes);
  TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->BitRate, want);
  EXPECT_EQ(rec->TotalFrames, 2 * rec->SampleRate);  // two seconds, whatever rate the encoder chose
  Decoder().Dispose();
}

INSTANTIATE_TEST_SUITE_P(
    Files, Hordel2BitRate,
    ::testing::Values(BitRateCase{"KbpsCbr128", {"-b", "128"}, 128},
                      // Variable-rate coding held at 192 kbit/s: every audio frame is 192.
                      BitRateCase{"KbpsVbr192Only", {"-V", "0", "-b", "192", "-B", "192", "-F"}, 192},
                      BitRateCase{"KbpsVbrV4", {"-V", "4"}, 0}, BitRateCase{"KbpsVbrV9", {"-V", "9"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// lame's encoding of seconds of a source at rate with channels, pinned to that rate.
struct JoinedFile {
  std::uint32_t rate;
  unsigned channels;
  int seconds;
  std::vector<std::string> args;
};

// Files at other rates and channel counts joined: a 16 kHz frame lasts 36 ms, a 44.1 kHz one
// 26 ms, so a mean over the frames gives the faster part's rate too much weight. lame begins a
// file with its info frame where the first frame has room for it (not at 8 or 32 kbit/s mono), and
// not at all with -t. A joined file's later info frame is decoded as the silent frame it is, as the
// reference decoder does, but holds no audio for the bit rate: counted, it would make the first
// row 80 and the 64 + 160 row 112.
TEST(Hordel2, AJoinedFileStatesItsBytesOverItsDuration) {
  struct Row {
    const char* name;
    std::vector<JoinedFile> files;
    int kbps;
    std::size_t infoFrames;  // in the joined bytes
  };
  const JoinedFile mono16{16000, 1, 2, {"-m", "m", "-b", "32"}}, stereo44{44100, 2, 2, {"-b", "128"}};
  const JoinedFile mono8{8000, 1, 3, {"-m", "m", "-b", "8"}}, stereo48{48000, 2, 1, {"-b", "128"}};
  const JoinedFile mono16at64{16000, 1, 2, {"-m", "m", "-b", "64"}},
      stereo44at160{44100, 2, 2, {"-b", "160"}};
  const auto noInfo = [](JoinedFile f) {
    f.args.push_back("-t");
    return f;
  };
  for (const Row& row :
       {Row{"Mono16kThenStereo44k", {mono16, stereo44}, 79, 1},
        Row{"Stereo44kThenMono16k", {stereo44, mono16}, 79, 1},
        Row{"Mono8kThenStereo48kThenMono8k", {mono8, stereo48, mono8}, 25, 1},
        Row{"Mono16k64ThenStereo44k160", {mono16at64, stereo44at160}, 111, 2},
        Row{"Mono16k64ThenStereo44k160NoInfo", {noInfo(mono16at64), noInfo(stereo44at160)}, 111, 0}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint8_t> bytes;
    for (const JoinedFile& p : row.files) {
      std::vector<std::string> args = {"--resample", std::to_string(p.rate / 1000.0)};
      args.insert(args.end(), p.args.begin(), p.args.end());
      std::string name = "joined" + std::to_string(p.rate) + "c" + std::to_string(p.channels);
      for (const std::string& a : p.args) name += a;  // one fixture file per encoding
      const std::vector<std::uint8_t> b =
          kvtest::ReadFile(kvtest::LameFile(FixtureDir(), name, p.rate, p.channels, p.seconds, args));
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // The walk's figure is what the row states: the fixture is as described.
    const std::vector<kvtest::Mp3Frame> walked = kvtest::WalkMp3Frames(bytes);
    ASSERT_EQ(kvtest::AudioKbps(walked), row.kbps);
    ASSERT_EQ(static_cast<std::size_t>(std::count_if(walked.begin(), walked.end(),
                                                     [](const kvtest::Mp3Frame& f) { return f.info; })),
              row.infoFrames);
    const std::string mp3 = DecTmp(std::string(row.name) + ".mp3");
    kvtest::WriteFile(mp3, bytes);
    const TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->BitRate, row.kbps);
    Decoder().Dispose();
    // A last part at the stream's rate ends the decode as the reference decoder writes it (its
    // file holds only the last part), the silent frame of its info frame included.
    const kvtest::RefDecode ref =
        kvtest::DecodeWithMpg123(mp3, DecTmp(std::string(row.name) + ".mpg123.wav"));
    ASSERT_EQ(ref.exitCode, 0);
    const DecodedWav lib = DecodeMp3(mp3, DecTmp(std::string(row.name) + ".wav"));
    ASSERT_EQ(lib.rc, kDecodeOk);
    if (lib.rate != ref.rate || lib.channels != ref.channels) continue;
    ASSERT_GE(lib.samples.size(), ref.samples.size());
    const std::vector<std::int16_t> tail(lib.samples.end() - static_cast<std::ptrdiff_t>(ref.samples.size()),
                                         lib.samples.end());
    EXPECT_EQ(kvtest::FirstSampleDifference(tail, ref.samples, ref.channels), "");
  }
}

// CRC-16 (polynomial 0x8005, bits reflected) as the encoder's info tag carries it over its first
// 190 bytes.
std::uint16_t InfoTagCrc(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// A rate worked out from the file's size over that duration would not fit an int.
TEST(Hordel2, AVariableRateFileWhoseTagStatesOneSampleBeforeMegabytesOfJunk) {
  std::vector<std::uint8_t> b = kvtest::ReadFile(LameMp3("vbrV4", 2, 44100, 88200, 440.0, {"-V", "4"}));
  // The info frame states one MPEG frame of 1,152 samples, less a delay of 576 and 575 of padding.
  const std::size_t xing = 36, lame = xing + 120, delay = lame + 21;
  ASSERT_EQ(std::string(b.begin() + xing, b.begin() + xing + 4), "Xing");
  ASSERT_EQ(std::string(b.begin() + lame, b.begin() + lame + 4), "LAME");
  ASSERT_EQ(b[xing + 7], 0x0F);  // frames, bytes, table and quality present
  std::memcpy(&b[xing + 8], "\0\0\0\1", 4);
  const std::uint32_t dp = (576u << 12) | 575u;
  b[delay] = static_cast<std::uint8_t>(dp >> 16);
  b[delay + 1] = static_cast<std::uint8_t>(dp >> 8);
  b[delay + 2] = static_cast<std::uint8_t>(dp);
  const std::uint16_t crc = InfoTagCrc(b.data(), 190);
  b[190] = static_cast<std::uint8_t>(crc >> 8);
  b[191] = static_cast<std::uint8_t>(crc);
  // The info frame and one audio frame, then 8 MiB of zeros.
  const std::vector<kvtest::Mp3Frame> frames = kvtest::WalkMp3Frames(b);
  ASSERT_GE(frames.size(), 2u);
  const kvtest::Mp3Frame audio = frames[1];
  b.resize(audio.offset + audio.size);
  b.resize(b.size() + 8 * 1024 * 1024, 0);
  const std::string mp3 = DecTmp("onesample.mp3");
  kvtest::WriteFile(mp3, b);
  TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->TotalFrames, 1);
  EXPECT_EQ(rec->BitRate, audio.kbps);
  Decoder().Dispose();
}

}  // namespace
}  // namespace codectest
