// Hordel2 on an encoder's info frame that cannot be believed: a frame count beyond what the file
// could hold. The stream is decoded whole, and at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "CodecLibs.h"
#include "FuzzSeeds.h"
#include "Hordel2Finds.h"
#include "Mp3Corpus.h"
#include "PlayHelpers.h"
#include "WavBuilder.h"

namespace codectest {

namespace {

constexpr std::int64_t kSamplesPerFrame = 1152;  // MPEG-1 layer III

// Where the info frame's "Xing" or "Info" tag starts, or npos.
std::size_t InfoTagAt(const std::vector<std::uint8_t>& b) {
  for (const char* tag : {"Xing", "Info"}) {
    const auto it = std::search(b.begin(), b.end(), tag, tag + 4);
    if (it != b.end()) return static_cast<std::size_t>(it - b.begin());
  }
  return std::string::npos;
}

}  // namespace

TEST(Hordel2, AnInfoFrameCountingMoreFramesThanTheFileHoldsIsNotBelieved) {
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
  };
  for (const Row& row : {Row{"count-cbr", {"-b", "128"}}, Row{"count-vbr", {"-V", "4"}}}) {
    SCOPED_TRACE(row.Name);
    std::vector<std::uint8_t> b = kvtest::ReadFile(LameMp3(row.Name, 2, 44100, 44100, 440.0, row.Args));
    const std::size_t tag = InfoTagAt(b);
    ASSERT_NE(tag, std::string::npos);
    ASSERT_EQ(b[tag + 7] & 1, 1);  // the count is there
    const std::uint32_t frames =
        std::uint32_t{b[tag + 8]} << 24 | b[tag + 9] << 16 | b[tag + 10] << 8 | b[tag + 11];
    ASSERT_GT(frames, 30u);
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(tag + 8),
              b.begin() + static_cast<std::ptrdiff_t>(tag + 12), 0xFF);
    const std::string mp3 = DecTmp(std::string(row.Name) + "-all-ones.mp3");
    kvtest::WriteFile(mp3, b);

    // Every audio frame the encoder counted, whole: the delay and padding of that frame are
    // no more to be trusted than its count.
    TDecGfp* rec = OpenForPlay(mp3);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->TotalFrames, frames * kSamplesPerFrame);
    Decoder().Dispose();
    const DecodedWav d = DecodeMp3(mp3, DecTmp(std::string(row.Name) + "-all-ones.wav"));
    ASSERT_EQ(d.rc, kDecodeOk);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(static_cast<std::int64_t>(d.samples.size()) / 2, frames * kSamplesPerFrame);
  }
}

// An info frame that counts the frames but carries no encoder's delay and padding (a "Xing" or
// "Info" tag without the encoder's extension): the decoder's own delay is cut, as the reference
// decoder cuts it.
TEST(Hordel2, AnInfoFrameWithoutTheEncodersDelayCutsWhatTheReferenceDecoderCuts) {
  std::vector<std::uint8_t> b = kvtest::ReadFile(LameMp3("count-only", 2, 44100, 44100, 440.0, {"-b", "128"}));
  const std::size_t tag = InfoTagAt(b);
  ASSERT_NE(tag, std::string::npos);
  const auto lame = std::search(b.begin() + static_cast<std::ptrdiff_t>(tag), b.end(), "LAME", "LAME" + 4);
  ASSERT_NE(lame, b.end());
  std::fill(lame, lame + 36, 0);
  const std::string mp3 = DecTmp("count-only.mp3");
  kvtest::WriteFile(mp3, b);
  const kvtest::RefDecode ref = kvtest::DecodeWithMpg123(mp3, DecTmp("count-only.mpg123.wav"));
  ASSERT_EQ(ref.exitCode, 0);
  const DecodedWav d = DecodeMp3(mp3, DecTmp("count-only.wav"));
  ASSERT_EQ(d.rc, kDecodeOk);
  EXPECT_EQ(kvtest::FirstSampleDifference(d.samples, ref.samples, 2), "");
}

// The fuzzer's find: the count at another rate than the audio frames after it. It once held the
// open for minutes: the work runs in a child with a deadline, so a hang fails here.
TEST(Hordel2, TheAllOnesCountAtAnotherRateOpensAndDecodes) {
  const std::vector<std::uint8_t> bytes = KvFuzzHex(kFhXingFrameCountAllOnes);
  ASSERT_EQ(bytes.size(), 995u);
  const std::string mp3 = DecTmp("xing-all-ones.mp3");
  kvtest::WriteFile(mp3, bytes);
  Decoder();  // loaded here, so the child only decodes
  const std::optional<std::string> got = InChildWithin(std::chrono::seconds(10), [&] {
    TDecGfp* rec = OpenForPlay(mp3);
    if (rec == nullptr) return std::string("not opened");
    const std::string record = std::to_string(rec->SampleRate) + " " + std::to_string(rec->Channels) + " " +
                               std::to_string(rec->TotalFrames);
    Decoder().Dispose();
    const DecodedWav d = DecodeMp3(mp3, DecTmp("xing-all-ones.wav"));
    return record + " " + std::to_string(d.rc) + " " + std::to_string(d.samples.size() / 2);
  });
  ASSERT_TRUE(got.has_value()) << "the open and decode did not finish within 10 s";
  std::istringstream in(*got);
  std::int64_t rate = 0, channels = 0, total = 0, rc = -100, written = -1;
  in >> rate >> channels >> total >> rc >> written;
  ASSERT_FALSE(in.fail()) << *got;
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  // No more than the file's frames could give, the shortest frame being 24 bytes.
  const std::int64_t most = (995 / 24 + 1) * kSamplesPerFrame;
  EXPECT_GT(total, 0);
  EXPECT_LE(total, most);
  ASSERT_EQ(rc, kDecodeOk);
  EXPECT_GT(written, 0);
  EXPECT_LE(written, total);
}

}  // namespace codectest
