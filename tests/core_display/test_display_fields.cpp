// The zoom, cursor and size fields, their spinners and the spinners' own positions.
#include <gtest/gtest.h>

#include "DisplayFixtures.h"

namespace {

// Digits are typed as they are, while carriage return and backspace both count as Apply; a sign, a
// point, a letter, a space or escape is rejected.
TEST(DisplayFields, KeysOfTheNumericFields) {
  EXPECT_EQ(NumericFieldKey('0'), TFieldKey::Type);
  EXPECT_EQ(NumericFieldKey('9'), TFieldKey::Type);
  EXPECT_EQ(NumericFieldKey('\r'), TFieldKey::Apply);
  EXPECT_EQ(NumericFieldKey('\b'), TFieldKey::Apply);
  for (char k : {'a', '-', ' ', '.', '+', '\x1b'}) EXPECT_EQ(NumericFieldKey(k), TFieldKey::Reject) << int(k);
}

TEST(DisplayFields, Zoom) {
  const dispfix::Model m(dispfix::Stereo16(1000).file);
  struct Row {
    const char* text;
    TFieldError error;
    Integer zoom;
  };
  // Blank or partly numeric text is refused, "0" is raised to a zoom of 1, and no upper limit
  // applies up to 99999.
  const Row rows[] = {{"", TFieldError::NumericInputRequired, 0},
                      {"12a", TFieldError::NumericInputRequired, 0},
                      {"0", TFieldError::None, 1},
                      {"7", TFieldError::None, 7},
                      {"99999", TFieldError::None, 99999}};
  for (const Row& r : rows) {
    Integer zoom = 0;
    EXPECT_EQ(m.ParseZoom(r.text, zoom), r.error) << r.text;
    if (r.error == TFieldError::None) {
      EXPECT_EQ(zoom, r.zoom) << r.text;
    }
  }
  EXPECT_STREQ(FieldErrorText(TFieldError::NumericInputRequired), "Numeric Input Required");
}

TEST(DisplayFields, CursorPosition) {
  const dispfix::Model m(dispfix::Stereo16(1000).file);
  struct Row {
    const char* text;
    bool onExit;
    TFieldError error;
    Cardinal frame;
  };
  // Frames count from 1 in a 1000-frame file, so "0" lands on frame 1, 1000 is the last one, and
  // 1001 is out of range; "-5" is out of range rather than non-numeric, and only the exit check
  // reports non-numeric text with the cursor-position wording.
  const Row rows[] = {
      {"0", false, TFieldError::None, 1},
      {"1000", false, TFieldError::None, 1000},
      {"500", true, TFieldError::None, 500},
      {"1001", false, TFieldError::PositionOutOfRange, 0},
      {"-5", true, TFieldError::PositionOutOfRange, 0},
      {"x", false, TFieldError::NumericInputRequired, 0},
      {"x", true, TFieldError::CursorPosNumericInputRequired, 0},
      {"", true, TFieldError::CursorPosNumericInputRequired, 0},
  };
  for (const Row& r : rows) {
    Cardinal frame = 0;
    EXPECT_EQ(m.ParseCursor(r.text, r.onExit, frame), r.error) << r.text;
    if (r.error == TFieldError::None) {
      EXPECT_EQ(frame, r.frame) << r.text;
    }
  }
  EXPECT_STREQ(FieldErrorText(TFieldError::CursorPosNumericInputRequired),
               "Cursor Pos Numeric Input Required");
  EXPECT_STREQ(FieldErrorText(TFieldError::PositionOutOfRange), "Position Out of Range");
}

TEST(DisplayFields, SelectedLength) {
  const dispfix::File f = dispfix::Stereo16(1000);
  struct Row {
    const char* text;
    TFieldError error;
    Cardinal length;  // after the entry (the previous one, 5, on an error)
    bool selected;
  };
  // Cursor 991: at most 10 frames remain.
  const Row rows[] = {
      {"10", TFieldError::None, 10, true},
      {"2", TFieldError::None, 2, true},
      {"11", TFieldError::LengthOutOfRange, 5, true},
      {"-1", TFieldError::LengthOutOfRange, 5, true},
      {"1", TFieldError::None, 1, false},
      {"0", TFieldError::None, 0, false},
      {"", TFieldError::NumericInputRequired, 5, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    dispfix::Model m(f.file);
    m.SetCursor(991);
    m.gfSelectedLength = 5;
    m.gfSmplSelected = true;
    m.gfTo = 123;
    EXPECT_EQ(m.ApplyLength(r.text), r.error);
    EXPECT_EQ(m.gfSelectedLength, r.length);
    EXPECT_EQ(m.gfSmplSelected, r.selected);
    // Each stereo 16-bit frame takes 4 bytes after the 44-byte header, so cursor 991 starts at
    // byte 44 + 990 * 4 = 4004, and a length of 10 ends at 4004 + 40 - 1 = 4043; gfTo is left at
    // 123 for the other rows.
    if (r.error == TFieldError::None && r.length >= 2) {
      // The length field sets gfTo to the last selected byte.
      EXPECT_EQ(m.gfFrom, 44u + 990 * 4);
      EXPECT_EQ(m.gfTo, 44u + 990 * 4 + 4 * r.length - 1);
    } else {
      EXPECT_EQ(m.gfTo, 123u);
    }
  }
  EXPECT_STREQ(FieldErrorText(TFieldError::LengthOutOfRange), "Length Out of Range");
}

TEST(DisplaySpinners, ValueBounds) {
  const dispfix::Model base(dispfix::Stereo16(1000).file);
  struct CursorRow {
    const char* text;
    bool up;
    Cardinal frame;
  };
  // The cursor spinner keeps the result inside frames 1 to 1000 even when the typed number already
  // lies outside them, so "5000" up gives 1000.
  for (const CursorRow& r : {CursorRow{"999", true, 1000}, CursorRow{"1000", true, 1000},
                             CursorRow{"2", false, 1}, CursorRow{"1", false, 1},
                             // A number typed but not applied never takes the cursor off the file.
                             CursorRow{"5000", true, 1000}, CursorRow{"0", false, 1}}) {
    Cardinal frame = 0;
    EXPECT_EQ(base.CursorSpin(r.text, r.up, frame), TFieldError::None) << r.text;
    EXPECT_EQ(frame, r.frame) << r.text << (r.up ? " up" : " down");
  }
  Cardinal frame = 0;
  EXPECT_EQ(base.CursorSpin("abc", true, frame), TFieldError::CursorPosNumericInputRequired);

  // The copy's fields are its own, so moving its cursor to 991 leaves base at frame 1.
  dispfix::Model m = base;
  m.SetCursor(991);
  struct TextRow {
    const char* text;
    bool up;
    const char* result;
  };
  // The size spinner stays between 0 and the 10 frames left after cursor 991.
  for (const TextRow& r : {TextRow{"9", true, "10"}, TextRow{"10", true, "10"}, TextRow{"3", false, "2"},
                           TextRow{"0", false, "0"}}) {
    String out;
    EXPECT_EQ(m.SizeSpin(r.text, r.up, out), TFieldError::None);
    EXPECT_EQ(out, r.result) << r.text << (r.up ? " up" : " down");
  }
  // The zoom spinner stops at 1 below and at 99999 above.
  for (const TextRow& r : {TextRow{"5", true, "6"}, TextRow{"99999", true, "99999"}, TextRow{"2", false, "1"},
                           TextRow{"1", false, "1"}}) {
    String out;
    EXPECT_EQ(m.ZoomSpin(r.text, r.up, out), TFieldError::None);
    EXPECT_EQ(out, r.result) << r.text << (r.up ? " up" : " down");
  }
  String out;
  EXPECT_EQ(m.ZoomSpin("", true, out), TFieldError::NumericInputRequired);
}

TEST(DisplaySpinners, OwnPositionsStayInsideTheirRanges) {
  struct Row {
    TSpinner which;
    int position;
    int result;
  };
  // Going past 32600 wraps round to 2 on every spinner; below that each spinner has its own lowest
  // kept position, where the cursor wraps 1 round to 32600 and keeps 2, the size wraps 0 round to
  // 32600 and keeps 1, and the zoom keeps 1.
  const Row rows[] = {
      {TSpinner::Cursor, 32601, 2}, {TSpinner::Cursor, 32600, 32600}, {TSpinner::Cursor, 1, 32600},
      {TSpinner::Cursor, 2, 2},     {TSpinner::Size, 32601, 2},       {TSpinner::Size, 0, 32600},
      {TSpinner::Size, 1, 1},       {TSpinner::Zoom, 32601, 2},       {TSpinner::Zoom, 1, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(RecentreSpinner(r.which, r.position), r.result) << r.position;
}

}  // namespace
