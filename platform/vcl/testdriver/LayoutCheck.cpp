// The layout measurement of LayoutCheck.h over the widgets the controls are built on.
#include "LayoutCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphCtrls.h"
#include "internal/QtBridge.h"

namespace {

// "&Open" as shown: single ampersands mark the mnemonic, "&&" is one ampersand.
QString ShownText(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

double WidestLine(const QFont& Font, const QString& Text) {
  const QFontMetricsF m(Font);
  double w = 0;
  for (const QString& line : Text.split(QLatin1Char('\n'))) w = std::max(w, m.horizontalAdvance(line));
  return w;
}

std::string Describe(const QWidget* W, const QString& Text) {
  std::ostringstream o;
  const TControl* c = vclq::ControlOf(W);
  o << (c != nullptr && !c->Name().empty() ? c->Name() : W->metaObject()->className()) << " \""
    << Text.toStdString() << "\" at " << W->x() << "," << W->y() << " " << W->width() << "x" << W->height();
  return o.str();
}

// Text wider than Room, or taller than the control, is a fault.
void CheckText(const QWidget* W, const QString& Text, double Room, int RoomHeight, std::vector<std::string>& Out) {
  if (Text.trimmed().isEmpty()) return;
  const double w = WidestLine(W->font(), Text);
  if (w > Room + 0.5) {
    Out.push_back(Describe(W, Text) + ": text " + std::to_string(static_cast<int>(std::ceil(w))) +
                  " px wide in " + std::to_string(static_cast<int>(Room)));
  }
  const double lines = static_cast<double>(Text.count(QLatin1Char('\n')) + 1);
  const double h = QFontMetricsF(W->font()).height() * lines;
  if (RoomHeight >= 0 && h > RoomHeight + 1.0) {
    Out.push_back(Describe(W, Text) + ": text " + std::to_string(static_cast<int>(std::ceil(h))) +
                  " px high in " + std::to_string(RoomHeight));
  }
}

void CheckWidgetText(const QWidget* W, std::vector<std::string>& Out) {
  if (const auto* l = qobject_cast<const QLabel*>(W)) {
    if (l->wordWrap()) return;
    const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    CheckText(W, l->text(), r.width() - std::max(0, l->indent()), r.height(), Out);
  } else if (qobject_cast<const QCheckBox*>(W) != nullptr || qobject_cast<const QRadioButton*>(W) != nullptr) {
    const auto* b = static_cast<const QAbstractButton*>(W);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const bool check = qobject_cast<const QCheckBox*>(W) != nullptr;
    const QRect r =
        b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
    CheckText(W, ShownText(b->text()), r.width(), b->height(), Out);
    // A choice of a group shows its circle or box clear of the group's frame: touching the
    // frame's line, it looks cut.
    if (const auto* g = qobject_cast<const QGroupBox*>(W->parentWidget())) {
      const QRect mark =
          b->style()
              ->subElementRect(check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, b)
              .translated(W->pos());
      const QRect room = g->contentsRect().adjusted(0, 1, 0, -1);
      if (!room.contains(mark)) {
        Out.push_back(Describe(W, b->text()) + ": its mark at " + std::to_string(mark.x()) + "," +
                      std::to_string(mark.y()) + " " + std::to_string(mark.width()) + "x" +
                      std::to_string(mark.height()) + " touches its group's frame (room " + std::to_string(room.y()) +
                      " to " + std::to_string(room.bottom()) + ")");
      }
    }
  } else if (const auto* b = qobject_cast<const QAbstractButton*>(W)) {
    CheckText(W, ShownText(b->text()), b->width() - 4, b->height(), Out);
  } else if (const auto* g = qobject_cast<const QGroupBox*>(W)) {
    CheckText(W, ShownText(g->title()), g->width() - 16, -1, Out);
  } else if (const auto* e = qobject_cast<const QLineEdit*>(W)) {
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    CheckText(W, e->displayText(), e->width() - 2 * frame - 4, e->height(), Out);
  } else if (const auto* c = qobject_cast<const QComboBox*>(W)) {
    // Any item may come to stand in the field: each must fit the room the style leaves
    // beside the arrow.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    for (int i = 0; i < c->count(); ++i) CheckText(W, c->itemText(i), field.width() - 2, c->height(), Out);
  } else if (const auto* lw = qobject_cast<const QListWidget*>(W)) {
    const int cell = lw->gridSize().isValid() ? lw->gridSize().width() : lw->viewport()->width();
    for (int i = 0; i < lw->count(); ++i) {
      const QListWidgetItem* it = lw->item(i);
      const bool box = (it->flags() & Qt::ItemIsUserCheckable) != 0;
      const int indicator = box ? lw->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4 : 0;
      CheckText(W, it->text(), cell - indicator - 4, -1, Out);
    }
  }
}

// A panel's caption, painted in the middle of its bevel.
void CheckPanelCaption(const TControl* C, std::vector<std::string>& Out) {
  const auto* p = dynamic_cast<const TPanel*>(C);
  if (p == nullptr) return;
  const int bevels = (p->BevelOuter() != bvNone ? 1 : 0) + (p->BevelInner() != bvNone ? 1 : 0);
  CheckText(vclq::WidgetOf(C), vclq::DisplayText(p->Caption()), p->Width() - 2 * bevels * p->BevelWidth() - 4, -1,
            Out);
}

bool ShownOnForm(const QWidget* W, const QWidget* Form) { return W->isVisibleTo(Form) && W->width() > 0; }

// A frame or picture drawn behind the controls it encloses.
bool IsBackdrop(const TControl* C) {
  return dynamic_cast<const TBevel*>(C) != nullptr || dynamic_cast<const TShape*>(C) != nullptr ||
         dynamic_cast<const TImage*>(C) != nullptr;
}

// Where a control shows itself: a frameless label only where its text is painted, since its
// box may run past its text on purpose; any other control its whole box.
QRect ShownRect(const QWidget* W) {
  const auto* l = qobject_cast<const QLabel*>(W);
  if (l == nullptr || l->frameShape() != QFrame::NoFrame || l->autoFillBackground() || l->wordWrap())
    return W->geometry();
  if (l->text().trimmed().isEmpty()) return {};
  const QFontMetricsF m(l->font());
  const int w = std::min(W->width(), static_cast<int>(std::ceil(WidestLine(l->font(), l->text()))));
  // Rows of text may stand a line's height apart: the last pixel of a line is empty.
  const int h = std::min(W->height(), static_cast<int>(std::floor(m.height() * (l->text().count('\n') + 1))));
  const Qt::Alignment a = l->alignment();
  const int x = a & Qt::AlignRight ? W->width() - w : a & Qt::AlignHCenter ? (W->width() - w) / 2 : 0;
  const int y = a & Qt::AlignBottom ? W->height() - h : a & Qt::AlignVCenter ? (W->height() - h) / 2 : 0;
  return QRect(W->x() + x, W->y() + y, w, h);
}

bool Designed(const std::vector<KvDesignedOverlap>& List, const TControl* A, const TControl* B) {
  return std::any_of(List.begin(), List.end(), [&](const KvDesignedOverlap& d) {
    return (d.A == A && d.B == B) || (d.A == B && d.B == A);
  });
}

void CheckPlacement(const TWinControl* Parent, const QWidget* Form, const std::vector<KvDesignedOverlap>& List,
                    std::vector<std::string>& Out) {
  std::vector<const TControl*> shown;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const TControl* c = Parent->Controls(i);
    const QWidget* w = vclq::WidgetOf(c);
    if (w != nullptr && c->Visible() && ShownOnForm(w, Form)) shown.push_back(c);
  }
  const QWidget* client = vclq::ClientOf(Parent);
  for (size_t i = 0; i < shown.size(); ++i) {
    const QWidget* wi = vclq::WidgetOf(shown[i]);
    const QRect ri = ShownRect(wi);
    if (client != nullptr && !ri.isEmpty() && !client->rect().contains(ri)) {
      Out.push_back(Describe(wi, vclq::QStr(shown[i]->Caption())) + ": outside its parent's " +
                    std::to_string(client->width()) + "x" + std::to_string(client->height()));
    }
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QWidget* wj = vclq::WidgetOf(shown[j]);
      const QRect rj = ShownRect(wj);
      const QRect both = ri & rj;
      if (both.isEmpty() || Designed(List, shown[i], shown[j])) continue;
      if (both == rj && IsBackdrop(shown[i])) continue;
      if (both == ri && IsBackdrop(shown[j])) continue;
      Out.push_back(Describe(wi, vclq::QStr(shown[i]->Caption())) + " overlaps " +
                    Describe(wj, vclq::QStr(shown[j]->Caption())));
    }
  }
  for (const TControl* c : shown) {
    CheckPanelCaption(c, Out);
    if (const auto* wc = dynamic_cast<const TWinControl*>(c)) CheckPlacement(wc, Form, List, Out);
  }
}

}  // namespace

