// What a stream of several parts opens as: the rate and channels of the parts that carry audio, a
// frame found in junk deciding neither; the record's version, layer and mode those of a part it
// plays as; every part's audio kept, a free-format part after another one too.
#include <gtest/gtest.h>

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
