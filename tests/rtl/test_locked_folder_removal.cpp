// Locked folders under pressure: another user's folders in the sweep (run as root, and as that
// other user), a link swapped in for an entry at each step of a removal and by a thread racing
// it, the folder itself moved away at each step, a removal cut short at each step, and memory
// refused: nothing outside the folder is reached, no descriptor is lost, and the lock file goes
// last (or back), so a folder left part way is found again by the next sweep.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AllocFaults.h"
#include "LockedFolder.h"
#include "LockedFolderFixture.h"

namespace {

// Uids no account here has.
constexpr uid_t kOwner = 4242, kSweeper = 4343;

// A folder outside the swept ones, with what links swapped in point to.
void LfOutsideIntact(const std::string& Outside) {
  EXPECT_EQ(LfRead(Outside + "/a"), "a");
  EXPECT_EQ(LfRead(Outside + "/sub/b"), "b");
  EXPECT_EQ(LfRead(Outside + "/sub/inner/c"), "c");
  EXPECT_TRUE(LfExists(Outside + "/" + kLfMarker));
}

// Runs Sweep in a child process as the user Uid (its folder is Dir); the child's exit status.
int LfSweepAs(uid_t Uid, const std::string& Dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Relative to the folder, so the test folder above it needs no opening to others.
    if (::chdir(Dir.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(Uid, Uid, Uid) != 0 ||
        ::setresuid(Uid, Uid, Uid) != 0)
      ::_exit(2);
    RemoveUnheldFolders(".", "kv-", kLfMarker);
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

// Another user's folders stay, whoever sweeps: root, or a third user whose files sit in a
// folder anyone may write in. The sweeping user's own left folder goes.
TEST(LockedFolderRemoval, AnotherUsersFoldersStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "folders of another user can be made only by root";
  const std::string base = KvMakeTempSubdir("locked");
  ::chmod(base.c_str(), 01777);  // as /tmp is
  const std::string foreign = base + "/kv-foreign", shared = base + "/kv-shared", mine = base + "/kv-mine";
  LfLeftFolder(foreign);
  LfGiveTo(foreign, kOwner);
  LfLeftFolder(shared, 0777);
  LfGiveTo(shared, kSweeper);
  ASSERT_EQ(::chown(shared.c_str(), kOwner, kOwner), 0);
  LfLeftFolder(mine);
  LfGiveTo(mine, kSweeper);

  RemoveUnheldFolders(base, "kv-", kLfMarker);  // as root
  for (const std::string& f : {foreign, shared, mine}) LfOutsideIntact(f);

  ASSERT_EQ(LfSweepAs(kSweeper, base), 0);
  LfOutsideIntact(foreign);
  LfOutsideIntact(shared);
  EXPECT_FALSE(LfExists(mine));
}

// At each step of a removal in turn, the entry about to be opened or removed is swapped for a
// link to a folder (or file) outside: the link goes, its target stays, the folder goes whole.
TEST(LockedFolderRemoval, ALinkSwappedInAtAnyStepIsNeverFollowed) {
  const std::string base = KvMakeTempSubdir("locked");
  const std::string outside = base + "/outside";
  LfLeftFolder(outside);
  bool fired = true;
  for (int k = 1; fired && k < 100; ++k) {
    SCOPED_TRACE("swapped at step " + std::to_string(k));
    const std::string folder = base + "/kv-left" + std::to_string(k);
    const std::string stash = base + "/stash" + std::to_string(k);
    LfLeftFolder(folder);
    int step = 0;
    fired = false;
    LockedFolderSetStepHookForTests([&](int Dir, const std::string& Name) {
      if (++step != k || Name.rfind("kv-", 0) == 0) return;  // the folder itself: its name is not inside
      struct stat st {};
      if (::fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      fired = true;
      ASSERT_EQ(::renameat(Dir, Name.c_str(), AT_FDCWD, stash.c_str()), 0);
      const std::string target = S_ISDIR(st.st_mode) ? outside : outside + "/a";
      ASSERT_EQ(::symlinkat(target.c_str(), Dir, Name.c_str()), 0);
    });
    RemoveUnheldFolders(base, "kv-", kLfMarker);
    LockedFolderSetStepHookForTests(nullptr);
    EXPECT_FALSE(LfExists(folder));
    LfOutsideIntact(outside);
    if (!fired) {
      EXPECT_GT(k, 5) << "the removal took too few steps to be swapped in";
    }
  }
  EXPECT_FALSE(fired) << "the removal never ended";
}

// At each step of a removal in turn, the folder itself is moved away and an empty folder (one
// being made by another program) takes its name: that one stays, and the moved folder, emptied,
// gets its lock file back, so the next sweep still takes it. The last step removes the emptied
// folder by its name: a swap there is past any check.
TEST(LockedFolderRemoval, AFolderMovedAtAnyStepGetsItsLockFileBackAndWhatTookItsNameStays) {
  const std::string base = KvMakeTempSubdir("locked");
  bool fired = true;
  for (int k = 1; fired && k < 100; ++k) {
    SCOPED_TRACE("moved at step " + std::to_string(k));
    const std::string name = "kv-left" + std::to_string(k), folder = base + "/" + name;
    const std::string moved = base + "/moved" + std::to_string(k);
    LfLeftFolder(folder);
    int step = 0;
    fired = false;
    LockedFolderSetStepHookForTests([&](int, const std::string& Name) {
      if (++step != k || Name == name) return;
      fired = true;
      ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    });
    RemoveUnheldFolders(base, "kv-", kLfMarker);
    LockedFolderSetStepHookForTests(nullptr);
    if (!fired) {
      EXPECT_FALSE(LfExists(folder));
      EXPECT_GT(k, 5) << "the removal took too few steps to be moved in";
      break;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder that took its name went";
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(moved)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{kLfMarker});
    std::filesystem::remove(folder);
    ASSERT_EQ(::rename(moved.c_str(), folder.c_str()), 0);
    RemoveUnheldFolders(base, "kv-", kLfMarker);
    EXPECT_FALSE(LfExists(folder));
  }
  EXPECT_FALSE(fired) << "the removal never ended";
}

// A thread swaps each subfolder in turn for a link to a folder outside and back while the sweep
// runs, round after round: nothing outside goes, and what a round leaves still has its lock file
// for the next sweep.
TEST(LockedFolderRemoval, LinksSwappedInByARacingThreadAreNeverFollowed) {
  const std::string base = KvMakeTempSubdir("locked");
  const std::string outside = base + "/outside";
  LfLeftFolder(outside);
  constexpr int kSubfolders = 16;
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string folder = base + "/kv-race", stash = base + "/stash" + std::to_string(round);
    LfLeftFolder(folder);
    ASSERT_EQ(::mkdir(stash.c_str(), 0700), 0);
    for (int k = 0; k < kSubfolders; ++k) LfLeftFolder(folder + "/s" + std::to_string(k), 0700, "");
    std::atomic<bool> stop{false};
    std::thread racer([&] {
      // Over and over, any subfolder still there becomes a link for a moment.
      for (int k = 0; !stop.load(); k = (k + 1) % kSubfolders) {
        const std::string sub = folder + "/s" + std::to_string(k);
        struct stat st {};
        if (::lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::string away = stash + "/s" + std::to_string(k);
        if (::rename(sub.c_str(), away.c_str()) != 0) continue;
        static_cast<void>(::symlink(outside.c_str(), sub.c_str()));
        if (::unlink(sub.c_str()) == 0) static_cast<void>(::rename(away.c_str(), sub.c_str()));
      }
    });
    RemoveUnheldFolders(base, "kv-", kLfMarker);
    stop = true;
    racer.join();
    LfOutsideIntact(outside);
    if (LfExists(folder)) {
      EXPECT_TRUE(LfExists(folder + "/" + kLfMarker));
      RemoveUnheldFolders(base, "kv-", kLfMarker);
      EXPECT_FALSE(LfExists(folder));
    }
  }
}

// A sweep killed at each step in turn: what it leaves holds its lock file (or, killed as the
// emptied folder itself goes, nothing at all), and the next sweep takes it.
TEST(LockedFolderRemoval, ARemovalCutShortLeavesItsLockFileToTheLast) {
  const std::string base = KvMakeTempSubdir("locked");
  const std::string folder = base + "/kv-left";
  bool fired = true;
  for (int k = 1; fired && k < 100; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    LfLeftFolder(folder);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int step = 0;
      LockedFolderSetStepHookForTests([&](int, const std::string&) {
        if (++step == k) ::_exit(3);
      });
      RemoveUnheldFolders(base, "kv-", kLfMarker);
      ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    fired = WEXITSTATUS(status) == 3;
    if (!fired) {
      EXPECT_FALSE(LfExists(folder));
      break;
    }
    ASSERT_TRUE(LfExists(folder));
    if (!LfExists(folder + "/" + kLfMarker)) {
      EXPECT_TRUE(std::filesystem::is_empty(folder)) << "its lock file went before the rest";
      std::filesystem::remove(folder);
      continue;
    }
    RemoveUnheldFolders(base, "kv-", kLfMarker);
    EXPECT_FALSE(LfExists(folder));
  }
}

int LfOpenDescriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(e);
    ++n;
  }
  return n;
}

// Memory refused from each allocation on in turn while a folder five levels deep is swept: the
// process holds as many descriptors after the sweep as before, and what the sweep leaves holds
// its lock file, so the next sweep takes it.
TEST(LockedFolderRemoval, MemoryRefusedInASweepLosesNoDescriptor) {
  const std::string base = KvMakeTempSubdir("locked");
  const std::string folder = base + "/kv-left";
  int failed = 1;
  for (int n = 1; failed > 0 && n < 1000; ++n) {
    SCOPED_TRACE("memory refused from allocation " + std::to_string(n));
    LfLeftFolder(folder);
    LfLeftFolder(folder + "/sub/inner/deeper", 0700, "");
    const int before = LfOpenDescriptors();
    {
      const KvAllocationFaultScope fault(n);
      RemoveUnheldFolders(base, "kv-", kLfMarker);
      failed = KvFailedAllocationCount();
    }
    EXPECT_EQ(LfOpenDescriptors(), before);
    if (LfExists(folder)) {
      EXPECT_TRUE(LfExists(folder + "/" + kLfMarker));
      RemoveUnheldFolders(base, "kv-", kLfMarker);
    }
    EXPECT_FALSE(LfExists(folder));
  }
  EXPECT_EQ(failed, 0) << "no sweep ran without a refusal";
}

}  // namespace
