// Track bars on QSlider, scroll bars on QScrollBar, up-down spinners on two arrow buttons.
// Qt's own signals never reach the units directly: every change goes through the
// control, which fires OnChange only when its Position really changed.
#include "Sliders.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <algorithm>

#include "internal/QtBridge.h"

namespace {

// QSlider with the class library's keys and tick marks.
class SlTrackWidget : public QSlider {
 public:
  // The owner supplies the step sizes and tick values; the slider holds only its value.
  explicit SlTrackWidget(TTrackBar* owner) : FOwner(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    int v = value();
    switch (e->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        v -= FOwner->LineSize();
        break;
      case Qt::Key_Right:
      case Qt::Key_Down:
        v += FOwner->LineSize();
        break;
      case Qt::Key_PageUp:
        v -= FOwner->PageSize();
        break;
      case Qt::Key_PageDown:
        v += FOwner->PageSize();
        break;
      case Qt::Key_Home:
        v = minimum();
        break;
      case Qt::Key_End:
        v = maximum();
        break;
      default:
        QSlider::keyPressEvent(e);
        return;
    }
    // The value is clamped before setValue: at value 8 with LineSize 5 and Max 10, Right gives 13,
    // which is set as 10. The valueChanged this emits reaches WidgetMoved, which fires OnChange.
    setValue(std::clamp(v, minimum(), maximum()));
    e->accept();
  }

  void paintEvent(QPaintEvent* e) override {
    QSlider::paintEvent(e);
    const std::vector<int> ticks = FOwner->TickValues();
    if (ticks.empty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool horiz = orientation() == Qt::Horizontal;
    // near is true unless only the bottom or right side is asked for, and far unless only the top
    // or left side is.
    const bool near = FOwner->TickMarks() != tmBottomRight;  // top or left side
    const bool far = FOwner->TickMarks() != tmTopLeft;
    // Ticks of 3 pixels stand 2 pixels beside the thumb, as the class library draws them, so
    // that texts placed next to the bar keep clear of them.
    const auto along = [](int Edge, int Step, int Limit) { return std::clamp(Edge + Step, 0, Limit); };
    for (int v : ticks) {
      opt.sliderPosition = v;
      opt.sliderValue = v;
      // Asks the style where the handle would sit at value v, so each tick lines up with the
      // thumb's centre at that value.
      const QRect h = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
      const QPoint c = h.center();
      if (horiz) {
        // Example: a handle top at 10 gives a line from y 5 to y 7. The ends are clamped so that a
        // tick never leaves the widget.
        if (near) p.drawLine(c.x(), along(h.top(), -5, height() - 1), c.x(), along(h.top(), -3, height() - 1));
        if (far)
          p.drawLine(c.x(), along(h.bottom(), 3, height() - 1), c.x(), along(h.bottom(), 5, height() - 1));
      } else {
        if (near) p.drawLine(along(h.left(), -5, width() - 1), c.y(), along(h.left(), -3, width() - 1), c.y());
        if (far) p.drawLine(along(h.right(), 3, width() - 1), c.y(), along(h.right(), 5, width() - 1), c.y());
      }
    }
  }

 private:
  TTrackBar* FOwner;
};

SlTrackWidget* SlTrackOf(const TTrackBar* t) { return static_cast<SlTrackWidget*>(vclq::WidgetOf(t)); }

}  // namespace

// ---------------------------------------------------------------- TTrackBar

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new SlTrackWidget(this);
  // Tracking makes every drag step emit valueChanged, so OnChange follows the thumb instead of
  // waiting for the release.
  w->setTracking(true);
  QObject::connect(w, &QSlider::valueChanged, [this](int v) { WidgetMoved(v); });
  vclq::SetWidget(this, w);
  SetTabStop(true);
  Sync();
}

