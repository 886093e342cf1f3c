// Recording a new file from the wave-input device. Least bodies until recording is built.
#include "U_Main.h"

void TMainForm::New1Click(TObject*) {}
bool TMainForm::QueInBuff() { return false; }
bool TMainForm::WriteBuff2Stream(Cardinal) { return false; }
void TMainForm::RecBuffDone(TMessage&) {}
void TMainForm::UpdateHdr() {}
void TMainForm::CloseWavInDevice(bool) {}
