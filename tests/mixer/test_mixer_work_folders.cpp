// The mixer's work folders across editors, with real processes: editors holding the mixer open
// in file mode (kv_mixer_holder, the editor's windows under the test driver) and the editor
// Kelvara2 of the build tree, offscreen with folders of its own. A start removes the folder of
// an editor that was killed and never one a running editor uses; SIGTERM removes the editor's
// own folder and ends it at once, also while its user-interface thread waits. The editor itself,
// on an X display of the test's own, removes the help's folder on SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "MixerGuiSupport.h"
#include "internal/HelpViewer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool MwExists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Waits for Done up to Limit; false when it never came.
bool MwWaitFor(const std::function<bool()>& Done, std::chrono::seconds Limit) {
  const auto until = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string MwRead(const std::string& Path) {
  std::ifstream f(Path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A child process, killed and reaped on every way out.
class MwChild {
 public:
  // Program with this process's environment, Env's variables replacing or adding to it.
  MwChild(const std::string& Program, const std::vector<std::string>& Args,
          const std::map<std::string, std::string>& Env) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (Env.count(v.substr(0, v.find('='))) == 0) env.push_back(v);
    }
    for (const auto& [k, v] : Env) env.push_back(k + "=" + v);
    std::vector<std::string> args{Program};
    args.insert(args.end(), Args.begin(), Args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&FPid, Program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
  }
  ~MwChild() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  MwChild(const MwChild&) = delete;
  MwChild& operator=(const MwChild&) = delete;

  pid_t Pid() const { return FPid; }
  // Sends Sig and waits up to Limit for the end; the wait status, or -1 when it did not end.
  int End(int Sig, std::chrono::seconds Limit) {
    ::kill(FPid, Sig);
    int status = -1;
    const bool ended = MwWaitFor([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, Limit);
    if (!ended) return -1;
    FPid = -1;
    return status;
  }

 private:
  pid_t FPid = -1;
};

// An editor holding the mixer open in file mode, its work folder in Tmp.
struct MwHolder {
  MwHolder(const std::string& Tmp, const std::string& Ready, bool Blocked)
      : ReadyFile(Ready),
        Child(KV_MIXER_HOLDER, {"--gtest_filter=MixerTest.HoldsTheMixerOpenUntilEnded"},
              Blocked ? std::map<std::string, std::string>{{"KV_MIXER_HOLD_TMP", Tmp},
                                                           {"KV_MIXER_HOLD_READY", Ready},
                                                           {"KV_MIXER_HOLD_BLOCKED", "1"}}
                      : std::map<std::string, std::string>{{"KV_MIXER_HOLD_TMP", Tmp},
                                                           {"KV_MIXER_HOLD_READY", Ready}}) {}
  // The work folder, once the mixer holds it ("" when it never did).
  std::string Folder() {
    if (!MwWaitFor([&] { return MwExists(ReadyFile); }, 90s)) return "";
    return MwRead(ReadyFile);
  }
  std::string ReadyFile;
  MwChild Child;
};

// The kv2mixer- folders in Tmp.
std::vector<std::string> MwWorkFolders(const std::string& Tmp) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Tmp, ec)) {
    const std::string n = e.path().filename();
    if (n.rfind("kv2mixer-", 0) == 0) names.push_back(e.path());
  }
  return names;
}

bool MwEndedBy(int Status, int Sig) { return Status != -1 && WIFSIGNALED(Status) && WTERMSIG(Status) == Sig; }

// The environment of an editor with folders of its own under Home, on the Qt platform Platform.
std::map<std::string, std::string> MwEditorEnv(const std::string& Home, const std::string& Platform) {
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"}) ForceDirectories(Home + "/" + sub);
  ::chmod((Home + "/runtime").c_str(), 0700);
  return {{"XDG_CONFIG_HOME", Home + "/config"},
          {"XDG_DATA_HOME", Home + "/data"},
          {"XDG_CACHE_HOME", Home + "/cache"},
          {"XDG_RUNTIME_DIR", Home + "/runtime"},
          {"TMPDIR", Home + "/tmp"},
          {"QT_QPA_PLATFORM", Platform},
          {"WAVEAUDIO_DEVICE", "null"}};
}

// Waits for the editor's start to be over: it has checked the codec libraries, the last step
// before its loop.
bool MwStarted(pid_t Pid) {
  const std::string maps = "/proc/" + std::to_string(Pid) + "/maps";
  return MwWaitFor([&] { return MwRead(maps).find("Hordel2") != std::string::npos; }, 60s);
}

