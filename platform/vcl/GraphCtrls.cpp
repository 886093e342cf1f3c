// Paint boxes, images, shapes and bevels on a plain QWidget that shows an image.
#include "GraphCtrls.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <functional>

#include "internal/QtBridge.h"
#include "internal/QtGraphics.h"

namespace {

// Shows what its owner paints.
class GcSurfaceWidget : public QWidget {
 public:
  // The owner's drawing, run on every paint event; TImage and TShape set it to null in their
  // destructors, and an empty function leaves the widget unpainted.
  std::function<void(QPainter&)> PaintFn;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!PaintFn) return;
    QPainter p(this);
    PaintFn(p);
  }
};

// update() from any thread: a worker may recolour a shape (clip indicators).
void GcPostUpdate(QWidget* w) {
  if (w == nullptr) return;
  // Widgets may only be touched on their own thread, so from a worker the update is queued to the
  // widget's thread instead of being called directly; a null widget (a control without one) is
  // ignored.
  if (QThread::currentThread() == w->thread())
    w->update();
  else
    QMetaObject::invokeMethod(
        w, [w] { w->update(); }, Qt::QueuedConnection);
}

// The static_cast relies on the control's widget being a GcSurfaceWidget, which the TImage and
// TShape constructors install; their destructors use this to drop PaintFn.
GcSurfaceWidget* GcSurfaceOf(const TControl* c) { return static_cast<GcSurfaceWidget*>(vclq::WidgetOf(c)); }

// A control without a parent is painted over the button face colour.
TColor GcParentColor(const TControl* c) { return c->Parent() ? c->Parent()->Color() : clBtnFace; }

}  // namespace

// ---------------------------------------------------------------- TPaintSurface

// Watches the control's widget: shows the image on paint, follows resizes and shows.
struct TPaintSurface::Impl : public QObject {
  TControl* Control = nullptr;
  // A QPointer becomes null when the widget is deleted, which is why every path checks Widget
  // before touching it.
  QPointer<QWidget> Widget;
  std::function<void()> Paint;
  std::function<TColor()> Background;
  // The backing image: it keeps what the canvas drew between paints, and the widget only ever
  // shows it.
  QImage Image;
  TCanvas Canvas;
  bool Pending = false;  // an Invalidate waits for the event loop
  // True while Paint runs: canvas changes then post no updates, and a Repaint from inside Paint
  // does not run Paint again.
  bool Painting = false;
  bool UpdatePosted = false;  // the widget will show the image again soon

  // Canvas calls come by the thousand (a spectrum sets pixels one by one): one update
  // request until the widget has painted.
  void CanvasChanged() {
    // For example, a spectrum setting 10,000 pixels posts one update, because UpdatePosted stays
    // true until the widget's Paint event clears it.
    if (Painting || UpdatePosted || !Widget) return;
    UpdatePosted = true;
    GcPostUpdate(Widget);
  }

