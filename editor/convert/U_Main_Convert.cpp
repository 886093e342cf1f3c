// The launchers of format conversion and surround synthesis on the main window. Least
// bodies until that subsystem is built.
#include "U_Main.h"

void TMainForm::Cnvrt1Click(TObject*) {}
void TMainForm::SynthEXT1Click(TObject*) {}
