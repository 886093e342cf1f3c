// What the file-level commands' launchers share: the progress window around each stage, the
// memory rule without its message (the commands show their own), the report of a failed save
// and the overwrite question before a typed name replaces a file.
#pragma once
#include <cstdint>

#include "U_FileProg.h"
#include "U_Main.h"
#include "U_Main_Save.h"

// The progress window: created with the main window as owner and shown with the hourglass;
// freed, with the default cursor back, on every path.
class TFileOpsProg {
 public:
  TFileOpsProg(TMainForm& Form, const String& Caption, const String& Status);
  ~TFileOpsProg();
  TFileOpsProg(const TFileOpsProg&) = delete;
  TFileOpsProg& operator=(const TFileOpsProg&) = delete;
  // A new stage: caption (and status when given), shown and repainted.
  void Stage(const String& Caption, const String& Status = "");
  void Hide();
  TFileProg* Prog;
};

// The memory rule: Need fits (free physical memory div 10) x 8.
bool FileOpsFits(TMainForm& F, std::uint64_t Need);
// (free physical memory div 10) x 8, the amount the mode rule compares with.
std::uint64_t FileOpsFreeAmount(TMainForm& F);
// Beep and an error box for a save that failed; true when it succeeded.
bool FileOpsSaved(const TSaveOutcome& Out);
// True when Name may be written: it does not exist, or the user answers Yes to replacing it.
bool FileOpsMayReplace(const String& Name);
