#include "PlayHelpers.h"

#include <gtest/gtest.h>

#include "CodecLibs.h"
#include "TestEnv.h"

namespace codectest {

TDecGfp* OpenForPlay(const std::string& mp3) {
  TDecGfp* rec = nullptr;
  if (Decoder().InitDecoder(&rec) != 0) return nullptr;
  const TCodecName in = Name(mp3), dummy = Name("99.99");
  return Decoder().InitDecoder2(&in, &dummy) == 0 ? rec : nullptr;
}

Played PlayAll(const float* gains, std::uint8_t eqOn) {
  Played p;
  std::vector<char> buf(kPlayBuffSize);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = kPlayBuffSize;
  std::uint8_t flagA = 1, flagB = 1;
  for (;;) {
    std::uint8_t l = 7, r = 7;
    const std::int32_t n = Decoder().PlayChunk(&hdr, kChunkLimit, &flagA, &flagB, gains, eqOn, &l, &r);
    EXPECT_TRUE(l == 0 || l == 1);
    EXPECT_TRUE(r == 0 || r == 1);
    if (n <= 0) break;
    EXPECT_LE(n, kChunkLimit);
    p.anyLeftClip |= l != 0;
    p.anyRightClip |= r != 0;
    const std::int16_t* s = reinterpret_cast<const std::int16_t*>(buf.data());
    p.samples.insert(p.samples.end(), s, s + n / 2);
  }
  return p;
}

std::string DecTmp(const std::string& name) {
  static const std::string dir = KvMakeTempSubdir("codec-dec");
  return dir + "/" + name;
}

}  // namespace codectest
