// The launcher of the mixer on the main window: the open file is closed (it becomes the
// mixer's output), the mixer runs modally, and the written file may be opened afterwards. At
// start, the work folders of killed editors go.
#include "MxrModel.h"
#include "U_Main.h"
#include "U_Mixer.h"

void TMainForm::RemoveLeftMixerFolders() {
  // The work folders go where the temporary folder setting points, or to the system's when that
  // folder is missing: both places are looked at.
  MxrRemoveLeftWorkDirs(gfDfltTmpDir);
  if (MxrWorkBase(gfDfltTmpDir) != MxrWorkBase(String())) MxrRemoveLeftWorkDirs(String());
}

void TMainForm::MixFiles1Click(TObject*) {
  const Integer mixRes = N640x4801->Checked() ? 0 : N800x6001->Checked() ? 1 : N1024x7681->Checked() ? 2 : 3;
  // The file the mixer takes over is closed below: nothing may still play from it.
  if (!gfRecording && WavModeTxt1->Caption() == "PLAYING") StopSpeedButton1Click(this);
  String lastOpen;
  const bool hadFile = gfWrkStreamOpen;
  if (hadFile) {
    lastOpen = gfWavFileName;
    Close1Click(this);
    // A Save As cancelled (or failed) keeps the file open: no mixer then.
    if (gfWrkStreamOpen) return;
  }
  auto* dlg = new TMxrDlg(this, mixRes);
  dlg->gMxrPCMSndDev = gfPCMSndDev;
  dlg->gMxrEXTSndDev = gfExtSndDev;
  dlg->gMxrPCMDSDevice = gfPCMDSDevice;
  dlg->gMxrEXTDSDevice = gfEXTDSDevice;
  dlg->gDfltTmpDir = gfDfltTmpDir;
  dlg->gDfltWrkDir = gfDfltWrkDir;
  dlg->gOverUSEMem = gfOverUSEMem;
  dlg->MxrOutFleNme = hadFile ? lastOpen : String();
  UnloadDirectSound();
  const bool hints = Application->ShowHint();
  Application->SetShowHint(true);
  String offer;
  TModalResult result = mrCancel;
  try {
    result = dlg->ShowModal();
    offer = result == mrOk ? dlg->MxrOutFleNme : lastOpen;
  } catch (...) {
    delete dlg;
    LoadDirectSound();
    Application->SetShowHint(hints);
    throw;
  }
  delete dlg;
  LoadDirectSound();
  String question;
  if (result == mrOk)
    question = hadFile ? "Open the Mixed File ?" : "Open the New File ?";
  else if (hadFile)
    question = "Open the Last Open File ?";
  if (!question.empty() && MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
    gfLastOpen = offer;
    gfWavFileName = offer;
    Open1Click(this);
  }
  Application->SetShowHint(hints);
}
