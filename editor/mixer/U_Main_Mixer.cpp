// The launcher of the mixer on the main window. Least body until the mixer is built.
#include "U_Main.h"

void TMainForm::MixFiles1Click(TObject*) {}
