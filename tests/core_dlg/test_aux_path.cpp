// The auxiliary-programs dialog against a real main window: filled from its fields,
// checked when the focus leaves a panel, browsed, and written back only on OK.
#include <fstream>
#include <functional>

#include "DlgTestSupport.h"
#include "U_AuxPath.h"

class AuxPathTest : public DlgMainFormTest {
 protected:
  void SetUp() override {
    DlgMainFormTest::SetUp();
    ProgDir = KvMakeTempSubdir("aux");
    std::ofstream(ProgDir + "/player") << "#!/bin/sh\n";
    Form->gfCD_Dir = ProgDir;
    Form->gfCD_EXE = "player";
    Form->gfCD_Use = true;
    Form->gfMix_Dir = "/nowhere";
    Form->gfMix_EXE = "mixer";
    Form->gfMix_Use = false;
  }
  // Neither program is there: the CD player's file is missing and the mixer's side is used.
  void BothProgramsMissing() {
    Form->gfCD_EXE = "nosuch";
    Form->gfMix_Use = true;
  }
  std::string ProgDir;
};

TEST_F(AuxPathTest, FilledFromTheMainWindowWithUnusedSideDisabled) {
  TAuxPrgmDlg1 dlg(Form);
  EXPECT_EQ(dlg.Caption(), "Auxillary Programs and Paths");
  EXPECT_EQ(dlg.CDDirEdit1->Text(), ProgDir);
  EXPECT_EQ(dlg.CDExeEdit1->Text(), "player");
  EXPECT_TRUE(dlg.CDUseChkBx1->Checked());
  EXPECT_EQ(dlg.MixDirEdit1->Text(), "/nowhere");
  EXPECT_FALSE(dlg.MixUseChkBx1->Checked());
  for (TControl* c : std::initializer_list<TControl*>{dlg.CDExeTxt1, dlg.CDExeEdit1, dlg.CDDirTxt1,
                                                      dlg.CDDirEdit1, dlg.CDBrwBtn1}) {
    EXPECT_TRUE(c->Enabled()) << c->Name();
  }
  for (TControl* c : std::initializer_list<TControl*>{dlg.MixExeTxt1, dlg.MixExeEdit1, dlg.MixDirTxt1,
                                                      dlg.MixDirEdit1, dlg.MixBrwBtn1}) {
    EXPECT_FALSE(c->Enabled()) << c->Name();
  }
  EXPECT_TRUE(dlg.MixUseChkBx1->Enabled());
  EXPECT_EQ(dlg.CDExeEdit1->HelpContext(), 8);
  EXPECT_EQ(dlg.MixBrwBtn1->HelpContext(), 8);
  EXPECT_EQ(dlg.Button1->Hint(), "Apply Changes");
  EXPECT_EQ(dlg.Button2->Hint(), "Abort Changes");
}

TEST_F(AuxPathTest, LeavingAPanelChecksTheUsedSidesPath) {
  struct Case {
    const char* name;
    bool use;
    std::string dir, exe;
    bool refused;
  };
  const Case cases[] = {
      {"good path", true, ProgDir, "player", false},
      {"one trailing slash is dropped", true, ProgDir + "/", "player", false},
      {"missing file", true, ProgDir, "nosuch", true},
      {"the root folder with a relative file", true, "/", ProgDir.substr(1) + "/player", false},
      {"empty texts", true, "", "", true},
      {"a folder is not a program", true, "/", "usr", true},
      {"unused side accepts anything", false, "/nowhere", "nothing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TAuxPrgmDlg1>();
      d->CDUseChkBx1->SetChecked(c.use);
      d->CDDirEdit1->SetText(c.dir);
      d->CDExeEdit1->SetText(c.exe);
      d->CDDirEdit1->SetFocus();
      d->MixUseChkBx1->SetFocus();  // leaves the CD panel
      if (c.refused) {
        EXPECT_EQ(d->CDDirEdit1->Text(), kAuxProgramDir);
        EXPECT_EQ(d->CDExeEdit1->Text(), kAuxCDPlayerExe);
        EXPECT_EQ(d->ActiveControl(), d->CDExeEdit1);
        KvSaveShot(d, "AuxPrgmDlg1_refused");
      } else {
        EXPECT_EQ(d->CDDirEdit1->Text(), c.dir);
        EXPECT_EQ(d->ActiveControl(), d->MixUseChkBx1);
      }
      h.click(d->Button2);
    });
    if (c.refused) Driver->expectMessage("Invalid CD Player file name or path");
    const size_t beeps = Driver->Beeps.size();
    Form->AuxPrograms1Click(nullptr);
    Driver->verify();
    EXPECT_EQ(Driver->Beeps.size(), beeps + (c.refused ? 1 : 0));
  }
}

