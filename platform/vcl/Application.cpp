// The application object, the screen, the loops of the user-interface thread, the wake-up
// of queued messages and synchronized calls, Halt and help.
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

#include "Dialogs.h"
#include "Forms.h"
#include "WinApi.h"
#include "internal/HelpViewer.h"
#include "internal/KeyRouter.h"
#include "internal/QtBridge.h"
#include "internal/VclLoop.h"

// Both stay null until VclInitialize creates them and are set back to null by VclFinalize; the
// handlers in this file that reach them (RunLoop, notify) check for null first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The forms shown modally, innermost last; a function-local static is built on first use, whatever
// order the program's static objects are initialised in.
std::vector<TCustomForm*>& ModalStack() {
  static std::vector<TCustomForm*> s;
  return s;
}
// The loops entered through RunLoop, innermost last: QuitAllLoops quits each of them, and
// ExecDialog records how many there are to tell a dialog's own events from those of a loop started
// inside it.
std::vector<QEventLoop*>& RunningLoops() {
  static std::vector<QEventLoop*> s;
  return s;
}

// Set by ScheduleServe on any thread and cleared when the wake event is handled, so at most one
// wake event is posted at a time however many calls are queued.
std::atomic<bool> gAppWakePending{false};
bool gAppServeSuspended = false;  // inside FlushWindowSystem
bool gAppServeDeferred = false;
const QEvent::Type kAppServeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the user-interface thread; a posted event to it serves the queues there.
class AppWaker : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kAppServeEvent) return QObject::event(e);
    // Cleared before serving, so a call queued while this round runs posts a fresh event instead
    // of finding the flag still set and being left waiting.
    gAppWakePending.store(false);
    // Inside FlushWindowSystem nothing is served; the serve is only noted and FlushWindowSystem
    // schedules it again once processEvents has returned.
    if (gAppServeSuspended) {
      gAppServeDeferred = true;
      return true;
    }
    // One round per wake keeps input flowing while a worker floods the queue.
    DispatchPosted();
    ServeSynchronized();
    // What is left is served on a later turn, after the input events already waiting have been
    // delivered.
    if (PostedPending() || SynchronizedPending()) vclloop::ScheduleServe();
    return true;
  }
};
// Created once on the user-interface thread and never freed: other threads post to it.
std::atomic<AppWaker*> gAppWaker{nullptr};

std::function<void(int)>& HaltHookRef() {
  static std::function<void(int)> h;
  return h;
}
std::function<void(const THelpRequest&)>& HelpHookRef() {
  static std::function<void(const THelpRequest&)> h;
  return h;
}
// When true, HelpCommand goes on to its own handling after the hook; when false, the hook replaces
// it.
bool gHelpHookThenShows = false;

}  // namespace

