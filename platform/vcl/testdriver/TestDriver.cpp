// The scripted dialog service, the modal hook and the user-input helpers of the GUI tests.
#include "TestDriver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "Buttons.h"
#include "Menus.h"
#include "TitleWatch.h"
#include "StdCtrls.h"
#include "internal/HelpViewer.h"
#include "internal/QtBridge.h"

namespace {

// The one live TestDriver, set by its constructor and cleared by its destructor. The hooks from
// KvInstallStrictTestHooks record into it while it is set.
TestDriver* gDriver = nullptr;

std::function<void(int)>& AudioHookRef() {
  // Being a function-local static, the hook exists on first use whatever the static initialization
  // order; it stays empty until KvSetAudioAdvanceHook.
  static std::function<void(int)> h;
  return h;
}

// Answers nothing: every box or dialog is a failure.
class StrictDialogs : public TDialogService {
 public:
  int Message(const TMessageRequest& r) override {
    ADD_FAILURE() << "Unexpected message box: \"" << r.Text << "\"";
    // Only a box whose buttons are exactly OK is answered mrOk; every other set of buttons gets
    // mrCancel.
    return r.Buttons == TMsgDlgButtons{mbOK} ? mrOk : mrCancel;
  }
  bool FileDialog(TFileDialogRequest& r) override {
    ADD_FAILURE() << "Unexpected " << (r.Kind == fdOpen ? "open" : "save") << " dialog";
    return false;
  }
  bool Directory(TDirectoryRequest&) override {
    ADD_FAILURE() << "Unexpected folder picker";
    return false;
  }
  // Beeps are accepted silently, unlike every other request.
  void Beep(UINT) override {}
};
StrictDialogs gStrictDialogs;

int DriverUnexpectedAnswer(const TMessageRequest& r) {
  // The same answer StrictDialogs gives, used by TestDriver when a message box arrives unscripted.
  return r.Buttons == TMsgDlgButtons{mbOK} ? mrOk : mrCancel;
}

Qt::Key DriverQtKey(Word vk) {
  // Letters and digits share their ASCII codes with the VK codes, and F1 to F12 are taken as
  // consecutive in both sets. Any key not listed becomes Key_unknown.
  if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

QWidget* DriverKeyTarget(TCustomForm* form) {
  // Picks a key's target in this order: the application's focus widget if it is in this form's
  // window, else the ActiveControl's widget, else the window's remembered focus widget, else the
  // window itself.
  QWidget* win = vclq::WidgetOf(form);
  if (QWidget* f = QApplication::focusWidget(); f && f->window() == win) return f;
  if (form->ActiveControl()) {
    if (QWidget* w = vclq::WidgetOf(form->ActiveControl())) return w;
  }
  if (QWidget* f = win->focusWidget()) return f;
  return win;
}

void DriverSendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
  // The press may close and delete the target; the QPointer then turns null and the release is not
  // sent.
  QPointer<QWidget> alive(target);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  if (!alive) return;
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

// What the window system and the toolkit do with a press before the widget sees it: the window
// is activated, and the first enabled widget from the pressed one up to its window that takes
// the focus by a click gets it (so the form's exit and enter handlers run, as for the user).
void DriverFocusOnPress(QWidget* Pressed) {
  QPointer<QWidget> alive(Pressed);
  if (QWidget* win = Pressed->window(); !win->isActiveWindow()) {
    win->activateWindow();
    QCoreApplication::processEvents();  // the activation comes back as a window system event
    if (!alive) return;
  }
  for (QWidget* w = Pressed; w; w = w->parentWidget()) {
    // Only a policy that includes click focus (ClickFocus or StrongFocus) takes it. The walk stops
    // at the window, so focus never leaves the pressed widget's window.
    if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
      w->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (w->isWindow()) return;
  }
}

}  // namespace

// ---------------------------------------------------------------- free helpers

namespace {

void RecordHelp(const THelpRequest& Request) {
  // Help requests made while no driver is alive are dropped.
  if (gDriver) gDriver->HelpCalls.push_back(Request);
}

}  // namespace

void KvInstallStrictTestHooks() {
  SetDialogService(&gStrictDialogs);
  // A modal form goes to the driver's script. Without a driver it fails the test and is given
  // mrCancel.
  SetModalHook([](TCustomForm* f) {
    if (gDriver) {
      gDriver->RunModal(f);
      return;
    }
    ADD_FAILURE() << "Unexpected modal form \"" << f->Caption() << "\"";
    f->SetModalResult(mrCancel);
  });
  SetHaltHook([](int code) {
    // Halt codes are recorded into the driver's Halts.
    if (gDriver) gDriver->Halts.push_back(code);
  });
  SetHelpHook(RecordHelp);
  SetShellExecuteRecorder([](const KvShellRequest& r) {
    if (gDriver) gDriver->ShellCalls.push_back(r);
  });
}

void KvSetAudioAdvanceHook(std::function<void(int)> Hook) { AudioHookRef() = std::move(Hook); }

void KvAdvanceAudio(int Milliseconds) {
  // Fails the test when no clock hook is installed. Otherwise it advances the clock and pumps, so
  // whatever the advance posted runs before the test looks.
  if (!AudioHookRef()) {
    ADD_FAILURE() << "advanceAudio: no audio clock is installed";
    return;
  }
  AudioHookRef()(Milliseconds);
  KvPump();
}

void KvPump() {
  // A few rounds: a served message may post Qt events, and an event may queue messages.
  for (int round = 0; round < 5; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Five rounds bound the back and forth; anything queued after the fifth round waits for the
    // next KvPump.
    VclServeQueues();
  }
}

void KvClickMenu(TMenuItem* Item) {
  // Triggers the item's QAction directly with no menu shown, and does nothing when the item has no
  // action.
  if (QAction* a = vclq::MenuActionOf(Item)) a->trigger();
}

void KvPressKey(TCustomForm* Form, Word Key, TShiftState Shift) {
  Qt::KeyboardModifiers mods;
  if (Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
  if (Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
  if (Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
  QString text;
  // text carries the character the key would type. Return is CR and Escape is 27. A letter is
  // lowercase unless Shift is held ('A' 65 plus 32 gives 'a'). Ctrl with a letter gives its
  // control code ('C' gives 3). A digit is itself. Alt with a letter, and every other key, sends
  // empty text.
  if (Key == VK_RETURN) {
    text = QStringLiteral("\r");
  } else if (Key == VK_ESCAPE) {
    text = QString(QChar(27));
  } else if (Key == VK_SPACE) {
    text = QStringLiteral(" ");
  } else if (Key >= 'A' && Key <= 'Z' && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    text = QString(QChar(Shift.Contains(ssShift) ? Key : Key + 32));
  } else if (Key >= 'A' && Key <= 'Z' && Shift.Contains(ssCtrl)) {
    text = QString(QChar(Key - 'A' + 1));
  } else if (Key >= '0' && Key <= '9') {
    text = QString(QChar(Key));
  }
  Qt::Key qtKey = DriverQtKey(Key);
  if (qtKey == Qt::Key_Tab && Shift.Contains(ssShift)) qtKey = Qt::Key_Backtab;  // as the toolkit reports it
  DriverSendKey(DriverKeyTarget(Form), qtKey, mods, text);
}

void KvTypeText(TCustomForm* Form, const String& Text) {
  // Each byte is one key press carrying its character as text. Both cases of a letter use the same
  // Qt key, and the case travels only in the text. Any other character goes as Key_unknown with
  // its text.
  for (char c : Text) {
    // The unsigned cast keeps bytes above 127 from becoming negative code points.
    const QString t(QChar(static_cast<unsigned char>(c)));
    Qt::Key key = Qt::Key_unknown;
    if (c >= 'a' && c <= 'z') key = static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z') key = static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
    if (c >= '0' && c <= '9') key = static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
    DriverSendKey(DriverKeyTarget(Form), key, Qt::NoModifier, t);
  }
}

void KvHoverMouse(TControl* Control, int X, int Y) {
  QWidget* w = vclq::WidgetOf(Control);
  if (!w) return;
  const QPointF local(X, Y);
  // No button is held, so only hover handling reacts. X and Y are in the control's own
  // coordinates.
  QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

void KvMouseLeave(TControl* Control) {
  QWidget* w = vclq::WidgetOf(Control);
  if (!w) return;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
}

void KvClick(TControl* Control) {
  if (!Control) return;
  if (auto* b = qobject_cast<QAbstractButton*>(vclq::WidgetOf(Control))) {
    // A hidden button gets no mouse events, so it is clicked programmatically instead.
    if (!b->isVisible()) {
      b->click();  // does nothing when disabled, as a real click
      return;
    }
    // A real press and release through the application, as the mouse would deliver them.
    // Check boxes and radio buttons take clicks on their indicator and text only.
    const bool indicator = b->isCheckable() && !qobject_cast<QToolButton*>(b) && !qobject_cast<QPushButton*>(b);
    // For example, a 100x20 check box is pressed at (6,10), on its indicator, while a 100x20 push
    // button is pressed at (50,10), its middle.
    const QPointF local(indicator ? std::min(6, b->width() / 2) : b->width() / 2.0, b->height() / 2.0);
    const QPointF global = b->mapToGlobal(local);
    QPointer<QAbstractButton> alive(b);
    // Focus moves before the press, as it does for the user. The focus change can run handlers
    // that delete the button, hence the alive checks.
    DriverFocusOnPress(b);
    if (!alive) return;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    if (!alive) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &release);
    return;
  }
  // A non-button control gets Click() only when it and every parent are enabled.
  for (TControl* c = Control; c; c = c->Parent()) {
    if (!c->Enabled()) return;
  }
  Control->Click();
}

// When the form has no widget the pointer is null, and KvSaveWidgetPng returns false.
bool SaveFormScreenshot(TCustomForm* Form, const String& Path) { return KvSaveWidgetPng(vclq::WidgetOf(Form), Path); }

bool KvSaveWidgetPng(QWidget* Widget, const String& Path) {
  if (!Widget) return false;
  // Pumps first so that pending layout and paints reach the grab.
  KvPump();
  // Written aside and renamed into place: tests running at once that share a helper, and so a
  // shot's name, never see each other's half-written file.
  const String aside = Path + "." + std::to_string(::getpid()) + ".tmp";
  if (!Widget->grab().save(vclq::QStr(aside), "PNG")) return false;
  // On POSIX, rename replaces an existing shot in one step. When the rename fails, the .tmp file
  // stays behind.
  return std::rename(aside.c_str(), Path.c_str()) == 0;
}

// ---------------------------------------------------------------- ModalHandle

void ModalHandle::click(TControl* Control) { KvClick(Control); }
void ModalHandle::pump() { KvPump(); }
void ModalHandle::advanceAudio(int Milliseconds) { KvAdvanceAudio(Milliseconds); }
// Only sets the result; RunModal checks it after the script step returns.
void ModalHandle::close(TModalResult Result) { FForm->SetModalResult(Result); }
void ModalHandle::pressKey(Word Key, TShiftState Shift) { KvPressKey(FForm, Key, Shift); }
void ModalHandle::typeText(const String& Text) { KvTypeText(FForm, Text); }

// ---------------------------------------------------------------- TestDriver

TestDriver::TestDriver() {
  // A second driver still takes gDriver. The first driver's destructor then leaves gDriver alone,
  // because it no longer points to that driver.
  if (gDriver) ADD_FAILURE() << "Two test drivers at once";
  gDriver = this;
  KvInstallStrictTestHooks();
  // The strict hooks go in first, then this driver replaces the strict dialog service. Dialogs are
  // answered from Steps, while modal forms, halts, help and shell calls reach this driver through
  // gDriver.
  SetDialogService(this);
  FTitleWatch = std::make_unique<KvTitleWatch>([this](const TCustomForm* Form, const std::string& Fault) {
    // The fault is recorded with the form's dynamic type rather than its pointer.
    TitleFaults.push_back(TTitleFault{&typeid(*Form), Fault});
  });
}

TestDriver::~TestDriver() {
  // Steps still left fail the test here, before the dialog service goes back to strict.
  verify();
  if (gDriver == this) gDriver = nullptr;
  SetDialogService(&gStrictDialogs);
  if (FHelpShows) {
    // The next test starts without a help window.
    SetHelpHook(RecordHelp);
    vclhelp::Quit();
  }
}

void TestDriver::letHelpShow() {
  // Makes the destructor quit the help viewer.
  FHelpShows = true;
  SetHelpHook(RecordHelp, true);
}

void TestDriver::expectMessage(const String& Substring, int Answer) {
  // Steps is a queue taken in order. Each request must match the kind at the front, and a message
  // must also contain What.
  Steps.push_back(StepRec{kMessage, Substring, Answer, {}, nullptr, nullptr});
}
void TestDriver::expectOpenDialog(const String& Path) { Steps.push_back(StepRec{kOpen, "", 1, {Path}, nullptr, nullptr}); }
void TestDriver::expectOpenDialog(const std::vector<String>& Paths) {
  Steps.push_back(StepRec{kOpen, "", 1, Paths, nullptr, nullptr});
}
// Answer 0 makes FileDialog return false without touching the request.
void TestDriver::expectOpenDialogCancel() { Steps.push_back(StepRec{kOpen, "", 0, {}, nullptr, nullptr}); }
void TestDriver::expectSaveDialog(const String& Path) { Steps.push_back(StepRec{kSave, "", 1, {Path}, nullptr, nullptr}); }
void TestDriver::expectSaveDialogCancel() { Steps.push_back(StepRec{kSave, "", 0, {}, nullptr, nullptr}); }
void TestDriver::expectDirectory(const String& Path) {
  Steps.push_back(StepRec{kDirectory, "", 1, {Path}, nullptr, nullptr});
}
void TestDriver::expectDirectoryCancel() { Steps.push_back(StepRec{kDirectory, "", 0, {}, nullptr, nullptr}); }

void TestDriver::verify() {
  static const char* const kNames[] = {"message box", "open dialog", "save dialog", "folder picker", "modal form"};
  // kNames is indexed by the step's kind, so its order follows the kind values.
  for (const StepRec& s : Steps) {
    ADD_FAILURE() << "Expected " << kNames[s.K] << (s.What.empty() ? "" : " \"" + s.What + "\"")
                  << " was never shown";
  }
  Steps.clear();
}

std::vector<TestDriver::TShownWindow> TestDriver::ShownWindows() {
  std::vector<TShownWindow> shown;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TCustomForm* f = Screen->Forms(i);
    // Lists only the forms showing at this moment, each with its caption and dynamic type.
    if (f->Showing()) shown.push_back(TShownWindow{f->Caption(), &typeid(*f)});
  }
  return shown;
}

int TestDriver::Message(const TMessageRequest& Request) {
  // Every message is recorded together with the windows showing at that moment, expected or not,
  // before the script is consulted.
  Messages.push_back(Request);
  WindowsAtMessages.push_back(ShownWindows());
  if (Steps.empty() || Steps.front().K != kMessage) {
    ADD_FAILURE() << "Unexpected message box: \"" << Request.Text << "\"";
    return DriverUnexpectedAnswer(Request);
  }
  const StepRec s = Steps.front();
  Steps.pop_front();
  if (Request.Text.find(s.What) == String::npos) {
    ADD_FAILURE() << "Message box \"" << Request.Text << "\" does not contain \"" << s.What << "\"";
  }
  return s.Answer;
}

bool TestDriver::FileDialog(TFileDialogRequest& Request) {
  FileDialogs.push_back(Request);
  WindowsAtFileDialogs.push_back(ShownWindows());
  // fdOpen maps to kOpen, and every other kind maps to kSave.
  const Kind want = Request.Kind == fdOpen ? kOpen : kSave;
  if (Steps.empty() || Steps.front().K != want) {
    ADD_FAILURE() << "Unexpected " << (want == kOpen ? "open" : "save") << " dialog";
    return false;
  }
  const StepRec s = Steps.front();
  Steps.pop_front();
  if (!s.Answer) return false;
  Request.Files = s.Paths;
  // Files takes every path and FileName the first one; an accepted step with no paths leaves both
  // empty.
  Request.FileName = s.Paths.empty() ? "" : s.Paths.front();
  return true;
}

bool TestDriver::Directory(TDirectoryRequest& Request) {
  Directories.push_back(Request);
  if (Steps.empty() || Steps.front().K != kDirectory) {
    ADD_FAILURE() << "Unexpected folder picker";
    return false;
  }
  const StepRec s = Steps.front();
  Steps.pop_front();
  if (!s.Answer) return false;
  // An accepting directory step only comes from expectDirectory, which always stores one path, so
  // front() has an element.
  Request.Directory = s.Paths.front();
  return true;
}

void TestDriver::RunModal(TCustomForm* Form) {
  // The front step must be a modal step for this very form. A wrong kind, another form or an empty
  // script cancels the form.
  if (Steps.empty() || Steps.front().K != kModal || !Steps.front().IsForm(Form)) {
    ADD_FAILURE() << "Unexpected modal form \"" << Form->Caption() << "\"";
    Form->SetModalResult(mrCancel);
    return;
  }
  const StepRec s = Steps.front();
  Steps.pop_front();
  // The handle gives the step click, key, pump and close access tied to this form.
  ModalHandle h(*this, Form);
  s.Step(h);
  // A step that leaves the result at mrNone fails the test, and the form is then cancelled.
  if (Form->ModalResult() == mrNone) {
    ADD_FAILURE() << "The script step left modal form \"" << Form->Caption() << "\" open";
    Form->SetModalResult(mrCancel);
  }
}
