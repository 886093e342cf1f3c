// TRegistry through its own interface: types, missing values, names, paths, providers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Registry.h"
#include "StringList.h"
#include "TestEnv.h"
#include "FalseWarnings.h"

namespace {

// Fixture that gives each test its own registry file in a fresh temporary subdirectory, so no test
// sees values another one wrote.
class Registry : public ::testing::Test {
 protected:
  // The file is redirected before any TRegistry is built, so the first read or commit of the test
  // goes to this file.
  void SetUp() override {
    file_ = KvMakeTempSubdir("reg") + "/HKCU.reg";
    RegistrySetFileForTests(file_);
  }
  // Undoes the file override and drops every provider a test registered, so later tests in the
  // process start from the same state.
  void TearDown() override {
    RegistrySetFileForTests("");
    RegistryClearProvidersForTests();
  }
  // Forgets everything in memory, so the next read comes from the file.
  static void Reload() { RegistryResetForTests(); }
  std::string file_;
};

// GetValueNames fills a vector; returning it lets a test compare the whole list with one
// EXPECT_EQ.
std::vector<String> ValueNames(TRegistry& reg) {
  std::vector<String> names;
  reg.GetValueNames(names);
  return names;
}

std::vector<String> KeyNames(TRegistry& reg) {
  std::vector<String> names;
  reg.GetKeyNames(names);
  return names;
}

// The writer lives in its own block, so it is destroyed before Reload; the second TRegistry
// therefore reads what reached the file, not what was held in memory.
TEST_F(Registry, TypesRoundTripThroughTheFile) {
  const unsigned char bytes[] = {0x00, 0xFF, 0x10, 0x0F, 0x80};
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Kelvaro2\\1.0.7", true));
    reg.WriteString("CD_Dir", "/usr/bin");
    reg.WriteString("Empty", "");
    reg.WriteInteger("Neg", -2);
    reg.WriteInteger("Max", 0x7FFFFFFF);
    reg.WriteBool("OnTop", true);
    reg.WriteBool("Hints", false);
    reg.WriteBinaryData("SavedEqVals", bytes, sizeof bytes);
    reg.WriteBinaryData("None", nullptr, 0);
  }
  Reload();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Kelvaro2\\1.0.7", false));
  EXPECT_EQ(reg.ReadString("CD_Dir"), "/usr/bin");
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadInteger("Neg"), -2);
  EXPECT_EQ(reg.ReadInteger("Max"), 0x7FFFFFFF);
  EXPECT_TRUE(reg.ReadBool("OnTop"));
  EXPECT_FALSE(reg.ReadBool("Hints"));
  EXPECT_EQ(reg.ReadInteger("OnTop"), 1);  // a Boolean is a DWORD 0 or 1
  unsigned char back[8] = {};
  // The buffer holds 8 bytes but the result is 5: the call reports the stored size, not the buffer
  // size.
  EXPECT_EQ(reg.ReadBinaryData("SavedEqVals", back, sizeof back), 5);
  EXPECT_EQ(0, std::memcmp(back, bytes, sizeof bytes));
  EXPECT_EQ(reg.ReadBinaryData("None", back, 0), 0);

  struct Row {
    const char* name;
    TRegDataType type;
    int size;
  };
  // Sizes count a string's terminating zero, so "/usr/bin" (8 characters) gives 9 and "" gives 1;
  // an integer is 4 bytes, and an absent value gives rdUnknown with size -1.
  for (const Row& r :
       {Row{"CD_Dir", rdString, 9}, Row{"Empty", rdString, 1}, Row{"Neg", rdInteger, 4},
        Row{"SavedEqVals", rdBinary, 5}, Row{"None", rdBinary, 0}, Row{"Absent", rdUnknown, -1}}) {
    EXPECT_EQ(reg.GetDataType(r.name), r.type) << r.name;
    EXPECT_EQ(reg.GetDataSize(r.name), r.size) << r.name;
  }
}

