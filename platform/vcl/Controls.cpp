// Components and controls: ownership, parents, geometry, alignment, fonts, and the filter
// that turns a widget's mouse and resize events into the control's events.
#include "Controls.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

#include "Forms.h"
#include "Menus.h"
#include "WinShell.h"
#include "internal/QtBridge.h"

namespace {

// Holds the TControl pointer on the control's own widget; the filter and ControlOf read it back.
const char* const kControlProperty = "kvControl";
// Set on the part of a control's widget that receives its mouse events (see SetMouseArea).
const char* const kMouseAreaProperty = "kvMouseAreaOf";
// Set on a widget whose mouse tracking the control turned on (see SetWidget).
const char* const kTrackedProperty = "kvTracksMoves";

// One filter for every control widget: mouse, double click and resize.
class ControlsWidgetFilter : public QObject {
 public:
  // Returning true consumes the event so the widget never sees it; most cases pass it on after
  // firing the control's events.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w) return false;
    // The widget's own control is looked up first; failing that, the control whose mouse area this
    // widget is.
    TControl* c = static_cast<TControl*>(w->property(kControlProperty).value<void*>());
    const bool area = c == nullptr;  // a part of the widget that takes its mouse (a view's viewport)
    if (area) c = static_cast<TControl*>(w->property(kMouseAreaProperty).value<void*>());
    // A widget that still carries the property but is no longer the control's widget is ignored.
    if (!c || (!area && vclq::WidgetOf(c) != w)) return false;
    switch (ev->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(ev);
        const QPoint p = me->position().toPoint();
        // Recorded before the Enabled check, so every release compares against the latest press.
        // Only a left press counts.
        c->Impl()->MousePressed = me->button() == Qt::LeftButton;
        const TMouseButton b = ButtonOf(me->button());
        // A disabled control fires no events, but its widget still handles the press.
        if (!c->Enabled()) return false;
        c->DoMouseDown(b, vclq::ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
        // A right press fires the mouse-down first, then the context popup.
        if (me->button() == Qt::RightButton) c->DoContextPopup(p.x(), p.y());
        return false;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(ev);
        const QPoint p = me->position().toPoint();
        if (c->Enabled()) c->DoMouseMove(vclq::ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
        // A move without a button reaches such a widget only through the tracking the control
        // turned on: the widget itself never expects it, and it goes to no parent control.
        return me->buttons() == Qt::NoButton && w->property(kTrackedProperty).toBool();
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(ev);
        const QPoint p = me->position().toPoint();
        const bool wasPressed = c->Impl()->MousePressed;
        // Cleared before the Enabled check, so a stale press never yields a later Click.
        c->Impl()->MousePressed = false;
        if (!c->Enabled()) return false;
        // The Click handler may destroy the control and its widget; the guard notices.
        QPointer<QWidget> guard(w);
        // A press inside, a drag out and a release at (-5, 3) give no Click, but MouseUp still
        // fires. Controls that click natively fire Click themselves.
        if (wasPressed && me->button() == Qt::LeftButton && !c->ClicksNatively() && w->rect().contains(p)) {
          c->Click();
          // With the widget gone, the event is consumed and no MouseUp fires.
          if (!guard) return true;
        }
        c->DoMouseUp(ButtonOf(me->button()), vclq::ShiftFromQt(me->modifiers(), me->buttons()), p.x(), p.y());
        // The MouseUp handler may also destroy the widget; the event is then consumed.
        return !guard;
      }
      case QEvent::Leave:
        // The control's own widget only: a part of it that takes its mouse (a view's viewport)
        // is left for the rest of the control. A pointer leaves a disabled control too.
        if (!area) c->DoMouseLeave();
        return false;
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (c->Enabled() && me->button() == Qt::LeftButton) {
          // The class library reports a double click as down, dblclick, up.
          const QPoint p = me->position().toPoint();
          TShiftState s = vclq::ShiftFromQt(me->modifiers(), me->buttons());
          s << ssDouble;
          // Qt follows a double-click event with a release, which supplies the up through the
          // release case.
          c->DoMouseDown(mbLeft, s, p.x(), p.y());
          c->DoDblClick();
        }
        return false;
      }
      case QEvent::Resize:
        if (area) return false;
        // Children are realigned here only when this widget is also the client; a separate client
        // realigns through ControlsClientFilter.
        if (auto* wc = dynamic_cast<TWinControl*>(c); wc && vclq::ClientOf(c) == w) vclq::Realign(wc);
        // A mouse area's resize is ignored; only the control's own widget fires DoResize.
        c->DoResize();
        return false;
      default:
        return false;
    }
  }

