// The sample codec: 8-bit offset, 16- and 24-bit sign extension, and saturating stores that
// report a clip. Expected values are written out by hand from the two's-complement layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SampleCodec.h"

namespace {

// 8-bit samples are stored offset by 128, so 0x00 loads as -128. Wider samples are little-endian
// with the top byte's sign bit extended. For example, bytes 01 00 F0 give 0xF00001 − 0x1000000 =
// −1,048,575.
TEST(SampleCodec, LoadsEveryWidthAtItsEdges) {
  struct Row {
    std::vector<std::uint8_t> bytes;
    std::int32_t want;
  } rows[] = {
      {{0x00}, -128},
      {{0x80}, 0},
      {{0xFF}, 127},
      {{0x00, 0x80}, -32768},
      {{0xFF, 0xFF}, -1},
      {{0xFF, 0x7F}, 32767},
      {{0x34, 0x12}, 0x1234},
      {{0x00, 0x00, 0x80}, -8388608},
      {{0xFF, 0xFF, 0xFF}, -1},
      {{0xFF, 0xFF, 0x7F}, 8388607},
      {{0x56, 0x34, 0x12}, 0x123456},
      {{0x01, 0x00, 0xF0}, -1048575},
  };
  for (const Row& r : rows) {
    const int bytes = static_cast<int>(r.bytes.size());
    EXPECT_EQ(wave::LoadSample(r.bytes.data(), bytes), r.want) << bytes << " bytes";
  }
}

// StoreSaturated clamps to the width's range and returns true only when it had to clamp. The 0xAA
// byte after the sample must survive, and the int64 extremes show the clamp copes with the whole
// input range.
TEST(SampleCodec, SaturatingStoreClipsAndSaysSo) {
  struct Row {
    int bytes;
    std::int64_t v;
    std::vector<std::uint8_t> stored;
    bool clipped;
  } rows[] = {
      {1, 127, {0xFF}, false},
      {1, 128, {0xFF}, true},
      {1, -128, {0x00}, false},
      {1, -129, {0x00}, true},
      {2, 32767, {0xFF, 0x7F}, false},
      {2, 40000, {0xFF, 0x7F}, true},
      {2, -32769, {0x00, 0x80}, true},
      {2, -1, {0xFF, 0xFF}, false},
      {3, 8388607, {0xFF, 0xFF, 0x7F}, false},
      {3, 8388608, {0xFF, 0xFF, 0x7F}, true},
      {3, -8388609, {0x00, 0x00, 0x80}, true},
      {3, INT64_MIN, {0x00, 0x00, 0x80}, true},
      {3, INT64_MAX, {0xFF, 0xFF, 0x7F}, true},
  };
  for (const Row& r : rows) {
    std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(wave::StoreSaturated(out, r.bytes, r.v), r.clipped) << r.bytes << " " << r.v;
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + r.bytes), r.stored) << r.bytes << " " << r.v;
    EXPECT_EQ(out[r.bytes], 0xAA) << "wrote past the sample";
  }
}

// A round trip at each width's minimum, maximum and the values around zero, including the 8-bit
// offset.
TEST(SampleCodec, StoreThenLoadGivesTheValueBack) {
  for (int bytes = 1; bytes <= 3; ++bytes)
    for (std::int32_t v : {wave::MinSample(bytes), -1, 0, 1, wave::MaxSample(bytes)}) {
      std::uint8_t out[3] = {};
      wave::StoreSample(out, bytes, v);
      EXPECT_EQ(wave::LoadSample(out, bytes), v) << bytes << " " << v;
    }
}

}  // namespace
