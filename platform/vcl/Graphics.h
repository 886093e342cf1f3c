// Colours, fonts, pens, brushes, canvases and bitmaps of the class library.
// A canvas draws into a backing image with the class library's pixel rules:
// LineTo leaves out its end point, pen modes combine per pixel (pmXor twice
// restores the image), right and bottom edges of rectangles are exclusive.
// No toolkit type appears here; the Qt side lives in internal/QtGraphics.h.
#pragma once
#include <memory>
#include <vector>

#include "SysTypes.h"
#include "VclTypes.h"

// ---- colours: the class library's BGR layout, 0x00BBGGRR ----
using TColor = Integer;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours are fixed values here (a desktop theme never changes what a
// unit drew), so every TColor is a plain BGR value.
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clBtnShadow = 0xA0A0A0;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clBtnText = 0x000000;
constexpr TColor cl3DDkShadow = 0x696969;
constexpr TColor cl3DLight = 0xE3E3E3;
constexpr TColor clWindow = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clWindowFrame = 0x646464;
constexpr TColor clHighlight = 0xFF9933;
constexpr TColor clHighlightText = 0xFFFFFF;
constexpr TColor clGrayText = 0x6D6D6D;
constexpr TColor clMenu = 0xF0F0F0;
constexpr TColor clMenuText = 0x000000;
constexpr TColor clScrollBar = 0xC8C8C8;
constexpr TColor clBackground = 0x000000;
constexpr TColor clActiveCaption = 0xD1B499;
constexpr TColor clInactiveCaption = 0xDBCDBF;
constexpr TColor clCaptionText = 0x000000;
constexpr TColor clInactiveCaptionText = 0x000000;
constexpr TColor clActiveBorder = 0xB4B4B4;
constexpr TColor clInactiveBorder = 0xFCF7F4;
constexpr TColor clAppWorkSpace = 0xABABAB;
constexpr TColor clInfoBk = 0xE1FFFF;
constexpr TColor clInfoText = 0x000000;

// The BGR value a colour is drawn with (clNone and clDefault draw as black).
TColor ColorToRGB(TColor Color);
// Red, green and blue parts of a colour, and a colour made of them.
constexpr Byte GetRValue(TColor c) { return static_cast<Byte>(c & 0xFF); }
constexpr Byte GetGValue(TColor c) { return static_cast<Byte>((c >> 8) & 0xFF); }
constexpr Byte GetBValue(TColor c) { return static_cast<Byte>((c >> 16) & 0xFF); }
constexpr TColor ColorFromRGB(int r, int g, int b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// ---- geometry ----
struct TPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

// Right and Bottom are exclusive, as everywhere in the class library.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  bool Contains(TPoint p) const { return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

inline TPoint Point(int x, int y) { return TPoint{x, y}; }
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TRect Bounds(int Left, int Top, int Width, int Height) {
  return TRect{Left, Top, Left + Width, Top + Height};
}

KV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// ---- graphic objects: each fires OnChange after a property changes ----
class TGraphicsObject : public TObject {
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

using TFontStyles = TEnumSet<TFontStyle>;

enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TFont : public TGraphicsObject {
 public:
  TFont();
  const String& Name() const { return FName; }
  void SetName(const String& v);
  // Size in points; Height in pixels (negative: character height without the
  // internal leading), related through PixelsPerInch as in the class library.
  int Size() const { return FSize; }
  void SetSize(int v);
  int Height() const;
  void SetHeight(int v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch v);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int v);
  void Assign(const TFont& Source);

 private:
  String FName;
  int FSize = 8;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontPitch FPitch = fpDefault;
  int FPixelsPerInch = 96;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// The sixteen binary raster operations of the class library, by name.
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};

class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode v);
  void Assign(const TPen& Source);

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v);
  void Assign(const TBrush& Source);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

class TBitmap;

