// Panels (a frame that paints its bevels and centred caption), radio groups and timers.
#include "ExtCtrls.h"

#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "internal/QtBridge.h"

namespace {

// Paints the panel from these public fields, which TPanel::Changed copies from its own properties
// before it calls update().
class ExtPanelWidget : public QWidget {
 public:
  TPanelBevel Inner = bvNone;
  TPanelBevel Outer = bvRaised;
  int BevelWidth = 1;
  bool Border = false;
  Qt::Alignment Align = Qt::AlignCenter;
  QString Caption;
  QColor Face = QColor(0xF0, 0xF0, 0xF0);

 protected:
  // Fills the face, then draws the optional border, the outer bevel and the inner bevel, each
  // shrinking r inward. The caption goes in what is left. Example: a 185-wide panel with Border, a
  // raised Outer and a lowered Inner, BevelWidth 2: left edge 0 → 1 → 3 → 5, and the text starts
  // at 7.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Face);
    QRect r = rect();
    auto bevel = [&](TPanelBevel b) {
      if (b == bvNone) return;
      const QColor light(255, 255, 255), dark(0xA0, 0xA0, 0xA0);
      for (int i = 0; i < BevelWidth; ++i) {
        // bvSpace draws nothing but still takes its BevelWidth pixels through the adjust below.
        if (b != bvSpace) {
          // Raised means light top and left edges with dark bottom and right edges; bvLowered
          // swaps the two colours.
          p.setPen(b == bvRaised ? light : dark);
          p.drawLine(r.left(), r.top(), r.right(), r.top());
          p.drawLine(r.left(), r.top(), r.left(), r.bottom());
          p.setPen(b == bvRaised ? dark : light);
          p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
          p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
        r.adjust(1, 1, -1, -1);
      }
    };
    if (Border) {
      p.setPen(Qt::black);
      // Shrunk on the right and bottom so the one-pixel outline stays inside the widget.
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    bevel(Outer);
    bevel(Inner);
    if (!Caption.isEmpty()) {
      p.setPen(palette().color(QPalette::WindowText));
      p.setFont(font());
      // Align holds only the horizontal flag; vertical centring is added here.
      p.drawText(r.adjusted(2, 0, -2, 0), static_cast<int>(Align | Qt::AlignVCenter), Caption);
    }
  }
};

// The cast holds only for controls whose widget is an ExtPanelWidget, as TPanel's constructor
// installs.
ExtPanelWidget* ExtPanel(const TControl* c) { return static_cast<ExtPanelWidget*>(vclq::WidgetOf(c)); }

}  // namespace

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  vclq::SetWidget(this, new ExtPanelWidget);
  SetBounds(0, 0, 185, 41);
}

// Each setter stores its field and then calls this, which pushes the whole state to the widget, so
// the order of property changes never matters. Any alignment other than left or right centres the
// caption.
void TPanel::Changed() {
  ExtPanelWidget* w = ExtPanel(this);
  w->Inner = FBevelInner;
  w->Outer = FBevelOuter;
  w->BevelWidth = FBevelWidth;
  w->Border = FBorderStyle == bsSingle;
  w->Align = FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
  w->Caption = vclq::DisplayText(FText);
  w->Face = vclqt::ToQColor(Color());
  w->update();
}

void TPanel::SetText(const String& Value) {
  FText = Value;
  Changed();
}
void TPanel::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  Changed();
}
void TPanel::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  Changed();
}
void TPanel::SetBevelWidth(int Value) {
  // Widths below 1 become 1 (0 → 1), so a bevel other than bvNone always takes at least one pixel.
  FBevelWidth = std::max(1, Value);
  Changed();
}
void TPanel::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  Changed();
}
void TPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Changed();
}
void TPanel::SetColor(TColor Value) {
  // The panel paints its own face from Face, not from the palette, so a colour change must reach
  // the widget too.
  TControl::SetColor(Value);
  Changed();
}

// ---------------------------------------------------------------- TRadioGroup

struct TRadioGroup::Buttons {
  // QPointer entries become null if Qt destroys a button, which is why every loop checks them.
  std::vector<QPointer<QRadioButton>> List;
  // Per-button flags from SetButtonEnabled, indexed like List.
  std::vector<bool> Enabled;
};

