// The registry's file: its exact text, what it accepts, corrupt files, and two
// processes committing at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FsUserForTests.h"
#include "RegFile.h"
#include "Registry.h"
#include "TestEnv.h"
#include "FalseWarnings.h"

namespace {

class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = KvMakeTempSubdir("regfile") + "/HKCU.reg";
    RegistrySetFileForTests(file_);
  }
  void TearDown() override {
    RegistrySetFileForTests("");
    RegistrySetFileLimitForTests(0);
  }
  std::string Text() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Put(const std::string& text) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string file_;
};

TEST_F(RegistryFile, ExactTextOfASmallStore) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Brisona2\\1.0.7", true));
    reg.WriteBool("PlayerSaveLast", false);
    reg.WriteString("PlayerSavedName", "C:\\Music\\\"Best\".mp3");
    reg.WriteInteger("Big", -1);
    const unsigned char eq[9] = {16, 16, 16, 16, 16, 16, 16, 1, 31};
    reg.WriteBinaryData("SavedEqVals", eq, sizeof eq);
    reg.WriteString("", "default");
    reg.WriteString("Ctl", "a\tb");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Brisona2\\Empty", true));
  }
  EXPECT_EQ(Text(),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Veltrix]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Veltrix\\Brisona2]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Veltrix\\Brisona2\\1.0.7]\n"
            "\"PlayerSaveLast\"=dword:00000000\n"
            "\"PlayerSavedName\"=\"C:\\\\Music\\\\\\\"Best\\\".mp3\"\n"
            "\"Big\"=dword:ffffffff\n"
            "\"SavedEqVals\"=hex:10,10,10,10,10,10,10,01,1f\n"
            "@=\"default\"\n"
            "\"Ctl\"=hex(1):61,00,09,00,62,00,00,00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Veltrix\\Brisona2\\Empty]\n"
            "\n");
}

// Strings the file cannot hold as they stand go as hex(1) and come back unchanged.
TEST_F(RegistryFile, StringsSurviveEscapesControlCharactersAndNonAscii) {
  struct Row {
    std::string written, readBack;
    const char* lineStart;  // how the value line begins in the file
  };
  const std::vector<Row> rows = {
      {"back\\slash \"quoted\"", "back\\slash \"quoted\"", "\"v0\"=\"back\\\\slash \\\"quoted\\\"\""},
      {"two\r\nlines", "two\r\nlines", "\"v1\"=hex(1):74,00,77,00"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x8E\xB5",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x8E\xB5",
       "\"v2\"=\"Gr\xC3\xBC"},
      {"\x7F", "\x7F", "\"v3\"=hex(1):7f,00,00,00"},
      {std::string("cut\0here", 8), "cut", "\"v4\"=\"cut\""},
      {"Latin-1 \xFC", "Latin-1 \xC3\xBC", "\"v5\"=hex(1):"},  // not UTF-8: taken as Latin-1
      {std::string(60, '\n'), std::string(60, '\n'), "\"v6\"=hex(1):0a,00,0a,00"},
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\S", true));
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    for (std::size_t i = 0; i < rows.size(); ++i) reg.WriteString("v" + std::to_string(i), rows[i].written);
    KV_FALSE_WARNINGS_END
  }
  const std::string text = Text();
  for (const Row& r : rows)
    EXPECT_NE(text.find(std::string("\n") + r.lineStart), std::string::npos) << r.lineStart;
  for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
    EXPECT_LE(end - pos, 80u) << "long line at " << pos;
  RegistryResetForTests();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\S", false));
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(reg.ReadString("v" + std::to_string(i)), rows[i].readBack) << i;
  KV_FALSE_WARNINGS_END
}

