// The fixture builder itself: other tests trust its bytes, so its layouts are checked here
// against hand-written expectations (not against the product's reader).
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "WavBuilder.h"

using namespace kvtest;

// Tests the fixture builder against hand-written byte expectations rather than the product's
// reader, because other tests trust its output. BuildWav turns a WavSpec into file bytes and, when
// it is given a BuiltWavLayout, reports where the fact chunk, the data chunk and the first sample
// landed. EncodeSamples and DecodeSamples convert between sample values and container bytes. The
// Make* helpers produce the sample vectors, ReadWavForTest parses built bytes back, and WriteFile,
// ReadFile and DescribeByteDiff cover the on-disk path. In this first case, 10 frames × 2 channels
// × 2 bytes give 40 data bytes after the 44-byte canonical header.
TEST(WavBuilder, CanonicalPcmIs44BytesWithExpectedFields) {
  WavSpec spec = WavSpec::Pcm(2, 16, 48000);
  spec.SetSamples(MakeRamp(10, 2, 16));
  BuiltWavLayout lay;
  auto b = BuildWav(spec, &lay);
  ASSERT_EQ(b.size(), 44u + 40u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  // The form type and the "fmt " id sit next to each other, so one eight-byte compare covers both.
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1u);
  EXPECT_EQ(Le16(b, 22), 2u);
  EXPECT_EQ(Le32(b, 24), 48000u);
  // Average bytes per second is the rate times the block align: 48000 × 4 = 192000.
  EXPECT_EQ(Le32(b, 28), 192000u);
  EXPECT_EQ(Le16(b, 32), 4u);
  EXPECT_EQ(Le16(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), 40u);
  EXPECT_EQ(lay.firstSample, 44u);
}

TEST(WavBuilder, CanonicalExtensibleIs80BytesWithFactAndGuid) {
  WavSpec spec = WavSpec::Extensible(6, 24, 0x3F);
  spec.SetSamples(MakeSilence(3, 6));
  BuiltWavLayout lay;
  auto b = BuildWav(spec, &lay);
  // The data is 3 frames × 6 channels × 3 bytes = 54 bytes, after an 80-byte header that adds the
  // extension and a fact chunk.
  ASSERT_EQ(b.size(), 80u + 54u);
  EXPECT_EQ(Le32(b, 16), 40u);
  EXPECT_EQ(Le16(b, 20), 0xFFFEu);
  // Block align is 6 channels × 3 bytes = 18.
  EXPECT_EQ(Le16(b, 32), 18u);
  // Offsets 36, 38 and 40 hold the extension size 22, the valid bits and the channel mask.
  EXPECT_EQ(Le16(b, 36), 22u);
  EXPECT_EQ(Le16(b, 38), 24u);
  EXPECT_EQ(Le32(b, 40), 0x3Fu);
  const std::vector<std::uint8_t> guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                          0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // The 16 sub-format bytes that follow the mask are compared one by one.
  EXPECT_TRUE(SameBytes(b, 44, guid, 0, 16));
  EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 64), "fact");
  // The fact body carries the frame count, which is 3 here.
  EXPECT_EQ(Le32(b, 68), 3u);
  EXPECT_EQ(lay.factOffset, 60u);
  EXPECT_EQ(lay.firstSample, 80u);
}

TEST(WavBuilder, OddChunksWithAndWithoutPadByte) {
  WavSpec spec = WavSpec::Pcm(1, 8);
  spec.chunksAfterFmt.push_back(WavChunk{"abcd", {1, 2, 3}, true});
  spec.chunksBeforeData.push_back(WavChunk{"efgh", {4}, false});
  spec.data = {128, 129, 130};
  BuiltWavLayout lay;
  auto b = BuildWav(spec, &lay);
  // 12 + fmt 24 + abcd 8+3+1 + efgh 8+1 + data 8+3+1
  EXPECT_EQ(b.size(), 12u + 24u + 12u + 9u + 12u);
  // The efgh chunk is not padded, so the data chunk header starts at the odd offset 57.
  EXPECT_EQ(lay.dataOffset, 12u + 24u + 12u + 9u);
  spec.padData = false;
  // Turning off padData removes only the pad byte after the 3-byte data body.
  EXPECT_EQ(BuildWav(spec).size(), b.size() - 1);
}

