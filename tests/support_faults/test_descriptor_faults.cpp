// The descriptor limit of kv_fd_faults: every way the process opens a file or folder, or
// duplicates a descriptor, takes from it, every close gives back (the C library's own closes
// too), a refusal is EMFILE and creates nothing, other files are had as usual, and the
// sanitizers keep the descriptors they take for themselves inside the limit.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "DescriptorFaults.h"
#include "TestEnv.h"

namespace {

std::ptrdiff_t EntriesIn(const std::string& Dir) {
  return std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator());
}

// An open of a new file in Dir: 0 when it was had (and closed again), else its errno.
int OpenErrorIn(const std::string& Dir) {
  const int fd = ::open((Dir + "/probe").c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink((Dir + "/probe").c_str());
  return 0;
}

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

// A unique file made from a template in the path's folder; mkstemps' forms keep a suffix.
template <typename Make>
Opened ByTemplate(const std::string& Path, const char* Suffix, Make&& MakeFrom) {
  std::string name = Path + "XXXXXX" + Suffix;
  return ByDescriptor(MakeFrom(name.data(), static_cast<int>(std::strlen(Suffix))));
}

// The stream reopened on the path is first had on a file outside any limit.
Opened ByReopen(const std::string& Path, FILE* (*Reopen)(const char*, const char*, FILE*)) {
  FILE* elsewhere = std::fopen("/dev/null", "r");
  return ByStream(Reopen(Path.c_str(), "w+", elsewhere));
}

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
    {"freopen", [](const std::string& p) { return ByReopen(p, std::freopen); }},
    {"freopen64", [](const std::string& p) { return ByReopen(p, ::freopen64); }},
    {"mkstemp",
     [](const std::string& p) { return ByTemplate(p, "", [](char* t, int) { return ::mkstemp(t); }); }},
    {"mkstemp64",
     [](const std::string& p) { return ByTemplate(p, "", [](char* t, int) { return ::mkstemp64(t); }); }},
    {"mkostemp",
     [](const std::string& p) {
       return ByTemplate(p, "", [](char* t, int) { return ::mkostemp(t, O_CLOEXEC); });
     }},
    {"mkostemp64",
     [](const std::string& p) {
       return ByTemplate(p, "", [](char* t, int) { return ::mkostemp64(t, O_CLOEXEC); });
     }},
    {"mkstemps", [](const std::string& p) { return ByTemplate(p, ".tmp", ::mkstemps); }},
    {"mkstemps64", [](const std::string& p) { return ByTemplate(p, ".tmp", ::mkstemps64); }},
    {"mkostemps",
     [](const std::string& p) {
       return ByTemplate(p, ".tmp", [](char* t, int s) { return ::mkostemps(t, s, O_CLOEXEC); });
     }},
    {"mkostemps64",
     [](const std::string& p) {
       return ByTemplate(p, ".tmp", [](char* t, int s) { return ::mkostemps64(t, s, O_CLOEXEC); });
     }},
};

class DescriptorLimit : public ::testing::TestWithParam<Entry> {};

// One descriptor left to the folder's files: the first open takes it, the next is refused as
// by a full table and leaves no file, a file elsewhere opens all the same, and the close gives
// the descriptor back.
TEST_P(DescriptorLimit, TakesOneAndGivesItBackOnClose) {
  const Entry& e = GetParam();
  const std::string dir = KvMakeTempSubdir(std::string("fdlimit-") + e.name);
  const std::string other = KvMakeTempSubdir(std::string("fdfree-") + e.name);
  {
    KvDescriptorLimitScope limit(dir, 1);
    Opened first = e.open(dir + "/first");
    ASSERT_GE(first.fd, 0) << std::strerror(first.err);
    Opened refused = e.open(dir + "/refused");
    EXPECT_EQ(refused.fd, -1);
    EXPECT_EQ(refused.err, EMFILE);
    EXPECT_EQ(KvRefusedOpenCount(), 1);
    Opened elsewhere = e.open(other + "/free");
    EXPECT_GE(elsewhere.fd, 0) << std::strerror(elsewhere.err);
    elsewhere.Close();
    first.Close();
    Opened second = e.open(dir + "/second");
    EXPECT_GE(second.fd, 0) << std::strerror(second.err);
    second.Close();
  }
  // The refused open made nothing (a template's file has a name of its own): the folder holds
  // the first and the second file.
  EXPECT_EQ(EntriesIn(dir), 2);
}

INSTANTIATE_TEST_SUITE_P(Entries, DescriptorLimit, ::testing::ValuesIn(kEntries),
                         [](const auto& Info) { return std::string(Info.param.name); });