// An export in UTF-8, or in UTF-16 of either byte order (the encoding exports use on their home
// system), each with its byte-order mark.
TEST_F(RegistryFile, ReadsWhatAnExportHolds) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Eq7]\r\n"
      "\"Rock____\"=hex:0f,0f,0f,\\\r\n  0f,0f,0f,\\\r\n  0F,0F\r\n"
      "\"Count\"=dword:0000000A\r\n"
      "\"Win\"=hex(1):48,00,69,00,00,00,58,00\r\n"
      "\"Exp\"=hex(2):25,00,54,00,00,00\r\n"
      "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
      "@=\"dflt\"\r\n"
      "[HKEY_CURRENT_USER\\software\\VELTRIX]\r\n"
      "\"Shared\"=\"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5\"\r\n";
  const std::string utf16le = kvreg::Utf8ToUtf16le("\xEF\xBB\xBF" + text);
  std::string utf16be = utf16le;
  for (std::size_t i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
  for (const std::string& file : {"\xEF\xBB\xBF" + text, utf16le, utf16be}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(file[0])));
    RegistryResetForTests();
    Put(file);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltrix\\Kelvaro2\\1.0.7\\Eq7", false));
    EXPECT_EQ(RegistryTakeNotice(), "");
    unsigned char rec[16];
    EXPECT_EQ(reg.ReadBinaryData("Rock____", rec, sizeof rec), 8);
    EXPECT_EQ(rec[7], 0x0F);
    EXPECT_EQ(reg.ReadInteger("Count"), 10);
    EXPECT_EQ(reg.ReadString("Win"), "Hi");  // ends at its zero
    EXPECT_EQ(reg.ReadString("Exp"), "%T");
    EXPECT_EQ(reg.GetDataType("Exp"), rdExpandString);
    EXPECT_EQ(reg.GetDataType("Multi"), rdUnknown);
    EXPECT_EQ(reg.ReadBinaryData("Multi", rec, sizeof rec), 6);  // other types read as bytes
    EXPECT_EQ(reg.ReadString(""), "dflt");
    EXPECT_TRUE(reg.OpenKey("\\Software\\Veltrix", false));
    EXPECT_EQ(reg.ReadString("Shared"), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5");
    reg.WriteString("New", "x");
    reg.CloseKey();
    EXPECT_EQ(Text().rfind("REGEDIT4\n", 0), 0u) << "written back in UTF-8";
  }
}

// As an import does: every line in the format is kept, the others skipped; the original is
// set aside unchanged and the user is told once which file and the first line skipped.
TEST_F(RegistryFile, AFileWithBadLinesKeepsEveryLineThatReadsAndIsSetAside) {
  const std::string empty = "REGEDIT4\n\n";
  const std::string keyA = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\n";
  struct Case {
    std::string text, kept, reason;
  };
  const std::vector<Case> cases = {
      {"", empty, "(missing header)"},
      {"garbage\n", empty, "(line 1: missing header: garbage)"},
      {"REGEDIT4\n\"v\"=\"before any key\"\n", empty, "(line 2: value before any key: \"v\"=\"before any key\")"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", empty, "line 2: key outside HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\n", empty, "line 2: unterminated key line"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n", empty, "line 2: bad key name"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n", keyA, "line 3: unterminated quote"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", keyA, "line 3: number too long"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1g\n", keyA, "line 3: comma expected"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", keyA, "line 3: unknown value type"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\" trailing\n", keyA, "line 3: unexpected text after value"},
      // Bytes that are no text are quoted in hex (at most 32 of them); text stays as it is.
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\x8F\xA3\x01zz\n", keyA,
       "(line 3: unrecognised line: 8F A3 01 7A 7A (\"...zz\"))"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n" + std::string(40, '\x80') + "\n", keyA,
       [] {
         std::string hex = "80";
         for (int i = 1; i < 32; ++i) hex += " 80";
         return "(line 3: unrecognised line: " + hex + " ... (\"" + std::string(32, '.') + "...\"))";
       }()},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nGr\xC3\xBC\xC3\x9F" "e\n", keyA,
       "(line 3: unrecognised line: Gr\xC3\xBC\xC3\x9F" "e)"},
      {[] {  // deeper than the registry nests keys
         std::string deep = "REGEDIT4\n[HKEY_CURRENT_USER";
         for (int i = 0; i < 513; ++i) deep += "\\k";
         return deep + "]\n";
       }(),
       empty, "line 2: key nested too deep"},
      // Good lines on both sides of bad ones; the values under a bad key line have no key.
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"ActCD\"=zz\n\"y\"=dword:00000002\n"
       "[HKEY_CURRENT_USER\\B\n\"lost\"=\"1\"\n\n[HKEY_CURRENT_USER\\C]\n\"z\"=\"3\"\n",
       "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=dword:00000002\n\n[HKEY_CURRENT_USER\\C]\n"
       "\"z\"=\"3\"\n\n",
       "(line 5: unknown value type: \"ActCD\"=zz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    RegistryResetForTests();
    std::filesystem::remove(file_ + ".bad");
    Put(c.text);
    {
      TRegistry reg;
      reg.KeyExists("\\A");  // the first look reads the file
    }
    std::ifstream bad(file_ + ".bad", std::ios::binary);
    std::stringstream original;
    original << bad.rdbuf();
    EXPECT_EQ(original.str(), c.text) << "set aside unchanged";
    EXPECT_EQ(Text(), c.kept);
    const String notice = RegistryTakeNotice();
    EXPECT_NE(notice.find(file_ + ".bad\n"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    EXPECT_EQ(RegistryTakeNotice(), "") << "told once";
    RegistryResetForTests();
    TRegistry again;
    again.KeyExists("\\A");
    EXPECT_EQ(RegistryTakeNotice(), "") << "the kept lines read cleanly";
    EXPECT_FALSE(std::filesystem::exists(file_ + ".bad.1"));
  }
}

