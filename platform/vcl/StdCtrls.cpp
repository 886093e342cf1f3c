// Standard controls on QLabel, QPushButton, QCheckBox, QRadioButton, QGroupBox,
// QLineEdit, QPlainTextEdit, QComboBox and QListWidget. Signals that Qt raises where the
// class library raises nothing are blocked here.
#include "StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "Forms.h"
#include "internal/QtBridge.h"

namespace {

// Casts the widget that vclq::SetWidget attached to a control to the concrete Qt type. The cast is
// unchecked, so the caller must ask for the same type its constructor created.
template <class W>
W* StdWidget(const TControl* c) {
  return static_cast<W*>(vclq::WidgetOf(c));
}

// Maps only the horizontal part of the alignment. taLeftJustify, and any value not listed, gives
// AlignLeft.
Qt::Alignment StdAlign(TAlignment a) {
  switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// Puts the colour into the Window role in every case. When fill is false Qt does not paint it, so
// the parent shows through, but the colour is kept for when fill is set again.
void StdSetBackground(QWidget* w, TColor c, bool fill) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, vclqt::ToQColor(c));
  w->setPalette(pal);
  w->setAutoFillBackground(fill);
}

}  // namespace

// ---------------------------------------------------------------- TControlStrings

String TControlStrings::Get(Integer Index) const {
  // Index is checked against Count() before the vector is touched, so the valid range is 0 to
  // Count()-1.
  CheckIndex(Index, Count());
  return FItems[static_cast<size_t>(Index)].S;
}

void TControlStrings::Put(Integer Index, const String& S) {
  CheckIndex(Index, Count());
  FItems[static_cast<size_t>(Index)].S = S;
  // The listener is called after the item is stored, so the control mirrors a list that already
  // holds the new string.
  FListener->ItemChanged(Index, S);
}

TObject* TControlStrings::GetObject(Integer Index) const {
  CheckIndex(Index, Count());
  return FItems[static_cast<size_t>(Index)].Obj;
}

void TControlStrings::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index, Count());
  // Objects are not mirrored by the widget, so the listener is not called here.
  FItems[static_cast<size_t>(Index)].Obj = AObject;
}

void TControlStrings::Insert(Integer Index, const String& S) {
  // The bound is Count()+1, so Index == Count() is accepted and appends the string.
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, Item{S, nullptr});
  FListener->ItemInserted(Index, S);
}

void TControlStrings::Delete(Integer Index) {
  CheckIndex(Index, Count());
  FItems.erase(FItems.begin() + Index);
  FListener->ItemDeleted(Index);
}

void TControlStrings::Clear() {
  // The items are cleared before ItemsCleared is called, in the same store-then-notify order as
  // the other changes.
  FItems.clear();
  FListener->ItemsCleared();
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  auto* l = new QLabel;
  // Plain text, so the label's text is never read as rich text. Top-left alignment matches the
  // default FAlignment and FLayout.
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  vclq::SetWidget(this, l);
  SetBounds(0, 0, 65, 13);
}

void TLabel::SetText(const String& Value) {
  FText = Value;
  StdWidget<QLabel>(this)->setText(vclq::DisplayText(Value));
  Adjust();
}

void TLabel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  QLabel* l = StdWidget<QLabel>(this);
  // Keeps the vertical bits that SetLayout chose, so the two settings do not undo each other.
  l->setAlignment(StdAlign(Value) | (l->alignment() & Qt::AlignVertical_Mask));
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  Adjust();
}

void TLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  StdWidget<QLabel>(this)->setWordWrap(Value);
  Adjust();
}

void TLabel::SetTransparent(bool Value) {
  FTransparent = Value;
  // Transparent means the background is not filled. The label's own colour is kept for when
  // Transparent is cleared.
  StdSetBackground(StdWidget<QLabel>(this), Color(), !Value);
}

void TLabel::SetLayout(TTextLayout Value) {
  FLayout = Value;
  QLabel* l = StdWidget<QLabel>(this);
  const Qt::Alignment v = Value == tlCenter ? Qt::AlignVCenter : Value == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  // Keeps the horizontal bits set by SetAlignment and replaces only the vertical ones.
  l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | v);
}

void TLabel::SetColor(TColor Value) {
  TControl::SetColor(Value);
  StdSetBackground(StdWidget<QLabel>(this), Value, !FTransparent);
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  Adjust();
}

// Sizes the label to its sizeHint only while AutoSize is on and WordWrap is off. Setters that
// change the text, font or wrapping call this afterwards.
void TLabel::Adjust() {
  if (!FAutoSize || FWordWrap) return;
  QLabel* l = StdWidget<QLabel>(this);
  const QSize s = l->sizeHint();
  int left = Left();
  // A right-justified label keeps its right edge. For example, Left 10, Width 65 and a hint width
  // of 40 give left = 35, so the right edge stays at 75.
  if (FAlignment == taRightJustify) left = Left() + Width() - s.width();
  SetBounds(left, Top(), s.width(), s.height());
}

