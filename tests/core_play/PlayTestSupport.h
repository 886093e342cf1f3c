// A main window with the kinds of its output routes chosen, WAV fixtures opened with their own
// capture file, and the capture of each playback read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioDevice.h"  // the component tests choose the device and load DirectSound
#include "DSound.h"
#include "MainFormFixture.h"
#include "SysUtils.h"

class PlayTest : public MainFormTest {
 protected:
  // The form, with the PCM and EXTENSIBLE kinds set before any file opens.
  TMainForm* CreateForm(Integer PcmKind = 0, Integer ExtKind = 1) {
    MainFormTest::CreateForm();
    Form->gfPCMSndDev = PcmKind;
    Form->gfExtSndDev = ExtKind;
    return Form;
  }

  // Writes the fixture and opens it; the output of this file captures to a file of its own.
  // ThenMessage: a box the open shows after its dialog.
  void OpenFixture(const std::string& Name, const kvtest::WavSpec& Spec, const char* ThenMessage = nullptr) {
    const std::string path = WriteWav(Name, Spec);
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
    KvSettle();
    for (int t = 0; t < MaxMs && Form->WavModeTxt1->Caption() != "STOPPED"; t += 50) KvAdvanceSettled(50);
  }

  // The bytes the device was given, as the capture file holds them.
  kvtest::ParsedWav Captured(int Number = 1) const {
    std::string name = Capture;
    if (Number > 1) name = Capture.substr(0, Capture.size() - 4) + "." + std::to_string(Number) + ".wav";
    if (!FileExists(name)) return {};
    return kvtest::ReadWavForTest(kvtest::ReadFile(name));
  }

  std::string Capture;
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