// A folder in the limited path open for reading takes a descriptor too: with none left it is
// refused as by a full table.
TEST(DescriptorLimitScope, RefusesAFolderPastTheLimit) {
  const std::string dir = KvMakeTempSubdir("fdlimit-folder");
  KvDescriptorLimitScope limit(dir, 0);
  errno = 0;
  EXPECT_EQ(::opendir(dir.c_str()), nullptr);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(KvRefusedOpenCount(), 1);
}

// A refused reopen closes the stream, as a reopen that fails does, so its old descriptor is not
// left open with no stream to close it.
TEST(DescriptorLimitScope, ARefusedReopenClosesTheStream) {
  const std::string dir = KvMakeTempSubdir("fdlimit-reopen");
  KvDescriptorLimitScope limit(dir, 0);
  FILE* elsewhere = std::fopen("/dev/null", "r");
  ASSERT_NE(elsewhere, nullptr) << std::strerror(errno);
  const int fd = ::fileno(elsewhere);
  errno = 0;
  EXPECT_EQ(std::freopen((dir + "/file").c_str(), "w+", elsewhere), nullptr);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// What holds one of the folder's descriptors; what is still open at the end is closed then.
struct Holder {
  int fd = -1;
  FILE* file = nullptr;
  DIR* dir = nullptr;
  void Close() {
    if (file != nullptr) std::fclose(file);
    if (dir != nullptr) ::closedir(dir);
    if (fd >= 0) ::close(fd);
  }
};

int OpenHeld(const std::string& Dir) { return ::open((Dir + "/held").c_str(), O_RDWR | O_CREAT, 0600); }

// One way of taking a descriptor of the folder's files and of having the C library close it
// without a call to close.
struct LibraryClose {
  const char* name;
  Holder (*take)(const std::string& Dir);
  void (*release)(Holder& H, const std::string& Elsewhere);
};
void PrintTo(const LibraryClose& C, std::ostream* Os) { *Os << C.name; }

// dup2 and dup3 leave the number open, on another file.
template <typename DupOnto>
void DupOver(int Fd, DupOnto&& Dup) {
  const int other = ::open("/dev/null", O_RDONLY);
  EXPECT_EQ(Dup(other, Fd), Fd) << std::strerror(errno);
  ::close(other);
}

const LibraryClose kLibraryCloses[] = {
    {"closedir_of_opendir",
     [](const std::string& d) {
       return Holder{-1, nullptr, ::opendir(d.c_str())};
     },
     [](Holder& h, const std::string&) { ::closedir(std::exchange(h.dir, nullptr)); }},
    {"closedir_of_fdopendir",
     [](const std::string& d) {
       const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY);
       return Holder{-1, nullptr, fd >= 0 ? ::fdopendir(fd) : nullptr};
     },
     [](Holder& h, const std::string&) { ::closedir(std::exchange(h.dir, nullptr)); }},
    {"fclose_of_fdopen",
     [](const std::string& d) {
       const int fd = OpenHeld(d);
       return Holder{-1, fd >= 0 ? ::fdopen(fd, "w+") : nullptr};
     },
     [](Holder& h, const std::string&) { std::fclose(std::exchange(h.file, nullptr)); }},
    {"freopen_elsewhere",
     [](const std::string& d) {
       return Holder{-1, std::fopen((d + "/held").c_str(), "w+")};
     },
     [](Holder& h, const std::string& e) { h.file = std::freopen((e + "/reopened").c_str(), "w+", h.file); }},
    {"dup2_over_it", [](const std::string& d) { return Holder{OpenHeld(d)}; },
     [](Holder& h, const std::string&) { DupOver(h.fd, [](int o, int f) { return ::dup2(o, f); }); }},
    {"dup3_over_it", [](const std::string& d) { return Holder{OpenHeld(d)}; },
     [](Holder& h, const std::string&) {
       DupOver(h.fd, [](int o, int f) { return ::dup3(o, f, O_CLOEXEC); });
     }},
    {"close_range", [](const std::string& d) { return Holder{OpenHeld(d)}; },
     [](Holder& h, const std::string&) {
       const auto fd = static_cast<unsigned>(std::exchange(h.fd, -1));
       EXPECT_EQ(::close_range(fd, fd, 0), 0) << std::strerror(errno);
     }},
};

class LibraryCloseOfAHeldDescriptor : public ::testing::TestWithParam<LibraryClose> {};

