// The text and list controls of StdCtrls.h: memo, combo box and list box.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "StdCtrls.h"
#include "internal/QtBridge.h"

namespace {

// Casts without a check, so W must be the widget type the control's constructor installed:
// QPlainTextEdit for TMemo, QComboBox for TComboBox, QListWidget for TListBox.
template <class W>
W* ListWidget(const TControl* c) {
  return static_cast<W*>(vclq::WidgetOf(c));
}

}  // namespace

// ---------------------------------------------------------------- TMemo

// The memo's lines read and write the widget's text, so both views always agree.
struct TMemo::LinesImpl : public TStrings {
  // Holds no lines of its own. Every call splits the widget's current text again, and each edit
  // writes the whole text back.
  explicit LinesImpl(TMemo* m) : Memo(m) {}
  TMemo* Memo;

  // An empty text gives no lines, and a newline at the very end adds no empty last line: "x\ny"
  // and "x\ny\n" both give {"x","y"}, while "x\n\ny" gives {"x","","y"}.
  std::vector<String> Read() const {
    std::vector<String> v;
    const String t = vclq::FromQ(ListWidget<QPlainTextEdit>(Memo)->toPlainText());
    if (t.empty()) return v;
    size_t start = 0;
    for (;;) {
      const size_t nl = t.find('\n', start);
      if (nl == String::npos) {
        v.push_back(t.substr(start));
        break;
      }
      v.push_back(t.substr(start, nl - start));
      start = nl + 1;
      if (start == t.size()) break;
    }
    return v;
  }
  // Newlines go only between lines, so {"x","y"} becomes "x\ny" and an empty vector empties the
  // widget.
  void Write(const std::vector<String>& v) {
    String t;
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) t += '\n';
      t += v[i];
    }
    ListWidget<QPlainTextEdit>(Memo)->setPlainText(vclq::QStr(t));
  }
  Integer Count() const override { return static_cast<Integer>(Read().size()); }
  String Get(Integer Index) const override {
    const auto v = Read();
    CheckIndex(Index, static_cast<Integer>(v.size()));
    return v[static_cast<size_t>(Index)];
  }
  void Put(Integer Index, const String& S) override {
    auto v = Read();
    CheckIndex(Index, static_cast<Integer>(v.size()));
    v[static_cast<size_t>(Index)] = S;
    Write(v);
  }
  void Insert(Integer Index, const String& S) override {
    auto v = Read();
    CheckIndex(Index, static_cast<Integer>(v.size()) + 1);
    v.insert(v.begin() + Index, S);
    Write(v);
  }
  void Delete(Integer Index) override {
    auto v = Read();
    CheckIndex(Index, static_cast<Integer>(v.size()));
    v.erase(v.begin() + Index);
    Write(v);
  }
  void Clear() override { ListWidget<QPlainTextEdit>(Memo)->clear(); }
};

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), FLines(new LinesImpl(this)) {
  auto* e = new QPlainTextEdit;
  e->setTabChangesFocus(true);
  vclq::SetWidget(this, e);
  SetTabStop(true);
  SetBounds(0, 0, 185, 89);
  // Typing emits textChanged, and so does every change made through SetText or Lines, so all of
  // them fire OnChange.
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
    if (OnChange) OnChange(this);
  });
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const { return FLines.get(); }

String TMemo::Text() const {
  // The class library's memo text ends each line with "\r\n".
  String out;
  // Every line, the last one included, ends in "\r\n": {"a","b"} gives "a\r\nb\r\n", and no lines
  // give "".
  for (const String& s : FLines->Read()) out += s + "\r\n";
  return out;
}

void TMemo::SetText(const String& Value) {
  QString q = vclq::QStr(Value);
  // "\r\n" is replaced before a lone '\r', so a Windows line end becomes one newline rather than
  // two.
  q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // One trailing newline is dropped so that text read from Text() comes back with the same lines:
  // "a\r\nb\r\n" ends as "a\nb".
  if (q.endsWith(QLatin1Char('\n'))) q.chop(1);
  ListWidget<QPlainTextEdit>(this)->setPlainText(q);
}

