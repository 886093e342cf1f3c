// Canvas pixel rules: colours in BGR, lines without their end point, pen modes per
// pixel, fills with exclusive right/bottom edges, shapes inside their bounding box.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "internal/QtGraphics.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// A black bitmap of the given size.
std::unique_ptr<TBitmap> BlackBitmap(int w, int h) {
  // The bitmap is filled through the canvas brush, so every test starts with each pixel at clBlack
  // and PixelsNot(…, clBlack) lists exactly what later drawing changed.
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(clBlack);
  // The right and bottom edges are exclusive, so Rect(0, 0, w, h) covers exactly the w×h pixels of
  // the bitmap.
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// Returns each pixel whose colour differs from background as an (x, y) pair. std::set keeps the
// pairs ordered, so comparing with an expected set does not depend on drawing order.
PixelSet PixelsNot(const TCanvas& c, TColor background) {
  PixelSet s;
  // The scan runs from 0 up to ClipRect's Right and Bottom and ignores its Left and Top.
  const TRect r = c.ClipRect();
  for (int y = 0; y < r.Bottom; ++y)
    for (int x = 0; x < r.Right; ++x)
      if (c.Pixels(x, y) != background) s.insert({x, y});
  return s;
}

// A bitmap filled with a fixed pseudo-random pattern, so mode tests see varied pixels.
std::unique_ptr<TBitmap> NoiseBitmap(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  // The seed is fixed, so each call yields the same pattern and a test's before and after images
  // come from the same start.
  unsigned v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps modulo 2^32. The low 8 bits are dropped and the next 24 become
      // the colour, so each value lies in 0..0xFFFFFF.
      v = v * 1103515245u + 12345u;
      b->Canvas()->SetPixels(x, y, static_cast<TColor>((v >> 8) & 0xFFFFFF));
    }
  return b;
}

}  // namespace

