// A main window under the manual audio clock with DirectSound registered, the recording's
// input taken from a WAV file, and the New File dialog answered by the test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioDevice.h"
#include "DSound.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "U_New.h"
#include "WavBuilder.h"

// What the test chooses in the New File dialog.
struct RecChoice {
  bool Ext = false;
  int RateIndex = 7;  // PCMSRGrp or EXTSRGrp
  int BitsIndex = 1;
  int ChanIndex = 1;
  bool Limit = false;
  int LimitUnit = 1;  // 0 samples, 1 milliseconds, 2 bytes
  String LimitText = "1000";
};

inline void RecApplyChoice(TNewFleDlg1& D, const RecChoice& C, ModalHandle& H) {
  if (C.Ext != D.ExtChkBx->Checked()) H.click(D.ExtChkBx);
  (C.Ext ? D.EXTSRGrp : D.PCMSRGrp)->SetItemIndex(C.RateIndex);
  (C.Ext ? D.EXTBitsGrp : D.PCMBitsGrp)->SetItemIndex(C.BitsIndex);
  (C.Ext ? D.EXTChnGrp : D.PCMChnGrp)->SetItemIndex(C.ChanIndex);
  if (C.Limit != D.LimitChkBox->Checked()) H.click(D.LimitChkBox);
  if (C.Limit) {
    D.LimitRGrp->SetItemIndex(C.LimitUnit);
    D.LimitEdit->SetText(C.LimitText);
  }
}

class RecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("rec");
    RegistrySetFileForTests(Dir + "/HKCU.reg");
    ForceDirectories(Dir + "/install");
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kPrgmDataKey, true);
    reg.WriteString("InstallDir", Dir + "/install");
    reg.CloseKey();
    RegistryFlush();
    kvaudio::SelectAudioDevice("null:manual");
    RegisterDirectSoundModule();
    Driver = std::make_unique<TestDriver>();
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    KvPump();
    Driver->verify();
    Driver.reset();
    unsetenv("WAVEAUDIO_INPUT");
    TMainForm::RecMaxFileBytes = 0xFFFFFFFFull + 8;
    RegistrySetFileForTests("");
  }

  TMainForm* CreateForm() {
    Form = new TMainForm(nullptr);
    return Form;
  }

  // The input the device records from: Bytes as the data of a file in Spec's format.
  void SetInput(kvtest::WavSpec Spec, const std::vector<std::uint8_t>& Bytes) {
    Spec.data = Bytes;
    const std::string path = Dir + "/input.wav";
    kvtest::WriteFile(path, kvtest::BuildWav(Spec));
    setenv("WAVEAUDIO_INPUT", path.c_str(), 1);
  }

  // "&New" with the dialog answered by Choice and recording started on the confirmation.
  void StartRecording(const RecChoice& Choice) {
    Driver->expectModal<TNewFleDlg1>([Choice](ModalHandle& h) {
      RecApplyChoice(*h.form<TNewFleDlg1>(), Choice, h);
      h.click(h.form<TNewFleDlg1>()->Button1);
    });
    Driver->expectMessage("Recording will commence upon clicking OK", mrOk);
    Form->New1Click(nullptr);
  }

  // Device time in 50 ms steps, each followed by its posted buffers, until the recording has
  // ended or MaxMs passed.
  void RecordUntilEnd(int MaxMs = 20000) {
    for (int t = 0; t < MaxMs && Form->gfRecording; t += 50) Advance(50);
  }
  void Advance(int Ms) {
    AudioAdvanceManualClock(Ms);
    KvPump();
  }

  std::vector<std::uint8_t> Saved() const { return kvtest::ReadFile(Dir + "/rec.wav"); }

  std::string Dir;
  std::unique_ptr<TestDriver> Driver;
  TMainForm* Form = nullptr;
};

// Reproducible bytes with no long runs of one value.
inline std::vector<std::uint8_t> RecPattern(std::size_t N, std::uint32_t Seed = 12345) {
  std::vector<std::uint8_t> b(N);
  std::uint32_t x = Seed;
  for (auto& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

// 8-bit mono at 8,000 Hz with a millisecond limit of Text.
inline RecChoice RecLimit8k(const char* Text) {
  RecChoice c{false, 0, 0, 0};
  c.Limit = true;
  c.LimitUnit = 1;
  c.LimitText = Text;
  return c;
}
