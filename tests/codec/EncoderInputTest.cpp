// The encoder's widget-free input side on its own: the rate choice, and what it takes from wave
// files of every shape through the wave library's header walk (WAV fixtures from tests/support).
#include <gtest/gtest.h>

#include <cstring>

#include "EncoderInput.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

// Runs the wave library's header walk over an in-memory byte vector instead of a file, so each
// case needs no disk; it returns ReadWavLayout's answer, and `why` holds whatever reason that call
// sets.
bool ParseBytes(const std::vector<std::uint8_t>& bytes, hormat2::WavLayout& out, std::string& why) {
  const TWavReadAt readAt = [&bytes](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
    // A read that starts at or past the end copies nothing and returns 0, which is how the walk
    // learns that the file has ended.
    if (pos >= bytes.size()) return 0;
    // A read that runs past the end is cut short: with 50 bytes, pos 40 and n 16, k = 10.
    const std::size_t k = std::min<std::size_t>(n, bytes.size() - static_cast<std::size_t>(pos));
    std::memcpy(dst, bytes.data() + pos, k);
    return k;
  };
  // The true byte count is passed as well, so that chunk sizes can be checked against what the
  // file really holds.
  return hormat2::ReadWavLayout(bytes.size(), readAt, out, why);
}

}  // namespace

// Every rate maps to one that an MPEG stream can carry, including 0 and rates above INT_MAX. 37800
// is 5800 from 32000 and 6300 from 44100, so it picks 32000. 46050 is 1950 from both 44100 and
// 48000, and the expected result is 44100.
TEST(EncoderInput, NearestRateAnMp3StreamCarries) {
  // The last rows lie beyond INT_MAX, as a crafted header's rate may.
  const std::pair<std::uint32_t, int> cases[] = {{96000, 48000},       {192000, 48000},     {88200, 48000},
                                                 {44100, 44100},       {37800, 32000},      {6000, 8000},
                                                 {11025, 11025},       {46050, 44100},      {0, 8000},
                                                 {0x80000000u, 48000}, {0xFFFFFFFFu, 48000}};
  for (const auto& [in, want] : cases) EXPECT_EQ(hormat2::NearestMp3Rate(in), want) << in;
}