 private:
  static TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    // Any other button is reported as the left one.
    return mbLeft;
  }
};

ControlsWidgetFilter* TheWidgetFilter() {
  // One shared filter, never deleted.
  static ControlsWidgetFilter* f = new ControlsWidgetFilter;  // lives as long as the process
  return f;
}

// A client widget that is not the control's widget (a form's client area) reports its
// resizes too, so aligned children follow.
class ControlsClientFilter : public QObject {
 public:
  explicit ControlsClientFilter(TWinControl* c) : FControl(c) {}
  bool eventFilter(QObject*, QEvent* ev) override {
    // Realigns the children only; the control's DoResize comes from its own widget's resize.
    if (ev->type() == QEvent::Resize) vclq::Realign(FControl);
    return false;
  }

 private:
  TWinControl* FControl;
};

}  // namespace

// ---------------------------------------------------------------- bridge

namespace vclq {

void SetWidget(TControl* Control, QWidget* Widget, QWidget* Client) {
  TControlImpl* impl = Control->Impl();
  impl->Widget = Widget;
  // Without a separate client, the widget is its own client.
  impl->Client = Client ? Client : Widget;
  Widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(Control)));
  Widget->installEventFilter(TheWidgetFilter());
  // Every control hears the mouse move over it, a button held or not.
  if (!Widget->hasMouseTracking()) {
    Widget->setMouseTracking(true);
    Widget->setProperty(kTrackedProperty, true);
  }
  if (Client && Client != Widget) {
    if (auto* wc = dynamic_cast<TWinControl*>(Control)) {
      // One filter per separate client, bound to this control.
      Client->installEventFilter(new ControlsClientFilter(wc));
    }
  }
  // Closing the widget does not delete it; the control's destructor does that.
  Widget->setAttribute(Qt::WA_DeleteOnClose, false);
  // Child widgets take no focus until SetTabStop sets a policy.
  if (!Widget->isWindow()) Widget->setFocusPolicy(Qt::NoFocus);
  // Bounds, enabled state and font may have been set before the widget existed, so they are
  // applied now.
  Widget->setGeometry(impl->Bounds);
  Widget->setEnabled(Control->Enabled());
  vclqt::ApplyFont(Widget, *Control->Font());
}

void SetMouseArea(TControl* Control, QWidget* Area) {
  // The area gets this property rather than kControlProperty, so the filter treats it as a mouse
  // area: no Leave and no Resize handling.
  Area->setProperty(kMouseAreaProperty, QVariant::fromValue(static_cast<void*>(Control)));
  Area->installEventFilter(TheWidgetFilter());
}

// A null control gives a null widget.
QWidget* WidgetOf(const TControl* Control) { return Control ? Control->Impl()->Widget.data() : nullptr; }

QWidget* ClientOf(const TControl* Control) {
  if (!Control) return nullptr;
  QWidget* c = Control->Impl()->Client.data();
  return c ? c : Control->Impl()->Widget.data();
}

TControl* ControlOf(const QWidget* W) {
  // Walks up the parents and returns the nearest control whose current widget is on the path; a
  // view's viewport yields the view's control.
  for (const QWidget* w = W; w; w = w->parentWidget()) {
    void* p = w->property(kControlProperty).value<void*>();
    if (p) {
      auto* c = static_cast<TControl*>(p);
      if (c->Impl()->Widget == w) return c;
    }
  }
  return nullptr;
}

void Realign(TWinControl* Parent) {
  QWidget* client = ClientOf(Parent);
  if (!client) return;
  // Starts with the whole client rect; each placed control carves its strip off the remaining
  // area.
  QRect area = client->rect();
  auto place = [](TControl* c, const QRect& r) {
    if (QWidget* w = WidgetOf(c)) w->setGeometry(r);
  };
  // The class library's order: top, bottom, left, right, then the client-aligned one.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
      TControl* c = Parent->Controls(i);
      // Hidden aligned controls are skipped, so they give up their space.
      if (c->Align() == pass && c->Visible()) list.push_back(c);
    }
    // Sorted by stored Bounds, with ties keeping the Controls order; for alBottom the larger
    // bottom comes first, so it lands lowest.
    std::stable_sort(list.begin(), list.end(), [pass](TControl* a, TControl* b) {
      const QRect& ra = a->Impl()->Bounds;
      const QRect& rb = b->Impl()->Bounds;
      switch (pass) {
        case alTop: return ra.top() < rb.top();
        case alBottom: return ra.bottom() > rb.bottom();
        case alLeft: return ra.left() < rb.left();
        case alRight: return ra.right() > rb.right();
        default: return false;
      }
    });
    for (TControl* c : list) {
      const QRect& b = c->Impl()->Bounds;
      switch (pass) {
        case alTop:
          // Client 200x100 with an alTop control of height 20 gives (0,0,200,20); the area then
          // starts at y 20.
          place(c, QRect(area.left(), area.top(), area.width(), b.height()));
          area.setTop(area.top() + b.height());
          break;
        case alBottom:
          // QRect's bottom is top + height - 1, hence the +1: area bottom 99 and height 19 give y
          // 81, and the area then ends at 80.
          place(c, QRect(area.left(), area.bottom() + 1 - b.height(), area.width(), b.height()));
          area.setBottom(area.bottom() - b.height());
          break;
        case alLeft:
          place(c, QRect(area.left(), area.top(), b.width(), area.height()));
          area.setLeft(area.left() + b.width());
          break;
        case alRight:
          place(c, QRect(area.right() + 1 - b.width(), area.top(), b.width(), area.height()));
          area.setRight(area.right() - b.width());
          break;
        default:
          // Every alClient control gets the same remaining rect.
          place(c, area);
          break;
      }
    }
  }
}

