// Cursor and selection: the mouse in both views, navigation, the fields and spinners.
#include "WaveDisplayModel.h"

#include <algorithm>
#include <climits>

#include "SysUtils.h"

namespace {

int ModelClamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A whole number as the class library's StrToInt reads it.
bool ModelWholeNumber(const String& Text, std::int64_t& Value) {
  // Accepts whatever TryStrToInt accepts, then widens the value.
  Integer v = 0;
  if (!TryStrToInt(Text, v)) return false;
  Value = v;
  return true;
}

// Saturates to 32 bits.
Cardinal ModelCap(std::uint64_t v) { return static_cast<Cardinal>(std::min<std::uint64_t>(v, UINT32_MAX)); }

}  // namespace

// None, and any value not listed, gives "".
const char* FieldErrorText(TFieldError E) {
  switch (E) {
    case TFieldError::NumericInputRequired:
      return "Numeric Input Required";
    case TFieldError::CursorPosNumericInputRequired:
      return "Cursor Pos Numeric Input Required";
    case TFieldError::PositionOutOfRange:
      return "Position Out of Range";
    case TFieldError::LengthOutOfRange:
      return "Length Out of Range";
    case TFieldError::None:
      break;
  }
  return "";
}

TFieldKey NumericFieldKey(char Key) {
  // Digits are typed; Enter and Backspace both apply; any other key is rejected.
  if (Key >= '0' && Key <= '9') return TFieldKey::Type;
  if (Key == '\r' || Key == '\b') return TFieldKey::Apply;
  return TFieldKey::Reject;
}

void TWaveDisplayModel::SetCursor(Cardinal Frame) {
  // Frame 0 becomes 1, and gfFrom follows the cursor.
  F.gfCursorPos = Frame < 1 ? 1 : Frame;
  F.gfFrom = CursorOffset();
}

// Only the cursor's exact offset is the cursor column; the selection is strictly between it and
// BlockAlign * length bytes later. With BlockAlign 4, cursor offset 100 and length 3, offsets 104
// and 108 are selected but 112 is not.
TColumnMark TWaveDisplayModel::MarkAt(std::uint64_t Offset) const {
  const std::uint64_t k = File.OffsetOf(F.gfCursorPos);
  if (Offset == k) return TColumnMark::Cursor;
  const std::uint64_t e = k + std::uint64_t{File.BlockAlign} * F.gfSelectedLength;  // one past E
  if (F.gfSmplSelected && Offset > k && Offset < e) return TColumnMark::Selected;
  return TColumnMark::None;
}

// ---- edit view mouse -------------------------------------------------------------------

void TWaveDisplayModel::EditPressBegin(int X, int Y) {
  // A press starts a new selection and drops the old one.
  F.gfSelecting = true;
  F.gfLastMouseDn = {X, Y};
  F.gfMouseDnMove = {X, Y};
  F.gfSmplSelected = false;
  F.gfSelectedLength = 0;
}

namespace {
// Frame under edit-view column X of frame FrameNumber, at most the last frame.
Cardinal ModelEditFrameAt(const TWaveDisplayModel& M, int X, int Width) {
  const std::uint64_t zoom = static_cast<std::uint64_t>(M.F.gfZoom < 1 ? 1 : M.F.gfZoom);
  const std::uint64_t fn = static_cast<std::uint64_t>(M.F.gfFrameNumber < 1 ? 1 : M.F.gfFrameNumber);
  const std::uint64_t w = static_cast<std::uint64_t>(Width < 0 ? 0 : Width);
  // Frame = zoom * (X + Width * (frame number - 1)) + 1: zoom 10, width 800, frame number 2 and X
  // 5 give 8051, then capped at the last frame.
  const std::uint64_t f = zoom * (static_cast<std::uint64_t>(X < 0 ? 0 : X) + w * (fn - 1)) + 1;
  return ModelCap(std::max<std::uint64_t>(1, std::min<std::uint64_t>(f, M.File.Frames())));
}
}  // namespace

void TWaveDisplayModel::EditPressCursor(int X, int Width) {
  // A press beyond the box counts as its right edge.
  SetCursor(ModelEditFrameAt(*this, std::min(X, Width), Width));
}

TRubberLine TWaveDisplayModel::EditMove(int X, int Y) {
  TRubberLine r;
  // A rubber line is drawn only while selecting and away from the press column.
  if (FileOpen && F.gfSelecting && X != F.gfLastMouseDn.x) {
    const int lim = std::max(F.gfEditWidth - 1, 0);
    // The previous line was drawn where its position was clamped; erase it there.
    r = {true, ModelClamp(F.gfMouseDnMove.x, 0, lim), ModelClamp(X, 0, lim)};
  }
  F.gfMouseDnMove = {X, Y};
  return r;
}