// ---------------------------------------------------------------- TStaticText

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) {
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  vclq::SetWidget(this, l);
  SetTabStop(false);
  SetBounds(0, 0, 65, 17);
}

void TStaticText::SetText(const String& Value) {
  FText = Value;
  StdWidget<QLabel>(this)->setText(vclq::DisplayText(Value));
  Adjust();
}

void TStaticText::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  // Unlike TLabel, the vertical part is always top, because this control has no layout setting.
  StdWidget<QLabel>(this)->setAlignment(StdAlign(Value) | Qt::AlignTop);
}

void TStaticText::SetAutoSize(bool Value) {
  FAutoSize = Value;
  Adjust();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle Value) {
  FBorderStyle = Value;
  QLabel* l = StdWidget<QLabel>(this);
  switch (Value) {
    case sbsSingle: l->setFrameStyle(QFrame::Box | QFrame::Plain); break;
    case sbsSunken: l->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    default: l->setFrameStyle(QFrame::NoFrame); break;
  }
  // The frame changes sizeHint, so the size is fitted again.
  Adjust();
}

void TStaticText::SetColor(TColor Value) {
  TControl::SetColor(Value);
  // Always filled, because this control has no Transparent setting.
  StdSetBackground(StdWidget<QLabel>(this), Value, true);
}

void TStaticText::FontChanged() {
  TControl::FontChanged();
  Adjust();
}

void TStaticText::Adjust() {
  if (!FAutoSize) return;
  const QSize s = StdWidget<QLabel>(this)->sizeHint();
  SetBounds(Left(), Top(), s.width(), s.height());
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TButton(AOwner, new QPushButton) {}

// Takes the widget from the caller so a derived control can pass its own. The static_cast requires
// that widget to be a QPushButton.
TButton::TButton(TComponent* AOwner, QWidget* Widget) : TWinControl(AOwner) {
  auto* b = static_cast<QPushButton*>(Widget);
  // Turns off Qt's default-button handling. Default is only stored in FDefault.
  b->setAutoDefault(false);
  b->setDefault(false);
  vclq::SetWidget(this, b);
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
  // Uses b as the connection context, so the connection ends when the widget is destroyed.
  QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

void TButton::SetText(const String& Value) {
  FText = Value;
  StdWidget<QPushButton>(this)->setText(vclq::Mnemonic(Value));
}

void TButton::Click() {
  // As the class library: the form's ModalResult takes the button's, then OnClick runs
  // (and may still change it).
  if (TCustomForm* form = GetParentForm()) form->SetModalResult(FModalResult);
  // The form's ModalResult is set before the base Click runs, so a handler there can still change
  // it.
  TWinControl::Click();
}

// No key is claimed, for any key code.
bool TButton::WantsKey(Word) const { return false; }

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* c = new QCheckBox;
  vclq::SetWidget(this, c);
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
  // Qt's click is routed to Toggle, so the state follows this class's cycle rather than Qt's.
  QObject::connect(c, &QCheckBox::clicked, c, [this] { Toggle(); });
}

void TCheckBox::SetText(const String& Value) {
  FText = Value;
  StdWidget<QCheckBox>(this)->setText(vclq::Mnemonic(Value));
}

void TCheckBox::Sync() {
  QCheckBox* c = StdWidget<QCheckBox>(this);
  // Blocks the widget's signals while the state is pushed into it, so the sync raises no further
  // change signals.
  const QSignalBlocker block(c);
  // Tristate is also switched on when the state is already cbGrayed, so a grayed state set while
  // AllowGrayed is off can still be shown.
  c->setTristate(FAllowGrayed || FState == cbGrayed);
  c->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TCheckBox::SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

void TCheckBox::SetState(TCheckBoxState Value) {
  // Setting the same value only re-syncs the widget, which a native click may have changed, and
  // fires no OnClick.
  if (Value == FState) {
    Sync();
    return;
  }
  FState = Value;
  Sync();
  Click();
}

// Cycle: unchecked goes to grayed (with AllowGrayed) or checked; grayed goes to checked; checked
// goes to unchecked. Each step fires OnClick.
void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: FState = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbGrayed: FState = cbChecked; break;
    default: FState = cbUnchecked; break;
  }
  Sync();
  Click();
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* r = new QRadioButton;
  // Qt's exclusivity is off. SetChecked unchecks the siblings itself, across the parent's
  // TRadioButton children.
  r->setAutoExclusive(false);
  vclq::SetWidget(this, r);
  SetTabStop(true);
  SetBounds(0, 0, 113, 17);
  QObject::connect(r, &QRadioButton::clicked, r, [this] {
    // With auto-exclusivity off, Qt unchecks a checked button when it is clicked. This puts the
    // check back and reports nothing.
    if (FChecked) {
      const QSignalBlocker block(StdWidget<QRadioButton>(this));
      StdWidget<QRadioButton>(this)->setChecked(true);  // a click never unchecks
      return;
    }
    SetChecked(true);
  });
}

void TRadioButton::SetText(const String& Value) {
  FText = Value;
  StdWidget<QRadioButton>(this)->setText(vclq::Mnemonic(Value));
}

