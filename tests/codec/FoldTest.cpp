// The encoder's widget-free parts on their own: channel folding, sample conversion, the rate
// choice, and the chunk walk over wave files of every shape (WAV fixtures from tests/support).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ChannelFold.h"
#include "WavBuilder.h"
#include "WavSource.h"

namespace codectest {
namespace {

// Wraps the byte vector so it can pass through the parser's untyped context pointer.
struct Bytes {
  std::vector<std::uint8_t> b;
};

// Unlike ReadWavLayout's reader, this callback takes the context first and the offset last. It
// returns the number of bytes copied, and 0 past the end.
std::size_t ReadFromBytes(void* ctx, void* dst, std::size_t n, std::uint64_t at) {
  const auto& v = static_cast<Bytes*>(ctx)->b;
  if (at >= v.size()) return 0;
  const std::size_t k = std::min<std::size_t>(n, v.size() - static_cast<std::size_t>(at));
  std::memcpy(dst, v.data() + at, k);
  return k;
}

// Builds the file in memory and parses it; when `built` is given, it receives the builder's record
// of where the samples start.
bool Parse(const kvtest::WavSpec& spec, hormat2::WavLayout& out, std::string& why,
           kvtest::BuiltWavLayout* built = nullptr) {
  Bytes bytes{kvtest::BuildWav(spec, built)};
  return hormat2::ParseWavLayout(ReadFromBytes, &bytes, bytes.b.size(), out, why);
}

}  // namespace

// The same nearest-rate choice, here from the fold library with int input.
TEST(ChannelFold, NearestRateAnMp3StreamCarries) {
  const std::pair<int, int> cases[] = {{96000, 48000}, {192000, 48000}, {88200, 48000}, {44100, 44100},
                                       {37800, 32000}, {6000, 8000},    {11025, 11025}, {46050, 44100}};
  for (const auto& [in, want] : cases) EXPECT_EQ(chanfold::NearestMp3Rate(in), want) << in;
}

TEST(ChannelFold, SpeakersComeFromTheMaskThenInOrder) {
  // The mask's set bits are taken lowest first, and the remaining channel gets 0x1; with a mask of
  // 0, two channels get 0x1 and 0x2.
  EXPECT_EQ(chanfold::SpeakersOf(3, 0x104), (std::vector<std::uint32_t>{0x4, 0x100, 0x1}));
  EXPECT_EQ(chanfold::SpeakersOf(2, 0), (std::vector<std::uint32_t>{0x1, 0x2}));
}

// Weights follow the speakers in mask-bit order, lowest bit first, not the order in which the
// flags are written.
TEST(ChannelFold, WeightsBySide) {
  // Side left, top back right, top centre, low frequency.
  const auto w = chanfold::FoldWeights(4, 0x200 | 0x20000 | 0x800 | 0x8);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ((std::pair{w[0].Left, w[0].Right}), (std::pair{0.0f, 0.0f}));  // LFE (lowest bit first)
  EXPECT_EQ((std::pair{w[1].Left, w[1].Right}), (std::pair{1.0f, 0.0f}));  // side left
  EXPECT_NEAR(w[2].Left, std::sqrt(0.5), 1e-6);                            // top centre
  EXPECT_NEAR(w[2].Right, std::sqrt(0.5), 1e-6);
  EXPECT_EQ((std::pair{w[3].Left, w[3].Right}), (std::pair{0.0f, 1.0f}));  // top back right
}

TEST(ChannelFold, ConvertsEachSampleSizeAndHoldsFullScale) {
  const std::vector<chanfold::ChannelWeight> none;
  const unsigned char u8[] = {0, 128, 255};
  float out[3];
  // Empty weights leave every channel as it is. 8-bit samples are unsigned with 128 as zero, so 0,
  // 128 and 255 map to -1, 0 and 127/128.
  chanfold::ToFloatFrames(u8, 3, 1, 8, none, out);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 127.0f / 128.0f);
  const unsigned char s24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
  // The 24-bit samples are signed little-endian: the first is the most negative value and maps to
  // -1, the second the largest and maps to 8388607/8388608.
  chanfold::ToFloatFrames(s24, 1, 2, 24, none, out);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 8388607.0f / 8388608.0f);
  // Three full-scale left speakers sum beyond full scale: held at it.
  const auto w = chanfold::FoldWeights(3, 0x1 | 0x10 | 0x200);
  const unsigned char s16[] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};
  chanfold::ToFloatFrames(s16, 1, 3, 16, w, out);
  // Three left weights of 1 sum to about 3, and the expected output is exactly 1.0 on the left,
  // with the right at 0.
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.0f);
}

