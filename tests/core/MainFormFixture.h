// A main window in a test folder of its own: a fresh registry file seeded with "InstallDir",
// the test driver answering its boxes and dialogs, and WAV fixtures written as files.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DSound.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "WavBuilder.h"

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("core");
    RegistrySetFileForTests(Dir + "/HKCU.reg");
    InstallDir = Dir + "/install";
    ForceDirectories(InstallDir);
    SetRegString(kPrgmDataKey, "InstallDir", InstallDir);
    RegisterDirectSoundModule();  // as the program's main does
    Driver = std::make_unique<TestDriver>();
  }
  void TearDown() override {
    DestroyForm();
    Driver->verify();
    Driver.reset();
    RegistrySetFileForTests("");
  }

  TMainForm* CreateForm() {
    Form = new TMainForm(nullptr);
    return Form;
  }
  void DestroyForm() {
    delete Form;
    Form = nullptr;
  }

  static void SetRegString(const String& Key, const String& Name, const String& Value) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString(Name, Value);
    reg.CloseKey();
    RegistryFlush();
  }

  std::string WriteWav(const std::string& Name, const kvtest::WavSpec& Spec) {
    const std::string path = Dir + "/" + Name;
    kvtest::WriteFile(path, kvtest::BuildWav(Spec));
    return path;
  }

  // Opens through "&Open..." with the dialog answered by Path.
  void OpenThroughMenu(const std::string& Path) {
    Driver->expectOpenDialog(Path);
    Form->Open1Click(nullptr);
  }

  String Panel(int i) const { return Form->StatusBar1->Panels()->Items(i)->Text(); }

  std::string Dir;
  std::string InstallDir;
  std::unique_ptr<TestDriver> Driver;
  TMainForm* Form = nullptr;
};

// A ramp fixture of `frames` frames in the given layout.
inline kvtest::WavSpec WithRamp(kvtest::WavSpec Spec, std::size_t Frames) {
  Spec.SetSamples(kvtest::MakeRamp(Frames, Spec.channels, Spec.ValidBits()));
  return Spec;
}
