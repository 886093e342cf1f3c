// TCanvas: drawing into an RGB32 backing image with the class library's pixel rules.
//
// One-pixel pens are drawn by our own line walker, so the pixels are exact and the
// same in every pen mode: a line from P to Q sets the pixels of P up to but not Q;
// along the longer axis every step sets one pixel, the other coordinate is the exact
// line rounded to the nearest integer, a tie going toward P. Wide pens and the curved
// shapes are rasterised by Qt into a coverage mask (no antialiasing) and combined with
// the image per pixel, so XOR modes touch each pixel exactly once per call.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdint>

#include "Graphics.h"
#include "internal/QtGraphics.h"

struct TCanvas::Impl {
  QImage* image = nullptr;
  int styleStep = 0;  // position in the dash pattern; MoveTo restarts it
};

namespace vclqt {
void AttachImage(TCanvas& Canvas, QImage* Image) { Canvas.Internal()->image = Image; }
QImage* CanvasImage(const TCanvas& Canvas) { return Canvas.Internal()->image; }
}  // namespace vclqt

namespace {

using u32 = std::uint32_t;

// Colours inside this file are 0xRRGGBB; the image holds 0xFFRRGGBB.
u32 gcRgb(TColor c) { return vclqt::ToQRgb(c) & 0xFFFFFFu; }

u32 gcRop(TPenMode m, u32 pen, u32 dst) {
  u32 r = 0;
  switch (m) {
    case pmBlack:
      r = 0;
      break;
    case pmWhite:
      r = ~0u;
      break;
    case pmNop:
      r = dst;
      break;
    case pmNot:
      r = ~dst;
      break;
    case pmCopy:
      r = pen;
      break;
    case pmNotCopy:
      r = ~pen;
      break;
    case pmMergePenNot:
      r = pen | ~dst;
      break;
    case pmMaskPenNot:
      r = pen & ~dst;
      break;
    case pmMergeNotPen:
      r = ~pen | dst;
      break;
    case pmMaskNotPen:
      r = ~pen & dst;
      break;
    case pmMerge:
      r = pen | dst;
      break;
    case pmNotMerge:
      r = ~(pen | dst);
      break;
    case pmMask:
      r = pen & dst;
      break;
    case pmNotMask:
      r = ~(pen & dst);
      break;
    case pmXor:
      r = pen ^ dst;
      break;
    case pmNotXor:
      r = ~(pen ^ dst);
      break;
  }
  return 0xFF000000u | (r & 0xFFFFFFu);
}

// Direct pixel access for one drawing call (one detach at most).
class gcSurface {
 public:
  explicit gcSurface(QImage* img) {
    if (img == nullptr || img->isNull()) return;
    if (img->format() != QImage::Format_RGB32) *img = img->convertToFormat(QImage::Format_RGB32);
    bits_ = img->bits();
    stride_ = img->bytesPerLine();
    w_ = img->width();
    h_ = img->height();
  }
  bool Valid() const { return bits_ != nullptr; }
  int W() const { return w_; }
  int H() const { return h_; }
  bool Inside(long long x, long long y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  u32* At(int x, int y) { return reinterpret_cast<u32*>(bits_ + static_cast<qsizetype>(y) * stride_) + x; }
  void Plot(long long x, long long y, TPenMode m, u32 c) {
    if (!Inside(x, y)) return;
    u32* p = At(static_cast<int>(x), static_cast<int>(y));
    *p = gcRop(m, c, *p);
  }

 private:
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  int w_ = 0;
  int h_ = 0;
};

// Calls f(x, y, i) for the pixels of the line P..Q without Q (i counts from P), only
// for steps whose major coordinate lies inside [0, limit) so a huge line costs no more
// than the image is wide.
template <typename F>
void gcWalkLine(long long x0, long long y0, long long x1, long long y1, int w, int h, F f) {
  const long long dx = x1 - x0, dy = y1 - y0;
  const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const long long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const long long n = xMajor ? adx : ady;  // pixels drawn
  if (n == 0) return;
  const long long major0 = xMajor ? x0 : y0, smaj = xMajor ? sx : sy, limit = xMajor ? w : h;
  long long first = 0, last = n - 1;
  if (smaj > 0) {
    first = std::max(first, -major0);
    last = std::min(last, limit - 1 - major0);
  } else {
    first = std::max(first, major0 - (limit - 1));
    last = std::min(last, major0);
  }
  const long long dMaj = xMajor ? adx : ady, dMin = xMajor ? ady : adx;
  for (long long i = first; i <= last; ++i) {
    const long long minorStep = (2 * i * dMin + dMaj - 1) / (2 * dMaj);
    if (xMajor)
      f(x0 + sx * i, y0 + sy * minorStep, i);
    else
      f(x0 + sx * minorStep, y0 + sy * i, i);
  }
}

// Cosmetic dash patterns (on, off, on, off ...) in pixels.
const int* gcPattern(TPenStyle s, int& len) {
  static const int dash[] = {18, 6};
  static const int dot[] = {3, 3};
  static const int dashDot[] = {9, 6, 3, 6};
  static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (s) {
    case psDash:
      len = 2;
      return dash;
    case psDot:
      len = 2;
      return dot;
    case psDashDot:
      len = 4;
      return dashDot;
    case psDashDotDot:
      len = 6;
      return dashDotDot;
    default:
      len = 0;
      return nullptr;
  }
}

// True when step k of a pattern falls on an "on" stretch.
bool gcPatternOn(const int* pat, int len, int k) {
  int period = 0;
  for (int i = 0; i < len; ++i) period += pat[i];
  k %= period;
  for (int i = 0; i < len; ++i) {
    if (k < pat[i]) return (i % 2) == 0;
    k -= pat[i];
  }
  return true;
}

// A coverage mask over an area of the image: 1 = pen (outline), 2 = brush (interior).
class gcMask {
 public:
  gcMask(QRect area, int w, int h) : area_(area.intersected(QRect(0, 0, w, h))) {
    if (!area_.isEmpty()) bits_.assign(static_cast<size_t>(area_.width()) * area_.height(), 0);
  }
  bool Empty() const { return area_.isEmpty(); }
  const QRect& Area() const { return area_; }
  void Set(long long x, long long y, uint8_t v) {
    if (x < area_.left() || y < area_.top() || x > area_.right() || y > area_.bottom()) return;
    bits_[Index(static_cast<int>(x), static_cast<int>(y))] = v;
  }
  uint8_t Get(int x, int y) const { return bits_[Index(x, y)]; }
  // Marks with v every pixel Qt covers when painting with the given pen and brush
  // (never overwriting pen pixels with brush ones).
  template <typename Paint>
  void Render(uint8_t v, Paint paint) {
    if (Empty()) return;
    QImage cov(area_.size(), QImage::Format_Grayscale8);
    cov.fill(0);
    {
      QPainter p(&cov);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.translate(-area_.left(), -area_.top());
      paint(p);
    }
    for (int y = 0; y < area_.height(); ++y) {
      const uchar* row = cov.constScanLine(y);
      for (int x = 0; x < area_.width(); ++x) {
        uint8_t& b = bits_[static_cast<size_t>(y) * area_.width() + x];
        if (row[x] != 0 && b != 1) b = v;
      }
    }
  }

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y - area_.top()) * area_.width() + (x - area_.left());
  }
  QRect area_;
  std::vector<uint8_t> bits_;
};

