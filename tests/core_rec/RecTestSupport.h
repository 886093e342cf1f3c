// A main window whose recording input is taken from a WAV file, and the New File dialog
// answered by the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "U_New.h"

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

class RecTest : public MainFormTest {
 protected:
  void TearDown() override {
    MainFormTest::TearDown();
    TMainForm::RecMaxFileBytes = 0xFFFFFFFFull + 8;
  }

  // The input the device records from: Bytes as the data of a file in Spec's format.
  void SetInput(kvtest::WavSpec Spec, const std::vector<std::uint8_t>& Bytes) {
    Spec.data = Bytes;
    setenv("WAVEAUDIO_INPUT", WriteWav("input.wav", Spec).c_str(), 1);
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
    for (int t = 0; t < MaxMs && Form->gfRecording; t += 50) KvAdvanceSettled(50);
  }

  std::vector<std::uint8_t> Saved() const { return kvtest::ReadFile(Dir + "/rec.wav"); }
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
