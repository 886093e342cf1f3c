// The mixer's work folders across editors, with real processes: editors holding the mixer open
// in file mode (kv_mixer_holder, the editor's windows under the test driver) and the editor
// Kelvara2 of the build tree, offscreen with folders of its own. A start removes the folder of
// an editor that was killed and never one a running editor uses; SIGTERM removes the editor's
// own folder and ends it at once, also while its user-interface thread waits.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "MixerGuiSupport.h"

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

  for (const char* sub : {"config", "data", "runtime", "tmp"}) ForceDirectories(home + "/" + sub);
  ::chmod((home + "/runtime").c_str(), 0700);
  MwChild editor(KV_EDITOR_PROGRAM, {},
                 {{"XDG_CONFIG_HOME", home + "/config"},
                  {"XDG_DATA_HOME", home + "/data"},
                  {"XDG_CACHE_HOME", home + "/cache"},
                  {"XDG_RUNTIME_DIR", home + "/runtime"},
                  {"TMPDIR", home + "/tmp"},
                  {"QT_QPA_PLATFORM", "offscreen"},
                  {"WAVEAUDIO_DEVICE", "null"}});
  ASSERT_GT(editor.Pid(), 0);
  // Its start is over once it has checked the codec libraries, the last step before its loop.
  const std::string maps = "/proc/" + std::to_string(editor.Pid()) + "/maps";
  ASSERT_TRUE(MwWaitFor([&] { return MwRead(maps).find("Hordel2") != std::string::npos; }, 60s))
      << "the editor never finished its start";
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