  // Filters the control's widget: a Paint event is answered from the image and returns true, so
  // the widget's own paintEvent never runs and a toolkit expose never calls Paint; other events
  // return false so the widget still handles them.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj != Widget) return false;
    switch (ev->type()) {
      case QEvent::Paint: {
        // Cleared before drawing, so that a canvas change made after this paint posts a fresh
        // update.
        UpdatePosted = false;
        QPainter p(Widget);
        p.drawImage(0, 0, Image);
        return true;
      }
      case QEvent::Resize:
        // The old content is kept at the top-left and the new area is filled with the background,
        // so the window shows no blank gap before the queued repaint.
        vclqt::ResizeImage(Image, Widget->width(), Widget->height(), Background());
        Invalidate();
        return false;
      case QEvent::Show:
        // A spontaneous show is the window system restoring the window: a mere expose.
        if (!ev->spontaneous()) Invalidate();
        return false;
      default:
        return false;
    }
  }

  void Invalidate() {
    // Repeated Invalidate calls before the event loop runs collapse into one queued PaintNow.
    if (!Widget || Pending) return;
    Pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Repaint or Update may already have painted and cleared Pending, in which case the
          // queued call does nothing. Because the call is bound to this QObject, Qt discards it if
          // the Impl is destroyed first.
          if (Pending) PaintNow();
        },
        Qt::QueuedConnection);
  }

  void PaintNow() {
    Pending = false;
    // A hidden widget is not painted now; its later non-spontaneous Show event invalidates it. The
    // Painting check stops re-entry from inside Paint.
    if (!Widget || Painting || !Widget->isVisible()) return;  // showing it paints it
    const TColor bg = Background();
    vclqt::ResizeImage(Image, Widget->width(), Widget->height(), bg);
    // The image is cleared to the background on every paint, so Paint always starts from a blank
    // image the size of the widget.
    Image.fill(vclqt::ToQRgb(bg));
    // Copied from the control on each paint, so font changes on the control reach the next Paint.
    Canvas.Font()->Assign(*Control->Font());
    Canvas.Brush()->SetColor(bg);
    Painting = true;
    // Resets Painting on scope exit, even if Paint throws.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{Painting};
    if (Paint) Paint();
    // Paint's own canvas calls posted nothing while Painting was set, so the single update below
    // shows them all.
    UpdatePosted = false;
    Widget->update();
  }
};

TPaintSurface::TPaintSurface(TControl* Control, std::function<void()> Paint,
                             std::function<TColor()> Background)
    : F(std::make_unique<Impl>()) {
  F->Control = Control;
  // The control must already have its widget; without one the surface never paints.
  F->Widget = vclq::WidgetOf(Control);
  F->Paint = std::move(Paint);
  F->Background = std::move(Background);
  vclqt::AttachImage(F->Canvas, &F->Image);
  // Captures the raw Impl pointer; the destructor clears OnChange before the Impl is freed.
  F->Canvas.OnChange = [impl = F.get()](TObject*) { impl->CanvasChanged(); };
  if (F->Widget) {
    // The image covers the whole widget, so Qt need not erase the background before each paint.
    F->Widget->setAttribute(Qt::WA_OpaquePaintEvent);
    F->Widget->installEventFilter(F.get());
    vclqt::ResizeImage(F->Image, F->Widget->width(), F->Widget->height(), F->Background());
  }
}

TPaintSurface::~TPaintSurface() {
  // Detaches the filter and the canvas callback while the Impl still exists.
  if (F->Widget) F->Widget->removeEventFilter(F.get());
  F->Canvas.OnChange = nullptr;
}

TCanvas* TPaintSurface::Canvas() const { return &F->Canvas; }
void TPaintSurface::Invalidate() { F->Invalidate(); }

void TPaintSurface::Repaint() {
  F->PaintNow();
  // PaintNow returns early for a hidden widget, so nothing is drawn or shown then; otherwise
  // repaint() shows the new image synchronously.
  if (F->Widget && F->Widget->isVisible()) F->Widget->repaint();
}

void TPaintSurface::Update() {
  // Acts only when an Invalidate is pending; PaintNow clears Pending, so the queued call later
  // does nothing.
  if (F->Pending) Repaint();
}

// ---------------------------------------------------------------- TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The widget is set before the surface is created, as TPaintSurface requires.
  vclq::SetWidget(this, new QWidget);
  FSurface = std::make_unique<TPaintSurface>(
      this,
      [this] {
        if (OnPaint) OnPaint(this);
      },
      [this] { return FParentColor && Parent() ? Parent()->Color() : Color(); });
}

TPaintBox::~TPaintBox() = default;

TCanvas* TPaintBox::Canvas() const { return FSurface->Canvas(); }

void TPaintBox::SetColor(TColor Value) {
  // ParentColor is cleared first, so the paint that Invalidate schedules already uses the new
  // colour.
  FParentColor = false;
  TGraphicControl::SetColor(Value);
  Invalidate();
}

