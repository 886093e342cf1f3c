// Hormat2 through dlopen: identity, round trips through Hordel2, every layout the editor holds,
// the window's modes with their answers, cancelling and the errors it reports.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {
namespace {

// The folder is made on the first call and shared by every test in this file, so equal names
// across tests overwrite one another.
std::string EncTmp(const std::string& name) {
  static const std::string dir = KvMakeTempSubdir("codec-enc");
  return dir + "/" + name;
}

// A missing file gives an empty string, which the failure tests read as no message having been
// logged.
std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Counts the folder's direct entries, subfolders included, without descending into them.
std::size_t EntriesIn(const std::string& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

}  // namespace

// GetEncVer returns the version and fills four identity words. The first and last match the
// decoder's words, while the second must differ.
TEST(Hormat2, IdentityWordsAndExactVersion) {
  std::uint32_t w[4] = {};
  EXPECT_EQ(Encoder().GetEncVer(&w[0], &w[1], &w[2], &w[3]), kEncVersion);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], kEncIdWords[i]) << i;
  EXPECT_EQ(w[0], kDecIdWords[0]);
  EXPECT_EQ(w[3], kDecIdWords[3]);
  EXPECT_NE(w[1], kDecIdWords[1]);
}

struct RoundTripCase {
  const char* name;
  int channels, rate;
  std::string settings;
};

class Hormat2RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Hormat2RoundTrip, KeepsRateChannelsAndExactLength) {
  const RoundTripCase& c = GetParam();
  // Two seconds plus 123 frames, e.g. 44223 at 22050, so the length is not a round number and the
  // decoded sample count must still match it exactly.
  const std::size_t frames = static_cast<std::size_t>(c.rate) * 2 + 123;
  const std::string wav = WriteSineWav(std::string("rt-") + c.name, c.channels, c.rate, frames, 440.0, 0.4);
  const std::string mp3 = EncTmp(std::string(c.name) + ".mp3");
  ASSERT_EQ(EncodeWav(wav, mp3, c.settings), kEncDone);
  const DecodedWav got = DecodeMp3(mp3, EncTmp(std::string(c.name) + ".wav"));
  ASSERT_EQ(got.rc, kDecodeOk);
  EXPECT_EQ(got.channels, c.channels);
  EXPECT_EQ(got.rate, c.rate);
  EXPECT_EQ(got.samples.size(), frames * static_cast<std::size_t>(c.channels));
  const kvtest::ParsedWav src = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
  const std::vector<std::int32_t> want = src.Samples();
  // Matching lengths alone could hide silence or scrambling, so each channel's waveform must also
  // correlate above 0.98 with its source.
  for (int ch = 0; ch < c.channels; ++ch)
    EXPECT_GT(Correlation(Channel(want, c.channels, ch), Channel(got.samples, c.channels, ch)), 0.98) << ch;
}

