// The arithmetic of the two waveform views, without widgets: the vertical scale, the
// column and frame mapping of the edit view at every zoom, the overview image, the mouse
// selections of both views, the scroll bar range, "Cursor Frame" and "Whole File", and the
// validation of the zoom, cursor and size fields and their spinners. The main window holds its
// display fields as a TDisplayFields record; a TWaveDisplayModel made over that record (by
// reference) and the open file's header answers each handler, which draws what it answers, so
// the geometry and selection rules are tested without pixels.
//
// Rules kept beyond the plain formulas: the edit view never reads past the last whole column
// of the data (a zoom larger than the file draws nothing), a drag past the right edge selects
// to the end of the data, and gfFrom follows every cursor change.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "SysTypes.h"
#include "WaveHeader.h"

constexpr int kImageArrayLen = 1280;   // the overview image's entries
constexpr int kImageLastEntry = 1278;  // the entry index stops rising here
constexpr int kMaxZoom = 99999;        // the zoom field holds 5 digits

// What the display needs of the open file's header.
struct TDisplayFile {
  Cardinal HdrSize = 0;
  Word BlockAlign = 0;
  Word NumChannels = 0;
  Cardinal DataSize = 0;
  TReadType ReadType = M8;

  static TDisplayFile From(const TWavFileHdr& Hdr);
  Cardinal Frames() const { return BlockAlign ? DataSize / BlockAlign : 0; }
  // Bits of one sample of the layout (8, 16 or 24).
  int SampleBits() const;
  // First byte after the data.
  std::uint64_t DataEnd() const { return std::uint64_t{HdrSize} + DataSize; }
  // Byte offset of a 1-based frame.
  std::uint64_t OffsetOf(Cardinal Frame) const {
    return std::uint64_t{HdrSize} + std::uint64_t{Frame ? Frame - 1 : 0} * BlockAlign;
  }
};

// ---- vertical scale (both views) -------------------------------------------------------
// D := F div H + 1 when H < F, else 1 (F: 256, 65,536 or 16,777,216 by sample bits).
Integer ScaleDivisor(int Bits, int Height);
// y of the zero line: 127, 32,767 or 8,388,607 div D.
Integer ZeroLineY(int Bits, Integer D);
// y of a sample: 8 bits take the stored byte v, (255 - v) div D; 16 and 24 bits the signed
// value s, (T - s) div D with T the largest value.
Integer SampleY(int Bits, Integer Sample, Integer D);
// The value the labels show: v - 128 for 8 bits, the sample itself otherwise.
Integer DisplayValue(int Bits, Integer Sample);
// Sample of channel Chan of one frame: the stored byte for 8 bits, the signed value for 16
// and 24 bits. A channel outside the frame reads as silence.
Integer FrameSample(const Byte* Frame, Word BlockAlign, int Bits, int Chan);

// ---- edit view -------------------------------------------------------------------------
struct TEditFrameLayout {
  int Width = 0;                  // W: the paint box width
  int Position = 1;               // P: the scroll bar position painted
  int Half = 0;                   // h: half the paint box height
  Integer Divisor = 1;            // D for h
  Integer ZeroY = 0;              // Z; the bottom trace's zero line is h + Z
  Cardinal ZoomAlign = 0;         // bytes per column
  std::uint64_t Columns = 0;      // C: columns of the whole file
  std::uint64_t FrameCount = 1;   // M: edit frames (at least 1)
  int Drawn = 0;                  // columns drawn (gfEditWidth)
  std::uint64_t StartOffset = 0;  // stream offset of column 0's frame
  bool ShortLast = false;         // a short last frame is shown
  std::uint64_t ColumnOffset(int X) const { return StartOffset + std::uint64_t(X) * ZoomAlign; }
};

TEditFrameLayout LayoutEditFrame(const TDisplayFile& File, Integer Zoom, int Width, int Height, int Position);

// y (without the bottom trace's h) and stored sample of channel Chan for every drawn column,
// read straight from the working stream's bytes (one frame per column).
struct TTrace {
  std::vector<Integer> Y;
  std::vector<Integer> Sample;
};
void ReadTrace(const Byte* Stream, std::uint64_t StreamSize, const TDisplayFile& File,
               const TEditFrameLayout& L, int Chan, TTrace& Out);

enum class TColumnMark { None, Cursor, Selected };

// Scroll bar maximum: ceil(C / W) at the zoom, never below 1.
Integer ScrollbarMaxFor(const TDisplayFile& File, Integer Zoom, int Width);

// ---- overview --------------------------------------------------------------------------
// G: frames per overview column.
Cardinal OverviewFramesPerColumn(const TDisplayFile& File, int BoxWidth);
// Fills Image (cleared first) from the working stream; false (image all 0) when the file is
// too short for an overview (G < 2).
bool ComputeWaveImage(const Byte* Stream, std::uint64_t StreamSize, const TDisplayFile& File, int BoxWidth,
                      int BoxHeight, std::array<Integer, kImageArrayLen>& Image);

// ---- fields ----------------------------------------------------------------------------
enum class TFieldError {
  None,
  NumericInputRequired,
  CursorPosNumericInputRequired,
  PositionOutOfRange,
  LengthOutOfRange
};
const char* FieldErrorText(TFieldError E);

// How the zoom and size fields treat a typed key.
enum class TFieldKey { Type, Apply, Reject };
TFieldKey NumericFieldKey(char Key);