bool TMemo::ReadOnly() const { return ListWidget<QPlainTextEdit>(this)->isReadOnly(); }
void TMemo::SetReadOnly(bool Value) { ListWidget<QPlainTextEdit>(this)->setReadOnly(Value); }

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  ListWidget<QPlainTextEdit>(this)->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  QPlainTextEdit* e = ListWidget<QPlainTextEdit>(this);
  // Each bar is either always on or always off; a bar that is off stays hidden even when the text
  // overflows.
  const bool h = Value == ssHorizontal || Value == ssBoth;
  const bool v = Value == ssVertical || Value == ssBoth;
  e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Only Return is claimed, and only while FWantReturns is set.
bool TMemo::WantsKey(Word Key) const { return Key == VK_RETURN && FWantReturns; }

// ---------------------------------------------------------------- TComboBox

namespace {
QComboBox* ComboOf(const TControl* c) { return ListWidget<QComboBox>(c); }
QListWidget* ListOf(const TControl* c) { return ListWidget<QListWidget>(c); }
}  // namespace

// Adding items never selects one (Qt would select the first).
void TComboBox::KeepIndex(int Index) {
  const QSignalBlocker block(ComboOf(this));
  ComboOf(this)->setCurrentIndex(Index);
}

void TComboBox::ItemInserted(int Index, const String& S) {
  QComboBox* c = ComboOf(this);
  // Saved before the insert, because Qt may make the new item current in an empty combo and put
  // its text in the edit field.
  const int cur = ItemIndex();
  const QString text = c->isEditable() ? c->currentText() : QString();
  {
    const QSignalBlocker block(c);
    c->insertItem(Index, vclq::QStr(S));
  }
  // The old index moves past the new item. With item 2 current, an insert at 1 makes it 3, an
  // insert at 3 leaves it 2, and -1 stays -1.
  KeepIndex(cur < 0 ? -1 : (cur >= Index ? cur + 1 : cur));
  if (c->isEditable() && cur < 0) {
    const QSignalBlocker block(c);
    c->setEditText(text);
  }
}

void TComboBox::ItemDeleted(int Index) {
  const QSignalBlocker block(ComboOf(this));
  ComboOf(this)->removeItem(Index);
}

void TComboBox::ItemChanged(int Index, const String& S) {
  const QSignalBlocker block(ComboOf(this));
  ComboOf(this)->setItemText(Index, vclq::QStr(S));
}

void TComboBox::ItemsCleared() {
  const QSignalBlocker block(ComboOf(this));
  ComboOf(this)->clear();
}

TComboBox::TComboBox(TComponent* AOwner) : TCustomListControl(AOwner) {
  auto* c = new QComboBox;
  // Starts as an editable drop-down; NoInsert keeps Return from adding the typed text to the list.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  vclq::SetWidget(this, c);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  // activated comes only from the user's picks, so SetItemIndex and SetText never run this
  // handler.
  QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [this](int) {
    // The user picked an item: OnClick, then OnSelect (OnChange when there is none).
    Click();
    if (OnSelect) {
      OnSelect(this);
    } else if (OnChange) {
      OnChange(this);
    }
  });
  if (QLineEdit* le = c->lineEdit()) {
    // textEdited comes only from typing, not from setEditText, so text set by code fires no
    // OnChange.
    QObject::connect(le, &QLineEdit::textEdited, le, [this](const QString&) {
      if (OnChange) OnChange(this);
    });
  }
}

int TComboBox::ItemIndex() const { return ListWidget<QComboBox>(this)->currentIndex(); }

void TComboBox::SetItemIndex(int Value) {
  // With 3 items, 5 or -2 becomes -1, the same as no selection.
  if (Value < -1 || Value >= Items()->Count()) Value = -1;
  KeepIndex(Value);
  // An editable combo also empties its field here, so Text() then returns "".
  if (Value < 0 && ListWidget<QComboBox>(this)->isEditable()) {
    const QSignalBlocker block(ListWidget<QComboBox>(this));
    ListWidget<QComboBox>(this)->setEditText(QString());
  }
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  QComboBox* c = ListWidget<QComboBox>(this);
  const int index = c->currentIndex();
  const QSignalBlocker block(c);
  c->setEditable(Value != csDropDownList);
  c->setCurrentIndex(index);
  // A csDropDownList combo has no line edit, so only the editable styles hook typing to OnChange.
  if (QLineEdit* le = c->lineEdit()) {
    QObject::connect(le, &QLineEdit::textEdited, le, [this](const QString&) {
      if (OnChange) OnChange(this);
    }, Qt::UniqueConnection);
  }
}

