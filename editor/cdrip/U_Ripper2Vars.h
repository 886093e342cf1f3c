// The ripper's unit state: the drive and track tables, the rip state (the binding of
// "WNASPI32.DLL" is in AspiLink.h), and the clock of the spin-up, the retry waits and the drive test.
#pragma once
#include "AspiLink.h"
#include "CdDrive.h"
#include "CdTypes.h"
#include "WinApi.h"

extern TCdUnitState RipUnit;

// The platform's tick counter and Sleep; tests put a manual clock in its place.
TCdClock& RipClock();
void SetRipClockForTests(TCdClock* Clock);  // null restores the platform's

// Messages of the dialog as boxes of the class library (error and information with OK,
// the warning question with Yes and No).
class TDialogCdMessages : public TCdMessages {
 public:
  void Error(const String& Text) override;
  void Information(const String& Text) override;
  bool AskWarning(const String& Text) override;
  void Beep() override;
};

// Messages of the worker: it shows none.
class TSilentCdMessages : public TCdMessages {
 public:
  void Error(const String&) override {}
  void Information(const String&) override {}
  bool AskWarning(const String&) override { return false; }
  void Beep() override {}
};
