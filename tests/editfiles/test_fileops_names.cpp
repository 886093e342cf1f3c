// Names beside the open file, the CD-sector split point, separated channels' names and the
// speaker bit read back from them.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileOpsNames.h"
#include "TestEnv.h"
#include "WavBuilder.h"

using namespace fileops;

TEST(FileOpsNames, InsertBeforeFirstWav) {
  struct Row {
    const char* path;
    const char* text;
    const char* want;
  } rows[] = {
      {"/rec/Song.wav", "_1", "/rec/Song_1.wav"},
      {"/rec/Song.WaV", "_2", "/rec/Song_2.WaV"},
      {"/rec/take", "_1", "_1/rec/take"},                          // no ".wav": in front of the whole path
      {"/rec/Takes.wave/a.wav", "_1", "/rec/Takes_1.wave/a.wav"},  // a folder's ".wave" comes first
      {"/rec/Side A.wav", "_Split_0", "/rec/Side A_Split_0.wav"},
      {"/rec/x.wa", "_1", "_1/rec/x.wa"},
  };
  for (const Row& r : rows) EXPECT_EQ(InsertBeforeWav(r.path, r.text), r.want) << r.path;
}

TEST(FileOpsNames, CdSectorMoveTable) {
  // 10,000 frames of 16-bit stereo: the cursor must lie in 589 .. 10000 - 588.
  const std::uint32_t data = 10000 * 4;
  struct Row {
    std::uint32_t cursor;
    bool ok;
    std::uint32_t moved;
    std::int32_t bytes;
  } rows[] = {
      {589, true, 589, 0},                          // on a boundary: the first part holds 588 frames
      {883, true, 589, -1176},                      // exactly half a sector in moves back
      {884, true, 1177, 1172},                      // r = 1,180 moves forward
      {590, true, 589, -4},    {588, false, 0, 0},  // the lower limit
      {9412, true, 9409, -12},                      // the last cursor allowed
      {9413, false, 0, 0},                          // 10000 - 587
      {1, false, 0, 0},
  };
  for (const Row& r : rows) {
    const TCdSplit s = CdSectorSplit(r.cursor, data);
    EXPECT_EQ(s.Ok, r.ok) << r.cursor;
    if (!r.ok) continue;
    EXPECT_EQ(s.Cursor, r.moved) << r.cursor;
    EXPECT_EQ(s.MoveBytes, r.bytes) << r.cursor;
  }
  // Tested before the move: a cursor just inside the end that moves forward leaves fewer than
  // 588 frames after it.
  const TCdSplit late = CdSectorSplit(9200, 9800 * 4);
  ASSERT_TRUE(late.Ok);
  EXPECT_GT(late.MoveBytes, 0);
  EXPECT_EQ(late.Cursor, 9409u);
  EXPECT_LT(9800 - (late.Cursor - 1), 588u);
}

TEST(FileOpsNames, CursorSplitNeedsAFrameOnEitherSide) {
  EXPECT_FALSE(CursorSplitOk(1, 4000, 4));
  EXPECT_TRUE(CursorSplitOk(2, 4000, 4));
  EXPECT_TRUE(CursorSplitOk(999, 4000, 4));
  EXPECT_FALSE(CursorSplitOk(1000, 4000, 4));  // the last frame
  EXPECT_FALSE(CursorSplitOk(5, 4000, 0));
}

TEST(FileOpsNames, SeparatedNamesAndTheirSpeakerBits) {
  TExtensChansArray used, ext;
  BuildChanTable(0x13F, used);  // 5.1 and back centre
  PackChanTable(used, ext);
  const auto names = SeparateOutputNames("/mix/take.wav", ext, 8);
  const std::vector<std::string> want = {"/mix/FL_take.wav",  "/mix/FR_take.wav", "/mix/FC_take.wav",
                                         "/mix/LFS_take.wav", "/mix/BL_take.wav", "/mix/BR_take.wav",
                                         "/mix/BC_take.wav",  "/mix/C8_take.wav"};
  EXPECT_EQ(names, want);
  const std::uint32_t bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100, 0};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(ChanFilePrefix(names[k]), bits[k]) << names[k];
  // The folder is never read as a prefix.
  EXPECT_EQ(ChanFilePrefix("/FL_dir/take.wav"), 0u);
  EXPECT_EQ(ChanFilePrefix("/x/TBR_a.wav"), 0x20000u);
  EXPECT_EQ(ChanFilePrefix("/x/FLC_a.wav"), 0x40u);
  EXPECT_EQ(ChanFilePrefix("/x/F"), 0u);
}

TEST(FileOpsNames, SameFileComparesCanonicalPaths) {
  KvSetUpTestEnvironment();
  const std::string d = KvMakeTempSubdir("names");
  kvtest::WriteFile(d + "/a.wav", {1});
  std::filesystem::create_symlink(d + "/a.wav", d + "/link.wav");
  EXPECT_TRUE(SameFileName(d + "/a.wav", d + "/./a.wav"));
  EXPECT_TRUE(SameFileName(d + "/a.wav", d + "/link.wav"));
  EXPECT_FALSE(SameFileName(d + "/a.wav", d + "/A.wav"));  // case-sensitive
  EXPECT_TRUE(SameFileName(d + "/new.wav", d + "/sub/../new.wav"));
  EXPECT_FALSE(SameFileName(d + "/new.wav", d + "/new2.wav"));
}
