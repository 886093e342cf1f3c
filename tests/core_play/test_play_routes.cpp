// Playing a file or a selection through each route delivers exactly the route's bytes, in
// order, checked in the null device's capture file: the wave routes deliver nothing else,
// the DirectSound routes pad with silence only.
#include <algorithm>

#include "PlayTestSupport.h"

namespace {

struct RouteCase {
  const char* Name;
  Integer PcmKind, ExtKind;  // the stored kinds (route = PCM kind, or EXT kind + 2)
  kvtest::WavSpec Spec;
  std::size_t Frames;
  Integer Top, Bot;         // displayed channels for route 3 (-1: as opened)
  Cardinal From, Selected;  // cursor frame (0-based) and selected frames
  bool LastByte;            // gfTo as the selected-length field sets it
  Integer Route;
};

// What the device gets: the selected frames (from the cursor to the end when fewer than two
// are selected); on route 3 only the two displayed channels of each frame, in channel order.
std::vector<std::uint8_t> RouteExpected(const RouteCase& C, const std::vector<std::uint8_t>& Data) {
  const std::size_t ba = C.Spec.BlockAlign();
  const std::size_t start = C.From * ba;
  const std::size_t end = C.Selected > 1 ? (C.From + C.Selected) * ba : Data.size();
  std::vector<std::uint8_t> out;
  if (C.Route != 3) return {Data.begin() + static_cast<long>(start), Data.begin() + static_cast<long>(end)};
  const std::size_t s = C.Spec.bits / 8;
  for (std::size_t f = start; f < end; f += ba) {
    for (int c = 0; c < C.Spec.channels; ++c) {
      if (c != C.Top && c != C.Bot) continue;
      out.insert(out.end(), Data.begin() + static_cast<long>(f + c * s),
                 Data.begin() + static_cast<long>(f + (c + 1) * s));
    }
  }
  return out;
}

std::vector<RouteCase> RouteCases() {
  using kvtest::WavSpec;
  return {
      {"WavePcmWholeFile", 0, 1, WavSpec::Pcm(2, 16), 20000, -1, -1, 0, 0, false, 0},
      {"WavePcmSelection", 0, 1, WavSpec::Pcm(2, 16), 20000, -1, -1, 1000, 5000, false, 0},
      {"WavePcmSelectionEndsOnItsLastByte", 0, 1, WavSpec::Pcm(2, 16), 20000, -1, -1, 1000, 5000, true, 0},
      {"WavePcmOneFramePlaysToTheEnd", 0, 1, WavSpec::Pcm(2, 16), 20000, -1, -1, 3000, 1, false, 0},
      {"WavePcmShorterThanOneBuffer", 0, 1, WavSpec::Pcm(1, 8, 11025), 100, -1, -1, 0, 0, false, 0},
      {"WaveExtSixChannelsShowsChannels1And4", 0, 1, WavSpec::Extensible(6, 16), 10000, 4, 1, 0, 0, false, 3},
      {"WaveExtSelection", 0, 1, WavSpec::Extensible(6, 24), 10000, 0, 5, 2000, 3000, true, 3},
      {"WaveExtOneFramePlaysToTheEnd", 0, 1, WavSpec::Extensible(2, 16), 10000, -1, -1, 500, 1, false, 3},
      {"WaveExtMono", 0, 1, WavSpec::Extensible(1, 24), 5000, -1, -1, 0, 0, false, 3},
      {"DirectSoundPcmWholeFile", 1, 1, WavSpec::Pcm(2, 16), 30000, -1, -1, 0, 0, false, 1},
      {"DirectSoundPcmShortSelectionStopsAtItsEnd", 1, 1, WavSpec::Pcm(2, 16), 60000, -1, -1, 500, 3000,
       false, 1},
      {"DirectSoundPcmSelectionEndsOnItsLastByte", 1, 1, WavSpec::Pcm(2, 16), 90000, -1, -1, 100, 50000, true,
       1},
      {"DirectSoundPcm8BitPadsWith128", 1, 1, WavSpec::Pcm(1, 8, 22050), 5000, -1, -1, 0, 0, false, 1},
      {"DirectSoundExtAllChannels", 0, 2, WavSpec::Extensible(6, 24, 0, 48000), 20000, -1, -1, 0, 0, false,
       4},
      {"DirectSoundExtOneFramePlaysToTheEnd", 0, 2, WavSpec::Extensible(4, 16), 20000, -1, -1, 7000, 1, false,
       4},
  };
}

void PrintTo(const RouteCase& C, std::ostream* Os) { *Os << C.Name; }

class PlayRoutes : public PlayTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PlayRoutes, DeliversTheSelectedBytesInOrder) {
  const RouteCase& c = GetParam();
  const kvtest::WavSpec spec = PlayRamp(c.Spec, c.Frames);
  CreateForm(c.PcmKind, c.ExtKind);
  OpenFixture(std::string(c.Name) + ".wav", spec);
  ASSERT_EQ(Form->gfUseSndDev, c.Route);
  ASSERT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
  if (c.Top >= 0) Form->gfTopChan = c.Top;
  if (c.Bot >= 0) Form->gfBotChan = c.Bot;
  RouteCase used = c;
  used.Top = Form->gfTopChan;
  used.Bot = Form->gfBotChan;
  if (c.From > 0 || c.Selected > 0) Select(c.From, c.Selected, c.LastByte);

