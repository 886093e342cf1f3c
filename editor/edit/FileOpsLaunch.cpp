/*
 * Keeps the progress window and hourglass cursor alive for one command stage by stage, and
 * provides the free-memory amount, the save-failure box and the replace question that the file
 * commands call.
 */
#include "FileOpsLaunch.h"

#include "SysUtils.h"

// The bar is set to 0..100 in steps of 10 but left hidden and disabled, so the window shows only
// its caption and status text.
TFileOpsProg::TFileOpsProg(TMainForm& Form, const String& Caption, const String& Status) {
  Screen->SetCursor(crHourGlass);
  Prog = new TFileProg(&Form);
  Prog->ProgressBar1->SetMin(0);
  Prog->ProgressBar1->SetMax(100);
  Prog->ProgressBar1->SetStep(10);
  Prog->ProgressBar1->SetEnabled(false);
  Prog->ProgressBar1->SetVisible(false);
  Stage(Caption, Status);
}

TFileOpsProg::~TFileOpsProg() {
  delete Prog;
  Screen->SetCursor(crDefault);
}

void TFileOpsProg::Stage(const String& Caption, const String& Status) {
  Prog->SetCaption(Caption);
  if (!Status.empty()) Prog->StaticText1->SetCaption(Status);
  Screen->SetCursor(crHourGlass);
  Prog->Show();
  Prog->StaticText1->Repaint();
}

void TFileOpsProg::Hide() {
  Prog->Hide();
  Screen->SetCursor(crDefault);
}

std::uint64_t FileOpsFreeAmount(TMainForm& F) {
  Cardinal phys = 0;
  F.GetMemStatus(phys);
  // Divides before widening and multiplying: phys 1005 gives 100 x 8 = 800, not 804.
  return std::uint64_t{phys / 10} * 8;
}

bool FileOpsFits(TMainForm& F, std::uint64_t Need) { return Need <= FileOpsFreeAmount(F); }

bool FileOpsSaved(const TSaveOutcome& Out) {
  if (Out.Kind == TSaveOutcome::Ok) return true;
  MessageBeep(0);
  // A size mismatch shows a fixed message and every other failure shows the outcome's own error
  // text.
  MessageDlg(Out.Kind == TSaveOutcome::SizeMismatch ? String("Bad Save Byte Count - File Error!") : Out.Error,
             mtError, {mbOK}, 0);
  return false;
}

bool FileOpsMayReplace(const String& Name) {
  if (!FileExists(Name)) return true;
  return MessageDlg(Name + " already exists.\n\rDo you want to replace it?", mtConfirmation, {mbYes, mbNo},
                    0) == mrYes;
}
