// Modal forms and loops: results, close queries, the test driver's script, the order of
// posted messages and synchronized calls from a worker during a real modal loop,
// Terminate and Halt, help, and the screenshot helper.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "TestEnv.h"
#include "Thread.h"
#include "WinApi.h"
#include "internal/QtBridge.h"

namespace {

// A small dialog with an edit and OK and Cancel bit buttons; Events records OnShow and OnActivate
// in the order they ran, so a scripted step can see what happened before it.
class OkCancelDlg : public TForm {
 public:
  explicit OkCancelDlg(TComponent* Owner) : TForm(Owner) {
    SetCaption("Choose");
    SetPosition(poScreenCenter);
    SetBorderStyle(bsDialog);
    SetBounds(0, 0, 240, 120);
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Edit->SetBounds(8, 8, 200, 21);
    OK = new TBitBtn(this);
    OK->SetParent(this);
    OK->SetKind(bkOK);
    OK->SetBounds(40, 80, 75, 25);
    Cancel = new TBitBtn(this);
    Cancel->SetParent(this);
    Cancel->SetKind(bkCancel);
    Cancel->SetBounds(125, 80, 75, 25);
    OnShow = [this](TObject*) { Events.push_back("show"); };
    OnActivate = [this](TObject*) { Events.push_back("activate"); };
    DoCreate();
  }
  TEdit* Edit;
  TBitBtn* OK;
  TBitBtn* Cancel;
  std::vector<std::string> Events;
};

TEST(VclModal, ButtonResultsCloseTheModalFormAfterShowAndActivate) {
  struct Case {
    const char* name;
    std::function<void(ModalHandle&)> step;
    TModalResult want;
  };
  const Case cases[] = {
      {"OK button", [](ModalHandle& h) { h.click(h.form<OkCancelDlg>()->OK); }, mrOk},
      {"Cancel button", [](ModalHandle& h) { h.click(h.form<OkCancelDlg>()->Cancel); }, mrCancel},
      {"Esc", [](ModalHandle& h) { h.pressKey(VK_ESCAPE); }, mrCancel},
      {"Enter", [](ModalHandle& h) { h.pressKey(VK_RETURN); }, mrOk},
      {"close with a result", [](ModalHandle& h) { h.close(mrRetry); }, mrRetry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDriver driver;
    OkCancelDlg dlg(nullptr);
    std::vector<std::string> seen;
    driver.expectModal<OkCancelDlg>([&](ModalHandle& h) {
      // Events is copied when the script runs, which proves that show and activate both came
      // before the modal step that closes the form.
      seen = h.form<OkCancelDlg>()->Events;
      c.step(h);
    });
    EXPECT_EQ(dlg.ShowModal(), c.want);
    EXPECT_EQ(seen, (std::vector<std::string>{"show", "activate"}));
    EXPECT_FALSE(dlg.Visible());
  }
}

TEST(VclModal, CloseQueryCanKeepTheFormOpen) {
  TestDriver driver;
  OkCancelDlg dlg(nullptr);
  int asked = 0;
  // The first close query is refused and the second one allowed, so the form takes two scripted
  // closes and the query is asked exactly twice.
  dlg.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++asked > 1; };
  TCloseAction seen = caNone;
  dlg.OnClose = [&](TObject*, TCloseAction& Action) { seen = Action; };
  driver.expectModal<OkCancelDlg>([](ModalHandle& h) { h.close(mrOk); });
  driver.expectModal<OkCancelDlg>([](ModalHandle& h) { h.close(mrOk); });  // after the refusal
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(seen, caHide);
}

TEST(VclModal, UnexpectedBoxesAndFormsFailTheTest) {
  // Each block has its own driver; EXPECT_NONFATAL_FAILURE requires the block to report one
  // nonfatal failure whose text contains the given words.
  EXPECT_NONFATAL_FAILURE(
      {
        TestDriver driver;
        EXPECT_EQ(MessageDlg("Surprise", mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
      },
      "Unexpected message box: \"Surprise\"");
  EXPECT_NONFATAL_FAILURE(
      {
        TestDriver driver;
        driver.expectMessage("Data has been Modified", mrYes);
        EXPECT_EQ(MessageDlg("Something else", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0), mrYes);
      },
      "does not contain");
  EXPECT_NONFATAL_FAILURE(
      {
        TestDriver driver;
        OkCancelDlg dlg(nullptr);
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
      },
      "Unexpected modal form \"Choose\"");
  // The save dialog is expected but never opened, and this is reported by the end of the block,
  // when the driver goes.
  EXPECT_NONFATAL_FAILURE({ TestDriver driver; driver.expectSaveDialog("/tmp/x.wav"); }, "never shown");
}

TEST(VclModal, ScriptAnswersBoxesAndFileDialogsInOrder) {
  TestDriver driver;
  driver.expectMessage("Do you wish to save it ?", mrYes);
  driver.expectSaveDialog("/tmp/kv/out");
  driver.expectMessage("Invalid File Type !");
  // The expectation names only the box's second line; it is matched inside the full text, trailing
  // spaces and "\n\r" included.
  EXPECT_EQ(MessageDlg("Data has been Modified !    \n\rDo you wish to save it ?    ", mtConfirmation,
                       TMsgDlgButtons{mbYes, mbNo}, 0),
            mrYes);
  TSaveDialog save(nullptr);
  save.SetDefaultExt("wav");
  save.SetFilter("Wave Sound (*.wav)|*.wav");
  ASSERT_TRUE(save.Execute());
  // The script gave "/tmp/kv/out" and SetDefaultExt("wav") adds the extension.
  EXPECT_EQ(save.FileName(), "/tmp/kv/out.wav");  // the default extension is added
  EXPECT_EQ(Application->MessageBox("Invalid File Type !", "Kelvara2", MB_OK | MB_ICONERROR), IDOK);
  ASSERT_EQ(driver.Messages.size(), 2u);
  // The save dialog is not counted among Messages; the second box is the MessageBox call, and
  // MB_ICONERROR makes it an mtError box.
  EXPECT_EQ(driver.Messages[1].Type, mtError);
  EXPECT_EQ(driver.FileDialogs.at(0).Filter, "Wave Sound (*.wav)|*.wav");
}

// A form that records the messages posted to it.
class MsgForm : public TForm {
 public:
  using TForm::TForm;
  // Only messages from WM_USER up are logged, and WParam 2 ends the modal loop this form runs in.
  void WndProc(TMessage& M) override {
    if (M.Msg >= WM_USER) {
      Log->push_back("msg " + std::to_string(M.WParam));
      if (M.WParam == 2) SetModalResult(mrOk);
    }
  }
  std::vector<std::string>* Log = nullptr;
};

class Poster : public TThread {
 public:
  // The thread is created suspended and only started from OnShow, once the modal loop is about to
  // run and the handle exists.
  Poster(HWND W, std::vector<std::string>* L) : TThread(true), Wnd(W), Log(L) {}
  void Execute() override {
    PostMessage(Wnd, WM_USER, 1, 0);
    // Synchronize waits until the main thread has run the call, so the expected log puts it after
    // message 1 and before message 2, as they were queued.
    Synchronize([this] { Log->push_back("sync"); });
    PostMessage(Wnd, WM_USER, 2, 0);
  }
  HWND Wnd;
  std::vector<std::string>* Log;
};

TEST(VclModal, RealModalLoopServesMessagesAndSynchronizedCallsInOrder) {
  SetModalHook(nullptr);  // a real loop, woken by the worker's queueing
  std::vector<std::string> log;
  MsgForm form(nullptr);
  form.Log = &log;
  form.SetCaption("Loop");
  std::unique_ptr<Poster> worker;
  form.OnShow = [&](TObject*) {
    worker = std::make_unique<Poster>(form.Handle(), &log);
    worker->Start();
  };
  EXPECT_EQ(form.ShowModal(), mrOk);
  // WaitFor lets the worker finish before the log is read, and the strict test hooks are put back
  // for the tests that follow.
  worker->WaitFor();
  KvInstallStrictTestHooks();
  EXPECT_EQ(log, (std::vector<std::string>{"msg 1", "sync", "msg 2"}));
}

TEST(VclModal, AModalLoopOpenedInAHandlerDispatchesTheLaterMessages) {
  SetModalHook(nullptr);
  std::vector<std::string> log;
  TForm inner(nullptr);
  // The first message's handler opens a modal form; the second closes it from inside that loop.
  struct Opener : MsgForm {
    using MsgForm::MsgForm;
    TForm* Inner = nullptr;
    void WndProc(TMessage& M) override {
      if (M.Msg != WM_USER) return;
      Log->push_back("msg " + std::to_string(M.WParam));
      // ShowModal blocks inside the first message's handler; the inner loop dispatches message 2,
      // which sets mrAbort, and the log shows that result as 3.
      if (M.WParam == 1) Log->push_back("inner " + std::to_string(Inner->ShowModal()));
      if (M.WParam == 2) Inner->SetModalResult(mrAbort);
    }
  } opener(nullptr);
  opener.Log = &log;
  opener.Inner = &inner;
  PostMessage(opener.Handle(), WM_USER, 1, 0);
  PostMessage(opener.Handle(), WM_USER, 2, 0);
  KvPump();
  KvInstallStrictTestHooks();
  // "msg 2" comes before "inner 3": the later message was served by the nested loop, not after the
  // outer handler returned.
  EXPECT_EQ(log, (std::vector<std::string>{"msg 1", "msg 2", "inner 3"}));
}

// A modal window that steps aside for a dialog and comes back while a handler of its own loop
// goes on working (a run's progress window after its Save As) is on the screen at once, not
// only when the handler ends.
TEST(VclModal, AModalWindowShownAgainInsideItsLoopIsOnTheScreenAtOnce) {
  // isExposed only says something under a real X display, so other platforms skip the test.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  SetModalHook(nullptr);
  struct Progress : TForm {
    using TForm::TForm;
    bool Exposed = false;
    void WndProc(TMessage& M) override {
      if (M.Msg != WM_USER) return;
      SetVisible(false);
      SetVisible(true);
      const QWindow* w = vclq::WidgetOf(this)->windowHandle();
      // Exposure is read right after the form is shown again, still inside the handler, before the
      // loop gets any chance to paint.
      Exposed = w != nullptr && w->isExposed();
      SetModalResult(mrOk);
    }
  } form(nullptr);
  form.SetCaption("Progress");
  form.SetBounds(0, 0, 300, 100);
  PostMessage(form.Handle(), WM_USER, 1, 0);
  EXPECT_EQ(form.ShowModal(), mrOk);
  KvInstallStrictTestHooks();
  EXPECT_TRUE(form.Exposed);
}

TEST(VclModal, ShowingAProgressWindowServesNoMessages) {
  std::vector<std::string> log;
  MsgForm target(nullptr);
  target.Log = &log;
  PostMessage(target.Handle(), WM_USER, 5, 0);
  TForm progress(nullptr);
  progress.Show();  // before a blocking loop: mapped and painted, nothing else runs
  // The posted message waits: Show dispatches nothing, and only KvPump delivers message 5.
  EXPECT_TRUE(log.empty());
  KvPump();
  EXPECT_EQ(log, std::vector<std::string>{"msg 5"});
}

TEST(VclModal, TerminateBeforeRunReturnsAtOnceAndHaltIsRecorded) {
  TestDriver driver;
  TApplication app;
  // Terminate before Run makes Run return at once.
  app.Terminate();
  app.Run();  // would block forever otherwise
  // With the driver installed, Halt is recorded in Halts instead of ending the process.
  Halt(3);
  EXPECT_EQ(driver.Halts, std::vector<int>{3});
}

TEST(VclModal, HelpCallsAreRecordedAndHelpWithoutAFileIsSaidAtEveryRequest) {
  {
    TestDriver driver;
    Application->HelpContext(78);
    Application->HelpCommand(HELP_FINDER, 0);
    ASSERT_EQ(driver.HelpCalls.size(), 2u);
    EXPECT_EQ(driver.HelpCalls[0].Data, 78);
    EXPECT_EQ(driver.HelpCalls[1].Command, HELP_FINDER);
  }
  TestDriver driver;
  // With no help hook, each request falls back to a "Help is not available" box and HelpContext
  // returns false, so both requests need an expected box.
  SetHelpHook(nullptr);
  TApplication app;
  driver.expectMessage("Help is not available");
  driver.expectMessage("Help is not available");
  EXPECT_FALSE(app.HelpContext(5));
  EXPECT_FALSE(app.HelpContext(6));
  KvInstallStrictTestHooks();
  // After the strict hooks are back, the dialog service is pointed at this driver again for the
  // rest of its life.
  SetDialogService(&driver);
}

TEST(VclModal, ScreenshotOfAForm) {
  OkCancelDlg dlg(nullptr);
  dlg.Show();
  const std::string path = KvMakeTempSubdir("shot") + "/dlg.png";
  ASSERT_TRUE(SaveFormScreenshot(&dlg, path));
  QImage img(QString::fromStdString(path));
  // The saved picture must be exactly the form's size.
  EXPECT_EQ(img.width(), dlg.Width());
  EXPECT_EQ(img.height(), dlg.Height());
}

}  // namespace