TEST(WavBuilder, SamplesRoundTripInEveryContainer) {
  struct Row {
    unsigned bits, valid;
  } rows[] = {{8, 8}, {16, 16}, {24, 24}, {32, 24}, {24, 20}, {16, 12}};
  for (const Row& r : rows) {
    auto s = MakeNoise(50, 3, r.valid, 7);
    auto bytes = EncodeSamples(s, r.bits, r.valid);
    // The byte count follows the container width, not the valid bits: 150 samples × 32 / 8 = 600
    // for the 32/24 row.
    EXPECT_EQ(bytes.size(), s.size() * r.bits / 8);
    EXPECT_EQ(DecodeSamples(bytes.data(), bytes.size(), r.bits, r.valid), s) << r.bits << "/" << r.valid;
  }
  // 8-bit samples are stored unsigned with an offset of 128, so 0, -128 and 127 become 128, 0 and
  // 255.
  EXPECT_EQ(EncodeSamples({0, -128, 127}, 8), (std::vector<std::uint8_t>{128, 0, 255}));
  // 24-bit values are little-endian two's complement, so -2 becomes FE FF FF.
  EXPECT_EQ(EncodeSamples({-2}, 24), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF}));
  // A 24-bit value in a 32-bit container is shifted left by 8 bits, so 1 becomes 0x100, stored as
  // 00 01 00 00.
  EXPECT_EQ(EncodeSamples({1}, 32, 24), (std::vector<std::uint8_t>{0, 1, 0, 0}));
}

TEST(WavBuilder, SampleMakersStayInRangeAndDiffer) {
  // 70000 frames is more than a 16-bit ramp can count, so the range check below also covers values
  // the ramp must not overrun.
  auto ramp = MakeRamp(70000, 2, 16);
  auto sine = MakeSine(441, 2, 44100, 8, 100.0, 1.0);
  for (auto v : ramp) ASSERT_TRUE(v >= -32768 && v <= 32767);
  for (auto v : sine) ASSERT_TRUE(v >= -128 && v <= 127);
  EXPECT_NE(ramp[0], ramp[1]);
  // The last argument acts as a seed: equal seeds give equal noise and different seeds give
  // different noise.
  EXPECT_EQ(MakeNoise(10, 1, 16, 3), MakeNoise(10, 1, 16, 3));
  EXPECT_NE(MakeNoise(10, 1, 16, 3), MakeNoise(10, 1, 16, 4));
}

TEST(WavBuilder, ReaderForTestsSeesChunksAndClampsData) {
  WavSpec spec = WavSpec::Extensible(2, 16);
  spec.chunksBeforeData.push_back(WavChunk::ListInfo("abc"));
  spec.chunksAfterData.push_back(WavChunk::Filler("JUNK", 5));
  spec.SetSamples(MakeRamp(4, 2, 16));
  auto p = ReadWavForTest(BuildWav(spec));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.channelMask, 3u);
  EXPECT_TRUE(p.hasFact);
  EXPECT_EQ(p.factValue, 4u);
  EXPECT_EQ(p.Samples(), MakeRamp(4, 2, 16));
  // The chunk list holds fmt, fact, LIST, data and JUNK in file order, without the RIFF header,
  // which is why LIST is at index 2.
  ASSERT_EQ(p.chunks.size(), 5u);
  EXPECT_EQ(p.chunks[2].id, "LIST");
  EXPECT_EQ(p.chunks[4].id, "JUNK");

  // A forced size field of 1000 claims more than the file holds, so the reader keeps it as
  // declared but clamps the data to the 16 bytes present (4 frames × 4).
  spec.dataSizeField = 1000;
  // The trailing JUNK is removed so that the data chunk runs to the end of the file.
  spec.chunksAfterData.clear();
  p = ReadWavForTest(BuildWav(spec));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.dataSizeField, 1000u);
  EXPECT_EQ(p.data.size(), 16u);
}

TEST(WavBuilder, FilesRoundTripOnDisk) {
  auto bytes = BuildWav(WavSpec::Pcm(1, 16).SetSamples(MakeSine(100, 1, 44100, 16, 440)));
  const std::string path = KvMakeTempSubdir("wavbuilder") + "/a.wav";
  WriteFile(path, bytes);
  EXPECT_EQ(DescribeByteDiff(ReadFile(path), bytes), "");
  auto other = bytes;
  // Flipping a single bit at offset 50 must produce a diff report that names that offset.
  other[50] ^= 1;
  EXPECT_NE(DescribeByteDiff(other, bytes).find("offset 50"), std::string::npos);
}
