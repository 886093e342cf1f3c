// Header writers byte-exact, the size patch in memory and on disk, channel tables and the
// duration arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "TestEnv.h"
#include "WavBuilder.h"
#include "WavHeaderWalk.h"
#include "WaveSpeakers.h"

using namespace kvtest;

namespace {

// Tests the product's WAV helpers byte for byte. It covers the PCM and extensible header writers,
// ApplySizePatch on buffers and files, the speaker tables built and packed from a channel mask,
// the read type chosen for each format, and the duration arithmetic with its panel text. Headers
// are also checked against both WalkWavHeader and the independent test reader. Vec copies a raw
// header into a vector so that DescribeByteDiff can compare it.
std::vector<std::uint8_t> Vec(const Byte* p, std::size_t n) { return std::vector<std::uint8_t>(p, p + n); }

TEST(WavHeaderWriters, PcmHeaderByteExact) {
  const auto h = MakePcmHeader(2, 44100, 16);
  // 44100 is 0xAC44 and 4 × 44100 = 176400 is 0x02B110; both size fields stay zero until they are
  // patched.
  const std::vector<std::uint8_t> expect = {
      'R', 'I', 'F',  'F',  0, 0, 0,    0,    'W',  'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      2,   0,   0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,   4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  EXPECT_EQ(DescribeByteDiff(Vec(h.data(), h.size()), expect), "");
}

TEST(WavHeaderWriters, ExtensibleHeaderByteExact) {
  const auto h = MakeExtHeader(6, 48000, 24, 0x3F);
  // 48000 is 0xBB80, and the RIFF size, fact count and data size are all zero in the unpatched
  // header.
  std::vector<std::uint8_t> expect = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      40, 0, 0, 0, 0xFE, 0xFF, 6, 0, 0x80, 0xBB, 0, 0,
                                      // 18 x 48000 = 864000 = 0x0D2F00
                                      0x00, 0x2F, 0x0D, 0, 18, 0, 24, 0, 22, 0, 24, 0, 0x3F, 0, 0, 0, 0x01,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
                                      0x38, 0x9B, 0x71, 'f', 'a', 'c', 't', 4, 0, 0, 0, 0, 0, 0, 0, 'd', 'a',
                                      't', 'a', 0, 0, 0, 0};
  ASSERT_EQ(expect.size(), 80u);
  EXPECT_EQ(DescribeByteDiff(Vec(h.data(), h.size()), expect), "");
  // The fifth argument sets valid bits of 20 inside a 24-bit container.
  const auto v = MakeExtHeader(2, 44100, 24, 3, 20);
  EXPECT_EQ(GetLE16(v.data() + kHdrOffValidBits), 20u);
}

// Written headers, patched, must read back through both the product's walk and the
// independent test reader with the same layout.
TEST(WavHeaderWriters, PatchedHeadersReadBack) {
  struct Row {
    bool ext;
    Word ch, bits;
    Cardinal rate, mask;
    TReadType rt;
  } rows[] = {{false, 1, 8, 8000, 0, M8},          {false, 2, 8, 22050, 0, S8},
              {false, 1, 16, 44100, 0, M16},       {false, 2, 16, 96000, 0, S16},
              {true, 1, 16, 44100, 4, MC16},       {true, 8, 16, 48000, 0x63F, MC16},
              {true, 18, 24, 96000, 0x3FFFF, MC24}};
  for (const Row& r : rows) {
    std::vector<std::uint8_t> file;
    if (r.ext) {
      const auto h = MakeExtHeader(r.ch, r.rate, r.bits, r.mask);
      file.assign(h.begin(), h.end());
    } else {
      const auto h = MakePcmHeader(r.ch, r.rate, r.bits);
      file.assign(h.begin(), h.end());
    }
    // The header length is also the offset of the first sample, which ApplySizePatch needs to
    // compute the data size.
    const std::size_t hdr = file.size();
    const auto samples = EncodeSamples(MakeRamp(25, r.ch, r.bits), r.bits);
    file.insert(file.end(), samples.begin(), samples.end());
    // The arguments are the buffer, the bytes available, the total file size and the first-sample
    // offset; this sets RIFF = total − 8 and data = total − offset.
    ASSERT_TRUE(ApplySizePatch(file.data(), file.size(), file.size(), static_cast<Cardinal>(hdr)));
    const TWavHdrWalk w = WalkWavHeader(file.data(), file.size());
    ASSERT_TRUE(w.Accepted()) << WavHdrMessage(w.Result);
    EXPECT_EQ(w.Hdr.ReadType, r.rt);
    EXPECT_EQ(w.Hdr.HdrSize, hdr);
    EXPECT_EQ(w.Hdr.DataSize, samples.size());
    const ParsedWav p = ReadWavForTest(file);
    ASSERT_TRUE(p.ok) << p.error;
    // The patched RIFF size counts everything after the eight-byte RIFF id and size field.
    EXPECT_EQ(p.riffSize, file.size() - 8);
    EXPECT_EQ(p.blockAlign, r.ch * r.bits / 8);
    EXPECT_EQ(p.avgBytes, p.blockAlign * r.rate);
    EXPECT_EQ(p.Samples(), MakeRamp(25, r.ch, r.bits));
  }
}

TEST(WavSizePatch, RewritesOnlyTheTwoSizes) {
  // A copied header with a LIST chunk and a fact count: only RIFF and data sizes change.
  WavSpec s = WavSpec::Extensible(2, 16);
  s.chunksBeforeData.push_back(WavChunk::ListInfo("keep me"));
  s.SetSamples(MakeRamp(10, 2, 16));
  BuiltWavLayout lay;
  auto before = BuildWav(s, &lay);
  auto grown = before;
  // The 12 added bytes are 3 frames × 4 bytes of 16-bit stereo.
  grown.insert(grown.end(), 12, 0);  // three more frames
  ASSERT_TRUE(
      ApplySizePatch(grown.data(), grown.size(), grown.size(), static_cast<Cardinal>(lay.firstSample)));
  EXPECT_EQ(Le32(grown, 4), grown.size() - 8);
  // The data size becomes 10 × 4 + 12 = 52, computed from the grown length and not from the old
  // field.
  EXPECT_EQ(Le32(grown, lay.firstSample - 4), 52u);
  // Putting both old size fields back must reproduce the original bytes, which proves that no
  // other byte, including the LIST chunk, was touched.
  grown[4] = before[4], grown[5] = before[5], grown[6] = before[6], grown[7] = before[7];
  PutLe32(grown, lay.firstSample - 4, Le32(before, lay.firstSample - 4));
  EXPECT_TRUE(SameBytes(grown, 0, before, 0, before.size()));
  EXPECT_EQ(Le32(grown, lay.factOffset + 8), 10u);  // the fact count is not updated
}

TEST(WavSizePatch, RefusesWhatCannotBeRight) {
  std::vector<std::uint8_t> b(100, 0);
  // Offset 8 lies inside the RIFF header, so no data chunk size could sit before it.
  EXPECT_FALSE(ApplySizePatch(b.data(), b.size(), b.size(), 8));         // inside the RIFF header
  // 101 is past the 100 bytes given.
  EXPECT_FALSE(ApplySizePatch(b.data(), b.size(), b.size(), 101));       // beyond the bytes given
  // A total of 0x100000008 would need a RIFF size of 0x100000000, which does not fit in 32 bits.
  EXPECT_FALSE(ApplySizePatch(b.data(), b.size(), 0x100000008ull, 44));  // 4 GiB and more
  // Every refusal leaves the buffer unchanged.
  EXPECT_EQ(b, std::vector<std::uint8_t>(100, 0));
  // The largest accepted total: 0x100000007 − 8 = 0xFFFFFFFF for RIFF, and 0x100000007 − 44 =
  // 0xFFFFFFDB = 0xFFFFFFFF − 36 for data.
  EXPECT_TRUE(ApplySizePatch(b.data(), b.size(), 0x100000007ull, 44));
  EXPECT_EQ(Le32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(b, 40), 0xFFFFFFFFu - 36);
}

TEST(WavSizePatch, PatchesAFileOnDisk) {
  const std::string path = KvMakeTempSubdir("patch") + "/rec.wav";
  const auto h = MakePcmHeader(2, 44100, 16);
  std::vector<std::uint8_t> file(h.begin(), h.end());
  file.resize(44 + 4000, 1);
  WriteFile(path, file);
  // The file is 4044 bytes, so the patch writes RIFF 4036 and data 4000 and leaves the samples
  // alone.
  ASSERT_TRUE(ApplySizePatchToFile(path, 44));
  const auto back = ReadFile(path);
  EXPECT_EQ(back.size(), file.size());
  EXPECT_EQ(Le32(back, 4), 4036u);
  EXPECT_EQ(Le32(back, 40), 4000u);
  EXPECT_TRUE(SameBytes(back, 44, file, 44, 4000));
  EXPECT_FALSE(ApplySizePatchToFile(path + ".missing", 44));
  // An offset of 5000 lies beyond the 4044-byte file and is refused.
  EXPECT_FALSE(ApplySizePatchToFile(path, 5000));
}

TEST(WavChannelTables, BuildAndPackByMask) {
  struct Row {
    Cardinal mask;
    int count;
    std::vector<std::string> names;  // packed, interleave order
  } rows[] = {
      {0x3F,
       6,
       {"Front Left", "Front Right", "Front Center", "Low Freq. Subwoofer", "Back Left", "Back Right"}},
      {0x603, 4, {"Front Left", "Front Right", "Side Left", "Side Right"}},
      {0x4, 1, {"Front Center"}},
      {0x20000 | 0x1, 2, {"Front Left", "Top Back Right"}},
      {0xFFFC0000u, 0, {}},  // bits 18 to 31 name nothing
      {0, 0, {}},
  };
  for (const Row& r : rows) {
    TExtensChansArray used, ext;
    // Entries are filled in before the calls so that the test shows both functions clear old
    // contents.
    used[5].ChanEnum = 99;  // stale contents are cleared
    ext[17].ChanTxt = "stale";
    EXPECT_EQ(BuildChanTable(r.mask, used), r.count) << std::hex << r.mask;
    EXPECT_EQ(PackChanTable(used, ext), r.count);
    for (int k = 0; k < kMaxExtChannels; ++k) {
      const bool set = (r.mask >> k) & 1;
      // The unpacked table stays indexed by bit position: set bits get ChanEnum k + 1 and their
      // speaker text, and clear bits get 0 and "".
      EXPECT_EQ(used[k].ChanEnum, set ? k + 1 : 0);
      EXPECT_EQ(used[k].ChanTxt, set ? kSpeakerTable[k].ChanTxt : "");
    }
    // The packed table lists the set speakers in bit order with no gaps, and every entry after
    // them is empty.
    for (std::size_t i = 0; i < 18; ++i)
      EXPECT_EQ(ext[i].ChanTxt, i < r.names.size() ? r.names[i] : "") << std::hex << r.mask << " entry " << i;
  }
}

TEST(WavChannelTables, SpeakerNamesAndShortNames) {
  TExtensChansArray t;
  // The mask 0x3FFFF sets all 18 defined bits.
  ASSERT_EQ(BuildChanTable(0x3FFFF, t), 18);
  const char* const shortNames[18] = {"FL", "FR", "FC", "LFS", "BL",  "BR",  "FLC", "FRC", "BC",
                                      "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(t[k].ShrtTxt, shortNames[k]);
    // No long speaker name is longer than 21 characters.
    EXPECT_LE(t[k].ChanTxt.size(), 21u);
  }
  EXPECT_EQ(t[6].ChanTxt, "Front Left of Center");
  EXPECT_EQ(t[11].ChanTxt, "Top Center");
  EXPECT_EQ(t[16].ChanTxt, "Top Back Center");
  // Packing in place works (the table may be its own destination).
  BuildChanTable(0x30, t);
  // Mask 0x30 sets bits 4 and 5, so BL and BR move to entries 0 and 1 and their old places are
  // cleared, entry 4 included.
  EXPECT_EQ(PackChanTable(t, t), 2);
  EXPECT_EQ(t[0].ShrtTxt, "BL");
  EXPECT_EQ(t[1].ShrtTxt, "BR");
  EXPECT_EQ(t[4].ChanEnum, 0);
}

TEST(WavLayout, ReadTypeByFormat) {
  struct Row {
    Word tag, ch, bits;
    bool ok;
    TReadType rt;
  } rows[] = {{1, 1, 8, true, M8},         {1, 2, 8, true, S8},         {1, 1, 16, true, M16},
              {1, 2, 16, true, S16},       {1, 3, 16, false, M8},       {1, 2, 24, false, M8},
              {1, 0, 8, false, M8},        {0xFFFE, 1, 16, true, MC16}, {0xFFFE, 18, 24, true, MC24},
              {0xFFFE, 19, 24, false, M8}, {0xFFFE, 2, 32, false, M8},  {3, 2, 32, false, M8}};
  for (const Row& r : rows) {
    TReadType rt = M8;
    EXPECT_EQ(ReadTypeFor(r.tag, r.ch, r.bits, rt), r.ok) << r.tag << " " << r.ch << " " << r.bits;
    if (r.ok) {
      EXPECT_EQ(rt, r.rt);
    }
  }
  // The numeric value of MC24 is pinned at 5.
  EXPECT_EQ(static_cast<int>(MC24), 5);
}

TEST(WavDuration, HundredthsTruncatedAndFormatted) {
  struct Row {
    Cardinal data;
    Word align;
    Cardinal rate;
    int m, s, t;
    const char* text;
  } rows[] = {
      {1764000, 4, 44100, 0, 10, 0, " Dur: 00:10.00"},
      {187 * 4 * 44100 + 4 * 11025 + 4 * 441, 4, 44100, 3, 7, 26, " Dur: 03:07.26"},
      {5, 4, 1, 0, 1, 25, " Dur: 00:01.25"},  // 5 / 4 is not an integer division
      {4410 * 2 - 2, 2, 44100, 0, 0, 9, " Dur: 00:00.09"},
      {0xFFFFFFFFu, 1, 8000, 8947, 50, 91, " Dur: 8947:50.91"},
      {1000, 0, 44100, 0, 0, 0, " Dur: 00:00.00"},
      {1000, 2, 0, 0, 0, 0, " Dur: 00:00.00"},
  };
  for (const Row& r : rows) {
    // Bytes divide by align and rate with hundredths truncated: 187 × 4 × 44100 bytes give 3:07, 4
    // × 11025 give .25 and 4 × 441 give .01, so the total is 03:07.26. Likewise 8818 / 2 / 44100 =
    // 0.09998 gives .09, 0xFFFFFFFF / 8000 = 536870.91 s gives 8947:50.91 with uncapped minutes,
    // and a zero align or rate gives zero.
    const TDuration d = ComputeDuration(r.data, r.align, r.rate);
    EXPECT_EQ(d.Mins, r.m) << r.data;
    EXPECT_EQ(d.Secs, r.s) << r.data;
    EXPECT_EQ(d.Tens, r.t) << r.data;
    EXPECT_EQ(FormatDurationPanel(d), r.text);
  }
}

}  // namespace
