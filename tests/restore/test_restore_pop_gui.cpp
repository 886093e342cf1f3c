// The pop filters through the main window: the parameter dialog's width rule, a clicky file
// losing its clicks, a clean file left unmarked, and the manual repair's actions.
#include <atomic>
#include <chrono>
#include <thread>

#include "RestoreGuiSupport.h"
#include "U_AutoPop.h"
#include "U_ManPop.h"
#include "WinShell.h"

using namespace restoretest;

namespace {

// Silence with bursts of Width equal samples at the given frames, in both channels.
kvtest::WavSpec Clicky(int Chans, int Frames, std::vector<int> At, int Width, int Chan = -1) {
  return Pcm16(Chans, Frames, [=](int i, int c) {
    if (Chan >= 0 && c != Chan) return 0;
    for (int a : At)
      if (i >= a && i < a + Width) return 12000;
    return 0;
  });
}

void AcceptDefaults(TestDriver& D) {
  D.expectModal<TAutoPopDlg>([](ModalHandle& h) { h.click(h.form<TAutoPopDlg>()->OKBtn); });
}

}  // namespace

class PopGuiTest : public MainFormTest {};

TEST_F(PopGuiTest, DialogKeepsTheMaximumAboveTheMinimum) {
  CreateForm();
  OpenWav("a.wav", Clicky(1, 500, {}, 0));
  Driver->expectModal<TAutoPopDlg>([](ModalHandle& h) {
    auto* d = h.form<TAutoPopDlg>();
    EXPECT_EQ(d->APAmpEdit1->Text(), "4.0");
    EXPECT_EQ(d->APMinEdit3->Text(), "5");
    EXPECT_EQ(d->APMaxEdit4->Text(), "20");
    EXPECT_EQ(d->APViolEdit1->Text(), "6");
    EXPECT_EQ(d->APBndFailViolEdit1->Text(), "5");
    KvSaveShot(d, "restore_autopop_dlg");
    d->APMaxTrkBr1->SetPosition(6);
    d->APMinTrkBr1->SetPosition(7);
    EXPECT_EQ(d->APMaxTrkBr1->Position(), 8);
    d->APMaxTrkBr1->SetPosition(5);
    EXPECT_EQ(d->APMaxTrkBr1->Position(), 8);
    EXPECT_EQ(d->APMaxEdit4->Text(), "8");
    d->APAmpTrkBr1->SetPosition(55);
    EXPECT_EQ(d->APAmpEdit1->Text(), "5.5");
    h.click(d->CancelBtn);
  });
  Form->AutoPopFilter1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
}

TEST_F(PopGuiTest, ClickyFileLosesItsClicks) {
  CreateForm();
  OpenWav("c.wav", Clicky(2, 6000, {1000, 3000, 4500}, 8));
  AcceptDefaults(*Driver);
  Form->AutoPopFilter1Click(nullptr);
  for (int a : {1000, 3000, 4500})
    for (int i = a; i < a + 8; ++i) {
      EXPECT_EQ(StreamSample(Form, i, 0), 0) << i;
      EXPECT_EQ(StreamSample(Form, i, 1), 0) << i;
    }
  EXPECT_TRUE(Form->gfModified);
  EXPECT_TRUE(Form->Undo1->Enabled());
  EXPECT_EQ(Panel(0), "Modified");
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");  // the output reopened
}

TEST_F(PopGuiTest, CleanFileStaysUnmarked) {
  CreateForm();
  OpenWav("n.wav", Pcm16(1, 5000, [](int i, int) { return Sine(i, 3000, 1, 400); }));
  AcceptDefaults(*Driver);
  Form->AutoPopFilter1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_FALSE(Form->Undo1->Enabled());
}