QString DisplayText(const String& s) {
  QString q = QStr(s);
  // "\r\n" and "\n\r" must be replaced before lone '\r', or each pair would give two newlines;
  // "a\r\nb\rc" becomes "a\nb\nc".
  q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  q.replace(QLatin1String("\n\r"), QLatin1String("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  // Each modifier and held button adds its flag; none gives an empty set.
  TShiftState s;
  if (mods & Qt::ShiftModifier) s << ssShift;
  if (mods & Qt::AltModifier) s << ssAlt;
  if (mods & Qt::ControlModifier) s << ssCtrl;
  if (buttons & Qt::LeftButton) s << ssLeft;
  if (buttons & Qt::RightButton) s << ssRight;
  if (buttons & Qt::MiddleButton) s << ssMiddle;
  return s;
}

Qt::CursorShape CursorShape(TCursor c) {
  // crDefault and any cursor not listed fall back to the arrow; SetCursor handles crDefault before
  // calling this.
  switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

int VirtualKeyFromQt(int k) {
  // Letters and digits map to their upper-case ASCII codes, and F1..F12 map by offset from VK_F1;
  // Key_C gives 'C'.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Backtab is Tab; the Shift shows in the modifiers.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Unmapped keys give 0.
    default: return 0;
  }
}

}  // namespace vclq

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  // Registers with its owner so the owner's destructor deletes it.
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Owned components are deleted before this one leaves its owner's list.
  DestroyComponents();
  if (FOwner) {
    auto& v = FOwner->FComponents;
    // This removal is what lets the owner's DestroyComponents loop advance.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Always takes the back element afresh, since each delete shrinks the vector.
    delete c;  // its destructor takes it off the list
  }
}

