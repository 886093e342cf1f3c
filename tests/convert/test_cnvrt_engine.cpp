// The conversion engine: width rules, the map of every branch, rate changes up and down,
// the header it writes and the size patch, and the failure results.
#include <gtest/gtest.h>

#include <vector>

#include "CnvrtEngine.h"
#include "WavBuilder.h"

namespace {

class TVecSink : public TCnvrtSink {
 public:
  std::vector<Byte> Bytes;
  UInt64 Limit = UINT64_MAX;
  UInt64 Size() const override { return Bytes.size(); }
  Byte* Resize(UInt64 n) override {
    if (n > Limit) throw std::bad_alloc();
    Bytes.resize(n);
    return Bytes.data();
  }
};

struct TRun {
  TCnvrtResult Result;
  std::vector<Byte> Out;
  std::vector<std::int32_t> Samples;  // signed, 8-bit with 128 as zero
};

// Converts the samples of a source layout into the output format of Spec.
TRun Convert(TCnvrtSpec s, const std::vector<std::int32_t>& in, int srcBits) {
  const auto data = kvtest::EncodeSamples(in, static_cast<unsigned>(srcBits));
  std::vector<Byte> src(44, 0);
  src.insert(src.end(), data.begin(), data.end());
  s.thgfOrigHdr_HdrSize = 44;
  s.thgfOrigHdr_DataSize = static_cast<Cardinal>(data.size());
  s.thgfOrigHdr_BlockAlign = static_cast<Word>(s.thgfOrigHdr_NumChannels * srcBits / 8);
  s.NewBlockAlign = static_cast<Word>(s.NewNumChannels * s.NewBitsSample / 8);
  s.NewAvgBytes = s.NewBlockAlign * s.NewSampleRate;
  s.NewValidBitsPerSample = s.NewBitsSample;
  TVecSink sink;
  Byte* p = sink.Resize(CnvrtHeaderSize(s));
  const std::size_t h = WriteCnvrtHeader(s, p);
  UInt64 written = 0;
  TRun r{ConvertRun(s, src.data(), src.size(), sink, h, written), sink.Bytes, {}};
  EXPECT_EQ(written, r.Out.size());
  const int ob = s.NewBitsSample / 8;
  for (std::size_t i = h; i + static_cast<std::size_t>(ob) <= r.Out.size();
       i += static_cast<std::size_t>(ob)) {
    if (ob == 1)
      r.Samples.push_back(r.Out[i]);
    else if (ob == 2)
      r.Samples.push_back(static_cast<std::int16_t>(r.Out[i] | (r.Out[i + 1] << 8)));
    else {
      std::int32_t v = r.Out[i] | (r.Out[i + 1] << 8) | (r.Out[i + 2] << 16);
      r.Samples.push_back(v >= 0x800000 ? v - 0x1000000 : v);
    }
  }
  return r;
}

TCnvrtSpec Spec(TReadType t, Word srcCh, Cardinal srcRate, Word tag, Word ch, Word bits, Cardinal rate) {
  TCnvrtSpec s;
  s.thReadType = t;
  s.thgfOrigHdr_NumChannels = srcCh;
  s.thgfOrigHdr_SampleRate = srcRate;
  s.NewFormatTag = tag;
  s.NewNumChannels = ch;
  s.NewBitsSample = bits;
  s.NewSampleRate = rate;
  if (tag == kWaveFormatExtensible) {
    s.NewChannelMask = (1u << ch) - 1;
    for (int j = 0; j < ch; ++j)
      s.thNewOutSrcArray[static_cast<std::size_t>(j)] = static_cast<Byte>(j % srcCh + 1);
  }
  return s;
}

}  // namespace

TEST(CnvrtWidths, DesignedValues) {
  struct {
    Integer (*f)(Integer);
    Integer in, out;
  } rows[] = {{Cnv16To8, 32767, 255},      {Cnv16To8, 255, 128},  {Cnv16To8, 0, 128},
              {Cnv16To8, -1, 128},         {Cnv16To8, -256, 127}, {Cnv16To8, -32768, 0},
              {Cnv8To16, 0, -32768},       {Cnv8To16, 128, 0},    {Cnv8To16, 255, 32512},
              {Cnv24To16, 8388607, 32767}, {Cnv24To16, -1, 0},    {Cnv24To16, -256, -1},
              {Cnv24To8, -1, 128},         {Cnv16To24, -2, -512}};
  for (const auto& r : rows) EXPECT_EQ(r.f(r.in), r.out) << r.in;
}