TEST_F(AuxPathTest, MixerPanelHasItsOwnMessageAndDefaults) {
  Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TAuxPrgmDlg1>();
    h.click(d->MixUseChkBx1);
    EXPECT_TRUE(d->MixDirEdit1->Enabled());
    d->MixExeEdit1->SetFocus();
    d->CDExeEdit1->SetFocus();
    EXPECT_EQ(d->MixDirEdit1->Text(), kAuxProgramDir);
    EXPECT_EQ(d->MixExeEdit1->Text(), kAuxMixerExe);
    EXPECT_EQ(d->ActiveControl(), d->MixExeEdit1);
    // OK checks the panel it leaves: a program that is there passes, wherever the tests run.
    d->MixDirEdit1->SetText(ProgDir);
    d->MixExeEdit1->SetText("player");
    h.click(d->Button1);
  });
  Driver->expectMessage("Invalid Mixer file name or path");
  Form->AuxPrograms1Click(nullptr);
  EXPECT_EQ(Form->gfMix_Dir, ProgDir);
  EXPECT_EQ(Form->gfMix_EXE, "player");
  EXPECT_TRUE(Form->gfMix_Use);
  EXPECT_TRUE(Form->MixButton1->Enabled());
}

TEST_F(AuxPathTest, OkWritesBackAndCancelOrTheCloseBoxDoNot) {
  struct Case {
    const char* name;
    std::function<void(ModalHandle&)> close;
    bool written;
  };
  const Case cases[] = {
      {"OK", [](ModalHandle& h) { h.click(h.form<TAuxPrgmDlg1>()->Button1); }, true},
      {"Cancel", [](ModalHandle& h) { h.click(h.form<TAuxPrgmDlg1>()->Button2); }, false},
      {"Esc", [](ModalHandle& h) { h.pressKey(VK_ESCAPE); }, false},
      {"close box", [](ModalHandle& h) { h.form()->UserClose(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form->gfCD_Use = true;
    Form->gfCD_EXE = "player";
    Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TAuxPrgmDlg1>();
      h.click(d->CDUseChkBx1);  // unchecked: the side is off and its path is not checked
      EXPECT_FALSE(d->CDExeEdit1->Enabled());
      d->CDExeEdit1->SetText("anything");
      c.close(h);
    });
    Form->AuxPrograms1Click(nullptr);
    EXPECT_EQ(Form->gfCD_Use, !c.written);
    EXPECT_EQ(Form->gfCD_EXE, c.written ? "anything" : "player");
    // The tool button follows the setting after every run of the dialog.
    EXPECT_EQ(Form->CDButton1->Enabled(), !c.written);
  }
}

TEST_F(AuxPathTest, BrowseStartsInTheProgramsFolderAndSplitsTheChoice) {
  Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TAuxPrgmDlg1>();
    h.click(d->CDBrwBtn1);
    EXPECT_EQ(d->CDExeEdit1->Text(), "player");
    EXPECT_EQ(d->CDDirEdit1->Text(), ProgDir);
    KvSaveShot(d, "AuxPrgmDlg1");
    h.click(d->Button1);
  });
  Driver->expectOpenDialog(ProgDir + "/player");
  Form->gfCD_Dir = "/somewhere/else";
  Form->AuxPrograms1Click(nullptr);
  ASSERT_EQ(Driver->FileDialogs.size(), 1u);
  EXPECT_EQ(Driver->FileDialogs[0].InitialDir, kAuxProgramDir);
  EXPECT_EQ(Form->gfCD_Dir, ProgDir);
  EXPECT_EQ(Form->gfCD_EXE, "player");
}

// Both programs missing (a first run where neither default is installed): the check that
// refuses one panel takes the focus back, and that move never runs the other panel's check.
TEST_F(AuxPathTest, ACheckTakingTheFocusBackNeverChecksTheOtherPanel) {
  struct Case {
    const char* name;
    std::function<void(ModalHandle&, TAuxPrgmDlg1*)> leave;
    const char* message;
    bool cdRefused;
  };
  const Case cases[] = {
      {"Tab from the CD panel",
       [](ModalHandle& h, TAuxPrgmDlg1* d) {
         d->CDUseChkBx1->SetFocus();
         h.pressKey(VK_TAB);
       },
       "Invalid CD Player file name or path", true},
      {"Shift+Tab from the mixer panel",
       [](ModalHandle& h, TAuxPrgmDlg1* d) {
         d->MixExeEdit1->SetFocus();
         h.pressKey(VK_TAB, TShiftState{ssShift});
       },
       "Invalid Mixer file name or path", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BothProgramsMissing();
    Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TAuxPrgmDlg1>();
      c.leave(h, d);
      h.pump();
      EXPECT_EQ(d->ActiveControl(), c.cdRefused ? d->CDExeEdit1 : d->MixExeEdit1);
      // The side that was left is reset, the other one is untouched.
      EXPECT_EQ(d->CDExeEdit1->Text(), c.cdRefused ? kAuxCDPlayerExe : "nosuch");
      EXPECT_EQ(d->MixExeEdit1->Text(), c.cdRefused ? "mixer" : kAuxMixerExe);
      EXPECT_EQ(d->MixDirEdit1->Text(), c.cdRefused ? "/nowhere" : kAuxProgramDir);
      h.pressKey(VK_ESCAPE);  // Cancel stays reachable
    });
    Driver->expectMessage(c.message);  // once: a second box would fail the test
    const size_t beeps = Driver->Beeps.size();
    Form->AuxPrograms1Click(nullptr);
    Driver->verify();
    EXPECT_EQ(Driver->Beeps.size(), beeps + 1);
    EXPECT_EQ(Form->gfCD_EXE, "nosuch");  // cancelled: nothing written
  }
}