  PlayToEnd();
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
  EXPECT_TRUE(Form->PlaySpeedButton1->Enabled());
  EXPECT_FALSE(Form->StopSpeedButton1->Enabled());

  const std::vector<std::uint8_t> want = RouteExpected(used, spec.data);
  const kvtest::ParsedWav got = Captured();
  ASSERT_TRUE(got.ok) << got.error;
  if (c.Route == 3) {
    EXPECT_EQ(got.channels, c.Spec.channels == 1 ? 1 : 2);
  }
  if (c.Route == 0 || c.Route == 3) {
    EXPECT_EQ(kvtest::DescribeByteDiff(got.data, want), "");
  } else {
    ASSERT_GE(got.data.size(), want.size());
    EXPECT_TRUE(kvtest::SameBytes(got.data, 0, want, 0, want.size())) << kvtest::DescribeByteDiff(
        std::vector<std::uint8_t>(got.data.begin(), got.data.begin() + static_cast<long>(want.size())), want);
    EXPECT_TRUE(PlayAllSilence(got.data, want.size(), c.Spec.bits == 8 ? 128 : 0));
    // The ring plays at most about a second of silence after the end.
    EXPECT_LE(got.data.size() - want.size(), std::size_t{c.Spec.BlockAlign()} * c.Spec.sampleRate * 5 / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(All, PlayRoutes, ::testing::ValuesIn(RouteCases()),
                         [](const ::testing::TestParamInfo<RouteCase>& i) {
                           return std::string(i.param.Name);
                         });

// What the lead's end-to-end run checks with the real program: a whole file played into the
// capture is the data chunk's bytes followed by nothing but silence, on both kinds of output.
TEST_F(PlayTest, CaptureIsTheDataChunkThenOnlySilence) {
  for (Integer kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const kvtest::WavSpec spec = PlayRamp(kvtest::WavSpec::Pcm(2, 16), 22050);
    CreateForm(kind, 1);
    OpenFixture("whole" + std::to_string(kind) + ".wav", spec);
    PlayToEnd();
    const std::vector<std::uint8_t> file = kvtest::ReadFile(Dir + "/whole" + std::to_string(kind) + ".wav");
    const kvtest::ParsedWav src = kvtest::ReadWavForTest(file);
    const kvtest::ParsedWav got = Captured();
    ASSERT_TRUE(got.ok && src.ok);
    ASSERT_GE(got.data.size(), src.data.size());
    EXPECT_TRUE(kvtest::SameBytes(got.data, 0, src.data, 0, src.data.size()));
    EXPECT_TRUE(PlayAllSilence(got.data, src.data.size(), 0));
    delete Form;
    Form = nullptr;
  }
}

}  // namespace
