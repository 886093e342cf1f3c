// What a stream of several parts opens as: the rate and channels of the parts that carry audio, a
// part without two frames in a row (a frame found in junk, one frame between runs of another kind)
// deciding neither and adding nothing; the record's version, layer and mode those of a part it
// plays as; every part's audio kept, a free-format part after another one too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CodecLibs.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

const std::string& FormatDir() {
  static const std::string dir = KvMakeTempSubdir("mp3-format");
  return dir;
}

std::vector<std::uint8_t> Lame(const std::string& name, std::uint32_t rate, unsigned channels, double seconds,
                               std::vector<std::string> args) {
  args.insert(args.begin(), {"--resample", std::to_string(rate / 1000.0)});
  return kvtest::ReadFile(kvtest::LameFile(FormatDir(), name, rate, channels, seconds, args));
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = FormatDir() + "/" + name + ".mp3";
  kvtest::WriteFile(path, bytes);
  return path;
}

// 16 kHz mono parts with frames of other rates and channels alone in the junk between them: the
// stream opens as its parts are, 16 kHz mono, and plays as long as its record says.
TEST(Hordel2Format, FramesAloneInJunkDecideNeitherTheRateNorTheChannels) {
  for (const bool aFew : {false, true}) {
    SCOPED_TRACE(aFew ? "a few in a row" : "one false frame");
    const TDecGfp* rec = OpenForPlay(kvtest::BuildFramesAloneInJunk(FormatDir(), aFew));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->SampleRate, 16000);
    EXPECT_EQ(rec->Channels, 1);
    EXPECT_EQ(rec->ChannelMode, 3);
    EXPECT_EQ(rec->MpegVersion, 2);
    const auto total = static_cast<std::size_t>(rec->TotalFrames);
    EXPECT_EQ(PlayAll(nullptr, 0).samples.size(), total);
    Decoder().Dispose();
  }
}

// A stretch of a stream's bytes.
enum class Held { Audio, Junk, DecidesNothing };
struct Stretch {
  std::vector<std::uint8_t> bytes;
  Held kind = Held::Audio;
};

// A 44.1 kHz stereo header with a body of random bytes (none of them 0xFF, so no other frame
// starts in it): what junk may hold.
std::vector<std::uint8_t> FalseFrame(std::uint32_t seed) {
  std::vector<std::uint8_t> b = {0xFF, 0xFB, 0x90, 0x44};
  std::mt19937 rng(seed);
  while (b.size() < 417) b.push_back(static_cast<std::uint8_t>(rng() % 0xFF));
  return b;
}