// Manual repair: the found pops, each action's frames, and the switch to the right channel.
TEST_F(PopGuiTest, ManualActionsAndChannelSwitch) {
  CreateForm();
  // Left: pops at 1000 and 2000 (width 8, value 12000) and a sample of 500 before the second;
  // right: one pop at 3000.
  OpenWav("m.wav", Pcm16(2, 5000, [](int i, int c) {
            if (c == 0 && ((i >= 1000 && i < 1008) || (i >= 2000 && i < 2008))) return 12000;
            if (c == 1 && i >= 3000 && i < 3008) return -12000;
            return 0;
          }));
  Driver->expectModal<TAutoPopDlg>([](ModalHandle& h) {
    auto* d = h.form<TAutoPopDlg>();
    EXPECT_EQ(d->Caption(), "Manual Pop Filtering...");
    EXPECT_FALSE(d->NoteLbl1->Visible());
    EXPECT_EQ(d->OKBtn->Top(), 356);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TManPopDlg>([&](ModalHandle& h) {
    auto* d = h.form<TManPopDlg>();
    h.pump();
    EXPECT_EQ(d->LPops, 2);
    EXPECT_EQ(d->RPops, 1);
    EXPECT_EQ(d->ChnSTxt2->Caption(), "Left");
    EXPECT_EQ(d->StartSTxt->Caption(), "1001");
    EXPECT_EQ(d->EndSTxt->Caption(), "1008");
    EXPECT_EQ(d->WinStartSTxt->Caption(), "991");
    EXPECT_EQ(d->PopStartValSTxt->Caption(), "12000");
    EXPECT_EQ(d->ShowPopPntBx1->Canvas()->Pixels(0, 175), clLime);  // the zero line, then the trace
    KvSaveShot(d, "restore_manpop_pop");
    // Force the first pop to 7, the frames of the other channel kept.
    h.click(d->ForceBtn);
    d->FrcValTrkBr->SetPosition(7);
    EXPECT_EQ(d->FrcValEdit->Text(), "7");
    KvSaveShot(d, "restore_manpop_force");
    h.click(d->ApplyBtn);
    for (int i = 1000; i < 1008; ++i) EXPECT_EQ(StreamSample(MainForm, i, 0), 7);
    EXPECT_EQ(StreamSample(MainForm, 999, 0), 0);
    EXPECT_EQ(d->StartSTxt->Caption(), "2001");
    // Edit a sample of the before window by hand and save: that frame is written too.
    h.click(d->ManEditBtn);
    EXPECT_EQ(d->FixPopCurPosEdit->Text(), "1991");
    d->FixPopCurPosScrlBr->SetPosition(3);
    EXPECT_EQ(d->FixPopCurPosEdit->Text(), "1993");
    d->FixPopValTrkBr->SetPosition(-99);
    EXPECT_EQ(d->FixPopValEdit->Text(), "-99");
    KvSaveShot(d, "restore_manpop_edit");
    h.click(d->SaveBtn);
    EXPECT_EQ(StreamSample(MainForm, 1992, 0), -99);
    EXPECT_EQ(StreamSample(MainForm, 2000, 0), 12000);  // the pop itself kept its values
    // The right channel's pop follows; reduce it to its neighbours' level (all zero).
    EXPECT_EQ(d->ChnSTxt2->Caption(), "Right");
    h.click(d->ReduceBtn);
  });
  Form->ManPopFilterClick(nullptr);
  for (int i = 3000; i < 3008; ++i) EXPECT_EQ(StreamSample(Form, i, 1), 0);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");
}

TEST_F(PopGuiTest, IgnoringEveryPopLeavesTheFileUnmarked) {
  CreateForm();
  OpenWav("i.wav", Clicky(1, 4000, {1000, 2500}, 10));
  Driver->expectModal<TAutoPopDlg>([](ModalHandle& h) { h.click(h.form<TAutoPopDlg>()->OKBtn); });
  Driver->expectModal<TManPopDlg>([](ModalHandle& h) {
    auto* d = h.form<TManPopDlg>();
    h.click(d->IgnoreBtn);
    h.click(d->IgnoreBtn);  // the last pop closes the dialog
  });
  Form->ManPopFilterClick(nullptr);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(StreamSample(Form, 1000, 0), 12000);
}

TEST_F(PopGuiTest, NoPopsFound) {
  CreateForm();
  OpenWav("q.wav", Clicky(1, 3000, {}, 0));
  Driver->expectModal<TAutoPopDlg>([](ModalHandle& h) { h.click(h.form<TAutoPopDlg>()->OKBtn); });
  Driver->expectModal<TManPopDlg>([](ModalHandle& h) {
    auto* d = h.form<TManPopDlg>();
    EXPECT_EQ(d->ChnSTxt->Caption(), "NO POPS FOUND !!!");
    EXPECT_TRUE(d->OKBtn->Visible());
    EXPECT_FALSE(d->SmplTxt->Visible());
    KvSaveShot(d, "restore_manpop_none");
    h.click(d->OKBtn);
  });
  Form->ManPopFilterClick(nullptr);
  EXPECT_FALSE(Form->gfModified);
}

// Esc during the left pass: the pop repaired before it stays repaired and marks the file;
// the right channel is left unscanned.
TEST_F(PopGuiTest, EscStopsTheScan) {
  CreateForm();
  OpenWav("e.wav", Pcm16(2, 400000, [](int i, int c) {
            if (c == 0 && i >= 500 && i < 508) return 12000;
            if (c == 1 && i >= 390000 && i < 390008) return 12000;
            return 0;
          }));
  AcceptDefaults(*Driver);
  std::atomic<bool> Done{false};
  std::thread Presser([&] {
    while (!Done) {
      KvTestPressEscape();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  Form->AutoPopFilter1Click(nullptr);
  Done = true;
  Presser.join();
  EXPECT_EQ(StreamSample(Form, 500, 0), 0);
  EXPECT_EQ(StreamSample(Form, 390000, 1), 12000);
  EXPECT_TRUE(Form->gfModified);
}