TReleaseResult TWaveDisplayModel::EditRelease(bool Ctrl, int X, int Width, bool LastFrame) {
  TReleaseResult r;
  if (!FileOpen || File.BlockAlign == 0) return r;
  const Cardinal frames = File.Frames();
  const std::uint64_t ba = File.BlockAlign;
  const std::uint64_t zoom = static_cast<std::uint64_t>(F.gfZoom < 1 ? 1 : F.gfZoom);
  const int x0 = F.gfLastMouseDn.x;
  const Cardinal room =
      frames >= F.gfCursorPos ? frames - F.gfCursorPos + 1 : 0;  // frames from the cursor on
  std::uint64_t length = 1;
  // Taken before any branch; SetCursor in a branch updates it again.
  F.gfFrom = CursorOffset();
  if (Ctrl) {
    const Cardinal f = ModelEditFrameAt(*this, std::min(X, F.gfEditWidth), Width);
    Cardinal end = f;
    // Ctrl-clicking before the cursor swaps the ends: the clicked frame becomes the cursor and the
    // old cursor the inclusive end.
    if (f < F.gfCursorPos) {
      end = F.gfCursorPos;
      SetCursor(f);
    }
    length = std::uint64_t{end} - F.gfCursorPos + 1;
    F.gfTo = ModelCap(File.HdrSize + std::uint64_t{end} * ba);
    // Warns when the byte span and the frame count disagree, for example after gfTo was capped at
    // 32 bits.
    if ((std::uint64_t{F.gfTo} - F.gfFrom) / ba != length) r.EndPointWarning = true;
    if (length > 1) {
      F.gfSmplSelected = true;
      r.SavSelAS = TSavSel::Enable;
    }
  } else if (X < x0) {
    // Dragging left selects columns * zoom + 1 frames ending at the cursor: press 50, release 40,
    // zoom 10 gives 101; from cursor 500 the cursor moves to 400.
    length = static_cast<std::uint64_t>(x0 - std::max(X, 0)) * zoom + 1;
    length = std::min<std::uint64_t>(length, F.gfCursorPos);  // never before the first frame
    SetCursor(static_cast<Cardinal>(F.gfCursorPos - length + 1));
    F.gfTo = ModelCap(F.gfFrom + length * ba);
    F.gfSmplSelected = true;
    r.SavSelAS = TSavSel::Enable;
  } else if (X == x0) {
    // A release on the press column selects nothing.
    F.gfSmplSelected = false;
    r.SavSelAS = TSavSel::Disable;
  } else {
    if (X < F.gfEditWidth) {
      // Dragging right: press 40, release 50, zoom 10 selects 110 frames from the cursor.
      length = static_cast<std::uint64_t>(X - x0 + 1) * zoom;
    } else if (LastFrame) {
      // Past the right edge of the last frame: to the end of the data.
      length = (File.DataEnd() - F.gfFrom) / ba;
    } else {
      // Past the right edge of any other frame the selection runs to the edge.
      length = static_cast<std::uint64_t>(std::max(F.gfEditWidth - x0, 1)) * zoom;
    }
    // The selection is always limited to the frames left in the file.
    length = std::min<std::uint64_t>(length, room);
    F.gfTo = ModelCap(F.gfFrom + length * ba);
    F.gfSmplSelected = true;
    r.SavSelAS = TSavSel::Enable;
  }
  F.gfSelectedLength = ModelCap(length);
  // The end position is one past the selection's last frame.
  F.gfSelectedEndPos = ModelCap(std::uint64_t{F.gfCursorPos} + length);
  F.gfSelecting = false;
  r.Done = true;
  return r;
}

// ---- overview mouse --------------------------------------------------------------------

void TWaveDisplayModel::OverviewPress(int X, int Y, int BoxWidth) {
  if (!FileOpen || !F.gfImageArrayValid) return;  // no overview: clicks do nothing
  const int x = ModelClamp(X, 0, std::max(BoxWidth, 0));
  const std::uint64_t g = OverviewFramesPerColumn(File, BoxWidth);
  // Column X maps to frame X * g + 1, capped at the last frame.
  SetCursor(ModelCap(std::min<std::uint64_t>(std::uint64_t(x) * g + 1, File.Frames())));
  F.gfSelecting = true;
  F.gfLastMouseDn = {x, Y};
  F.gfMouseDnMove = {x, Y};
  F.gfSmplSelected = false;
  F.gfSelectedLength = 0;
}

TRubberLine TWaveDisplayModel::OverviewMove(int X, int Y, int BoxWidth) {
  TRubberLine r;
  if (FileOpen && F.gfSelecting && F.gfImageArrayValid && X != F.gfLastMouseDn.x) {
    const int lim = std::max(BoxWidth - 1, 0);
    r = {true, ModelClamp(F.gfMouseDnMove.x, 0, lim), ModelClamp(X, 0, lim)};
  }
  F.gfMouseDnMove = {X, Y};
  return r;
}

