// The descriptor limit of kv_fd_faults: every way the process opens a file takes from it and
// gives back on close, a refusal is EMFILE and creates nothing, other files are had as usual,
// and the sanitizers keep the descriptors they take for themselves inside the limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "DescriptorFaults.h"
#include "TestEnv.h"

namespace {

bool Exists(const std::string& Path) { return ::access(Path.c_str(), F_OK) == 0; }

// A file opened by one of the entries: its descriptor, or its stream, or the reason it was not.
struct Opened {
  int fd = -1;
  FILE* file = nullptr;
  int err = 0;
  void Close() {
    if (file != nullptr) {
      std::fclose(file);
    } else if (fd >= 0) {
      ::close(fd);
    }
    fd = -1;
    file = nullptr;
  }
};

Opened ByDescriptor(int Fd) { return {Fd, nullptr, Fd < 0 ? errno : 0}; }
Opened ByStream(FILE* F) { return {F != nullptr ? ::fileno(F) : -1, F, F == nullptr ? errno : 0}; }

struct Entry {
  const char* name;
  Opened (*open)(const std::string& Path);  // creates the file
};
void PrintTo(const Entry& E, std::ostream* Os) { *Os << E.name; }

const Entry kEntries[] = {
    {"open", [](const std::string& p) { return ByDescriptor(::open(p.c_str(), O_RDWR | O_CREAT, 0600)); }},
    {"open64",
     [](const std::string& p) { return ByDescriptor(::open64(p.c_str(), O_RDWR | O_CREAT, 0600)); }},
    {"openat",
     [](const std::string& p) {
       return ByDescriptor(::openat(AT_FDCWD, p.c_str(), O_RDWR | O_CREAT, 0600));
     }},
    {"openat64",
     [](const std::string& p) {
       return ByDescriptor(::openat64(AT_FDCWD, p.c_str(), O_RDWR | O_CREAT, 0600));
     }},
    {"creat", [](const std::string& p) { return ByDescriptor(::creat(p.c_str(), 0600)); }},
    {"creat64", [](const std::string& p) { return ByDescriptor(::creat64(p.c_str(), 0600)); }},
    {"fopen", [](const std::string& p) { return ByStream(std::fopen(p.c_str(), "w+")); }},
    {"fopen64", [](const std::string& p) { return ByStream(::fopen64(p.c_str(), "w+")); }},
};

class DescriptorLimit : public ::testing::TestWithParam<Entry> {};

// One descriptor left to the folder's files: the first open takes it, the next is refused as
// by a full table and leaves no file, a file elsewhere opens all the same, and the close gives
// the descriptor back.
TEST_P(DescriptorLimit, TakesOneAndGivesItBackOnClose) {
  const Entry& e = GetParam();
  const std::string dir = KvMakeTempSubdir(std::string("fdlimit-") + e.name);
  const std::string other = KvMakeTempSubdir(std::string("fdfree-") + e.name);
  KvDescriptorLimitScope limit(dir, 1);
  Opened first = e.open(dir + "/first");
  ASSERT_GE(first.fd, 0) << std::strerror(first.err);
  Opened refused = e.open(dir + "/second");
  EXPECT_EQ(refused.fd, -1);
  EXPECT_EQ(refused.err, EMFILE);
  EXPECT_FALSE(Exists(dir + "/second"));
  EXPECT_EQ(KvRefusedOpenCount(), 1);
  Opened elsewhere = e.open(other + "/free");
  EXPECT_GE(elsewhere.fd, 0) << std::strerror(elsewhere.err);
  elsewhere.Close();
  first.Close();
  Opened second = e.open(dir + "/second");
  EXPECT_GE(second.fd, 0) << std::strerror(second.err);
  second.Close();
}

INSTANTIATE_TEST_SUITE_P(Entries, DescriptorLimit, ::testing::ValuesIn(kEntries),
                         [](const auto& Info) { return std::string(Info.param.name); });

// The C++ library's file streams open from inside the library, which finds these entries too;
// once the scope ends, the folder's files open again.
TEST(DescriptorLimitScope, ReachesTheCppLibraryAndEndsWithItsScope) {
  const std::string dir = KvMakeTempSubdir("fdlimit-streams");
  {
    KvDescriptorLimitScope limit(dir, 0);
    std::ofstream out(dir + "/file");
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(KvRefusedOpenCount(), 1);
  }
  std::ofstream out(dir + "/file");
  EXPECT_TRUE(out.is_open());
}

// A polymorphic type first met here: the undefined-behaviour sanitizer checks its first call
// by reading the object through a pipe of its own, which a process out of descriptors cannot
// make (it then reports the object's type as wrong). Nothing else in the process uses it.
struct MetInTheStarvedScope {
  virtual ~MetInTheStarvedScope() = default;
  virtual int Sides() const { return 3; }
};

[[gnu::noinline]] MetInTheStarvedScope* MakeMetInTheStarvedScope() { return new MetInTheStarvedScope; }

// No descriptor left for the folder's files, yet the sanitizer's type check inside the starved
// step has the pipe it needs: a limit on the process's descriptor table would fail it here.
TEST(DescriptorLimitScope, LeavesTheSanitizersTheirDescriptors) {
  const std::string dir = KvMakeTempSubdir("fdlimit-runtime");
  KvDescriptorLimitScope limit(dir, 0);
  errno = 0;
  EXPECT_EQ(::open((dir + "/file").c_str(), O_RDWR | O_CREAT, 0600), -1);
  EXPECT_EQ(errno, EMFILE);
  MetInTheStarvedScope* volatile shape = MakeMetInTheStarvedScope();
  EXPECT_EQ(shape->Sides(), 3);
  delete shape;
}

}  // namespace
