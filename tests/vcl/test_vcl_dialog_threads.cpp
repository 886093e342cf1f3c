// The real file dialogs when no thread can be started (an address-space limit leaves none for
// the thread Qt's dialog reads folders on, a limit on processes or threads): the user is told
// why, with the folder, and the dialog counts as cancelled instead of waiting for ever.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>

#include "Dialogs.h"
#include "FileDialogCheck.h"
#include "TestDriver.h"
#include "TestEnv.h"

namespace {

std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gRefusedThreads{0};

using PthreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// Every thread start of the test process, Qt's too, passes through here (the program's own
// definition is found first); while refused, each fails as the system fails it at a limit on
// processes or threads, with room in memory to spare.
extern "C" int pthread_create(pthread_t* Thread, const pthread_attr_t* Attr, void* (*Start)(void*),
                              void* Arg) noexcept {
  static const auto real = reinterpret_cast<PthreadCreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  if (gRefuseThreads.load()) {
    ++gRefusedThreads;
    return EAGAIN;
  }
  return real(Thread, Attr, Start, Arg);
}

namespace {

struct RefuseThreads {
  RefuseThreads() {
    gRefusedThreads = 0;
    gRefuseThreads = true;
  }
  ~RefuseThreads() { gRefuseThreads = false; }
  RefuseThreads(const RefuseThreads&) = delete;
  RefuseThreads& operator=(const RefuseThreads&) = delete;
};

class DialogThreads : public ::testing::Test {
 protected:
  void SetUp() override { SetDialogService(nullptr); }
  void TearDown() override { KvInstallStrictTestHooks(); }
};

TEST_F(DialogThreads, AFileDialogWithoutItsThreadSaysWhyAndCancels) {
  const std::string dir = KvMakeTempSubdir("nothread");
  struct Case {
    const char* Title;
    std::string Where;  // the folder or file shown
    std::function<bool()> Run;
  };
  const Case cases[] = {
      {"Open", dir,
       [&] {
         TOpenDialog d(nullptr);
         d.SetInitialDir(dir);
         return d.Execute();
       }},
      {"Save As", dir + "/out.wav",
       [&] {
         TSaveDialog d(nullptr);
         d.SetFileName(dir + "/out.wav");
         return d.Execute();
       }},
      {"Choose a folder", dir,
       [&] {
         String chosen = dir;
         return SelectDirectory("Choose a folder", "", chosen);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    QString shown;
    KvAnswerNextModal([&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
      } else {
        shown = QStringLiteral("a ") + QString::fromLatin1(w->metaObject()->className());
        if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
      }
    });
    {
      RefuseThreads refuse;
      EXPECT_FALSE(c.Run());
      EXPECT_GT(gRefusedThreads.load(), 0);
    }
    EXPECT_EQ(shown.toStdString(), std::string("Unable to show the ") + c.Title + " dialog\n" + c.Where +
                                       "\nNo thread could be started: Resource temporarily unavailable");
  }
}

}  // namespace
