// The progress window shown modeless around one long stream step (loading, saving,
// copying). It has no logic of its own: each caller sets the caption and the status
// text, shows it and repaints the text before the step, and frees it afterwards.
#pragma once
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TFileProg : public TForm {
 public:
  explicit TFileProg(TComponent* Owner);

  TStaticText* StaticText1;
  TProgressBar* ProgressBar1;
};
