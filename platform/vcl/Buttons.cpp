// TBitBtn on QPushButton and TSpeedButton on QToolButton, glyphs from TBitmap.
#include "Buttons.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "Forms.h"
#include "internal/QtBridge.h"

namespace {

// The first of NumGlyphs side-by-side images, its transparent colour (the bottom-left
// pixel) left out, as the class library draws glyphs.
QIcon BtnGlyphIcon(const TBitmap& bmp, int numGlyphs) {
  // The slice is one glyph wide: a 64x16 bitmap with NumGlyphs 4 gives a 16x16 slice. Every pixel
  // whose RGB equals the bottom-left pixel's, alpha ignored, becomes fully transparent.
  if (bmp.Empty()) return QIcon();
  const QImage& img = vclqt::BitmapImage(bmp);
  const int w = img.width() / std::max(1, numGlyphs);
  QImage slice = img.copy(0, 0, w, img.height()).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = slice.pixel(0, slice.height() - 1);
  for (int y = 0; y < slice.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(slice.scanLine(y));
    for (int x = 0; x < slice.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
  }
  return QIcon(QPixmap::fromImage(slice));
}

}  // namespace

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner, new QPushButton), FGlyph(new TBitmap) {
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

// Cleared before the glyph member is destroyed, so no change it reports afterwards reaches this
// object.
TBitBtn::~TBitBtn() { FGlyph->OnChange = nullptr; }

// kInfo is indexed by the enum value, so its rows must follow TBitBtnKind's order. bkCustom only
// records the kind and leaves caption, result, default and cancel as they are.
void TBitBtn::SetKind(TBitBtnKind Value) {
  FKind = Value;
  struct KindInfo {
    const char* Caption;
    TModalResult Result;
    bool Default, Cancel;
  };
  static const KindInfo kInfo[] = {
      {"", mrNone, false, false},        {"OK", mrOk, true, false},       {"Cancel", mrCancel, false, true},
      {"&Help", mrNone, false, false},   {"&Yes", mrYes, true, false},    {"&No", mrNo, false, true},
      {"&Close", mrNone, false, false},  {"Abort", mrAbort, false, true}, {"&Retry", mrRetry, false, false},
      {"&Ignore", mrIgnore, false, false}, {"&All", mrAll, false, false},
  };
  if (Value == bkCustom) return;
  const KindInfo& k = kInfo[Value];
  SetCaption(k.Caption);
  SetModalResult(k.Result);
  SetDefault(k.Default);
  SetCancel(k.Cancel);
}

void TBitBtn::SetNumGlyphs(int Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  GlyphChanged();
}

void TBitBtn::GlyphChanged() {
  auto* b = static_cast<QPushButton*>(vclq::WidgetOf(this));
  if (b) b->setIcon(BtnGlyphIcon(*FGlyph, FNumGlyphs));
}

// A Close button on a form runs TWinControl::Click rather than TButton::Click, then closes the
// form; without a parent form it clicks as a plain button.
void TBitBtn::Click() {
  if (FKind == bkClose) {
    if (TCustomForm* form = GetParentForm()) {
      TWinControl::Click();
      form->Close();
      return;
    }
  }
  TButton::Click();
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(new TBitmap) {
  // The connection's context is the widget itself, so it ends when the widget is destroyed.
  auto* b = new QToolButton;
  b->setAutoRaise(false);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  vclq::SetWidget(this, b);
  SetBounds(0, 0, 23, 22);
  QObject::connect(b, &QToolButton::clicked, b, [this] { Click(); });
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::SetText(const String& Value) {
  FText = Value;
  static_cast<QToolButton*>(vclq::WidgetOf(this))->setText(vclq::QStr(Value));
}

// Signals are blocked so that setting the state from code fires nothing; the widget is checkable
// only inside a group.
void TSpeedButton::Sync() {
  auto* b = static_cast<QToolButton*>(vclq::WidgetOf(this));
  const QSignalBlocker block(b);
  b->setCheckable(FGroupIndex != 0);
  b->setChecked(FGroupIndex != 0 && FDown);
}

void TSpeedButton::SetGroupIndex(int Value) {
  FGroupIndex = Value;
  if (Value == 0) FDown = false;
  Sync();
}

// Outside a group a button is always up. An unchanged value still syncs, putting the widget back
// to the stored state after a native toggle. Only buttons of the same parent and group are put up.
void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) {
    Sync();
    return;
  }
  FDown = Value;
  if (Value && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
        other->FDown = false;
        other->Sync();
      }
    }
  }
  Sync();
}

void TSpeedButton::SetFlat(bool Value) {
  FFlat = Value;
  static_cast<QToolButton*>(vclq::WidgetOf(this))->setAutoRaise(Value);
}

void TSpeedButton::SetNumGlyphs(int Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  GlyphChanged();
}

void TSpeedButton::GlyphChanged() {
  auto* b = static_cast<QToolButton*>(vclq::WidgetOf(this));
  if (!b) return;
  const QIcon icon = BtnGlyphIcon(*FGlyph, FNumGlyphs);
  b->setIcon(icon);
  // The icon is sized to one glyph: a 64-wide glyph with NumGlyphs 4 gives 16.
  if (!FGlyph->Empty()) b->setIconSize(QSize(FGlyph->Width() / FNumGlyphs, FGlyph->Height()));
  b->setToolButtonStyle(FText.empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// A disabled button does nothing. A down button in a group stays down unless AllowAllUp; the Sync
// afterwards undoes whatever the checkable widget toggled on its own.
void TSpeedButton::Click() {
  if (!Enabled()) return;
  if (FGroupIndex != 0) {
    if (FDown) {
      if (FAllowAllUp) SetDown(false);
    } else {
      SetDown(true);
    }
    Sync();
  }
  TGraphicControl::Click();
}
