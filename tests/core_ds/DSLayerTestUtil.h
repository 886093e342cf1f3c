// What the DirectSound layer's tests share: the recorded error boxes, the module set-up and
// an editor-like streaming ring built through the layer.
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "AudioDevice.h"
#include "U_DS_Infce2.h"
#include "WinShell.h"
#include "WaveFormat.h"

// The layer's boxes, recorded in order (the layer calls DSErrorBox on the user-interface thread).
std::vector<String> DSTestBoxes();
void DSTestClearBoxes();

class DSLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    kvaudio::SelectAudioDevice("null:manual");
    RegisterDirectSoundModule();
    DSTestClearBoxes();
    InitDSLists();
  }
  void TearDown() override {
    FreeDSObjList();
    UnloadDirectSound();
    EXPECT_TRUE(DSTestBoxes().empty()) << DSTestBoxes().front();
  }
};

// A device at priority level in Fmt, and a looping buffer of Bytes with position notify.
inline TDirectSoundBuffer* DSTestStreamBuffer(TDirectSound& DS, WAVEFORMATEX& Fmt, Cardinal Bytes) {
  DS.SetCooperativeLevel(nullptr, 2);
  WAVEFORMATEXTENSIBLE ext{};
  EXPECT_EQ(DS.SetPrimaryBufferFormat(0, Fmt, ext), 0);
  TDSBufferDesc_DX8 desc{};
  desc.dwSize = DSBUFFERDESC_SIZE_32BIT;
  desc.dwFlags = 0x181E0;
  desc.dwBufferBytes = Bytes;
  desc.lpwfxFormat = &Fmt;
  return new TDirectSoundBuffer(&DS, desc);
}
