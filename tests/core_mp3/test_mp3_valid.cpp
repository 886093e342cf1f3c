// The editor's own MP3 test before decoding: the first frame header (after an ID3v2 tag when
// there is one) must be an MPEG audio layer III header; what it cannot read passes, so that
// the decoder's results decide.
#include "Mp3TestSupport.h"
#include "FalseWarnings.h"
#include "Mp3Corpus.h"

namespace {

struct ValidRow {
  const char* Name;
  std::vector<std::uint8_t> Bytes;  // the file; empty: no file at all
  bool Valid;
};
void PrintTo(const ValidRow& Row, std::ostream* Os) { *Os << Row.Name; }

std::vector<std::uint8_t> Frame(std::uint8_t B1, std::uint8_t B2, std::uint8_t B3, std::size_t Pad = 60) {
  std::vector<std::uint8_t> v = {0xFF, B1, B2, B3};
  KV_FALSE_WARNINGS_BEGIN(BOUNDS)
  v.resize(4 + Pad, 0);
  KV_FALSE_WARNINGS_END
  return v;
}

// An ID3v2 tag with the given size bytes, Body bytes of tag, then Tail.
std::vector<std::uint8_t> Tagged(std::array<std::uint8_t, 4> Size, std::size_t Body,
                                 std::vector<std::uint8_t> Tail) {
  std::vector<std::uint8_t> v = {'I', 'D', '3', 3, 0, 0, Size[0], Size[1], Size[2], Size[3]};
  KV_FALSE_WARNINGS_BEGIN(BOUNDS)
  v.resize(10 + Body, 0);
  KV_FALSE_WARNINGS_END
  v.insert(v.end(), Tail.begin(), Tail.end());
  return v;
}

// An ID3v2.4 tag of 200 bytes with its footer, then Tail.
std::vector<std::uint8_t> TaggedWithFooter(const std::vector<std::uint8_t>& Tail) {
  std::vector<std::uint8_t> v = kvtest::Id3v24TagWithFooter(200);
  v.insert(v.end(), Tail.begin(), Tail.end());
  return v;
}

class Mp3ValidTest : public Mp3FormTest, public ::testing::WithParamInterface<ValidRow> {};

TEST_P(Mp3ValidTest, JudgesTheFirstFrameHeader) {
  const ValidRow& row = GetParam();
  CreateForm();
  const std::string path = Dir + "/t.mp3";
  if (!row.Bytes.empty()) kvtest::WriteFile(path, row.Bytes);
  EXPECT_EQ(Form->TestMP3Valid(path), row.Valid);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Mp3ValidTest,
    ::testing::Values(ValidRow{"MissingFile", {}, true}, ValidRow{"FiveBytes", {1, 2, 3, 4, 5}, true},
                      ValidRow{"Mpeg1Layer3", Frame(0xFB, 0x90, 0x64), true},
                      ValidRow{"Mpeg2Layer3", Frame(0xF3, 0x80, 0xC4), true},
                      ValidRow{"Mpeg25Layer3", Frame(0xE3, 0x80, 0xC4), true},
                      ValidRow{"Mpeg1Layer2", Frame(0xFD, 0x90, 0x64), false},
                      ValidRow{"Layer1", Frame(0xFF, 0x90, 0x64), false},
                      ValidRow{"ReservedVersion", Frame(0xEB, 0x90, 0x64), false},
                      ValidRow{"NoSyncByte1", Frame(0xDB, 0x90, 0x64), false},
                      ValidRow{"BadBitRateIndex", Frame(0xFB, 0xF0, 0x64), false},
                      ValidRow{"ReservedRate", Frame(0xFB, 0x9C, 0x64), false},
                      ValidRow{"ReservedEmphasis", Frame(0xFB, 0x90, 0x66), false},
                      ValidRow{"SixBytesNoHeader", {0, 0, 0, 0, 0, 0}, false},
                      // Size bytes 00 00 02 01: 257, so the frame header is read at 267.
                      ValidRow{"TagThenFrame", Tagged({0, 0, 2, 1}, 257, Frame(0xFB, 0x90, 0x64)), true},
                      ValidRow{"TagThenLayer2", Tagged({0, 0, 2, 1}, 257, Frame(0xFD, 0x90, 0x64)), false},
                      ValidRow{"SizeBytesHighBitsIgnored",
                               Tagged({0x80, 0x80, 0x82, 0x81}, 257, Frame(0xFB, 0x90, 0x64)), true},
                      ValidRow{"FrameOneByteEarly", Tagged({0, 0, 2, 1}, 256, Frame(0xFB, 0x90, 0x64)),
                               false},
                      // The file ends inside its tag: refused, never a read error.
                      ValidRow{"EndsInsideTheTag", Tagged({0, 0, 0x10, 0}, 100, {}), false},
                      ValidRow{"EndsInsideTheTagHeader", {'I', 'D', '3', 3, 0, 0, 0}, false},
                      ValidRow{"EndsInsideTheFrameHeader", Tagged({0, 0, 2, 1}, 257, {0xFF, 0xFB}), false},
                      // The frame follows the footer of a version 4 tag.
                      ValidRow{"TagWithFooterThenFrame", TaggedWithFooter(Frame(0xFB, 0x90, 0x64)), true},
                      ValidRow{"TagWithFooterThenLayer2", TaggedWithFooter(Frame(0xFD, 0x90, 0x64)), false}),
    [](const ::testing::TestParamInfo<ValidRow>& info) { return std::string(info.param.Name); });

// The file opened through the menu holds the samples of the same audio without its tag.
TEST_F(Mp3FormTest, AnId3v24TagWithItsFooterOpensAsTheAudioWithoutIt) {
  InstallRealLibraries();
  CreateForm();
  const std::string plain = LameMp3("plain.mp3", 2, 44100, 44100);
  const std::string tagged = Dir + "/tagged.mp3";
  kvtest::WriteFile(tagged, TaggedWithFooter(kvtest::ReadFile(plain)));
  std::vector<std::vector<std::uint8_t>> samples;
  for (const std::string& mp3 : {plain, tagged}) {
    Driver->expectOpenDialog(mp3);
    Driver->expectMessage(mp3test::kOpenQuestion, mrYes);
    KvClickMenu(Form->Open1);
    Driver->verify();
    ASSERT_TRUE(Form->gfWrkStreamOpen) << mp3;
    const auto* data = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()) + Form->gfOrigHdr.HdrSize;
    samples.emplace_back(data, data + Form->gfOrigHdr.DataSize);
    Form->gfModified = false;
    Form->Close1Click(nullptr);
  }
  EXPECT_GE(samples[0].size(), 44100u * 4);
  ASSERT_EQ(samples[1].size(), samples[0].size());
  EXPECT_TRUE(samples[1] == samples[0]);
}

TEST_F(Mp3FormTest, AFolderNamedLikeAnMp3PassesTheTest) {
  CreateForm();
  ForceDirectories(Dir + "/dir.mp3");
  EXPECT_TRUE(Form->TestMP3Valid(Dir + "/dir.mp3"));
}

}  // namespace
