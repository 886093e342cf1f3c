// The editor's main window under test, in a folder of its own: a fresh registry file seeded
// with "InstallDir", the null device's manual clock, the DirectSound module registered as the
// program's main does, and the test driver answering every box and dialog.
//
//   class PlayTest : public MainFormTest {};          // or use MainFormTest directly
//   TEST_F(PlayTest, Plays) {
//     CreateForm();
//     OpenWav("a.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 1000));
//     KvClick(Form->PlaySpeedButton1);
//     KvAdvanceSettled(300);                          // device time, then what it caused
//   }
//
// Derived fixtures that override SetUp or TearDown call the base's first (SetUp) or last
// (TearDown). TearDown deletes the form, serves what is still queued and checks that the
// driver's script was used up.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "WavBuilder.h"

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The form, created as the program's main creates it; deleted by TearDown.
  TMainForm* CreateForm();
  void DestroyForm();

  // Writes a WAV fixture into the test folder and returns its path.
  std::string WriteWav(const std::string& Name, const kvtest::WavSpec& Spec) const;
  // Opens through "&Open..." with the dialog answered by Path.
  void OpenThroughMenu(const std::string& Path);
  // WriteWav then OpenThroughMenu; returns the path.
  std::string OpenWav(const std::string& Name, const kvtest::WavSpec& Spec);

  // Text of status panel i.
  String Panel(int i) const;
  static void SetRegString(const String& Key, const String& Name, const String& Value);

  std::string Dir;         // this test's folder (the registry file lives here)
  std::string InstallDir;  // Dir + "/install", recorded as "InstallDir"
  std::unique_ptr<TestDriver> Driver;
  TMainForm* Form = nullptr;
};

// Serves what the audio clock caused until nothing is left: posted buffer returns, and the
// ring refills a notification thread queues a moment after the clock set its event.
void KvSettle();
// Advances the manual clock by Ms in steps of at most 50 ms (a ring quarter is 250 ms), each
// followed by KvSettle.
void KvAdvanceSettled(int Ms);

// Grabs the form into <build folder>/shots/<Name>.png, checks that it was written and that
// its texts fit their controls with no control over another but the Designed overlaps.
void KvSaveShot(TCustomForm* Form, const std::string& Name, const std::vector<KvDesignedOverlap>& Designed = {});

// Spec holding a ramp of Frames frames in its own layout.
kvtest::WavSpec WithRamp(kvtest::WavSpec Spec, std::size_t Frames);
