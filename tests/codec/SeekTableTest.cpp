// Seeks in MP3 files of every kind the decoder opens, each compared with the decode from the start
// at the position the seek returns: mono and stereo, MPEG-1, 2 and 2.5, 8 to 320 kbit/s, constant,
// variable and free-format rates, files joined at one rate and at several, a stereo part after a
// mono one, parts of one to five frames. The low rates are where the bit reservoir reaches
// furthest back; the mono ones where the synthesis filter's step shows; the joins where a part's
// frames depend on the part before.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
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

const std::string& TableDir() {
  static const std::string dir = KvMakeTempSubdir("mp3-seek-table");
  return dir;
}

// lame's encoding of seconds of the corpus source (rate and channels as given, output pinned to
// that rate), or frames [first, first + count) of it.
struct Piece {
  std::uint32_t rate;
  unsigned channels;
  double seconds;
  std::vector<std::string> args;
  std::size_t first = 0, count = SIZE_MAX;
};

std::string RateArg(std::uint32_t rate) {
  std::string s = std::to_string(rate / 1000.0);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

std::vector<std::uint8_t> PieceBytes(const Piece& p) {
  std::string name = "r" + std::to_string(p.rate) + "c" + std::to_string(p.channels) + "s" +
                     std::to_string(static_cast<int>(p.seconds * 10));
  for (const std::string& a : p.args) name += a;
  for (char& c : name)
    if (c == '-' || c == '.' || c == ' ') c = '_';
  std::vector<std::string> args = {"--resample", RateArg(p.rate)};
  args.insert(args.end(), p.args.begin(), p.args.end());
  const std::vector<std::uint8_t> whole =
      kvtest::ReadFile(kvtest::LameFile(TableDir(), name, p.rate, p.channels, p.seconds, args));
  return p.count == SIZE_MAX && p.first == 0 ? whole : kvtest::Mp3FrameRange(whole, p.first, p.count);
}

struct Row {
  std::string name;
  std::vector<Piece> pieces;
  std::size_t junk = 0;  // bytes of junk after the pieces, no frame among them
  std::vector<Piece> after = {};
};

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"Mono22k32kbps", {{22050, 1, 9, {"-m", "m", "-b", "32"}}}},
      {"Mono44k64kbps", {{44100, 1, 5, {"-m", "m", "-b", "64"}}}},
      {"Mono16k32kbps", {{16000, 1, 8, {"-m", "m", "-b", "32"}}}},
      {"Mpeg25Mono8k8kbps", {{8000, 1, 12, {"-m", "m", "-b", "8"}}}},
      {"Mpeg25Stereo11k16kbps", {{11025, 2, 8, {"-b", "16"}}}},
      {"Stereo24k8kbps", {{24000, 2, 8, {"-b", "8"}}}},
      {"Stereo44k48kbps", {{44100, 2, 5, {"-b", "48"}}}},
      {"Stereo44k320kbps", {{44100, 2, 4, {"-b", "320"}}}},
      {"VbrV9At22k", {{22050, 2, 6, {"-V", "9"}}}},
      {"FreeFormat44k", {{44100, 2, 4, {"--freeformat", "-b", "400"}}}},
      {"TwoVbrFilesJoined", {{22050, 2, 4, {"-V", "5"}}, {22050, 2, 4, {"-V", "7"}}}},
      {"CbrThenFreeFormat", {{44100, 2, 3, {"-b", "320"}}, {44100, 2, 3, {"--freeformat", "-b", "200"}}}},
      {"TwoFreeFormatSizes", {{44100, 2, 3, {"--freeformat", "-b", "400"}}, {44100, 2, 3, {"--freeformat", "-b", "200"}}}},
      {"MonoPartsAtTwoRates", {{44100, 1, 4, {"-m", "m", "-b", "64"}}, {22050, 1, 5, {"-m", "m", "-b", "32"}}}},
      {"StereoMonoStereo",
       {{44100, 2, 4, {"-b", "128"}}, {44100, 1, 4, {"-m", "m", "-b", "64"}}, {44100, 2, 4, {"-b", "128"}}}},
      {"RatesAndModes",
       {{32000, 2, 3, {"-b", "64"}},
        {44100, 1, 3, {"-m", "m", "-b", "32"}},
        {48000, 1, 3, {"-m", "m", "-b", "64"}},
        {8000, 2, 4, {"-b", "16"}}}},
      {"VeryLowRatesInParts",
       {{8000, 1, 10, {"-m", "m", "-b", "8"}}, {44100, 2, 2, {"-b", "128"}}, {24000, 2, 6, {"-b", "8"}}}},
      {"Channels48kWithFreeFormat",
       {{48000, 2, 3, {"-b", "128"}}, {48000, 1, 3, {"-m", "m", "--freeformat", "-b", "96"}}, {48000, 2, 3, {"-b", "128"}}}},
  };
  // Parts of one to five frames, of four kinds in turn.
  Row shortParts{"PartsOfOneToFiveFrames", {}};
  const Piece kinds[4] = {{44100, 2, 4, {"-b", "128"}},
                          {22050, 1, 6, {"-m", "m", "-b", "32"}},
                          {48000, 2, 4, {"-b", "192"}},
                          {8000, 1, 12, {"-m", "m", "-b", "8"}}};
  std::size_t at[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 48; ++i) {
    Piece p = kinds[i % 4];
    p.first = at[i % 4];
    p.count = 1 + i * 7 % 5;
    at[i % 4] += p.count;
    shortParts.pieces.push_back(p);
  }
  rows.push_back(shortParts);
  // A lone frame of another kind, then more junk than libmpg123 searches through: the stream ends
  // there, though audio follows.
  rows.push_back({"EndsInJunkAfterALoneFrame",
                  {{48000, 1, 3, {"-m", "m", "-b", "32"}}, {44100, 2, 1, {"-b", "128"}, 5, 1}},
                  2000,
                  {{48000, 1, 3, {"-m", "m", "-b", "32"}}}});
  return rows;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Hordel2SeekTable : public ::testing::TestWithParam<Row> {};

// Every seek lands where it was asked, on the samples of the decode from the start, and gives no
// more than remains: a seek to the end gives nothing, also after reading to the end.
TEST_P(Hordel2SeekTable, EverySeekLandsOnTheSamplesOfTheDecodeFromTheStart) {
  const Row& row = GetParam();
  std::vector<std::uint8_t> bytes;
  std::vector<double> starts;  // where each piece starts, in seconds
  double seconds = 0;
  for (const Piece& p : row.pieces) {
    const std::vector<std::uint8_t> b = PieceBytes(p);
    bytes.insert(bytes.end(), b.begin(), b.end());
    starts.push_back(seconds);
    const std::vector<kvtest::Mp3Frame> frames = kvtest::WalkMp3Frames(b);
    for (const kvtest::Mp3Frame& f : frames) seconds += static_cast<double>(f.samples) / f.rate;
  }
  bytes.resize(bytes.size() + row.junk, 0x5A);
  for (const Piece& p : row.after) {
    const std::vector<std::uint8_t> b = PieceBytes(p);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  const std::string mp3 = TableDir() + "/" + row.name + ".mp3";
  kvtest::WriteFile(mp3, bytes);

  const TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  const int ch = rec->Channels;
  const auto total = static_cast<std::size_t>(rec->TotalFrames);
  const std::vector<std::int16_t> whole = PlayAll(nullptr, 0).samples;
  ASSERT_EQ(whole.size(), total * static_cast<std::size_t>(ch)) << "the decode from the start against the record";
  ASSERT_GT(total, 0u);
  std::uint8_t a = 1, b = 1;
  EXPECT_EQ(Decoder().Seek(static_cast<std::uint32_t>(total * 4), &a, &b), total * 4);
  EXPECT_EQ(PlayOneChunk(), 0) << "a seek to the end after reading to the end";

  // The start and the end, around each piece's start and the decoder's blocks, and spread over.
  std::vector<std::size_t> targets = {0, 1, 2, total - 1, total, total + 10};
  for (const double s : starts)
    for (const long d : {-1153L, -577L, -2L, -1L, 0L, 1L, 2L, 577L, 1153L})
      targets.push_back(static_cast<std::size_t>(std::clamp<long>(static_cast<long>(s * rec->SampleRate) + d, 0, static_cast<long>(total))));
  for (const std::size_t frames : {128u * 576u, 128u * 1152u, 256u * 576u})
    for (const std::size_t d : {0u, 1u, 577u}) targets.push_back(std::min(total, frames + d));
  std::mt19937 rng(static_cast<std::uint32_t>(total));
  while (targets.size() < 64) targets.push_back(rng() % total);

  for (const std::size_t target : targets) {
    const std::size_t want = std::min(target, total);
    const std::uint32_t at = Decoder().Seek(static_cast<std::uint32_t>(target * 4), &a, &b);
    ASSERT_EQ(at, want * 4) << "seek to " << target << " of " << total;
    const std::vector<std::int16_t> got = PlayFrames(3000, ch);
    const std::size_t left = (total - want) * static_cast<std::size_t>(ch);
    ASSERT_LE(got.size(), left) << "after a seek to " << target << " of " << total;
    EXPECT_GE(got.size(), std::min<std::size_t>(left, 3000u * static_cast<std::size_t>(ch)));
    const auto from = whole.begin() + static_cast<std::ptrdiff_t>(want * static_cast<std::size_t>(ch));
    EXPECT_EQ(kvtest::FirstSampleDifference(got, {from, from + static_cast<std::ptrdiff_t>(got.size())}, ch), "")
        << "after a seek to " << target << " of " << total;
  }
  Decoder().Dispose();
}

INSTANTIATE_TEST_SUITE_P(Files, Hordel2SeekTable, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace codectest
