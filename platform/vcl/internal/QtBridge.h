// The Qt side of the controls: how a control holds its widget and how children attach.
// Only platform/vcl .cpp files include this.
//
// A derived control creates its widget in its constructor and hands it over with
// vclq::SetWidget(this, widget [, client]); the client widget (default: the widget) is where
// the children of a windowed control are placed. SetParent moves the widget into the
// parent's client widget. The control owns its widget and deletes it in ~TControl, after a
// windowed control has freed its child controls.
#pragma once
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "Controls.h"
#include "internal/QtGraphics.h"  // vclqt::ToQColor, ToQFont, ApplyFont

struct TControlImpl {
  TControl* Control = nullptr;
  QPointer<QWidget> Widget;
  QPointer<QWidget> Client;
  QRect Bounds{0, 0, 0, 0};  // geometry as set by the unit (before alignment)
  bool MousePressed = false;  // a press inside, for OnClick on release
};

class QAction;
class QMenuBar;
class TMainMenu;
class TMenuItem;

namespace vclq {

// The menu bar of a main menu (Menus.cpp).
QMenuBar* MenuBarOf(TMainMenu* Menu);
QAction* MenuActionOf(TMenuItem* Item);
// The item of a menu action, or the item whose submenu a QMenu is.
TMenuItem* MenuItemOf(const QObject* ActionOrMenu);

// Hands the widget (and the client area for children) to the control; installs the
// filter that turns mouse, focus and resize events into the control's events.
void SetWidget(TControl* Control, QWidget* Widget, QWidget* Client = nullptr);
// The mouse presses, moves and releases that Area (a child of the control's widget that Qt
// gives them to, such as a view's viewport) receives become the control's mouse events.
void SetMouseArea(TControl* Control, QWidget* Area);
QWidget* WidgetOf(const TControl* Control);
QWidget* ClientOf(const TControl* Control);
// The control whose widget is W or the nearest ancestor of W that belongs to a control.
TControl* ControlOf(const QWidget* W);
// Lays out the aligned children of a windowed control in its client area.
void Realign(TWinControl* Parent);

inline QString QStr(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline String FromQ(const QString& s) {
  const QByteArray b = s.toUtf8();
  return String(b.constData(), static_cast<size_t>(b.size()));
}
// Texts shown as they stand: "\n\r" and "\r\n" each one line break, and a lone "\r" too.
QString DisplayText(const String& s);
// "&Open" -> Qt's mnemonic form ("&&" stays a literal ampersand in both).
inline QString Mnemonic(const String& s) { return QStr(s); }
TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
Qt::CursorShape CursorShape(TCursor c);
// Windows virtual key for a Qt key, 0 when none.
int VirtualKeyFromQt(int qtKey);
// The functions a window's title bar offers, told to the X window manager (nothing elsewhere).
struct TWmFunctions {
  bool Close, Minimize, Maximize, Resize;
};
void SetWmFunctions(QWidget* Window, const TWmFunctions& F);

}  // namespace vclq
