// Hordel2 through dlopen: identity, the record it fills, whole-file decoding, the files it
// refuses, and what it does with the files and descriptors around it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "PlayHelpers.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {

TEST(Hordel2, IdentityWordsAndVersion) {
  std::uint32_t w[4] = {};
  // The four identity words come back through out-pointers, and the version is the return value.
  const std::int32_t v = Decoder().GetDecVer(&w[0], &w[1], &w[2], &w[3]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], kDecIdWords[i]) << i;
  EXPECT_GE(v, kDecMinVersion);
}

TEST(Hordel2, RecordOfAnMpeg1StereoFileWithAnId3v1Tag) {
  // lame's -p adds CRC protection and -m j gives joint stereo; 44100 frames at 44100 Hz make
  // exactly one second.
  const std::string mp3 =
      LameMp3("tagged", 2, 44100, 44100, 440.0,
              {"-b",   "160",    "-m",   "j",    "-p",   "--id3v1-only", "--tt", "Song", "--ta", "Band",
               "--tl", "Record", "--ty", "1999", "--tc", "Nice",         "--tn", "7",    "--tg", "Jazz"});
  TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Channels, 2);
  EXPECT_EQ(rec->SampleRate, 44100);
  EXPECT_EQ(rec->MpegVersion, 1);
  EXPECT_EQ(rec->Layer, 3);
  EXPECT_EQ(rec->BitRate, 160);
  // The MPEG header's channel mode: 1 is joint stereo and 3 is mono (as expected below).
  EXPECT_EQ(rec->ChannelMode, 1);
  EXPECT_EQ(rec->CrcProtected, 1);
  // The three tag bytes packed with the first one highest: 'T' 0x54, 'A' 0x41, 'G' 0x47.
  EXPECT_EQ(rec->TagId, 0x544147u);  // "TAG"
  EXPECT_EQ(std::string(rec->Title.Chars, rec->Title.Len), "Song");
  EXPECT_EQ(std::string(rec->Artist.Chars, rec->Artist.Len), "Band");
  EXPECT_EQ(std::string(rec->Album.Chars, rec->Album.Len), "Record");
  EXPECT_EQ(std::string(rec->Year.Chars, rec->Year.Len), "1999");
  EXPECT_EQ(std::string(rec->Comment.Chars, rec->Comment.Len), "Nice");
  EXPECT_EQ(rec->Track, 7);
  // 8 is Jazz in the ID3v1 genre list.
  EXPECT_EQ(rec->Genre, 8);
  struct stat st {};
  ASSERT_EQ(stat(mp3.c_str(), &st), 0);
  // The size is the whole file, tag included.
  EXPECT_EQ(rec->FileSize, static_cast<std::uint32_t>(st.st_size));
  EXPECT_GT(rec->FileDate, 40000.0);  // a day count after the year 2009
  EXPECT_EQ(rec->TotalFrames, 44100);
  EXPECT_NEAR(rec->DurationSecs, 1.0f, 1e-6f);
  EXPECT_GT(rec->hInFile, 0);
  // F_GETFD succeeds only on an open descriptor.
  EXPECT_EQ(fcntl(rec->hInFile, F_GETFD) >= 0, true);
  Decoder().Dispose();
}

