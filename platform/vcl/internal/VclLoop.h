// The loops of the user-interface thread: the stack of modal forms, the loops that
// Terminate ends, and the wake-up that serves posted messages and synchronized calls.
#pragma once
#include <QEventLoop>

class QDialog;
class QObject;
class TCustomForm;

namespace vclloop {

void PushModal(TCustomForm* Form);
void PopModal(TCustomForm* Form);
int ModalDepth();
TCustomForm* TopModal();  // null when no modal form is open

// Runs a loop until it is quit or the application terminates.
void RunLoop(QEventLoop& Loop);
void QuitAllLoops();

// Lets the window system map and paint newly shown windows now, without serving input,
// timers, posted messages or synchronized calls (a window shown before a blocking loop
// must be visible during it).
void FlushWindowSystem();

// Makes the running loop serve posted messages and synchronized calls soon; safe from
// any thread (it is the wake hook).
void ScheduleServe();

// Runs a toolkit dialog's own modal loop (file dialogs, the folder picker, message boxes). An
// exception out of an event of the dialog or of one of its parts was thrown through the
// toolkit's own code, whose state it may have left half changed (a box opened from there has
// crashed the program): the dialog is ended as rejected at the next turn of its loop and the
// exception passed on from here, once the loop has unwound and the dialog can be let go.
int ExecDialog(QDialog& Dialog);

// The application's handler of an exception out of an event: true when a dialog run by
// ExecDialog took it.
bool TakenByDialog(QObject* Receiver);


}  // namespace vclloop
