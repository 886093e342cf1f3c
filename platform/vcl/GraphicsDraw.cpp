// TCanvas text and picture copies: Qt draws these (the pen mode does not apply to them,
// as in the class library).
#include <QFontMetrics>
#include <QPainter>

#include "Graphics.h"
#include "internal/QtGraphics.h"

namespace {

// The String's bytes are read as UTF-8, and its size is passed explicitly rather than relying on a
// terminator.
QString gdText(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QImage* gdTarget(const TCanvas& c) {
  QImage* img = vclqt::CanvasImage(c);
  if (img == nullptr || img->isNull()) return nullptr;
  // The canvas's own image is replaced by an RGB32 copy, so every drawing call after the first
  // works on that format.
  if (img->format() != QImage::Format_RGB32) *img = img->convertToFormat(QImage::Format_RGB32);
  return img;
}

void gdDrawText(TCanvas& c, QImage& img, const QRect* clip, int x, int y, const String& text) {
  const QFont f = vclqt::ToQFont(*c.Font());
  const QFontMetrics fm(f, &img);
  const QString t = gdText(text);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  if (clip != nullptr) p.setClipRect(*clip);
  if (c.Brush()->Style() == bsSolid) {
    // With a clip, the whole clip rectangle gets the brush colour; without one, only the text's
    // box is filled. For example, text 12 px wide and 16 px high at (5,5) fills (5,5,12,16).
    const QRect box = clip != nullptr ? *clip : QRect(x, y, fm.horizontalAdvance(t), fm.height());
    p.fillRect(box, vclqt::ToQColor(c.Brush()->Color()));
  }
  p.setFont(f);
  p.setPen(vclqt::ToQColor(c.Font()->Color()));
  // The caller's y is the top of the text, while drawText takes a baseline, so the font's ascent
  // is added.
  p.drawText(x, y + fm.ascent(), t);
}

// Copies src's rectangle sr into dst's rectangle dr (scaled when the sizes differ),
// leaving out pixels of the transparent colour when one is given.
void gdCopy(QImage& dst, const QRect& dr, const QImage& src, const QRect& sr, bool transparent, QRgb key) {
  if (dr.isEmpty() || sr.isEmpty() || src.isNull()) return;
  // ARGB32 gives the part an alpha channel, so transparent pixels can be marked with alpha 0.
  QImage part = src.copy(sr).convertToFormat(QImage::Format_ARGB32);
  if (transparent) {
    for (int y = 0; y < part.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(y));
      // Only the RGB bits are compared, so a pixel matching the key in colour is cleared whatever
      // its alpha.
      for (int x = 0; x < part.width(); ++x)
        if ((row[x] & 0xFFFFFFu) == (key & 0xFFFFFFu)) row[x] = 0;
    }
  }
  QPainter p(&dst);
  // With no smoothing, scaled key pixels cannot blend into their neighbours.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // SourceOver lets cleared pixels keep the destination, while Source overwrites the destination
  // outright.
  p.setCompositionMode(transparent ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
  p.drawImage(dr, part);
}

}  // namespace

void TCanvas::TextOut(int x, int y, const String& Text) {
  if (QImage* img = gdTarget(*this)) gdDrawText(*this, *img, nullptr, x, y, Text);
  // The pen moves past the text even when there was no image to draw on.
  FPenPos = TPoint{x + TextWidth(Text), y};
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& Text) {
  QImage* img = gdTarget(*this);
  // With no image or an empty rectangle, nothing is drawn and Changed is not called.
  if (img == nullptr) return;
  const QRect clip(r.Left, r.Top, r.Width(), r.Height());
  if (clip.isEmpty()) return;
  gdDrawText(*this, *img, &clip, x, y, Text);
  Changed();
}

TSize TCanvas::TextExtent(const String& Text) const {
  const QFont f = vclqt::ToQFont(*Font());
  QImage* img = vclqt::CanvasImage(*this);
  // The metrics come from the canvas image when there is one, otherwise from the default device.
  const QFontMetrics fm = img != nullptr && !img->isNull() ? QFontMetrics(f, img) : QFontMetrics(f);
  return TSize{fm.horizontalAdvance(gdText(Text)), fm.height()};
}
int TCanvas::TextWidth(const String& Text) const { return TextExtent(Text).cx; }
int TCanvas::TextHeight(const String& Text) const { return TextExtent(Text).cy; }

void TCanvas::Draw(int x, int y, const TBitmap* Graphic) {
  QImage* img = gdTarget(*this);
  if (img == nullptr || Graphic == nullptr || Graphic->Empty()) return;
  const QImage& src = vclqt::BitmapImage(*Graphic);
  // The bitmap is copied at its own size with its top-left corner at (x, y).
  gdCopy(*img, QRect(x, y, src.width(), src.height()), src, src.rect(), Graphic->Transparent(),
         vclqt::ToQRgb(Graphic->TransparentColor()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap* Graphic) {
  QImage* img = gdTarget(*this);
  if (img == nullptr || Graphic == nullptr || Graphic->Empty()) return;
  const QImage& src = vclqt::BitmapImage(*Graphic);
  gdCopy(*img, QRect(r.Left, r.Top, r.Width(), r.Height()), src, src.rect(), Graphic->Transparent(),
         vclqt::ToQRgb(Graphic->TransparentColor()));
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas* Source, const TRect& SourceRect) {
  QImage* img = gdTarget(*this);
  const QImage* src = Source != nullptr ? vclqt::CanvasImage(*Source) : nullptr;
  if (img == nullptr || src == nullptr) return;
  // Copy first: the source may be this very canvas.
  const QImage copy = src->copy();
  // The copy is never transparent, so the key 0 is unused.
  gdCopy(*img, QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), copy,
         QRect(SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height()), false, 0);
  Changed();
}
