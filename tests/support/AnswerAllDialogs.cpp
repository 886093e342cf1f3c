#include "AnswerAllDialogs.h"

int TAnswerAllDialogs::Message(const TMessageRequest&) { return mrOk; }

bool TAnswerAllDialogs::FileDialog(TFileDialogRequest& Request) {
  Request.FileName = Path;
  Request.Files = {Path};
  return true;
}

bool TAnswerAllDialogs::Directory(TDirectoryRequest&) { return false; }

void TAnswerAllDialogs::Beep(UINT) {}
