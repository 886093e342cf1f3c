// The launcher of CD audio extraction on the main window. Least body until the ripper is
// built.
#include "U_Main.h"

void TMainForm::Rip1Click(TObject*) {}
