// Colours, graphic objects, bitmaps and pictures; the canvas's drawing is in
// GraphicsCanvas.cpp.
#include "Graphics.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "internal/QtGraphics.h"

TColor ColorToRGB(TColor Color) {
  // clNone and clDefault map to black; other values keep only their low 24 bits.
  if (Color == clNone || Color == clDefault) return clBlack;
  return Color & 0xFFFFFF;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont ----
TFont::TFont() : FName("MS Sans Serif") {}

void TFont::SetName(const String& v) {
  if (v == FName) return;
  FName = v;
  Changed();
}
void TFont::SetSize(int v) {
  if (v == FSize) return;
  FSize = v;
  Changed();
}
// Example: Size 8 at 96 ppi gives n 768, q (768+36)/72 = 11, so Height is -11; a negative Size
// gives a positive height.
int TFont::Height() const {
  // -MulDiv(Size, PixelsPerInch, 72), rounded half away from zero as MulDiv does.
  const long long n = static_cast<long long>(FSize) * FPixelsPerInch;
  const long long q = (std::llabs(n) + 36) / 72;
  return static_cast<int>(n < 0 ? q : -q);
}
void TFont::SetHeight(int v) {
  // The inverse: Height -11 at 96 ppi gives (792+48)/96 = 8, so Size 8; a positive height 11 gives
  // Size -8.
  const long long n = static_cast<long long>(-v) * 72;
  const long long q = (std::llabs(n) + FPixelsPerInch / 2) / FPixelsPerInch;
  SetSize(static_cast<int>(n < 0 ? -q : q));
}
void TFont::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TFont::SetStyle(TFontStyles v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == FPitch) return;
  FPitch = v;
  Changed();
}
void TFont::SetPixelsPerInch(int v) {
  // Zero and negative values are ignored; SetHeight divides by this value.
  if (v <= 0 || v == FPixelsPerInch) return;
  FPixelsPerInch = v;
  Changed();
}
void TFont::Assign(const TFont& Source) {
  // Copies every field and fires Changed once, even if nothing differed.
  if (&Source == this) return;
  FName = Source.FName;
  FSize = Source.FSize;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  FPitch = Source.FPitch;
  FPixelsPerInch = Source.FPixelsPerInch;
  Changed();
}