void TRadioButton::SetChecked(bool Value) {
  QRadioButton* r = StdWidget<QRadioButton>(this);
  // An unchanged value only re-syncs the widget.
  if (Value == FChecked) {
    const QSignalBlocker block(r);
    r->setChecked(Value);
    return;
  }
  FChecked = Value;
  {
    const QSignalBlocker block(r);
    r->setChecked(Value);
  }
  // Unchecking fires nothing. The siblings' SetChecked(false) calls below therefore end here and
  // do not recurse further.
  if (!Value) return;
  if (TWinControl* p = Parent()) {
    for (int i = 0; i < p->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(p->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  // OnClick fires once, on the button that became checked.
  Click();
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  auto* g = new QGroupBox;
  vclq::SetWidget(this, g);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetText(const String& Value) {
  FText = Value;
  StdWidget<QGroupBox>(this)->setTitle(vclq::Mnemonic(Value));
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  auto* e = new QLineEdit;
  vclq::SetWidget(this, e);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
  QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
    // textEdited comes only from user edits. An edit is refused when it passes MaxLength and also
    // makes the text longer than the last reported one, so code-set text that is already longer
    // can still be shortened.
    if (FMaxLength > 0 && t.size() > FMaxLength && t.size() > FShownLength) {
      // MaxLength limits what the user adds; text set from code may be longer.
      QLineEdit* le = StdWidget<QLineEdit>(this);
      // Moves the cursor back by the number of characters added. For example, MaxLength 5, shown
      // "abcde", and an x typed at position 3 gives a size of 6 and a cursor of 4, so pos = 4 - (6
      // - 5) = 3.
      const int pos = static_cast<int>(le->cursorPosition() - (t.size() - FShownLength));
      const QSignalBlocker block(le);
      le->setText(vclq::QStr(FShownText));
      le->setCursorPosition(std::max(0, pos));
      // The flag makes the next textChanged handler call return without updating FShownText or
      // firing OnChange.
      FRefusedEdit = true;  // the change signal that follows reports nothing
      return;
    }
    // Modified is set only by user edits; code-set text leaves it as it is.
    FModified = true;
    if (FCharCase != ecNormal) {
      QLineEdit* le = StdWidget<QLineEdit>(this);
      const QString t = FCharCase == ecUpperCase ? le->text().toUpper() : le->text().toLower();
      if (t != le->text()) {
        const int pos = le->cursorPosition();
        le->setText(t);  // emits textChanged: OnChange runs once more, as a retyped text would
        le->setCursorPosition(pos);
      }
    }
  });
  QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString& t) {
    if (FRefusedEdit) {
      FRefusedEdit = false;
      return;
    }
    // Tracked on every reported change, including text set from code, which is why MaxLength does
    // not cut code-set text.
    FShownText = vclq::FromQ(t);
    FShownLength = static_cast<int>(t.size());
    if (OnChange) OnChange(this);
  });
}

// Read from the widget each time, so it includes edits not yet reported.
String TEdit::Text() const { return vclq::FromQ(StdWidget<QLineEdit>(this)->text()); }

void TEdit::SetText(const String& Value) {
  QLineEdit* e = StdWidget<QLineEdit>(this);
  const QString q = vclq::QStr(Value);
  // Equal text returns without touching the widget, so OnChange does not fire. Different text
  // reaches OnChange through the textChanged handler.
  if (q == e->text()) return;
  e->setText(q);
}

void TEdit::SetMaxLength(int Value) { FMaxLength = Value; }

bool TEdit::ReadOnly() const { return StdWidget<QLineEdit>(this)->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { StdWidget<QLineEdit>(this)->setReadOnly(Value); }
int TEdit::SelStart() const {
  QLineEdit* e = StdWidget<QLineEdit>(this);
  // With a selection this is its start; without one it is the cursor position.
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void TEdit::SetSelStart(int Value) { StdWidget<QLineEdit>(this)->setCursorPosition(Value); }
int TEdit::SelLength() const { return static_cast<int>(StdWidget<QLineEdit>(this)->selectedText().size()); }
void TEdit::SetSelLength(int Value) {
  QLineEdit* e = StdWidget<QLineEdit>(this);
  // The selection runs from the current cursor position, so SetSelStart must come first.
  e->setSelection(e->cursorPosition(), Value);
}
void TEdit::SelectAll() { StdWidget<QLineEdit>(this)->selectAll(); }
void TEdit::SetColor(TColor Value) {
  TControl::SetColor(Value);
  QLineEdit* e = StdWidget<QLineEdit>(this);
  QPalette pal = e->palette();
  // The Base colour is set in all three colour groups, so the background stays the same when the
  // window is inactive or the edit is disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    pal.setColor(g, QPalette::Base, vclqt::ToQColor(Value));
  e->setPalette(pal);
}

void TEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  // Only whether the character is zero matters. The character itself is stored but not passed to
  // Qt.
  StdWidget<QLineEdit>(this)->setEchoMode(Value ? QLineEdit::Password : QLineEdit::Normal);
}
