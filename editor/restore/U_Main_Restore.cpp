// The launchers of restoration and analysis on the main window. Least bodies until that
// subsystem is built.
#include "U_Main.h"

void TMainForm::AutoPopFilter1Click(TObject*) {}
void TMainForm::ManPopFilterClick(TObject*) {}
void TMainForm::HissFltr1Click(TObject*) {}
void TMainForm::GetFreq1Click(TObject*) {}
void TMainForm::ShowSpec1Click(TObject*) {}
void TMainForm::GetVol1Click(TObject*) {}
