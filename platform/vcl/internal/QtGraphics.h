// The Qt side of colours, fonts, canvases and bitmaps, for the adapters only.
// Backing images are QImage::Format_RGB32 (0xFFRRGGBB); TColor is 0x00BBGGRR.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>

#include "Graphics.h"

class QWidget;

namespace vclqt {

inline QRgb ToQRgb(TColor c) {
  const TColor v = ColorToRGB(c);
  return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}
inline QColor ToQColor(TColor c) { return QColor(ToQRgb(c)); }
inline TColor FromQRgb(QRgb c) { return ColorFromRGB(qRed(c), qGreen(c), qBlue(c)); }
inline TColor FromQColor(const QColor& c) { return FromQRgb(c.rgb()); }

// The font a TFont names, sized in pixels so that drawing does not depend on the
// paint device's resolution.
QFont ToQFont(const TFont& Font);
// Sets a widget's font and text colour from a TFont.
void ApplyFont(QWidget* Widget, const TFont& Font);

// The image a canvas draws into (null: none). The owner keeps the QImage alive and
// in Format_RGB32 while attached; it may resize it in place.
void AttachImage(TCanvas& Canvas, QImage* Image);
QImage* CanvasImage(const TCanvas& Canvas);
// A bitmap's own image.
QImage& BitmapImage(const TBitmap& Bitmap);
// Resizes an image in place keeping its top-left content; new pixels take Fill.
void ResizeImage(QImage& Image, int Width, int Height, TColor Fill);

}  // namespace vclqt