namespace vclloop {

void PushModal(TCustomForm* Form) {
  ModalStack().push_back(Form);
  vclhelp::FollowModal();
}
// Every entry of Form is removed, and the help viewer is told only when the stack really changed.
void PopModal(TCustomForm* Form) {
  auto& s = ModalStack();
  const auto was = s.size();
  s.erase(std::remove(s.begin(), s.end(), Form), s.end());
  if (s.size() != was) vclhelp::FollowModal();
}
int ModalDepth() { return static_cast<int>(ModalStack().size()); }
TCustomForm* TopModal() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

// A loop entered after Terminate would never be quit, so it is not entered. It is registered
// before exec so that Terminate can quit it, and removed by address afterwards, whatever order
// nested loops end in.
void RunLoop(QEventLoop& Loop) {
  if (Application && Application->Terminated()) return;
  RunningLoops().push_back(&Loop);
  Loop.exec();
  auto& v = RunningLoops();
  v.erase(std::remove(v.begin(), v.end(), &Loop), v.end());
}

// Delivers pending window-system events without user input or timers. The flag both refuses
// re-entry and holds back the serve event; a serve that arrived meanwhile is scheduled again at
// the end.
void FlushWindowSystem() {
  if (gAppServeSuspended) return;
  gAppServeSuspended = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
  gAppServeSuspended = false;
  if (gAppServeDeferred) {
    gAppServeDeferred = false;
    ScheduleServe();
  }
}

void QuitAllLoops() {
  for (QEventLoop* l : RunningLoops()) l->quit();
}

// Callable from any thread through the wake hook; before VclInitialize has created the waker it
// does nothing. The exchange lets only the first caller since the last serve post the event.
void ScheduleServe() {
  AppWaker* waker = gAppWaker.load();
  if (!waker) return;
  if (!gAppWakePending.exchange(true)) QCoreApplication::postEvent(waker, new QEvent(kAppServeEvent));
}

namespace {

// The QPointer reads null once the dialog is destroyed; Caught holds the first exception that
// escaped one of its handlers.
struct DialogRun {
  QPointer<QDialog> Dialog;
  std::size_t Loops;  // the class library's loops running when it started
  std::exception_ptr Caught;
};
std::vector<DialogRun*>& DialogRuns() {
  static std::vector<DialogRun*> s;
  return s;
}

}  // namespace

// The record lives on this stack frame; Ended pops it even when exec throws. An exception caught
// inside the dialog is rethrown only after exec has returned, so it passes on once the dialog's
// loop has unwound.
int ExecDialog(QDialog& Dialog) {
  DialogRun run{&Dialog, RunningLoops().size(), nullptr};
  DialogRuns().push_back(&run);
  struct Ended {
    ~Ended() { DialogRuns().pop_back(); }
  } ended;
  const int result = Dialog.exec();
  if (run.Caught) std::rethrow_exception(run.Caught);
  return result;
}

// Called from notify inside its catch block, so current_exception is the escaping one. Only the
// innermost dialog is considered, and only when no loop was entered since it started. The receiver
// belongs to it when it is the dialog's window or the dialog or one of its descendants.
bool TakenByDialog(QObject* Receiver) {
  if (DialogRuns().empty()) return false;
  DialogRun& run = *DialogRuns().back();
  // A form shown modally from inside has a loop of its own and handles its own events.
  if (!run.Dialog || run.Loops != RunningLoops().size()) return false;
  const QObject* window = run.Dialog->windowHandle();
  bool part = Receiver != nullptr && Receiver == window;
  for (const QObject* o = Receiver; o != nullptr && !part; o = o->parent()) part = o == run.Dialog;
  if (!part) return false;
  // Only the first exception is kept and closes the dialog; later ones are swallowed. The close is
  // queued so it runs after the failing handler has returned.
  if (!run.Caught) {
    run.Caught = std::current_exception();
    try {
      QMetaObject::invokeMethod(
          run.Dialog.data(), [d = run.Dialog] { if (d) d->done(QDialog::Rejected); }, Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
      run.Dialog->done(QDialog::Rejected);  // no room to wait for the next turn
    }
  }
  return true;
}

}  // namespace vclloop

// Runs rounds until both queues are empty; the 10000-round bound keeps a worker that queues
// without pause from holding the caller forever.
void VclServeQueues() {
  for (int round = 0; round < 10000; ++round) {
    const int n = DispatchPosted() + ServeSynchronized();
    if (n == 0 && !PostedPending() && !SynchronizedPending()) break;
  }
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  FDestroying = true;
  DestroyComponents();
  if (FHandle) ReleaseHandle(FHandle);
}

// The first form created becomes the main form.
void TApplication::FormCreated(TCustomForm* Form) {
  if (!FMainForm) FMainForm = Form;
  Form->DoCreate();
}

// Each pass builds a fresh loop and schedules a serve, so calls queued before the loop was entered
// still run. The loop is left only when Terminate has set FTerminated.
void TApplication::Run() {
  if (FTerminated) return;
  if (FMainForm && !FMainForm->Visible()) FMainForm->Show();
  while (!FTerminated) {
    QEventLoop loop;
    vclloop::ScheduleServe();
    vclloop::RunLoop(loop);
  }
}

// The flag is set before the loops are quit, so Run's outer loop and RunLoop both see it and no
// new loop is started.
void TApplication::Terminate() {
  FTerminated = true;
  vclloop::QuitAllLoops();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DispatchPosted();
  ServeSynchronized();
}

void TApplication::HandleMessage() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::SetTitle(const String& Value) {
  FTitle = Value;
  QCoreApplication::setApplicationName(vclq::QStr(Value));
}

void TApplication::SetShowHint(bool Value) { FShowHint = Value; }

void TApplication::SetHint(const String& Value) {
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::SetHelpFile(const String& Value) {
  FHelpFile = Value;
  // A program that sets its help at start-up clears what killed runs of it left in the cache.
  if (!Value.empty()) vclhelp::RemoveStaleCaches();
}

bool TApplication::HelpContext(int Context) { return HelpCommand(HELP_CONTEXT, Context); }

// A hook sees every request, HELP_QUIT included. Only HELP_CONTEXT with positive Data passes a
// context: HELP_CONTEXT with Data -1 shows with context 0. An empty reason from Show means the
// help was shown.
bool TApplication::HelpCommand(int Command, long Data) {
  if (HelpHookRef()) {
    HelpHookRef()(THelpRequest{Command, Data, FHelpFile});
    if (!gHelpHookThenShows) return true;
  }
  if (Command == HELP_QUIT) {
    vclhelp::Quit();
    return true;
  }
  const int context = Command == HELP_CONTEXT && Data > 0 ? static_cast<int>(Data) : 0;
  const QString reason = vclhelp::Show(vclq::QStr(FHelpFile), context);
  if (reason.isEmpty()) return true;
  // Said at every request that fails: the help may have been installed in between.
  String text = "Help is not available: the help file cannot be opened.";
  if (!FHelpFile.empty()) text += "\n\r" + FHelpFile;
  text += "\n\r" + vclq::FromQ(reason);
  MessageBox(text, FTitle, MB_OK | MB_ICONWARNING);
  return false;
}

// An empty caption falls back to the application's title.
int TApplication::MessageBox(const String& Text, const String& Caption, int Flags) {
  return ShowMessageBox(Text, Caption.empty() ? FTitle : Caption, Flags);
}

void TApplication::Minimize() {
  if (FMainForm) FMainForm->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  if (FMainForm) FMainForm->SetWindowState(wsNormal);
}

void TApplication::BringToFront() {
  if (FMainForm) FMainForm->BringToFront();
}

// Created on first request; its procedure answers every message with 0. The destructor releases
// it.
HWND TApplication::Handle() {
  if (!FHandle) FHandle = AllocateHandle([](TMessage& m) { m.Result = 0; });
  return FHandle;
}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

// When E is the class library's Exception it is passed as it stands; any other exception reaches
// OnException as an Exception built from its what() text.
void TApplication::HandleException(const std::exception& E) {
  if (OnException) {
    Exception ex(E.what());
    if (auto* own = dynamic_cast<const Exception*>(&E)) ex = *own;
    OnException(this, ex);
    return;
  }
  MessageDlg(E.what(), mtError, TMsgDlgButtons{mbOK}, 0);
}

// ---------------------------------------------------------------- TScreen

TScreen::TScreen() : TComponent(nullptr) {}

// At most one override cursor of this class is on the toolkit's stack: going from crDefault to
// crHourGlass pushes one, then crHandPoint replaces it, and crDefault pops it.
void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  const bool had = FCursor != crDefault;
  FCursor = Value;
  if (Value == crDefault) {
    if (had) QApplication::restoreOverrideCursor();
  } else if (had) {
    QApplication::changeOverrideCursor(QCursor(vclq::CursorShape(Value)));
  } else {
    QApplication::setOverrideCursor(QCursor(vclq::CursorShape(Value)));
  }
}

// Without a primary screen these report 1024 by 768 and 96 pixels an inch.
int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1024;
}
int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}
int TScreen::WorkAreaWidth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().width() : 1024;
}
int TScreen::WorkAreaHeight() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().height() : 768;
}

