// Wave-output playback, the transport, the DirectSound ring and the playback-device choice.
// Least bodies until playback is built: the output stays closed and the status says so.
#include "U_Main.h"

void TMainForm::SetAudioStatus(const String& Mode, TColor Color) {
  WavModeTxt1->SetCaption(Mode);
  WavModeTxt1->Font()->SetColor(Color);
  WavTimeTxt1->Font()->SetColor(Color);
  if (Mode == "CLOSED" || Mode == "STOPPED") WavTimeTxt1->SetCaption(gfShowTime ? "   00:00.0" : "0");
}

bool TMainForm::AllocWavHdrs() { return false; }
void TMainForm::FreeWavHdrs() {}
bool TMainForm::AllocPCMBuffs() { return false; }
bool TMainForm::FreePCMBuffs() { return false; }
bool TMainForm::InitWavHdrs() { return true; }
void TMainForm::OpenAudioOut() {}

void TMainForm::CloseAudioOut() {
  gfPaused = false;
  gfWavOutDeviceOpen = false;
  gfDSDeviceOpen = false;
  SetAudioStatus("CLOSED", clSilver);
  ResetAudioDevice1->SetEnabled(false);
}

bool TMainForm::QueOutBuff() { return false; }
bool TMainForm::WavOutReadBuff(Integer, Integer) { return false; }
void TMainForm::WavOutBuffDone(TMessage&) {}
void TMainForm::PlaySpeedButton1Click(TObject*) {}
void TMainForm::StopSpeedButton1Click(TObject*) {}
void TMainForm::PauseSpeedButton1Click(TObject*) {}
void TMainForm::ResetAudioDevice1Click(TObject*) {}
void TMainForm::WavTimer1Timer(TObject*) {}
void TMainForm::WavTimeTxt1Click(TObject*) {}
void TMainForm::ShowasTime1Click(TObject*) {}
void TMainForm::ShowasSamples1Click(TObject*) {}
void TMainForm::UseRecInd1Click(TObject*) {}
void TMainForm::RecSpeedButton1Click(TObject* Sender) { New1Click(Sender); }

void TMainForm::DSCreateStreamBuff() {}
void TMainForm::DSSetNotify() {}
void TMainForm::DSPreFill() {}
void TMainForm::DSNotify(TObject*, Integer) {}
void TMainForm::DSStop(Integer) {}
void TMainForm::DSRewind() {}

void TMainForm::AudioDeviceClick(TObject*) {}
