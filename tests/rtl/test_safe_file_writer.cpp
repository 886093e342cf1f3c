// SafeFileWriter: the old file survives every failure, links and modes are kept, refusals
// come before anything is written, and temporaries never stay behind for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FsUserForTests.h"
#include "SafeFileWriter.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Put(const std::string& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".kv2save-", 0) == 0) out.push_back(e.path().string());
  return out;
}

bool Save(const std::string& path, const std::string& text, SafeFileWriter* w = nullptr) {
  SafeFileWriter local;
  SafeFileWriter& out = w ? *w : local;
  return out.Begin(path) && out.Write(text.data(), text.size()) && out.Commit(text.size());
}

mode_t Umask() {
  const mode_t m = umask(022);
  umask(m);
  return m;
}

class SafeWriter : public ::testing::Test {
 protected:
  void SetUp() override { Dir = KvMakeTempSubdir("safewrite"); }
  std::string Dir;
};

TEST_F(SafeWriter, ANewFileGetsTheBytesAndTheUsualMode) {
  const std::string p = Dir + "/new.wav";
  SafeFileWriter w;
  ASSERT_TRUE(w.Begin(p));
  EXPECT_EQ(w.Target(), p);
  ASSERT_TRUE(w.Write("RIFF----WAVE", 12));
  ASSERT_TRUE(w.Write("data", 4));
  ASSERT_TRUE(w.WriteAt("1234", 4, 4));  // a size patched in afterwards
  EXPECT_EQ(w.Written(), 16u);
  ASSERT_TRUE(w.Commit(16)) << w.Error();
  EXPECT_EQ(ReadAll(p), "RIFF1234WAVEdata");
  struct stat st {};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~Umask());
  EXPECT_TRUE(Temporaries(Dir).empty());
}