TEST(WavLayout, ReadsTheLayoutsWriterProduce) {
  kvtest::WavSpec odd = kvtest::WavSpec::Pcm(2, 16);
  odd.chunksAfterFmt.push_back(kvtest::WavChunk::ListInfo("abc"));
  odd.chunksAfterFmt.back().pad = false;  // a writer that forgot the pad byte
  odd.SetSamples(kvtest::MakeRamp(10, 2, 16));
  kvtest::WavSpec cut = kvtest::WavSpec::Pcm(1, 24, 96000);
  cut.SetSamples(kvtest::MakeRamp(10, 1, 24));
  cut.dataSizeField = 3000;  // claims more than the file holds
  // The extra byte leaves a partial frame after the 10 whole ones, and the expected count is still
  // 10.
  cut.data.push_back(0x11);  // and ends inside a frame
  kvtest::WavSpec ext = kvtest::WavSpec::Extensible(6, 24, 0x60F, 48000, 20);
  ext.fact = kvtest::FactPlace::None;
  ext.chunksBeforeData.push_back(kvtest::WavChunk::Filler("JUNK", 70000));
  ext.SetSamples(kvtest::MakeRamp(5, 6, 20));
  struct Case {
    const char* what;
    kvtest::WavSpec spec;
    int channels, rate, bits;
    std::uint32_t mask;
    std::uint64_t frames;
  } cases[] = {
      {"list chunk without pad byte", odd, 2, 44100, 16, 0, 10},
      {"data size beyond the file", cut, 1, 96000, 24, 0, 10},
      {"EXTENSIBLE without fact, data after 64 KiB", ext, 6, 48000, 24, 0x60F, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hormat2::WavLayout w;
    std::string why;
    kvtest::BuiltWavLayout built;
    ASSERT_TRUE(Parse(c.spec, w, why, &built)) << why;
    EXPECT_EQ(w.Channels, c.channels);
    EXPECT_EQ(w.Rate, c.rate);
    EXPECT_EQ(w.Bits, c.bits);
    EXPECT_EQ(w.Mask, c.mask);
    EXPECT_EQ(w.Frames, c.frames);
    EXPECT_EQ(w.DataOffset, built.firstSample);
  }
}

// Every case must be refused with a non-empty reason.
TEST(WavLayout, RefusesWhatItCannotEncode) {
  auto spec = [](auto change) {
    kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
    s.SetSamples(kvtest::MakeRamp(4, 2, 16));
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    kvtest::WavSpec spec;
  } cases[] = {
      {"format tag 3", spec([](kvtest::WavSpec& s) { s.formatTag = 3; })},
      {"zero channels", spec([](kvtest::WavSpec& s) {
         s.channels = 0;
         // The block align is set explicitly so that the channel count of zero is the only value
         // that is wrong.
         s.blockAlign = 4;
       })},
      {"19 channels", spec([](kvtest::WavSpec& s) { s.channels = 19; })},
      {"zero rate", spec([](kvtest::WavSpec& s) { s.sampleRate = 0; })},
      {"block align inconsistent", spec([](kvtest::WavSpec& s) { s.blockAlign = 6; })},
      {"24 bits in 32", spec([](kvtest::WavSpec& s) {
         s = kvtest::WavSpec::Extensible(2, 32, 3, 44100, 24);
         s.SetSamples(kvtest::MakeRamp(4, 2, 24));
       })},
      {"valid bits above container", spec([](kvtest::WavSpec& s) {
         s = kvtest::WavSpec::Extensible(2, 16, 3);
         s.validBits = 24;
       })},
      {"no format chunk", spec([](kvtest::WavSpec& s) { s.omitFmt = true; })},
      {"no data chunk", spec([](kvtest::WavSpec& s) { s.omitData = true; })},
      {"chunk past the end", spec([](kvtest::WavSpec& s) {
         s.chunksBeforeData.push_back(kvtest::WavChunk::Filler("JUNK", 8));
         s.omitData = true;
         s.trailing = {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0, 0};
       })},
      {"not RIFF", spec([](kvtest::WavSpec& s) { s.riffId = "RIFX"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hormat2::WavLayout w;
    std::string why;
    EXPECT_FALSE(Parse(c.spec, w, why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace codectest
