// Opening an editor window the way the user does: the file it works on opened through the
// menu, the cursor or the selection placed, then its launcher run. Shared by the tests that
// go through every window (layout, help).
#pragma once
#include <ostream>
#include <string>

#include "MainFormFixture.h"

enum class TLaunchFile { Stereo, Multichannel, None };

struct TLaunch {
  const char* Name;
  TLaunchFile File;
  void (*Launch)(TMainForm*);
  bool Cursor = false;  // a cursor at frame 40 and no selection (else the whole file selected)
};

// A table row: the name, the file it opens and the launcher it runs.
#define KV_LAUNCH(Name, Multi, Launcher)                             \
  {                                                                  \
    Name, (Multi) ? TLaunchFile::Multichannel : TLaunchFile::Stereo, \
        [](TMainForm* F) { F->Launcher(nullptr); }                   \
  }
#define KV_LAUNCH_AT_CURSOR(Name, Multi, Launcher)                   \
  {                                                                  \
    Name, (Multi) ? TLaunchFile::Multichannel : TLaunchFile::Stereo, \
        [](TMainForm* F) { F->Launcher(nullptr); }, true             \
  }
#define KV_LAUNCH_NO_FILE(Name, Launcher)                               \
  {                                                                     \
    Name, TLaunchFile::None, [](TMainForm* F) { F->Launcher(nullptr); } \
  }

class EditorLaunchTest : public MainFormTest {
 protected:
  // Creates the main window and opens the launch's file: a 20,000-frame ramp, 16-bit stereo
  // PCM or 8-channel EXTENSIBLE (whose previews play two chosen channels).
  void PrepareLaunch(const TLaunch& L) {
    CreateForm();
    if (L.File == TLaunchFile::None) return;
    Form->gfExtSndDev = 1;
    OpenWav("f.wav", L.File == TLaunchFile::Multichannel ? WithRamp(kvtest::WavSpec::Extensible(8, 16), 20000)
                                                         : WithRamp(kvtest::WavSpec::Pcm(2, 16), 20000));
    if (L.Cursor) {
      Form->gfCursorPos = 40;
      Form->gfFrom = Form->gfOrigHdr.HdrSize + 39 * Form->gfOrigHdr.BlockAlign;
      Form->gfTo = Form->gfFrom;
      Form->gfSelectedLength = 0;
      Form->gfSmplSelected = false;
    } else {
      Form->SelectAll1Click(nullptr);
    }
  }
};

inline void PrintTo(const TLaunch& L, std::ostream* Os) { *Os << L.Name; }

// A test name from the launch's name ("modify-individual" gives modify_individual).
inline std::string KvLaunchTestName(const TLaunch& L) {
  std::string n = L.Name;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}
