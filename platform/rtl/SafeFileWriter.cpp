#include "SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "SysUtils.h"

namespace {

constexpr char kTempPrefix[] = ".kv2save-";
constexpr int kMaxLinkHops = 40;
// Bytes handed to the kernel per call; after each, writeback of that stretch is started so
// the disk works while the next stretch is copied, and the final fsync has little left.
constexpr std::size_t kWriteStretch = std::size_t{8} << 20;
// Large page-aligned pieces go to the disk straight from the caller's memory: buffered, each
// page is first copied into a fresh page of the cache, which costs more than the disk's time.
constexpr std::size_t kDirectAlign = 4096;
constexpr std::size_t kDirectMin = std::size_t{8} << 20;
constexpr std::size_t kDirectStretch = std::size_t{32} << 20;
// A temporary of a process that is gone is removed only once it has not changed for this
// long: a folder shared over the network may hold one that a process on another machine
// (whose pid means nothing here) is still writing.
constexpr time_t kStaleAge = 60;

std::function<std::uint64_t(std::uint64_t)>& SizeProbe() {
  static std::function<std::uint64_t(std::uint64_t)> probe;
  return probe;
}

std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return Path.substr(0, slash);
}

// The file a save replaces: a symbolic link followed to its last target, existing or not.
bool FinalTarget(const std::string& Path, std::string& Out, int& Err) {
  std::string p = Path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return (Err = errno, false);
      Out = p;  // a new file, or the missing target of a dangling link
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      Out = p;
      return true;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0) return (Err = errno, false);
    link.resize(static_cast<std::size_t>(n));
    p = (!link.empty() && link[0] == '/') ? link : FolderOf(p) + "/" + link;
  }
  Err = ELOOP;
  return false;
}

// The process's umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      unsigned m = 0;
      if (std::sscanf(line, "Umask: %o", &m) == 1) {
        mask = static_cast<mode_t>(m);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

// The pid in ".kv2save-<pid>-XXXXXX", or 0 when the name is not one of ours.
pid_t TempOwnerPid(const char* Name) {
  const std::size_t prefix = sizeof kTempPrefix - 1;
  if (std::strncmp(Name, kTempPrefix, prefix) != 0) return 0;
  const char* p = Name + prefix;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || std::strlen(p + 1) != 6) return 0;
  return static_cast<pid_t>(pid);
}

bool WriteFully(int Fd, const char* P, std::size_t N, off_t At, int& Err) {
  while (N > 0) {
    const ssize_t w = ::pwrite(Fd, P, N, At);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return (Err = w < 0 ? errno : ENOSPC, false);
    P += w;
    At += w;
    N -= static_cast<std::size_t>(w);
  }
  return true;
}

// Writes whole pages of P at At with O_DIRECT; the bytes written so (fewer than N when the
// file system refuses direct writes or a write ends off a page: the caller writes the rest
// buffered). Err is set by a failure that a buffered write would meet too.
std::size_t WriteDirect(int Fd, const char* P, std::size_t N, off_t At, int& Err) {
  const int flags = ::fcntl(Fd, F_GETFL);
  if (flags < 0 || ::fcntl(Fd, F_SETFL, flags | O_DIRECT) != 0) return 0;
  std::size_t done = 0;
  while (done < N) {
    const std::size_t n = N - done < kDirectStretch ? N - done : kDirectStretch;
    const ssize_t w = ::pwrite(Fd, P + done, n, At + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EINVAL) break;
    if (w <= 0) {
      Err = w < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(w);
    if (static_cast<std::size_t>(w) % kDirectAlign != 0) break;
  }
  ::fcntl(Fd, F_SETFL, flags);  // later writes (and users of Fd()) are buffered again
  return done;
}

// rename() that fails with EEXIST rather than replace a file. A file system that cannot rename so
// gets a hard link to the new name, which never replaces a file either, and the old name removed.
int RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(From.c_str(), To.c_str()) != 0) return -1;
  ::unlink(From.c_str());
  return 0;
}

