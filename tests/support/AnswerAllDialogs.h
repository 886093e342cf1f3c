// A dialog service for programs that run the editor's forms unattended (benchmarks): every
// message box gets OK, every open or save dialog chooses Path, the folder picker is cancelled
// and beeps are silent. Set it with SetDialogService(&service) and unset it before it goes.
#pragma once
#include "Dialogs.h"

class TAnswerAllDialogs : public TDialogService {
 public:
  String Path;  // the file every file dialog chooses

  int Message(const TMessageRequest& Request) override;
  bool FileDialog(TFileDialogRequest& Request) override;
  bool Directory(TDirectoryRequest& Request) override;
  void Beep(UINT Type) override;
};