TEST(Hordel2, TagFieldsFollowThePlayersReadingRules) {
  // A Latin-1 title, a year that is no number, a track byte of 200; then the same file untagged.
  const std::string src = LameMp3("untagged", 1, 22050, 22050, 440.0, {"-b", "64"});
  std::vector<std::uint8_t> bytes = kvtest::ReadFile(src);
  const std::string bare = DecTmp("My.Song.mp3");
  kvtest::WriteFile(bare, bytes);
  // An ID3v1 tag: 128 bytes, the title at offset 3, the year at 93, the track at byte 126 and the
  // genre at 127.
  std::vector<std::uint8_t> tag(128, ' ');
  std::memcpy(tag.data(), "TAG", 3);
  const char title[] = "Caf\xE9 \x01";
  std::memcpy(tag.data() + 3, title, sizeof title - 1);
  std::memcpy(tag.data() + 93, "19a9", 4);
  tag[126] = 200;
  tag[127] = 125;
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  const std::string tagged = DecTmp("tagged.mp3");
  kvtest::WriteFile(tagged, bytes);

  TDecGfp* rec = OpenForPlay(tagged);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->TagId, 0x544147u);
  // Byte 0xE9 comes back as its two-byte UTF-8 form, and the trailing space and control byte are
  // dropped.
  EXPECT_EQ(std::string(rec->Title.Chars, rec->Title.Len), "Caf\xC3\xA9");
  EXPECT_EQ(std::string(rec->Year.Chars, rec->Year.Len), "0000");
  EXPECT_EQ(rec->Track, 0);
  EXPECT_EQ(rec->Genre, 125);
  // 22050 Hz is an MPEG-2 rate, so version 2; the mono source gives channel mode 3.
  EXPECT_EQ(rec->MpegVersion, 2);
  EXPECT_EQ(rec->ChannelMode, 3);
  EXPECT_EQ(rec->TotalFrames, 22050);  // the tag is not audio

  // Opened again without a Dispose in between; the untagged file's title is its name up to the
  // first dot, and the other fields take their defaults.
  rec = OpenForPlay(bare);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->TagId, 0u);
  EXPECT_EQ(std::string(rec->Title.Chars, rec->Title.Len), "My");
  EXPECT_EQ(std::string(rec->Artist.Chars, rec->Artist.Len), "None");
  EXPECT_EQ(std::string(rec->Year.Chars, rec->Year.Len), "0000");
  EXPECT_EQ(rec->Genre, 255);
  Decoder().Dispose();
}

struct OtherEncoderCase {
  const char* name;
  int channels, rate;
  std::vector<std::string> args;
  bool cutInsideAFrame = false;  // the file ends part-way through a frame, its tag counting more
};

class Hordel2OtherEncoder : public ::testing::TestWithParam<OtherEncoderCase> {};

