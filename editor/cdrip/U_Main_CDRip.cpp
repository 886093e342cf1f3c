// The launcher of CD audio extraction on the main window: the ripping dialog runs modally
// with the main window hidden; nothing comes back to it.
#include "U_Main.h"
#include "U_Ripper2.h"

void TMainForm::Rip1Click(TObject*) {
  TRipperDlg* dlg = nullptr;
  try {
    dlg = new TRipperDlg(this);
  } catch (const std::exception& e) {  // a drive table in the registry that cannot be read
    Application->HandleException(e);
    return;
  }
  if (dlg->fR2Err > 1) {
    MainForm->SetEnabled(false);
    MainForm->Hide();
    dlg->ShowModal();
    MainForm->Show();
    MainForm->SetEnabled(true);
  }
  delete dlg;
}
