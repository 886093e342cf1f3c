// Folders as programs leave them, for the locked-folder tests: made by hand with the mode,
// owner and contents a case needs, their lock file "kv.lock" free.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnv.h"

inline constexpr const char* kLfMarker = "kv.lock";

inline bool LfExists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

inline std::string LfRead(const std::string& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A folder as a killed program leaves it: Mode whatever the umask, the lock file (Marker, ""
// for none), a file and a subfolder with files and a subfolder of its own.
inline void LfLeftFolder(const std::string& Path, mode_t Mode = 0700, const std::string& Marker = kLfMarker) {
  std::filesystem::create_directories(Path + "/sub/inner");
  if (!Marker.empty()) std::ofstream(Path + "/" + Marker);
  std::ofstream(Path + "/a") << "a";
  std::ofstream(Path + "/sub/b") << "b";
  std::ofstream(Path + "/sub/inner/c") << "c";
  ::chmod(Path.c_str(), Mode);
}

// Every entry under Path, and Path itself, given to Uid.
inline void LfGiveTo(const std::string& Path, uid_t Uid) {
  ::lchown(Path.c_str(), Uid, Uid);
  for (const auto& e : std::filesystem::recursive_directory_iterator(Path))
    ::lchown(e.path().c_str(), Uid, Uid);
}

// Sets the folder's time back by Seconds.
inline void LfAge(const std::string& Path, time_t Seconds) {
  const struct timespec t[2] = {{0, UTIME_OMIT}, {::time(nullptr) - Seconds, 0}};
  ::utimensat(AT_FDCWD, Path.c_str(), t, AT_SYMLINK_NOFOLLOW);
}
