// The stereolize result's header: the sizes, the format fields in the "fmt " chunk
// wherever it stands, every other byte kept; the memory rule and the 4 GiB limit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "StereoHeader.h"
#include "WavBuilder.h"
#include "WaveLE.h"

namespace {

struct TMonoFile {
  std::vector<Byte> bytes;
  std::uint32_t hdrSize;
};

TMonoFile StMonoFile(const kvtest::WavSpec& spec) {
  TMonoFile f{kvtest::BuildWav(spec), 0};
  f.hdrSize = static_cast<std::uint32_t>(f.bytes.size() - spec.data.size());
  return f;
}

// The stereo stream as the dialog makes it: the mono header copied, room for 2 x frames.
std::vector<Byte> StStereoStream(const TMonoFile& m) {
  std::vector<Byte> s(StereoStreamSize(m.bytes.size(), m.hdrSize), 0);
  std::memcpy(s.data(), m.bytes.data(), m.hdrSize);
  return s;
}

TEST(StereoHeader, OnlyTheSizesAndTheFormatFieldsChange) {
  kvtest::WavSpec canonical = kvtest::WavSpec::Pcm(1, 16);
  canonical.data.assign(2 * 1001, 7);
  kvtest::WavSpec junkFirst = canonical;  // a chunk before "fmt " must survive
  junkFirst.chunksBeforeFmt.push_back(kvtest::WavChunk::Filler("JUNK", 27, 0x5A));
  kvtest::WavSpec ext18 = canonical;  // an 18-byte fmt body and a chunk before the data
  ext18.fmtSize = 18;
  ext18.chunksBeforeData.push_back(kvtest::WavChunk::ListInfo("mono take"));
  for (const kvtest::WavSpec& spec : {canonical, junkFirst, ext18}) {
    const TMonoFile mono = StMonoFile(spec);
    std::vector<Byte> st = StStereoStream(mono);
    ASSERT_EQ(StereoPatchHeader(st.data(), mono.hdrSize, st.size()), TStereoPatch::Done);
    EXPECT_EQ(st.size(), mono.hdrSize + 4 * 1001u);
    const std::size_t fmtBody = 12 + (spec.chunksBeforeFmt.empty() ? 0 : 8 + 28) + 8;
    std::vector<Byte> want(mono.bytes.begin(), mono.bytes.begin() + mono.hdrSize);
    wave::StoreLE32(&want[4], static_cast<std::uint32_t>(st.size() - 8));
    wave::StoreLE32(&want[mono.hdrSize - 4], 4 * 1001);
    const Byte fields[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 4, 0, 16, 0};
    std::memcpy(&want[fmtBody], fields, 16);
    EXPECT_EQ(std::vector<Byte>(st.begin(), st.begin() + mono.hdrSize), want);
    EXPECT_EQ(kvtest::ReadWavForTest(st).channels, 2);
  }
}

TEST(StereoHeader, RefusesWithoutWritingWhenTheResultCannotBeAWaveFile) {
  const TMonoFile mono = StMonoFile(kvtest::WavSpec::Pcm(1, 16));
  std::vector<Byte> hdr(mono.bytes.begin(), mono.bytes.begin() + mono.hdrSize);
  const std::vector<Byte> before = hdr;
  struct Row {
    std::uint64_t size;
    TStereoPatch want;
  } rows[] = {
      {0xFFFFFFFFull, TStereoPatch::Done},               // the largest stream below 4 GiB
      {0x100000000ull, TStereoPatch::TooLarge},          // 4 GiB: refused, though its RIFF size fits
      {2 * 0xC0000000ull - 44, TStereoPatch::TooLarge},  // from a 3 GiB mono stream
  };
  for (const Row& r : rows) {
    hdr = before;
    EXPECT_EQ(StereoPatchHeader(hdr.data(), mono.hdrSize, r.size), r.want) << r.size;
    if (r.want != TStereoPatch::Done) {
      EXPECT_EQ(hdr, before);
    }
  }
  EXPECT_FALSE(StereoSizeFits(2 * 0x80000000ull));  // 4 GiB exactly
  EXPECT_FALSE(StereoSizeFits(7));
  EXPECT_TRUE(StereoSizeFits(StereoStreamSize(0x7FFFFFFFull, 44)));

  std::vector<Byte> notRiff = before;
  std::memcpy(notRiff.data(), "RIFX", 4);
  EXPECT_EQ(StereoPatchHeader(notRiff.data(), mono.hdrSize, 1000), TStereoPatch::NoFmtChunk);
}

TEST(StereoHeader, MemoryRuleCountsTwoStereoCopiesInSixtyFourBits) {
  struct Row {
    std::uint64_t mono, freePhys;
    bool fits;
  } rows[] = {
      {1000, 5000, true},                      // 4,000 <= 5,000 div 10 x 8
      {1001, 5000, false},                     // 4,004 > 4,000
      {1000, 4999, false},                     // 4,999 div 10 x 8 = 3,992
      {0x50000000ull, 0x180000000ull, false},  // 5 GiB needed: would wrap in 32 bits
      {0x40000000ull, 0x500000000ull, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(StereoMemoryFits(r.mono, r.freePhys), r.fits) << r.mono << " " << r.freePhys;
}

}  // namespace