// A missing string reads as "", while a missing integer, bool or binary throws; a value read as
// the wrong type throws a different message.
TEST_F(Registry, MissingAndWronglyTypedValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\T", true));
  reg.WriteString("S", "1");
  reg.WriteInteger("I", 1);
  const unsigned char four[4] = {1, 0, 0, 0};
  reg.WriteBinaryData("B", four, 4);
  reg.WriteBinaryData("B0", nullptr, 0);

  unsigned char buf[4];
  struct Row {
    const char* what;
    std::function<void()> read;
    const char* message;  // "" = no exception
  };
  // A binary value of 4 bytes read into a 3-byte buffer is reported as an invalid data type rather
  // than being truncated; an empty binary does read as an empty string.
  const std::vector<Row> rows = {
      {"missing string", [&] { EXPECT_EQ(reg.ReadString("X"), ""); }, ""},
      {"missing integer", [&] { reg.ReadInteger("X"); }, "Failed to get data for 'X'"},
      {"missing bool", [&] { reg.ReadBool("X"); }, "Failed to get data for 'X'"},
      {"missing binary", [&] { reg.ReadBinaryData("X", buf, 4); }, "Failed to get data for 'X'"},
      {"string as integer", [&] { reg.ReadInteger("S"); }, "Invalid data type for 'S'"},
      {"string as bool", [&] { reg.ReadBool("S"); }, "Invalid data type for 'S'"},
      {"string as binary", [&] { reg.ReadBinaryData("S", buf, 4); }, "Invalid data type for 'S'"},
      {"integer as string", [&] { reg.ReadString("I"); }, "Invalid data type for 'I'"},
      {"integer as binary", [&] { reg.ReadBinaryData("I", buf, 4); }, "Invalid data type for 'I'"},
      {"binary as integer", [&] { reg.ReadInteger("B"); }, "Invalid data type for 'B'"},
      {"binary as string", [&] { reg.ReadString("B"); }, "Invalid data type for 'B'"},
      {"empty binary as string", [&] { EXPECT_EQ(reg.ReadString("B0"), ""); }, ""},
      {"binary larger than the buffer", [&] { reg.ReadBinaryData("B", buf, 3); },
       "Invalid data type for 'B'"},
      {"control character in a name", [&] { reg.WriteString("a\nb", "x"); }, "Failed to set data for 'a\nb'"},
  };
  // got stays empty when no ERegistryException is thrown, which matches the rows whose message is
  // "". Any other exception type escapes the loop and fails the test.
  for (const Row& r : rows) {
    std::string got;
    try {
      r.read();
    } catch (const ERegistryException& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, r.message) << r.what;
  }

  // With no key open, reads return empty but writes throw.
  reg.CloseKey();
  EXPECT_EQ(reg.ReadString("S"), "");  // no key open: nothing to find
  EXPECT_THROW(reg.WriteString("S", "x"), ERegistryException);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\T"));
  // A key opened read-only reports KEY_READ; writes to it throw and DeleteValue returns false
  // rather than throwing.
  EXPECT_EQ(reg.Access(), KEY_READ);
  EXPECT_EQ(reg.ReadString("S"), "1");
  EXPECT_THROW(reg.WriteInteger("I", 2), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("S"));
  ASSERT_TRUE(reg.OpenKey("Sub", true));  // still created; the key stays read-only
  EXPECT_THROW(reg.WriteString("S", "x"), ERegistryException);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Kelvaro2", true));
  reg.WriteString("LastOpen", "a.wav");
  // Names differ only in case, so this write replaces the first value while the stored name keeps
  // the spelling "LastOpen".
  reg.WriteString("LASTOPEN", "b.wav");
  EXPECT_TRUE(reg.ValueExists("lastopen"));
  EXPECT_EQ(reg.ReadString("Lastopen"), "b.wav");
  EXPECT_EQ(ValueNames(reg), std::vector<String>{"LastOpen"});
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\veltrix\\KELVARO2", true));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\veltrix\\KELVARO2");  // as this caller spelled it
  EXPECT_EQ(reg.ReadString("LastOpen"), "b.wav");
  reg.CloseKey();
  // After Reload the key names come from the file and still carry the first spelling, even though
  // a later caller opened the path in other cases.
  Reload();
  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_EQ(KeyNames(reg), std::vector<String>{"Veltrix"});
  ASSERT_TRUE(reg.OpenKey("Veltrix", false));
  EXPECT_EQ(KeyNames(reg), std::vector<String>{"Kelvaro2"});
}

