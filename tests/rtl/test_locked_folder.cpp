// Locked folders: one held by a running program stays through another's sweep, even in the same
// process; one whose lock nobody holds goes with everything in it; Remove leaves nothing. The
// help's and the mixer's folders, and SIGTERM, are tested through the editor (tests/help,
// tests/mixer).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "LockedFolder.h"
#include "TestEnv.h"

namespace {

bool LfExists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

TEST(LockedFolder, ASweepRemovesOnlyFoldersWhoseLockNobodyHolds) {
  const std::string base = KvMakeTempSubdir("locked");
  TLockedFolder held;
  ASSERT_TRUE(held.Create(base, "kv-", "kv.lock"));
  ASSERT_EQ(held.Path().rfind(base + "/kv-", 0), 0u);
  std::ofstream(held.Path() + "/work") << "kept";
  // As a killed program leaves it: the lock file there, held by nobody.
  const std::string left = base + "/kv-left";
  std::filesystem::create_directories(left + "/sub");
  std::ofstream(left + "/kv.lock");
  std::ofstream(left + "/sub/work") << "gone";
  // Not ours: no lock file, or another name.
  std::filesystem::create_directories(base + "/kv-nolock");
  std::filesystem::create_directories(base + "/other");
  std::ofstream(base + "/other/kv.lock");

  RemoveUnheldFolders(base, "kv-", "kv.lock");
  EXPECT_TRUE(LfExists(held.Path() + "/work"));
  EXPECT_FALSE(LfExists(left));
  EXPECT_TRUE(LfExists(base + "/kv-nolock"));
  EXPECT_TRUE(LfExists(base + "/other/kv.lock"));

  const std::string path = held.Path();
  held.Remove();
  EXPECT_FALSE(LfExists(path));
  EXPECT_TRUE(held.Path().empty());
}

TEST(LockedFolder, AFolderThatCannotBeMadeLeavesNothing) {
  const std::string base = KvMakeTempSubdir("locked");
  TLockedFolder f;
  EXPECT_FALSE(f.Create(base + "/missing", "kv-", "kv.lock"));
  EXPECT_FALSE(f.IsValid());
  EXPECT_FALSE(LfExists(base + "/missing"));
}

}  // namespace
