// A dialog service for programs that run the editor's forms unattended (benchmarks): every
// message box gets OK, every open or save dialog chooses Path, the folder picker is cancelled
// and beeps are silent. Set it with SetDialogService(&service) and unset it before it goes.
// An error box is the run's fault: its text is kept (Fault) and printed, and every file dialog
// after it is cancelled, so that a save the program refused (a full disk, a size limit) is not
// offered the same name again for ever.
#pragma once
#include "Dialogs.h"

class TAnswerAllDialogs : public TDialogService {
 public:
  String Path;  // the file every file dialog chooses

  int Message(const TMessageRequest& Request) override;
  bool FileDialog(TFileDialogRequest& Request) override;
  bool Directory(TDirectoryRequest& Request) override;
  void Beep(UINT Type) override;

  // The first error box's text, "" while there was none.
  const String& Fault() const { return fault_; }

 private:
  String fault_;
};