TEST_F(Registry, ValuesEnumerateInFirstWrittenOrderAndKeysSorted) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Eq15", true));
    for (const char* n : {"Zeta____", "Defaults", "alpha___", "Eq15WarnPrty"}) reg.WriteString(n, n);
    reg.WriteString("defaults", "again");  // rewriting keeps the place
    for (const char* k : {"b", "C", "_x", "A", "DfltPrst"}) ASSERT_TRUE(reg.CreateKey(k));
  }
  // Pass 0 reads what the destroyed writer left in memory; the Reload at the end of that pass
  // makes pass 1 read the same names from the file.
  for (int pass = 0; pass < 2; ++pass) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Eq15", false));
    EXPECT_EQ(ValueNames(reg), (std::vector<String>{"Zeta____", "Defaults", "alpha___", "Eq15WarnPrty"}));
    // Values stay in first-written order, while keys sort without regard to case, which places
    // "_x" after the letters.
    EXPECT_EQ(KeyNames(reg), (std::vector<String>{"A", "b", "C", "DfltPrst", "_x"}));
    EXPECT_TRUE(reg.HasSubKeys());
    // The list starts with "stale", so the expected count of 4 shows that GetValueNames replaces
    // the list's contents instead of appending.
    TStringList list;
    list.Add("stale");
    reg.GetValueNames(&list);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(1), "Defaults");
    reg.GetKeyNames(&list);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Strings(4), "_x");
    Reload();
  }
}

TEST_F(Registry, RelativeAndAbsolutePaths) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\Software\\Veltrix", false));  // not there and not created
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Kelvaro2\\1.0.7", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Veltrix\\Kelvaro2\\1.0.7");
  ASSERT_TRUE(reg.OpenKey("CDRomData\\CDRom0", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Veltrix\\Kelvaro2\\1.0.7\\CDRomData\\CDRom0");
  EXPECT_TRUE(reg.KeyExists("\\Software\\Veltrix\\Kelvaro2\\1.0.7\\CDRomData"));
  EXPECT_FALSE(reg.KeyExists("CDRomData"));  // would be below CDRom0
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Veltrix\\Kelvaro2\\1.0.7\\CDRomData\\CDRom0");  // unchanged
  // An empty path component (a doubled backslash) or a control character makes OpenKey and
  // KeyExists return false, whereas CreateKey throws.
  for (const char* bad : {"\\Software\\\\Veltrix", "a\\\\b", "\\Soft\nware"}) {
    EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
    EXPECT_FALSE(reg.KeyExists(bad)) << bad;
  }
  EXPECT_THROW(reg.CreateKey("x\\\\y"), ERegistryException);
  std::string deep;
  // 512 components of "\\k" are accepted; the next OpenKey, relative to that key, would need a
  // 513th level and fails.
  for (int i = 0; i < 512; ++i) deep += "\\k";
  EXPECT_TRUE(reg.OpenKey(deep, true));
  EXPECT_FALSE(reg.OpenKey("k", true));  // one level more than the registry allows
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("Software\\Veltrix\\"));  // relative to the root; a trailing "\" is allowed
  ASSERT_TRUE(reg.OpenKey("\\", false));
  // The root now holds the deep "k" chain and "Software", listed in case-insensitive order.
  EXPECT_EQ(KeyNames(reg), (std::vector<String>{"k", "Software"}));
}

