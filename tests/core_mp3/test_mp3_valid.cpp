// The editor's own MP3 test before decoding: the first frame header (after an ID3v2 tag when
// there is one) must be an MPEG audio layer III header; what it cannot read passes, so that
// the decoder's results decide.
#include "Mp3TestSupport.h"
#include "FalseWarnings.h"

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
                      ValidRow{"EndsInsideTheFrameHeader", Tagged({0, 0, 2, 1}, 257, {0xFF, 0xFB}), false}),
    [](const ::testing::TestParamInfo<ValidRow>& info) { return std::string(info.param.Name); });

TEST_F(Mp3FormTest, AFolderNamedLikeAnMp3PassesTheTest) {
  CreateForm();
  ForceDirectories(Dir + "/dir.mp3");
  EXPECT_TRUE(Form->TestMP3Valid(Dir + "/dir.mp3"));
}

}  // namespace
