// The shell's "Open": programs are started directly (never through a shell, so no name can
// become command text); URLs and documents go to the desktop's opener.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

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

// Starts program with args in dir; a thread of its own reaps it so no zombie is left.
INT_PTR WsSpawn(const String& program, const std::vector<String>& args, const String& dir) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const String& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (rc == ENOENT) return SE_ERR_FNF;
    if (rc == EACCES) return SE_ERR_ACCESSDENIED;
    return SE_ERR_OOM;
  }
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 42;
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
