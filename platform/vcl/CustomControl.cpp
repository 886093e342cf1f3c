// TCustomControl's own drawing: a plain widget with the paint box's backing image.
#include <QWidget>

#include "Controls.h"
#include "GraphCtrls.h"
#include "internal/QtBridge.h"

// Once PaintsItself runs, the control owns a plain widget and a paint surface that calls Paint
// with the control's Color; Canvas, Invalidate and Repaint then go to that surface, otherwise to
// the ordinary windowed control.
TCustomControl::~TCustomControl() { delete FSurface; }

void TCustomControl::PaintsItself() {
  // A second call does nothing, so the widget and the surface are made only once.
  if (FSurface != nullptr) return;
  auto* w = new QWidget;
  vclq::SetWidget(this, w);
  FSurface = new TPaintSurface(
      this, [this] { Paint(); }, [this] { return Color(); });
}

TCanvas* TCustomControl::Canvas() const { return FSurface != nullptr ? FSurface->Canvas() : nullptr; }

void TCustomControl::Invalidate() {
  if (FSurface != nullptr)
    FSurface->Invalidate();
  else
    TWinControl::Invalidate();
}

void TCustomControl::Repaint() {
  if (FSurface != nullptr)
    FSurface->Repaint();
  else
    TWinControl::Repaint();
}
