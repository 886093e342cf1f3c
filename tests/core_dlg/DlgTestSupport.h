// Shared by the dialog tests: where pictures of the dialogs go, and a real main window in
// a test folder of its own (a fresh registry seeded with "InstallDir", the test driver
// answering every box and dialog).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DSound.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "U_Main.h"

// Grabs the form into <build folder>/shots/<Name>.png and checks that it was written.
inline void DlgShot(TCustomForm* Form, const std::string& Name) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
  ForceDirectories(dir);
  const std::string path = dir + "/" + Name + ".png";
  EXPECT_TRUE(SaveFormScreenshot(Form, path)) << path;
  EXPECT_GT(FileSizeOf(path), 0) << path;
}

class DlgMainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = KvMakeTempSubdir("core_dlg");
    RegistrySetFileForTests(Dir + "/HKCU.reg");
    const String install = Dir + "/install";
    ForceDirectories(install);
    {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      ASSERT_TRUE(reg.OpenKey(kPrgmDataKey, true));
      reg.WriteString("InstallDir", install);
      reg.CloseKey();
      RegistryFlush();
    }
    Driver = std::make_unique<TestDriver>();
    RegisterDirectSoundModule();  // as the program's main does before the form exists
    Form = new TMainForm(nullptr);
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    Driver->verify();
    Driver.reset();
    RegistrySetFileForTests("");
  }

  std::string Dir;
  std::unique_ptr<TestDriver> Driver;
  TMainForm* Form = nullptr;
};
