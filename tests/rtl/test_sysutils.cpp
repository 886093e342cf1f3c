/*
 * Tests the string, integer-text, file-name, file-system and time helpers against fixed
 * expectations, with most weight on their edges. These include one-based string indexes that clamp
 * or do nothing when out of range, strict integer parsing with hex forms, Linux path rules, and
 * file deletion whose final release of a large file may happen on another thread. Tests that touch
 * the disk work in a fresh folder from KvMakeTempSubdir, and one test changes the working folder
 * and then restores it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "SysUtils.h"
#include "TestEnv.h"
#include "Thread.h"

namespace {

TEST(StringHelpers, OneBasedIndexes) {
  // Copy takes three characters from position 2, starting at 'e'. A count past the end stops
  // there; a start past the end or a negative count gives empty. Pos returns 0 for no match or an
  // empty needle.
  EXPECT_EQ(Copy("Hello", 2, 3), "ell");
  EXPECT_EQ(Copy("Hello", 0, 2), "He");  // an index below 1 counts from 1
  EXPECT_EQ(Copy("Hello", 4, 100), "lo");
  EXPECT_EQ(Copy("Hello", 6, 1), "");
  EXPECT_EQ(Copy("Hello", 2, -1), "");
  EXPECT_EQ(Pos("l", "Hello"), 3);
  EXPECT_EQ(Pos("lo", "Hello"), 4);
  EXPECT_EQ(Pos("z", "Hello"), 0);
  EXPECT_EQ(Pos("", "Hello"), 0);
  EXPECT_EQ(Length("abc"), 3);

  String s = "Hello";
  // Inserting at 3 puts XX before the third character: He + XX + llo. An index past the end
  // appends, and one below 1 prepends.
  Insert("XX", s, 3);
  EXPECT_EQ(s, "HeXXllo");
  Insert("!", s, 99);
  EXPECT_EQ(s, "HeXXllo!");
  Insert("<", s, 0);
  EXPECT_EQ(s, "<HeXXllo!");

  s = "Hello";
  // Removes two characters from position 2 ("el"). Unlike Copy, Delete does not treat position 0
  // as 1, and a start past the end removes nothing.
  Delete(s, 2, 2);
  EXPECT_EQ(s, "Hlo");
  Delete(s, 0, 2);  // out of range: nothing
  EXPECT_EQ(s, "Hlo");
  Delete(s, 3, 10);
  EXPECT_EQ(s, "Hl");
  Delete(s, 5, 1);
  EXPECT_EQ(s, "Hl");
}

TEST(StringHelpers, TrimCaseAndCompare) {
  // Spaces, tabs and line breaks are all trimmed.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("abc\xC3\xA9"), "ABC\xC3\xA9");                      // ASCII only
  EXPECT_EQ(AnsiUpperCase("abc\xC3\xA9\xC3\xB7"), "ABC\xC3\x89\xC3\xB7");  // division sign stays
  EXPECT_EQ(AnsiLowerCase("\xC3\x89Z"), "\xC3\xA9z");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  EXPECT_TRUE(SameText("Track.WAV", "track.wav"));
  EXPECT_FALSE(SameText("a", "b"));
  // Only the sign of a comparison is checked. CompareText ignores case; CompareStr does not.
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareStr("b", "a"), 0);
  EXPECT_EQ(CompareText("X", "x"), 0);
  EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
  // The one-based position of the last character found from the set: in /a.b/c.wav that is the dot
  // at 7.
  EXPECT_EQ(LastDelimiter("./", "/a.b/c.wav"), 7);
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
  // A flags value of 0 replaces only the first match.
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", 0), "a+b-c");
  EXPECT_EQ(StringReplace("xAx", "a", "b", rfReplaceAll | rfIgnoreCase), "xbx");
}

TEST(IntegerText, IntToStrAndHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntToStr(Int64{9000000000}), "9000000000");
  // Pads with zeros up to the requested digits but never truncates. -1 as a signed value prints 16
  // digits, while the same bits as a Cardinal print eight.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
  EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(static_cast<Cardinal>(0xFFFFFFFFu), 8), "FFFFFFFF");
}

TEST(IntegerText, StrToIntAcceptsTheClassLibrarySyntax) {
  // An optional sign, leading spaces, leading zeros, and hex after $ or 0x are accepted. $FFFFFFFF
  // is read as 32 bits and gives -1, but $1FFFFFFFF, which needs more than 32 bits, fails, as does
  // decimal 2147483648.
  const std::pair<const char*, Integer> good[] = {
      {"123", 123}, {" 12", 12},  {"+7", 7},     {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"$FF", 255}, {"0x1F", 31}, {"-$10", -16}, {"$FFFFFFFF", -1},          {"007", 7},
  };
  for (const auto& g : good) EXPECT_EQ(StrToInt(g.first), g.second) << g.first;
  for (const char* bad :
       {"abc", "", " ", "12 ", "2147483648", "-2147483649", "1.5", "$", "$1FFFFFFFF", "--1", "1e3"}) {
    try {
      StrToInt(bad);
      // Reached only if StrToInt returned instead of throwing.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EConvertError& e) {
      // Every failure must quote the input exactly in this message.
      EXPECT_EQ(e.Message(), String("'") + bad + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(StrToIntDef("x", -3), -3);
  EXPECT_EQ(StrToIntDef("44100", -3), 44100);
  EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
  // One past the largest Int64 must fail rather than wrap.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  Integer v = 5;
  // A failed TryStrToInt leaves the output untouched, so v keeps 5.
  EXPECT_FALSE(TryStrToInt("z", v));
  EXPECT_EQ(v, 5);
}

TEST(FileNames, LinuxPathsAndExtensions) {
  // Only the last path part can hold an extension, and only its last dot counts, as x.tar.gz
  // shows.
  EXPECT_EQ(ExtractFileExt("/music/Song.MP3"), ".MP3");
  EXPECT_EQ(ExtractFileExt("/a.b/file"), "");  // a dot in a folder name is no extension
  EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractFileExt("noext"), "");
  EXPECT_EQ(ExtractFileName("/a/b/c.wav"), "c.wav");
  EXPECT_EQ(ExtractFileName("c.wav"), "c.wav");
  EXPECT_EQ(ExtractFilePath("/a/b/c.wav"), "/a/b/");
  EXPECT_EQ(ExtractFilePath("c.wav"), "");
  EXPECT_EQ(ExtractFileDir("/a/b/c.wav"), "/a/b");
  EXPECT_EQ(ExtractFileDir("/c.wav"), "/");
  EXPECT_EQ(ChangeFileExt("/a/b/song.mp3", ".wav"), "/a/b/song.wav");
  // With no extension, ChangeFileExt appends; with an empty new extension, it removes the old one.
  EXPECT_EQ(ChangeFileExt("/a.b/file", ".wav"), "/a.b/file.wav");
  EXPECT_EQ(ChangeFileExt("x.tar.gz", ""), "x.tar");
  EXPECT_TRUE(SameFileExt("/x/A.WAV", ".wav"));
  EXPECT_FALSE(SameFileExt("/x/A.WAVE", ".wav"));
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  // Dot and dot-dot parts are resolved in the text, and dot-dot at the root stays at the root.
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/.."), "/");
}

TEST(FileSystem, RealFilesAndFolders) {
  const String dir = KvMakeTempSubdir("sysutils");
  const String deep = dir + "/one/two/three";
  EXPECT_FALSE(DirectoryExists(deep));
  // Creates every missing level, with or without a trailing slash, and reports true for a folder
  // that already exists.
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_FALSE(FileExists(deep));       // a folder is not a file

  const String a = deep + "/a.txt";
  const String b = deep + "/b.txt";
  { std::ofstream(a) << "12345"; }
  EXPECT_TRUE(FileExists(a));
  // The size in bytes, or -1 for a missing file.
  EXPECT_EQ(FileSizeOf(a), 5);
  EXPECT_EQ(FileSizeOf(b), -1);
  EXPECT_TRUE(RenameFile(a, b));
  EXPECT_FALSE(FileExists(a));
  { std::ofstream(a) << "x"; }
  EXPECT_FALSE(RenameFile(a, b));  // never replaces an existing file
  EXPECT_EQ(FileSizeOf(b), 5);
  EXPECT_TRUE(DeleteFile(a));
  // A second delete fails, so DeleteFile reports whether it removed a file.
  EXPECT_FALSE(DeleteFile(a));
  // A large file's name goes at once; the descriptor that frees it later is dropped soon.
  { std::ofstream(a, std::ios::binary) << std::string(static_cast<std::size_t>(kFreeLaterBytes), 'x'); }
  EXPECT_TRUE(DeleteFile(a));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(KvWaitUntilNotHeld(a, 5000));
  // With no thread to be had, the descriptor is dropped at once, never kept open for good.
  { std::ofstream(a, std::ios::binary) << std::string(static_cast<std::size_t>(kFreeLaterBytes), 'x'); }
  // Lets no helper thread start until the (0, 0) call restores normal starts. The wait limit of 0
  // then checks the release had already happened when DeleteFile returned.
  FailTeamThreadStartsForTests(0, -1);
  EXPECT_TRUE(DeleteFile(a));
  FailTeamThreadStartsForTests(0, 0);
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(KvWaitUntilNotHeld(a, 0));
  EXPECT_FALSE(DeleteFile(deep));              // folders are not deleted as files
  EXPECT_FALSE(ForceDirectories(b + "/sub"));  // a file stands in the way

  // Restores the working folder afterwards, because ExpandFileName resolves relative names against
  // it and later tests run in the same process.
  const String cwd = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(deep));
  EXPECT_EQ(ExpandFileName("b.txt"), b);
  EXPECT_TRUE(SetCurrentDir(cwd));
  EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
}

TEST(SysTime, TickCountAndDates) {
  const DWORD t0 = GetTickCount();
  Sleep(20);
  // The difference is taken in DWORD, so it stays correct if the counter wraps between the two
  // reads.
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - t0), 20u);
  // The whole part counts days and the fraction is the time of day: .75 is 18 hours, shown as
  // 6:00:00 PM. A fraction of zero prints the date alone.
  EXPECT_EQ(DateTimeToStr(45000.0), "3/15/2023");
  EXPECT_EQ(DateTimeToStr(45000.75), "3/15/2023 6:00:00 PM");
  // 9 h 5 min 7 s as a share of the 86400 seconds in a day. Minutes and seconds get two digits;
  // the hour does not.
  EXPECT_EQ(DateTimeToStr(45000.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0), "3/15/2023 9:05:07 AM");
  const TDateTime now = Now();
  EXPECT_GT(now, 45000.0);

  const String f = KvMakeTempSubdir("age") + "/f.txt";
  TDateTime age = 0;
  // FileAge returns false for a missing file.
  EXPECT_FALSE(FileAge(f, age));
  { std::ofstream(f) << "x"; }
  ASSERT_TRUE(FileAge(f, age));
  EXPECT_NEAR(age, Now(), 60.0 / 86400.0);  // written within the last minute
}

TEST(IntegerText, EveryIntegerTypeKeepsItsValue) {
  // Each integer width goes through IntToStr with its full range: the largest unsigned values
  // print unsigned, and a negative SmallInt keeps its sign.
  EXPECT_EQ(IntToStr(UInt64{18446744073709551615ull}), "18446744073709551615");
  EXPECT_EQ(IntToStr(Cardinal{4294967295u}), "4294967295");
  EXPECT_EQ(IntToStr(Word{65535}), "65535");
  EXPECT_EQ(IntToStr(SmallInt{-5}), "-5");
  EXPECT_EQ(IntToStr(Byte{255}), "255");
}

TEST(FreeAndNil, DeletesAndClears) {
  struct Probe : TObject {
    explicit Probe(bool& d) : Done(d) {}
    ~Probe() override { Done = true; }
    bool& Done;
  };
  bool done = false;
  Probe* p = new Probe(done);
  // Runs the destructor through the pointer and then sets the pointer to nullptr.
  FreeAndNil(p);
  EXPECT_TRUE(done);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