// Right and bottom lie one past the last pixel: QRect(0, 0, 1024, 768) gives {0, 0, 1024, 768},
// where QRect::right() would be 1023.
TRect TScreen::WorkAreaRect() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
int TScreen::PixelsPerInch() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qRound(s->logicalDotsPerInch()) : 96;
}

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

// The form also leaves the modal stack, so a form removed while modal does not stay on top of it.
void TScreen::RemoveForm(TCustomForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FActiveForm == Form) FActiveForm = nullptr;
  vclloop::PopModal(Form);
}

// Only the form losing activity is told.
void TScreen::SetActiveForm(TCustomForm* Form) {
  if (FActiveForm == Form) return;
  TCustomForm* old = FActiveForm;
  FActiveForm = Form;
  if (old) old->Deactivated();
}

// ---------------------------------------------------------------- Halt, hooks, set-up

void Halt(int ExitCode) {
  // An installed hook replaces the exit entirely; Halt then returns to its caller.
  if (HaltHookRef()) {
    HaltHookRef()(ExitCode);
    return;
  }
  std::exit(ExitCode);
}

void SetHaltHook(std::function<void(int)> Hook) { HaltHookRef() = std::move(Hook); }
void SetHelpHook(std::function<void(const THelpRequest&)> Hook, bool ThenShow) {
  HelpHookRef() = std::move(Hook);
  gHelpHookThenShows = ThenShow;
}