TEST(CnvrtEngine, StereoToMonoMixesAsDesigned) {
  auto s = Spec(S16, 2, 44100, kWaveFormatPcm, 1, 16, 44100);
  s.thChangeNumChannels = true;
  s.thUseLeft = s.thUseRight = true;
  EXPECT_EQ(Convert(s, {-3, 0, 32767, 32767, -32768, -32768}, 16).Samples,
            (std::vector<std::int32_t>{-1, 32767, -32768}));
  s.thUseRight = false;
  EXPECT_EQ(Convert(s, {-3, 5, 7, 9}, 16).Samples, (std::vector<std::int32_t>{-3, 7}));
  s.thUseLeft = false;
  s.thUseRight = true;
  EXPECT_EQ(Convert(s, {-3, 5, 7, 9}, 16).Samples, (std::vector<std::int32_t>{5, 9}));
  // 8-bit output: the unsigned bytes are averaged and rounded down.
  s.NewBitsSample = 8;
  s.thUseLeft = true;
  EXPECT_EQ(Convert(s, {-256, 0}, 16).Samples, (std::vector<std::int32_t>{127}));  // (127 + 128) div 2
}

TEST(CnvrtEngine, MonoDuplicatesAndEightBitKeepsItsBytes) {
  auto s = Spec(M8, 1, 22050, kWaveFormatPcm, 2, 8, 44100);
  s.thChangeNumChannels = true;
  s.thChangeSampleRate = true;
  // Bytes 10 and 20 (signed -118, -108): the frame between them is the 16-bit halfway
  // value brought back to 8 bits; the source frames keep their bytes on both channels.
  EXPECT_EQ(Convert(s, {10 - 128, 20 - 128}, 8).Samples, (std::vector<std::int32_t>{10, 10, 15, 15, 20, 20}));
}

TEST(CnvrtEngine, DoublingTheRateInterpolatesTowardZero) {
  auto s = Spec(M16, 1, 48000, kWaveFormatPcm, 1, 16, 96000);
  EXPECT_EQ(Convert(s, {0, 10, 20}, 16).Samples, (std::vector<std::int32_t>{0, 5, 10, 15, 20}));
  EXPECT_EQ(Convert(s, {0, -3}, 16).Samples, (std::vector<std::int32_t>{0, -1, -3}));
  std::vector<std::int32_t> in(1000, 7);
  EXPECT_EQ(Convert(s, in, 16).Samples.size(), 2u * 1000 - 1);
}

TEST(CnvrtEngine, HalvingTheRateTakesEverySecondFrame) {
  auto s = Spec(M16, 1, 96000, kWaveFormatPcm, 1, 16, 48000);
  EXPECT_EQ(Convert(s, {0, 1, 2, 3, 4}, 16).Samples, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(Convert(s, {0, 1, 2, 3, 4, 5, 6}, 16).Samples, (std::vector<std::int32_t>{0, 2, 4}));
}

TEST(CnvrtEngine, FrameCountsOfRatePairs) {
  // A ramp source shows which frames are taken: 44.1 -> 48 kHz interpolates first between
  // the 12th and the 13th source frame; one frame stays one frame either way.
  std::vector<std::int32_t> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back(i * 100);
  auto up = Spec(M16, 1, 44100, kWaveFormatPcm, 1, 16, 48000);
  const auto r = Convert(up, ramp, 16).Samples;
  ASSERT_GT(r.size(), 14u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], i * 100);
  EXPECT_EQ(r[12], 1150);
  EXPECT_EQ(r[13], 1200);
  EXPECT_EQ(Convert(up, {42}, 16).Samples, (std::vector<std::int32_t>{42}));
  auto down = Spec(M16, 1, 48000, kWaveFormatPcm, 1, 16, 44100);
  EXPECT_EQ(Convert(down, {42}, 16).Samples, (std::vector<std::int32_t>{42}));
  // 48 -> 44.1 kHz drops frame floor(m x 1.0884...): frame 12 of the output is source 13.
  const auto d = Convert(down, ramp, 16).Samples;
  ASSERT_EQ(d.size(), 36u);  // Trunc(40 / (48000 / 44100))
  EXPECT_EQ(d[11], 1100);
  EXPECT_EQ(d[12], 1300);
}

TEST(CnvrtEngine, ExtensibleMapsAndWidens) {
  // A 24-bit 3-channel source to 16-bit EXTENSIBLE with channels 3 and 1.
  auto s = Spec(MC24, 3, 48000, kWaveFormatExtensible, 2, 16, 48000);
  s.thNewOutSrcArray = {3, 1};
  s.thChangeBitsSample = true;
  EXPECT_EQ(Convert(s, {8388607, 0, -256, -1, 5, 512}, 24).Samples,
            (std::vector<std::int32_t>{-1, 32767, 2, 0}));
  // 16-bit stereo PCM to 24-bit EXTENSIBLE, the same source feeding two slots.
  auto w = Spec(S16, 2, 44100, kWaveFormatExtensible, 3, 24, 44100);
  w.thNewOutSrcArray = {1, 2, 1};
  EXPECT_EQ(Convert(w, {-2, 3}, 16).Samples, (std::vector<std::int32_t>{-512, 768, -512}));
  // EXTENSIBLE 16-bit to PCM 8-bit mono keeps the chosen channel.
  auto p = Spec(MC16, 2, 96000, kWaveFormatPcm, 1, 8, 44100);
  p.thNewOutSrcArray = {2};
  EXPECT_EQ(Convert(p, {0, -32768, 0, 32767}, 16).Samples, (std::vector<std::int32_t>{0}));
}

