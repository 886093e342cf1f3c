// The launchers of the effect dialogs (and the equalizers) on the main window. Least bodies
// until the effects are built.
#include "U_Main.h"

void TMainForm::Chorus1Click(TObject*) {}
void TMainForm::Echo1Click(TObject*) {}
void TMainForm::Reverb1Click(TObject*) {}
void TMainForm::SetVol1Click(TObject*) {}
void TMainForm::Stereolize1Click(TObject*) {}
void TMainForm::EQ3Click(TObject*) {}
void TMainForm::EQ7Click(TObject*) {}
void TMainForm::EQ15Click(TObject*) {}