// The folder's only descriptor is held (an open of its files is refused); once the C library
// has closed it, the next open of its files is had.
TEST_P(LibraryCloseOfAHeldDescriptor, GivesItBack) {
  const LibraryClose& c = GetParam();
  const std::string dir = KvMakeTempSubdir(std::string("fdheld-") + c.name);
  const std::string other = KvMakeTempSubdir(std::string("fdelsewhere-") + c.name);
  KvDescriptorLimitScope limit(dir, 1);
  Holder h = c.take(dir);
  ASSERT_TRUE(h.fd >= 0 || h.file != nullptr || h.dir != nullptr) << std::strerror(errno);
  EXPECT_EQ(OpenErrorIn(dir), EMFILE);
  c.release(h, other);
  EXPECT_EQ(OpenErrorIn(dir), 0);
  h.Close();
}

INSTANTIATE_TEST_SUITE_P(Closes, LibraryCloseOfAHeldDescriptor, ::testing::ValuesIn(kLibraryCloses),
                         [](const auto& Info) { return std::string(Info.param.name); });

// closefrom closes every descriptor from a number on, so it runs in a child of its own.
TEST(DescriptorLimitScope, ClosefromGivesBackWhatItCloses) {
  const std::string dir = KvMakeTempSubdir("fdlimit-closefrom");
  KvDescriptorLimitScope limit(dir, 1);
  const int fd = OpenHeld(dir);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    ::closefrom(fd);
    ::_exit(OpenErrorIn(dir));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));
  ::close(fd);
}

// A duplicate of a held descriptor, onto a number of its own: -1 with errno when refused.
struct Duplicate {
  const char* name;
  int (*dup)(int Fd);
};
void PrintTo(const Duplicate& D, std::ostream* Os) { *Os << D.name; }

// dup2 and dup3 onto a number open on another file.
template <typename Onto>
int DupOntoAnother(Onto&& DupOnto) {
  const int target = ::open("/dev/null", O_RDONLY);
  const int fd = DupOnto(target);
  const int err = errno;
  if (fd < 0) ::close(target);
  errno = err;
  return fd;
}

const Duplicate kDuplicates[] = {
    {"dup", [](int fd) { return ::dup(fd); }},
    {"dup2", [](int fd) { return DupOntoAnother([fd](int t) { return ::dup2(fd, t); }); }},
    {"dup3", [](int fd) { return DupOntoAnother([fd](int t) { return ::dup3(fd, t, O_CLOEXEC); }); }},
    {"fcntl_F_DUPFD", [](int fd) { return ::fcntl(fd, F_DUPFD, 0); }},
    {"fcntl_F_DUPFD_CLOEXEC", [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }},
    {"fcntl64_F_DUPFD", [](int fd) { return ::fcntl64(fd, F_DUPFD, 0); }},
};

class DuplicateOfAHeldDescriptor : public ::testing::TestWithParam<Duplicate> {};

// The kernel's table holds a duplicate as one more descriptor: of two left, the duplicate takes
// the second, a further duplicate or open is refused, and closing the duplicate gives it back.
TEST_P(DuplicateOfAHeldDescriptor, TakesOneOfThoseLeft) {
  const Duplicate& d = GetParam();
  const std::string dir = KvMakeTempSubdir(std::string("fddup-") + d.name);
  KvDescriptorLimitScope limit(dir, 2);
  const int fd = OpenHeld(dir);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const int copy = d.dup(fd);
  ASSERT_GE(copy, 0) << std::strerror(errno);
  EXPECT_EQ(OpenErrorIn(dir), EMFILE);
  errno = 0;
  EXPECT_EQ(d.dup(fd), -1);
  EXPECT_EQ(errno, EMFILE);
  ::close(copy);
  EXPECT_EQ(OpenErrorIn(dir), 0);
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Duplicates, DuplicateOfAHeldDescriptor, ::testing::ValuesIn(kDuplicates),
                         [](const auto& Info) { return std::string(Info.param.name); });

// dup2 over a held descriptor only takes its place: with none left it is had all the same, and
// the number stays held until it is closed.
TEST(DescriptorLimitScope, ADuplicateOverAHeldDescriptorTakesItsPlace) {
  const std::string dir = KvMakeTempSubdir("fdlimit-dup-over");
  KvDescriptorLimitScope limit(dir, 2);
  const int fd = OpenHeld(dir);
  const int over = ::open((dir + "/over").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_GE(over, 0) << std::strerror(errno);
  EXPECT_EQ(::dup2(fd, over), over) << std::strerror(errno);
  EXPECT_EQ(OpenErrorIn(dir), EMFILE);
  ::close(over);
  EXPECT_EQ(OpenErrorIn(dir), 0);
  ::close(fd);
}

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
