// Keys and focus as the class library has them, on top of Qt's delivery: one application
// event filter sees every key before the focused widget, and the focus-change signal
// drives OnEnter/OnExit within a form.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include "Forms.h"
#include "Menus.h"
#include "WinApi.h"
#include "internal/KeyRouter.h"
#include "internal/QtBridge.h"

namespace {

bool gKeysInjecting = false;
unsigned long gKeysTime = 0;  // the window system's time of the key being routed
// The event being routed and its first receiver: Qt re-sends an ignored key to the parents,
// which must not route it again.
const QEvent* gKeysLastEvent = nullptr;
QPointer<QWidget> gKeysLastTarget;

TWinControl* KeysWinControlOf(QWidget* w) {
  for (TControl* c = vclq::ControlOf(w); c; c = c->Parent()) {
    if (auto* wc = dynamic_cast<TWinControl*>(c)) return wc;
  }
  return nullptr;
}

int KeysHelpContextOf(TControl* c) {
  for (; c; c = c->Parent()) {
    if (c->HelpContext() != 0) return c->HelpContext();
  }
  return 0;
}

// A control shows its hint when the application shows hints and the control's ShowHint
// (or, with ParentShowHint, its parent's) is set.
bool KeysHintAllowed(QWidget* w) {
  if (!Application || !Application->ShowHint()) return false;
  TControl* c = vclq::ControlOf(w);
  if (!c) return true;
  for (; c; c = c->Parent()) {
    if (!c->ParentShowHint() || !c->Parent()) return c->ShowHint();
  }
  return false;
}

class KeysFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::ToolTip) return !KeysHintAllowed(qobject_cast<QWidget*>(obj));
    if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
    if (gKeysInjecting) return false;
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w) return false;
    // Only the first delivery (to the focus widget, or the window without one); Qt
    // re-sends ignored keys to the parents, which must not route them again.
    if (ev == gKeysLastEvent && gKeysLastTarget && w != gKeysLastTarget && w->isAncestorOf(gKeysLastTarget)) {
      return false;
    }
    gKeysLastEvent = ev;
    gKeysLastTarget = w;
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // F1 on a highlighted menu item asks for the item's own help context; on an open menu
      // with nothing highlighted, for the help context of the item the menu belongs to.
      auto* menu = qobject_cast<QMenu*>(popup);
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (menu && ev->type() == QEvent::KeyPress && ke->key() == Qt::Key_F1) {
        TMenuItem* item = vclq::MenuItemOf(menu->activeAction());
        if (!item) item = vclq::MenuItemOf(menu);
        if (item && item->HelpContext() != 0 && Application) Application->HelpContext(item->HelpContext());
        return true;
      }
      return false;
    }
    return vclkeys::Route(w, static_cast<QKeyEvent*>(ev));
  }
};

}  // namespace

unsigned long KeyEventTime() { return gKeysTime; }

namespace vclkeys {

bool Route(QWidget* Target, QKeyEvent* Event) {
  const int qtKey = Event->key();
  Word key = static_cast<Word>(vclq::VirtualKeyFromQt(qtKey));
  const unsigned long time = static_cast<unsigned long>(Event->timestamp());
  if (key == VK_ESCAPE && !Event->isAutoRepeat()) KvInjectKey(VK_ESCAPE, Event->type() == QEvent::KeyPress, time);
  struct KeepTime {
    unsigned long was = gKeysTime;
    ~KeepTime() { gKeysTime = was; }
  } keepTime;
  gKeysTime = time;
  TWinControl* ctl = KeysWinControlOf(Target);
  if (!ctl) return false;
  TCustomForm* form = ctl->GetParentForm();
  if (!form) return false;
  const TShiftState shift = vclq::ShiftFromQt(Event->modifiers(), Qt::NoButton);
  QPointer<QWidget> alive(Target);

  if (Event->type() == QEvent::KeyRelease) {
    if (key == 0) return false;
    if (ctl != form && form->KeyPreview() && form->OnKeyUp) form->OnKeyUp(form, key, shift);
    if (key && ctl->OnKeyUp) ctl->OnKeyUp(ctl, key, shift);
    return key == 0 || !alive;
  }

  if (key != 0) {
    if (form->IsShortCut(key, shift)) return true;
    if ((key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) && !ctl->WantsKey(key) &&
        form->DialogKey(key, shift)) {
      return true;
    }
    if (ctl != form && form->KeyPreview() && form->OnKeyDown) {
      form->OnKeyDown(form, key, shift);
      if (key == 0 || !alive) return true;
    }
    if (ctl->OnKeyDown) {
      ctl->OnKeyDown(ctl, key, shift);
      if (key == 0 || !alive) return true;
    }
    if (key == VK_F1 && (shift - TShiftState{ssLeft, ssRight, ssMiddle}).Empty()) {
      TControl* from = form->ActiveControl() ? static_cast<TControl*>(form->ActiveControl()) : form;
      const int context = KeysHelpContextOf(from);
      if (context != 0 && Application) Application->HelpContext(context);
      return true;
    }
  }

  // The character the key makes, as OnKeyPress sees it.
  char ch = 0;
  if (key == VK_RETURN) {
    ch = '\r';
  } else if (key == VK_ESCAPE) {
    ch = 27;
  } else if (key == VK_BACK) {
    ch = 8;
  } else if (key == VK_TAB) {
    ch = 0;  // Tab moves the focus; it never reaches OnKeyPress here
  } else {
    const QString text = Event->text();
    if (text.size() == 1 && text[0].unicode() < 128) ch = static_cast<char>(text[0].unicode());
  }
  if (ch == 0) return false;
  const char original = ch;
  if (ctl != form && form->KeyPreview() && form->OnKeyPress) {
    form->OnKeyPress(form, ch);
    if (!alive) return true;
  }
  if (ch != 0 && ctl->OnKeyPress) {
    ctl->OnKeyPress(ctl, ch);
    if (!alive) return true;
  }
  if (ch == 0) return true;
  if (ch != original) {
    // The handler changed the character: the control receives the new one instead.
    QKeyEvent changed(QEvent::KeyPress, qtKey, Event->modifiers(), QString(QChar(ch)));
    gKeysInjecting = true;
    QApplication::sendEvent(Target, &changed);
    gKeysInjecting = false;
    return true;
  }
  return false;
}

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto* filter = new KeysFilter;
  filter->setParent(qApp);  // goes with the application object
  qApp->installEventFilter(filter);
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
    // Focus leaving a window (to another window or to none) fires nothing: the form keeps
    // its active control, and OnExit waits until focus moves within the form.
    if (!now) return;
    TWinControl* c = KeysWinControlOf(now);
    if (!c) return;
    TCustomForm* form = c->GetParentForm();
    if (!form || c == form) return;
    form->SetFocusedControl(c);
  });
}

}  // namespace vclkeys
