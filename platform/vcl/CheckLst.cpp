// TCheckListBox: QListWidget items with check boxes; only the user's toggles fire.
#include "CheckLst.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>

#include "internal/QtBridge.h"

namespace {
QListWidget* ChkList(const TControl* c) { return static_cast<QListWidget*>(vclq::WidgetOf(c)); }
}  // namespace

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {
  QListWidget* l = ChkList(this);
  // Items get their check box when inserted (the model's rows are watched).
  QObject::connect(l->model(), &QAbstractItemModel::rowsInserted, l, [l](const QModelIndex&, int first, int last) {
    const QSignalBlocker block(l);
    for (int i = first; i <= last; ++i) {
      QListWidgetItem* it = l->item(i);
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      it->setCheckState(Qt::Unchecked);
    }
  });
  QObject::connect(l, &QListWidget::itemChanged, l, [this](QListWidgetItem*) {
    if (OnClickCheck) OnClickCheck(this);
  });
}

bool TCheckListBox::Checked(int Index) const {
  QListWidgetItem* it = ChkList(this)->item(Index);
  return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int Index, bool Value) {
  QListWidget* l = ChkList(this);
  QListWidgetItem* it = l->item(Index);
  if (!it) return;
  const QSignalBlocker block(l);
  it->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

bool TCheckListBox::ItemEnabled(int Index) const {
  QListWidgetItem* it = ChkList(this)->item(Index);
  return it && (it->flags() & Qt::ItemIsEnabled);
}

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
  QListWidget* l = ChkList(this);
  QListWidgetItem* it = l->item(Index);
  if (!it) return;
  const QSignalBlocker block(l);
  it->setFlags(Value ? (it->flags() | Qt::ItemIsEnabled) : (it->flags() & ~Qt::ItemIsEnabled));
}

void TCheckListBox::SetColumns(int Value) {
  FColumns = Value < 0 ? 0 : Value;
  ApplyGrid();
}

void TCheckListBox::SetItemHeight(int Value) {
  FItemHeight = Value < 0 ? 0 : Value;
  ApplyGrid();
}

void TCheckListBox::DoResize() {
  TListBox::DoResize();
  if (FColumns > 0) ApplyGrid();
}

// Columns: the items stand in a grid of Columns cells a row, read left to right, so every
// column shows whatever the list's height (a list filled top to bottom would keep a short
// list in its first column).
void TCheckListBox::ApplyGrid() {
  QListWidget* l = ChkList(this);
  const int h = FItemHeight > 0 ? FItemHeight : l->fontMetrics().height() + 4;
  if (FColumns > 0) {
    l->setFlow(QListView::LeftToRight);
    l->setWrapping(true);
    l->setResizeMode(QListView::Adjust);
    // From the control's width (the viewport follows it only once shown); the view wraps a row
    // short of its width, keeping room for a vertical scroll bar.
    const int room = Width() - 2 * l->frameWidth() - l->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    const int w = room / FColumns;
    l->setGridSize(QSize(w > 1 ? w : 1, h));
  } else {
    l->setFlow(QListView::TopToBottom);
    l->setWrapping(false);
    l->setGridSize(FItemHeight > 0 ? QSize(Width() - 2 * l->frameWidth(), h) : QSize());
  }
  l->setUniformItemSizes(FItemHeight > 0);
}
