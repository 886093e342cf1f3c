// Every test process runs in a folder of its own: XDG_CONFIG_HOME (so the registry file),
// XDG_DATA_HOME (the install folder), XDG_CACHE_HOME and XDG_RUNTIME_DIR all point into it.
#pragma once
#include <string>

// Creates the folder, points the XDG variables and TMPDIR into it, removes it at exit
// (kept when KV_KEEP_TEST_DIR is set), and sets the defaults QT_QPA_PLATFORM=offscreen,
// WAVEAUDIO_DEVICE=null:manual, KV_SOURCE_DIR and KV_BINARY_DIR unless already set.
// Safe to call more than once.
void KvSetUpTestEnvironment();

// The per-process folder; KvSetUpTestEnvironment() must have run.
const std::string& KvTestDir();

// A fresh empty sub-folder of the test folder, for one test's files.
std::string KvMakeTempSubdir(const std::string& prefix);

// Waits up to Ms milliseconds until this process holds no descriptor on the file Path names
// (or named, when removed since); false when one is still held then.
bool KvWaitUntilNotHeld(const std::string& Path, int Ms);

// A folder on another file system than the folder Near, while the object lives: a tmpfs mounted
// on the folder MountOn when this process may mount one (root), else a new folder in /dev/shm
// when that is another file system. Path() is "" when neither can be had.
class KvFolderElsewhere {
 public:
  KvFolderElsewhere(const std::string& Near, const std::string& MountOn);
  ~KvFolderElsewhere();
  KvFolderElsewhere(const KvFolderElsewhere&) = delete;
  KvFolderElsewhere& operator=(const KvFolderElsewhere&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_, mounted_, shm_;
};

// A tmpfs of Size ("64k") mounted on the folder Folder while the object lives, when this process
// may mount one (root): a small file system to fill.
class KvSmallTmpfs {
 public:
  explicit KvSmallTmpfs(const std::string& Folder, const std::string& Size = "64k");
  ~KvSmallTmpfs();
  KvSmallTmpfs(const KvSmallTmpfs&) = delete;
  KvSmallTmpfs& operator=(const KvSmallTmpfs&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A limit on the size of the files this process writes while the object lives (it binds root
// too), with SIGXFSZ ignored so that a write past it fails with EFBIG.
class KvFileSizeLimit {
 public:
  explicit KvFileSizeLimit(unsigned long long Bytes);
  ~KvFileSizeLimit();
  KvFileSizeLimit(const KvFileSizeLimit&) = delete;
  KvFileSizeLimit& operator=(const KvFileSizeLimit&) = delete;

 private:
  unsigned long long old_ = 0;
  void (*oldSignal_)(int) = nullptr;
};

// Sets an environment variable for one scope and puts back what it was (or unsets it).
class KvScopedEnv {
 public:
  KvScopedEnv(const char* Name, const std::string& Value);
  ~KvScopedEnv();
  KvScopedEnv(const KvScopedEnv&) = delete;
  KvScopedEnv& operator=(const KvScopedEnv&) = delete;

 private:
  std::string name_, saved_;
  bool had_ = false;
};