// Draws into the backing image its owner (a bitmap, paint box, image or
// custom control) attaches. Without an image every call draws nothing and
// Pixels reads -1, the class library's invalid colour.
class TCanvas : public TObject {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  TFont* Font() const { return FFont.get(); }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { FPenPos = p; }
  void MoveTo(int x, int y) { FPenPos = TPoint{x, y}; }
  // Line from the pen position to (x, y) without the end point; the pen moves there.
  void LineTo(int x, int y);
  // Joined lines through the points (count of points, not the last index);
  // the last point is left out, the pen position is unchanged.
  void Polyline(const TPoint* Points, int Count);
  void Polyline(const std::vector<TPoint>& Points) {
    Polyline(Points.data(), static_cast<int>(Points.size()));
  }
  // Closed outline in the pen, interior in the brush.
  void Polygon(const TPoint* Points, int Count);
  void Polygon(const std::vector<TPoint>& Points) { Polygon(Points.data(), static_cast<int>(Points.size())); }

  // Shapes cover x1..x2-1 by y1..y2-1: pen outline, brush interior, both in the pen
  // mode, each pixel once. A rectangle's wide outline lies inside the box; without a pen
  // (psClear) its fill stops one pixel short on the right and bottom, as in the class library.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Brush only, always copied (the pen mode does not apply), right/bottom exclusive.
  void FillRect(const TRect& r);
  // One-pixel frame in the brush colour.
  void FrameRect(const TRect& r);

  // -1 outside the image.
  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor c);

  // Text with its top-left at (x, y); a solid brush fills behind it. The pen moves to
  // (x + TextWidth, y).
  void TextOut(int x, int y, const String& Text);
  // As TextOut, clipped to r, whose whole area a solid brush fills first.
  void TextRect(const TRect& r, int x, int y, const String& Text);
  int TextWidth(const String& Text) const;
  int TextHeight(const String& Text) const;
  TSize TextExtent(const String& Text) const;

  void Draw(int x, int y, const TBitmap* Graphic);
  void StretchDraw(const TRect& r, const TBitmap* Graphic);
  void CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SourceRect);

  // The whole drawing surface.
  TRect ClipRect() const;

  // Fired after each drawing call, so the owner can show the change.
  TNotifyEvent OnChange;

  struct Impl;
  Impl* Internal() const { return FImpl.get(); }

 private:
  void Changed();
  std::unique_ptr<Impl> FImpl;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TPoint FPenPos;
};

// An off-screen picture with its own canvas. New areas are white.
class TBitmap : public TObject {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  void SetWidth(int v);
  void SetHeight(int v);
  void SetSize(int w, int h);
  bool Empty() const { return Width() == 0 || Height() == 0; }
  TCanvas* Canvas() const { return FCanvas.get(); }
  void Assign(const TBitmap* Source);
  // Any format the toolkit reads (BMP, JPEG, PNG); throws EFOpenError for a missing
  // file and EInvalidGraphic for one that holds no picture.
  void LoadFromFile(const String& FileName);
  // BMP, or the format the file extension names; throws EInvalidGraphic.
  void SaveToFile(const String& FileName) const;
  // When set, Draw leaves out the pixels of TransparentColor (default: the
  // bottom-left pixel, as the class library has it).
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { FTransparent = v; }
  TColor TransparentColor() const;
  void SetTransparentColor(TColor v) { FTransparentColor = v; }

  struct Impl;
  Impl* Internal() const { return FImpl.get(); }

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::unique_ptr<Impl> FImpl;
  std::unique_ptr<TCanvas> FCanvas;
  bool FTransparent = false;
  TColor FTransparentColor = clDefault;
};

// The picture of a TImage: holds one bitmap.
class TPicture : public TObject {
 public:
  TPicture();
  ~TPicture() override;
  TBitmap* Bitmap() const { return FBitmap.get(); }
  int Width() const { return FBitmap->Width(); }
  int Height() const { return FBitmap->Height(); }
  void LoadFromFile(const String& FileName);
  void Assign(const TBitmap* Source);
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TBitmap> FBitmap;
};
