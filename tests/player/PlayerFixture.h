// The player's main window under test, in a folder of its own: a fresh registry file whose
// player key holds "InstallDir", the codec libraries of the build tree (or stand-ins) in that
// install folder, the null device's manual clock and the test driver answering every box.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Brisona2Main.h"

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a library into the install folder's "Brisona2" under the name the player loads; an
  // empty From leaves it out.
  void Install(const std::string& From, const std::string& AsFile);
  void InstallRealLibraries();
  // The form, created as the program's main creates it (the real libraries unless a test
  // installed others first).
  TMainForm1* CreateForm();
  void DestroyForm();

  // An MP3 of a sine made by the lame command line from a WAV built in code.
  std::string MakeMp3(const std::string& Name, int Channels, int Rate, std::size_t Frames,
                      const std::string& Bitrate = "128");
  // The reference decoder's WAV of Mp3 (the mpg123 command line), written beside it.
  std::string ReferenceWav(const std::string& Mp3);
  // Opens Path through "Open Mp3 " with the dialog answered.
  void OpenThroughDialog(const std::string& Path);
  // Opens Mp3, plays it to its end with the device's sound captured into PlayedWav, then
  // writes it to DecodedWav with "Decode to File" (which closes it).
  void PlayThenDecode(const std::string& Mp3, const std::string& PlayedWav, const std::string& DecodedWav);
  // Presses the position slider's thumb, drags it to X and lets go there.
  void DragThumb(int ToX);
  // Device time in steps of at most 50 ms, each followed by what it caused.
  static void Advance(int Ms);
  static void Settle();

  static std::string RealLibrary(const std::string& File);
  static std::string FakeLibrary(const std::string& Name);

  std::string Dir;
  std::string InstallDir;
  bool Installed = false;
  std::unique_ptr<TestDriver> Driver;
  TMainForm1* Form = nullptr;
};

// Grabs a form into <build folder>/shots/<Name>.png.
void PlayerShot(TCustomForm* Form, const std::string& Name);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& Dir);
