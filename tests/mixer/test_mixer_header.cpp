// The mixer's 100-byte header reader, its lane format check and the new output's header.
#include <gtest/gtest.h>

#include <cstring>

#include "MxrHeader.h"
#include "WavBuilder.h"

namespace {

using kvtest::WavSpec;

// A file whose data holds Frames silent frames (enough to pass the 100-byte minimum).
std::vector<std::uint8_t> MhFile(WavSpec s, std::size_t frames = 64) {
  s.data.assign(frames * s.BlockAlign(), 0);
  return kvtest::BuildWav(s);
}

// Only the first 100 bytes, or the whole file when it is shorter, reach ReadMxrHeader, together
// with the full file size, so each test sees what the mixer reads from the head of a file.
TMxrHdrRead MhRead(const std::vector<std::uint8_t>& b) {
  std::vector<std::uint8_t> head(b.begin(),
                                 b.begin() + static_cast<long>(std::min<std::size_t>(b.size(), 100)));
  return ReadMxrHeader(head.data(), head.size(), b.size());
}

// Each row pairs a layout with the read type and header size the reader must report: 44 bytes for
// plain PCM and 80 for Extensible.
TEST(MixerHeader, AcceptsTheLayoutsItMixes) {
  struct Row {
    WavSpec spec;
    TReadType rd;
    std::uint32_t hdr;
  } rows[] = {
      {WavSpec::Pcm(1, 8), M8, 44},           {WavSpec::Pcm(2, 8), S8, 44},
      {WavSpec::Pcm(1, 16), M16, 44},         {WavSpec::Pcm(2, 16, 48000), S16, 44},
      {WavSpec::Extensible(8, 24), MC24, 80}, {WavSpec::Extensible(3, 16, 0xB), MC16, 80},
  };
  for (const Row& r : rows) {
    const TMxrHdrRead h = MhRead(MhFile(r.spec));
    ASSERT_TRUE(h.Ok) << r.spec.channels << "/" << r.spec.bits;
    EXPECT_EQ(h.Fmt.RdType, r.rd);
    EXPECT_EQ(h.Fmt.HdrSize, r.hdr);
    EXPECT_EQ(h.Fmt.NumChn, r.spec.channels);
    EXPECT_EQ(h.Fmt.BlockAlign, r.spec.BlockAlign());
    // DataSize is 64 frames times the block align; for 8 channels of 24 bits that is 64 × 24 =
    // 1536 bytes.
    EXPECT_EQ(h.DataSize, 64u * r.spec.BlockAlign());
  }
  // Mask 0xB sets bits 0, 1 and 3, naming front left, front right and the subwoofer, so the third
  // channel entry carries the subwoofer's text.
  const TMxrHdrRead three = MhRead(MhFile(WavSpec::Extensible(3, 16, 0xB)));
  EXPECT_EQ(three.Fmt.ChMask, 0xBu);
  EXPECT_EQ(three.Fmt.ExtChanArray[2].ChanTxt, "Low Freq. Subwoofer");
  // The entry after the last of the three channels stays at ChanEnum 0.
  EXPECT_EQ(three.Fmt.ExtChanArray[3].ChanEnum, 0);
}

// Rows whose text is "" are refused with no message and an empty reason; the others must give the
// exact message and reason.
TEST(MixerHeader, RefusesWithTheDesignedTexts) {
  WavSpec notRiff = WavSpec::Pcm(2, 16);
  notRiff.riffId = "RIFX";
  WavSpec tag = WavSpec::Pcm(2, 16);
  tag.formatTag = 3;
  WavSpec junk = WavSpec::Pcm(2, 16);
  // A 60-byte JUNK chunk ahead of "fmt " pushes the format chunk past the first 100 bytes.
  junk.chunksBeforeFmt.push_back(kvtest::WavChunk::Filler("JUNK", 60));
  WavSpec dataFar = WavSpec::Pcm(2, 16);
  dataFar.chunksBeforeData.push_back(kvtest::WavChunk::Filler("LIST", 60));
  WavSpec noData = WavSpec::Pcm(2, 16);
  noData.omitData = true;
  // With no data chunk there are no frames to fill, so 100 trailing bytes keep the file past the
  // 100-byte minimum and the missing chunk is what gets refused.
  noData.trailing.assign(100, 0);
  WavSpec maskShort = WavSpec::Extensible(3, 16, 0x3);
  // A 32-bit container that holds 24 valid bits.
  WavSpec in32 = WavSpec::Extensible(2, 32, 0x3, 44100, 24);
  WavSpec nine = WavSpec::Extensible(9, 16);
  WavSpec badAlign = WavSpec::Extensible(2, 16);
  // Two channels of 16 bits need a block align of 4, so 6 does not match.
  badAlign.blockAlign = 6;
  // No frame size to fill data with: bytes behind it make the file long enough to be read.
  WavSpec noChannels = WavSpec::Pcm(2, 16);
  noChannels.channels = 0;
  noChannels.trailing.assign(100, 0);
  WavSpec zeroAlign = WavSpec::Pcm(2, 16);
  zeroAlign.blockAlign = 0;
  zeroAlign.trailing.assign(100, 0);
  const char* const kInvalid = "Invalid File Format !";
  struct Row {
    const char* what;
    WavSpec spec;
    const char* text;    // "" = silent
    const char* reason;  // what was found, shown after the file
  } rows[] = {
      {"not RIFF", notRiff, kInvalid,
       "The file starts with 52 49 46 58 (\"RIFX\"), where a wave file starts with \"RIFF\"."},
      {"unknown tag", tag, "", ""},
      {"PCM 3 channels", WavSpec::Pcm(3, 16), "", ""},
      {"PCM 24 bits", WavSpec::Pcm(2, 24), "", ""},
      {"fmt beyond 100 bytes", junk, "", ""},
      {"mask names fewer speakers", maskShort, "", ""},
      {"data beyond 100 bytes", dataFar, kInvalid,
       "No \"data\" chunk within the first 100 bytes, where the mixer reads its header."},
      {"no data chunk", noData, kInvalid,
       "No \"data\" chunk within the first 100 bytes, where the mixer reads its header."},
      {"24 valid bits in 32", in32,
       "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!",
       "The header gives 32 bits per sample, 24 of them valid."},
      {"nine channels", nine, "Only 8 Channels max are currently supported by Mixer !\n\rAborting...",
       "The header names 9 channels."},
      {"inconsistent block align", badAlign, kInvalid,
       "The block align does not match the channels and bits. The header gives 6 for 2 channels of 16 bits."},
      {"PCM no channels", noChannels, kInvalid, "The header names no channels."},
      {"PCM zero block align", zeroAlign, kInvalid,
       "The block align does not match the channels and bits. The header gives 0 for 2 channels of 16 bits."},
  };
  for (const Row& r : rows) {
    const TMxrHdrRead h = MhRead(MhFile(r.spec));
    EXPECT_FALSE(h.Ok) << r.what;
    // Message is compared as a C string, Reason as a string.
    EXPECT_STREQ(h.Message, r.text) << r.what;
    EXPECT_EQ(h.Reason, r.reason) << r.what;
  }
}

TEST(MixerHeader, ShortFilesAndTrailingChunks) {
  // Fewer than 100 bytes: refused, saying how many it holds.
  const auto tiny = MhFile(WavSpec::Pcm(2, 16), 10);
  // Ten frames of 4 bytes plus the 44-byte header make 84 bytes, below the 100 the reader needs.
  ASSERT_EQ(tiny.size(), 84u);
  const TMxrHdrRead t = ReadMxrHeader(tiny.data(), tiny.size(), tiny.size());
  EXPECT_FALSE(t.Ok);
  EXPECT_STREQ(t.Message, "Invalid File Format !");
  EXPECT_EQ(t.Reason, "The file holds 84 bytes, fewer than the 100 the mixer reads its header from.");
  // Bytes after the data chunk never become samples; a lying size is clamped to whole frames.
  WavSpec after = WavSpec::Pcm(2, 16);
  after.chunksAfterData.push_back(kvtest::WavChunk::ListInfo("trailing text"));
  // Forty frames of 4 bytes give 160; the LIST chunk after the data is not counted.
  EXPECT_EQ(MhRead(MhFile(after, 40)).DataSize, 160u);
  WavSpec lying = WavSpec::Pcm(2, 16);
  // The size field claims 1000000 bytes, but the file holds only the 160 data bytes and 3 more.
  // Those 163 bytes are clamped to whole 4-byte frames, giving 160.
  lying.dataSizeField = 1000000;
  lying.trailing = {1, 2, 3};
  EXPECT_EQ(MhRead(MhFile(lying, 40)).DataSize, 160u);
}

// CheckMxrLaneFormat returns a code whose message MxrLaneFormatMessage gives. The rows trace the
// codes in order: 0 for a match, 1 for a differing tag, 2 for a differing channel mask (0x60F
// against 0x3F), 3 for differing Extensible bits, 4 for an unknown tag on both sides, 5 for PCM
// rate or channel count.
TEST(MixerHeader, LaneFormatChecksInOrder) {
  auto fmt = [](const WavSpec& s) { return MhRead(MhFile(s)).Fmt; };
  const TMxrFormat s16 = fmt(WavSpec::Pcm(2, 16));
  const TMxrFormat s16at48 = fmt(WavSpec::Pcm(2, 16, 48000));
  const TMxrFormat m16 = fmt(WavSpec::Pcm(1, 16));
  const TMxrFormat e24 = fmt(WavSpec::Extensible(6, 24, 0x3F));
  const TMxrFormat e16 = fmt(WavSpec::Extensible(6, 16, 0x3F));
  const TMxrFormat e24mask = fmt(WavSpec::Extensible(6, 24, 0x60F));
  TMxrFormat odd = s16;
  // Both lane and output carry tag 3, so the tags agree and the code reached is the unrecognized
  // tag.
  odd.FormatTag = 3;
  struct Row {
    TMxrFormat lane, out;
    int code;
    const char* start;
  } rows[] = {
      {s16, s16, 0, ""},
      {s16, e24, 1, "Input file Format Tag does not match"},
      {e24mask, e24, 2, "Input File Channel Format Does Not Match"},
      {e16, e24, 3,
       "Input file Format does not match Output file Format!!\n\rMixer does not support EXTENSIBLE"},
      {odd, odd, 4, "Invalid file format -- Unrecognized Format Tag!!"},
      {s16, s16at48, 5,
       "Input file Format does not match Output file Format!!\n\rMixer does not support Format"},
      {m16, s16, 5, "Input file Format does not match"},
  };
  for (const Row& r : rows) {
    const int c = CheckMxrLaneFormat(r.lane, r.out);
    EXPECT_EQ(c, r.code);
    // rfind with position 0 checks only that the message starts with the expected text.
    EXPECT_EQ(std::string(MxrLaneFormatMessage(c)).rfind(r.start, 0), 0u);
  }
}

TEST(MixerHeader, NewFileHeaders) {
  // Front left, front right and the subwoofer: mask 11, three channels, 80 bytes.
  const auto ext = MakeMxrNewFileHeader(true, 3, 48000, 24, 11, 48000 * 9 * 2);
  ASSERT_EQ(ext.size(), 80u);
  std::vector<std::uint8_t> file = ext;
  // The header is followed by its full data so that the reader accepts it.
  file.resize(80 + 48000 * 9 * 2, 0);
  const TMxrHdrRead h = MhRead(file);
  ASSERT_TRUE(h.Ok);
  EXPECT_EQ(h.Fmt.ChMask, 11u);
  EXPECT_EQ(h.Fmt.NumChn, 3);
  EXPECT_EQ(h.Fmt.AvgRate, 48000u * 9);
  EXPECT_EQ(h.DataSize, 48000u * 9 * 2);
  // The RIFF size at offset 4 is the whole file length minus 8.
  EXPECT_EQ(wave::LoadLE32(&ext[4]), 80u + 48000 * 9 * 2 - 8);
  const auto pcm = MakeMxrNewFileHeader(false, 1, 8000, 8, 0, 8000);
  ASSERT_EQ(pcm.size(), 44u);
  EXPECT_EQ(wave::LoadLE32(&pcm[40]), 8000u);
  // The data size at offset 40 is 8000, and the RIFF size is 8000 + 44 − 8 = 8036.
  EXPECT_EQ(wave::LoadLE32(&pcm[4]), 8036u);
}

}  // namespace
