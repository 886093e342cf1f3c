// Preset values in the registry file: any name the preset box can hold comes back the same,
// in the order written, and a value longer than the reader's buffer is refused untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EqPresetRecord.h"
#include "Registry.h"
#include "TestEnv.h"

namespace {

class EqPresetRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RegistrySetFileForTests(KvMakeTempSubdir("eqpresets") + "/HKCU.reg"); }
  void TearDown() override { RegistrySetFileForTests(""); }
};

TEST_F(EqPresetRegistry, NamesWithSpecialCharactersRoundTripThroughTheFile) {
  const std::vector<String> names = {
      "Defaults",  "\"Live\"__",   "back\\sl_",       "@_______",
      "a=b_____",  "]Club[__",     "K\xC3\xB6ln____", "\xC3\x89t\xC3\xA9_____",
      "[x]=\"@\\", "Eq15WarnPrty",
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kEq15Presets.Key, true));
    Byte rec[24];
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::memset(rec, static_cast<int>(i), sizeof rec);
      reg.WriteBinaryData(names[i], rec, sizeof rec);
    }
    ASSERT_TRUE(reg.DeleteValue("a=b_____"));
    reg.WriteBinaryData("a=b_____", rec, 2);  // written again: now last
  }
  ASSERT_TRUE(RegistryFlush());
  RegistryResetForTests();  // forget everything but the file

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kEq15Presets.Key, false));
  std::vector<String> back;
  reg.GetValueNames(back);
  std::vector<String> want = names;
  want.erase(want.begin() + 4);
  want.push_back("a=b_____");
  EXPECT_EQ(back, want);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == 4) continue;
    EXPECT_EQ(reg.GetDataSize(names[i]), 24) << names[i];
    Byte rec[24] = {};
    EXPECT_EQ(reg.ReadBinaryData(names[i], rec, sizeof rec), 24);
    EXPECT_EQ(rec[23], static_cast<Byte>(i)) << names[i];
  }
  EXPECT_EQ(reg.GetDataSize("a=b_____"), 2);
  EXPECT_EQ(reg.GetDataSize("missing"), -1);

  // A buffer shorter than the value: refused, and not one byte written.
  Byte guarded[30];
  std::memset(guarded, 0xEE, sizeof guarded);
  EXPECT_THROW(reg.ReadBinaryData("K\xC3\xB6ln____", guarded, 12), ERegistryException);
  for (Byte b : guarded) ASSERT_EQ(b, 0xEE);
}

}  // namespace