// Each constant fills a 4×4 bitmap. It must reach the Qt image as the RGB triple in qRgb's
// red-first order, and must read back unchanged through Pixels.
TEST(GraphicsColour, ConstantsAreBgrAndReachTheImageAsRgb) {
  struct Case {
    TColor c;
    QRgb rgb;
  };
  const Case cases[] = {
      {clRed, qRgb(255, 0, 0)},      {clLime, qRgb(0, 255, 0)},     {clBlue, qRgb(0, 0, 255)},
      {clYellow, qRgb(255, 255, 0)}, {clAqua, qRgb(0, 255, 255)},   {clFuchsia, qRgb(255, 0, 255)},
      {clTeal, qRgb(0, 128, 128)},   {clNavy, qRgb(0, 0, 128)},     {clMaroon, qRgb(128, 0, 0)},
      {clOlive, qRgb(128, 128, 0)},  {clWhite, qRgb(255, 255, 255)}};
  auto b = BlackBitmap(4, 4);
  for (const Case& k : cases) {
    b->Canvas()->Brush()->SetColor(k.c);
    b->Canvas()->FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(vclqt::BitmapImage(*b).pixel(2, 2), k.rgb) << std::hex << k.c;
    EXPECT_EQ(b->Canvas()->Pixels(2, 2), k.c);
  }
  // ColorFromRGB puts red in the low byte and blue in bits 16..23: (0x12, 0x34, 0x56) packs to
  // 0x563412.
  EXPECT_EQ(GetRValue(ColorFromRGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(ColorFromRGB(1, 2, 3)), 3);
  EXPECT_EQ(ColorFromRGB(0x12, 0x34, 0x56), 0x563412);
}

// Reads outside the image return -1 instead of a colour. Writes outside change nothing, so only
// the in-range write at (2,1) shows up.
TEST(GraphicsCanvas, PixelsOutsideTheImageReadInvalidAndIgnoreWrites) {
  auto b = BlackBitmap(3, 3);
  EXPECT_EQ(b->Canvas()->Pixels(-1, 0), -1);
  EXPECT_EQ(b->Canvas()->Pixels(3, 0), -1);
  b->Canvas()->SetPixels(5, 5, clWhite);
  b->Canvas()->SetPixels(2, 1, clWhite);
  EXPECT_EQ(PixelsNot(*b->Canvas(), clBlack), (PixelSet{{2, 1}}));
  // A canvas with no bitmap reads -1, and LineTo still moves the pen even though no pixel exists
  // to draw.
  TCanvas detached;
  EXPECT_EQ(detached.Pixels(0, 0), -1);
  detached.LineTo(5, 5);  // draws nowhere, must not fail
  EXPECT_EQ(detached.PenPos(), Point(5, 5));
}

// Hand-worked pixels: steps along the longer axis, the other rounded to nearest, ties
// toward the start; the end point never drawn.
TEST(GraphicsCanvas, LineToSetsExactPixelsWithoutTheEndPoint) {
  struct Case {
    TPoint from, to;
    PixelSet pixels;
  };
  // Worked case (0,0)->(4,2): x steps 0..3, with the end excluded, and y = x·2/4 gives 0, 0.5, 1,
  // 1.5. The ties round toward the start, giving y 0, 0, 1, 1. Reversed, x runs 4..1 with y 2,
  // 1.5, 1, 0.5, which round to 2, 2, 1, 1. A zero-length line draws nothing, and a one-step line
  // draws only its start.
  const Case cases[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
      {{2, 0}, {2, 4}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {{2, 4}, {2, 0}, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {{3, 3}, {3, 3}, {}},
      {{0, 1}, {1, 1}, {{0, 1}}},
  };
  for (const Case& k : cases) {
    // Each case uses a fresh bitmap, so pixels from one case cannot carry into the next.
    auto b = BlackBitmap(8, 8);
    TCanvas* c = b->Canvas();
    c->Pen()->SetColor(clLime);
    c->MoveTo(k.from.x, k.from.y);
    c->LineTo(k.to.x, k.to.y);
    EXPECT_EQ(PixelsNot(*c, clBlack), k.pixels)
        << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
    // The pen ends on the end point even though that pixel is not drawn.
    EXPECT_EQ(c->PenPos(), k.to);
    for (const auto& p : k.pixels) EXPECT_EQ(c->Pixels(p.first, p.second), clLime);
  }
}

// The endpoints are 4,000,000,000 apart, more than an int can hold. The expected result is still
// exactly the visible row y=5 (all 16 x) and column x=7 (all 8 y).
TEST(GraphicsCanvas, LinesFarOutsideAreClippedToTheVisiblePart) {
  auto b = BlackBitmap(16, 8);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clWhite);
  c->MoveTo(-2000000000, 5);
  c->LineTo(2000000000, 5);
  c->MoveTo(7, 2000000000);
  c->LineTo(7, -2000000000);
  PixelSet expected;
  for (int x = 0; x < 16; ++x) expected.insert({x, 5});
  for (int y = 0; y < 8; ++y) expected.insert({7, y});
  EXPECT_EQ(PixelsNot(*c, clBlack), expected);
}

TEST(GraphicsCanvas, XorModesCombinePerPixelAndRestoreWhenDrawnTwice) {
  for (TPenMode mode : {pmXor, pmNotXor}) {
    auto b = NoiseBitmap(40, 30);
    // copy() takes a deep copy, so drawing on the bitmap afterwards cannot change the reference
    // image.
    const QImage before = vclqt::BitmapImage(*b).copy();
    TCanvas* c = b->Canvas();
    // The original colour under (10,0) is read before drawing, so the first-pass result can be
    // computed from it.
    const TColor under = c->Pixels(10, 0);
    c->Pen()->SetMode(mode);
    c->Pen()->SetColor(clLime);
    for (int pass = 0; pass < 2; ++pass) {
      c->MoveTo(10, 0);
      c->LineTo(10, 30);  // the edit view's rubber line
      c->MoveTo(0, 0);
      c->LineTo(39, 17);
      // The polyline ends at (3,4), one pixel below its start. Because Polyline leaves out its
      // last point, the outline closes without drawing (3,3) a second time.
      const TPoint poly[] = {{3, 3}, {30, 3}, {30, 25}, {3, 25}, {3, 4}};
      c->Polyline(poly, 5);
      // The check runs on the first pass only. (10,0) is reached by the vertical line alone: the
      // diagonal passes x=10 at y=4 and the outline's top is y=3. After the second pass the pixel
      // is back to under.
      if (pass == 0) {
        const TColor expect = mode == pmXor ? (under ^ clLime) : (~(under ^ clLime) & 0xFFFFFF);
        EXPECT_EQ(c->Pixels(10, 0), expect);
      }
    }
    // The whole image must match, including the crossings where the strokes overlap within one
    // pass.
    EXPECT_EQ(vclqt::BitmapImage(*b), before) << mode;
  }
}

TEST(GraphicsCanvas, PenModesFollowTheirTruthTables) {
  // These two values give twelve different results, e.g. pmMerge 0x5F33FF, pmMask 0x0A00CC, pmXor
  // 0x553333, pmMaskPenNot 0x500033 and pmMergeNotPen 0xAFFFCC. A mode that used another's rule
  // would therefore fail.
  const TColor dst = 0x0F33CC, pen = 0x5A00FF;
  struct Case {
    TPenMode m;
    TColor expect;
  };
  const Case cases[] = {{pmBlack, 0},
                        {pmWhite, 0xFFFFFF},
                        {pmNop, dst},
                        {pmNot, ~dst & 0xFFFFFF},
                        {pmCopy, pen},
                        {pmNotCopy, ~pen & 0xFFFFFF},
                        {pmMerge, pen | dst},
                        {pmMask, pen & dst},
                        {pmXor, pen ^ dst},
                        {pmNotXor, ~(pen ^ dst) & 0xFFFFFF},
                        {pmMaskPenNot, pen & ~dst & 0xFFFFFF},
                        {pmMergeNotPen, (~pen | dst) & 0xFFFFFF}};
  for (const Case& k : cases) {
    auto b = BlackBitmap(3, 1);
    TCanvas* c = b->Canvas();
    c->SetPixels(0, 0, dst);
    c->Pen()->SetColor(pen);
    c->Pen()->SetMode(k.m);
    c->MoveTo(0, 0);
    // The end point is excluded, so this line touches only (0,0), where the mode combines pen with
    // dst.
    c->LineTo(1, 0);
    EXPECT_EQ(c->Pixels(0, 0), k.expect) << k.m;
  }
}

TEST(GraphicsCanvas, PolylineDrawsSharedCornersOnceAndLeavesOutTheLastPoint) {
  auto b = BlackBitmap(10, 10);
  TCanvas* c = b->Canvas();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(9, 9);
  // Polyline starts from its first point, not from the pen at (9,9), and leaves the pen there.
  // Under XOR, a corner drawn twice would turn black again, so the lit corner (4,1) shows it was
  // drawn once. The unlit (4,4) shows the last point is left out.
  c->Polyline(std::vector<TPoint>{{1, 1}, {4, 1}, {4, 4}});
  EXPECT_EQ(PixelsNot(*c, clBlack), (PixelSet{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
  EXPECT_EQ(c->PenPos(), Point(9, 9));
}

TEST(GraphicsCanvas, FillRectIsBrushOnlyWithExclusiveEdgesAndIgnoresThePenMode) {
  auto b = BlackBitmap(8, 8);
  TCanvas* c = b->Canvas();
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(clRed);
  // Rect(2,3,5,5) covers x 2..4 and y 3..4, six pixels. Filling it twice under pmXor still leaves
  // red, so the fill copies the brush and does not use the pen mode.
  c->FillRect(Rect(2, 3, 5, 5));
  c->FillRect(Rect(2, 3, 5, 5));  // copies, so twice is still red
  PixelSet expected;
  for (int y = 3; y < 5; ++y)
    for (int x = 2; x < 5; ++x) expected.insert({x, y});
  EXPECT_EQ(PixelsNot(*c, clBlack), expected);
  EXPECT_EQ(c->Pixels(4, 4), clRed);
  // A rectangle far beyond the bitmap is clipped and paints every pixel.
  c->FillRect(Rect(-100, -100, 100, 100));
  EXPECT_TRUE(PixelsNot(*c, clRed).empty());
}

TEST(GraphicsCanvas, RectangleOutlinesInThePenAndFillsInTheBrush) {
  auto b = BlackBitmap(8, 8);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetColor(clBlue);
  // With exclusive right and bottom edges, the outline lies on x 1 and 4 and on y 1 and 3, leaving
  // x 2..3 on row y=2 as the blue inside.
  c->Rectangle(1, 1, 5, 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 4;
      const bool edge = in && (x == 1 || x == 4 || y == 1 || y == 3);
      EXPECT_EQ(c->Pixels(x, y), edge ? clWhite : in ? clBlue : clBlack) << x << "," << y;
    }
  // With a clear brush, only the white outline is drawn again, and white XOR white turns it back
  // to black. The inside keeps its blue because no fill runs.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetMode(pmXor);
  c->Rectangle(1, 1, 5, 4);  // outline only: erases the outline, keeps the fill
  EXPECT_EQ(c->Pixels(1, 1), clBlack);
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
}

TEST(GraphicsCanvas, FrameRectDrawsOnePixelFrameInTheBrushColour) {
  auto b = BlackBitmap(6, 6);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clYellow);
  // The frame covers x 1..3 and y 1..3 in the brush colour, leaving the centre (2,2) black.
  c->FrameRect(Rect(1, 1, 4, 4));
  EXPECT_EQ(PixelsNot(*c, clBlack),
            (PixelSet{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(GraphicsCanvas, EllipseStaysInItsBoxAndXorEllipseUndoesItself) {
  auto b = NoiseBitmap(40, 40);
  const QImage before = vclqt::BitmapImage(*b).copy();
  TCanvas* c = b->Canvas();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  // Pen and brush are both white, so outline and fill invert alike: white XOR c gives ~c in the 24
  // colour bits.
  c->Brush()->SetColor(clWhite);
  c->Ellipse(10, 12, 24, 26);  // the room picture's listener: (cx-7, cy-7) .. (cx+6, cy+6) + 1
  const QImage once = vclqt::BitmapImage(*b).copy();
  // The starting extremes lie outside 0..39, so the first changed pixel replaces them.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (once.pixel(x, y) != before.pixel(x, y)) {
        // Only the low 24 bits are compared, because QRgb carries alpha in its top byte.
        EXPECT_EQ(once.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
      }
  // Box (10,12)..(24,26) with exclusive right and bottom edges gives changed pixels from x 10..23
  // and y 12..25, never outside.
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxX, 23);
  EXPECT_EQ(minY, 12);
  EXPECT_EQ(maxY, 25);
  // The box centre changes, so the ellipse was filled and not just outlined.
  EXPECT_NE(once.pixel(17, 19), before.pixel(17, 19));  // filled
  c->Ellipse(10, 12, 24, 26);
  EXPECT_EQ(vclqt::BitmapImage(*b), before);
}

// Each call touches each pixel once, so any shape drawn twice in XOR leaves no trace.
TEST(GraphicsCanvas, XorShapesTouchEachPixelOnceAndUndoThemselves) {
  struct Case {
    const char* name;
    int penWidth;
    // std::function lets capturing lambdas (the ones using star) and plain ones share one table.
    // The star array outlives every call.
    std::function<void(TCanvas&)> draw;
  };
  // The points are visited out of order, so the polygon's edges cross each other.
  const TPoint star[] = {{5, 5}, {30, 8}, {10, 28}, {18, 2}, {28, 26}};
  const Case cases[] = {
      {"rectangle", 1, [](TCanvas& c) { c.Rectangle(3, 4, 20, 15); }},
      {"wide rectangle", 3, [](TCanvas& c) { c.Rectangle(3, 4, 20, 15); }},
      {"round rect", 1, [](TCanvas& c) { c.RoundRect(2, 2, 30, 20, 8, 8); }},
      {"wide ellipse", 4, [](TCanvas& c) { c.Ellipse(2, 2, 30, 25); }},
      {"self-crossing polygon", 1, [&](TCanvas& c) { c.Polygon(star, 5); }},
      {"wide polygon", 2, [&](TCanvas& c) { c.Polygon(star, 5); }},
      {"wide polyline", 5, [&](TCanvas& c) { c.Polyline(star, 5); }},
  };
  for (const Case& k : cases) {
    auto b = NoiseBitmap(36, 32);
    const QImage before = vclqt::BitmapImage(*b).copy();
    TCanvas& c = *b->Canvas();
    c.Pen()->SetMode(pmXor);
    c.Pen()->SetWidth(k.penWidth);
    c.Pen()->SetColor(clWhite);
    // The brush is aqua and the pen white, so a fill that copied instead of combining in XOR would
    // leave aqua behind after the second call.
    c.Brush()->SetColor(clAqua);
    k.draw(c);
    // The first call must change something, so the pass after the second call is not an empty
    // shape trivially matching.
    EXPECT_NE(vclqt::BitmapImage(*b), before) << k.name;
    k.draw(c);
    EXPECT_EQ(vclqt::BitmapImage(*b), before) << k.name;
  }
}

TEST(GraphicsCanvas, DottedPenFillsGapsWithASolidBrushOnly) {
  auto b = BlackBitmap(12, 2);
  TCanvas* c = b->Canvas();
  c->Pen()->SetStyle(psDot);
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(0, 0);
  c->LineTo(12, 0);
  c->Brush()->SetColor(clRed);
  c->MoveTo(0, 1);
  c->LineTo(12, 1);
  for (int x = 0; x < 12; ++x) {
    // Dots go three pixels on and three off, starting with on at x=0.
    const bool on = (x / 3) % 2 == 0;
    EXPECT_EQ(c->Pixels(x, 0), on ? clWhite : clBlack) << x;
    // With a solid brush the gaps take the brush colour. On row 0 the brush was clear, so the gaps
    // kept the black underneath.
    EXPECT_EQ(c->Pixels(x, 1), on ? clWhite : clRed) << x;
  }
}

TEST(GraphicsCanvas, WidePenCoversAroundTheLine) {
  auto b = BlackBitmap(20, 20);
  TCanvas* c = b->Canvas();
  c->Pen()->SetWidth(3);
  c->Pen()->SetColor(clLime);
  c->MoveTo(5, 10);
  c->LineTo(15, 10);
  // A 3-pixel pen covers rows 9..11 along x 6..14. Rows 7 and 13, two away from the line, stay
  // untouched.
  for (int x = 6; x < 15; ++x)
    for (int y = 9; y <= 11; ++y) EXPECT_EQ(c->Pixels(x, y), clLime) << x << "," << y;
  EXPECT_EQ(c->Pixels(10, 7), clBlack);
  EXPECT_EQ(c->Pixels(10, 13), clBlack);
}

TEST(GraphicsCanvas, TextOutDrawsInTheFontColourOverTheBrushAndMovesThePen) {
  auto b = BlackBitmap(120, 40);
  TCanvas* c = b->Canvas();
  c->Font()->SetColor(clWhite);
  c->Font()->SetSize(12);
  c->Brush()->SetColor(clBlue);
  const int w = c->TextWidth("Left Value = 12");
  const int h = c->TextHeight("Left Value = 12");
  EXPECT_GT(w, 40);
  EXPECT_GT(h, 10);
  c->TextOut(5, 6, "Left Value = 12");
  // TextOut advances the pen by exactly TextWidth, keeping y.
  EXPECT_EQ(c->PenPos(), Point(5 + w, 6));
  EXPECT_EQ(c->Pixels(5, 6), clBlue);  // the brush fills behind the text
  int white = 0;
  for (const auto& p : PixelsNot(*c, clBlack)) {
    // Each pixel changed by TextOut lies inside the TextWidth × TextHeight box at (5,6). Pixels
    // other than the blue background count as glyph pixels.
    EXPECT_TRUE(p.first >= 5 && p.first < 5 + w && p.second >= 6 && p.second < 6 + h)
        << p.first << "," << p.second;
    white += c->Pixels(p.first, p.second) != clBlue;
  }
  EXPECT_GT(white, 20);
}

TEST(GraphicsFont, SizeAndHeightFollowPixelsPerInch) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetSize(8);
  // Size 8 gives Height -11 at the default pixels per inch, and Height -13 maps back to Size 10.
  // Raising pixels per inch to 120 turns Size 10 into Height -17.
  EXPECT_EQ(f.Height(), -11);
  f.SetHeight(-13);
  EXPECT_EQ(f.Size(), 10);
  f.SetPixelsPerInch(120);
  EXPECT_EQ(f.Height(), -17);
  f.SetStyle(TFontStyles() << fsBold);
  EXPECT_TRUE(f.Style().Contains(fsBold));
  EXPECT_EQ(changes, 3);  // SetSize(8) is no change; height, dpi and style are
}
