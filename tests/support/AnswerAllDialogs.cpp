/*
 * Answers each request without a user; the first error's text, once stored, turns every later file
 * dialog into a cancel.
 */
#include "AnswerAllDialogs.h"

#include <cstdio>

int TAnswerAllDialogs::Message(const TMessageRequest& Request) {
  // Only the first error is kept and printed; later ones still get mrOk.
  if (Request.Type == mtError && fault_.empty()) {
    fault_ = Request.Text;
    std::fprintf(stderr, "error box: %s\n", fault_.c_str());
  }
  return mrOk;
}

bool TAnswerAllDialogs::FileDialog(TFileDialogRequest& Request) {
  // Cancelling after a fault stops a refused save from being offered Path again.
  if (!fault_.empty()) return false;
  Request.FileName = Path;
  Request.Files = {Path};
  return true;
}

bool TAnswerAllDialogs::Directory(TDirectoryRequest&) { return false; }

void TAnswerAllDialogs::Beep(UINT) {}