TEST_F(AuxPathTest, OkStaysReachableAfterARefusal) {
  BothProgramsMissing();
  Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TAuxPrgmDlg1>();
    d->CDUseChkBx1->SetFocus();
    h.pressKey(VK_TAB);
    ASSERT_EQ(d->ActiveControl(), d->CDExeEdit1);
    d->CDDirEdit1->SetText(ProgDir);
    d->CDExeEdit1->SetText("player");
    h.click(d->Button1);  // leaving the CD panel now passes its check
  });
  Driver->expectMessage("Invalid CD Player file name or path");
  Form->AuxPrograms1Click(nullptr);
  EXPECT_EQ(Form->gfCD_Dir, ProgDir);
  EXPECT_EQ(Form->gfCD_EXE, "player");
  EXPECT_EQ(Form->gfMix_EXE, "mixer");  // its panel was never entered, so never checked
  EXPECT_TRUE(Form->CDButton1->Enabled());
}

// The program in a checked panel missing (a first run where the default is not installed):
// Cancel clicked, or the close box used, with the focus in that panel closes the dialog at
// once, with no message, and drops what was typed.
TEST_F(AuxPathTest, CancelOrTheCloseBoxCloseWithTheFocusInAPanelWhosePathIsWrong) {
  struct Case {
    const char* name;
    TEdit* TAuxPrgmDlg1::*edit;
    bool closeBox;
  };
  const Case cases[] = {
      {"Cancel from the CD file name", &TAuxPrgmDlg1::CDExeEdit1, false},
      {"Cancel from the CD folder", &TAuxPrgmDlg1::CDDirEdit1, false},
      {"Cancel from the mixer file name", &TAuxPrgmDlg1::MixExeEdit1, false},
      {"the close box from the CD file name", &TAuxPrgmDlg1::CDExeEdit1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BothProgramsMissing();
    Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TAuxPrgmDlg1>();
      (d->*c.edit)->SetFocus();
      h.typeText("x");
      ASSERT_EQ(d->ActiveControl(), d->*c.edit);
      if (c.closeBox) {
        d->UserClose();
      } else {
        h.click(d->Button2);
      }
      EXPECT_EQ(d->ModalResult(), mrCancel);
    });
    const size_t beeps = Driver->Beeps.size();
    Form->AuxPrograms1Click(nullptr);
    Driver->verify();
    EXPECT_TRUE(Driver->Messages.empty());
    EXPECT_EQ(Driver->Beeps.size(), beeps);
    EXPECT_EQ(Form->gfCD_EXE, "nosuch");
    EXPECT_EQ(Form->gfCD_Dir, ProgDir);
    EXPECT_EQ(Form->gfMix_EXE, "mixer");
  }
}

// The check that Cancel passes by still runs when the focus goes on from Cancel to another
// control of the dialog; back into the panel it was never left.
TEST_F(AuxPathTest, APanelLeftForCancelIsCheckedWhenTheFocusGoesOn) {
  Form->gfCD_EXE = "nosuch";
  Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TAuxPrgmDlg1>();
    d->CDExeEdit1->SetFocus();
    h.pressKey(VK_TAB, TShiftState{ssShift});  // the file name is the panel's first: Cancel
    ASSERT_EQ(d->ActiveControl(), d->Button2);
    h.pressKey(VK_TAB);  // back into the panel
    ASSERT_EQ(d->ActiveControl(), d->CDExeEdit1);
    EXPECT_EQ(d->CDExeEdit1->Text(), "nosuch");
    h.pressKey(VK_TAB, TShiftState{ssShift});
    h.pressKey(VK_TAB, TShiftState{ssShift});  // from Cancel on to OK: the panel is left
    h.pump();
    EXPECT_EQ(d->ActiveControl(), d->CDExeEdit1);
    EXPECT_EQ(d->CDExeEdit1->Text(), kAuxCDPlayerExe);
    EXPECT_EQ(d->CDDirEdit1->Text(), kAuxProgramDir);
    h.click(d->Button2);
  });
  Driver->expectMessage("Invalid CD Player file name or path");  // once
  Form->AuxPrograms1Click(nullptr);
  Driver->verify();
  EXPECT_EQ(Form->gfCD_EXE, "nosuch");
}
