#include "LockedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "FdCloser.h"

namespace {

// A folder whose lock was never taken is left alone this long: it may be one being made now.
constexpr std::time_t kUnlockedGrace = 600;
// Deeper than any folder the programs make. In a deeper tree the folders on the way down to
// that depth stay, and so does the lock file; everything else in it goes.
constexpr int kMostDepth = 32;
// Passes over a folder: a file made in it meanwhile, a link swapped in for a subfolder.
constexpr int kPasses = 3;

// A folder this process made and holds, known by its path and its identity.
struct TOwnFolder {
  std::string Path;
  std::string Marker;
  dev_t Dev;
  ino_t Ino;
};

// The locked folders of this process, for the SIGTERM thread. The mutex is held while a folder
// is removed, so the thread never meets one half removed. Both outlive the static objects' end,
// as the thread may wake while the program returns from main.
std::mutex& FolderMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<TOwnFolder>& Folders() {
  static auto* folders = new std::vector<TOwnFolder>;
  return *folders;
}

std::function<void(int, const std::string&)>& StepHook() {
  static auto* hook = new std::function<void(int, const std::string&)>;
  return *hook;
}

void Step(int Dir, const std::string& Name) {
  if (const auto& hook = StepHook()) hook(Dir, Name);
}

// The names in the folder open as Dir, "." and ".." left out (read on a descriptor of its own,
// so Dir's offset is untouched).
std::vector<std::string> NamesIn(int Dir) {
  std::vector<std::string> names;
  const int fd = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return names;
  }
  try {
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
    }
  } catch (...) {
    ::closedir(d);
    throw;
  }
  ::closedir(d);
  return names;
}