TEST_F(Registry, DeleteKeyTakesItsSubkeysAndDeleteValueOnlyTheValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\V\\CDRomData\\CDRom0", true));
  reg.WriteString("IDStr", "DRIVE");
  ASSERT_TRUE(reg.OpenKey("\\Software\\V\\CDRomData", false));
  reg.WriteString("ActCD", "0");
  // Deletion matches the name without case; the second call finds nothing left and returns false.
  EXPECT_TRUE(reg.DeleteValue("actcd"));
  EXPECT_FALSE(reg.DeleteValue("ActCD"));
  EXPECT_TRUE(reg.KeyExists("CDRom0"));
  reg.CloseKey();
  // Deleting CDRomData also removes CDRom0 beneath it; after Reload the file shows the subkey is
  // gone while the parent V remains.
  EXPECT_TRUE(reg.DeleteKey("\\Software\\V\\CDRomData"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\V\\CDRomData"));
  Reload();
  EXPECT_FALSE(reg.KeyExists("\\Software\\V\\CDRomData\\CDRom0"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\V"));
}

TEST_F(Registry, ProvidedKeysAreReadOnlyAndAskedOnEachOpening) {
  int opened = 0;
  // The callback runs on each opening of the key and fills its values; opened counts the calls, so
  // the first read gives "-271" and the second "-272".
  RegisterRegistryProvider(
      HKEY_CURRENT_USER, "\\Control Panel\\Desktop\\WindowMetrics", [&](std::vector<kvreg::RegValue>& v) {
        ++opened;
        KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
        v.push_back(kvreg::MakeStringValue("CaptionHeight", "-" + std::to_string(270 + opened)));
        KV_FALSE_WARNINGS_END
        return true;
      });
  // The callback returns present, so whether this provided key exists is decided at each opening;
  // returning false makes the key absent.
  bool present = false;
  RegisterRegistryProvider(HKEY_LOCAL_MACHINE, "\\Hardware\\Description\\System\\CentralProcessor\\0",
                           [&](std::vector<kvreg::RegValue>&) { return present; });
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Control Panel\\Desktop\\WindowMetrics", false));
  EXPECT_EQ(reg.ReadString("CaptionHeight"), "-271");
  EXPECT_EQ(ValueNames(reg), std::vector<String>{"CaptionHeight"});
  // Provided values cannot be written or deleted, even though the key was found.
  EXPECT_THROW(reg.WriteString("CaptionHeight", "0"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("CaptionHeight"));
  // The provider path matches without case, and opening with create set still succeeds; the
  // callback is asked again, hence the new value.
  ASSERT_TRUE(reg.OpenKey("\\control panel\\desktop\\windowmetrics", true));
  EXPECT_EQ(reg.ReadString("CaptionHeight"), "-272");
  // DeleteKey refuses a provided key.
  EXPECT_FALSE(reg.DeleteKey("\\Control Panel\\Desktop\\WindowMetrics"));
  ASSERT_TRUE(reg.OpenKey("\\Control Panel", false));  // the keys above a provided key exist
  reg.WriteString("Own", "value");                     // and still hold values of the file
  ASSERT_TRUE(reg.CreateKey("Colors"));
  // Keys from the file ("Colors") and the ancestors of provided keys ("Desktop") are listed
  // together, in sorted order.
  EXPECT_EQ(KeyNames(reg), (std::vector<String>{"Colors", "Desktop"}));

  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentKey(), nullptr);  // changing the root closes the key
  // Keys written under the current user are not seen from the local machine root; only provided
  // keys and their ancestors exist there.
  EXPECT_FALSE(reg.OpenKey("\\Control Panel", false));
  EXPECT_TRUE(reg.KeyExists("\\Hardware\\Description\\System\\CentralProcessor"));
  EXPECT_FALSE(reg.KeyExists("\\Hardware\\Description\\System\\CentralProcessor\\0"));  // absent here
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Hardware\\Description\\System\\CentralProcessor\\0"));
  present = true;
  // Flipping present makes the same path open, which shows the provider is consulted on every
  // attempt.
  EXPECT_TRUE(reg.OpenKeyReadOnly("\\Hardware\\Description\\System\\CentralProcessor\\0"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\Other", true));  // nothing is created under the local machine
  EXPECT_THROW(reg.CreateKey("\\Software\\Other"), ERegistryException);
}

// Runs without the fixture; with the override cleared, the file path is built from the
// XDG_CONFIG_HOME environment variable.
TEST(RegistryPath, DefaultFileFollowsXdgConfigHome) {
  RegistrySetFileForTests("");
  EXPECT_EQ(RegistryFilePath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/Veltrix/HKCU.reg");
}

}  // namespace
