// The conversion without a rate change on several cores against the frame-by-frame loop: the
// bytes, the length, the result and the progress calls on every layout, also when the source
// comes up short or the output cannot grow.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "CnvrtEngine.h"

namespace {

class TCpSink : public TCnvrtSink {
 public:
  std::vector<Byte> Bytes;
  UInt64 Limit = UINT64_MAX;
  std::vector<UInt64> Asked;  // every size asked for, in order
  UInt64 Size() const override { return Bytes.size(); }
  Byte* Resize(UInt64 n) override {
    Asked.push_back(n);
    if (n > Limit) throw std::bad_alloc();
    Bytes.resize(n);
    return Bytes.data();
  }
};

struct TCpRun {
  TCnvrtResult Result = TCnvrtResult::Ok;
  UInt64 Written = 0;
  std::vector<Byte> Out;
  std::vector<UInt64> Asked;
  std::vector<Cardinal> Progress;
  bool operator==(const TCpRun&) const = default;
};

struct TCpCase {
  const char* What;
  Integer ReadType;
  Word SrcCh;
  Word Tag, Ch, Bits;
  bool UseLeft = true, UseRight = true;
};

int CpSrcBytes(Integer t) { return t <= S8 ? 1 : t == MC24 ? 3 : 2; }

// Frames of noise through Case; the source holds Present of the Frames its header claims.
TCpRun CpConvert(const TCpCase& c, Cardinal Frames, Cardinal Present, UInt64 Limit, int Threads) {
  TCnvrtSpec s;
  s.thReadType = c.ReadType;
  s.thgfOrigHdr_NumChannels = c.SrcCh;
  s.thgfOrigHdr_SampleRate = s.NewSampleRate = 44100;
  s.thgfOrigHdr_HdrSize = 44;
  s.thgfOrigHdr_BlockAlign = static_cast<Word>(c.SrcCh * CpSrcBytes(c.ReadType));
  s.thgfOrigHdr_DataSize = Frames * s.thgfOrigHdr_BlockAlign;
  s.NewFormatTag = c.Tag;
  s.NewNumChannels = c.Ch;
  s.NewBitsSample = s.NewValidBitsPerSample = c.Bits;
  s.NewBlockAlign = static_cast<Word>(c.Ch * c.Bits / 8);
  s.NewAvgBytes = s.NewBlockAlign * s.NewSampleRate;
  s.thUseLeft = c.UseLeft;
  s.thUseRight = c.UseRight;
  if (c.Tag == kWaveFormatExtensible) {
    s.NewChannelMask = (1u << c.Ch) - 1;
    for (int j = 0; j < c.Ch; ++j)
      s.thNewOutSrcArray[static_cast<std::size_t>(j)] = static_cast<Byte>((j * 3) % (c.SrcCh + 1));
  }
  std::vector<Byte> src(44 + std::size_t{Present} * s.thgfOrigHdr_BlockAlign);
  std::uint32_t seed = 7;
  for (std::size_t i = 44; i < src.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    src[i] = static_cast<Byte>(seed >> 24);
  }
  TCpSink sink;
  sink.Limit = Limit;
  const std::size_t h = WriteCnvrtHeader(s, sink.Resize(CnvrtHeaderSize(s)));
  TCpRun r;
  r.Result = ConvertRun(
      s, src.data(), src.size(), sink, h, r.Written, [&](Cardinal i) { r.Progress.push_back(i); }, Threads);
  r.Out = sink.Bytes;
  r.Asked = sink.Asked;
  return r;
}

const TCpCase kCpCases[] = {
    {"stereo 16 to mono, both", S16, 2, kWaveFormatPcm, 1, 16},
    {"stereo 16 to mono, left", S16, 2, kWaveFormatPcm, 1, 16, true, false},
    {"stereo 16 to mono, right", S16, 2, kWaveFormatPcm, 1, 16, false, true},
    {"stereo 16 to mono 8", S16, 2, kWaveFormatPcm, 1, 8},
    {"stereo 8 to mono 8", S8, 2, kWaveFormatPcm, 1, 8},
    {"mono 8 to stereo 16", M8, 1, kWaveFormatPcm, 2, 16},
    {"mono 16 to stereo 16", M16, 1, kWaveFormatPcm, 2, 16},
    {"stereo 16 to extensible 24", S16, 2, kWaveFormatExtensible, 2, 24},
    {"6-channel 16 to 4-channel 24, mapped", MC16, 6, kWaveFormatExtensible, 4, 24},
    {"8-channel 24 to stereo 16", MC24, 8, kWaveFormatPcm, 2, 16},
    {"8-channel 24 to 8-channel 16", MC24, 8, kWaveFormatExtensible, 8, 16},
};

TEST(CnvrtParallel, AllCoresMatchOneCoreOnEveryLayout) {
  // More frames than one round holds: rounds of 45,000 frames, the second shorter, their
  // boundary between two progress points.
  ConvertSetRoundFramesForTests(45000);
  for (const TCpCase& c : kCpCases) {
    const TCpRun one = CpConvert(c, 70500, 70500, UINT64_MAX, 1);
    EXPECT_EQ(one.Result, TCnvrtResult::Ok) << c.What;
    EXPECT_EQ(one.Progress.size(), 7u) << c.What;
    EXPECT_TRUE(one == CpConvert(c, 70500, 70500, UINT64_MAX, 4)) << c.What;
  }
  ConvertSetRoundFramesForTests(0);
}

TEST(CnvrtParallel, ShortSourceAndOutputThatCannotGrowEndAsOnOneCore) {
  for (const TCpCase& c : {kCpCases[0], kCpCases[10]}) {
    const TCpRun shortOne = CpConvert(c, 80000, 50500, UINT64_MAX, 1);
    EXPECT_EQ(shortOne.Result, TCnvrtResult::ShortRead) << c.What;
    EXPECT_TRUE(shortOne == CpConvert(c, 80000, 50500, UINT64_MAX, 4)) << c.What;
    // The output grows in steps; the third step is refused part way through the frames.
    const TCpRun stuck = CpConvert(c, 80000, 80000, 150000, 1);
    EXPECT_EQ(stuck.Result, TCnvrtResult::CannotGrow) << c.What;
    EXPECT_TRUE(stuck == CpConvert(c, 80000, 80000, 150000, 4)) << c.What;
  }
}

}  // namespace
