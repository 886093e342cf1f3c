// The codec libraries' way of writing a file the caller named: the bytes go to a new unique file
// beside it, which replaces the named file only when complete and synced. A failure or a cancel
// removes that new file and leaves whatever the name held before untouched. Plain POSIX.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

class CodecOutFile {
 public:
  CodecOutFile() = default;
  ~CodecOutFile() { Abandon(); }
  CodecOutFile(const CodecOutFile&) = delete;
  CodecOutFile& operator=(const CodecOutFile&) = delete;

  // Creates the new file for target; false when the folder cannot take it or the target is a
  // file that may not be written.
  bool Begin(const std::string& target) {
    Abandon();
    target_ = target;
    // A symbolic link keeps pointing where it did: its target is what gets replaced.
    struct stat ls {};
    if (lstat(target.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
      char resolved[PATH_MAX];
      if (realpath(target.c_str(), resolved) != nullptr) target_ = resolved;
    }
    struct stat st {};
    mode_ = 0;
    if (stat(target_.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) || access(target_.c_str(), W_OK) != 0) return false;
      mode_ = st.st_mode & 07777;
    } else {
      mode_ = 0666 & ~CurrentUmask();
    }
    const std::size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string tmpl = (slash == std::string::npos ? std::string() : dir) + "." + base + ".part.XXXXXX";
    fd_ = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    temp_ = tmpl;
    return true;
  }

  int Fd() const { return fd_; }
  const std::string& Target() const { return target_; }

  // Writes all of n bytes; false on any failure.
  bool Write(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      const ssize_t w = ::write(fd_, c, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      c += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool WriteAt(const void* p, std::size_t n, off_t at) {
    return ::pwrite(fd_, p, n, at) == static_cast<ssize_t>(n);
  }

  // Syncs, gives the file the target's mode and moves it over the target.
  bool Commit() {
    if (fd_ < 0) return false;
    bool ok = fchmod(fd_, mode_) == 0 && fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok) ok = rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    return ok;
  }

  void Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
  }

 private:
  // Read without changing it: umask() would race with other threads creating files.
  static mode_t CurrentUmask() {
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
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

  std::string target_;
  std::string temp_;
  mode_t mode_ = 0644;
  int fd_ = -1;
};
