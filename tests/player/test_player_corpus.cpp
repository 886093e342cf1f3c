// MP3 files as users have them (junk, tags and error pages after the audio, joined files, a
// variable rate without an info frame, free format) through the player's window: what it shows
// (duration, bit rate), what the device receives when the file plays to its end, what "Decode to
// File" writes, and the position slider on the way. Playing and decoding agree with each other
// and with the reference decoder (mpg123 -w), and nothing is dropped without a message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Mp3Corpus.h"
#include "PlayerFixture.h"
#include "SysUtils.h"
#include "WavBuilder.h"

namespace {

using kvtest::Mp3Case;

}  // namespace
namespace kvtest {
void PrintTo(Mp3Case C, std::ostream* Os) { *Os << Mp3CaseName(C); }
}  // namespace kvtest
namespace {

std::vector<std::uint8_t> SampleBytes(const std::vector<std::int16_t>& S) {
  std::vector<std::uint8_t> out(S.size() * 2);
  if (!S.empty()) std::memcpy(out.data(), S.data(), out.size());
  return out;
}

// The window's duration of Frames at Rate: minutes, seconds and tenths, cut, not rounded.
std::string DurationOf(std::size_t Frames, int Rate) {
  const std::size_t tenths = Frames * 10 / static_cast<std::size_t>(Rate);
  return std::to_string(tenths / 600) + ":" + std::to_string(tenths / 10 % 60) + "." +
         std::to_string(tenths % 10);
}

class PlayerCorpusTest : public PlayerTest, public ::testing::WithParamInterface<Mp3Case> {
 protected:
  void TearDown() override {
    unsetenv("WAVEAUDIO_CAPTURE");
    PlayerTest::TearDown();
  }
};

TEST_P(PlayerCorpusTest, PlaysDecodesAndShowsTheWholeFile) {
  const Mp3Case c = GetParam();
  const std::string name = kvtest::Mp3CaseName(c);
  CreateForm();
  const std::string mp3 = kvtest::BuildMp3Case(c, Dir);
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(mp3, Dir + "/" + name + ".mpg123.wav");
  ASSERT_EQ(ref.exitCode, 0);
  ASSERT_FALSE(ref.samples.empty());
  const bool twoRates = c == Mp3Case::JoinedTwoRates;
  // The reference writes only the last part of a file whose rate changes: the first part is
  // its own file's decode, and the rest counts two frames for each of the reference's.
  const kvtest::RefDecode first =
      twoRates
          ? kvtest::DecodeWithMpg123(kvtest::BuildMp3Case(Mp3Case::Plain44, Dir), Dir + "/first.mpg123.wav")
          : ref;
  const int rate = first.rate;
  const int channels = first.channels;
  const std::size_t wantFrames =
      first.samples.size() / static_cast<std::size_t>(channels) +
      (twoRates ? 2 * ref.samples.size() / static_cast<std::size_t>(ref.channels) : 0);

  const std::string capture = Dir + "/played.wav";
  setenv("WAVEAUDIO_CAPTURE", capture.c_str(), 1);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  const int kbps = kvtest::MeanAudioKbps(kvtest::WalkMp3Frames(kvtest::ReadFile(mp3)));
  const std::string stream = Form->StreamEdit1->Text();
  EXPECT_EQ(stream.substr(0, stream.find(' ')), std::to_string(rate)) << stream;
  EXPECT_EQ(stream.substr(stream.rfind(' ', stream.size() - 6) + 1), std::to_string(kbps) + " kbs.")
      << stream;
  const std::string shownDuration = Form->DurEdit1->Text();

  // To its end on the device clock, the slider read every 100 ms as the timer reads it.
  KvClick(Form->PlayBitBtn1);
  ASSERT_TRUE(Form->PlayActive());
  const double seconds = static_cast<double>(wantFrames) / rate;
  std::vector<std::pair<int, int>> slider;  // (ms played, position)
  int ms = 0;
  const int deadline = static_cast<int>(seconds * 1000) + 3000;
  while (Form->PlayActive() && ms < deadline) {
    Advance(100);
    ms += 100;
    if (!Form->PlayActive()) break;
    Form->Timer1Timer(nullptr);
    slider.emplace_back(ms, Form->VxSlider->Pos());
  }
  EXPECT_FALSE(Form->PlayActive()) << "still playing after " << ms << " ms";
  unsetenv("WAVEAUDIO_CAPTURE");
  // The slider follows the sound: at the end only at the end, never ahead or behind by more
  // than a tenth of a second's steps.
  const double stepsPerMs = 400.0 / (seconds * 1000);
  for (const auto& [at, pos] : slider) {
    const double want = std::min(400.0, at * stepsPerMs);
    EXPECT_NEAR(pos, want, 100 * stepsPerMs + 2) << "at " << at << " ms of " << seconds * 1000;
  }

  // What the device received is the reference decoder's, frame for frame; the duration shown
  // is its length.
  const kvtest::ParsedWav played = kvtest::ReadWavForTest(kvtest::ReadFile(capture));
  ASSERT_TRUE(played.ok) << played.error;
  EXPECT_EQ(played.sampleRate, static_cast<std::uint32_t>(rate));
  EXPECT_EQ(played.channels, channels);
  const std::size_t playedFrames = played.data.size() / 2 / static_cast<std::size_t>(channels);
  EXPECT_EQ(shownDuration, DurationOf(playedFrames, rate)) << playedFrames << " frames played";
  if (!twoRates) {
    EXPECT_EQ(kvtest::DescribeByteDiff(played.data, SampleBytes(ref.samples)), "") << "played against mpg123";
  } else {
    const std::vector<std::uint8_t> head = SampleBytes(first.samples);
    ASSERT_GE(played.data.size(), head.size());
    EXPECT_EQ(kvtest::DescribeByteDiff(
                  std::vector<std::uint8_t>(played.data.begin(),
                                            played.data.begin() + static_cast<long>(head.size())),
                  head),
              "")
        << "first part against mpg123";
    // Each 22,050 Hz frame gives two; the end's padding may be trimmed (under one MPEG frame).
    const std::size_t rest = playedFrames - first.samples.size() / 2;
    const std::size_t lastFrames = ref.samples.size() / 2;
    EXPECT_LE(rest, 2 * lastFrames);
    EXPECT_GE(rest + 1152, 2 * lastFrames);
  }

  // "Decode to File" writes what played, and says nothing.
  const std::string wav = Dir + "/decoded.wav";
  Driver->expectSaveDialog(wav);
  KvClick(Form->DecSpdBtn1);
  Driver->verify();
  EXPECT_TRUE(Driver->Messages.empty()) << Driver->Messages.front().Text;
  ASSERT_TRUE(FileExists(wav));
  const kvtest::ParsedWav decoded = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.sampleRate, played.sampleRate);
  EXPECT_EQ(decoded.channels, played.channels);
  EXPECT_EQ(kvtest::DescribeByteDiff(decoded.data, played.data), "") << "decoded against played";
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerCorpusTest, ::testing::ValuesIn(kvtest::AllMp3Cases()),
                         [](const auto& info) { return std::string(kvtest::Mp3CaseName(info.param)); });

}  // namespace
