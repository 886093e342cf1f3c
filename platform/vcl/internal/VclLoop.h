// The loops of the user-interface thread: the stack of modal forms, the loops that
// Terminate ends, and the wake-up that serves posted messages and synchronized calls.
#pragma once
#include <QEventLoop>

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

}  // namespace vclloop