TTrackBar::~TTrackBar() {
  // Removes every connection on the widget, so no later valueChanged can run the lambda that holds
  // this.
  if (QWidget* w = vclq::WidgetOf(this)) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

// Order matters here. changed is computed before FPosition is overwritten, and OnChange runs after
// Sync so that the handler sees the widget matching the fields. Example: Apply(15, 0, 10) with
// Position 10 stores 10 and fires nothing.
void TTrackBar::Apply(int pos, int lo, int hi) {
  if (hi < lo) hi = lo;
  pos = std::clamp(pos, lo, hi);
  const bool changed = pos != FPosition;
  FMin = lo;
  FMax = hi;
  FPosition = pos;
  Sync();
  if (changed && OnChange) OnChange(this);
}

void TTrackBar::Sync() {
  SlTrackWidget* w = SlTrackOf(this);
  if (w == nullptr) return;
  // Blocked so these setters emit no valueChanged; only the user's moves reach WidgetMoved.
  const QSignalBlocker block(w);
  w->setOrientation(FOrientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
  // Min at the top of a vertical bar, and Up moves toward it.
  w->setInvertedAppearance(FOrientation == trVertical);
  // The range is set before the value so that the value is not clamped to the old range.
  w->setRange(FMin, FMax);
  w->setValue(FPosition);
  // Qt needs positive steps, so a LineSize or PageSize of 0 steps by 1, while the fields keep what
  // was set.
  w->setSingleStep(std::max(1, FLineSize));
  w->setPageStep(std::max(1, FPageSize));
  w->update();
}

void TTrackBar::WidgetMoved(int v) {
  if (v == FPosition) return;
  FPosition = std::clamp(v, FMin, FMax);
  if (OnChange) OnChange(this);
}

// A Min above Max raises Max with it: SetMin(20) with Max 10 gives the range 20..20 and Position
// 20.
void TTrackBar::SetMin(int v) { Apply(FPosition, v, std::max(FMax, v)); }
void TTrackBar::SetMax(int v) { Apply(FPosition, std::min(FMin, v), v); }
void TTrackBar::SetPosition(int v) { Apply(v, FMin, FMax); }
void TTrackBar::SetRange(int AMin, int AMax) { Apply(FPosition, AMin, AMax); }
void TTrackBar::SetFrequency(int v) {
  FFrequency = v;
  Sync();
}
void TTrackBar::SetLineSize(int v) {
  FLineSize = v;
  Sync();
}
void TTrackBar::SetPageSize(int v) {
  FPageSize = v;
  Sync();
}
void TTrackBar::SetOrientation(TTrackBarOrientation v) {
  FOrientation = v;
  Sync();
}
void TTrackBar::SetTickStyle(TTickStyle v) {
  FTickStyle = v;
  Sync();
}
void TTrackBar::SetTickMarks(TTickMark v) {
  FTickMarks = v;
  Sync();
}
void TTrackBar::SetTick(int Value) {
  if (std::find(FTicks.begin(), FTicks.end(), Value) == FTicks.end()) FTicks.push_back(Value);
  Sync();
}
void TTrackBar::ClearTicks() {
  FTicks.clear();
  Sync();
}
void TTrackBar::SetThumbLength(int v) { FThumbLength = v; }
void TTrackBar::SetSelStart(int v) { FSelStart = v; }
void TTrackBar::SetSelEnd(int v) { FSelEnd = v; }

// tsNone gives no ticks. Otherwise Min is always included, and Max too when it differs from Min.
std::vector<int> TTrackBar::TickValues() const {
  std::vector<int> out;
  if (FTickStyle == tsNone) return out;
  out.push_back(FMin);
  if (FTickStyle == tsAuto && FFrequency > 0) {
    // Counts in long long so that adding Frequency near INT_MAX cannot overflow. Example: Min 0,
    // Max 10 and Frequency 3 give 0, 3, 6, 9, 10.
    for (long long v = static_cast<long long>(FMin) + FFrequency; v < FMax; v += FFrequency)
      out.push_back(static_cast<int>(v));
  } else if (FTickStyle == tsManual) {
    // Manual ticks outside the open range Min..Max are skipped, because Min and Max are added
    // anyway.
    for (int t : FTicks)
      if (t > FMin && t < FMax) out.push_back(t);
  }
  if (FMax != FMin) out.push_back(FMax);
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- TScrollBar

namespace {
QScrollBar* SlScrollOf(const TScrollBar* s) { return static_cast<QScrollBar*>(vclq::WidgetOf(s)); }

// Maps Qt's slider actions to scroll codes; a drag, and any other action not listed, counts as
// scTrack.
TScrollCode SlCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return scLineDown;
    case QAbstractSlider::SliderSingleStepSub:
      return scLineUp;
    case QAbstractSlider::SliderPageStepAdd:
      return scPageDown;
    case QAbstractSlider::SliderPageStepSub:
      return scPageUp;
    case QAbstractSlider::SliderToMinimum:
      return scTop;
    case QAbstractSlider::SliderToMaximum:
      return scBottom;
    default:
      return scTrack;
  }
}
}  // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new QScrollBar(Qt::Horizontal);
  w->setTracking(true);
  // Qt has moved its slider position but not yet its value: the unit sees the scroll
  // first (and may change where it goes), then the new Position.
  QObject::connect(w, &QAbstractSlider::actionTriggered, [this, w](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    UserScroll(SlCodeOf(action), w->sliderPosition());
    // Qt applies the slider position as the new value after this handler returns, so writing
    // FPosition back here makes the OnScroll handler's choice win.
    w->setSliderPosition(std::clamp(FPosition, w->minimum(), w->maximum()));
  });
  QObject::connect(w, &QAbstractSlider::sliderReleased, [this, w] {
    // A release reports the final position as scPosition, then sends scEndScroll with a copy of
    // Position; any change the handler makes to that copy is dropped.
    UserScroll(scPosition, w->sliderPosition());
    int pos = FPosition;
    if (OnScroll) OnScroll(this, scEndScroll, pos);
  });
  QObject::connect(w, &QAbstractSlider::valueChanged, [this](int v) {
    if (v != FPosition) UserScroll(scPosition, v);
  });
  vclq::SetWidget(this, w);
  SetTabStop(true);
  Sync();
}