// The case name becomes the test's suffix; the settings are newline-separated key=value pairs
// handed to the encoder.
INSTANTIATE_TEST_SUITE_P(Layouts, Hormat2RoundTrip,
                         ::testing::Values(RoundTripCase{"mono22050", 1, 22050, "bitrate=64"},
                                           RoundTripCase{"stereo44100", 2, 44100, "bitrate=128"},
                                           RoundTripCase{"mpeg2_24000", 2, 24000,
                                                         "bitrate=64\nchannels=stereo"},
                                           RoundTripCase{"vbr44100", 2, 44100, "vbr=1\nquality=4"},
                                           RoundTripCase{"stereo48000", 2, 48000, "bitrate=320\nquality=0"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
  const char* name;
  kvtest::WavSpec spec;
  int wantChannels, wantRate;
  bool resampled;
};

class Hormat2Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Hormat2Layouts, EncodesEveryFileTheEditorHolds) {
  const LayoutCase& c = GetParam();
  kvtest::WavSpec spec = c.spec;
  // One second of audio: as many frames as the sample rate.
  const std::size_t frames = spec.sampleRate;
  // The tone is made at the valid bit depth, so a 20-of-24-bit file holds only 20-bit values.
  spec.SetSamples(kvtest::MakeSine(frames, spec.channels, spec.sampleRate, spec.ValidBits(), 300.0, 0.2));
  const std::string wav = EncTmp(std::string(c.name) + ".wav");
  kvtest::WriteFile(wav, kvtest::BuildWav(spec));
  const std::string mp3 = EncTmp(std::string(c.name) + ".mp3");
  ASSERT_EQ(EncodeWav(wav, mp3), kEncDone);
  const DecodedWav got = DecodeMp3(mp3, EncTmp(std::string(c.name) + ".dec.wav"));
  ASSERT_EQ(got.rc, kDecodeOk);
  EXPECT_EQ(got.channels, c.wantChannels);
  EXPECT_EQ(got.rate, c.wantRate);
  const std::size_t gotFrames = got.samples.size() / static_cast<std::size_t>(got.channels);
  // Resampled files are expected to keep their duration: 96000 frames at 96000 going to 48000
  // should give about 48000 frames, within 2.
  if (!c.resampled)
    EXPECT_EQ(gotFrames, frames);
  else
    EXPECT_NEAR(static_cast<double>(gotFrames), static_cast<double>(frames) * c.wantRate / spec.sampleRate,
                2.0);
  // The tone came through on the channels it was on.
  EXPECT_GT(Rms(Channel(got.samples, got.channels, 0)), 1000.0);
}

// More than two channels come out as 2, and rates above 48000 come out as 48000; the other rates
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, Hormat2Layouts,
    ::testing::Values(
        LayoutCase{"pcm8mono", kvtest::WavSpec::Pcm(1, 8, 11025), 1, 11025, false},
        LayoutCase{"pcm16_96k", kvtest::WavSpec::Pcm(2, 16, 96000), 2, 48000, true},
        LayoutCase{"ext24_6ch", kvtest::WavSpec::Extensible(6, 24, 0x3F, 48000), 2, 48000, false},
        LayoutCase{"ext16_18ch", kvtest::WavSpec::Extensible(18, 16, 0x3FFFF, 44100), 2, 44100, false},
        LayoutCase{"ext24_stereo_88k", kvtest::WavSpec::Extensible(2, 24, 0x3, 88200), 2, 48000, true},
        LayoutCase{"ext16_4ch_20bitvalid", kvtest::WavSpec::Extensible(4, 24, 0x33, 32000, 20), 2, 32000,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The tone sits on one channel at a time. Each case's output level is divided by the front-left
// case's level, and the expected ratios show centre split at 0.7071 to both sides, low frequency
// dropped, and back channels on their own side.
TEST(Hormat2, SurroundChannelsFoldBySpeakerPosition) {
  // 5.1 (front left, right, centre, low frequency, back left, right) with a tone on one channel.
  struct Case {
    const char* what;
    int channel;
    double left, right;  // expected level relative to a front-left tone
  } cases[] = {
      {"front left", 0, 1.0, 0.0},    {"front right", 1, 0.0, 1.0}, {"centre", 2, 0.7071, 0.7071},
      {"low frequency", 3, 0.0, 0.0}, {"back left", 4, 1.0, 0.0},   {"back right", 5, 0.0, 1.0},
  };
  const std::size_t frames = 48000;
  const std::vector<std::int32_t> tone = kvtest::MakeSine(frames, 1, 48000, 24, 500.0, 0.3);
  double reference = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> samples(frames * 6, 0);
    // The samples are interleaved, six per frame, so the channel's sample in frame i sits at i * 6
    // + channel.
    for (std::size_t i = 0; i < frames; ++i) samples[i * 6 + static_cast<std::size_t>(c.channel)] = tone[i];
    kvtest::WavSpec spec = kvtest::WavSpec::Extensible(6, 24, 0x3F, 48000);
    spec.SetSamples(samples);
    // Every case reuses the same three paths, so each one overwrites the previous case's files.
    const std::string wav = EncTmp(std::string("fold.wav"));
    kvtest::WriteFile(wav, kvtest::BuildWav(spec));
    const std::string mp3 = EncTmp("fold.mp3");
    ASSERT_EQ(EncodeWav(wav, mp3, "bitrate=192\nchannels=stereo"), kEncDone);
    const DecodedWav got = DecodeMp3(mp3, EncTmp("fold.dec.wav"));
    ASSERT_EQ(got.rc, kDecodeOk);
    ASSERT_EQ(got.channels, 2);
    const double l = Rms(Channel(got.samples, 2, 0)), r = Rms(Channel(got.samples, 2, 1));
    // The reference comes from the front-left case, which is first in the array, so it is set
    // before any other case divides by it.
    if (c.channel == 0) reference = l;
    ASSERT_GT(reference, 0.0);
    EXPECT_NEAR(l / reference, c.left, 0.03);
    EXPECT_NEAR(r / reference, c.right, 0.03);
  }
}

// In modes 0 and 1 the names come from the answers. 20000 stereo frames must decode to 40000
// samples.
TEST(Hormat2, AskedModesTakeTheAnsweredNames) {
  const std::string wav = WriteSineWav("asked", 2, 44100, 20000, 440.0, 0.4);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const std::string mp3 = EncTmp("asked" + std::to_string(mode) + ".mp3");
    EXPECT_EQ(RunEncoder(mode, "", "", "source=" + wav + "\ndest=" + mp3 + "\naction=encode"), kEncDone);
    EXPECT_EQ(DecodeMp3(mp3, EncTmp("asked.wav")).samples.size(), 40000u);
  }
}

// An existing out.mp3 containing "keep" must come through every cancel untouched, and nothing else
// may appear beside it.
TEST(Hormat2, CancelledRunsLeaveEveryFileAsItWas) {
  const std::string wav = WriteSineWav("cancel", 2, 44100, 200000, 440.0, 0.4);
  const std::string dir = KvMakeTempSubdir("codec-cancel");
  const std::string mp3 = dir + "/out.mp3";
  const std::vector<std::uint8_t> old = {'k', 'e', 'e', 'p'};
  kvtest::WriteFile(mp3, old);
  struct Case {
    const char* what;
    int mode;
    std::string answers;
  } cases[] = {
      {"source dialog cancelled", 0, "action=encode"},
      {"destination dialog cancelled", 1, "source=" + wav + "\naction=encode"},
      {"window cancelled before encoding", 0, "source=" + wav + "\ndest=" + mp3 + "\naction=cancel"},
      {"cancelled while encoding", 0, "source=" + wav + "\ndest=" + mp3 + "\naction=cancel-during"},
      {"cancelled while encoding given names", 2, "action=cancel-during"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only mode 2 is given the names directly; the other modes get them through the answers, if at
    // all.
    const std::string src = c.mode == 2 ? wav : "", dst = c.mode == 2 ? mp3 : "";
    EXPECT_EQ(RunEncoder(c.mode, src, dst, c.answers), kEncCancelled);
    EXPECT_EQ(kvtest::ReadFile(mp3), old);
    EXPECT_EQ(EntriesIn(dir), 1u);
  }
}

// Each bad pair must return kEncError and write a non-empty message to the log named in the
// answers.
TEST(Hormat2, FailuresAreReportedInItsOwnWindowAndReturnMinusOne) {
  const std::string dir = KvMakeTempSubdir("codec-fail");
  const std::string log = dir + "/messages.txt";
  const std::string notWave = dir + "/noise.wav";
  kvtest::WriteFile(notWave, std::vector<std::uint8_t>(1000, 0x55));
  kvtest::WavSpec float32 = kvtest::WavSpec::Pcm(2, 32);
  float32.formatTag = 3;
  float32.SetSamples(kvtest::MakeSilence(100, 2));
  const std::string floatWav = dir + "/float.wav";
  kvtest::WriteFile(floatWav, kvtest::BuildWav(float32));
  const std::string good = WriteSineWav("fail-good", 1, 22050, 5000, 440.0, 0.4);
  // The name is padded with 'n' to 256 bytes in total: a 30-byte folder gets 225 of them. This
  // needs the folder path to be shorter than 255 bytes.
  const std::string longName = dir + "/" + std::string(256 - dir.size() - 1, 'n');
  ASSERT_EQ(longName.size(), 256u);
  struct Case {
    const char* what;
    std::string src, dst;
  } cases[] = {
      {"not a wave file", notWave, dir + "/a.mp3"},
      {"floating-point samples", floatWav, dir + "/b.mp3"},
      {"source missing", dir + "/missing.wav", dir + "/c.mp3"},
      {"source and destination the same", good, good},
      {"destination folder missing", good, dir + "/no/such/d.mp3"},
      {"destination name of 256 bytes", good, longName},
      {"source name of 256 bytes", longName, dir + "/e.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is removed first so that the text read afterwards is this case's own message.
    std::filesystem::remove(log);
    EXPECT_EQ(RunEncoder(2, c.src, c.dst, "log=" + log), kEncError);
    EXPECT_FALSE(ReadText(log).empty());
  }
  // Nothing but the inputs and the log was left behind.
  EXPECT_EQ(EntriesIn(dir), 3u);
  // No file may exist under the first 255 bytes of the long name, so a shortened name was not
  // created in its place.
  EXPECT_EQ(access(longName.substr(0, 255).c_str(), F_OK), -1);
}

// A refused destination and a write the system stops half-way (a full disk) name the file
// and give the system's reason.
TEST(Hormat2, WriteFailuresNameTheFileAndTheReason) {
  const std::string dir = KvMakeTempSubdir("codec-write");
  const std::string log = dir + "/messages.txt";
  const std::string good = WriteSineWav("write-good", 2, 44100, 88200, 440.0, 0.4);
  const std::string refused = dir + "/no/such/d.mp3";
  // A destination in a missing folder must be reported with the exact file name, followed by the
  // system's error text.
  EXPECT_EQ(RunEncoder(2, good, refused, "log=" + log), kEncError);
  EXPECT_NE(ReadText(log).find("Can not create the MP3 file " + refused + ".\nNo such file or directory"),
            std::string::npos)
      << ReadText(log);
  std::filesystem::remove(log);
  const std::string full = dir + "/full.mp3";
  {
    // No file of this process may grow past 16 KiB while it lives: refused as by a full disk.
    rlimit old{};
    // The current limit is saved so that it can be put back right after the run.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the file-size limit raises SIGXFSZ, which would end the test process; while it is
    // ignored, the write fails with the error whose text is "File too large".
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = RunEncoder(2, good, full, "log=" + log);
    // The limit and the signal handler are restored before any check, so a failing expectation
    // cannot leave them changed for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(result, kEncError);
  }
  EXPECT_NE(ReadText(log).find("Writing the MP3 file failed.\n" + full + "\nFile too large"), std::string::npos)
      << ReadText(log);
  // A half-written output must not be left behind.
  EXPECT_FALSE(std::filesystem::exists(full));
}

// The old 0640 file must be replaced by a real encoding of more than 1000 bytes, keep its mode,
// and leave no second entry in the folder.
TEST(Hormat2, AFinishedEncodingReplacesTheNamedFileAndKeepsItsMode) {
  const std::string wav = WriteSineWav("replace", 1, 22050, 5000, 440.0, 0.4);
  const std::string dir = KvMakeTempSubdir("codec-replace");
  const std::string mp3 = dir + "/out.mp3";
  kvtest::WriteFile(mp3, {'o', 'l', 'd'});
  chmod(mp3.c_str(), 0640);
  ASSERT_EQ(EncodeWav(wav, mp3), kEncDone);
  struct stat st {};
  ASSERT_EQ(stat(mp3.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_GT(st.st_size, 1000);
  EXPECT_EQ(EntriesIn(dir), 1u);
}

}  // namespace codectest