// ---- TPen, TBrush ----
void TPen::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TPen::SetWidth(int v) {
  // Widths below 1, zero included, become 1.
  if (v < 1) v = 1;
  if (v == FWidth) return;
  FWidth = v;
  Changed();
}
void TPen::SetStyle(TPenStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TPen::SetMode(TPenMode v) {
  if (v == FMode) return;
  FMode = v;
  Changed();
}
void TPen::Assign(const TPen& Source) {
  if (&Source == this) return;
  FColor = Source.FColor;
  FWidth = Source.FWidth;
  FStyle = Source.FStyle;
  FMode = Source.FMode;
  Changed();
}
void TBrush::SetColor(TColor v) {
  // Giving a clear brush a colour makes it solid, as in the class library.
  if (v == FColor && FStyle != bsClear) return;
  FColor = v;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TBrush::Assign(const TBrush& Source) {
  if (&Source == this) return;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

// ---- Qt helpers ----
namespace vclqt {

namespace {

// The forms' pixel sizes were laid out for narrow proportional screen fonts whose average
// letter is about 0.52 of the em; the free fonts found here are wider. A proportional font
// is narrowed (never widened) to that average so texts fit the controls they were sized for.
constexpr double kDesignedAverageOfEm = 0.52;

// Results are cached per family, pixel size, bold and italic. The lock exists because the cache is
// shared by every caller. Example: pixel size 11 wants 0.52*11*52 = 297.44; a width of 340 at 100
// gives stretch 87. The stretch only ever shrinks, and never goes below 50.
int NarrowingStretch(const QFont& Font) {
  using Key = std::tuple<QString, int, bool, bool>;
  static std::mutex lock;
  static std::map<Key, int> known;
  const Key key{Font.family(), Font.pixelSize(), Font.bold(), Font.italic()};
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double wanted = kDesignedAverageOfEm * Font.pixelSize() * alphabet.size();
  int stretch = 100;
  if (!QFontInfo(Font).fixedPitch()) {
    // Twice: a narrower face of the family may be picked after the first guess.
    for (int pass = 0; pass < 2; ++pass) {
      QFont probe(Font);
      probe.setStretch(stretch);
      const double width = QFontMetricsF(probe).horizontalAdvance(alphabet);
      // The half-pixel margin ends the loop when the width is already close enough.
      if (width <= wanted + 0.5) break;
      stretch = std::max(50, static_cast<int>(stretch * wanted / width));
    }
  }
  known.emplace(key, stretch);
  return stretch;
}

}  // namespace

QFont ToQFont(const TFont& Font) {
  QFont f(QString::fromStdString(Font.Name()));
  const int h = Font.Height();
  // The pixel size is the magnitude of Height, at least 1. Fixed-pitch fonts get the typewriter
  // hint and are not narrowed.
  f.setPixelSize(std::max(1, h < 0 ? -h : h));
  f.setBold(Font.Style().Contains(fsBold));
  f.setItalic(Font.Style().Contains(fsItalic));
  f.setUnderline(Font.Style().Contains(fsUnderline));
  f.setStrikeOut(Font.Style().Contains(fsStrikeOut));
  if (Font.Pitch() == fpFixed) f.setFixedPitch(true);
  f.setStyleHint(Font.Pitch() == fpFixed ? QFont::TypeWriter : QFont::SansSerif);
  if (Font.Pitch() != fpFixed) f.setStretch(NarrowingStretch(f));
  return f;
}

void ApplyFont(QWidget* Widget, const TFont& Font) {
  Widget->setFont(ToQFont(Font));
  QPalette p = Widget->palette();
  const QColor c = ToQColor(Font.Color());
  // Enabled text only: the Disabled group keeps the style's greyed colours.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::WindowText, c);
    p.setColor(g, QPalette::Text, c);
    p.setColor(g, QPalette::ButtonText, c);
  }
  Widget->setPalette(p);
}

void ResizeImage(QImage& Image, int Width, int Height, TColor Fill) {
  Width = std::max(0, Width);
  Height = std::max(0, Height);
  // Same size in RGB32 is a no-op; a different format is converted even at the same size.
  if (Image.width() == Width && Image.height() == Height && Image.format() == QImage::Format_RGB32) return;
  QImage n(Width, Height, QImage::Format_RGB32);
  // A null image with a positive size means the allocation failed.
  if (n.isNull() && Width > 0 && Height > 0) throw EOutOfMemory("Out of memory for an image");
  n.fill(ToQRgb(Fill));
  if (!Image.isNull() && !n.isNull()) {
    QPainter p(&n);
    // Source mode copies the old pixels exactly at the top-left; everything outside them keeps
    // Fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, Image);
  }
  Image = std::move(n);
}

QImage& BitmapImage(const TBitmap& Bitmap);

}  // namespace vclqt

// ---- TBitmap ----
struct TBitmap::Impl {
  QImage image;
};

namespace vclqt {
// Returns the bitmap's own image by reference; changes made through it fire no OnChange.
QImage& BitmapImage(const TBitmap& Bitmap) { return Bitmap.Internal()->image; }
}  // namespace vclqt

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()), FCanvas(std::make_unique<TCanvas>()) {
  // The canvas draws straight into the image; the destructor detaches it.
  vclqt::AttachImage(*FCanvas, &FImpl->image);
}
TBitmap::~TBitmap() { vclqt::AttachImage(*FCanvas, nullptr); }

int TBitmap::Width() const { return FImpl->image.width(); }
int TBitmap::Height() const { return FImpl->image.height(); }
void TBitmap::SetWidth(int v) { SetSize(v, Height()); }
void TBitmap::SetHeight(int v) { SetSize(Width(), v); }
void TBitmap::SetSize(int w, int h) {
  // An unchanged size fires nothing; otherwise the old pixels stay and the new area is white.
  if (w == Width() && h == Height()) return;
  vclqt::ResizeImage(FImpl->image, w, h, clWhite);
  Changed();
}
void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

void TBitmap::Assign(const TBitmap* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    // A null source empties the image but keeps the transparency settings.
    FImpl->image = QImage();
  } else {
    // copy() takes a deep copy, so later drawing on the source does not show here.
    FImpl->image = Source->FImpl->image.copy();
    FTransparent = Source->FTransparent;
    FTransparentColor = Source->FTransparentColor;
  }
  Changed();
}

void TBitmap::LoadFromFile(const String& FileName) {
  const QString name = QString::fromStdString(FileName);
  // Checked first so that a missing file gets its own message before decoding is tried.
  if (!QFileInfo(name).isFile())
    throw EFOpenError("Cannot open file \"" + FileName + "\". No such file or directory");
  QImageReader reader(name);
  // The format comes from the content, not the extension. The image is stored as RGB32, so any
  // alpha is dropped.
  reader.setDecideFormatFromContent(true);
  QImage img = reader.read();
  if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  FImpl->image = img.convertToFormat(QImage::Format_RGB32);
  Changed();
}

void TBitmap::SaveToFile(const String& FileName) const {
  const QString name = QString::fromStdString(FileName);
  QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
  // An unknown suffix, or none, writes BMP data under the given name.
  if (!QImageWriter::supportedImageFormats().contains(format)) format = "bmp";
  QImageWriter writer(name, format);
  if (!writer.write(FImpl->image)) throw EInvalidGraphic("Cannot save the picture to \"" + FileName + "\"");
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentColor != clDefault) return FTransparentColor;
  if (Empty()) return clDefault;
  // The explicit colour wins; otherwise the bottom-left pixel, e.g. (0,4) in a 10x5 bitmap;
  // clDefault when the bitmap is empty.
  return vclqt::FromQRgb(FImpl->image.pixel(0, Height() - 1));
}

// ---- TPicture ----
TPicture::TPicture() : FBitmap(std::make_unique<TBitmap>()) {
  // Forwards every bitmap change, including resizes and loads, to the picture's OnChange, which
  // TImage turns into PictureChanged.
  FBitmap->OnChange = [this](TObject*) {
    if (OnChange) OnChange(this);
  };
}
TPicture::~TPicture() = default;
void TPicture::LoadFromFile(const String& FileName) { FBitmap->LoadFromFile(FileName); }
void TPicture::Assign(const TBitmap* Source) { FBitmap->Assign(Source); }