// Each incident keeps its own copy: an earlier one is never replaced.
TEST_F(RegistryFile, EveryUnparsableFileIsKeptUnderANewName) {
  const std::string texts[] = {"first garbage\n", "second garbage\n", "third garbage\n"};
  for (const std::string& text : texts) {
    RegistryResetForTests();
    Put(text);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\A"));
  }
  const auto kept = [&](const std::string& suffix) {
    std::ifstream in(file_ + suffix, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  EXPECT_EQ(kept(".bad"), texts[0]);
  EXPECT_EQ(kept(".bad.1"), texts[1]);
  EXPECT_EQ(kept(".bad.2"), texts[2]);
}

// A file the system will not let us read is no corrupt file: the user is told which and why,
// it is left as it is, and nothing is written over it for the rest of the session. A FIFO in
// its place is never waited on.
TEST_F(RegistryFile, AnUnreadableFileIsLeftAloneAndNotWrittenOver) {
  const std::string dir = std::filesystem::path(file_).parent_path().string();
  const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"mine\"\n\n";
  struct Case {
    const char* Name;
    bool Fifo;
  };
  for (const Case c : {Case{"no read permission", false}, Case{"a FIFO", true}}) {
    SCOPED_TRACE(c.Name);
    RegistryResetForTests();
    std::filesystem::remove(file_);
    if (c.Fifo) {
      ASSERT_EQ(mkfifo(file_.c_str(), 0666), 0);
    } else {
      Put(good);
      ASSERT_EQ(chmod(file_.c_str(), 0), 0);
      OpenFolderToOthers(KvTestDir(), dir);
      { std::ofstream(file_ + ".lock"); }
      ASSERT_EQ(chmod((file_ + ".lock").c_str(), 0666), 0);
    }
    {
      AsOrdinaryUser user;  // as root, so that permissions bind
      TRegistry reg;
      EXPECT_FALSE(reg.KeyExists("\\A"));
      ASSERT_TRUE(reg.OpenKey("\\B", true));
      reg.WriteString("w", "new");
      EXPECT_FALSE(RegistryFlush());
    }
    EXPECT_FALSE(std::filesystem::exists(file_ + ".bad"));
    if (c.Fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo(file_));
    } else {
      ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
      EXPECT_EQ(Text(), good);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().rfind(".kv2save-", 0), std::string::npos) << e.path();
    const String notice = RegistryTakeNotice();
    EXPECT_NE(notice.find(file_ + "\ncannot be read ("), std::string::npos) << notice;
    EXPECT_EQ(RegistryTakeNotice(), "") << "told once";
    // Nothing is written for the rest of the session, even once the file could be read.
    std::filesystem::remove(file_);
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey("\\B", true));
      reg.WriteString("w", "later");
    }
    EXPECT_FALSE(RegistryFlush());
    EXPECT_FALSE(std::filesystem::exists(file_));
  }
  RegistryResetForTests();
}

