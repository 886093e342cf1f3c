// The main window with an effect dialog under test: fixtures opened with a capture file of
// their own, a fresh capture name for the dialog's output, and the working stream's samples.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "SysUtils.h"

class EffectsTest : public MainFormTest {
 protected:
  TMainForm* CreateForm(Integer PcmKind = 0, Integer ExtKind = 1) {
    MainFormTest::CreateForm();
    Form->gfPCMSndDev = PcmKind;
    Form->gfExtSndDev = ExtKind;
    return Form;
  }
  void Open(const std::string& Name, const kvtest::WavSpec& Spec) {
    setenv("WAVEAUDIO_CAPTURE", (Dir + "/main-" + Name).c_str(), 1);
    OpenWav(Name, Spec);
  }
  // The dialog's output captures to Name (the main window's reopened output to Name.2).
  void CaptureAs(const std::string& Name) {
    Capture = Dir + "/" + Name;
    setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
  }
  kvtest::ParsedWav Captured() const {
    if (!FileExists(Capture)) return {};
    return kvtest::ReadWavForTest(kvtest::ReadFile(Capture));
  }
  // The working stream's sample bytes (after its header).
  std::vector<std::uint8_t> WorkData() const {
    const auto* p = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
    return {p + Form->gfOrigHdr.HdrSize, p + Form->gWrkStream->Size()};
  }
  std::vector<std::int32_t> WorkSamples() const {
    const auto d = WorkData();
    return kvtest::DecodeSamples(d.data(), d.size(), Form->gfOrigHdr.BitsSample);
  }
  std::string Capture;
};

// Plays the dialog's preview to its end (the buttons come back) or for at most MaxMs.
template <class TDlg>
void PreviewToEnd(ModalHandle& H, TDlg* D, int MaxMs = 30000) {
  H.click(D->RTPrvBtn);
  KvSettle();
  for (int t = 0; t < MaxMs && !D->RTPrvBtn->Visible(); t += 50) KvAdvanceSettled(50);
}