// Removes everything in the folder open as Dir but Keep ("" keeps nothing). Every entry goes by
// its name in Dir; a subfolder is opened without following a link and must be a folder on the
// same file system before it is emptied, so nothing outside can be reached, whatever is swapped
// in meanwhile. True when nothing but Keep is left.
bool EmptyFolderAt(int Dir, dev_t Dev, const std::string& Keep, int Depth) {
  bool empty = true;
  for (const std::string& n : NamesIn(Dir)) {
    if (!Keep.empty() && n == Keep) continue;
    struct stat st {};
    if (::fstatat(Dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      empty = empty && errno == ENOENT;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      Step(Dir, n);
      empty = (::unlinkat(Dir, n.c_str(), 0) == 0 || errno == ENOENT) && empty;
      continue;
    }
    Step(Dir, n);
    bool inside = false;
    {
      const TFdCloser sub(::openat(Dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.Fd() < 0) {
        // Swapped for a link or a file since it was listed: unlinked on the next pass.
        empty = empty && errno == ENOENT;
        continue;
      }
      struct stat opened {};
      inside = ::fstat(sub.Fd(), &opened) == 0 && opened.st_dev == Dev && Depth < kMostDepth &&
               EmptyFolderAt(sub.Fd(), Dev, "", Depth + 1);
    }
    if (!inside) {
      empty = false;
      continue;
    }
    Step(Dir, n);
    // A link swapped in after the folder was opened: ENOTDIR, and it goes on the next pass.
    empty = (::unlinkat(Dir, n.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) && empty;
  }
  return empty;
}

// Whether Name in Parent is still the folder Was.
bool SameEntry(int Parent, const std::string& Name, const struct stat& Was) {
  struct stat st {};
  return ::fstatat(Parent, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
         st.st_dev == Was.st_dev && st.st_ino == Was.st_ino;
}

// Removes the folder Name of Parent, open as Dir, with everything in it; its lock file Marker
// goes last, so a removal cut short leaves it recognisable. False when something stays.
bool RemoveFolderAt(int Parent, const std::string& Name, int Dir, const std::string& Marker) {
  struct stat st {};
  if (::fstat(Dir, &st) != 0) return false;
  try {
    bool emptied = false;
    for (int i = 0; i < kPasses && !emptied; ++i) emptied = EmptyFolderAt(Dir, st.st_dev, Marker, 0);
    if (!emptied) return false;
    Step(Dir, Marker);
    if (::unlinkat(Dir, Marker.c_str(), 0) != 0 && errno != ENOENT) return false;
    for (int i = 0; i < kPasses; ++i) {
      if (!SameEntry(Parent, Name, st)) break;
      Step(Parent, Name);
      if (::unlinkat(Parent, Name.c_str(), AT_REMOVEDIR) == 0) return true;
      if (errno != ENOTEMPTY && errno != EEXIST) break;
      EmptyFolderAt(Dir, st.st_dev, "", 0);  // a file made in it meanwhile
    }
  } catch (const std::bad_alloc&) {
    // No memory for the names: what is left stays for a later sweep.
  }
  // Entries kept coming, or the folder was moved: the lock file goes back, free, so a later
  // sweep still knows the folder.
  const int again = ::openat(Dir, Marker.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (again >= 0) ::close(again);
  return false;
}

// Removes Own, when its path still leads to the folder this process made.
void RemoveOwnFolder(const TOwnFolder& Own) {
  const std::size_t slash = Own.Path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string base = slash == 0 ? "/" : Own.Path.substr(0, slash);
  const std::string name = Own.Path.substr(slash + 1);
  const TFdCloser parent(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.Fd() < 0) return;
  const TFdCloser dir(::openat(parent.Fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (dir.Fd() >= 0 && ::fstat(dir.Fd(), &st) == 0 && st.st_dev == Own.Dev && st.st_ino == Own.Ino) {
    RemoveFolderAt(parent.Fd(), name, dir.Fd(), Own.Marker);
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
  for (const TOwnFolder& f : Folders()) RemoveOwnFolder(f);
  ::signal(SIGTERM, SIG_DFL);
  ::raise(SIGTERM);
  ::_exit(128 + SIGTERM);  // only when the signal is blocked on this thread
}

// Whether the folder is one this user's program could have made: its own, mode 0700. Another
// user's folder, or one others may write in, is never taken for ours.
bool IsOwnPrivateFolder(const struct stat& St) {
  return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 07777) == 0700;
}

// Whether the folder open as Dir is one a killed program left; its lock is then held on Lock
// (or none) until the folder is gone. Identity is the name that marks it, to be removed last.
bool IsLeftBehind(int Dir, const struct stat& St, const std::string& Marker, TFdCloser& Lock,
                  std::string& Identity) {
  Lock.Reset(::openat(Dir, Marker.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (Lock.Fd() >= 0) {
    struct stat lock {};
    Identity = Marker;
    return ::fstat(Lock.Fd(), &lock) == 0 && S_ISREG(lock.st_mode) &&
           ::flock(Lock.Fd(), LOCK_EX | LOCK_NB) == 0;
  }
  struct stat fresh {};
  Identity = Marker + ".new";
  return ::fstatat(Dir, Identity.c_str(), &fresh, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fresh.st_mode) &&
         std::time(nullptr) - St.st_mtime > kUnlockedGrace;
}

}  // namespace

bool TLockedFolder::Create(const std::string& Base, const std::string& Prefix, const std::string& Marker) {
  Remove();
  std::string templ = Base + "/" + Prefix + "XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return false;
  const std::string name = templ.substr(Base.size() + 1);
  int err = 0;
  const int parent = ::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int dir =
      parent < 0 ? -1 : ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  // 0700 whatever the umask: the sweep takes no folder of another mode.
  if (dir < 0 || ::fchmod(dir, 0700) != 0 || ::fstat(dir, &st) != 0) {
    err = errno;
    if (dir >= 0) ::close(dir);
    if (parent >= 0) ::close(parent);
    ::rmdir(templ.c_str());
    errno = err;
    return false;
  }
  const std::string fresh = Marker + ".new";
  const int fd = ::openat(dir, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  err = errno;
  if (fd >= 0) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::renameat(dir, fresh.c_str(), dir, Marker.c_str()) == 0) {
      const std::lock_guard<std::mutex> hold(FolderMutex());
      try {
        FPath = templ;
        FMarker = Marker;
        Folders().push_back(TOwnFolder{templ, Marker, st.st_dev, st.st_ino});
      } catch (...) {
        FPath.clear();
        FMarker.clear();
        ::close(fd);
        RemoveFolderAt(parent, name, dir, Marker);
        ::close(dir);
        ::close(parent);
        errno = ENOMEM;
        return false;
      }
      FDev = st.st_dev;
      FIno = st.st_ino;
      FLock = fd;
      ::close(dir);
      ::close(parent);
      return true;
    }
    err = errno;
    ::close(fd);
  }
  RemoveFolderAt(parent, name, dir, fresh);
  ::close(dir);
  ::close(parent);
  errno = err;
  return false;
}

void TLockedFolder::Remove() {
  if (FLock < 0) return;
  {
    const std::lock_guard<std::mutex> hold(FolderMutex());
    RemoveOwnFolder(TOwnFolder{FPath, FMarker, FDev, FIno});
    auto& all = Folders();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const TOwnFolder& f) { return f.Dev == FDev && f.Ino == FIno; }),
              all.end());
  }
  ::close(FLock);
  FLock = -1;
  FPath.clear();
  FMarker.clear();
}

void RemoveUnheldFolders(const std::string& Base, const std::string& Prefix, const std::string& Marker) {
  const TFdCloser base(::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (base.Fd() < 0) return;
  try {
    for (const std::string& n : NamesIn(base.Fd())) {
      if (n.size() <= Prefix.size() || n.compare(0, Prefix.size(), Prefix) != 0) continue;
      // A link named like a folder is not followed; another user's folder is not looked in.
      const TFdCloser dir(::openat(base.Fd(), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (dir.Fd() < 0) continue;
      struct stat st {};
      TFdCloser lock(-1);
      std::string identity;
      if (::fstat(dir.Fd(), &st) == 0 && IsOwnPrivateFolder(st) &&
          IsLeftBehind(dir.Fd(), st, Marker, lock, identity)) {
        RemoveFolderAt(base.Fd(), n, dir.Fd(), identity);
      }
    }
  } catch (const std::bad_alloc&) {
    // No memory for the names: the folders stay for a later start.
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

void LockedFolderSetStepHookForTests(std::function<void(int Dir, const std::string& Name)> Hook) {
  StepHook() = std::move(Hook);
}