String TComboBox::Text() const { return vclq::FromQ(ListWidget<QComboBox>(this)->currentText()); }

void TComboBox::SetText(const String& Value) {
  QComboBox* c = ListWidget<QComboBox>(this);
  const QSignalBlocker block(c);
  if (c->isEditable()) {
    // findText gives -1 for a text not in the list, which clears the selection while the field
    // still shows Value.
    const int i = c->findText(vclq::QStr(Value));
    c->setCurrentIndex(i);
    c->setEditText(vclq::QStr(Value));
  } else {
    // A pick-only combo can show only texts from its list, so an unknown Value just clears the
    // selection.
    c->setCurrentIndex(c->findText(vclq::QStr(Value)));
  }
}

void TComboBox::SetDropDownCount(int Value) {
  FDropDownCount = Value;
  // Qt needs at least one visible row, so 0 shows 1, while FDropDownCount keeps the value given.
  ListWidget<QComboBox>(this)->setMaxVisibleItems(std::max(1, Value));
}

// ---------------------------------------------------------------- TListBox

void TListBox::ItemInserted(int Index, const String& S) {
  // The item hooks block signals, so rows changed by code emit no itemSelectionChanged and never
  // reach OnClick.
  const QSignalBlocker block(ListOf(this));
  ListOf(this)->insertItem(Index, vclq::QStr(S));
}

void TListBox::ItemDeleted(int Index) {
  const QSignalBlocker block(ListOf(this));
  // takeItem hands the removed item back to the caller, which frees it here.
  delete ListOf(this)->takeItem(Index);
}

void TListBox::ItemChanged(int Index, const String& S) {
  const QSignalBlocker block(ListOf(this));
  ListOf(this)->item(Index)->setText(vclq::QStr(S));
}

void TListBox::ItemsCleared() {
  const QSignalBlocker block(ListOf(this));
  ListOf(this)->clear();
}

TListBox::TListBox(TComponent* AOwner) : TCustomListControl(AOwner) {
  auto* l = new QListWidget;
  vclq::SetWidget(this, l);
  vclq::SetMouseArea(this, l->viewport());  // the lines take the clicks, not the frame
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  // Only the user's selection changes arrive here (the setters block them): OnClick.
  QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] { Click(); });
}

int TListBox::ItemIndex() const { return ListWidget<QListWidget>(this)->currentRow(); }

void TListBox::SetItemIndex(int Value) {
  QListWidget* l = ListWidget<QListWidget>(this);
  const QSignalBlocker block(l);
  // Out of range clears the current row. A single-select list also drops its selection, while a
  // multi-select list keeps its selected rows.
  if (Value < 0 || Value >= l->count()) {
    l->setCurrentRow(-1);
    if (!FMultiSelect) l->clearSelection();
    return;
  }
  if (FMultiSelect) {
    // QItemSelectionModel::Current moves the current row without changing which rows are selected.
    l->setCurrentRow(Value, QItemSelectionModel::Current);
  } else {
    l->setCurrentRow(Value);
  }
}

void TListBox::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  ListWidget<QListWidget>(this)->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int Index) const {
  QListWidgetItem* it = ListWidget<QListWidget>(this)->item(Index);
  return it && it->isSelected();
}

void TListBox::SetSelected(int Index, bool Value) {
  QListWidget* l = ListWidget<QListWidget>(this);
  QListWidgetItem* it = l->item(Index);
  if (!it) return;
  const QSignalBlocker block(l);
  if (!FMultiSelect && Value) l->setCurrentRow(Index);
  it->setSelected(Value);
}

int TListBox::SelCount() const {
  return FMultiSelect ? static_cast<int>(ListWidget<QListWidget>(this)->selectedItems().size()) : -1;
}

int TListBox::TopIndex() const {
  QListWidget* l = ListWidget<QListWidget>(this);
  // The row at the viewport's top-left point is the first visible one; an empty list gives 0.
  return l->count() ? l->row(l->itemAt(0, 0)) : 0;
}

void TListBox::SetTopIndex(int Value) {
  QListWidget* l = ListWidget<QListWidget>(this);
  if (QListWidgetItem* it = l->item(Value)) l->scrollToItem(it, QAbstractItemView::PositionAtTop);
}