TEST_F(SafeWriter, AReplacedFileKeepsItsModeOwnerAndGroup) {
  const std::string p = Dir + "/old.wav";
  Put(p, "old contents");
  ASSERT_EQ(chmod(p.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(p.c_str(), 4321, 4322), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(p.c_str(), &before), 0);
  ASSERT_TRUE(Save(p, "new"));
  struct stat after {};
  ASSERT_EQ(stat(p.c_str(), &after), 0);
  EXPECT_EQ(ReadAll(p), "new");
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced whole, never rewritten in place
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(SafeWriter, ALargeReplacedFileIsLetGoAfterTheSave) {
  const std::string p = Dir + "/large.wav";
  Put(p, std::string(std::size_t{9} << 20, 'o'));
  ASSERT_TRUE(Save(p, "new"));
  EXPECT_EQ(ReadAll(p), "new");
  EXPECT_TRUE(KvWaitUntilNotHeld(p, 5000));
}

TEST_F(SafeWriter, LinksStayLinksAndTheirTargetIsWritten) {
  fs::create_directory(Dir + "/real");
  Put(Dir + "/real/a.wav", "A");
  fs::create_symlink("real/a.wav", Dir + "/rel.wav");          // relative
  fs::create_symlink(Dir + "/rel.wav", Dir + "/chain.wav");    // to another link
  fs::create_symlink("real/none.wav", Dir + "/dangling.wav");  // to nothing yet
  struct Case {
    const char* Link;
    const char* Target;
  };
  for (const Case c : {Case{"rel.wav", "real/a.wav"}, Case{"chain.wav", "real/a.wav"},
                       Case{"dangling.wav", "real/none.wav"}}) {
    SCOPED_TRACE(c.Link);
    SafeFileWriter w;
    ASSERT_TRUE(Save(Dir + "/" + c.Link, c.Link, &w)) << w.Error();
    EXPECT_TRUE(fs::is_symlink(Dir + "/" + c.Link));
    EXPECT_EQ(ReadAll(Dir + "/" + c.Target), c.Link);
    EXPECT_TRUE(Temporaries(Dir).empty());
    EXPECT_TRUE(Temporaries(Dir + "/real").empty());
  }
}

// Whatever refuses, it refuses at Begin, the target keeps its bytes and no temporary stays.
TEST_F(SafeWriter, TargetsThatMayNotBeWrittenAreRefusedBeforeAnyWrite) {
  OpenFolderToOthers(KvTestDir(), Dir);
  const bool root = geteuid() == 0;
  const std::string ro = Dir + "/readonly.wav", theirs = Dir + "/theirs.wav";
  const std::string fifo = Dir + "/pipe.wav", folder = Dir + "/folder.wav";
  const std::string roDir = Dir + "/rodir";
  Put(ro, "keep");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  Put(theirs, "keep");
  ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);  // root's file; as nobody: another owner's
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  fs::create_directory(folder);
  fs::create_directory(roDir);
  ASSERT_EQ(chmod(roDir.c_str(), 0555), 0);
  struct Case {
    std::string Path;
    bool NeedsOtherOwner;
  };
  const Case cases[] = {
      {ro, false}, {theirs, true}, {fifo, false}, {folder, false}, {roDir + "/new.wav", false}};
  AsOrdinaryUser user;
  ASSERT_TRUE(AsOrdinaryUser::Active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    if (c.NeedsOtherOwner && !root) continue;  // only root can make a file of another owner here
    SafeFileWriter w;
    EXPECT_FALSE(w.Begin(c.Path));
    EXPECT_FALSE(w.Error().empty());
    EXPECT_FALSE(w.Write("x", 1));
    EXPECT_TRUE(Temporaries(Dir).empty());
    EXPECT_TRUE(Temporaries(roDir).empty());
  }
  EXPECT_EQ(ReadAll(ro), "keep");
  EXPECT_EQ(ReadAll(theirs), "keep");
  EXPECT_FALSE(fs::exists(roDir + "/new.wav"));
  SafeFileWriter w;
  EXPECT_FALSE(w.Begin(ro));
  EXPECT_EQ(w.Error(), "Permission denied");
}

// A whole stream's memory (page-aligned, megabytes long) takes the direct path: the bytes,
// a piece after it at an odd offset, a header patched inside it, and a limit met half-way.
TEST_F(SafeWriter, LargeAlignedPiecesKeepEveryByte) {
  const std::size_t big = (std::size_t{9} << 20) + 123;
  std::unique_ptr<char, decltype(&std::free)> mem(
      static_cast<char*>(std::aligned_alloc(4096, big + 4096 - 123)), &std::free);
  ASSERT_NE(mem, nullptr);
  std::string expected(big, '\0');
  for (std::size_t i = 0; i < big; ++i) expected[i] = mem.get()[i] = static_cast<char>(i * 131 + (i >> 12));
  const std::string p = Dir + "/big.wav";
  SafeFileWriter w;
  ASSERT_TRUE(w.Begin(p));
  ASSERT_TRUE(w.Write(mem.get(), big));
  ASSERT_TRUE(w.Write("tail", 4));
  ASSERT_TRUE(w.WriteAt("RIFF", 4, 0));
  ASSERT_TRUE(w.Commit(big + 4)) << w.Error();
  expected.replace(0, 4, "RIFF");
  EXPECT_TRUE(ReadAll(p) == expected + "tail");

  SafeFileWriter cut;
  ASSERT_TRUE(cut.Begin(p));
  {
    const KvFileSizeLimit limit(1 << 20);
    EXPECT_FALSE(cut.Write(mem.get(), big));
  }
  EXPECT_EQ(cut.Error(), "File too large");
  EXPECT_TRUE(ReadAll(p) == expected + "tail");
  EXPECT_TRUE(Temporaries(Dir).empty());
}

TEST_F(SafeWriter, EveryFailureRemovesTheTemporaryAndKeepsTheTarget) {
  const std::string p = Dir + "/keep.wav";
  Put(p, "original");
  {  // abandoned: destroyed without Commit
    SafeFileWriter w;
    ASSERT_TRUE(w.Begin(p));
    ASSERT_TRUE(w.Write("partial", 7));
    EXPECT_TRUE(fs::exists(w.TempName()));
  }
  {  // the size check
    SafeFileWriter w;
    ASSERT_TRUE(w.Begin(p));
    ASSERT_TRUE(w.Write("abc", 3));
    EXPECT_FALSE(w.Commit(4));
    EXPECT_TRUE(w.SizeMismatch());
  }
  {  // a write the system stops half-way
    SafeFileWriter w;
    ASSERT_TRUE(w.Begin(p));
    const std::string big(10000, 'x');
    {
      const KvFileSizeLimit limit(4096);
      EXPECT_FALSE(w.Write(big.data(), big.size()));
    }
    EXPECT_EQ(w.Error(), "File too large");
    EXPECT_FALSE(w.Commit(big.size()));
  }
  {  // the size a test makes the check see
    SafeFileWriter::SetSizeProbeForTests([](std::uint64_t real) { return real + 1; });
    SafeFileWriter w;
    EXPECT_FALSE(Save(p, "new", &w));
    SafeFileWriter::SetSizeProbeForTests(nullptr);
    EXPECT_TRUE(w.SizeMismatch());
  }
  EXPECT_EQ(ReadAll(p), "original");
  EXPECT_TRUE(Temporaries(Dir).empty());
}

// A writer for a new file never replaces one: a name taken before it starts or before it commits
// keeps its file.
TEST_F(SafeWriter, ANewFileNeverReplacesOne) {
  const std::string taken = Dir + "/taken.wav";
  Put(taken, "mine");
  ASSERT_EQ(symlink("nowhere", (Dir + "/link.wav").c_str()), 0);
  for (const std::string& p : {taken, Dir + "/link.wav"}) {
    SafeFileWriter w;
    EXPECT_FALSE(w.BeginNew(p));
    EXPECT_EQ(w.ErrorNumber(), EEXIST) << p;
  }
  const std::string p = Dir + "/new.wav";
  SafeFileWriter w;
  ASSERT_TRUE(w.BeginNew(p)) << w.Error();
  ASSERT_TRUE(w.Write("new", 3));
  Put(p, "made meanwhile");
  EXPECT_FALSE(w.Commit(3));
  EXPECT_EQ(w.ErrorNumber(), EEXIST);
  EXPECT_EQ(ReadAll(p), "made meanwhile");
  EXPECT_EQ(ReadAll(taken), "mine");
  EXPECT_FALSE(fs::exists(Dir + "/nowhere"));
  EXPECT_TRUE(Temporaries(Dir).empty());
  fs::remove(p);
  EXPECT_TRUE(Save(p, "new"));  // and a free name is written as by Begin
}

// A file moved to a new name: renamed on one file system, copied whole and removed across two;
// never over a file, and a failed copy leaves nothing at the new name and the file as it was.
TEST_F(SafeWriter, AMoveToANewNameCopiesAcrossFileSystemsAndNeverReplaces) {
  const KvFolderElsewhere elsewhere(Dir, Dir + "/mount");
  const std::string from = Dir + "/from.wav";
  const std::string text(100000, 'w');
  const auto put = [&](const std::string& p) {
    Put(p, text);
    ::chmod(p.c_str(), 0600);
  };
  put(from);
  std::string why;
  EXPECT_EQ(MoveToNewName(from, Dir + "/moved.wav", &why), 0) << why;
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(ReadAll(Dir + "/moved.wav"), text);
  if (elsewhere.Path().empty())
    GTEST_SKIP() << "no tmpfs can be mounted here and /dev/shm is no other file system";
  const std::string away = elsewhere.Path() + "/away.wav";
  put(away);
  EXPECT_EQ(MoveToNewName(away, Dir + "/moved.wav", &why), EEXIST);
  EXPECT_EQ(why, "File exists");
  EXPECT_EQ(ReadAll(away), text);
  {  // a copy the system stops half-way
    const KvFileSizeLimit limit(4096);
    EXPECT_EQ(MoveToNewName(away, Dir + "/copy.wav", &why), EFBIG);
    EXPECT_EQ(why, "File too large");
    EXPECT_FALSE(fs::exists(Dir + "/copy.wav"));
    EXPECT_EQ(ReadAll(away), text);
  }
  EXPECT_EQ(MoveToNewName(away, Dir + "/copy.wav", &why), 0) << why;
  EXPECT_FALSE(fs::exists(away));
  EXPECT_EQ(ReadAll(Dir + "/copy.wav"), text);
  EXPECT_EQ(fs::status(Dir + "/copy.wav").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(Temporaries(Dir).empty());
}

// A save killed half-way leaves its temporary; the next save to that folder removes it once
// its process is gone and it has lain untouched for a minute, never one still in use.
TEST_F(SafeWriter, TheNextSaveRemovesTemporariesOfKilledSaves) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SafeFileWriter w;
    if (!w.Begin(Dir + "/killed.wav") || !w.Write("half", 4)) _exit(1);
    if (write(ready[1], "r", 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(ready[0]);
  close(ready[1]);
  const std::vector<std::string> left = Temporaries(Dir);
  ASSERT_EQ(left.size(), 1u);
  const std::string killed = left[0];
  // Others that must stay: a live process's (pid 1) and a dead one's still fresh.
  const std::string live = Dir + "/.kv2save-1-abcdef";
  const std::string fresh = Dir + "/.kv2save-" + std::to_string(pid) + "-fresh1";
  const std::string other = Dir + "/.kv2save-x-abcdef";  // not our pattern
  for (const std::string& p : {live, fresh, other}) Put(p, "x");
  const auto aged = [](const std::string& p) {
    const struct timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 120, 0}};
    utimensat(AT_FDCWD, p.c_str(), old, 0);
  };
  aged(killed);
  aged(live);
  aged(other);

  ASSERT_TRUE(Save(Dir + "/next.wav", "next"));
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(Dir + "/killed.wav"));
}

}  // namespace