// Frames that decide nothing are no audio: they are not decoded and add no samples, no length and
// no bit rate. Such a file decodes and plays to what the same bytes with those frames overwritten
// by junk decode to, as long as the reference decoder writes those bytes, and starting with the
// reference's decode of the audio before the first of them; its bit rate is the audio frames'
// bytes x 8 over the time they last; a seek lands on the decode from the start.
TEST(Hordel2Format, AFrameThatDecidesNothingIsNotAudio) {
  const std::vector<std::uint8_t> mono16 = Lame("lone-mono16", 16000, 1, 4, {"-m", "m", "-b", "32"});
  const std::vector<std::uint8_t> stereo16 = Lame("lone-stereo16", 16000, 2, 1, {"-b", "64"});
  // Small frames: all the bytes between the mono parts stay within what the reference decoder's
  // resync searches through once the frames in them are overwritten.
  const std::vector<std::uint8_t> stereo48 = Lame("lone-stereo48", 48000, 2, 1, {"-b", "64"});
  const std::vector<std::uint8_t> stereo22 = Lame("lone-stereo22", 22050, 2, 1, {"-b", "32"});
  const std::vector<std::uint8_t> mono8 = Lame("lone-mono8", 8000, 1, 8, {"-m", "m", "-b", "8"});
  const Stretch junk{std::vector<std::uint8_t>(77, 0x3C), Held::Junk};  // no frame can start in it
  auto audio = [](const std::vector<std::uint8_t>& mp3, std::size_t first, std::size_t count) {
    return Stretch{kvtest::Mp3FrameRange(mp3, first, count)};
  };
  auto lone = [](const std::vector<std::uint8_t>& mp3, std::size_t n) {
    return Stretch{kvtest::Mp3FrameRange(mp3, n, 1), Held::DecidesNothing};
  };
  struct Row {
    const char* name;
    std::vector<Stretch> stretches;
  };
  const std::vector<Row> rows = {
      {"AFrameInJunkInsideTheAudio",
       {audio(mono16, 0, 30), junk, lone(stereo48, 10), junk, audio(mono16, 40, 30)}},
      {"FramesOfTwoRatesInJunk",
       {audio(mono16, 0, 30), junk, lone(stereo48, 10), junk, lone(stereo22, 5), junk, lone(stereo48, 20),
        junk, audio(mono16, 40, 30)}},
      {"AFrameInJunkAfterTheAudio", {Stretch{mono16}, junk, lone(stereo48, 10), junk}},
      {"OneStereoFrameBetweenMonoRuns", {audio(mono16, 0, 30), lone(stereo16, 10), audio(mono16, 30, 30)}},
      {"AFalseFrameInAnEightKbpsFile",
       {audio(mono8, 0, 50), junk, Stretch{FalseFrame(1), Held::DecidesNothing}, junk, audio(mono8, 50, 50)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    std::vector<std::uint8_t> bytes, overwritten;
    std::vector<kvtest::Mp3Frame> audioFrames;
    for (const Stretch& p : row.stretches) {
      Append(bytes, p.bytes);
      Append(overwritten,
             p.kind == Held::DecidesNothing ? std::vector<std::uint8_t>(p.bytes.size(), 0x3C) : p.bytes);
      if (p.kind != Held::Audio) continue;
      const std::vector<kvtest::Mp3Frame> walked = kvtest::WalkMp3Frames(p.bytes);
      audioFrames.insert(audioFrames.end(), walked.begin(), walked.end());
    }
    const std::string mp3 = Write(name, bytes), plain = Write(name + ".overwritten", overwritten);
    const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(plain, DecTmp(name + ".ref.wav"));
    const kvtest::RefDecode head =
        kvtest::DecodeWithMpg123(Write(name + ".head", row.stretches[0].bytes), DecTmp(name + ".head.wav"));
    ASSERT_EQ(ref.exitCode, 0);
    ASSERT_EQ(head.exitCode, 0);
    const int ch = ref.channels;
    const std::size_t total = ref.samples.size() / static_cast<std::size_t>(ch);

    const DecodedWav whole = DecodeMp3(mp3, DecTmp(name + ".wav"));
    ASSERT_EQ(whole.rc, kDecodeOk);
    EXPECT_EQ(whole.rate, ref.rate);
    ASSERT_EQ(whole.channels, ch);
    EXPECT_EQ(
        kvtest::FirstSampleDifference(whole.samples, DecodeMp3(plain, DecTmp(name + ".ow.wav")).samples, ch),
        "")
        << "against the bytes with those frames overwritten";
    EXPECT_EQ(whole.samples.size(), ref.samples.size()) << "against the reference's length";
    ASSERT_LE(head.samples.size(), whole.samples.size());
    EXPECT_EQ(
        kvtest::FirstSampleDifference(
            {whole.samples.begin(), whole.samples.begin() + static_cast<std::ptrdiff_t>(head.samples.size())},
            head.samples, ch),
        "")
        << "against the reference's decode of the audio before the first frame that decides nothing";

    const TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(rec->TotalFrames), total);
    EXPECT_EQ(rec->BitRate, kvtest::AudioKbps(audioFrames));
    EXPECT_EQ(kvtest::FirstSampleDifference(PlayAll(nullptr, 0).samples, whole.samples, ch), "") << "played";
    for (const std::size_t target :
         {std::size_t{0}, total / 3, total / 2, total * 2 / 3, total - 700, total}) {
      std::uint8_t a = 1, b = 1;
      ASSERT_EQ(Decoder().Seek(static_cast<std::uint32_t>(target * 4), &a, &b), target * 4);
      const std::vector<std::int16_t> got = PlayFrames(2000, ch);
      const auto from =
          whole.samples.begin() + static_cast<std::ptrdiff_t>(target * static_cast<std::size_t>(ch));
      const auto to = from + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(got.size()),
                                                      whole.samples.end() - from);
      EXPECT_EQ(kvtest::FirstSampleDifference(got, {from, to}, ch), "") << "after a seek to " << target;
    }
    Decoder().Dispose();
  }
}

// A file of a 16 kHz mono part, then 44.1 kHz stereo, decodes, plays and saves as 44.1 kHz stereo:
// its record says so, with the version and the mode of the part it plays at.
TEST(Hordel2Format, TheRecordDescribesTheStreamAsItPlays) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> parts;
    int rate, channels, version, mode;
  };
  const std::vector<std::uint8_t> mono16 = Lame("mono16", 16000, 1, 6, {"-m", "m", "-b", "32"});
  const std::vector<std::uint8_t> joint44 = Lame("joint44", 44100, 2, 2, {"-b", "128"});
  const std::vector<std::uint8_t> stereo22 = Lame("simple22", 22050, 2, 2, {"-m", "s", "-b", "64"});
  const std::vector<std::uint8_t> mono44 = Lame("mono44", 44100, 1, 2, {"-m", "m", "-b", "64"});
  for (const Case& c : {Case{"Mono16ThenJoint44", {mono16, joint44}, 44100, 2, 1, 1},
                        Case{"Stereo22ThenMono44", {stereo22, mono44}, 44100, 2, 1, 0},
                        Case{"Mono44ThenMono16", {mono44, mono16}, 44100, 1, 1, 3}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes;
    for (const std::vector<std::uint8_t>& p : c.parts) Append(bytes, p);
    const std::string mp3 = Write(c.name, bytes);
    const TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->SampleRate, c.rate);
    EXPECT_EQ(rec->Channels, c.channels);
    EXPECT_EQ(rec->MpegVersion, c.version);
    EXPECT_EQ(rec->Layer, 3);
    EXPECT_EQ(rec->ChannelMode, c.mode);
    Decoder().Dispose();
  }
}

// Free-format parts of two frame sizes joined: the second keeps every frame.
TEST(Hordel2Format, AFreeFormatPartAfterAnotherKeepsItsAudio) {
  const auto [mp3, frames] = kvtest::BuildTwoFreeFormatSizes(FormatDir());
  const TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(static_cast<std::size_t>(rec->TotalFrames), frames);
  EXPECT_EQ(PlayAll(nullptr, 0).samples.size(), frames * 2);
  Decoder().Dispose();
}

}  // namespace
}  // namespace codectest
