// Progress bar on QProgressBar; status bar as a row of sunken labels.
#include "ComCtrls.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

#include "internal/QtBridge.h"

// ---------------------------------------------------------------- TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  // The widget's text is hidden; SetWidget ties the widget to this control before any geometry is
  // set.
  auto* p = new QProgressBar;
  p->setTextVisible(false);
  vclq::SetWidget(this, p);
  SetBounds(0, 0, 150, 16);
  // Pushes the default Min 0, Max 100 and Position 0 into the new widget.
  Sync();
}

void TProgressBar::Sync() {
  auto* p = static_cast<QProgressBar*>(vclq::WidgetOf(this));
  // The widget's top is max(FMin, FMax), so a Max set below Min gives an empty range at Min
  // instead of an inverted one; Min 50 with Max 20 gives the range 50..50.
  p->setRange(FMin, std::max(FMin, FMax));
  p->setValue(FPosition);
}

void TProgressBar::SetMin(int Value) {
  FMin = Value;
  // Raising Min pulls Position up with it: Position 10 becomes 30 after SetMin(30).
  FPosition = std::max(FPosition, FMin);
  Sync();
}

void TProgressBar::SetMax(int Value) {
  FMax = Value;
  // Lowering Max pulls Position down to the effective top, which never falls below Min.
  FPosition = std::min(FPosition, std::max(FMin, FMax));
  Sync();
}

void TProgressBar::SetPosition(int Value) {
  // The upper bound is never below FMin, so std::clamp always gets lo <= hi.
  FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
  Sync();
}

void TProgressBar::StepIt() {
  int next = FPosition + FStep;
  // Overshoot carries past Min: Min 0, Max 100, Step 10, Position 95 gives 105, then 0 + 5 = 5. A
  // step that still overshoots after wrapping is clamped by SetPosition.
  if (next > FMax) next = FMin + (next - FMax);  // the control wraps around
  SetPosition(next);
}

// No wrapping here; the sum is only clamped.
void TProgressBar::StepBy(int Delta) { SetPosition(FPosition + Delta); }

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  FOrientation = Value;
  static_cast<QProgressBar*>(vclq::WidgetOf(this))->setOrientation(Value == pbVertical ? Qt::Vertical : Qt::Horizontal);
}

// ---------------------------------------------------------------- TStatusBar

void TStatusPanel::SetText(const String& Value) {
  FText = Value;
  // Every panel setter stores the value and then relays the whole bar; FBar is null for a panel
  // that no bar has adopted.
  if (FBar) FBar->PanelsChanged();
}
void TStatusPanel::SetWidth(int Value) {
  FWidth = Value;
  if (FBar) FBar->PanelsChanged();
}
void TStatusPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  if (FBar) FBar->PanelsChanged();
}
void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  FBevel = Value;
  if (FBar) FBar->PanelsChanged();
}

TStatusPanel* TStatusPanels::Add() {
  // The panel takes the bar pointer and its index at the moment it is added.
  auto p = std::make_unique<TStatusPanel>();
  p->FBar = FBar;
  p->FIndex = Count();
  FPanels.push_back(std::move(p));
  if (FBar) FBar->PanelsChanged();
  return FPanels.back().get();
}

void TStatusPanels::Clear() {
  // Destroys every panel, so pointers returned by Add no longer point at live panels.
  FPanels.clear();
  if (FBar) FBar->PanelsChanged();
}

struct TStatusBar::Labels {
  // One label per shown panel; a QPointer turns null if the label is deleted along with its host.
  std::vector<QPointer<QLabel>> List;
};

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner), FPanels(new TStatusPanels), FLabels(new Labels) {
  // Back pointer through which Add and Clear relay the bar.
  FPanels->FBar = this;
  // A plain host widget whose child labels are placed by hand in PanelsChanged.
  vclq::SetWidget(this, new QWidget);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

// From here on, the collection no longer relays this bar.
TStatusBar::~TStatusBar() { FPanels->FBar = nullptr; }

void TStatusBar::SetSimplePanel(bool Value) {
  FSimplePanel = Value;
  PanelsChanged();
}

void TStatusBar::SetSimpleText(const String& Value) {
  FSimpleText = Value;
  PanelsChanged();
}

void TStatusBar::PanelsChanged() {
  QWidget* host = vclq::WidgetOf(this);
  if (!host) return;
  // Simple mode shows exactly one label, whatever the panel count.
  const int n = FSimplePanel ? 1 : FPanels->Count();
  while (static_cast<int>(FLabels->List.size()) > n) {
    // Surplus labels go from the end; deleting a null QPointer's data is a no-op.
    delete FLabels->List.back().data();
    FLabels->List.pop_back();
  }
  while (static_cast<int>(FLabels->List.size()) < n) {
    auto* l = new QLabel(host);
    l->setTextFormat(Qt::PlainText);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->show();
    FLabels->List.emplace_back(l);
  }
  int x = 0;
  for (int i = 0; i < n; ++i) {
    QLabel* l = FLabels->List[static_cast<size_t>(i)];
    // A label that is gone is skipped without advancing x.
    if (!l) continue;
    int w;
    if (FSimplePanel) {
      l->setText(vclq::DisplayText(FSimpleText));
      w = host->width();
    } else {
      const TStatusPanel* p = FPanels->Items(i);
      l->setText(vclq::DisplayText(p->Text()));
      l->setAlignment((p->Alignment() == taRightJustify ? Qt::AlignRight
                       : p->Alignment() == taCenter    ? Qt::AlignHCenter
                                                       : Qt::AlignLeft) | Qt::AlignVCenter);
      // The frame is set before measuring, because frameWidth() depends on it.
      l->setFrameStyle(p->Bevel() == pbNone ? QFrame::NoFrame
                                            : (QFrame::Panel | (p->Bevel() == pbRaised ? QFrame::Raised : QFrame::Sunken)));
      // Never narrower than its text in the font shown here (frame, a pixel each side, and
      // the gap to the next panel), whatever width the unit gave it.
      const int fit = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 4;
      // Width 50 with text needing 80 gives 80; empty text keeps the panel's Width.
      w = std::max(p->Width(), l->text().isEmpty() ? 0 : fit);
      // The last panel stretches to the bar's right edge, but never shrinks: host 300, x 180 and w
      // 80 give 120.
      if (i == n - 1) w = std::max(w, host->width() - x);
    }
    // The label is two pixels narrower than its slot, leaving a gap, while x still advances by the
    // full slot.
    l->setGeometry(x, 0, std::max(0, w - 2), host->height());
    x += w;
  }
}

void TStatusBar::DoResize() {
  // Labels are laid out before OnResize runs, so the handler sees the new geometry.
  PanelsChanged();
  TWinControl::DoResize();
}
