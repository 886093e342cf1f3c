// The safe whole-file writer behind Save, Save As and Save Selected As.
#include "U_Main_Save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "SysUtils.h"

namespace {

std::function<long long(long long)> gSaveSizeProbe;

// The file a save replaces: a symbolic link's final target, else the path itself.
String SaveTargetOf(const String& Path) {
  struct stat st {};
  if (lstat(Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (realpath(Path.c_str(), buf) != nullptr) return String(buf);
  }
  return Path;
}

mode_t SaveDefaultMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool SaveWriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const std::size_t chunk = size < (std::size_t{1} << 30) ? size : (std::size_t{1} << 30);
    const ssize_t n = write(fd, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void SetSaveSizeProbeForTests(std::function<long long(long long RealSize)> Probe) {
  gSaveSizeProbe = std::move(Probe);
}

TSaveOutcome SaveFileSafely(const String& Path, const std::vector<TSavePiece>& Pieces) {
  TSaveOutcome out;
  const String target = SaveTargetOf(Path);
  // The folder is never empty here (a bare name is taken in "."). Built without assigning
  // literals to strings: GCC 12 warns falsely (-Wrestrict) on that at -O2.
  const String dir = ExtractFileDir(ExpandFileName(target));
  static const char kSuffix[] = "/.kv2save-XXXXXX";
  std::vector<char> name(dir.begin(), dir.end());
  name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    out.Error = SysErrorMessage(errno);
    return out;
  }
  const String tmp(name.data());
  auto fail = [&](int err) {
    out.Kind = TSaveOutcome::Failed;
    out.Error = SysErrorMessage(err);
    close(fd);
    unlink(tmp.c_str());
    return out;
  };

  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : SaveDefaultMode();
  if (fchmod(fd, mode) != 0) return fail(errno);

  long long expected = 0;
  for (const TSavePiece& p : Pieces) {
    if (!SaveWriteAll(fd, p.Data, p.Size)) return fail(errno);
    expected += static_cast<long long>(p.Size);
  }
  if (fsync(fd) != 0) return fail(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(errno);
  long long written = st.st_size;
  if (gSaveSizeProbe) written = gSaveSizeProbe(written);
  if (written != expected) {
    close(fd);
    unlink(tmp.c_str());
    out.Kind = TSaveOutcome::SizeMismatch;
    return out;
  }
  if (close(fd) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    out.Error = SysErrorMessage(err);
    return out;
  }
  if (rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    out.Error = SysErrorMessage(err);
    return out;
  }
  // The rename itself reaches the disk with the folder.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  out.Kind = TSaveOutcome::Ok;
  return out;
}