TReleaseResult TWaveDisplayModel::OverviewRelease(int X, int BoxWidth) {
  TReleaseResult r;
  if (!FileOpen || !F.gfImageArrayValid || !F.gfSelecting || File.BlockAlign == 0) return r;
  const std::uint64_t g = OverviewFramesPerColumn(File, BoxWidth);
  const std::uint64_t ba = File.BlockAlign;
  const int x0 = F.gfLastMouseDn.x;
  const Cardinal frames = File.Frames();
  const Cardinal room = frames >= F.gfCursorPos ? frames - F.gfCursorPos + 1 : 0;
  std::uint64_t length = 1;
  F.gfFrom = CursorOffset();
  if (X < x0) {
    // Dragging left selects g frames per column before the cursor, at most cursor - 1: g 100,
    // press 30, release 20 gives 1000, and cursor 5001 moves to 4001. gfTo is the old cursor's
    // offset, so that frame is left out.
    length = g * static_cast<std::uint64_t>(x0 - std::max(X, 0));
    length = std::min<std::uint64_t>(length, F.gfCursorPos - 1);
    const Cardinal old = F.gfCursorPos;
    SetCursor(static_cast<Cardinal>(old - length));
    F.gfTo = ModelCap(File.OffsetOf(old));
    F.gfSmplSelected = true;
    r.SavSelAS = TSavSel::Enable;
  } else if (X == x0) {
    // A release in place gives an empty byte span.
    F.gfTo = F.gfFrom;
    F.gfSmplSelected = false;
    r.SavSelAS = TSavSel::Disable;
  } else {
    if (X < BoxWidth) {
      // Inside the box g frames per column, limited to the frames left; past the box the selection
      // runs to the data end.
      length = std::min<std::uint64_t>(g * static_cast<std::uint64_t>(X - x0), room);
      F.gfTo = ModelCap(F.gfFrom + length * ba);
    } else {
      F.gfTo = ModelCap(File.DataEnd());
      length = (std::uint64_t{F.gfTo} - F.gfFrom) / ba;
    }
    F.gfSmplSelected = true;
    r.SavSelAS = TSavSel::Enable;
  }
  F.gfSelectedLength = ModelCap(length);
  F.gfSelectedEndPos = ModelCap(std::uint64_t{F.gfCursorPos} + length);
  F.gfSelecting = false;
  r.Done = true;
  return r;
}

int TWaveDisplayModel::OverviewCursorColumn(int BoxWidth) const {
  const std::uint64_t g = std::max<std::uint64_t>(1, OverviewFramesPerColumn(File, BoxWidth));
  // Column of the cursor, (cursor - 1) / g: with g 100, cursor 4001 is column 40; kept inside the
  // box.
  const std::uint64_t c = (std::uint64_t{F.gfCursorPos ? F.gfCursorPos - 1 : 0}) / g;
  return static_cast<int>(std::min<std::uint64_t>(c, static_cast<std::uint64_t>(std::max(BoxWidth - 1, 0))));
}

int TWaveDisplayModel::OverviewEndColumn(int BoxWidth) const {
  const std::uint64_t g = std::max<std::uint64_t>(1, OverviewFramesPerColumn(File, BoxWidth));
  // Column of the selection's end, also kept inside the box.
  const std::uint64_t c = (std::uint64_t{F.gfCursorPos ? F.gfCursorPos - 1 : 0} + F.gfSelectedLength) / g;
  return static_cast<int>(std::min<std::uint64_t>(c, static_cast<std::uint64_t>(std::max(BoxWidth - 1, 0))));
}

// ---- navigation ------------------------------------------------------------------------

Integer TWaveDisplayModel::CursorFrameNumber(int Width) const {
  const std::uint64_t per = static_cast<std::uint64_t>(std::max(Width, 1)) *
                            static_cast<std::uint64_t>(F.gfZoom < 1 ? 1 : F.gfZoom);
  // Edit frame holding the cursor: (cursor - 1) / (width * zoom) + 1, so width 800, zoom 10 and
  // cursor 8051 give frame 2.
  const std::uint64_t n = std::uint64_t{F.gfCursorPos ? F.gfCursorPos - 1 : 0} / per + 1;
  return static_cast<Integer>(std::min<std::uint64_t>(n, INT_MAX));
}

Integer TWaveDisplayModel::WholeFileZoom(std::uint64_t StreamSize, int Width) const {
  if (File.BlockAlign == 0 || Width < 1) return 1;
  // Zoom fitting the whole stream, header included, into Width columns; at least 1.
  const std::uint64_t z = StreamSize / File.BlockAlign / static_cast<std::uint64_t>(Width);
  return static_cast<Integer>(std::clamp<std::uint64_t>(z, 1, INT_MAX));
}

