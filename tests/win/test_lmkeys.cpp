// The local machine's keys synthesised for the System Info dialog.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>

#include "LocalMachineKeys.h"
#include "Registry.h"
#include "TestEnv.h"

namespace {

// Fixture whose teardown drops the registry providers a test registered, so keys made from one
// test's temporary files are not seen by the next test.
class LocalMachineKeys : public ::testing::Test {
 protected:
  void TearDown() override { RegistryClearProvidersForTests(); }
};

// Returns uname's machine field, the text that the processor key's Identifier must begin with.
std::string LmkMachine() {
  utsname u{};
  uname(&u);
  return u.machine;
}

// Writes an os-release with an escaped, quoted PRETTY_NAME and a cpuinfo with two processor
// blocks, then reads the synthesised keys back.
TEST_F(LocalMachineKeys, ReadFromTheGivenFiles) {
  const std::string dir = KvMakeTempSubdir("lmk");
  std::ofstream(dir + "/os-release")
      << "NAME=\"Some OS\"\nPRETTY_NAME=\"Some \\\"OS\\\" 12 (code)\"\nID=some\n";
  std::ofstream(dir + "/cpuinfo")
      << "processor\t: 0\nvendor_id\t: GenuineTest\ncpu family\t: 6\nmodel\t\t: 158\n"
         "model name\t:   Test CPU @ 3.00GHz\nstepping\t: 10\n\n"
         "processor\t: 1\nvendor_id\t: Other\n";
  RegisterLocalMachineKeysFrom(dir + "/os-release", dir + "/cpuinfo");

  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // The dialog's family test: not the older family, then the NT family by DigitalProductId.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion"));
  // The older family's key has neither value, and no Win98.SE key exists, so the dialog's test
  // falls through to the NT family.
  EXPECT_FALSE(reg.ValueExists("DigitalProductId"));
  EXPECT_FALSE(reg.ValueExists("ProductName"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\Updates\\Win98.SE"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows NT\\CurrentVersion"));
  EXPECT_TRUE(reg.ValueExists("DigitalProductId"));
  EXPECT_EQ(reg.GetDataType("DigitalProductId"), rdBinary);
  // DigitalProductId exists as binary data of zero bytes, which is enough for the presence test.
  EXPECT_EQ(reg.GetDataSize("DigitalProductId"), 0);
  // PRETTY_NAME wins over NAME, with its outer quotes and backslash escapes removed.
  EXPECT_EQ(reg.ReadString("ProductName"), "Some \"OS\" 12 (code)");
  EXPECT_FALSE(reg.ValueExists("VersionNumber"));
  EXPECT_FALSE(reg.ValueExists("CSDVersion"));
  utsname u{};
  uname(&u);
  // The two values split the kernel release so that joining them with a dot gives back uname's
  // release text exactly.
  EXPECT_EQ(reg.ReadString("CurrentVersion") + "." + reg.ReadString("CurrentBuildNumber"), u.release);
  // The synthesised keys are read-only, and a write throws.
  EXPECT_THROW(reg.WriteString("ProductName", "x"), ERegistryException);

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Hardware\\Description\\System\\CentralProcessor\\0"));
  // Only the first processor block feeds key 0, so the second block's "Other" must not appear.
  EXPECT_EQ(reg.ReadString("VendorIdentifier"), "GenuineTest");  // the first processor's
  // The blanks after the colon of model name are trimmed.
  EXPECT_EQ(reg.ReadString("ProcessorNameString"), "Test CPU @ 3.00GHz");
  // Identifier puts the machine name before cpu family, model and stepping, in that order.
  EXPECT_EQ(reg.ReadString("Identifier"), LmkMachine() + " Family 6 Model 158 Stepping 10");
}

// With no cpuinfo file no processor key is made, and an os-release with neither NAME nor
// PRETTY_NAME gives the default product name.
TEST_F(LocalMachineKeys, MissingFiles) {
  const std::string dir = KvMakeTempSubdir("lmk");
  std::ofstream(dir + "/os-release") << "ID=bare\n";
  RegisterLocalMachineKeysFrom(dir + "/os-release", dir + "/no-cpuinfo");
  // KEY_READ access plus OpenKey with false, so that no key is created, is a second route to read
  // access.
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows NT\\CurrentVersion", false));
  EXPECT_EQ(reg.ReadString("ProductName"), "Linux");  // os-release's own default
  EXPECT_FALSE(reg.KeyExists("\\Hardware\\Description\\System\\CentralProcessor\\0"));
}

TEST_F(LocalMachineKeys, ThisSystem) {
  // This test reads the real system files, so it can only check that the values are non-empty and
  // that the Identifier has the machine prefix.
  RegisterLocalMachineKeys();
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows NT\\CurrentVersion"));
  EXPECT_FALSE(reg.ReadString("ProductName").empty());
  EXPECT_FALSE(reg.ReadString("CurrentVersion").empty());
  // The processor key is checked only where /proc/cpuinfo exists, since without that file no key
  // is made.
  if (std::ifstream("/proc/cpuinfo")) {
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Hardware\\Description\\System\\CentralProcessor\\0"));
    EXPECT_EQ(reg.ReadString("Identifier").rfind(LmkMachine(), 0), 0u);
  }
}

}  // namespace