TComponent* TComponent::FindComponent(const String& AName) const {
  for (TComponent* c : FComponents) {
    // Searches direct components only and returns the first name match.
    if (c->Name() == AName) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FImpl(new TControlImpl) {
  FImpl->Control = this;
  FFont = new TFont;
  FFont->OnChange = [this](TObject*) {
    // A change made by the user ends parent-following; a change made through TakeParentFont keeps
    // it, thanks to the FFontFromParent guard.
    if (!FFontFromParent) FParentFont = false;
    FontChanged();
    // Children that follow their parent's font follow this one.
    if (auto* wc = dynamic_cast<TWinControl*>(this)) {
      // Each child takes the new font only if its ParentFont is set.
      for (int i = 0; i < wc->ControlCount(); ++i) wc->Controls(i)->TakeParentFont();
    }
  };
}

TControl::~TControl() {
  FDestroying = true;
  // The form is found before detaching, because GetParentForm walks FParent.
  TCustomForm* form = FParent ? GetParentForm() : nullptr;
  if (form) form->ControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  // Deleting a QWidget also deletes its child widgets, so the children's QPointers turn null.
  delete FImpl->Widget.data();
  delete FImpl;
  delete FFont;
}

void TControl::SetParent(TWinControl* AParent) {
  // Setting the same parent again does nothing, not even a realign.
  if (AParent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  FParent = AParent;
  QWidget* w = vclq::WidgetOf(this);
  if (FParent) {
    if (w) {
      // The widget goes into the parent's client widget, not its outer widget.
      w->setParent(vclq::ClientOf(FParent));
      w->setGeometry(FImpl->Bounds);
      // Qt hides a widget on setParent, so FVisible is applied again.
      w->setVisible(FVisible);
    }
    FParent->InsertControl(this);
    TakeParentFont();
    if (FAlign != alNone) vclq::Realign(FParent);
  } else if (w && !w->isWindow()) {
    w->hide();
    w->setParent(nullptr);
  }
}

// The live widget geometry wins over the stored Bounds; after Realign they may differ, since
// Realign leaves Bounds alone.
int TControl::Left() const { return FImpl->Widget ? FImpl->Widget->x() : FImpl->Bounds.x(); }
int TControl::Top() const { return FImpl->Widget ? FImpl->Widget->y() : FImpl->Bounds.y(); }
int TControl::Width() const { return FImpl->Widget ? FImpl->Widget->width() : FImpl->Bounds.width(); }
int TControl::Height() const { return FImpl->Widget ? FImpl->Widget->height() : FImpl->Bounds.height(); }
void TControl::SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
void TControl::SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
void TControl::SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
void TControl::SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes are stored as 0.
  FImpl->Bounds = QRect(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
  if (QWidget* w = FImpl->Widget) {
    if (w->isWindow()) {
      // For a window, move places the frame while resize sets the client size.
      w->move(ALeft, ATop);
      w->resize(FImpl->Bounds.size());
    } else {
      w->setGeometry(FImpl->Bounds);
    }
  }
  // For an aligned control, Realign overrides the requested geometry.
  if (FAlign != alNone && FParent) vclq::Realign(FParent);
}

int TControl::ClientWidth() const {
  QWidget* c = vclq::ClientOf(this);
  return c ? c->width() : Width();
}
int TControl::ClientHeight() const {
  QWidget* c = vclq::ClientOf(this);
  return c ? c->height() : Height();
}
// Keeps the non-client part: Width 200, ClientWidth 180 and SetClientWidth(300) give Width 320.
void TControl::SetClientWidth(int Value) { SetWidth(Width() - ClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(Height() - ClientHeight() + Value); }

void TControl::SetVisible(bool Value) {
  FVisible = Value;
  QWidget* w = FImpl->Widget;
  // Without a parent the widget stays hidden; SetParent applies FVisible later.
  if (w && FParent) w->setVisible(Value);
  // An aligned control that hides frees its space, and one that shows takes space.
  if (FParent && FAlign != alNone) vclq::Realign(FParent);
}

bool TControl::Showing() const {
  QWidget* w = FImpl->Widget;
  // Qt's isVisible is false when any ancestor widget is hidden.
  return w && w->isVisible();
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (QWidget* w = FImpl->Widget) w->setEnabled(Value);
}

void TControl::SetHint(const String& Value) {
  FHint = Value;
  if (QWidget* w = FImpl->Widget) {
    // The class library shows the part before "|" as the tool tip.
    const auto bar = Value.find('|');
    w->setToolTip(vclq::QStr(Value.substr(0, bar)));
  }
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  // An explicit ShowHint stops following the parent.
  FParentShowHint = false;
}

void TControl::SetCursor(TCursor Value) {
  FCursor = Value;
  if (QWidget* w = FImpl->Widget) {
    if (Value == crDefault) {
      // Unsetting lets the widget show its parent's cursor.
      w->unsetCursor();
    } else {
      w->setCursor(vclq::CursorShape(Value));
    }
  }
}

void TControl::SetAlign(TAlign Value) {
  FAlign = Value;
  if (FParent) vclq::Realign(FParent);
}

void TControl::SetFont(const TFont* Value) {
  // A null font is ignored.
  if (Value) FFont->Assign(*Value);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) TakeParentFont();
}

void TControl::TakeParentFont() {
  // Only a parent-following control with a parent takes the font.
  if (!FParentFont || !FParent) return;
  // Guards the OnChange handler from clearing FParentFont.
  FFontFromParent = true;
  FFont->Assign(*FParent->Font());
  FFontFromParent = false;
}

void TControl::FontChanged() {
  if (QWidget* w = FImpl->Widget) vclqt::ApplyFont(w, *FFont);
}

void TControl::SetColor(TColor Value) {
  FColor = Value;
  if (QWidget* w = FImpl->Widget) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, vclqt::ToQColor(Value));
    w->setPalette(pal);
  }
}

// Only stored here.
void TControl::SetText(const String& Value) { FText = Value; }

void TControl::Invalidate() {
  // Schedules a paint, whereas Repaint paints at once.
  if (QWidget* w = FImpl->Widget) w->update();
}

void TControl::Repaint() {
  if (QWidget* w = FImpl->Widget) w->repaint();
}

void TControl::Update() {
  // The same as Repaint: an immediate paint.
  if (QWidget* w = FImpl->Widget) w->repaint();
}

void TControl::BringToFront() {
  if (QWidget* w = FImpl->Widget) w->raise();
}

void TControl::SendToBack() {
  if (QWidget* w = FImpl->Widget) w->lower();
}

TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  // Gives null when the topmost parent is not a form.
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::DoMouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}
bool TControl::DoContextPopup(int X, int Y) {
  bool Handled = false;
  if (OnContextPopup) OnContextPopup(this, TPoint{X, Y}, Handled);
  // The handler setting Handled suppresses the menu; the function returns true only when a menu is
  // shown.
  if (Handled || !PopupMenu()) return false;
  PopupMenu()->SetPopupComponent(this);
  // The menu pops up at the click point mapped to screen coordinates.
  const QPoint g = vclq::WidgetOf(this)->mapToGlobal(QPoint(X, Y));
  PopupMenu()->Popup(g.x(), g.y());
  return true;
}