// Whether the process has a handler of its own for Sig (the caught signals of /proc/PID/status).
bool MwCatches(pid_t Pid, int Sig) {
  std::istringstream status(MwRead("/proc/" + std::to_string(Pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (Sig - 1)) & 1u;
  }
  return false;
}

// Runs Command, found on PATH (no shell); true when it ends with status 0.
bool MwRun(std::vector<std::string> Command) {
  std::vector<char*> argv;
  for (std::string& a : Command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = -1;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The help's folder in Cache that holds its lock file ("" when there is none).
std::string MwHelpFolder(const std::string& Cache) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Cache, ec)) {
    const std::string p = e.path();
    if (e.path().filename().string().rfind("help-", 0) == 0 && MwExists(p + "/" + vclhelp::kHelpCacheMarker))
      return p;
  }
  return "";
}

}  // namespace

// Two editors hold the mixer open in file mode; one is killed. The editor started next, with
// that temporary folder as its own, removes the killed editor's folder and keeps the other's,
// still held; it ends at once on SIGTERM, and so does the other, taking its folder along.
TEST(MixerWorkFolders, AStartRemovesOnlyTheFoldersOfKilledEditors) {
  const std::string home = KvMakeTempSubdir("work-folders");
  const std::string tmp = home + "/cache/Veltrix";
  ForceDirectories(tmp);
  MwHolder killed(tmp, home + "/ready-killed", false), running(tmp, home + "/ready-running", false);
  const std::string gone = killed.Folder(), kept = running.Folder();
  ASSERT_FALSE(gone.empty());
  ASSERT_FALSE(kept.empty());
  ASSERT_TRUE(MwExists(gone + "/~0out.wav"));
  ASSERT_TRUE(MwEndedBy(killed.Child.End(SIGKILL, 30s), SIGKILL));
  ASSERT_TRUE(MwExists(gone));  // nothing has removed it yet

  MwChild editor(KV_EDITOR_PROGRAM, {}, MwEditorEnv(home, "offscreen"));
  ASSERT_GT(editor.Pid(), 0);
  ASSERT_TRUE(MwStarted(editor.Pid())) << "the editor never finished its start";
  EXPECT_TRUE(MwCatches(editor.Pid(), SIGTERM));
  EXPECT_FALSE(MwExists(gone));
  EXPECT_TRUE(MwExists(kept + "/~0out.wav"));
  EXPECT_TRUE(MwEndedBy(editor.End(SIGTERM, 30s), SIGTERM));
  EXPECT_TRUE(MwExists(kept + "/~0out.wav"));

  EXPECT_TRUE(MwEndedBy(running.Child.End(SIGTERM, 30s), SIGTERM));
  EXPECT_TRUE(MwWorkFolders(tmp).empty());
}

// SIGTERM to an editor holding the mixer open, in its modal loop or with its user-interface
// thread waiting: its work folder goes, and it ends as the signal ends a program, at once.
TEST(MixerWorkFolders, SigtermRemovesTheWorkFolderAndEnds) {
  const std::string home = KvMakeTempSubdir("work-folders");
  const std::string tmp = home + "/tmp";
  ForceDirectories(tmp);
  MwHolder looping(tmp, home + "/ready-looping", false), waiting(tmp, home + "/ready-waiting", true);
  for (MwHolder* h : {&looping, &waiting}) {
    SCOPED_TRACE(h->ReadyFile);
    const std::string folder = h->Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(MwExists(folder + "/~1a.wav"));
    EXPECT_TRUE(MwEndedBy(h->Child.End(SIGTERM, 30s), SIGTERM));
    EXPECT_FALSE(MwExists(folder));
  }
  EXPECT_TRUE(MwWorkFolders(tmp).empty());
}

// SIGTERM to the editor itself, as a logout sends it: the help's folder it holds (opened with
// F1, as the user opens it) goes, and it ends as the signal ends a program. Real key presses
// need an X display of the test's own: its .x11 run.
TEST(EditorSigterm, RemovesTheHelpFolderAndEnds) {
  if (std::getenv("KV_OWN_DISPLAY") == nullptr)
    GTEST_SKIP() << "needs an X display of its own (its .x11 run)";
  const std::string home = KvMakeTempSubdir("editor-sigterm");
  MwChild editor(KV_EDITOR_PROGRAM, {}, MwEditorEnv(home, "xcb"));
  ASSERT_GT(editor.Pid(), 0);
  ASSERT_TRUE(MwStarted(editor.Pid())) << "the editor never finished its start";
  const std::string cache = home + "/cache/Veltrix";
  std::string folder;
  // F1 on its window once the window is shown, again each second until the help has its folder.
  for (int i = 0; i < 60 && folder.empty(); ++i) {
    MwRun({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(editor.Pid()), "--name", ".",
           "windowfocus", "key", "F1"});
    MwWaitFor([&] { return !(folder = MwHelpFolder(cache)).empty(); }, 1s);
  }
  ASSERT_FALSE(folder.empty()) << "F1 never opened the help";
  EXPECT_TRUE(MwEndedBy(editor.End(SIGTERM, 30s), SIGTERM));
  EXPECT_FALSE(MwExists(folder));
}