// The temporary is a new file of a unique name: a fixed name planted as a link to another
// file would have that file overwritten.
TEST_F(RegistryFile, TheTemporaryNeverFollowsAPlantedName) {
  const std::string victim = file_ + ".victim";
  std::ofstream(victim) << "victim";
  std::filesystem::create_symlink(victim, file_ + ".tmp");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", true));
    reg.WriteString("v", "x");
  }
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "victim");
  EXPECT_EQ(Text(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\"\n\n");
}

// The writer never leaves a file its own reader would refuse (and keep aside). The limit is
// lowered to 1 MiB: the check is the same at any size, and formatting text past the real
// 64 MB takes tens of seconds under the thread checker.
TEST_F(RegistryFile, SettingsBeyondTheReadersLimitAreNotWritten) {
  RegistrySetFileLimitForTests(1 << 20);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", true));
    reg.WriteString("v", "small");
  }
  const std::string before = Text();
  const std::vector<char> huge(384 << 10, 0x5A);  // about 1.2 MB as text
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A", true));
  reg.WriteBinaryData("huge", huge.data(), static_cast<Integer>(huge.size()));
  EXPECT_FALSE(RegistryFlush());
  EXPECT_EQ(Text(), before);
  reg.DeleteValue("huge");
  reg.CloseKey();
  RegistryResetForTests();
}

// A commit re-reads the file under the lock and replays only this process's changes.
TEST_F(RegistryFile, ACommitKeepsWhatAnotherProgramWroteMeanwhile) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", true));
  reg.WriteString("a", "1");
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", true));
  reg.WriteString("b", "2");  // pending until the key closes
  Put("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=\"changed\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Theirs]\n\"t\"=\"x\"\n");
  reg.CloseKey();
  EXPECT_EQ(Text(),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Mine]\n\"a\"=\"changed\"\n\"b\"=\"2\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Theirs]\n\"t\"=\"x\"\n\n");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Theirs", false));  // the change on disk is seen
  EXPECT_EQ(reg.ReadString("t"), "x");
  EXPECT_FALSE(std::filesystem::exists(file_ + ".tmp"));
  EXPECT_TRUE(std::filesystem::exists(file_ + ".lock"));  // the lock is a file of its own
}

TEST_F(RegistryFile, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcs = 3, kCommits = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
      for (int i = 0; i < kCommits; ++i) {
        TRegistry reg;
        if (!reg.OpenKey("\\Software\\P" + std::to_string(p), true)) _exit(1);
        KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
        reg.WriteInteger("v" + std::to_string(i), i);
        KV_FALSE_WARNINGS_END
      }
      _exit(RegistryFlush() ? 0 : 2);
    }
    kids.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryResetForTests();
  TRegistry reg;
  for (int p = 0; p < kProcs; ++p) {
    ASSERT_TRUE(reg.OpenKey("\\Software\\P" + std::to_string(p), false)) << p;
    std::vector<String> names;
    reg.GetValueNames(names);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kCommits)) << p;
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    EXPECT_EQ(reg.ReadInteger("v" + std::to_string(kCommits - 1)), kCommits - 1);
    KV_FALSE_WARNINGS_END
  }
}

TEST(RegistryFileFormat, WritingAndReadingAgainGivesTheSameText) {
  kvreg::RegKey root;
  auto& k = root.Make({"Software", "Veltrix", "Kelvaro2", "1.0.7", "Eq15"});
  std::string rec(200, '\0');
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<char>(i);
  k.SetValue(kvreg::MakeBinaryValue("Long", rec.data(), rec.size()));
  k.SetValue(kvreg::MakeDwordValue("D", 0xDEADBEEF));
  k.SetValue(kvreg::RegValue{"Exp", kvreg::kRegExpandSz, "%HOME%"});
  k.SetValue(kvreg::RegValue{"Raw", 0x1234, "\x01\x02"});
  k.SetValue(kvreg::MakeStringValue("S", "x]\"[y"));
  root.Make({"k]ey with ] and spaces "});
  root.SetValue(kvreg::MakeStringValue("", "at the root"));
  const std::string text = kvreg::FormatRegFile(root);
  kvreg::RegKey back;
  std::string error;
  ASSERT_TRUE(kvreg::ParseRegFile(text, back, &error)) << error;
  EXPECT_EQ(kvreg::FormatRegFile(back), text);
  EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER]\n@=\"at the root\"\n", 0), 0u);
}

}  // namespace
