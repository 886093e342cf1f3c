#include "LockedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A folder whose lock was never taken is left alone this long: it may be one being made now.
constexpr std::time_t kUnlockedGrace = 600;

// The locked folders of this process, for the SIGTERM thread. The mutex is held while a folder
// is removed, so the thread never meets one half removed. Both outlive the static objects' end,
// as the thread may wake while the program returns from main.
std::mutex& FolderMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::string>& Folders() {
  static auto* folders = new std::vector<std::string>;
  return *folders;
}

// Removes Path and everything in it; a few tries, for a file made in it meanwhile.
void RemoveTree(const std::string& Path) {
  for (int i = 0; i < 3; ++i) {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return;
  }
}

int gSigtermPipe[2] = {-1, -1};

void OnSigterm(int) {
  const int saved = errno;
  const char b = 1;
  static_cast<void>(!::write(gSigtermPipe[1], &b, 1));
  errno = saved;
}

void AwaitSigterm() {
  char b = 0;
  for (;;) {
    const ssize_t n = ::read(gSigtermPipe[0], &b, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;  // the pipe is gone: nothing can reach this thread any more
  }
  // Held to the end: no folder is made or removed by another thread from here on.
  FolderMutex().lock();
  for (const std::string& f : Folders()) RemoveTree(f);
  ::signal(SIGTERM, SIG_DFL);
  ::raise(SIGTERM);
  ::_exit(128 + SIGTERM);  // only when the signal is blocked on this thread
}

}  // namespace

bool TLockedFolder::Create(const std::string& Base, const std::string& Prefix, const std::string& Marker) {
  Remove();
  std::string templ = Base + "/" + Prefix + "XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return false;
  const std::string fresh = templ + "/" + Marker + ".new";
  const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  int err = errno;
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::rename(fresh.c_str(), (templ + "/" + Marker).c_str()) == 0) {
      const std::lock_guard<std::mutex> hold(FolderMutex());
      try {
        Folders().push_back(templ);
      } catch (...) {
        ::close(fd);
        RemoveTree(templ);
        errno = ENOMEM;
        return false;
      }
      FPath = templ;
      FLock = fd;
      return true;
    }
    err = errno;
    ::close(fd);
  }
  RemoveTree(templ);
  errno = err;
  return false;
}

void TLockedFolder::Remove() {
  if (FLock < 0) return;
  {
    const std::lock_guard<std::mutex> hold(FolderMutex());
    RemoveTree(FPath);
    auto& all = Folders();
    all.erase(std::remove(all.begin(), all.end(), FPath), all.end());
  }
  ::close(FLock);
  FLock = -1;
  FPath.clear();
}

void RemoveUnheldFolders(const std::string& Base, const std::string& Prefix, const std::string& Marker) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(Base.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > Prefix.size() && n.compare(0, Prefix.size(), Prefix) == 0) names.push_back(n);
    }
    ::closedir(d);
  }
  for (const std::string& n : names) {
    const std::string folder = Base + "/" + n;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const int fd = ::open((folder + "/" + Marker).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool stale = false;
    if (fd >= 0) {
      struct stat lock {};
      stale = ::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else {
      struct stat fresh {};
      stale = ::lstat((folder + "/" + Marker + ".new").c_str(), &fresh) == 0 && S_ISREG(fresh.st_mode) &&
              std::time(nullptr) - st.st_mtime > kUnlockedGrace;
    }
    if (stale) RemoveTree(folder);
    if (fd >= 0) ::close(fd);
  }
}

bool RemoveLockedFoldersOnSigterm() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (::pipe2(gSigtermPipe, O_CLOEXEC) != 0) return;
    ::fcntl(gSigtermPipe[1], F_SETFL, ::fcntl(gSigtermPipe[1], F_GETFL) | O_NONBLOCK);
    try {
      std::thread(AwaitSigterm).detach();
    } catch (...) {
      return;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ready = ::sigaction(SIGTERM, &sa, nullptr) == 0;
  });
  return ready;
}