QRect gcBoundsOf(const TPoint* pts, int n, int grow) {
  long long l = pts[0].x, t = pts[0].y, r = l, b = t;
  for (int i = 1; i < n; ++i) {
    l = std::min<long long>(l, pts[i].x);
    r = std::max<long long>(r, pts[i].x);
    t = std::min<long long>(t, pts[i].y);
    b = std::max<long long>(b, pts[i].y);
  }
  auto clampI = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 29), 1 << 29)); };
  return QRect(QPoint(clampI(l - grow), clampI(t - grow)), QPoint(clampI(r + grow), clampI(b + grow)));
}

}  // namespace

// ---- TCanvas ----
TCanvas::TCanvas()
    : FImpl(std::make_unique<Impl>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}
TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TRect TCanvas::ClipRect() const {
  const QImage* img = FImpl->image;
  if (img == nullptr) return TRect{};
  return TRect{0, 0, img->width(), img->height()};
}

TColor TCanvas::Pixels(int x, int y) const {
  const QImage* img = FImpl->image;
  if (img == nullptr || !img->valid(x, y)) return -1;
  return vclqt::FromQRgb(img->pixel(x, y));
}

void TCanvas::SetPixels(int x, int y, TColor c) {
  gcSurface s(FImpl->image);
  if (!s.Valid() || !s.Inside(x, y)) return;
  *s.At(x, y) = 0xFF000000u | gcRgb(c);
  Changed();
}

