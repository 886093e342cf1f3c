// The ripping dialog under test: the main window's fixture (which registers "WNASPI32.DLL" as
// the program's main does), the virtual drive serving a disc built in the test folder, the
// current folder there (the drive test writes into it), and the ripper's clock scripted.
#pragma once
#include <deque>
#include <functional>

#include "Aspi.h"
#include "AspiTestSupport.h"
#include "MainFormFixture.h"
#include "Registry.h"
#include "SysUtils.h"
#include "U_Ripper2.h"
#include "U_Ripper2Vars.h"
#include "VirtualDiscFixture.h"

// Ticks answer a script first, then the time slept so far.
class ScriptedRipClock : public TCdClock {
 public:
  std::deque<DWORD> Script;
  DWORD Now = 0;
  DWORD Ticks() override {
    if (Script.empty()) return Now;
    const DWORD t = Script.front();
    Script.pop_front();
    return t;
  }
  void Sleep(DWORD Ms) override { Now += Ms; }
};

class RipTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    OldDir = GetCurrentDir();
    SetCurrentDir(Dir);
    SetRipClockForTests(&Clock);
    CreateForm();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    SetRipClockForTests(nullptr);
    kvtest::UseVirtualDisc("");
    unsetenv("ASPI_SYSFS_ROOT");
    SetCurrentDir(OldDir);
  }
  // A folder disc of tracks of these sizes (sectors), served with these faults.
  void UseDisc(const std::vector<std::size_t>& Sectors, const std::string& Faults = "") {
    Tracks = kvtest::WriteCdFolder(Dir + "/disc", Sectors);
    kvtest::UseVirtualDisc(Dir + "/disc", Faults);
  }
  // The launcher with the dialog's step; the step's own boxes are expected after this call.
  void ExpectDialog(std::function<void(ModalHandle&, TRipperDlg*)> Step) {
    Driver->expectModal<TRipperDlg>([this, Step](ModalHandle& h) {
      EXPECT_FALSE(Form->Visible());  // hidden and disabled while the dialog runs
      EXPECT_FALSE(Form->Enabled());
      Step(h, h.form<TRipperDlg>());
      h.close(mrCancel);
    });
  }
  static void SelectTracks(TRipperDlg* D, std::initializer_list<int> Lines) {
    for (int i = 0; i < D->TrkLstBx1->Count(); ++i) D->TrkLstBx1->SetSelected(i, false);
    for (int i : Lines) D->TrkLstBx1->SetSelected(i, true);
  }

  std::string OldDir;
  ScriptedRipClock Clock;
  std::vector<std::vector<std::uint8_t>> Tracks;
};
