// The real file dialogs when no thread can be started (an address-space limit leaves none for
// the thread Qt's dialog reads folders on, a limit on processes or threads): the user is told
// why, with the folder, and the dialog counts as cancelled instead of waiting for ever.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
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
// definition is found first); while refused, each fails with the system's EAGAIN.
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

// Leaves the process less address space than one thread stack beyond what it has mapped: no new
// thread stack can be mapped, while the small allocations of a message box still succeed.
class NoRoomForAStack {
 public:
  NoRoomForAStack() {
    pthread_attr_t attr;
    std::size_t stack = 0;
    ::pthread_attr_init(&attr);
    ::pthread_attr_getstacksize(&attr, &stack);
    ::pthread_attr_destroy(&attr);
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t mappedKiB = 0;
    while (status >> key && key != "VmSize:") status.ignore(4096, '\n');
    status >> mappedKiB;
    ::getrlimit(RLIMIT_AS, &FWas);
    rlimit tight = FWas;
    tight.rlim_cur = mappedKiB * 1024 + stack / 2;
    FSet = mappedKiB > 0 && stack > 0 && ::setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~NoRoomForAStack() { ::setrlimit(RLIMIT_AS, &FWas); }
  NoRoomForAStack(const NoRoomForAStack&) = delete;
  NoRoomForAStack& operator=(const NoRoomForAStack&) = delete;
  bool Set() const { return FSet; }

 private:
  rlimit FWas{};
  bool FSet = false;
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
  // The system gives EAGAIN both at a limit on processes or threads and when a thread's stack
  // cannot be mapped: the reason shown tells which.
  const struct {
    bool RoomForAStack;
    const char* Reason;
  } limits[] = {{true, "Resource temporarily unavailable"}, {false, "Out of memory"}};
  for (const auto& limit : limits) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Title) + ", " + limit.Reason);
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
        std::optional<NoRoomForAStack> noRoom;
        if (!limit.RoomForAStack) {
          ASSERT_TRUE(noRoom.emplace().Set());
        }
        EXPECT_FALSE(c.Run());
        EXPECT_GT(gRefusedThreads.load(), 0);
      }
      // The box breaks a line too long for the screen at its spaces: every line break is
      // compared as one space.
      std::string expected = std::string("Unable to show the ") + c.Title + " dialog\n" + c.Where +
                             "\nNo thread could be started: " + limit.Reason;
      std::replace(expected.begin(), expected.end(), '\n', ' ');
      EXPECT_EQ(shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(), expected);
    }
  }
}

}  // namespace
