// Forms: the window widget, showing and placing, activation, focus chains, dialog keys,
// closing and the modal loop.
#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWindow>
#include <algorithm>

#include "Menus.h"
#include "StdCtrls.h"
#include "internal/QtBridge.h"
#include "internal/VclLoop.h"

namespace {

// The form's top-level window: a menu bar slot over the client area that holds the controls.
class FormsWindow : public QWidget {
 public:
  explicit FormsWindow(TCustomForm* form) : FForm(form) {
    FClient = new QWidget(this);
    FClient->setAutoFillBackground(false);
    setAttribute(Qt::WA_QuitOnClose, false);
  }
  QWidget* Client() const { return FClient; }
  void SetMenuBar(QMenuBar* bar) {
    FBar = bar;
    if (bar) bar->setParent(this);
    DoLayout();
    if (bar) bar->show();
  }
  int MenuHeight() const { return FBar ? FBar->sizeHint().height() : 0; }
  void DoLayout() {
    const int mh = MenuHeight();
    if (FBar) FBar->setGeometry(0, 0, width(), mh);
    FClient->setGeometry(0, mh, width(), std::max(0, height() - mh));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    DoLayout();
  }
  void closeEvent(QCloseEvent* e) override {
    // The close box runs the class library's Close; the window hides only through it.
    e->ignore();
    FForm->UserClose();
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && vclloop::ModalDepth() == 0) {
      FForm->Activated();
    }
  }
  void paintEvent(QPaintEvent* e) override { QWidget::paintEvent(e); }

 private:
  TCustomForm* FForm;
  QWidget* FClient;
  QPointer<QMenuBar> FBar;
};

std::function<void(TCustomForm*)>& ModalHookRef() {
  static std::function<void(TCustomForm*)> hook;
  return hook;
}

FormsWindow* FormsWindowOf(const TCustomForm* f) { return static_cast<FormsWindow*>(vclq::WidgetOf(f)); }

// True when Inner is Outer or lies inside it.
bool FormsContains(const TWinControl* Outer, const TControl* Inner) {
  for (const TControl* c = Inner; c; c = c->Parent()) {
    if (c == Outer) return true;
  }
  return false;
}

TWinControl* FormsFirstFocusable(TWinControl* parent) {
  for (TWinControl* c : parent->TabList()) {
    if (!c->CanFocus()) continue;
    if (c->TabStop()) return c;
    if (TWinControl* inner = FormsFirstFocusable(c)) return inner;
  }
  return nullptr;
}

void FormsFindButtons(TWinControl* parent, TButton** def, TButton** cancel) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (def && !*def && b->Default() && b->CanFocus()) *def = b;
      if (cancel && !*cancel && b->Cancel() && b->CanFocus()) *cancel = b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) FormsFindButtons(w, def, cancel);
  }
}

}  // namespace

struct TCustomForm::LoopState {
  QEventLoop Loop;
};

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new FormsWindow(this);
  vclq::SetWidget(this, w, w->Client());
  w->setFocusPolicy(Qt::NoFocus);
  TControl::SetVisible(false);
  SetBounds(0, 0, 400, 300);
  ApplyWindowFlags();
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  FDestroying = true;
  DoDestroy();
  if (FLoop) FLoop->Loop.quit();
  if (Screen) Screen->RemoveForm(this);
  // Components go while the window still exists (menus hang on its menu bar).
  DestroyComponents();
  if (QWidget* w = vclq::WidgetOf(this)) w->hide();
}

void TCustomForm::DoCreate() {
  if (FCreated) return;
  FCreated = true;
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::SetText(const String& Value) {
  FText = Value;
  if (QWidget* w = vclq::WidgetOf(this)) w->setWindowTitle(vclq::QStr(Value));
}

int TCustomForm::CaptionFitWidth() const {
  if (FBorderStyle == bsNone) return 0;
  // The desktop draws the title, commonly in the application's font made bold, with the
  // window's icon and up to three buttons beside it, each about as wide as the bar is high.
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  const QWidget* w = vclq::WidgetOf(this);
  const QStyle* style = w != nullptr ? w->style() : QApplication::style();
  const int bar = std::max(style->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 6);
  return metrics.horizontalAdvance(vclq::QStr(FText)) + 4 * bar + 16;
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FormsWindow* w = FormsWindowOf(this)) w->DoLayout();
}

void TCustomForm::PlaceOnShow() {
  if (FPlaced) return;
  FPlaced = true;
  QWidget* w = vclq::WidgetOf(this);
  QScreen* scr = QGuiApplication::primaryScreen();
  const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
  TCustomForm* over = nullptr;
  if (FPosition == poOwnerFormCenter) over = dynamic_cast<TCustomForm*>(Owner());
  if (FPosition == poMainFormCenter || (FPosition == poOwnerFormCenter && !over)) {
    over = Application ? Application->MainForm() : nullptr;
  }
  if (over == this || (over && !over->Visible())) over = nullptr;
  QRect target;
  if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
      ((FPosition == poOwnerFormCenter || FPosition == poMainFormCenter) && !over)) {
    target = area;
  } else if (over) {
    target = vclq::WidgetOf(over)->geometry();
  }
  if (target.isValid()) {
    const int x = target.x() + (target.width() - w->width()) / 2;
    const int y = target.y() + (target.height() - w->height()) / 2;
    w->move(x, y);
  }
}