void TPaintBox::Invalidate() { FSurface->Invalidate(); }
void TPaintBox::Repaint() { FSurface->Repaint(); }
void TPaintBox::Update() { FSurface->Update(); }

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  auto* w = new GcSurfaceWidget;
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  // Drawing on the bitmap's canvas only posts an update; it can run on a worker thread.
  FPicture->Bitmap()->Canvas()->OnChange = [w](TObject*) { GcPostUpdate(w); };
  // The bitmap is converted on every paint. With Transparent set, the image is turned into ARGB32
  // and each pixel whose RGB equals the key becomes fully transparent.
  w->PaintFn = [this, w](QPainter& p) {
    const TBitmap* bmp = FPicture->Bitmap();
    if (bmp->Empty()) return;
    QImage img = vclqt::BitmapImage(*bmp);
    if (FTransparent) {
      // Masked to RGB so that the alpha byte plays no part in the comparison.
      const QRgb key = vclqt::ToQRgb(bmp->TransparentColor()) & 0xFFFFFFu;
      img = img.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
      }
    }
    // Natural size at the top-left. Stretch fills the widget, or fits it keeping the aspect ratio
    // with Proportional; without Stretch, Proportional only shrinks images larger than the widget.
    // Example: a 200x100 image in a 100x100 widget becomes 100x50.
    QRect target(0, 0, img.width(), img.height());
    if (FStretch) {
      target = w->rect();
      if (FProportional) {
        const QSize s = img.size().scaled(w->size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), s);
      }
    } else if (FProportional && (img.width() > w->width() || img.height() > w->height())) {
      target = QRect(QPoint(0, 0), img.size().scaled(w->size(), Qt::KeepAspectRatio));
    }
    // Centring comes after sizing; the 100x50 target above centred in the 100x100 widget starts at
    // y 25.
    if (FCenter) target.moveCenter(w->rect().center());
    p.drawImage(target, img);
  };
  vclq::SetWidget(this, w);
}

TImage::~TImage() {
  // The paint and change callbacks capture this and the widget, so they are cleared before the
  // control goes.
  if (GcSurfaceWidget* w = GcSurfaceOf(this)) w->PaintFn = nullptr;
  FPicture->Bitmap()->Canvas()->OnChange = nullptr;
  FPicture->OnChange = nullptr;
}

TCanvas* TImage::Canvas() const {
  TBitmap* b = FPicture->Bitmap();
  // A fresh TImage gets a drawing surface of its own size. The resize fires the bitmap's OnChange,
  // which TPicture forwards to PictureChanged.
  if (b->Empty()) b->SetSize(Width(), Height());
  return b->Canvas();
}

void TImage::PictureChanged() {
  // AutoSize resizes only to a non-empty picture.
  if (FAutoSize && !FPicture->Bitmap()->Empty())
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  GcPostUpdate(vclq::WidgetOf(this));
}

void TImage::SetStretch(bool v) {
  FStretch = v;
  Invalidate();
}
void TImage::SetCenter(bool v) {
  FCenter = v;
  Invalidate();
}
void TImage::SetProportional(bool v) {
  FProportional = v;
  Invalidate();
}
void TImage::SetTransparent(bool v) {
  FTransparent = v;
  Invalidate();
}
void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  // Turning AutoSize on sizes the control at once; turning it off leaves the size as it is.
  if (v) PictureChanged();
}
void TImage::Invalidate() { GcPostUpdate(vclq::WidgetOf(this)); }
void TImage::Repaint() {
  if (QWidget* w = vclq::WidgetOf(this)) w->repaint();
}

// ---------------------------------------------------------------- TShape

