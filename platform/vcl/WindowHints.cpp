// What a form's title bar offers, said to the window manager in the form the managers read:
// the toolkit's own hints allow every function when a window has no button at all, so a
// manager would keep minimise, maximise and close. Written on the toolkit's own connection,
// after its hints, and sent at once: the dialog may go straight on into a long wait.
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "internal/QtBridge.h"

namespace {

constexpr std::uint32_t kMwmHintsFunctions = 1;
constexpr std::uint32_t kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16,
                        kMwmFuncClose = 32;

xcb_atom_t HintsAtom(xcb_connection_t* C) {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom != XCB_ATOM_NONE) return atom;
  static const char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, sizeof(name) - 1, name), nullptr);
  if (r != nullptr) {
    atom = r->atom;
    std::free(r);
  }
  return atom;
}

}  // namespace

namespace vclq {

void SetWmFunctions(QWidget* Window, const TWmFunctions& F) {
  if (Window == nullptr || !Window->testAttribute(Qt::WA_WState_Created)) return;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  const xcb_atom_t atom = HintsAtom(c);
  if (atom == XCB_ATOM_NONE) return;
  const auto win = static_cast<xcb_window_t>(Window->winId());
  // flags, functions, decorations, input mode, status: the toolkit's decorations are kept.
  std::uint32_t hints[5] = {0, 0, 0, 0, 0};
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, win, atom, atom, 0, 5), nullptr);
  if (r != nullptr) {
    if (r->format == 32 && xcb_get_property_value_length(r) >= static_cast<int>(sizeof(hints))) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      for (int i = 0; i < 5; ++i) hints[i] = v[i];
    }
    std::free(r);
  }
  hints[0] |= kMwmHintsFunctions;
  hints[1] = kMwmFuncMove | (F.Resize ? kMwmFuncResize : 0) | (F.Minimize ? kMwmFuncMinimize : 0) |
             (F.Maximize ? kMwmFuncMaximize : 0) | (F.Close ? kMwmFuncClose : 0);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom, atom, 32, 5, hints);
  xcb_flush(c);
}

}  // namespace vclq