TScrollBar::~TScrollBar() {
  if (QWidget* w = vclq::WidgetOf(this)) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

// OnScroll may rewrite pos; SetPosition then clamps it to Min..Max and fires OnChange only if it
// changed.
void TScrollBar::UserScroll(TScrollCode Code, int v) {
  int pos = v;
  if (OnScroll) OnScroll(this, Code, pos);
  SetPosition(pos);
}

void TScrollBar::Sync() {
  QScrollBar* w = SlScrollOf(this);
  if (w == nullptr) return;
  const QSignalBlocker block(w);
  w->setOrientation(FKind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
  // The user reaches Max - PageSize + 1 at most, as in the class library.
  const int userMax = std::max(FMin, FPageSize > 1 ? FMax - (FPageSize - 1) : FMax);
  w->setRange(FMin, userMax);
  w->setSingleStep(std::max(1, FSmallChange));
  w->setPageStep(std::max(1, FLargeChange));
  w->setValue(std::clamp(FPosition, FMin, userMax));
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) AMax = AMin;
  APosition = std::clamp(APosition, AMin, AMax);
  const bool changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  Sync();
  if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetKind(TScrollBarKind v) {
  FKind = v;
  Sync();
}
void TScrollBar::SetMin(int v) { SetParams(FPosition, v, std::max(FMax, v)); }
void TScrollBar::SetMax(int v) { SetParams(FPosition, std::min(FMin, v), v); }
void TScrollBar::SetPosition(int v) { SetParams(v, FMin, FMax); }
void TScrollBar::SetSmallChange(int v) {
  FSmallChange = v;
  Sync();
}
void TScrollBar::SetLargeChange(int v) {
  FLargeChange = v;
  Sync();
}
void TScrollBar::SetPageSize(int v) {
  FPageSize = std::max(0, v);
  Sync();
}

// ---------------------------------------------------------------- TUpDown

namespace {
class SlUpDownWidget : public QWidget {
 public:
  std::function<void()> OnResized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (OnResized) OnResized();
  }
};

// Up and Down in the associated control click the arrows.
class SlArrowKeyFilter : public QObject {
 public:
  explicit SlArrowKeyFilter(TUpDown* owner) : FOwner(owner) {}
  bool eventFilter(QObject*, QEvent* ev) override {
    // Lets the key through when ArrowKeys is off or the control is disabled. Returning true keeps
    // the associate from seeing an Up or Down that was handled here.
    if (ev->type() != QEvent::KeyPress || !FOwner->ArrowKeys() || !FOwner->Enabled()) return false;
    const int k = static_cast<QKeyEvent*>(ev)->key();
    if (k != Qt::Key_Up && k != Qt::Key_Down) return false;
    FOwner->ClickButton(k == Qt::Key_Up ? btNext : btPrev);
    return true;
  }

 private:
  TUpDown* FOwner;
};

QString SlNumberText(int v, bool thousands) {
  QString digits = QString::number(v < 0 ? -static_cast<long long>(v) : v);
  if (thousands)
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return v < 0 ? QLatin1Char('-') + digits : digits;
}
}  // namespace

struct TUpDown::UdImpl {
  QToolButton* Next = nullptr;
  QToolButton* Prev = nullptr;
  // QPointer turns null when the associate's widget is destroyed, which ShowInAssociate and
  // ClickButton both check.
  QPointer<QWidget> AssocWidget;
  QObject* KeyFilter = nullptr;  // Up and Down in the associated control
};

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner), FUd(new UdImpl) {
  auto* w = new SlUpDownWidget;
  FUd->Next = new QToolButton(w);
  FUd->Prev = new QToolButton(w);
  for (QToolButton* b : {FUd->Next, FUd->Prev}) {
    // Holding a button repeats its clicks, and since the buttons take no focus, clicking them
    // leaves the focus where it was.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(FUd->Next, &QToolButton::clicked, [this] { ClickButton(btNext); });
  QObject::connect(FUd->Prev, &QToolButton::clicked, [this] { ClickButton(btPrev); });
  FUd->KeyFilter = new SlArrowKeyFilter(this);
  w->OnResized = [this] { Layout(); };
  vclq::SetWidget(this, w);
  Layout();
}

TUpDown::~TUpDown() {
  // Cleared first so that a resize during teardown cannot call Layout on an object being
  // destroyed.
  if (auto* w = static_cast<SlUpDownWidget*>(vclq::WidgetOf(this))) w->OnResized = nullptr;
  if (FUd->AssocWidget) FUd->AssocWidget->removeEventFilter(FUd->KeyFilter);
  // The click lambdas hold this and have no context object, so they are cut off before this goes.
  for (QToolButton* b : {FUd->Next, FUd->Prev}) QObject::disconnect(b, nullptr, nullptr, nullptr);
  delete FUd->KeyFilter;
  delete FUd;
}

void TUpDown::Layout() {
  QWidget* w = vclq::WidgetOf(this);
  if (w == nullptr) return;
  const int width = w->width(), height = w->height();
  if (FOrientation == udVertical) {
    FUd->Next->setArrowType(Qt::UpArrow);
    FUd->Prev->setArrowType(Qt::DownArrow);
    // In the vertical layout Next takes the top half and Prev the rest, so with a height of 21
    // Next gets 10 pixels and Prev 11.
    FUd->Next->setGeometry(0, 0, width, height / 2);
    FUd->Prev->setGeometry(0, height / 2, width, height - height / 2);
  } else {
    FUd->Next->setArrowType(Qt::RightArrow);
    FUd->Prev->setArrowType(Qt::LeftArrow);
    FUd->Prev->setGeometry(0, 0, width / 2, height);
    FUd->Next->setGeometry(width / 2, 0, width - width / 2, height);
  }
}

void TUpDown::SetOrientation(TUDOrientation v) {
  FOrientation = v;
  Layout();
}

void TUpDown::SetMin(int v) {
  FMin = v;
  // Position is clamped into the range whichever bound is larger: Min 10, Max 0 and Position 20
  // give 10. No OnChanging or OnClick fires here.
  FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
  ShowInAssociate();
}
void TUpDown::SetMax(int v) {
  FMax = v;
  FPosition = std::clamp(FPosition, std::min(FMin, FMax), std::max(FMin, FMax));
  ShowInAssociate();
}
void TUpDown::SetPosition(int v) {
  FPosition = std::clamp(v, std::min(FMin, FMax), std::max(FMin, FMax));
  ShowInAssociate();
}
void TUpDown::SetThousands(bool v) {
  FThousands = v;
  ShowInAssociate();
}

void TUpDown::SetAssociate(TWinControl* v) {
  // Moves the key filter from the old associate's widget to the new one before the pointers
  // change.
  if (FUd->AssocWidget) FUd->AssocWidget->removeEventFilter(FUd->KeyFilter);
  FAssociate = v;
  FUd->AssocWidget = vclq::WidgetOf(v);
  if (FUd->AssocWidget) FUd->AssocWidget->installEventFilter(FUd->KeyFilter);
  ShowInAssociate();
}

void TUpDown::ShowInAssociate() {
  // The associate may have been freed before us; its widget went with it.
  if (FAssociate == nullptr || !FUd->AssocWidget) return;
  FAssociate->SetText(vclq::FromQ(SlNumberText(FPosition, FThousands)));
}

void TUpDown::ClickButton(TUDBtnType Button) {
  if (!Enabled()) return;
  const int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
  if (FAssociate != nullptr && FUd->AssocWidget) {
    // A click starts from the number the associated text holds, as the buddy rule has it.
    QString t = vclq::QStr(FAssociate->Text()).trimmed();
    // Commas are removed so that text shown with Thousands parses back. Text that does not parse,
    // or is out of range, leaves Position as it was.
    t.remove(QLatin1Char(','));
    bool ok = false;
    const int typed = t.toInt(&ok);
    if (ok && typed >= lo && typed <= hi) FPosition = typed;
  }
  // Up (or right) goes toward Max, even where Min is the larger number.
  const long long step = (FMin <= FMax ? 1 : -1) * static_cast<long long>(FIncrement);
  long long n = static_cast<long long>(FPosition) + (Button == btNext ? step : -step);
  // Past an end the value stops at that end, or with Wrap jumps to the other one: with Min 0, Max
  // 10 and Increment 3, Next from 9 gives 10, or 0 with Wrap.
  if (n > hi) n = FWrap ? lo : hi;
  if (n < lo) n = FWrap ? hi : lo;
  if (n == FPosition) return;  // at the end of the range: no click
  bool allow = true;
  // OnChanging runs first, and OnChangingEx runs only if OnChanging allowed the step; either one
  // can veto. OnChangingEx gets the proposed value cast to SmallInt.
  if (OnChanging) OnChanging(this, allow);
  if (allow && OnChangingEx)
    OnChangingEx(this, allow, static_cast<SmallInt>(n), Button == btNext ? updUp : updDown);
  if (!allow) return;
  FPosition = static_cast<int>(n);
  ShowInAssociate();
  if (OnClick) OnClick(this, Button);
}