Integer TWaveDisplayModel::ScrollPosForZoom(Integer OldPos, Integer NewZoom) {
  // The old position divided by the new zoom, at least 1: 50 at zoom 10 gives 5.
  const Integer p = OldPos / (NewZoom < 1 ? 1 : NewZoom);
  return p < 1 ? 1 : p;
}

// ---- fields ----------------------------------------------------------------------------

TFieldError TWaveDisplayModel::ParseZoom(const String& Text, Integer& Zoom) const {
  std::int64_t v = 0;
  if (!ModelWholeNumber(Text, v)) return TFieldError::NumericInputRequired;
  // Any whole number is accepted and clamped to 1 or above.
  Zoom = static_cast<Integer>(std::clamp<std::int64_t>(v, 1, INT_MAX));
  return TFieldError::None;
}

TFieldError TWaveDisplayModel::ParseCursor(const String& Text, bool OnExit, Cardinal& Frame) const {
  std::int64_t v = 0;
  if (!ModelWholeNumber(Text, v))
    return OnExit ? TFieldError::CursorPosNumericInputRequired : TFieldError::NumericInputRequired;
  // 0 reads as frame 1; negatives and numbers past the last frame are refused, and OnExit chooses
  // which error text is shown.
  if (v == 0) v = 1;
  if (v < 0 || v > File.Frames()) return TFieldError::PositionOutOfRange;
  Frame = static_cast<Cardinal>(v);
  return TFieldError::None;
}

TFieldError TWaveDisplayModel::ApplyLength(const String& Text) {
  std::int64_t v = 0;
  if (!ModelWholeNumber(Text, v)) return TFieldError::NumericInputRequired;
  // Refused when the selection's last frame, cursor + length - 1, would lie past the file.
  if (v < 0 || std::uint64_t{F.gfCursorPos} + static_cast<std::uint64_t>(v) - 1 > File.Frames())
    return TFieldError::LengthOutOfRange;
  F.gfSelectedLength = static_cast<Cardinal>(v);
  // Lengths 0 and 1 are stored but select nothing.
  if (v < 2) {
    F.gfSmplSelected = false;
  } else {
    F.gfSmplSelected = true;
    F.gfFrom = CursorOffset();
    // Here gfTo is the span's last byte: From 100, BlockAlign 4 and length 3 give 111.
    F.gfTo = ModelCap(std::uint64_t{F.gfFrom} + std::uint64_t{File.BlockAlign} * F.gfSelectedLength - 1);
  }
  return TFieldError::None;
}

TFieldError TWaveDisplayModel::CursorSpin(const String& FieldText, bool Up, Cardinal& Frame) const {
  std::int64_t v = 0;
  if (!ModelWholeNumber(FieldText, v)) return TFieldError::CursorPosNumericInputRequired;
  const std::int64_t frames = File.Frames();
  // Steps one frame within 1..frames.
  if (Up && v < frames) ++v;
  if (!Up && v > 1) --v;
  // A number typed but never applied may lie outside the file; the spinner never goes there.
  Frame = static_cast<Cardinal>(std::clamp<std::int64_t>(v, 1, std::max<std::int64_t>(frames, 1)));
  return TFieldError::None;
}

TFieldError TWaveDisplayModel::SizeSpin(const String& FieldText, bool Up, String& NewText) const {
  std::int64_t v = 0;
  if (!ModelWholeNumber(FieldText, v)) return TFieldError::NumericInputRequired;
  // Grows only while the last selected frame stays inside the file, and never shrinks below 0.
  if (Up && std::int64_t{F.gfCursorPos} + v - 1 < std::int64_t{File.Frames()}) ++v;
  if (!Up && v > 0) --v;
  NewText = IntToStr(static_cast<Int64>(v));
  return TFieldError::None;
}

TFieldError TWaveDisplayModel::ZoomSpin(const String& FieldText, bool Up, String& NewText) const {
  std::int64_t v = 0;
  if (!ModelWholeNumber(FieldText, v)) return TFieldError::NumericInputRequired;
  // Steps within 1..kMaxZoom.
  if (Up && v < kMaxZoom) ++v;
  if (!Up && v > 1) --v;
  NewText = IntToStr(static_cast<Int64>(v));
  return TFieldError::None;
}

int RecentreSpinner(TSpinner Which, int Position) {
  // Keeps the spinner away from its limits: above 32600 it goes back to 2, and the cursor spinner
  // below 2 or the size spinner at or below 0 jumps to 32600.
  if (Position > 32600) return 2;
  if (Which == TSpinner::Cursor && Position < 2) return 32600;
  if (Which == TSpinner::Size && Position <= 0) return 32600;
  return Position;
}