std::vector<std::string> KvLayoutFaults(TCustomForm* Form, const std::vector<KvDesignedOverlap>& Designed) {
  std::vector<std::string> out;
  QWidget* form = vclq::WidgetOf(Form);
  if (form == nullptr) return out;
  for (const QWidget* w : form->findChildren<QWidget*>()) {
    if (ShownOnForm(w, form)) CheckWidgetText(w, out);
  }
  CheckPlacement(Form, form, Designed, out);
  return out;
}

int KvTitleBarNeed(const std::string& Title) {
  // Taken once under openbox 3.6 with its default theme (Clearlooks, titles in Sans Bold 8 pt)
  // on Xvfb's 100-dpi screen, for a real form and a plain X client alike: for ten titles (short,
  // long, all "i", all "W") the window was narrowed a pixel at a time until openbox shortened
  // the title with an ellipsis. The least whole width was the title's glyph advances at
  // 8 pt x 100 dpi (11.11 px), each hinted to whole pixels and kerned, plus 107 to 110 px:
  // the window icon, the iconify, maximize and close buttons (openbox shows all three on every
  // window of ours, whatever its hints say), their padding and the frame's borders. The
  // larger figure is taken, so a title that fits here fits there.
  constexpr qreal kTitlePixels = 8.0 * 100.0 / 72.0;
  constexpr int kDecoration = 111;
  QFont font(QStringLiteral("Sans"));
  font.setBold(true);
  font.setPixelSize(11);
  QRawFont raw = QRawFont::fromFont(font);
  raw.setPixelSize(kTitlePixels);
  const QString text = vclq::QStr(Title);
  const QList<QPointF> advances =
      raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::KernedAdvances);
  int width = 0;
  for (const QPointF& a : advances) width += static_cast<int>(std::lround(a.x()));
  return width + kDecoration;
}

std::string KvTitleFault(const TCustomForm* Form) {
  if (Form->BorderStyle() == bsNone) return "";
  const int need = KvTitleBarNeed(Form->Caption());
  if (Form->Width() >= need) return "";
  return "the window's title \"" + Form->Caption() + "\" needs " + std::to_string(need) +
         " px, the window is " + std::to_string(Form->Width()) + " px wide";
}

void KvExpectLayoutFits(TCustomForm* Form, const std::string& Window, const std::vector<KvDesignedOverlap>& Designed) {
  for (const std::string& f : KvLayoutFaults(Form, Designed)) ADD_FAILURE() << Window << ": " << f;
}