// Copies the Size bytes of In to Out from their starts; 0, or the system's error number.
int CopyFileBytes(int In, int Out, std::uint64_t Size) {
  off_t at = 0;
  while (static_cast<std::uint64_t>(at) < Size) {
    const std::uint64_t left = Size - static_cast<std::uint64_t>(at);
    const ssize_t n = ::sendfile(Out, In, &at, left < (std::size_t{1} << 30) ? left : std::size_t{1} << 30);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;  // the file ended early: the size check says so
  }
  return 0;
}

}  // namespace

void SafeFileWriter::SetSizeProbeForTests(std::function<std::uint64_t(std::uint64_t)> Probe) {
  SizeProbe() = std::move(Probe);
}

bool SafeFileWriter::Fail(int Err) {
  Fail(SysErrorMessage(Err));
  FErrno = Err;
  return false;
}

bool SafeFileWriter::Fail(const std::string& Text) {
  const std::string keep = Text;
  Abandon();
  FError = keep;
  FErrno = EIO;
  return false;
}

int SafeFileWriter::RemoveStaleTemporaries(const std::string& Folder) {
  DIR* dir = ::opendir(Folder.c_str());
  if (dir == nullptr) return 0;
  const int dfd = ::dirfd(dir);
  const time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = TempOwnerPid(e->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() || now - st.st_mtime < kStaleAge) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still be running
    if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool SafeFileWriter::Begin(const std::string& Path, unsigned NewFileMode) {
  return Start(Path, NewFileMode, false);
}

bool SafeFileWriter::BeginNew(const std::string& Path, unsigned NewFileMode) {
  return Start(Path, NewFileMode, true);
}

bool SafeFileWriter::Start(const std::string& Path, unsigned NewFileMode, bool NoReplace) {
  Abandon();
  FError.clear();
  FErrno = 0;
  FSizeMismatch = false;
  FDirect = true;
  FNoReplace = NoReplace;
  FEnd = FPos = 0;
  if (Path.empty()) return Fail(ENOENT);
  struct stat st {};
  if (NoReplace && ::lstat(Path.c_str(), &st) == 0) return Fail(EEXIST);
  int err = 0;
  if (!FinalTarget(Path, FTarget, err)) return Fail(err);

  FHadTarget = ::stat(FTarget.c_str(), &st) == 0;
  if (FHadTarget) {
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail("Not a regular file");
    // Asked of the system as a write would be (owner, mode, ACLs, a read-only mount): the
    // rename would otherwise replace a file this user may not change.
    const int probe = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (probe < 0) return Fail(errno);
    ::close(probe);
    FMode = st.st_mode & 07777;
    FUid = st.st_uid;
    FGid = st.st_gid;
  } else {
    FMode = SavedFileMode(NewFileMode);
  }

  const std::string folder = FolderOf(FTarget);
  RemoveStaleTemporaries(folder);
  std::string name = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-XXXXXX";
  FFd = ::mkostemp(name.data(), O_CLOEXEC);  // O_EXCL: never an existing file
  if (FFd < 0) return Fail(errno);
  FTemp = std::move(name);  // moved, never copied: no allocation can fail between and leave it
  return true;
}

std::string SafeFileWriter::RefusalFor(const std::string& Path) {
  SafeFileWriter probe;
  probe.Begin(Path);  // the destructor drops a temporary it made
  return probe.Error();
}

bool SafeFileWriter::Write(const void* Data, std::size_t Size) {
  if (FFd < 0) return false;
  const char* p = static_cast<const char*>(Data);
  if (FDirect && Size >= kDirectMin && reinterpret_cast<std::uintptr_t>(p) % kDirectAlign == 0 &&
      FPos % kDirectAlign == 0) {
    const std::size_t whole = Size - Size % kDirectAlign;
    int err = 0;
    const std::size_t done = WriteDirect(FFd, p, whole, static_cast<off_t>(FPos), err);
    if (err != 0) return Fail(err);
    if (done < whole) FDirect = false;  // refused: buffered from here on
    FPos += done;
    p += done;
    Size -= done;
  }
  while (Size > 0) {
    const std::size_t n = Size < kWriteStretch ? Size : kWriteStretch;
    int err = 0;
    if (!WriteFully(FFd, p, n, static_cast<off_t>(FPos), err)) return Fail(err);
    if (n == kWriteStretch)  // start the disk on it now; a failure shows at the fsync
      ::sync_file_range(FFd, static_cast<off_t>(FPos), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
    FPos += n;
    p += n;
    Size -= n;
  }
  if (FPos > FEnd) FEnd = FPos;
  return true;
}

bool SafeFileWriter::WriteAt(const void* Data, std::size_t Size, std::uint64_t Offset) {
  if (FFd < 0) return false;
  int err = 0;
  if (!WriteFully(FFd, static_cast<const char*>(Data), Size, static_cast<off_t>(Offset), err))
    return Fail(err);
  if (Offset + Size > FEnd) FEnd = Offset + Size;
  return true;
}

bool SafeFileWriter::Commit(std::uint64_t ExpectedSize) {
  if (FFd < 0) return false;
  struct stat st {};
  if (::fstat(FFd, &st) != 0) return Fail(errno);
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (SizeProbe()) size = SizeProbe()(size);
  if (size != ExpectedSize) {
    Fail("The written file has " + std::to_string(size) + " bytes instead of " +
         std::to_string(ExpectedSize));
    FSizeMismatch = true;
    return false;
  }
  // Owner and group first: a change of owner clears the set-id bits the mode then restores.
  if (FHadTarget && (st.st_uid != FUid || st.st_gid != FGid)) {
    if (::fchown(FFd, FUid, FGid) != 0 && st.st_gid != FGid) {
      [[maybe_unused]] const int ignored = ::fchown(FFd, static_cast<uid_t>(-1), FGid);
    }
  }
  if (::fchmod(FFd, FMode) != 0) return Fail(errno);
  if (::fsync(FFd) != 0) return Fail(errno);
  // Nothing after the rename may fail: the file is saved then.
  const std::string folder = FolderOf(FTarget);
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) return Fail(errno);
  // A large file replaced is held open across the rename and freed by CloseLater.
  struct stat old {};
  const int held = FHadTarget && ::stat(FTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                           old.st_size >= kFreeLaterBytes
                       ? ::open(FTarget.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                       : -1;
  if ((FNoReplace ? RenameNoReplace(FTemp, FTarget) : ::rename(FTemp.c_str(), FTarget.c_str())) != 0) {
    const int err = errno;
    if (held >= 0) ::close(held);
    return Fail(err);
  }
  FTemp.clear();
  // The rename itself reaches the disk with the folder.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // After the folder's sync: freeing the old file's blocks then joins no commit waited for here.
  CloseLater(held);
  return true;
}

void SafeFileWriter::Abandon() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FTemp.clear();
}

unsigned SavedFileMode(unsigned NewFileMode) { return NewFileMode & 07777 & ~CurrentUmask(); }

int MoveToNewName(const std::string& From, const std::string& To, std::string* Why) {
  if (RenameNoReplace(From, To) == 0) return 0;
  int err = errno;
  std::string text = SysErrorMessage(err);
  if (err == EXDEV) {
    const int in = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    SafeFileWriter out;
    const auto failed = [&](int Err, const std::string& Text) {
      err = Err;
      text = Text;
    };
    if (in < 0 || ::fstat(in, &st) != 0) {
      const int openErr = errno;
      failed(openErr, SysErrorMessage(openErr));
    } else {
      const auto size = static_cast<std::uint64_t>(st.st_size);
      err = 0;
      if (!out.BeginNew(To, st.st_mode & 07777))
        failed(out.ErrorNumber(), out.Error());
      else if (const int copyErr = CopyFileBytes(in, out.Fd(), size); copyErr != 0)
        failed(copyErr, SysErrorMessage(copyErr));
      else if (!out.Commit(size))
        failed(out.ErrorNumber(), out.Error());
    }
    if (in >= 0) ::close(in);
    if (err == 0) ::unlink(From.c_str());
  }
  if (err != 0 && Why != nullptr) *Why = text;
  return err;
}
