// The shell's "Open": programs are started directly (never through a shell, so no name can
// become command text); URLs and documents go to the desktop's opener.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Thread.h"
#include "WinKernel.h"
#include "WinShell.h"

extern char** environ;

namespace {

struct WsHook {
  std::mutex lock;
  std::function<void(const KvShellRequest&)> recorder;
};

WsHook& WsHookOf() {
  static WsHook* h = new WsHook;
  return *h;
}

bool WsIsUrl(const String& s) {
  if (s.rfind("mailto:", 0) == 0) return true;
  std::size_t colon = s.find("://");
  if (colon == String::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

bool WsEqualsIgnoringCase(const String& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

bool WsIsExecutableFile(const String& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool WsExists(const String& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

String WsJoinPath(const String& dir, const String& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Blank-separated words; double quotes group, as a command line is read (no expansion).
std::vector<String> WsSplitParameters(const String& params) {
  std::vector<String> words;
  String word;
  bool inWord = false, quoted = false;
  for (char c : params) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

String WsFindOnPath(const String& name) {
  const char* path = std::getenv("PATH");
  String p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = p.find(':', start);
    String dir = p.substr(start, end == String::npos ? String::npos : end - start);
    if (!dir.empty() && WsIsExecutableFile(WsJoinPath(dir, name))) return WsJoinPath(dir, name);
    if (end == String::npos) return "";
    start = end + 1;
  }
}

// The child of a start, handed to the thread that waits for it: 0 until the start is over,
// -1 when nothing was started.
struct WsChild {
  std::mutex lock;
  std::condition_variable handed;
  pid_t pid = 0;

  void Hand(pid_t Pid) {
    {
      std::lock_guard<std::mutex> guard(lock);
      pid = Pid;
    }
    handed.notify_one();
  }
};

// Starts program with args in dir; a thread of its own reaps it so no zombie is left. That
// thread is had first: when none can be had nothing is started (as for want of memory), since
// a child started then could never be reaped.
INT_PTR WsSpawn(const String& program, const std::vector<String>& args, const String& dir) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const String& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::shared_ptr<WsChild> child;
  try {
    child = std::make_shared<WsChild>();
    StartTeamThread([child] {
      std::unique_lock<std::mutex> l(child->lock);
      child->handed.wait(l, [&] { return child->pid != 0; });
      const pid_t pid = child->pid;
      l.unlock();
      int status;
      while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    return SE_ERR_OOM;
  } catch (const std::bad_alloc&) {
    return SE_ERR_OOM;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // What this process ignores so that it gets errors in their place (a write past the file-size
  // limit, to a closed pipe) the program started gets as the system's defaults.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  child->Hand(rc == 0 ? pid : -1);
  if (rc == 0) return 42;
  if (rc == ENOENT) return SE_ERR_FNF;
  if (rc == EACCES) return SE_ERR_ACCESSDENIED;
  return SE_ERR_OOM;
}

}  // namespace

void SetShellExecuteRecorder(std::function<void(const KvShellRequest&)> Recorder) {
  WsHook& h = WsHookOf();
  std::lock_guard<std::mutex> guard(h.lock);
  h.recorder = std::move(Recorder);
}

INT_PTR ShellExecute(HWND /*Wnd*/, LPCSTR Operation, LPCSTR File, LPCSTR Parameters,
                     LPCSTR Directory, int ShowCmd) {
  const String op = Operation ? Operation : "";
  const String file = File ? File : "";
  const String params = Parameters ? Parameters : "";
  const String dir = Directory ? Directory : "";
  std::function<void(const KvShellRequest&)> recorder;
  {
    WsHook& h = WsHookOf();
    std::lock_guard<std::mutex> guard(h.lock);
    recorder = h.recorder;
  }
  if (recorder) {
    recorder(KvShellRequest{op, file, params, dir, ShowCmd});
    return 42;
  }
  if (!op.empty() && !WsEqualsIgnoringCase(op, "open")) return SE_ERR_NOASSOC;
  if (file.empty()) return SE_ERR_FNF;
  if (!dir.empty() && !WsExists(dir)) return SE_ERR_PNF;
  const String opener = WsFindOnPath("xdg-open");
  if (WsIsUrl(file)) return opener.empty() ? SE_ERR_NOASSOC : WsSpawn(opener, {file}, dir);
  // A name with a folder is taken relative to the working folder, as the shell would;
  // a bare name is looked for there first, then on PATH.
  String path;
  if (file[0] == '/') {
    path = file;
  } else if (file.find('/') != String::npos || WsExists(WsJoinPath(dir, file))) {
    path = WsJoinPath(dir, file);
  } else {
    path = WsFindOnPath(file);
    if (path.empty()) return SE_ERR_FNF;
  }
  if (!WsExists(path)) return SE_ERR_FNF;
  if (path[0] != '/') {  // the child changes folder before it looks the program up
    char cwd[4096];
    if (!::getcwd(cwd, sizeof(cwd))) return SE_ERR_PNF;
    path = WsJoinPath(cwd, path);
  }
  if (WsIsExecutableFile(path)) return WsSpawn(path, WsSplitParameters(params), dir);
  if (opener.empty()) return SE_ERR_NOASSOC;
  return WsSpawn(opener, {path}, dir);
}
