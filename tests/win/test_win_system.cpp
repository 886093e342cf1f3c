// Global memory, memory and disk status, module loading and the shell's "Open".
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Classes.h"
#include "StreamBlocks.h"
#include "SystemMemory.h"
#include "TestEnv.h"
#include "Thread.h"
#include "WinApi.h"

namespace {

// Scans /proc/meminfo for a line such as "MemTotal: 2048 kB" and returns the figure times 1024
// (2097152 here); returns 0 when the key is absent or the file is unreadable.
UInt64 SysMeminfoBytes(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string k;
    UInt64 kib = 0;
    if (ls >> k >> kib && k == key + ":") return kib * 1024;
  }
  return 0;
}

// Caps a figure the way the 32-bit MEMORYSTATUS fields report it: 6 GiB becomes 0xFFFFFFFF, while
// 1 GiB passes through unchanged.
DWORD SysCapped(UInt64 v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// Returns the whole file as text, or an empty string when it cannot be opened.
std::string SysReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Polls every 10 ms for up to 20 seconds and returns true as soon as the file exists with a
// non-zero size; a non-empty file may still be growing, so callers that need every line read it
// again.
bool SysWaitForFile(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat st;
  while (std::chrono::steady_clock::now() < deadline) {
    // The probe writes and closes its file; a non-empty file is complete once it ends with
    // a newline after the last argument (tests pass the expected line count).
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Splits text into lines without their newline characters; a last line with no trailing newline is
// still included.
std::vector<std::string> SysLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

TEST(WinMemory, GlobalBlocksAreZeroedOnRequestAndKeepTheirSize) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 0xAB, 4096);
  EXPECT_EQ(GlobalSize(h), 4096u);
  // The locked pointer is aligned for any fundamental type.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
  // Returns false once the lock count is back to zero, which is how GlobalUnlock reports the last
  // unlock.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalLock(h), p) << "the block does not move";
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A zero-byte block still gets a handle that can be freed.
  HGLOBAL empty = GlobalAlloc(GHND, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(GlobalFree(empty), nullptr);
  // An impossible size returns null with ERROR_NOT_ENOUGH_MEMORY rather than throwing.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX - 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(WinMemory, StatusFiguresAreTheRealOnesCappedTo32Bits) {
  KvMemoryFigures f{};
  ASSERT_TRUE(KvReadMemoryFigures(f));
  const UInt64 total = SysMeminfoBytes("MemTotal");
  const UInt64 swap = SysMeminfoBytes("SwapTotal");
  ASSERT_GT(total, 0u);
  EXPECT_EQ(f.TotalPhys, total) << "the uncapped figure is 64-bit";
  // The page-file total is physical memory plus swap.
  EXPECT_EQ(f.TotalPageFile, total + swap);
  EXPECT_LE(f.AvailPhys, f.TotalPhys);

  const UInt64 availBefore = SysMeminfoBytes("MemAvailable");
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  const UInt64 availAfter = SysMeminfoBytes("MemAvailable");
  EXPECT_EQ(ms.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_EQ(ms.dwTotalPhys, SysCapped(total));
  EXPECT_EQ(ms.dwTotalPageFile, SysCapped(total + swap));
  // Free memory moves while we look; it must lie between two readings, capped.
  EXPECT_GE(ms.dwAvailPhys, SysCapped(std::min(availBefore, availAfter)) - (64u << 20));
  EXPECT_LE(ms.dwAvailPhys, SysCapped(std::max(availBefore, availAfter) + (64u << 20)));
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  EXPECT_EQ(ms.dwTotalVirtual, SysCapped(f.TotalVirtual));
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
  static_assert(sizeof(ms.dwTotalPhys) == 4, "a 32-bit program's figures");
}

// Freed stream blocks kept for reuse are the process's to give up at once: available memory
// to every rule, in the physical and the page-file figures. Figures a test sets are all there
// is until a large stream is freed again.
TEST(WinMemory, KeptStreamBlocksCountAsAvailable) {
  constexpr UInt64 kMiB = 1 << 20;
  // Total and available are both set to 64 GiB, so the stream pool never sees memory as short and
  // keeps freed blocks.
  SetSystemMemoryForTests([](TSystemMemory& m) {  // never short, so freed blocks are kept
    m.Total = m.Available = UInt64{64} << 30;
    return true;
  });
  // An idle delay of one hour keeps the pool's timer from giving the blocks up during the test.
  SetKeptStreamIdleDelay(3600 * 1000);
  auto freeLargeStream = [] {
    // The 32 MiB stream is freed when the lambda returns, and its block goes into the kept pool.
    TMemoryStream m;
    m.SetSize(32 << 20);
  };
  freeLargeStream();
  ASSERT_GE(KeptStreamBytes(), 32 * kMiB);
  KvSetMemoryFiguresForTests([](KvMemoryFigures& f) {
    // In order: physical total 1024 MiB, physical available 100 MiB, page-file total 2048 MiB,
    // page-file available 300 MiB, and the last two figures at 1 TiB.
    f = KvMemoryFigures{1024 * kMiB, 100 * kMiB, 2048 * kMiB, 300 * kMiB, 1ull << 40, 1ull << 40};
    return true;
  });
  // Installing figures emptied the pool, so the next dwAvailPhys is exactly the 100 MiB that was
  // set.
  EXPECT_EQ(KeptStreamBytes(), 0u);
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  EXPECT_EQ(ms.dwAvailPhys, 100 * kMiB);
  freeLargeStream();
  const UInt64 kept = KeptStreamBytes();
  ASSERT_GE(kept, 32 * kMiB);
  GlobalMemoryStatus(&ms);
  EXPECT_EQ(ms.dwAvailPhys, 100 * kMiB + kept);
  EXPECT_EQ(ms.dwAvailPageFile, 300 * kMiB + kept);
  // The kept bytes count as free in the load: with exactly 32 MiB kept, (1024 - 100 - 32) × 100 /
  // 1024 = 87 after integer division.
  EXPECT_EQ(ms.dwMemoryLoad, (1024 * kMiB - 100 * kMiB - kept) * 100 / (1024 * kMiB));
  KvMemoryFigures f{};
  ASSERT_TRUE(KvReadMemoryFigures(f));
  EXPECT_EQ(f.AvailPhys, 100 * kMiB + kept);
  // Restores the hooks and puts the idle delay back to 3000 ms, so later tests see real figures.
  KvSetMemoryFiguresForTests(nullptr);
  SetKeptStreamIdleDelay(3000);
  SetSystemMemoryForTests(nullptr);
}

TEST(WinDisk, FreeAndSizeAreTheFolders64BitFigures) {
  const std::string dir = KvMakeTempSubdir("disk");
  struct statvfs sv;
  ASSERT_EQ(statvfs(dir.c_str(), &sv), 0);
  // Block counts are in f_frsize units; when that field is zero, f_bsize is used instead.
  const UInt64 unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  ULARGE_INTEGER avail = 0, total = 0, totalFree = 0;
  // The folder, the folder with a trailing slash, and a file in it that does not exist yet must
  // all give the same filesystem's figures.
  for (const std::string& path : {dir, dir + "/", dir + "/not-yet-written.wav"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(GetDiskFreeSpaceEx(path.c_str(), &avail, &total, &totalFree));
    EXPECT_EQ(total, static_cast<UInt64>(sv.f_blocks) * unit);
    EXPECT_LE(avail, totalFree);
    EXPECT_EQ(DiskSizeOf(path), static_cast<Int64>(total));
    EXPECT_GE(DiskFreeOf(path), 0);
  }
  // The figures are not truncated to 32 bits (most test machines' disks are larger).
  if (static_cast<UInt64>(sv.f_blocks) * unit > 0xFFFFFFFFull) {
    EXPECT_GT(total, 0xFFFFFFFFull);
  }
  EXPECT_FALSE(GetDiskFreeSpaceEx((dir + "/no/such/folder/x.wav").c_str(), &avail, &total, &totalFree));
  // The Int64 wrappers return -1 where the call fails, for a missing folder and for an empty path.
  EXPECT_EQ(DiskFreeOf(dir + "/no/such/folder/x.wav"), -1);
  EXPECT_EQ(DiskSizeOf(""), -1);
}

// The folder holding the test module comes from a build-time definition.
const std::string kModuleDir = KV_WIN_TEST_MODULE_DIR;

TEST(WinModules, DllNameLoadsTheSharedObjectByFullPath) {
  const std::string dll = kModuleDir + "/WinTestMod.dll";
  EXPECT_TRUE(ModuleFileExists(dll));
  // A .dll name maps to the .so with the same base name in the same folder.
  EXPECT_EQ(ModuleFileOf(dll), kModuleDir + "/WinTestMod.so");
  EXPECT_FALSE(ModuleFileExists(kModuleDir + "/Absent.dll"));
  HMODULE m = LoadLibrary(dll.c_str());
  ASSERT_NE(m, nullptr);
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, "WinTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(m, "WinTestCount"));
  ASSERT_NE(count, nullptr);
  const int before = count();
  EXPECT_TRUE(FreeLibrary(m));
  // Each load gets one release, so a second FreeLibrary on the same handle fails.
  EXPECT_FALSE(FreeLibrary(m));
  // Still mapped after the last release, state included (a late call cannot crash).
  EXPECT_EQ(count(), before + 1);
  HMODULE again = LoadLibrary((kModuleDir + "/WinTestMod.so").c_str());
  ASSERT_NE(again, nullptr);
  // Loading again by the .so name finds the same mapped module, so the counter continues at before
  // + 2.
  EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(again, "WinTestCount"))(), before + 2);
  EXPECT_TRUE(FreeLibrary(again));
}

TEST(WinModules, NamesThatAreNeitherBuiltInNorFullPathsFail) {
  // Bare names, a system library's own name, an empty name and a missing full path all fail with
  // ERROR_MOD_NOT_FOUND.
  const char* names[] = {"WinTestMod.dll", "WinTestMod.so", "libc.so.6", "", "/no/such/dir/X.dll"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

// Export of the registered built-in module; its distinct return value shows that the right
// function was reached.
int SysBuiltinEntry() { return 63; }

TEST(WinModules, BuiltInModulesAreFoundIgnoringCaseUntilRemoved) {
  // Registers one export; both loading and unregistering below match the module name without
  // regard to case.
  RegisterBuiltinModule("DSound.dll", {{"DirectSoundCreate8", reinterpret_cast<void*>(&SysBuiltinEntry)}});
  HMODULE m = LoadLibrary("dsound.DLL");
  ASSERT_NE(m, nullptr);
  auto fn = reinterpret_cast<int (*)()>(GetProcAddress(m, "DirectSoundCreate8"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 63);
  // A name the registration did not list gives null.
  EXPECT_EQ(GetProcAddress(m, "DirectSoundEnumerateA"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(UnregisterBuiltinModule("DSOUND.dll"));
  EXPECT_FALSE(UnregisterBuiltinModule("DSound.dll"));
  EXPECT_EQ(LoadLibrary("DSound.dll"), nullptr) << "the test hook makes the module absent";
}

class WinShellTest : public ::testing::Test {
 protected:
  // Clears the recorder so that later tests really start their programs.
  void TearDown() override { SetShellExecuteRecorder(nullptr); }
};

TEST_F(WinShellTest, ProgramStartsDirectlyInItsWorkingFolderWithLiteralArguments) {
  const std::string work = KvMakeTempSubdir("shell");
  // Arguments a shell would expand stay plain text.
  const std::string params = "probe.txt \"two words\" $(touch${IFS}pwned) ;x";
  // Following ShellExecute's convention, a result above 32 means success and a smaller one is an
  // error code.
  INT_PTR r = ShellExecute(nullptr, "Open", KV_WIN_SPAWN_PROBE, params.c_str(), work.c_str(), SW_SHOWNORMAL);
  ASSERT_GT(r, 32);
  ASSERT_TRUE(SysWaitForFile(work + "/probe.txt"));
  std::vector<std::string> lines;
  // The file can appear before all of its lines are written, so it is read again until it has four
  // lines or 20 seconds have passed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    lines = SysLines(SysReadFile(work + "/probe.txt"));
  } while (lines.size() < 4 && std::chrono::steady_clock::now() < deadline);
  // The probe's first line is its working folder, and the later lines are the arguments after the
  // output name; "two words" arrives as a single argument, and the $(...) text arrives unexpanded.
  const std::vector<std::string> expected = {work, "two words", "$(touch${IFS}pwned)", ";x"};
  EXPECT_EQ(lines, expected);
  struct stat st;
  // No file named pwned means the $(...) text was never run as a command.
  EXPECT_NE(stat((work + "/pwned").c_str(), &st), 0);
}

TEST_F(WinShellTest, BareProgramNameIsFoundInTheGivenFolder) {
  const std::string probe = KV_WIN_SPAWN_PROBE;
  const std::string folder = probe.substr(0, probe.rfind('/'));
  const std::string name = probe.substr(probe.rfind('/') + 1);
  const std::string out = KvMakeTempSubdir("bare") + "/out.txt";
  // Only the bare file name is given, with the probe's own folder as the directory, and the output
  // path is absolute.
  ASSERT_GT(ShellExecute(nullptr, "Open", name.c_str(), out.c_str(), folder.c_str(), SW_SHOWNORMAL), 32);
  ASSERT_TRUE(SysWaitForFile(out));
}

TEST_F(WinShellTest, FailuresAreReportedAsSmallResults) {
  const std::string work = KvMakeTempSubdir("shellfail");
  // A missing program gives SE_ERR_FNF, a missing working folder SE_ERR_PNF, an empty name
  // SE_ERR_FNF, and a verb other than Open SE_ERR_NOASSOC.
  EXPECT_EQ(ShellExecute(nullptr, "Open", "no-such-program-here", "", work.c_str(), SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecute(nullptr, "Open", KV_WIN_SPAWN_PROBE, "", (work + "/missing").c_str(), SW_SHOWNORMAL),
            SE_ERR_PNF);
  EXPECT_EQ(ShellExecute(nullptr, "Open", "", "", nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecute(nullptr, "print", KV_WIN_SPAWN_PROBE, "", work.c_str(), SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

TEST_F(WinShellTest, RecorderTakesTheRequestInsteadOfRunningIt) {
  std::vector<KvShellRequest> seen;
  SetShellExecuteRecorder([&](const KvShellRequest& r) { seen.push_back(r); });
  const std::string work = KvMakeTempSubdir("rec");
  INT_PTR r = ShellExecute(nullptr, "Open", KV_WIN_SPAWN_PROBE, "recorded.txt", work.c_str(), SW_SHOWNORMAL);
  EXPECT_GT(r, 32);
  // A URL with null parameters and a null directory is also taken by the recorder and reported as
  // a success.
  EXPECT_GT(ShellExecute(nullptr, "Open", "https://example.org/", nullptr, nullptr, SW_SHOWNORMAL), 32);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Operation, "Open");
  EXPECT_EQ(seen[0].File, KV_WIN_SPAWN_PROBE);
  EXPECT_EQ(seen[0].Parameters, "recorded.txt");
  EXPECT_EQ(seen[0].Directory, work);
  EXPECT_EQ(seen[0].ShowCmd, SW_SHOWNORMAL);
  EXPECT_EQ(seen[1].File, "https://example.org/");
  // Waits a little before checking that no file exists, to show that the recorder replaced the
  // launch.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct stat st;
  EXPECT_NE(stat((work + "/recorded.txt").c_str(), &st), 0) << "nothing was started";
}

// Children of this process that ended and were never waited for.
std::vector<std::string> SysZombieChildren() {
  // Reads each /proc/<pid>/stat; entries without such a file give empty text and are skipped.
  std::vector<std::string> zombies;
  DIR* proc = ::opendir("/proc");
  // Returns a one-element list when /proc cannot be opened, so a caller's emptiness check fails.
  if (proc == nullptr) return {"/proc unreadable"};
  while (const dirent* e = ::readdir(proc)) {
    const std::string stat = SysReadFile(std::string("/proc/") + e->d_name + "/stat");
    // The command name is in parentheses and may itself hold blanks or ')', so the state and the
    // parent pid are read after the last ')'.
    const std::size_t end = stat.rfind(')');  // the name may hold blanks
    if (end == std::string::npos) continue;
    std::istringstream rest(stat.substr(end + 1));
    char state = 0;
    long ppid = 0;
    if (rest >> state >> ppid && ppid == ::getpid() && state == 'Z') zombies.push_back(e->d_name);
  }
  ::closedir(proc);
  return zombies;
}

TEST_F(WinShellTest, ProgramsStartWithTheSignalsThisProcessIgnoresAtTheirDefaults) {
  // Ignored here so that a write past the file-size limit or to a closed pipe fails instead of
  // ending the program.
  struct Ignored {
    int Signal;
    const char* Name;
    void (*Was)(int);
  };
  Ignored signals[] = {{SIGXFSZ, "SIGXFSZ", nullptr}, {SIGPIPE, "SIGPIPE", nullptr}};
  // Saves the earlier handlers and ignores both signals only around ShellExecute, restoring them
  // right after it.
  for (Ignored& s : signals) s.Was = std::signal(s.Signal, SIG_IGN);
  const std::string work = KvMakeTempSubdir("sigdef");
  const INT_PTR started = ShellExecute(nullptr, "Open", "/bin/sh",
                                       "-c \"grep SigIgn /proc/self/status > ignored.tmp && "
                                       "mv ignored.tmp ignored.txt\"",
                                       work.c_str(), SW_SHOWNORMAL);
  for (const Ignored& s : signals) std::signal(s.Signal, s.Was);
  ASSERT_GT(started, 32);
  ASSERT_TRUE(SysWaitForFile(work + "/ignored.txt"));
  std::istringstream line(SysReadFile(work + "/ignored.txt"));
  std::string key;
  unsigned long long ignored = 0;
  // Reads the hex mask of the SigIgn line, in which signal n is bit n - 1; for example, SIGPIPE
  // (13) is bit 12, 0x1000.
  ASSERT_TRUE(line >> key >> std::hex >> ignored);
  for (const Ignored& s : signals)
    EXPECT_EQ(ignored & (1ull << (s.Signal - 1)), 0u) << s.Name << " is ignored in the program started";
}

TEST_F(WinShellTest, AProgramIsStartedOnlyWithAThreadToReapIt) {
  const std::string work = KvMakeTempSubdir("reap");
  struct stat st;
  // With thread starts made to fail through the test hook, ShellExecute reports SE_ERR_OOM; the
  // call with (0, 0) comes before a start that succeeds.
  FailTeamThreadStartsForTests(0, 1);
  EXPECT_EQ(ShellExecute(nullptr, "Open", KV_WIN_SPAWN_PROBE, "unreaped.txt", work.c_str(), SW_SHOWNORMAL),
            SE_ERR_OOM);
  FailTeamThreadStartsForTests(0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // After 300 ms no output file exists, so the program was never started.
  EXPECT_NE(stat((work + "/unreaped.txt").c_str(), &st), 0) << "started with no thread to reap it";
  // With its thread the program runs and is reaped once it ends.
  ASSERT_GT(ShellExecute(nullptr, "Open", KV_WIN_SPAWN_PROBE, "reaped.txt", work.c_str(), SW_SHOWNORMAL), 32);
  ASSERT_TRUE(SysWaitForFile(work + "/reaped.txt"));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls for up to 20 seconds, because a child that ended is listed as a zombie until its thread
  // reaps it.
  while (!SysZombieChildren().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(SysZombieChildren(), std::vector<std::string>{});
}

}  // namespace