TRadioGroup::TRadioGroup(TComponent* AOwner) : TCustomControl(AOwner), FItems(this), FButtons(new Buttons) {
  vclq::SetWidget(this, new QGroupBox);
  SetBounds(0, 0, 185, 105);
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetText(const String& Value) {
  FText = Value;
  static_cast<QGroupBox*>(vclq::WidgetOf(this))->setTitle(vclq::QStr(Value));
  Arrange();  // the title's height moves the rows
}

// Any insert or delete rebuilds every button; a changed text only relabels the existing button.
void TRadioGroup::ItemInserted(int, const String&) { Rebuild(); }
void TRadioGroup::ItemDeleted(int) { Rebuild(); }
void TRadioGroup::ItemChanged(int Index, const String& S) {
  if (Index < static_cast<int>(FButtons->List.size()) && FButtons->List[static_cast<size_t>(Index)]) {
    FButtons->List[static_cast<size_t>(Index)]->setText(vclq::QStr(S));
  }
}
void TRadioGroup::ItemsCleared() {
  // Clearing drops the selection without firing OnClick.
  FItemIndex = -1;
  Rebuild();
}

// Deletes all buttons and creates one per item. An ItemIndex past the end is pulled back to the
// last item (4 with 3 items → 2) without OnClick, and earlier SetButtonEnabled choices are reset
// to enabled.
void TRadioGroup::Rebuild() {
  for (auto& b : FButtons->List) delete b.data();
  FButtons->List.clear();
  FButtons->Enabled.assign(static_cast<size_t>(FItems.Count()), true);
  if (FItemIndex >= FItems.Count()) FItemIndex = FItems.Count() - 1;
  QWidget* box = vclq::WidgetOf(this);
  for (int i = 0; i < FItems.Count(); ++i) {
    auto* b = new QRadioButton(vclq::QStr(FItems.Get(i)), box);
    // Exclusivity is kept by SetItemIndex, which unchecks the others; Qt's own switching is off.
    b->setAutoExclusive(false);
    b->setChecked(i == FItemIndex);
    b->setEnabled(Enabled());
    b->setFocusPolicy(Qt::StrongFocus);
    // i is captured by value, and the button is the context, so the connection ends with the
    // button.
    QObject::connect(b, &QRadioButton::clicked, b, [this, i] { ButtonClicked(i); });
    b->show();
    FButtons->List.emplace_back(b);
  }
  Arrange();
}

// Fills the buttons column by column. Example: 5 items in 2 columns on a 185×105 box with top 16:
// rows 3, column width (185−8−4)/2 = 86, row height (105−16−4)/3 = 28; items 0–2 go in column 0,
// items 3–4 in column 1.
void TRadioGroup::Arrange() {
  QWidget* box = vclq::WidgetOf(this);
  const int n = static_cast<int>(FButtons->List.size());
  // With no buttons, rows would be 0 and the row height below would divide by it.
  if (n == 0) return;
  const int cols = std::max(1, FColumns);
  const int rows = (n + cols - 1) / cols;
  // The rows start below the frame's top line (under the title): a circle touching the line
  // looks cut.
  const int top = std::max(16, box->contentsRect().top() + 1), left = 8;
  const int w = (box->width() - left - 4) / cols;
  const int h = std::max(1, (box->height() - top - 4) / rows);
  for (int i = 0; i < n; ++i) {
    QRadioButton* b = FButtons->List[static_cast<size_t>(i)];
    if (!b) continue;
    const int col = i / rows, row = i % rows;
    // A button shorter than its row keeps its own height and is centred in the row.
    const int bh = std::min(h, b->sizeHint().height());
    b->setGeometry(left + col * w, top + row * h + (h - bh) / 2, w, bh);
  }
}

void TRadioGroup::DoResize() {
  Arrange();
  TCustomControl::DoResize();
}

void TRadioGroup::SetColumns(int Value) {
  FColumns = std::clamp(Value, 1, 16);
  Arrange();
}

// Clamps to −1 … Count−1 (7 with 3 items → 2). An unchanged index returns without OnClick;
// otherwise the buttons are set with their signals blocked and OnClick fires once.
void TRadioGroup::SetItemIndex(int Value) {
  if (Value < -1) Value = -1;
  if (Value >= FItems.Count()) Value = FItems.Count() - 1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  for (size_t i = 0; i < FButtons->List.size(); ++i) {
    if (QRadioButton* b = FButtons->List[i]) {
      const QSignalBlocker block(b);
      b->setChecked(static_cast<int>(i) == Value);
    }
  }
  Click();
}

// With auto-exclusivity off, a click on the checked button unchecks it, so it is checked again and
// nothing fires.
void TRadioGroup::ButtonClicked(int Index) {
  if (Index == FItemIndex) {
    if (QRadioButton* b = FButtons->List[static_cast<size_t>(Index)]) {
      const QSignalBlocker block(b);
      b->setChecked(true);
    }
    return;
  }
  SetItemIndex(Index);
}

void TRadioGroup::SetEnabled(bool Value) {
  TCustomControl::SetEnabled(Value);
  for (size_t i = 0; i < FButtons->List.size(); ++i) {
    // A button is enabled only when both the group and its own flag allow it.
    if (QRadioButton* b = FButtons->List[i]) b->setEnabled(Value && FButtons->Enabled[i]);
  }
}

void TRadioGroup::SetButtonEnabled(int Index, bool Value) {
  if (Index < 0 || Index >= static_cast<int>(FButtons->List.size())) return;
  FButtons->Enabled[static_cast<size_t>(Index)] = Value;
  if (QRadioButton* b = FButtons->List[static_cast<size_t>(Index)]) b->setEnabled(Value && Enabled());
}

// ---------------------------------------------------------------- TTimer

struct TTimer::Impl {
  QTimer Timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(new Impl) {
  // The timer itself is the context, so the connection ends with Impl. OnTimer is checked on every
  // tick.
  QObject::connect(&FImpl->Timer, &QTimer::timeout, &FImpl->Timer, [this] {
    if (OnTimer) OnTimer(this);
  });
  // The timer runs from construction with the defaults: enabled, 1000 ms.
  Update();
}

TTimer::~TTimer() { FImpl->Timer.stop(); }

// Stopping and starting again also restarts the countdown. An interval of 0 leaves the timer
// stopped, and intervals above the int range are capped, since QTimer takes an int.
void TTimer::Update() {
  FImpl->Timer.stop();
  if (FEnabled && FInterval > 0) FImpl->Timer.start(static_cast<int>(std::min<Cardinal>(FInterval, 0x7FFFFFFF)));
}

void TTimer::SetEnabled(bool Value) {
  // An unchanged value returns early, so it does not restart the countdown.
  if (Value == FEnabled) return;
  FEnabled = Value;
  Update();
}

void TTimer::SetInterval(Cardinal Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  Update();
}
