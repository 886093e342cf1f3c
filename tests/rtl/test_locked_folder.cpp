// Locked folders: what a sweep takes and what it leaves. A folder held by a running program
// stays through another's sweep, even in the same process; one of this user, mode 0700, whose
// lock nobody holds goes with everything in it, links in it unlinked and never followed; any
// other folder stays as it is. Remove takes only the folder it made. Removal under races, cut
// short, or run by another user: test_locked_folder_removal.cpp; the help's and the mixer's
// folders, and SIGTERM, through the editor (tests/help, tests/mixer).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "LockedFolder.h"
#include "LockedFolderFixture.h"

namespace {

TEST(LockedFolder, ASweepTakesOnlyThisUsersPrivateFoldersWhoseLockIsFree) {
  const std::string base = KvMakeTempSubdir("locked");
  TLockedFolder held;
  ASSERT_TRUE(held.Create(base, "kv-", kLfMarker));
  ASSERT_EQ(held.Path().rfind(base + "/kv-", 0), 0u);
  std::ofstream(held.Path() + "/work") << "kept";
  // Outside every folder of the sweep, reached only by links.
  const std::string outside = base + "/outside";
  LfLeftFolder(outside);

  struct Case {
    const char* Name;
    mode_t Mode;
    const char* Marker;
    time_t Age;
    bool Goes;
  };
  const Case cases[] = {
      {"kv-left", 0700, kLfMarker, 0, true},    // a killed program's
      {"kv-group", 0750, kLfMarker, 0, false},  // not as Create makes it
      {"kv-open", 0755, kLfMarker, 0, false},
      {"kv-shared", 0777, kLfMarker, 0, false},
      {"kv-sticky", 01777, kLfMarker, 0, false},
      {"kv-nolock", 0700, "", 0, false},  // no lock file: not a program's
      {"kv-othername", 0700, "other.lock", 0, false},
      {"kv-making", 0700, "kv.lock.new", 0, false},         // its lock being taken now
      {"kv-killedmaking", 0700, "kv.lock.new", 700, true},  // killed while taking it
      {"other-left", 0700, kLfMarker, 0, false},            // another prefix
  };
  for (const Case& c : cases) {
    LfLeftFolder(base + "/" + c.Name, c.Mode, c.Marker);
    // Links in it lead outside: unlinked with the folder, never followed.
    ::symlink(outside.c_str(), (base + "/" + c.Name + "/sub/to-folder").c_str());
    ::symlink((outside + "/a").c_str(), (base + "/" + c.Name + "/to-file").c_str());
    if (c.Age > 0) LfAge(base + "/" + c.Name, c.Age);
  }
  // A link named like a left folder, to one: not followed.
  const std::string linked = base + "/linked";
  LfLeftFolder(linked);
  ASSERT_EQ(::symlink(linked.c_str(), (base + "/kv-link").c_str()), 0);
  // A lock file that is no file.
  std::filesystem::create_directories(base + "/kv-lockdir/" + kLfMarker);
  ::chmod((base + "/kv-lockdir").c_str(), 0700);

  RemoveUnheldFolders(base, "kv-", kLfMarker);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string f = base + "/" + c.Name;
    if (c.Goes) {
      EXPECT_FALSE(LfExists(f));
    } else {
      EXPECT_EQ(LfRead(f + "/sub/inner/c"), "c");
      EXPECT_TRUE(LfExists(f + "/to-file"));
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.Mode);
    }
  }
  EXPECT_EQ(LfRead(held.Path() + "/work"), "kept");
  EXPECT_TRUE(LfExists(base + "/kv-link"));
  EXPECT_EQ(LfRead(linked + "/sub/inner/c"), "c");
  EXPECT_TRUE(LfExists(base + "/kv-lockdir/" + kLfMarker));
  for (const char* f : {"a", "sub/b", "sub/inner/c", kLfMarker})
    EXPECT_TRUE(LfExists(outside + "/" + f)) << f;

  const std::string path = held.Path();
  held.Remove();
  EXPECT_FALSE(LfExists(path));
  EXPECT_TRUE(held.Path().empty());
}

// A program killed while it holds its folder: the folder Create made (mode 0700 whatever the
// umask) goes in the next sweep, the lock file last of all.
TEST(LockedFolder, TheFolderOfAKilledHolderGoesInTheNextSweep) {
  const std::string base = KvMakeTempSubdir("locked");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::umask(0277);
    TLockedFolder f;
    if (!f.Create(base, "kv-", kLfMarker)) ::_exit(1);
    std::ofstream(f.Path() + "/work") << "work";
    const std::string path = f.Path();
    if (::write(ready[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char buf[4096];
  const ssize_t n = ::read(ready[0], buf, sizeof buf);
  ::close(ready[0]);
  ASSERT_GT(n, 0);
  const std::string path(buf, static_cast<std::size_t>(n));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  RemoveUnheldFolders(base, "kv-", kLfMarker);
  EXPECT_TRUE(LfExists(path + "/work")) << "held by a running program";
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  RemoveUnheldFolders(base, "kv-", kLfMarker);
  EXPECT_FALSE(LfExists(path));
}

// Remove takes the folder Create made, wherever its name now leads: another folder put under
// that name stays, and so does what a link there points to.
TEST(LockedFolder, RemoveTakesOnlyTheFolderItMade) {
  const std::string base = KvMakeTempSubdir("locked");
  for (const bool asLink : {false, true}) {
    SCOPED_TRACE(asLink ? "a link in its place" : "a folder in its place");
    TLockedFolder f;
    ASSERT_TRUE(f.Create(base, "kv-", kLfMarker));
    const std::string path = f.Path(), moved = base + "/moved";
    const std::string other = base + "/other";
    LfLeftFolder(other);
    ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
    if (asLink) {
      ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    }
    f.Remove();
    const std::string in = asLink ? other : path;
    EXPECT_EQ(LfRead(in + "/sub/inner/c"), "c");
    EXPECT_TRUE(LfExists(in + "/" + kLfMarker));
    std::filesystem::remove_all(moved);
    std::filesystem::remove_all(other);
    std::filesystem::remove_all(path);
  }
}

TEST(LockedFolder, AFolderThatCannotBeMadeLeavesNothing) {
  const std::string base = KvMakeTempSubdir("locked");
  TLockedFolder f;
  EXPECT_FALSE(f.Create(base + "/missing", "kv-", kLfMarker));
  EXPECT_FALSE(f.IsValid());
  EXPECT_FALSE(LfExists(base + "/missing"));
}

}  // namespace