void VclRegisterWindowMetrics();

// The waker's events are delivered on the thread that creates it, so this must run on the
// user-interface thread. Closing the last window does not end the program; only Terminate does.
// Screen and Application are kept when they already exist.
void VclInitialize() {
  PlatformInitialize();
  QApplication::setQuitOnLastWindowClosed(false);
  if (!gAppWaker.load()) gAppWaker.store(new AppWaker);
  SetWakeHook([] { vclloop::ScheduleServe(); });
  vclkeys::Install();
  VclRegisterWindowMetrics();
  if (!Screen) Screen = new TScreen;
  if (!Application) Application = new TApplication;
}

namespace {

// The toolkit's application object; an exception escaping an event handler is shown as the
// class library shows it, and the loop goes on; one out of a toolkit dialog ends that dialog
// and is passed on once its loop has unwound (vclloop::ExecDialog).
class VclQtApplication : public QApplication {
 public:
  using QApplication::QApplication;
  // An exception that escapes a handler stops here; a dialog takes it first, otherwise the
  // application shows it and the event counts as handled.
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
      if (vclloop::TakenByDialog(Receiver)) return true;
      try {
        if (Application) Application->HandleException(e);
      } catch (const std::exception&) {
        // not even the box could be shown; out of here it would pass through the toolkit
      }
      return true;
    }
  }
};

}  // namespace

// The toolkit's application object must exist before VclInitialize and outlives VclFinalize.
int VclMain(int& argc, char** argv, const std::function<int()>& Body) {
  VclQtApplication app(argc, argv);
  VclInitialize();
  const int rc = Body();
  VclFinalize();
  return rc;
}

// Forms are deleted last first; the loop reads FormCount again after each delete, so it ends only
// as each deleted form leaves Screen's list.
void VclFinalize() {
  vclhelp::Quit();
  delete Application;
  Application = nullptr;
  while (Screen && Screen->FormCount() > 0) delete Screen->Forms(Screen->FormCount() - 1);
  delete Screen;
  Screen = nullptr;
  SetWakeHook(nullptr);
}
