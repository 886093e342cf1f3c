#include "TestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <stdexcept>
#include <unistd.h>

namespace {
std::string gTestDir;

void RemoveTestDir() {
  if (!gTestDir.empty() && !std::getenv("KV_KEEP_TEST_DIR")) {
    std::error_code ec;
    std::filesystem::remove_all(gTestDir, ec);
  }
}
}  // namespace

void KvSetUpTestEnvironment() {
  if (!gTestDir.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create the test folder");
  gTestDir = tmpl;
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
    std::filesystem::create_directory(gTestDir + "/" + sub);
  std::filesystem::permissions(gTestDir + "/runtime", std::filesystem::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (gTestDir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (gTestDir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (gTestDir + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (gTestDir + "/runtime").c_str(), 1);
  setenv("TMPDIR", (gTestDir + "/tmp").c_str(), 1);
  // Defaults a test run may override from outside.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  setenv("WAVEAUDIO_DEVICE", "null:manual", 0);
  setenv("KV_SOURCE_DIR", KV_SOURCE_DIR_DEFAULT, 0);
  setenv("KV_BINARY_DIR", KV_BINARY_DIR_DEFAULT, 0);
  std::atexit(RemoveTestDir);
}

const std::string& KvTestDir() { return gTestDir; }

std::string KvMakeTempSubdir(const std::string& prefix) {
  std::string tmpl = gTestDir + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create " + tmpl);
  return tmpl;
}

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

bool KvWaitUntilNotHeld(const std::string& Path, int Ms) {
  namespace fs = std::filesystem;
  const std::string removed = Path + " (deleted)";
  for (int waited = 0;; waited += 10) {
    bool held = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
      const fs::path target = fs::read_symlink(e.path(), ec);
      if (!ec && (target == Path || target == removed)) held = true;
    }
    if (!held) return true;
    if (waited >= Ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
