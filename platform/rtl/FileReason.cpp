/*
 * Looks at a path again after a library step failed and turns what stat, access and open report
 * into text through SysErrorMessage. DecoderOpenReason and CreateReason run their checks in order
 * and return the first failure they meet. When every check passes, they return a fixed text
 * instead. ReadRefusal uses NoSuchFile to choose between the caller's Missing text and
 * FileOpenRefusal.
 */
#include "FileReason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Streams.h"
#include "SysUtils.h"

namespace {

// Names are handed to the libraries with a one-byte length.
constexpr std::size_t kReasonMaxName = 255;

// The folder that would hold Path: "." for a bare name, "/" for a name right under the root, else
// everything before the last slash, so "a/b/c" gives "a/b".
std::string ReasonFolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

}  // namespace

std::string DecoderOpenReason(const std::string& Path) {
  if (Path.empty()) return SysErrorMessage(ENOENT);
  if (Path.size() > kReasonMaxName) return SysErrorMessage(ENAMETOOLONG);
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return SysErrorMessage(errno);
  if (S_ISDIR(st.st_mode)) return SysErrorMessage(EISDIR);
  if (!S_ISREG(st.st_mode)) return "Not a regular file";
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SysErrorMessage(errno);
  ::close(fd);
  // Every check passed and the file opened, so the failure lay in its content; a zero size is told
  // apart from a stream the decoder cannot read.
  return st.st_size == 0 ? "The file is empty" : "No MPEG audio stream the decoder can read";
}

std::string CreateReason(const std::string& Path) {
  if (Path.empty()) return SysErrorMessage(ENOENT);
  if (Path.size() > kReasonMaxName) return SysErrorMessage(ENAMETOOLONG);
  struct stat st {};
  // An existing entry must be a writable non-folder; a missing entry is judged by the folder it
  // would go in.
  if (::stat(Path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return SysErrorMessage(EISDIR);
    if (::access(Path.c_str(), W_OK) != 0) return SysErrorMessage(errno);
  }
  const std::string folder = ReasonFolderOf(Path);
  if (::stat(folder.c_str(), &st) != 0) return SysErrorMessage(errno);
  if (!S_ISDIR(st.st_mode)) return SysErrorMessage(ENOTDIR);
  // Making an entry needs both write and search permission on the folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return SysErrorMessage(errno);
  return "The file could not be created";
}

std::string WriteReason(const std::string& Path) {
  if (::access(Path.c_str(), W_OK) != 0) return SysErrorMessage(errno);
  // Writable only because this user may write anything: the mode still says read-only.
  return SysErrorMessage(EACCES);
}

std::string WithFileAndReason(const std::string& Text, const std::string& Path, const std::string& Reason) {
  // The "\n\r" pair starts the file and reason on a line of their own.
  return Text + "\n\r" + Path + ": " + Reason;
}

bool NoSuchFile(const std::string& Path) {
  if (Path.empty()) return true;
  if (::access(Path.c_str(), F_OK) == 0) return false;
  // errno is read right after access fails; any other error, such as ELOOP or EACCES, counts as
  // not missing.
  return errno == ENOENT || errno == ENOTDIR;
}

std::string ReadRefusal(const std::string& Path, const std::string& Missing) {
  return NoSuchFile(Path) ? Missing : FileOpenRefusal(Path);
}