namespace {
// Draws a graphic control through a canvas on an image of its size, over its parent's colour.
void GcPaintThroughCanvas(const TControl* c, QPainter& p, const std::function<void(TCanvas&)>& draw) {
  // At least 1x1, so a control of zero size still gets a valid image.
  QImage img(std::max(1, c->Width()), std::max(1, c->Height()), QImage::Format_RGB32);
  img.fill(vclqt::ToQRgb(GcParentColor(c)));
  TCanvas canvas;
  vclqt::AttachImage(canvas, &img);
  draw(canvas);
  // Detached before img goes out of scope.
  vclqt::AttachImage(canvas, nullptr);
  p.drawImage(0, 0, img);
}
}  // namespace

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  auto* w = new GcSurfaceWidget;
  w->PaintFn = [this](QPainter& p) { GcPaintThroughCanvas(this, p, [this](TCanvas& c) { PaintTo(c); }); };
  // Any pen or brush change repaints the shape.
  FPen->OnChange = [w](TObject*) { GcPostUpdate(w); };
  FBrush->OnChange = [w](TObject*) { GcPostUpdate(w); };
  vclq::SetWidget(this, w);
}

TShape::~TShape() {
  if (GcSurfaceWidget* w = GcSurfaceOf(this)) w->PaintFn = nullptr;
  FPen->OnChange = nullptr;
  FBrush->OnChange = nullptr;
}

void TShape::SetShape(TShapeType v) {
  // Setting the same shape again triggers no repaint.
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}
void TShape::Invalidate() { GcPostUpdate(vclq::WidgetOf(this)); }
void TShape::Repaint() {
  if (QWidget* w = vclq::WidgetOf(this)) w->repaint();
}

void TShape::PaintTo(TCanvas& c) const {
  c.Pen()->Assign(*FPen);
  c.Brush()->Assign(*FBrush);
  // The class library's geometry: the outline centred on the bounds' inner edge.
  const int pw = FPen->Style() == psClear ? 0 : FPen->Width();
  // Example: 100x60 with a width 1 pen gives Rectangle(0,0,100,60); with width 3, (1,1,99,59);
  // with psClear, (0,0,99,59). Square kinds centre on the shorter side: 100x60 with width 1 gives
  // (20,0,80,60), and RoundRect gets 15-pixel corners.
  int x = pw / 2, y = x;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  const int s = std::min(w, h);
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      c.Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      c.RoundRect(x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      c.Ellipse(x, y, x + w, y + h);
      break;
  }
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  auto* w = new GcSurfaceWidget;
  w->PaintFn = [this](QPainter& p) { GcPaintThroughCanvas(this, p, [this](TCanvas& c) { PaintTo(c); }); };
  vclq::SetWidget(this, w);
}

void TBevel::SetShape(TBevelShape v) {
  FShape = v;
  GcPostUpdate(vclq::WidgetOf(this));
}
void TBevel::SetStyle(TBevelStyle v) {
  FStyle = v;
  GcPostUpdate(vclq::WidgetOf(this));
}

void TBevel::PaintTo(TCanvas& c) const {
  // Lowered draws shadow at the top and left and highlight at the bottom and right; Raised swaps
  // them.
  const TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  const int w = Width(), h = Height();
  auto line = [&](TColor col, int x1, int y1, int x2, int y2) {
    c.Pen()->SetColor(col);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  };
  switch (FShape) {
    case bsBox:
      line(dark, 0, h - 1, 0, 0);
      line(dark, 0, 0, w, 0);
      line(light, w - 1, 0, w - 1, h);
      line(light, 0, h - 1, w - 1, h - 1);
      break;
    case bsFrame:
      // A clear brush keeps the rectangles from filling; two rectangles offset by one pixel form
      // the etched frame.
      c.Brush()->SetStyle(bsClear);
      c.Pen()->SetColor(dark);
      c.Rectangle(0, 0, w - 1, h - 1);
      c.Pen()->SetColor(light);
      c.Rectangle(1, 1, w, h);
      break;
    case bsTopLine:
      line(dark, 0, 0, w, 0);
      line(light, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(dark, 0, h - 2, w, h - 2);
      line(light, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(dark, 0, 0, 0, h);
      line(light, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(dark, w - 2, 0, w - 2, h);
      line(light, w - 1, 0, w - 1, h);
      break;
    // Only the parent-colour fill remains.
    case bsSpacer:
      break;
  }
}