// Each file has a quirk that the walk must accept, and each still yields the layout it was built
// with.
TEST(EncoderInput, TakesEveryLayoutTheEditorHolds) {
  kvtest::WavSpec odd = kvtest::WavSpec::Pcm(2, 16);
  odd.chunksAfterFmt.push_back(kvtest::WavChunk::ListInfo("abc"));
  // The odd-length chunk is written without its pad byte, so the next chunk starts one byte
  // earlier than RIFF alignment would place it.
  odd.chunksAfterFmt.back().pad = false;  // a writer that forgot the pad byte
  odd.SetSamples(kvtest::MakeRamp(10, 2, 16));
  kvtest::WavSpec cut = kvtest::WavSpec::Pcm(1, 8, 11025);
  cut.SetSamples(kvtest::MakeRamp(10, 1, 8));
  // Ten mono 8-bit frames fill only 10 bytes, yet the header claims 3000; the expected 10 frames
  // show that the count comes from the bytes actually present.
  cut.dataSizeField = 3000;  // claims more than the file holds
  kvtest::WavSpec ext = kvtest::WavSpec::Extensible(6, 24, 0x60F, 96000, 20);
  ext.fact = kvtest::FactPlace::None;
  // The 70000-byte filler pushes the first sample beyond 64 KiB, so DataOffset must hold offsets
  // that do not fit in 16 bits.
  ext.chunksBeforeData.push_back(kvtest::WavChunk::Filler("JUNK", 70000));
  ext.SetSamples(kvtest::MakeRamp(5, 6, 20));
  kvtest::WavSpec wide = kvtest::WavSpec::Extensible(18, 16, 0x3FFFF, 48000);
  wide.SetSamples(kvtest::MakeRamp(3, 18, 16));
  // Three frames of 18 channels at 2 bytes each fill 108 bytes; the 109th byte starts a frame that
  // never ends, and the expected 3 frames show it is dropped.
  wide.data.push_back(0x11);  // ends inside a frame
  struct Case {
    const char* what;
    kvtest::WavSpec spec;
    int channels, rate, bits;
    std::uint32_t mask;
    std::uint64_t frames;
  } cases[] = {
      {"list chunk without pad byte", odd, 2, 44100, 16, 0, 10},
      {"8-bit, data size beyond the file", cut, 1, 11025, 8, 0, 10},
      {"EXTENSIBLE 20 of 24 bits without fact, data after 64 KiB", ext, 6, 96000, 24, 0x60F, 5},
      {"18 channels ending inside a frame", wide, 18, 48000, 16, 0x3FFFF, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::BuiltWavLayout built;
    const std::vector<std::uint8_t> bytes = kvtest::BuildWav(c.spec, &built);
    hormat2::WavLayout w;
    std::string why;
    ASSERT_TRUE(ParseBytes(bytes, w, why)) << why;
    EXPECT_EQ(w.Channels, c.channels);
    EXPECT_EQ(w.Rate, c.rate);
    EXPECT_EQ(w.Bits, c.bits);
    EXPECT_EQ(w.Mask, c.mask);
    EXPECT_EQ(w.Frames, c.frames);
    // The offset must equal the point where the builder put the first sample, or the encoder would
    // read header bytes as audio.
    EXPECT_EQ(w.DataOffset, built.firstSample);
  }
}

// Every case must be refused. Where a reason is given, its exact text is checked; where it is
// null, the reason only has to be non-empty.
TEST(EncoderInput, RefusesWhatTheEditorRefusesWithAReason) {
  auto spec = [](auto change) {
    kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
    s.SetSamples(kvtest::MakeRamp(4, 2, 16));
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    kvtest::WavSpec spec;
    const char* reason;
  } cases[] = {
      {"format tag 3", spec([](kvtest::WavSpec& s) { s.formatTag = 3; }), "not PCM sample data"},
      {"zero rate", spec([](kvtest::WavSpec& s) {
         s = kvtest::WavSpec::Extensible(2, 16, 3, 0);
         s.SetSamples(kvtest::MakeRamp(4, 2, 16));
       }),
       nullptr},
      {"24 bits in 32", spec([](kvtest::WavSpec& s) {
         // A 32-bit container holding 24 valid bits must be refused.
         s = kvtest::WavSpec::Extensible(2, 32, 3, 44100, 24);
         s.SetSamples(kvtest::MakeRamp(4, 2, 24));
       }),
       nullptr},
      {"valid bits above container", spec([](kvtest::WavSpec& s) {
         s = kvtest::WavSpec::Extensible(2, 16, 3);
         // The valid bits claim more than the 16-bit container can hold.
         s.validBits = 24;
       }),
       nullptr},
      {"no format chunk", spec([](kvtest::WavSpec& s) { s.omitFmt = true; }), nullptr},
      {"no data chunk", spec([](kvtest::WavSpec& s) { s.omitData = true; }), "no sample data"},
      {"chunk past the end", spec([](kvtest::WavSpec& s) {
         s.chunksBeforeData.push_back(kvtest::WavChunk::Filler("JUNK", 8));
         s.omitData = true;
         // Bytes after the JUNK filler start a second JUNK chunk whose size field claims more
         // bytes than the file has left.
         s.trailing = {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0, 0};
       }),
       "the file ends inside its header"},
      {"not RIFF", spec([](kvtest::WavSpec& s) { s.riffId = "RIFX"; }), "not a wave file"},
      {"rate 0x80000000", spec([](kvtest::WavSpec& s) { s.sampleRate = 0x80000000u; }),
       "a sample rate that can not be encoded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hormat2::WavLayout w;
    std::string why;
    EXPECT_FALSE(ParseBytes(kvtest::BuildWav(c.spec), w, why));
    // A null reason leaves the wording open, but some reason must still be given.
    if (c.reason != nullptr)
      EXPECT_EQ(why, c.reason);
    else
      EXPECT_FALSE(why.empty());
  }
}

}  // namespace codectest
