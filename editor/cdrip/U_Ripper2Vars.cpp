// The ripper's unit state.
#include "U_Ripper2Vars.h"

#include "Dialogs.h"

TCdUnitState RipUnit;

namespace {
// Null means the platform clock is in use; only SetRipClockForTests changes it.
TCdClock* RvClockForTests = nullptr;
}

TCdClock& RipClock() { return RvClockForTests ? *RvClockForTests : PlatformCdClock(); }
void SetRipClockForTests(TCdClock* Clock) { RvClockForTests = Clock; }

void TDialogCdMessages::Error(const String& Text) { MessageDlg(Text, mtError, {mbOK}, 0); }
void TDialogCdMessages::Information(const String& Text) { MessageDlg(Text, mtInformation, {mbOK}, 0); }
bool TDialogCdMessages::AskWarning(const String& Text) {
  // Only Yes counts as agreement; No gives false.
  return MessageDlg(Text, mtWarning, {mbYes, mbNo}, 0) == mrYes;
}
void TDialogCdMessages::Beep() { MessageBeep(0); }
