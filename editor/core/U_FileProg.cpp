// Built in code: a centred dialog frame holding one status line and a progress bar.
#include "U_FileProg.h"

TFileProg::TFileProg(TComponent* Owner) : TForm(Owner) {
  SetName("FileProg");
  SetCaption("File Operation.....");
  SetHint("File Operation Progress");
  SetShowHint(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(72);

  StaticText1 = new TStaticText(this);
  StaticText1->SetName("StaticText1");
  StaticText1->SetParent(this);
  StaticText1->SetAutoSize(false);
  // AutoSize off with centred alignment keeps the status text centred over the fixed 284 width as
  // its length changes.
  StaticText1->SetAlignment(taCenter);
  StaticText1->SetBounds(8, 12, 284, 17);
  StaticText1->SetCaption("Progress = 00 %");

  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(16, 40, 268, 16);
  // With a range of 0 to 100, the bar position reads directly as a percent. A step of 10 moves it
  // a tenth of the way on each StepIt.
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(100);
  ProgressBar1->SetStep(10);

  DoCreate();
}
