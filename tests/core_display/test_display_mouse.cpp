// Every mouse release case of both views, the rubber line and the overview marks.
#include <gtest/gtest.h>

#include "DisplayFixtures.h"

namespace {

constexpr Cardinal kNoTo = 777777;  // gfTo before the release, to see when it stays

struct EditRow {
  const char* name;
  std::uint32_t frames;
  Integer zoom;
  Integer frameNumber;
  Integer editWidth;  // columns drawn in the frame
  bool lastFrame;
  bool ctrl;
  Cardinal cursorBefore;  // Ctrl rows: the cursor the release extends from
  int pressX;             // other rows: the press column
  int releaseX;
  Cardinal cursor;
  Cardinal length;
  Cardinal from;
  Cardinal to;
  bool selected;
  TSavSel savSel;
};

TEST(DisplayEditMouse, ReleaseCases) {
  const EditRow rows[] = {
      // Dragged left from column 100 to 40 at zoom 3: 181 frames ending at the press frame.
      {"left", 10000, 3, 1, 534, false, false, 0, 100, 40, 121, 181, 44 + 120 * 4, 44 + 120 * 4 + 181 * 4,
       true, TSavSel::Enable},
      // Dragged right from 40 to 100: 183 frames from the press frame.
      {"right", 10000, 3, 1, 534, false, false, 0, 40, 100, 121, 183, 44 + 120 * 4, 44 + 120 * 4 + 183 * 4,
       true, TSavSel::Enable},
      // Left past the box's left edge counts from column 0.
      {"left of the box", 10000, 1, 1, 534, false, false, 0, 10, -5, 1, 11, 44, 44 + 11 * 4, true,
       TSavSel::Enable},
      // A click: length 1, nothing selected, gfTo stays.
      {"click", 10000, 1, 1, 534, false, false, 0, 50, 50, 51, 1, 44 + 50 * 4, kNoTo, false,
       TSavSel::Disable},
      // The second frame maps its columns after the first frame's.
      {"click, frame 2", 10000, 2, 2, 534, false, false, 0, 10, 10, 2 * (10 + 534) + 1, 1,
       44 + 2 * (10 + 534) * 4, kNoTo, false, TSavSel::Disable},
      // Past the right edge of a frame that is not the last: to the end of the frame.
      {"past the edge", 10000, 1, 1, 534, false, false, 0, 500, 600, 501, 34, 44 + 500 * 4, 44 + 534 * 4,
       true, TSavSel::Enable},
      // Past the right edge of the short last frame: to the end of the data.
      {"past the edge, last frame", 1000, 1, 2, 466, true, false, 0, 400, 470, 935, 66, 44 + 934 * 4,
       44 + 4000, true, TSavSel::Enable},
      // Ctrl before the cursor: the cursor moves there, the old cursor ends the selection.
      {"ctrl before", 10000, 1, 1, 534, false, true, 101, 0, 50, 51, 51, 44 + 50 * 4, 44 + 101 * 4, true,
       TSavSel::Enable},
      {"ctrl after", 10000, 1, 1, 534, false, true, 101, 0, 200, 101, 101, 44 + 100 * 4, 44 + 201 * 4, true,
       TSavSel::Enable},
      // Ctrl past the drawn columns takes the column just after the last one.
      {"ctrl past the edge", 10000, 1, 1, 534, false, true, 101, 0, 900, 101, 435, 44 + 100 * 4, 44 + 535 * 4,
       true, TSavSel::Enable},
      // Ctrl on the last frame cannot go past the last frame of the file.
      {"ctrl, last frame", 1000, 1, 2, 466, true, true, 900, 0, 900, 900, 101, 44 + 899 * 4, 44 + 4000, true,
       TSavSel::Enable},
  };
  for (const EditRow& r : rows) {
    SCOPED_TRACE(r.name);
    const dispfix::File f = dispfix::Stereo16(r.frames);
    dispfix::Model m(f.file);
    m.gfZoom = r.zoom;
    m.gfFrameNumber = r.frameNumber;
    m.gfEditWidth = r.editWidth;
    m.gfTo = kNoTo;
    if (r.ctrl) {
      m.SetCursor(r.cursorBefore);
    } else {
      m.EditPressBegin(r.pressX, 20);
      m.EditPressCursor(r.pressX, 534);
      EXPECT_TRUE(m.gfSelecting);
    }
    const TReleaseResult res = m.EditRelease(r.ctrl, r.releaseX, 534, r.lastFrame);
    EXPECT_TRUE(res.Done);
    EXPECT_FALSE(res.EndPointWarning);
    EXPECT_EQ(m.gfCursorPos, r.cursor);
    EXPECT_EQ(m.gfSelectedLength, r.length);
    EXPECT_EQ(m.gfFrom, r.from);
    EXPECT_EQ(m.gfFrom, 44 + (m.gfCursorPos - 1) * 4);
    EXPECT_EQ(m.gfTo, r.to);
    EXPECT_EQ(m.gfSmplSelected, r.selected);
    EXPECT_EQ(res.SavSelAS, r.savSel);
    EXPECT_EQ(m.gfSelectedEndPos, r.cursor + r.length);
    EXPECT_FALSE(m.gfSelecting);
  }
}

TEST(DisplayEditMouse, CtrlClickOnTheCursorKeepsTheSelectedFlag) {
  const dispfix::File f = dispfix::Stereo16(1000);
  for (bool before : {false, true}) {
    dispfix::Model m(f.file);
    m.gfEditWidth = 534;
    m.SetCursor(101);
    m.gfSmplSelected = before;
    const TReleaseResult res = m.EditRelease(true, 100, 534, false);
    EXPECT_EQ(m.gfSelectedLength, 1u);
    EXPECT_EQ(m.gfSmplSelected, before);
    EXPECT_EQ(res.SavSelAS, TSavSel::Unchanged);
    EXPECT_EQ(m.gfTo, 44u + 101 * 4);
  }
}

TEST(DisplayEditMouse, PressMovesTheCursorAndClearsTheSelection) {
  const dispfix::File f = dispfix::Stereo16(1000);
  dispfix::Model m(f.file);
  m.gfSmplSelected = true;
  m.gfSelectedLength = 50;
  m.gfFrameNumber = 2;
  m.EditPressBegin(500, 30);
  EXPECT_FALSE(m.gfSmplSelected);
  EXPECT_EQ(m.gfSelectedLength, 0u);
  EXPECT_EQ(m.gfLastMouseDn.x, 500);
  EXPECT_EQ(m.gfMouseDnMove.y, 30);
  // Column 500 of the short second frame lies past the data: the cursor stops at the last frame.
  m.EditPressCursor(500, 534);
  EXPECT_EQ(m.gfCursorPos, 1000u);
  EXPECT_EQ(m.gfFrom, 44u + 999 * 4);
}

TEST(DisplayEditMouse, RubberLineErasesWhereItDrew) {
  const dispfix::File f = dispfix::Stereo16(1000);
  dispfix::Model m(f.file);
  m.gfEditWidth = 466;
  m.EditPressBegin(100, 10);
  struct Step {
    int x;
    bool draw;
    int erase;
    int at;
  };
  const Step steps[] = {{200, true, 100, 200}, {500, true, 200, 465}, {600, true, 465, 465},
                        {100, false, 0, 0},    {90, true, 100, 90},   {-20, true, 90, 0}};
  for (const Step& s : steps) {
    const TRubberLine r = m.EditMove(s.x, 10);
    EXPECT_EQ(r.Draw, s.draw) << s.x;
    if (s.draw) {
      EXPECT_EQ(r.EraseX, s.erase) << s.x;
      EXPECT_EQ(r.DrawX, s.at) << s.x;
    }
  }
  m.gfSelecting = false;
  EXPECT_FALSE(m.EditMove(300, 10).Draw);
}

struct OverviewRow {
  const char* name;
  int pressX;
  int releaseX;
  Cardinal cursor;
  Cardinal length;
  Cardinal from;
  Cardinal to;
  bool selected;
  TSavSel savSel;
};

TEST(DisplayOverviewMouse, ReleaseCases) {
  // 10,000 frames over 500 columns: 20 frames per column.
  const dispfix::File f = dispfix::Stereo16(10000);
  const OverviewRow rows[] = {
      {"left", 10, 4, 81, 120, 44 + 80 * 4, 44 + 200 * 4, true, TSavSel::Enable},
      {"left of the box", 10, -3, 1, 200, 44, 44 + 200 * 4, true, TSavSel::Enable},
      {"click", 10, 10, 201, 1, 44 + 200 * 4, 44 + 200 * 4, false, TSavSel::Disable},
      {"right", 10, 30, 201, 400, 44 + 200 * 4, 44 + 600 * 4, true, TSavSel::Enable},
      {"past the edge", 10, 500, 201, 9800, 44 + 200 * 4, 44 + 40000, true, TSavSel::Enable},
      // A press past the edge stops at the last frame; its release still counts as past the edge.
      {"press past the edge", 700, 700, 10000, 1, 44 + 9999 * 4, 44 + 40000, true, TSavSel::Enable},
      {"press past the edge, click", 700, 500, 10000, 1, 44 + 9999 * 4, 44 + 9999 * 4, false,
       TSavSel::Disable},
  };
  for (const OverviewRow& r : rows) {
    SCOPED_TRACE(r.name);
    dispfix::Model m(f.file);
    m.gfImageArrayValid = true;
    m.OverviewPress(r.pressX, 5, 500);
    EXPECT_TRUE(m.gfSelecting);
    const TReleaseResult res = m.OverviewRelease(r.releaseX, 500);
    EXPECT_TRUE(res.Done);
    EXPECT_EQ(m.gfCursorPos, r.cursor);
    EXPECT_EQ(m.gfSelectedLength, r.length);
    EXPECT_EQ(m.gfFrom, r.from);
    EXPECT_EQ(m.gfTo, r.to);
    EXPECT_EQ(m.gfSmplSelected, r.selected);
    EXPECT_EQ(res.SavSelAS, r.savSel);
    EXPECT_EQ(m.gfSelectedEndPos, r.cursor + r.length);
    EXPECT_FALSE(m.gfSelecting);
  }
}

TEST(DisplayOverviewMouse, NoOverviewMeansClicksDoNothing) {
  const dispfix::File f = dispfix::Stereo16(900);  // under 2 frames per column of 500
  dispfix::Model m(f.file);
  m.gfImageArrayValid = false;
  m.OverviewPress(100, 5, 500);
  EXPECT_FALSE(m.gfSelecting);
  EXPECT_EQ(m.gfCursorPos, 1u);
  EXPECT_FALSE(m.OverviewMove(200, 5, 500).Draw);
  EXPECT_FALSE(m.OverviewRelease(200, 500).Done);
}

TEST(DisplayOverviewMouse, CursorAndSelectionColumns) {
  const dispfix::File f = dispfix::Stereo16(10000);
  dispfix::Model m(f.file);
  m.SetCursor(201);
  m.gfSelectedLength = 400;
  EXPECT_EQ(m.OverviewCursorColumn(500), 10);
  EXPECT_EQ(m.OverviewEndColumn(500), 30);
  m.SetCursor(10000);
  m.gfSelectedLength = 5;
  EXPECT_EQ(m.OverviewCursorColumn(500), 499);
  EXPECT_EQ(m.OverviewEndColumn(500), 499);  // at most the last column
  m.gfImageArrayValid = true;
  m.OverviewPress(40, 5, 500);
  const TRubberLine r1 = m.OverviewMove(600, 5, 500);
  EXPECT_TRUE(r1.Draw);
  EXPECT_EQ(r1.EraseX, 40);
  EXPECT_EQ(r1.DrawX, 499);
}

}  // namespace
