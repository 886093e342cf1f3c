// The launchers of the editing operations on the main window. Least bodies until the
// editing operations are built.
#include "U_Main.h"

void TMainForm::Undo1Click(TObject*) {}
void TMainForm::Cut1Click(TObject*) {}
void TMainForm::Copy1Click(TObject*) {}
void TMainForm::Paste1Click(TObject*) {}
void TMainForm::Delete1Click(TObject*) {}
void TMainForm::ClearClipboard1Click(TObject*) {}
void TMainForm::SelectAll1Click(TObject*) {}
void TMainForm::ModifySample1Click(TObject*) {}
void TMainForm::InsertSampleData1Click(TObject*) {}
void TMainForm::TrunCDRSect1Click(TObject*) {}
void TMainForm::ForcToSilence1Click(TObject*) {}
void TMainForm::FadeInOut1Click(TObject*) {}
void TMainForm::CrossFade1Click(TObject*) {}
void TMainForm::SwapChannels1Click(TObject*) {}
void TMainForm::SplitTheFile1Click(TObject*) {}
void TMainForm::MergeFiles1Click(TObject*) {}
void TMainForm::SplitTracks1Click(TObject*) {}
void TMainForm::SepEXTChns1Click(TObject*) {}
void TMainForm::CmbEXTChns1Click(TObject*) {}
