// A main window under the manual audio clock with DirectSound registered, WAV fixtures
// written as files, and the capture file of each playback read back.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
#include "WavBuilder.h"

// Serves what the clock caused: posted buffer returns and the ring refills, which a
// notification thread queues a moment after the clock set its event.
inline void PlaySettle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int quiet = 0;
  while (std::chrono::steady_clock::now() < until && quiet < 3) {
    KvPump();
    if (DirectSoundNotificationsInFlight() == 0 && !SynchronizedPending()) {
      ++quiet;
    } else {
      quiet = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  KvPump();
}

// Advances the clock in steps the ring can follow (a quarter is 250 ms).
inline void PlayAdvance(int Ms) {
  while (Ms > 0) {
    const int step = std::min(Ms, 50);
    AudioAdvanceManualClock(step);
    PlaySettle();
    Ms -= step;
  }
}

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("play");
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
    PlaySettle();
    Driver->verify();
    Driver.reset();
    unsetenv("WAVEAUDIO_CAPTURE");
    RegistrySetFileForTests("");
  }

  // The form, with the PCM and EXTENSIBLE kinds set before any file opens.
  TMainForm* CreateForm(Integer PcmKind = 0, Integer ExtKind = 1) {
    Form = new TMainForm(nullptr);
    Form->gfPCMSndDev = PcmKind;
    Form->gfExtSndDev = ExtKind;
    return Form;
  }

  // Writes the fixture and opens it; the output of this file captures to a file of its own.
  // ThenMessage: a box the open shows after its dialog.
  void OpenFixture(const std::string& Name, const kvtest::WavSpec& Spec, const char* ThenMessage = nullptr) {
    const std::string path = Dir + "/" + Name;
    kvtest::WriteFile(path, kvtest::BuildWav(Spec));
    Capture = Dir + "/cap-" + Name;
    setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
    Driver->expectOpenDialog(path);
    if (ThenMessage != nullptr) Driver->expectMessage(ThenMessage);
    Form->Open1Click(nullptr);
  }

  // Cursor at frame From (0-based) and a selection of Frames frames; gfTo as the selected-length
  // field sets it (the last selected byte) or as the mouse does (the first byte after).
  void Select(Cardinal From, Cardinal Frames, bool LastByte = false) {
    const Cardinal ba = Form->gfOrigHdr.BlockAlign;
    Form->gfCursorPos = From + 1;
    Form->gfFrom = Form->gfOrigHdr.HdrSize + From * ba;
    Form->gfSelectedLength = Frames;
    Form->gfSmplSelected = Frames > 0;
    Form->gfTo = Form->gfFrom + Frames * ba - (LastByte ? 1 : 0);
  }

  // Plays until the transport stops (or MaxMs of device time pass).
  void PlayToEnd(int MaxMs = 20000) {
    KvClick(Form->PlaySpeedButton1);
    PlaySettle();
    for (int t = 0; t < MaxMs && Form->WavModeTxt1->Caption() != "STOPPED"; t += 50) PlayAdvance(50);
  }

  // The bytes the device was given, as the capture file holds them.
  kvtest::ParsedWav Captured(int Number = 1) const {
    std::string name = Capture;
    if (Number > 1) name = Capture.substr(0, Capture.size() - 4) + "." + std::to_string(Number) + ".wav";
    if (!FileExists(name)) return {};
    return kvtest::ReadWavForTest(kvtest::ReadFile(name));
  }

  std::string Dir;
  std::string Capture;
  std::unique_ptr<TestDriver> Driver;
  TMainForm* Form = nullptr;
};

// A ramp (every frame and channel differs, and no frame is silent past the first) in Spec.
inline kvtest::WavSpec PlayRamp(kvtest::WavSpec Spec, std::size_t Frames) {
  std::vector<std::int32_t> s = kvtest::MakeRamp(Frames, Spec.channels, Spec.ValidBits());
  for (auto& v : s) v = v == 0 ? 1 : v;
  Spec.SetSamples(s);
  return Spec;
}

// True when every byte from Offset on is the silence value.
inline bool PlayAllSilence(const std::vector<std::uint8_t>& Bytes, std::size_t Offset, std::uint8_t Silence) {
  for (std::size_t i = Offset; i < Bytes.size(); ++i) {
    if (Bytes[i] != Silence) return false;
  }
  return true;
}
