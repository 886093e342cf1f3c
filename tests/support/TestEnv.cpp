/*
 * Sets up one temporary folder per test process, points the XDG folders and TMPDIR into it, and
 * removes it at exit. The other helpers change process-wide state for one scope and put it back in
 * their destructors: an environment variable, a tmpfs mount or /dev/shm folder, and the file size
 * limit with its signal. KvTestDir and KvMakeTempSubdir read the folder that
 * KvSetUpTestEnvironment records, so it must run first. KvWaitUntilNotHeld polls this process's
 * open descriptors through /proc/self/fd.
 */
#include "TestEnv.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {
// Empty until set-up has run; a non-empty value stops a second set-up and tells the exit handler
// there is something to remove.
std::string gTestDir;

void RemoveTestDir() {
  // Any value of KV_KEEP_TEST_DIR keeps the folder, even an empty one; removal errors go into ec
  // and are ignored.
  if (!gTestDir.empty() && !std::getenv("KV_KEEP_TEST_DIR")) {
    std::error_code ec;
    std::filesystem::remove_all(gTestDir, ec);
  }
}
}  // namespace

void KvSetUpTestEnvironment() {
  // Returning here also keeps the exit handler from being registered twice.
  if (!gTestDir.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in the string's own buffer and creates the folder with mode 0700.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create the test folder");
  gTestDir = tmpl;
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
    std::filesystem::create_directory(gTestDir + "/" + sub);
  // The XDG spec asks that the runtime folder be owner-only.
  std::filesystem::permissions(gTestDir + "/runtime", std::filesystem::perms::owner_all);
  // Overwrite is 1 for these, so they always point into the test folder; the defaults below pass 0
  // and keep any outside value.
  setenv("XDG_CONFIG_HOME", (gTestDir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (gTestDir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (gTestDir + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (gTestDir + "/runtime").c_str(), 1);
  setenv("TMPDIR", (gTestDir + "/tmp").c_str(), 1);
  // Defaults a test run may override from outside.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  setenv("WAVEAUDIO_DEVICE", "null:manual", 0);
  // KV_SOURCE_DIR_DEFAULT and KV_BINARY_DIR_DEFAULT must be defined when this is compiled.
  setenv("KV_SOURCE_DIR", KV_SOURCE_DIR_DEFAULT, 0);
  setenv("KV_BINARY_DIR", KV_BINARY_DIR_DEFAULT, 0);
  std::atexit(RemoveTestDir);
}

const std::string& KvTestDir() { return gTestDir; }

// Needs set-up first: with gTestDir empty the template becomes "/prefix-XXXXXX" at the root.
std::string KvMakeTempSubdir(const std::string& prefix) {
  std::string tmpl = gTestDir + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create " + tmpl);
  return tmpl;
}

// had_ tells an unset variable from one set to "", so the destructor can put back either state.
KvScopedEnv::KvScopedEnv(const char* Name, const std::string& Value) : name_(Name) {
  if (const char* v = std::getenv(Name)) {
    had_ = true;
    saved_ = v;
  }
  setenv(Name, Value.c_str(), 1);
}

KvScopedEnv::~KvScopedEnv() {
  if (had_)
    setenv(name_.c_str(), saved_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// Each pass compares every descriptor's link target with Path and with Path + " (deleted)", the
// form Linux shows once the file is unlinked. Path must match the link text exactly. With Ms=25 it
// checks at 0, 10, 20 and 30 ms, then returns false; with Ms=0 it checks once.
bool KvWaitUntilNotHeld(const std::string& Path, int Ms) {
  namespace fs = std::filesystem;
  const std::string removed = Path + " (deleted)";
  for (int waited = 0;; waited += 10) {
    bool held = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
      // A descriptor closed between listing and reading sets ec and is skipped.
      const fs::path target = fs::read_symlink(e.path(), ec);
      if (!ec && (target == Path || target == removed)) held = true;
    }
    if (!held) return true;
    if (waited >= Ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// When Near cannot be stat'd, Path stays "". The mount needs privilege and is tried first.
// /dev/shm is used only when its st_dev differs from Near's.
KvFolderElsewhere::KvFolderElsewhere(const std::string& Near, const std::string& MountOn) {
  struct stat near {};
  struct stat shm {};
  if (::stat(Near.c_str(), &near) != 0) return;
  ::mkdir(MountOn.c_str(), 0700);
  if (::mount("tmpfs", MountOn.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m") == 0) {
    path_ = mounted_ = MountOn;
    return;
  }
  std::string folder = "/dev/shm/kvtest-XXXXXX";
  if (::stat("/dev/shm", &shm) == 0 && shm.st_dev != near.st_dev && ::mkdtemp(folder.data()) != nullptr)
    path_ = shm_ = folder;
}

KvFolderElsewhere::~KvFolderElsewhere() {
  // A lazy unmount succeeds even while files in it are still open.
  if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
  std::error_code ec;
  if (!shm_.empty()) std::filesystem::remove_all(shm_, ec);
}

// The result of mount is what Mounted() reports; Folder must already exist.
KvSmallTmpfs::KvSmallTmpfs(const std::string& Folder, const std::string& Size)
    : folder_(Folder),
      mounted_(::mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + Size).c_str()) ==
               0) {}

KvSmallTmpfs::~KvSmallTmpfs() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

// Only the soft limit changes, and the hard limit is kept. Ignoring SIGXFSZ makes a write past the
// limit fail with EFBIG instead of ending the process.
KvFileSizeLimit::KvFileSizeLimit(unsigned long long Bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  old_ = limit.rlim_cur;
  oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = Bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Puts back the soft limit and the earlier SIGXFSZ handler.
KvFileSizeLimit::~KvFileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, oldSignal_);
}