void TControl::DoResize() {
  if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  FDestroying = true;
  // The class library frees a windowed control's children with it.
  while (!FControls.empty()) delete FControls.back();
  // The handle is released only if Handle() ever made one.
  if (FHandle) ReleaseHandle(FHandle);
}

HWND TWinControl::Handle() {
  if (!FHandle) {
    // Created on the first call; its messages go to WndProc.
    FHandle = AllocateHandle([this](TMessage& m) { WndProc(m); });
  }
  return FHandle;
}

// The base answers every message with 0.
void TWinControl::WndProc(TMessage& Message) { Message.Result = 0; }

LRESULT TWinControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Runs WndProc directly and at once, with Result starting at 0.
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TWinControl::InsertControl(TControl* Control) {
  FControls.push_back(Control);
  // Windowed children also join the end of the tab order.
  if (auto* wc = dynamic_cast<TWinControl*>(Control)) FTabOrder.push_back(wc);
}

void TWinControl::RemoveControl(TControl* Control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
  // The control is removed from both lists; the tab-order removal is a no-op for a non-windowed
  // control.
  FTabOrder.erase(std::remove(FTabOrder.begin(), FTabOrder.end(), Control), FTabOrder.end());
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  if (QWidget* w = vclq::WidgetOf(this)) {
    if (!w->isWindow()) w->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  // Gives -1 with no parent, or when this control is not in the parent's tab order.
  const auto& v = Parent()->FTabOrder;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!Parent()) return;
  auto& v = Parent()->FTabOrder;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // Out-of-range values clamp: with three other siblings, 10 gives 3 (last) and -2 gives 0.
  Value = std::clamp(Value, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + Value, this);
}

std::vector<TWinControl*> TWinControl::TabList() const { return FTabOrder; }

namespace {

// Every windowed descendant in tab order, each container followed by its own children.
void ControlsTabOrderList(const TWinControl* Parent, std::vector<TWinControl*>& List) {
  // Depth first, so a container comes right before its own children.
  for (TWinControl* c : Parent->TabList()) {
    List.push_back(c);
    ControlsTabOrderList(c, List);
  }
}

}  // namespace

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const {
  std::vector<TWinControl*> list;
  ControlsTabOrderList(this, list);
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  const auto found = std::find(list.begin(), list.end(), CurControl);
  // Not in the list: forward starts at the first control, backward at the last.
  const int start = found != list.end() ? static_cast<int>(found - list.begin()) : GoForward ? n - 1 : 0;
  int i = start;
  do {
    // Wraps around: with n 4 and i 3, forward gives 0.
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    // CurControl is tested last, so it is returned when it alone qualifies.
    if (c->CanFocus() && (!CheckTabStop || c->TabStop())) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop)) next->SetFocus();
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    // The control and every ancestor must be visible and enabled.
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm();
  if (form && form != this) {
    // The form runs the focus change and its OnExit/OnEnter before Qt focus is set.
    form->SetFocusedControl(this);
    if (form->ActiveControl() != this) return;  // an OnExit/OnEnter handler moved it on
  }
  if (QWidget* w = vclq::WidgetOf(this)) {
    // Focus goes to the widget's proxy when it has one.
    if (w->focusProxy()) w = w->focusProxy();
    w->setFocus(Qt::OtherFocusReason);
  }
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm();
  // Under a form, focus means the form's active control, not Qt focus.
  if (form && form != this) return form->ActiveControl() == this;
  QWidget* w = vclq::WidgetOf(this);
  return w && w->hasFocus();
}

// The base control wants no keys.
bool TWinControl::WantsKey(Word) const { return false; }

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Forwards to TControl unchanged.
void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }
