// Hordel2 on streams whose rate or frame length changes part-way: two files joined, a jingle before a
// recording, frames of two rates with junk between them. Such a stream plays at the highest rate it
// holds: a part at a lower rate is converted without losing its tone to distortion, one at that
// rate keeps its upper band. Its length is what a decode writes, and a seek lands at once on the
// samples a decode from the start gives there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "FuzzSeeds.h"
#include "Hordel2Finds.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

using kvtest::Mp3Case;

const std::string& PartsDir() {
  static const std::string dir = KvMakeTempSubdir("mp3-parts");
  return dir;
}

std::vector<std::uint8_t> Cat(const std::vector<Mp3Case>& parts) {
  std::vector<std::uint8_t> out;
  for (const Mp3Case c : parts) {
    const std::vector<std::uint8_t> b = kvtest::ReadFile(kvtest::BuildMp3Case(c, PartsDir()));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::string WriteMp3(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = PartsDir() + "/" + name + ".mp3";
  kvtest::WriteFile(path, bytes);
  return path;
}

// The level of a tone in the left channel of count sample frames from from, over a whole number
// of its periods: how far it stands above everything else there (dB), and its RMS (full scale 1).
struct ToneLevel {
  double aboveRest = 0, rms = 0;
};
ToneLevel LevelOf(const std::vector<std::int16_t>& s, int rate, double freq, std::size_t from,
                  std::size_t count) {
  double sinSum = 0, cosSum = 0, power = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const double v = s[2 * i] / 32768.0, t = 2 * M_PI * freq * static_cast<double>(i) / rate;
    sinSum += v * std::sin(t);
    cosSum += v * std::cos(t);
    power += v * v;
  }
  const double n = static_cast<double>(count);
  const double tone = (sinSum * sinSum + cosSum * cosSum) * 2 / (n * n);
  const double rest = std::max(power / n - tone, 1e-20);
  return {10 * std::log10(tone / rest), std::sqrt(tone)};
}

// Where the parts after the first start at rate in a stream of the files of parts joined: the
// first file as its own decode is long, each later one with all its frames (its info frame among
// them, its delay and padding kept), each converted to rate to the nearest sample.
std::vector<std::size_t> PartStarts(const std::vector<Mp3Case>& parts, int rate) {
  std::vector<std::size_t> starts;
  const std::string first = kvtest::BuildMp3Case(parts[0], PartsDir());
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(first, first + ".ref.wav");
  std::int64_t at = (static_cast<std::int64_t>(ref.samples.size()) / 2 * rate + ref.rate / 2) / ref.rate;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    starts.push_back(static_cast<std::size_t>(at));
    const auto frames = kvtest::WalkMp3Frames(kvtest::ReadFile(kvtest::BuildMp3Case(parts[i], PartsDir())));
    const std::int64_t native = static_cast<std::int64_t>(frames.size()) * frames[0].samples;
    at += (native * rate + frames[0].rate / 2) / frames[0].rate;
  }
  return starts;
}

// A 22.05 kHz part converted to 44.1 kHz keeps its 1 kHz tone well above what the conversion adds;
// a 44.1 kHz part keeps its 15 kHz tone at the level the file holds, before or after the other.
TEST(Hordel2Parts, EachPartKeepsItsToneAtTheHigherRate) {
  const kvtest::RefDecode high =
      kvtest::DecodeWithMpg123(kvtest::BuildMp3Case(Mp3Case::Tone15k44, PartsDir()), DecTmp("tone15k.wav"));
  ASSERT_EQ(high.exitCode, 0);
  const double highRms = LevelOf(high.samples, 44100, 15000, 8820, 17640).rms;
  ASSERT_GT(highRms, 0.3);
  for (const Mp3Case c : {Mp3Case::LowRateHead, Mp3Case::LowRateTail}) {
    const std::string name = kvtest::Mp3CaseName(c);
    SCOPED_TRACE(name);
    const DecodedWav d = DecodeMp3(kvtest::BuildMp3Case(c, PartsDir()), DecTmp(name + ".wav"));
    ASSERT_EQ(d.rc, kDecodeOk);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    if (d.rate != 44100 || d.channels != 2) continue;
    const std::size_t split = PartStarts(kvtest::Mp3CaseParts(c), 44100)[0], frames = d.samples.size() / 2;
    ASSERT_GT(frames, split + 44100);
    // 0.4 s well inside each part: whole periods of both tones.
    const std::size_t lowAt = c == Mp3Case::LowRateHead ? 22050 : split + 22050;
    const std::size_t highAt = c == Mp3Case::LowRateHead ? split + 22050 : 22050;
    const ToneLevel low = LevelOf(d.samples, 44100, 1000, lowAt, 17640);
    EXPECT_GE(low.aboveRest, 50.0) << "the 1 kHz tone over the rest of the converted part";
    EXPECT_NEAR(low.rms, 0.5 / std::sqrt(2.0), 0.05);
    const ToneLevel top = LevelOf(d.samples, 44100, 15000, highAt, 17640);
    EXPECT_NEAR(top.rms, highRms, 0.01 * highRms) << "the 15 kHz tone of the part at 44.1 kHz";
  }
}

// Seeks anywhere, at part boundaries and on either side of them too, land where they say on the
// samples of the decode from the start.
TEST(Hordel2Parts, SeeksLandOnTheSamplesOfADecodeFromTheStart) {
  struct Row {
    std::string name;
    std::vector<Mp3Case> parts;
  };
  std::vector<Row> rows;
  for (const Mp3Case c : {Mp3Case::JoinedTwoRates, Mp3Case::LowRateHead, Mp3Case::LowRateTail})
    rows.push_back({kvtest::Mp3CaseName(c), kvtest::Mp3CaseParts(c)});
  // Head and tail at 22.05 kHz both, an MPEG-1 body in between.
  rows.push_back({"HeadBodyTail", {Mp3Case::Tone1k22, Mp3Case::Tone15k44, Mp3Case::Plain22}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string mp3 = WriteMp3("seek-" + row.name, Cat(row.parts));
    const DecodedWav whole = DecodeMp3(mp3, DecTmp("seek-" + row.name + ".wav"));
    ASSERT_EQ(whole.rc, kDecodeOk);
    ASSERT_EQ(whole.channels, 2);
    const std::size_t total = whole.samples.size() / 2;
    std::vector<std::size_t> targets = {0, 1, total - 1, total};
    for (const std::size_t start : PartStarts(row.parts, whole.rate))
      for (const std::size_t t : {start - 1153, start - 1, start, start + 1, start + 577})
        targets.push_back(t);
    for (std::size_t t = 997; t < total; t += total / 23) targets.push_back(t);
    ASSERT_NE(OpenForPlay(mp3), nullptr);
    for (const std::size_t target : targets) {
      std::uint8_t a = 1, b = 1;
      const std::uint32_t at = Decoder().Seek(static_cast<std::uint32_t>(target * 4), &a, &b);
      ASSERT_EQ(at, target * 4);
      const std::vector<std::int16_t> got = PlayFrames(3000, 2);
      const std::size_t left = (total - target) * 2;
      ASSERT_LE(got.size(), left);
      EXPECT_GE(got.size(), std::min<std::size_t>(left, 3000 * 2));
      const auto from = whole.samples.begin() + static_cast<std::ptrdiff_t>(target * 2);
      EXPECT_EQ(kvtest::FirstSampleDifference(got, {from, from + static_cast<std::ptrdiff_t>(got.size())}, 2),
                "")
          << "after a seek to " << target << " of " << total;
    }
    Decoder().Dispose();
  }
}

// Long joined files where a seek once decoded from the start: ten minutes at 44.1 kHz (one file
// joined to itself again and again) with a 22.05 kHz tail; stereo, then a mono stretch, then a
// stereo part sought in its first second; a rate that changes every three frames. The open scans
// the frames without decoding them, and a seek decodes a few frames before its target. The open
// and 20 seeks together take less than one decode of the whole file; decoding up to each target
// would take ten.
TEST(Hordel2Parts, SeeksInLongJoinedFilesDecodeOnlyAroundTheirTarget) {
  const std::vector<std::uint8_t> stereo =
      kvtest::ReadFile(kvtest::LameFile(PartsDir(), "guard-stereo", 44100, 2, 10, {"-b", "128"}));
  const std::vector<std::uint8_t> mono =
      kvtest::ReadFile(kvtest::LameFile(PartsDir(), "guard-mono", 44100, 1, 10, {"-m", "m", "-b", "64"}));
  const std::vector<std::uint8_t> low =
      kvtest::ReadFile(kvtest::LameFile(PartsDir(), "guard-low", 22050, 2, 10, {"-b", "64"}));
  struct Guard {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double from, to;  // the share of the stream the seeks go into
  };
  std::vector<Guard> guards;
  std::vector<Mp3Case> plain(300, Mp3Case::Plain44);
  plain.push_back(Mp3Case::Tone1k22);
  guards.push_back({"TenMinutesAndATail", Cat(plain), 0.0, 1.0});
  // Nine minutes of each, then ten seconds of stereo sought in its first second.
  Guard modes{"StereoMonoStereo", {}, 540.0 / 550, 541.0 / 550};
  for (int i = 0; i < 27; ++i) modes.bytes.insert(modes.bytes.end(), stereo.begin(), stereo.end());
  for (int i = 0; i < 27; ++i) modes.bytes.insert(modes.bytes.end(), mono.begin(), mono.end());
  modes.bytes.insert(modes.bytes.end(), stereo.begin(), stereo.end());
  guards.push_back(modes);
  Guard alternating{"RateChangesEveryThreeFrames", {}, 0.0, 1.0};
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::vector<std::uint8_t> run =
        kvtest::Mp3FrameRange(i % 2 == 0 ? stereo : low, i / 2 * 3 % 300, 3);
    alternating.bytes.insert(alternating.bytes.end(), run.begin(), run.end());
  }
  guards.push_back(alternating);
  for (const Guard& g : guards) {
    SCOPED_TRACE(g.name);
    const std::string mp3 = WriteMp3(std::string("guard-") + g.name, g.bytes);
    TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    const int ch = rec->Channels;
    const auto started = std::chrono::steady_clock::now();
    std::size_t played = 0;
    for (std::vector<std::int16_t> s; !(s = PlayFrames(65536, ch)).empty();)
      played += s.size() / static_cast<std::size_t>(ch);
    const auto whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Decoder().Dispose();
    ASSERT_GT(played, 44100u * 200);
    const std::optional<std::string> got = InChildWithin(whole, [&] {
      std::ostringstream out;
      TDecGfp* r = OpenForPlay(mp3);
      if (r == nullptr) return std::string("not opened");
      out << r->TotalFrames;
      const auto total = static_cast<std::uint32_t>(r->TotalFrames);
      const auto first = static_cast<std::uint32_t>(g.from * total);
      const auto span = static_cast<std::uint32_t>((g.to - g.from) * total);
      for (int k = 1; k <= 20; ++k) {
        const std::uint32_t target = first + span / 21 * static_cast<std::uint32_t>(k);
        std::uint8_t a = 1, b = 1;
        const std::uint32_t at = Decoder().Seek(target * 4, &a, &b);
        out << ' ' << (at == target * 4 && PlayFrames(1152, r->Channels).size() >= 1152u * static_cast<std::size_t>(r->Channels) ? 1 : 0);
      }
      Decoder().Dispose();
      return out.str();
    });
    ASSERT_TRUE(got.has_value()) << "the open and 20 seeks took longer than a whole decode, " << whole.count()
                                 << " ms";
    std::istringstream in(*got);
    std::size_t total = 0;
    in >> total;
    EXPECT_EQ(total, played) << *got;
    for (int k = 1; k <= 20; ++k) {
      int landed = 0;
      in >> landed;
      EXPECT_EQ(landed, 1) << "seek " << k << ": " << *got;
    }
  }
}

// A stereo part after a mono stretch longer than a decoder's block: up to it the decode is what
// one decoder running from the start gives (the reference, mono frames on both channels). From it
// on, the second channel starts fresh, as in a file with no stereo frame before the stretch: in the
// first three frames of the stereo part it differs from the one decoder, which carries on from the
// stereo frames before the stretch; after them, and in the first channel, by no more than one step
// (where that decoder's rounding still shows its past).
TEST(Hordel2Parts, AfterALongMonoStretchTheSecondChannelStartsFresh) {
  const std::vector<std::uint8_t> stereo = kvtest::ReadFile(
      kvtest::LameFile(PartsDir(), "fresh-stereo16", 16000, 2, 6, {"--resample", "16", "-b", "64"}));
  const std::vector<std::uint8_t> mono = kvtest::ReadFile(kvtest::LameFile(
      PartsDir(), "fresh-mono16", 16000, 1, 12, {"--resample", "16", "-m", "m", "-b", "32"}));
  // Frame 240 starts the stereo part: after 40 stereo frames or (none) 40 mono ones, then 200 mono.
  auto join = [&](const std::string& name, bool stereoFirst) {
    std::vector<std::uint8_t> b =
        stereoFirst ? kvtest::Mp3FrameRange(stereo, 0, 40) : kvtest::Mp3FrameRange(mono, 200, 40);
    for (const auto& more : {kvtest::Mp3FrameRange(mono, 0, 200), kvtest::Mp3FrameRange(stereo, 40, 60)})
      b.insert(b.end(), more.begin(), more.end());
    return WriteMp3(name, b);
  };
  const std::string mp3 = join("stereo-mono-stereo", true);
  const kvtest::RefDecode one =
      kvtest::DecodeWithMpg123(mp3, DecTmp("stereo-mono-stereo.ref.wav"), true, true);
  const kvtest::RefDecode none =
      kvtest::DecodeWithMpg123(join("mono-stereo", false), DecTmp("mono-stereo.ref.wav"), true, true);
  ASSERT_EQ(one.exitCode, 0);
  ASSERT_EQ(none.exitCode, 0);
  const DecodedWav got = DecodeMp3(mp3, DecTmp("stereo-mono-stereo.wav"));
  ASSERT_EQ(got.rc, kDecodeOk);
  ASSERT_EQ(got.channels, 2);
  ASSERT_EQ(got.samples.size(), one.samples.size());
  ASSERT_EQ(none.samples.size(), one.samples.size());
  const std::size_t fresh = 240 * 576, settled = fresh + 3 * 576, end = got.samples.size() / 2;
  // The largest difference from want in channel c over sample frames [from, to).
  auto largest = [&](const std::vector<std::int16_t>& want, int c, std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t k = 2 * i + static_cast<std::size_t>(c);
      most = std::max(most, std::abs(got.samples[k] - want[k]));
    }
    return most;
  };
  EXPECT_EQ(kvtest::FirstSampleDifference({got.samples.begin(), got.samples.begin() + 2 * fresh},
                                          {one.samples.begin(), one.samples.begin() + 2 * fresh}, 2),
            "")
      << "before the stereo part";
  EXPECT_LE(largest(one.samples, 0, fresh, end), 1) << "the first channel";
  EXPECT_GT(largest(one.samples, 1, fresh, settled), 1000) << "the second channel starts afresh";
  EXPECT_LE(largest(one.samples, 1, settled, end), 1) << "the second channel after three frames";
  for (const int c : {0, 1})
    EXPECT_LE(largest(none.samples, c, fresh, end), 1) << "as with no stereo before, channel " << c;
}

// Frames of Plain44 and Plain22 in runs of one to six, with up to 300 bytes of junk between runs
// (no byte of it can start a frame): the fuzzer's find, built again with other seeds.
std::vector<std::uint8_t> FramesAmongJunk(std::uint32_t seed) {
  const std::vector<std::uint8_t> a = kvtest::ReadFile(kvtest::BuildMp3Case(Mp3Case::Plain44, PartsDir()));
  const std::vector<std::uint8_t> b = kvtest::ReadFile(kvtest::BuildMp3Case(Mp3Case::Plain22, PartsDir()));
  const std::vector<kvtest::Mp3Frame> fa = kvtest::WalkMp3Frames(a), fb = kvtest::WalkMp3Frames(b);
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  std::size_t ia = 0, ib = 1;  // the info frame of the first file leads
  for (bool first = true; ia < fa.size() && ib < fb.size(); first = !first) {
    const auto& bytes = first ? a : b;
    const auto& frames = first ? fa : fb;
    std::size_t& i = first ? ia : ib;
    for (std::size_t run = 1 + rng() % 6; run > 0 && i < frames.size(); --run, ++i) {
      const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(frames[i].offset);
      out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(frames[i].size));
    }
    for (std::size_t junk = rng() % 301; junk > 0; --junk)
      out.push_back(static_cast<std::uint8_t>(rng() % 0xFF));
  }
  return out;
}

// The reading's length is the record's, and seeks from 10 % to 99 % land where they are asked to,
// on the samples of the decode from the start.
TEST(Hordel2Parts, FramesOfTwoRatesAmongJunkAreAsLongAsTheyReadAndSeekWhereTheySay) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs = {
      {"mangled-seek", KvFuzzHex(kFhMangledSeek)}};
  ASSERT_EQ(inputs[0].second.size(), 13812u);
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    inputs.emplace_back("among-junk-" + std::to_string(seed), FramesAmongJunk(seed));
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    const std::string mp3 = WriteMp3(name, bytes);
    const DecodedWav whole = DecodeMp3(mp3, DecTmp(name + ".wav"));
    ASSERT_EQ(whole.rc, kDecodeOk);
    const TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    const int ch = rec->Channels;
    ASSERT_EQ(ch, whole.channels);
    const auto total = static_cast<std::size_t>(rec->TotalFrames);
    EXPECT_EQ(whole.samples.size(), total * static_cast<std::size_t>(ch)) << "decoded against the record";
    EXPECT_EQ(PlayAll(nullptr, 0).samples.size(), total * static_cast<std::size_t>(ch)) << "played";
    for (const int percent : {10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99}) {
      const std::size_t target = total * static_cast<std::size_t>(percent) / 100;
      std::uint8_t a = 1, b = 1;
      EXPECT_EQ(Decoder().Seek(static_cast<std::uint32_t>(target * 4), &a, &b), target * 4)
          << percent << " %";
      const std::vector<std::int16_t> rest = PlayAll(nullptr, 0).samples;
      const auto from =
          whole.samples.begin() + static_cast<std::ptrdiff_t>(target * static_cast<std::size_t>(ch));
      EXPECT_EQ(kvtest::FirstSampleDifference(rest, {from, whole.samples.end()}, ch), "") << percent << " %";
    }
    Decoder().Dispose();
  }
}

}  // namespace
}  // namespace codectest
