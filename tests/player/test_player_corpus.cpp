// MP3 files as users have them (junk, tags and error pages after the audio, joined files, files
// joined at two rates, a variable rate without an info frame, free format) through the player's window: what
// it shows (duration, bit rate), what the device receives when the file plays to its end, what "Decode to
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

std::vector<std::uint8_t> SampleBytes(const std::vector<std::int16_t>& S) {
  std::vector<std::uint8_t> out(S.size() * 2);
  if (!S.empty()) std::memcpy(out.data(), S.data(), out.size());
  return out;
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& Bytes) {
  std::vector<std::int16_t> out(Bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), Bytes.data(), out.size() * 2);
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
  // The reference writes only the last part of a file joined at two rates (CheckJoinedAtTwoRates).
  const bool twoRates = kvtest::Mp3CaseJoinsTwoRates(c);
  const std::string capture = Dir + "/played.wav";
  setenv("WAVEAUDIO_CAPTURE", capture.c_str(), 1);
  OpenThroughDialog(mp3);
  ASSERT_TRUE(Form->IsOpen);
  // What the file plays at: the reference's rate and channels, or the higher rate of two.
  const int rate = Form->pDecGfp->SampleRate;
  const int channels = Form->pDecGfp->Channels;
  if (!twoRates) {
    EXPECT_EQ(rate, ref.rate);
    EXPECT_EQ(channels, ref.channels);
  }
  const std::size_t wantFrames = static_cast<std::size_t>(Form->pDecGfp->TotalFrames);
  const int kbps = kvtest::AudioKbps(kvtest::WalkMp3Frames(kvtest::ReadFile(mp3)));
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
  if (!twoRates)
    EXPECT_EQ(kvtest::DescribeByteDiff(played.data, SampleBytes(ref.samples)), "") << "played against mpg123";
  else
    EXPECT_EQ(
        kvtest::CheckJoinedAtTwoRates(c, Dir, Samples(played.data), static_cast<int>(played.sampleRate)), "");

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
