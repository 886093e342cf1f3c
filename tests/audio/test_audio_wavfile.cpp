// The null backend's capture writer and input reader: the capture file carries the canonical
// header (44-byte PCM, 80-byte EXTENSIBLE) with its sizes current, and reads back whole.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "WavBuilder.h"
#include "WavFile.h"
#include "WaveHeader.h"

namespace {

using namespace kvaudio;

// Each row runs the writer and reader once; capture uses one path in the temp folder, overwritten
// per row.
TEST(WavFile, CaptureCarriesTheCanonicalHeaderAndReadsBack) {
  struct Row {
    int channels, bits;
    std::uint32_t mask, wantMask;
    // The mask given to the writer, the mask expected back, and whether an EXTENSIBLE header is
    // expected. Three channels or 32 bits without a mask still get one (0x7, 0x3), and a given
    // mask is kept.
    bool ext;
  } rows[] = {{1, 8, 0, 0, false},   {2, 16, 0, 0, false},  {6, 24, 0x3F, 0x3F, true},
              {3, 16, 0, 0x7, true}, {2, 32, 0, 0x3, true}, {4, 16, 0x603, 0x603, true}};
  const std::string dir = KvMakeTempSubdir("wavfile");
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.channels) + " ch " + std::to_string(r.bits) + " bits");
    StreamFormat fmt;
    fmt.rate = 22050;
    fmt.layout = SampleLayout{r.channels, r.bits, r.mask};
    const std::vector<std::uint8_t> data =
        kvtest::EncodeSamples(kvtest::MakeRamp(7, r.channels, r.bits), r.bits);
    const std::string path = dir + "/cap.wav";
    {
      WavWriter w;
      ASSERT_TRUE(w.Open(path, fmt));
      // Two writes, split after three frames, so the sizes in the file must cover both writes, not
      // only the first.
      w.Write(data.data(), 3 * static_cast<std::size_t>(fmt.BlockAlign()));
      w.Write(data.data() + 3 * fmt.BlockAlign(),
              data.size() - 3 * static_cast<std::size_t>(fmt.BlockAlign()));
    }
    const std::vector<std::uint8_t> file = kvtest::ReadFile(path);
    std::vector<std::uint8_t> want;
    if (r.ext) {
      const auto h = MakeExtHeader(static_cast<std::uint16_t>(r.channels), 22050,
                                   static_cast<std::uint16_t>(r.bits), r.wantMask);
      want.assign(h.begin(), h.end());
    } else {
      const auto h =
          MakePcmHeader(static_cast<std::uint16_t>(r.channels), 22050, static_cast<std::uint16_t>(r.bits));
      want.assign(h.begin(), h.end());
    }
    want.insert(want.end(), data.begin(), data.end());
    // Writes the size fields for the full length into the expected image, so the byte diff checks
    // the writer's sizes as well as its header.
    ASSERT_TRUE(ApplySizePatch(want.data(), want.size(), want.size(), r.ext ? kExtHdrSize : kPcmHdrSize));
    EXPECT_EQ(kvtest::DescribeByteDiff(file, want), "");

    StreamFormat back;
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(ReadWavFile(path, back, got));
    EXPECT_EQ(back.rate, 22050);
    EXPECT_EQ(back.layout.channels, r.channels);
    EXPECT_EQ(back.layout.bits, r.bits);
    // Compared with wantMask, so a mask the writer filled in for an empty one must also come back.
    EXPECT_EQ(back.layout.channelMask, r.wantMask);
    EXPECT_EQ(got, data);
  }
}

}  // namespace