void TCustomForm::SetVisible(bool Value) {
  QWidget* w = vclq::WidgetOf(this);
  if (Value == Visible() && w && w->isVisible() == Value) return;
  if (Value) {
    if (OnShow) OnShow(this);
    TControl::SetVisible(true);
    PlaceOnShow();
    if (WindowState() == wsNormal) {
      w->show();
    } else {
      w->setVisible(true);
    }
    SyncWmFunctions();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
    Activated();
    if (!FActiveControl) {
      if (TWinControl* first = FormsFirstFocusable(this)) first->SetFocus();
    } else if (QWidget* fw = vclq::WidgetOf(FActiveControl)) {
      fw->setFocus(Qt::ActiveWindowFocusReason);
    }
    Paint();
    // A window shown modeless before a blocking loop (a progress window) must appear now.
    if (FModalLevel == 0) vclloop::FlushWindowSystem();
    // So must a modal window shown again from a handler of its own loop that goes on blocking
    // (a run's progress window back after a file dialog): mapped anew, it shows nothing until
    // the window system has exposed it, which takes the window manager a moment.
    if (FModalLevel > 0 && FLoop != nullptr &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QElapsedTimer waited;
      waited.start();
      while (w->windowHandle() != nullptr && !w->windowHandle()->isExposed() && waited.elapsed() < 500) {
        vclloop::FlushWindowSystem();
        QThread::msleep(5);
      }
      w->repaint();
    }
  } else {
    if (OnHide) OnHide(this);
    TControl::SetVisible(false);
    w->hide();
    if (FActive) {
      Deactivated();
      if (Screen && Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
    }
  }
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = vclq::WidgetOf(this);
  if (!w) return;
  Qt::WindowFlags f = Qt::Window;
  switch (FBorderStyle) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default: f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
  }
  if (FBorderIcons.Contains(biSystemMenu)) {
    f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
      if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable) f |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (FFormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  if (w->isVisible() && w->windowHandle() != nullptr) {
    // A shown window changes its hints in place. Setting the widget's flags would replace
    // its native window by a new one, which stays unpainted and at its old place until the
    // event loop runs again: never, while a worker started right after runs.
    w->overrideWindowFlags(f);
    w->windowHandle()->setFlags(f);
    SyncWmFunctions();
    return;
  }
  w->setWindowFlags(f);
}

void TCustomForm::SyncWmFunctions() {
  QWidget* w = vclq::WidgetOf(this);
  if (w == nullptr || !w->isVisible()) return;
  const Qt::WindowFlags f = w->windowFlags();
  vclq::SetWmFunctions(w, {(f & Qt::WindowCloseButtonHint) != 0, (f & Qt::WindowMinimizeButtonHint) != 0,
                           (f & Qt::WindowMaximizeButtonHint) != 0, FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin});
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  FFormStyle = Value;
  ApplyWindowFlags();
}

TWindowState TCustomForm::WindowState() const {
  QWidget* w = vclq::WidgetOf(this);
  if (!w) return wsNormal;
  if (w->windowState() & Qt::WindowMinimized) return wsMinimized;
  if (w->windowState() & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  QWidget* w = vclq::WidgetOf(this);
  Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (Value == wsMinimized) s |= Qt::WindowMinimized;
  if (Value == wsMaximized) s |= Qt::WindowMaximized;
  w->setWindowState(s);
}

void TCustomForm::SetActiveControl(TWinControl* Value) {
  if (Value && Visible()) {
    Value->SetFocus();
  } else {
    FActiveControl = Value;
  }
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  FMenu = Value;
  if (FormsWindow* w = FormsWindowOf(this)) w->SetMenuBar(vclq::MenuBarOf(Value));
}

bool TCustomForm::Active() const { return FActive; }

void TCustomForm::SetFocus() {
  QWidget* w = vclq::WidgetOf(this);
  if (w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
  }
  Activated();
}

void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (Value != mrNone && FLoop) FLoop->Loop.quit();
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || FModalLevel > 0) throw EInvalidOperation("Cannot make a visible window modal");
  QWidget* w = vclq::WidgetOf(this);
  QPointer<QWidget> alive(w);
  TCustomForm* previous = Screen ? Screen->ActiveForm() : nullptr;
  QPointer<QWidget> previousAlive(previous ? vclq::WidgetOf(previous) : nullptr);
  FModalResult = mrNone;
  ++FModalLevel;
  vclloop::PushModal(this);
  w->setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  int hookCalls = 0;
  if (ModalHookRef() && alive) {
    ++hookCalls;
    ModalHookRef()(this);
  }
  // Messages queued before this loop opened are served by it too.
  vclloop::ScheduleServe();
  while (alive) {
    if (Application && Application->Terminated()) {
      FModalResult = mrCancel;
      break;
    }
    if (FModalResult == mrNone) {
      if (ModalHookRef()) {
        // Under the test driver a modal form waits for nothing: its script step decides.
        if (hookCalls >= 3) {
          FModalResult = mrCancel;
          break;
        }
        ++hookCalls;
        ModalHookRef()(this);
        if (FModalResult == mrNone) FModalResult = mrCancel;
        continue;
      }
      LoopState state;
      FLoop = &state;
      vclloop::RunLoop(state.Loop);
      if (!alive) return mrCancel;
      FLoop = nullptr;
      continue;
    }
    // Close the modal form: the close query may refuse, OnClose may keep it open.
    if (!CloseQuery()) {
      FModalResult = mrNone;
      continue;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
      FModalResult = mrNone;
      continue;
    }
    break;
  }
  if (!alive) return mrCancel;
  vclloop::PopModal(this);
  --FModalLevel;
  SetVisible(false);
  w->setWindowModality(Qt::NonModal);
  if (previous && previousAlive && previous->Visible() && vclloop::ModalDepth() == 0) {
    previous->SetFocus();
  } else if (TCustomForm* top = vclloop::TopModal()) {
    top->SetFocus();
  }
  return FModalResult;
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (FModalLevel > 0) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::UserClose() { Close(); }

void TCustomForm::Release() {
  QPointer<QWidget> alive(vclq::WidgetOf(this));
  QMetaObject::invokeMethod(
      qApp, [this, alive] { if (alive) delete this; }, Qt::QueuedConnection);
}

void TCustomForm::BringToFront() { SetFocus(); }

void TCustomForm::Activated() {
  if (FActive) return;
  FActive = true;
  if (Screen) Screen->SetActiveForm(this);
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivated() {
  if (!FActive) return;
  FActive = false;
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (Control == this || !Control) return;
  FActiveControl = Control;
  if (Control == FFocusedControl) return;
  const int transition = ++FFocusTransition;
  // The Cancel button leaves nothing: the exit checks of the controls the focus came from
  // wait until it goes on to another control, so that a click on Cancel is never refused by
  // a check of what it throws away (a refusal would take the focus back and lose the click).
  if (auto* b = dynamic_cast<TButton*>(Control); b && b->Cancel()) return;
  // Leave the entered controls that do not hold the new one, innermost first. Each one is
  // left before its handler runs, so a handler that moves the focus elsewhere starts from
  // here: controls on the way to the first target, never entered, are never left.
  while (FFocusedControl && !FormsContains(FFocusedControl, Control)) {
    TWinControl* leaving = FFocusedControl;
    FFocusedControl = leaving->Parent() == this ? nullptr : leaving->Parent();
    leaving->DoExit();
    if (transition != FFocusTransition) return;  // a handler moved the focus on
  }
  // Enter the containers down to the new control, outermost first.
  while (FFocusedControl != Control) {
    TWinControl* next = Control;
    while (next->Parent() && next->Parent() != this && next->Parent() != FFocusedControl)
      next = next->Parent();
    FFocusedControl = next;
    next->DoEnter();
    if (transition != FFocusTransition) return;
  }
}

void TCustomForm::ControlDestroyed(TControl* Control) {
  if (FActiveControl == Control) FActiveControl = nullptr;
  if (FFocusedControl == Control) {
    TWinControl* p = FFocusedControl->Parent();
    FFocusedControl = p == this ? nullptr : p;
  }
}

bool TCustomForm::IsShortCut(Word Key, TShiftState Shift) {
  return FMenu && FMenu->IsShortCut(Key, Shift);
}

TButton* TCustomForm::DefaultButton() const {
  TButton* d = nullptr;
  FormsFindButtons(const_cast<TCustomForm*>(this), &d, nullptr);
  return d;
}

TButton* TCustomForm::CancelButton() const {
  TButton* c = nullptr;
  FormsFindButtons(const_cast<TCustomForm*>(this), nullptr, &c);
  return c;
}

bool TCustomForm::DialogKey(Word Key, TShiftState Shift) {
  Shift = Shift - TShiftState{ssLeft, ssRight, ssMiddle, ssDouble};
  if (Key == VK_TAB && (Shift - TShiftState{ssShift}).Empty()) {
    // Our own tab order, not the toolkit's focus chain.
    SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
    return true;
  }
  if (!Shift.Empty()) return false;
  if (Key == VK_ESCAPE) {
    if (TButton* b = CancelButton()) {
      b->Click();
      return true;
    }
    return false;
  }
  if (Key == VK_RETURN) {
    if (auto* focused = dynamic_cast<TButton*>(FActiveControl); focused && focused->CanFocus()) {
      focused->Click();
      return true;
    }
    if (TButton* b = DefaultButton()) {
      b->Click();
      return true;
    }
  }
  return false;
}

TCustomForm* GetParentForm(TControl* Control) { return Control ? Control->GetParentForm() : nullptr; }

void SetModalHook(std::function<void(TCustomForm*)> Hook) { ModalHookRef() = std::move(Hook); }