// Mouse button and keys of the handlers, without the toolkit's types.
enum class TDispButton { Left, Right, Middle };

// What a mouse release asks the form to do besides repainting.
enum class TSavSel { Unchanged, Enable, Disable };
struct TReleaseResult {
  bool Done = false;  // a selection was fixed (the form repaints and shows the length)
  TSavSel SavSelAS = TSavSel::Unchanged;
  bool EndPointWarning = false;  // "Possible End Point Calculation Error!!"
};

// The rubber line of a drag: erase at EraseX, draw at DrawX (XOR lines).
struct TRubberLine {
  bool Draw = false;
  int EraseX = 0;
  int DrawX = 0;
};

struct TMousePos {
  int x = 0;
  int y = 0;
};

// The display state of the main window, under its field names: a plain record the window
// holds and the model changes in place.
struct TDisplayFields {
  Integer gfZoom = 1;
  Cardinal gfZoomAlign = 0;
  Integer gfEditWidth = 0;
  Integer gfFrameNumber = 1;
  Cardinal gfCursorPos = 1;
  Cardinal gfSelectedLength = 0;
  Cardinal gfSelectedEndPos = 0;
  bool gfSmplSelected = false;
  Cardinal gfFrom = 0;
  Cardinal gfTo = 0;
  bool gfSelecting = false;
  TMousePos gfLastMouseDn;
  TMousePos gfMouseDnMove;
  bool gfClickSkip = false;
  Integer gfDispLeftVal = 0;
  Integer gfDispRightVal = 0;
  std::array<Integer, kImageArrayLen> ImageArray{};
  bool gfImageArrayValid = false;
};

// The rules over a TDisplayFields record (taken by reference: every change lands in the
// owner's fields) and the open file. Made per use; it keeps nothing of its own between uses.
class TWaveDisplayModel {
 public:
  TWaveDisplayModel(TDisplayFields& Fields, const TDisplayFile& OpenFile, bool IsOpen)
      : F(Fields), FileOpen(IsOpen), File(OpenFile) {}

  TDisplayFields& F;
  bool FileOpen = false;
  TDisplayFile File;

  // Moves the cursor; gfFrom follows.
  void SetCursor(Cardinal Frame);
  Cardinal CursorOffset() const { return static_cast<Cardinal>(File.OffsetOf(F.gfCursorPos)); }

  // Cursor and selection marks of the edit view's column whose frame starts at Offset.
  TColumnMark MarkAt(std::uint64_t Offset) const;

  // -- edit view mouse (W: paint box width; LastFrame: scroll position = maximum) --
  // Press, left or middle button without Ctrl, with a file open: starts a selection. The
  // form repaints the edit view after this and then calls EditPressCursor.
  void EditPressBegin(int X, int Y);
  void EditPressCursor(int X, int Width);
  TRubberLine EditMove(int X, int Y);
  TReleaseResult EditRelease(bool Ctrl, int X, int Width, bool LastFrame);

  // -- overview mouse --
  void OverviewPress(int X, int Y, int BoxWidth);
  TRubberLine OverviewMove(int X, int Y, int BoxWidth);
  TReleaseResult OverviewRelease(int X, int BoxWidth);
  // Overview columns of the cursor (c0) and the selection's end (c1), at most BoxWidth - 1.
  int OverviewCursorColumn(int BoxWidth) const;
  int OverviewEndColumn(int BoxWidth) const;

  // -- navigation --
  Integer ScrollbarMax(int Width) const { return ScrollbarMaxFor(File, F.gfZoom, Width); }
  // The edit frame that holds the cursor.
  Integer CursorFrameNumber(int Width) const;
  // "Whole File": (stream size div BlockAlign) div W, at least 1.
  Integer WholeFileZoom(std::uint64_t StreamSize, int Width) const;
  // Scroll position after a new zoom: old position div new zoom, at least 1.
  static Integer ScrollPosForZoom(Integer OldPos, Integer NewZoom);

  // -- fields: the text to parse; on an error the form beeps, shows it and restores --
  // Zoom (Enter, Backspace or leaving): the new zoom in Zoom.
  TFieldError ParseZoom(const String& Text, Integer& Zoom) const;
  // Cursor (Enter or leaving): the new cursor in Frame (not yet applied).
  TFieldError ParseCursor(const String& Text, bool OnExit, Cardinal& Frame) const;
  // Length (Enter, Backspace or leaving): applies it when valid.
  TFieldError ApplyLength(const String& Text);

  // -- spinners: Up is the up arrow; the result is the value to apply --
  TFieldError CursorSpin(const String& FieldText, bool Up, Cardinal& Frame) const;
  TFieldError SizeSpin(const String& FieldText, bool Up, String& NewText) const;
  TFieldError ZoomSpin(const String& FieldText, bool Up, String& NewText) const;
};

// The spinners' own positions carry no meaning but must stay inside their ranges (1 to
// 32,766; 0 to 32,766 for the size spinner): past 32,600 they go back to 2, the cursor
// spinner below 2 and the size spinner at 0 or below go to 32,600; the zoom spinner is
// re-centred only at the top. Our up-down reports every click with its own direction, so the
// click after such a move needs no reversal (gfClickSkip stays False).
enum class TSpinner { Cursor, Size, Zoom };
int RecentreSpinner(TSpinner Which, int Position);