// Draws the outline P0..P(n-1) (closed: back to P0) into the surface or the mask.
static void gcStroke(TCanvas& c, TCanvas::Impl& impl, const TPoint* pts, int n, bool closed, gcMask* mask) {
  const TPen& pen = *c.Pen();
  if (pen.Style() == psClear || n < 2) return;
  gcSurface s(impl.image);
  if (!s.Valid()) return;
  if (pen.Width() > 1) {
    // Geometric pen: round ends and joins, always solid as the class library draws them.
    gcMask own(gcBoundsOf(pts, n, pen.Width() + 1), s.W(), s.H());
    gcMask& m = mask ? *mask : own;
    m.Render(1, [&](QPainter& p) {
      QPen qp(Qt::white, pen.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(qp);
      QPolygon poly;
      for (int i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
      if (closed)
        p.drawPolygon(poly);
      else
        p.drawPolyline(poly);
    });
    if (mask == nullptr && !m.Empty()) {
      const u32 col = gcRgb(pen.Color());
      const QRect a = m.Area();
      for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
          if (m.Get(x, y) == 1) s.Plot(x, y, pen.Mode(), col);
    }
    return;
  }
  int len = 0;
  const int* pat = gcPattern(pen.Style(), len);
  const u32 col = gcRgb(pen.Color());
  const bool gaps = c.Brush()->Style() == bsSolid;  // opaque background fills the gaps
  const u32 gapCol = gcRgb(c.Brush()->Color());
  const int segs = closed ? n : n - 1;
  for (int k = 0; k < segs; ++k) {
    const TPoint a = pts[k], b = pts[(k + 1) % n];
    const int base = impl.styleStep;
    gcWalkLine(a.x, a.y, b.x, b.y, s.W(), s.H(), [&](long long x, long long y, long long i) {
      if (mask) {
        mask->Set(x, y, 1);
        return;
      }
      if (pat == nullptr)
        s.Plot(x, y, pen.Mode(), col);
      else if (gcPatternOn(pat, len, static_cast<int>((base + i) % 1000000)))
        s.Plot(x, y, pen.Mode(), col);
      else if (gaps)
        s.Plot(x, y, pen.Mode(), gapCol);
    });
    const long long steps = std::max(std::llabs(static_cast<long long>(b.x) - a.x),
                                     std::llabs(static_cast<long long>(b.y) - a.y));
    impl.styleStep = static_cast<int>((base + steps) % 1000000);
  }
}

void TCanvas::LineTo(int x, int y) {
  const TPoint pts[2] = {FPenPos, TPoint{x, y}};
  gcStroke(*this, *FImpl, pts, 2, false, nullptr);
  FPenPos = TPoint{x, y};
  Changed();
}

void TCanvas::Polyline(const TPoint* Points, int Count) {
  if (Points == nullptr || Count < 2) return;
  FImpl->styleStep = 0;
  gcStroke(*this, *FImpl, Points, Count, false, nullptr);
  Changed();
}

// Applies a mask: pen pixels in the pen, brush pixels in the brush, both in the pen mode.
static void gcApplyMask(TCanvas& c, TCanvas::Impl& impl, const gcMask& m) {
  gcSurface s(impl.image);
  if (!s.Valid() || m.Empty()) return;
  const u32 penCol = gcRgb(c.Pen()->Color()), brushCol = gcRgb(c.Brush()->Color());
  const TPenMode mode = c.Pen()->Mode();
  const QRect a = m.Area();
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x) {
      const uint8_t v = m.Get(x, y);
      if (v == 1)
        s.Plot(x, y, mode, penCol);
      else if (v == 2)
        s.Plot(x, y, mode, brushCol);
    }
}

// Filled shape: the outline from gcStroke (one-pixel pens exact) or Qt's stroke, the
// interior from Qt's fill of the same path, each pixel once.
template <typename Fill>
static void gcShape(TCanvas& c, TCanvas::Impl& impl, QRect bounds, Fill fill, const TPoint* outline, int n,
                    QPainterPath path) {
  if (impl.image == nullptr) return;
  gcMask m(bounds.adjusted(-c.Pen()->Width(), -c.Pen()->Width(), c.Pen()->Width(), c.Pen()->Width()),
           impl.image->width(), impl.image->height());
  if (m.Empty()) return;
  const TPen& pen = *c.Pen();
  if (pen.Style() != psClear) {
    if (outline != nullptr && pen.Width() == 1) {
      gcStroke(c, impl, outline, n, true, &m);
    } else {
      m.Render(1, [&](QPainter& p) {
        p.setPen(QPen(Qt::white, pen.Width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
      });
    }
  }
  if (c.Brush()->Style() == bsSolid) m.Render(2, fill);
  gcApplyMask(c, impl, m);
}

void TCanvas::Polygon(const TPoint* Points, int Count) {
  if (Points == nullptr || Count < 2 || FImpl->image == nullptr) return;
  QPolygon poly;
  for (int i = 0; i < Count; ++i) poly << QPoint(Points[i].x, Points[i].y);
  QPainterPath path;
  path.addPolygon(poly);
  path.closeSubpath();
  FImpl->styleStep = 0;
  gcShape(
      *this, *FImpl, gcBoundsOf(Points, Count, 1),
      [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(poly, Qt::OddEvenFill);
      },
      Points, Count, path);
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  gcSurface s(FImpl->image);
  if (!s.Valid() || x2 == x1 || y2 == y1) return;
  const TPen& pen = *Pen();
  const bool outline = pen.Style() != psClear;
  // Without a pen the filled area is one pixel smaller on the right and bottom.
  const int fr = outline ? x2 : x2 - 1, fb = outline ? y2 : y2 - 1;
  const int w = outline ? pen.Width() : 0;
  const int inL = x1 + w, inT = y1 + w, inR = fr - w, inB = fb - w;  // interior, exclusive right/bottom
  const u32 penCol = gcRgb(pen.Color()), brushCol = gcRgb(Brush()->Color());
  const bool fill = Brush()->Style() == bsSolid;
  const int l = std::max(x1, 0), t = std::max(y1, 0), r = std::min(fr, s.W()), b = std::min(fb, s.H());
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      const bool inner = x >= inL && x < inR && y >= inT && y < inB;
      if (!inner && outline)
        s.Plot(x, y, pen.Mode(), penCol);
      else if (inner && fill)
        s.Plot(x, y, pen.Mode(), brushCol);
    }
  Changed();
}

// The ellipse (or rounded corners) through the centres of the outermost pixels of
// x1..x2-1 by y1..y2-1.
static QRectF gcShapeRect(int x1, int y1, int x2, int y2) {
  return QRectF(x1 + 0.5, y1 + 0.5, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  const QRectF r = gcShapeRect(x1, y1, x2, y2);
  QPainterPath path;
  path.addEllipse(r);
  gcShape(
      *this, *FImpl, QRect(x1, y1, x2 - x1, y2 - y1),
      [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(r);
      },
      nullptr, 0, path);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  const QRectF r = gcShapeRect(x1, y1, x2, y2);
  QPainterPath path;
  path.addRoundedRect(r, x3 / 2.0, y3 / 2.0);
  gcShape(
      *this, *FImpl, QRect(x1, y1, x2 - x1, y2 - y1),
      [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(path);
      },
      nullptr, 0, path);
  Changed();
}

void TCanvas::FillRect(const TRect& rc) {
  gcSurface s(FImpl->image);
  if (!s.Valid() || Brush()->Style() == bsClear) return;
  const u32 col = 0xFF000000u | gcRgb(Brush()->Color());
  const int l = std::max(std::min(rc.Left, rc.Right), 0), r = std::min(std::max(rc.Left, rc.Right), s.W());
  const int t = std::max(std::min(rc.Top, rc.Bottom), 0), b = std::min(std::max(rc.Top, rc.Bottom), s.H());
  for (int y = t; y < b; ++y) std::fill(s.At(l, y), s.At(l, y) + std::max(0, r - l), col);
  Changed();
}

void TCanvas::FrameRect(const TRect& rc) {
  gcSurface s(FImpl->image);
  if (!s.Valid() || rc.Right <= rc.Left || rc.Bottom <= rc.Top) return;
  const u32 col = gcRgb(Brush()->Color());
  for (int y = rc.Top; y < rc.Bottom; ++y) {
    if (y < 0 || y >= s.H()) continue;
    const bool edge = y == rc.Top || y == rc.Bottom - 1;
    for (int x = std::max(rc.Left, 0); x < std::min(rc.Right, s.W()); ++x)
      if (edge || x == rc.Left || x == rc.Right - 1) s.Plot(x, y, pmCopy, col);
  }
  Changed();
}