TEST_P(Hordel2OtherEncoder, DecodesToWhatMpg123Gives) {
  const OtherEncoderCase& c = GetParam();
  std::string mp3 =
      LameMp3(c.name, c.channels, c.rate, static_cast<std::size_t>(c.rate) * 3 / 2, 330.0, c.args);
  if (c.cutInsideAFrame) {
    std::vector<std::uint8_t> bytes = kvtest::ReadFile(mp3);
    // Two thirds of the file plus 101 bytes, so the bytes stop inside a frame.
    bytes.resize(bytes.size() * 2 / 3 + 101);
    mp3 = DecTmp(std::string(c.name) + ".cut.mp3");
    kvtest::WriteFile(mp3, bytes);
  }
  const std::string ref = DecTmp(std::string(c.name) + ".mpg123.wav");
  // mpg123 -w writes its own decode as a WAV file, the reference.
  ASSERT_EQ(RunProgram({"mpg123", "-q", "-w", ref, mp3}), 0);
  const kvtest::ParsedWav want = kvtest::ReadWavForTest(kvtest::ReadFile(ref));
  ASSERT_TRUE(want.ok) << want.error;
  const DecodedWav got = DecodeMp3(mp3, DecTmp(std::string(c.name) + ".ours.wav"));
  ASSERT_EQ(got.rc, kDecodeOk);
  EXPECT_EQ(got.channels, want.channels);
  EXPECT_EQ(got.rate, static_cast<int>(want.sampleRate));
  const std::vector<std::int32_t> ws = want.Samples();
  // Equal length first, then every sample must match exactly.
  ASSERT_EQ(got.samples.size(), ws.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < ws.size(); ++i) differ += ws[i] != got.samples[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, Hordel2OtherEncoder,
                         ::testing::Values(OtherEncoderCase{"cbr128", 2, 44100, {"-b", "128"}},
                                           OtherEncoderCase{"vbr", 2, 44100, {"-V", "4"}},
                                           OtherEncoderCase{"mpeg2mono", 1, 22050, {"-b", "48"}},
                                           // Rate low enough for the delay to reach past the first frame,
                                           // with room in that frame for the gapless tag.
                                           OtherEncoderCase{"mpeg2monogapless", 1, 22050, {"-b", "64"}},
                                           OtherEncoderCase{"mpeg25", 1, 11025, {"-b", "32"}},
                                           OtherEncoderCase{"cbr128cut", 2, 44100, {"-b", "128"}, true},
                                           OtherEncoderCase{"vbrcut", 2, 44100, {"-V", "4"}, true},
                                           OtherEncoderCase{"mpeg2cut", 1, 22050, {"-b", "48"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hordel2, NamesOver255BytesAreRefusedNotCut) {
  const std::string mp3 = OurMp3("names", 1, 22050, 5000, 440.0, 0.5);
  // A real path of exactly 255 bytes works; one more byte is refused.
  std::string dir = KvMakeTempSubdir("codec-long");
  // Nests 11-byte segments until the folder path reaches 200 characters, leaving room for a file
  // name up to a 255-byte path.
  while (dir.size() < 200) {
    dir += "/dddddddddd";
    mkdir(dir.c_str(), 0755);
  }
  // The name length is 255 minus the folder, the slash and ".wav", so the whole path is exactly
  // 255 bytes.
  const std::string wav255 = dir + "/" + std::string(255 - dir.size() - 1 - 4, 'w') + ".wav";
  ASSERT_EQ(wav255.size(), 255u);
  // 251 characters plus ".mp3" give the input copy the same 255-byte length.
  const std::string mp3Copy255 = wav255.substr(0, 251) + ".mp3";
  kvtest::WriteFile(mp3Copy255, kvtest::ReadFile(mp3));
  EXPECT_EQ(DecodeMp3(mp3Copy255, wav255).rc, kDecodeOk);

  // One more character in front of ".wav" makes 256 bytes.
  const std::string wav256 = wav255.substr(0, 251) + "w.wav";
  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  const TCodecName longMp3 = Name(mp3Copy255.substr(0, 251) + "x.mp3"), dummy = Name("99.99");
  // The 256-byte input name is refused outright.
  EXPECT_NE(Decoder().InitDecoder2(&longMp3, &dummy), 0);
  const TCodecName in = Name(mp3Copy255), longWav = Name(wav256);
  ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
  // The 256-byte output name is refused, so efDecoder has no output and reports kDecodeNotReady.
  EXPECT_LE(Decoder().InitOutFile2(&longWav), 0);
  EXPECT_EQ(Decoder().Decoder(0), kDecodeNotReady);
  Decoder().Dispose();
  // The cut name was never created.
  struct stat st {};
  // The first 255 bytes of the long name would be the path if it had been cut; no such entry may
  // exist.
  EXPECT_NE(stat(wav256.substr(0, 255).c_str(), &st), 0);
}

TEST(Hordel2, AnOutputThatIsNotFinishedLeavesTheOldFileAlone) {
  const std::string mp3 = OurMp3("keep", 2, 44100, 5000, 440.0, 0.5);
  const std::string dir = KvMakeTempSubdir("codec-keep");
  const std::string wav = dir + "/old.wav";
  kvtest::WriteFile(wav, {'o', 'l', 'd'});
  TDecGfp* rec = nullptr;
  ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
  const TCodecName in = Name(mp3), dummy = Name("99.99"), out = Name(wav);
  ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
  // A positive result and a descriptor in hOutFile: the output is open, yet Dispose comes before
  // any decode.
  ASSERT_GT(Decoder().InitOutFile2(&out), 0);
  EXPECT_GT(rec->hOutFile, 0);
  Decoder().Dispose();  // no efDecoder: the named file keeps its bytes, no stray file stays
  EXPECT_EQ(kvtest::ReadFile(wav), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // Only old.wav is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);

  // A read-only file is not written over.
  chmod(wav.c_str(), 0444);
  // chmod does not stop root, so the check runs only when writing is really denied.
  if (access(wav.c_str(), W_OK) != 0) {  // (root can write anyway)
    ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
    ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);
    EXPECT_LE(Decoder().InitOutFile2(&out), 0);
    Decoder().Dispose();
  }
  Decoder().Dispose();
}

TEST(Hordel2, FilesWithoutAnMp3StreamAreNotSetUp) {
  const std::string dir = KvMakeTempSubdir("codec-nomp3");
  kvtest::WriteFile(dir + "/empty.mp3", {});
  kvtest::WriteFile(dir + "/five.mp3", {0xFF, 0xFB, 0x90, 0x64, 0x00});
  kvtest::WriteFile(dir + "/text.mp3", std::vector<std::uint8_t>(5000, 'a'));
  kvtest::WavSpec wav = kvtest::WavSpec::Pcm(2, 16);
  wav.SetSamples(kvtest::MakeSilence(1000, 2));
  kvtest::WriteFile(dir + "/wave.mp3", kvtest::BuildWav(wav));
  mkdir((dir + "/folder.mp3").c_str(), 0755);
  for (const char* name :
       {"missing.mp3", "empty.mp3", "five.mp3", "text.mp3", "wave.mp3", "folder.mp3", ""}) {
    SCOPED_TRACE(name);
    TDecGfp* rec = nullptr;
    ASSERT_EQ(Decoder().InitDecoder(&rec), 0);
    const TCodecName in = Name(*name != 0 ? dir + "/" + name : std::string()), dummy = Name("99.99");
    EXPECT_NE(Decoder().InitDecoder2(&in, &dummy), 0);
    // A refused open leaves no descriptor and no tag id in the record.
    EXPECT_EQ(rec->hInFile, 0);
    EXPECT_EQ(rec->TagId, 0u);
    Decoder().Dispose();
  }
}

TEST(Hordel2, ADescriptorThePlayerClosedIsNeverClosedAgain) {
  const std::string mp3 = OurMp3("handles", 2, 44100, 5000, 440.0, 0.5);
  TDecGfp* rec = OpenForPlay(mp3);
  ASSERT_NE(rec, nullptr);
  const int fd = rec->hInFile;
  ASSERT_GT(fd, 0);
  // The player's close: it closes the handle, clears it and its block of the record.
  close(fd);
  rec->hInFile = 0;
  // Clears the record's file block just as the player's close does.
  std::memset(reinterpret_cast<char*>(rec) + kDecGfpFileBlockStart, 0,
              kDecGfpFileBlockEnd - kDecGfpFileBlockStart);
  const int reused = open("/dev/null", O_RDONLY);
  // POSIX open returns the lowest free number, so /dev/null gets the descriptor just closed.
  ASSERT_EQ(reused, fd);  // the lowest free descriptor comes back
  // The stream is gone with its descriptor: nothing is read from the file now behind that number.
  std::vector<char> buf(4096);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = 4096;
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  const float unity[kEqGainCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Play and seek each report 0, reading nothing from the reused descriptor.
  EXPECT_EQ(Decoder().PlayChunk(&hdr, 4096, &a, &b, unity, 0, &l, &r), 0);
  EXPECT_EQ(Decoder().Seek(4000, &a, &b), 0u);
  const TCodecName in = Name(mp3), dummy = Name("99.99");
  ASSERT_EQ(Decoder().InitDecoder2(&in, &dummy), 0);  // the next open drops the old stream
  Decoder().Dispose();
  // The reused number is still open after Dispose, so the library did not close a descriptor it no
  // longer held.
  EXPECT_GE(fcntl(reused, F_GETFD), 0);
  close(reused);
}

}  // namespace codectest
