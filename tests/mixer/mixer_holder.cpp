// The editor that the work-folder tests kill or end (test_mixer_work_folders.cpp starts it; it is
// no test of its own): the main window with the mixer open in file mode, a lane loaded, held in
// the mixer's modal loop until the process is ended. It ends on SIGTERM as the editor's main
// sets it to.
//   KV_MIXER_HOLD_TMP    the temporary folder the mixer's work folder goes in
//   KV_MIXER_HOLD_READY  the file the work folder's path is written to once the mixer holds it
//   KV_MIXER_HOLD_BLOCKED=1: the user-interface thread then waits without serving its loop
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "LockedFolder.h"
#include "MixerGuiSupport.h"

TEST_F(MixerTest, HoldsTheMixerOpenUntilEnded) {
  const char* tmp = std::getenv("KV_MIXER_HOLD_TMP");
  const char* ready = std::getenv("KV_MIXER_HOLD_READY");
  ASSERT_TRUE(tmp != nullptr && ready != nullptr);
  const bool blocked = std::getenv("KV_MIXER_HOLD_BLOCKED") != nullptr;
  // Never outlives the test that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ASSERT_TRUE(RemoveLockedFoldersOnSigterm());
  MakeForm(true);
  Form->gfDfltTmpDir = tmp;
  OpenWav("out.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
  const std::string a = Stereo("a.wav", 5000, 300, 300);
  RunMixer(true, [&](ModalHandle& h, TMxrDlg* m) {
    OpenLane(h, m, 1, a);
    ASSERT_TRUE(m->fWorkDir != nullptr);
    const std::string fresh = std::string(ready) + ".new";
    std::ofstream(fresh) << m->fWorkDir->Path();
    ASSERT_EQ(std::rename(fresh.c_str(), ready), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < until) {
      if (!blocked) KvPump();
      std::this_thread::sleep_for(std::chrono::milliseconds(blocked ? 1000 : 10));
    }
  });
}