TEST(CnvrtEngine, HeaderAndSizes) {
  auto s = Spec(S16, 2, 44100, kWaveFormatExtensible, 6, 24, 96000);
  const auto r = Convert(s, std::vector<std::int32_t>(20, 1), 16);
  ASSERT_EQ(r.Result, TCnvrtResult::Ok);
  const auto& o = r.Out;
  ASSERT_EQ(o.size(), 80u + 20 * 18);  // 10 source frames at a ratio of 96 / 44.1 give 20
  EXPECT_EQ(kvtest::Le32(o, 4), o.size() - 8);
  EXPECT_EQ(kvtest::Le16(o, 20), 0xFFFE);
  EXPECT_EQ(kvtest::Le16(o, 22), 6);
  EXPECT_EQ(kvtest::Le32(o, 24), 96000u);
  EXPECT_EQ(kvtest::Le32(o, 28), 96000u * 18);
  EXPECT_EQ(kvtest::Le16(o, 32), 18);
  EXPECT_EQ(kvtest::Le16(o, 34), 24);
  EXPECT_EQ(kvtest::Le16(o, 38), 24);
  EXPECT_EQ(kvtest::Le32(o, 40), 0x3Fu);
  EXPECT_EQ(kvtest::Le32(o, 68), 0u);  // "fact" stays 0
  EXPECT_EQ(kvtest::Le32(o, 76), o.size() - 80);

  auto p = Spec(S16, 2, 44100, kWaveFormatPcm, 1, 8, 22050);
  p.thChangeNumChannels = p.thUseLeft = p.thUseRight = true;
  const auto q = Convert(p, std::vector<std::int32_t>(8, 0), 16).Out;
  const std::vector<Byte> golden = {'R',  'I',  'F', 'F', 38,   0,    0, 0, 'W', 'A', 'V', 'E',
                                    'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                    0x22, 0x56, 0,   0,   0x22, 0x56, 0, 0, 1,   0,   8,   0,
                                    'd',  'a',  't', 'a', 2,    0,    0, 0, 128, 128};
  EXPECT_EQ(q, golden);
}

TEST(CnvrtEngine, FailuresAreReported) {
  auto s = Spec(M16, 1, 44100, kWaveFormatPcm, 1, 16, 44100);
  // No whole frame: a header-only file.
  const auto empty = Convert(s, {}, 16);
  EXPECT_EQ(empty.Result, TCnvrtResult::Ok);
  EXPECT_EQ(empty.Out.size(), 44u);
  auto up = Spec(M16, 1, 22050, kWaveFormatPcm, 1, 16, 44100);
  EXPECT_EQ(Convert(up, {}, 16).Out.size(), 44u);
  // A data size that claims more than the source holds comes up short.
  s.thgfOrigHdr_HdrSize = 44;
  s.thgfOrigHdr_DataSize = 100;
  s.thgfOrigHdr_BlockAlign = 2;
  s.NewBlockAlign = 2;
  std::vector<Byte> src(44 + 10, 0);
  TVecSink sink;
  sink.Resize(44);
  UInt64 w = 0;
  EXPECT_EQ(ConvertRun(s, src.data(), src.size(), sink, 44, w), TCnvrtResult::ShortRead);
  // An output that cannot grow.
  TVecSink small;
  small.Resize(44);
  small.Limit = 60;
  s.thgfOrigHdr_DataSize = 10;
  EXPECT_EQ(ConvertRun(s, src.data(), src.size(), small, 44, w), TCnvrtResult::CannotGrow);
}

TEST(CnvrtEngine, EstimateIsSixtyFourBits) {
  TWavFileHdr h;
  h.HdrSize = 44;
  h.BlockAlign = 4;
  h.SampleRate = 44100;
  h.DataSize = 44100 * 4;
  EXPECT_EQ(CnvrtEstimate(h, 22050, 1), 22050u + 44);
  h.DataSize = 1u << 30;  // 1 GiB of stereo to 7.1 24-bit at 96 kHz
  EXPECT_GT(CnvrtEstimate(h, 96000, 24), 0xFFFFFFFFull);
}
