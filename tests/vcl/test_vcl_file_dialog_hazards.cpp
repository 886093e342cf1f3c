// The real file dialogs where the system works against them: an allocation that fails inside
// the dialog's own loop, and folders holding files that block whoever reads them (/proc/kmsg).
// The dialog must end, say why when it could not be shown, and never hang: it reads no file to
// show it, not even one whose name tells no type.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Dialogs.h"
#include "FileDialogCheck.h"
#include "TestDriver.h"
#include "TestEnv.h"

namespace {

bool InsideFileDialog(QObject* O) {
  for (; O != nullptr; O = O->parent())
    if (qobject_cast<QFileDialog*>(O) != nullptr) return true;
  return false;
}

// Every paint of a text box of a file dialog fails for want of memory, as Qt's own lookups
// inside the dialog did under an address-space limit.
class FailingPaints : public QObject {
 public:
  FailingPaints() { qApp->installEventFilter(this); }
  ~FailingPaints() override { qApp->removeEventFilter(this); }
  int Thrown = 0;

 protected:
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::Paint && qobject_cast<QLineEdit*>(O) != nullptr && InsideFileDialog(O)) {
      ++Thrown;
      throw std::bad_alloc();
    }
    return false;
  }
};

// Watches the modal windows while a dialog runs: records each box's text (and whether a file
// dialog was still open under it) and answers it; a file dialog still open at the deadline is
// rejected and recorded, so a dialog that never ends fails the test instead of hanging it.
class ModalWatch {
 public:
  explicit ModalWatch(int DeadlineMs) {
    FClock.start();
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this, DeadlineMs] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        bool dialogOpen = false;
        for (QWidget* t : QApplication::topLevelWidgets())
          dialogOpen = dialogOpen || (qobject_cast<QFileDialog*>(t) != nullptr && t->isVisible());
        Seen.push_back((dialogOpen ? "over the dialog: " : "") + box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
      } else if (auto* dlg = qobject_cast<QFileDialog*>(w); dlg && FClock.elapsed() > DeadlineMs) {
        Seen.push_back("the dialog stayed open");
        dlg->reject();
      }
    });
    FTimer.start();
  }
  std::vector<std::string> Seen;

 private:
  QElapsedTimer FClock;
  QTimer FTimer;
};

class FileDialogHazards : public ::testing::Test {
 protected:
  void SetUp() override { SetDialogService(nullptr); }
  void TearDown() override { KvInstallStrictTestHooks(); }
};

TEST_F(FileDialogHazards, AnAllocationFailingInsideTheDialogRefusesItAndTheProgramGoesOn) {
  const std::string dir = KvMakeTempSubdir("nomem");
  std::ofstream(dir + "/take.wav") << "RIFF";
  {
    FailingPaints fail;
    ModalWatch watch(5000);
    TOpenDialog d(nullptr);
    d.SetInitialDir(dir);
    EXPECT_FALSE(d.Execute());
    KvPump();
    EXPECT_GT(fail.Thrown, 0);
    EXPECT_EQ(watch.Seen,
              std::vector<std::string>{"Unable to show the Open dialog\n" + dir + "\nOut of memory"});
  }
  // The next dialog shows and paints as ever.
  ModalWatch watch(300);
  TSaveDialog d(nullptr);
  d.SetFileName(dir + "/out.wav");
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(watch.Seen, std::vector<std::string>{"the dialog stayed open"});
}

// Ends the test process when the test has not finished by the deadline: a dialog that hangs
// must fail, not hold the run for ever.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds Limit) {
    FWatch = std::thread([this, Limit] {
      std::unique_lock<std::mutex> l(FLock);
      if (!FDone.wait_for(l, Limit, [this] { return FEnded; })) {
        std::fprintf(stderr, "the file dialog hung: still open after %lld s\n",
                     static_cast<long long>(Limit.count()));
        std::fflush(stderr);
        ::_exit(1);
      }
    });
  }
  ~Deadline() {
    {
      std::lock_guard<std::mutex> l(FLock);
      FEnded = true;
    }
    FDone.notify_all();
    FWatch.join();
  }

 private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FEnded = false;
  std::thread FWatch;
};

// The files of a folder that were opened (to be read) while it watched; the folder's own listing
// does not count.
class FolderOpens {
 public:
  explicit FolderOpens(const std::string& Folder)
      : FFd(::inotify_init1(IN_NONBLOCK)), FWatch(::inotify_add_watch(FFd, Folder.c_str(), IN_OPEN)) {}
  ~FolderOpens() { ::close(FFd); }
  FolderOpens(const FolderOpens&) = delete;
  FolderOpens& operator=(const FolderOpens&) = delete;
  bool Watching() const { return FWatch >= 0; }
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(FFd, buf, sizeof(buf))) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && (e->mask & IN_ISDIR) == 0) names.emplace_back(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return names;
  }

 private:
  int FFd;
  int FWatch;
};

// Opens a real dialog, lets its folder reader go through the folder it shows (Rows entries
// listed, then a while), and closes it; where it opened.
std::string OpenAndClose(int Rows, const std::function<bool()>& Run) {
  std::string shown;
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = dlg->directory().absolutePath().toStdString();
    EXPECT_GE(KvWaitFileDialogRows(dlg, Rows), Rows);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) KvPump();
    dlg->reject();
  });
  EXPECT_FALSE(Run());
  return shown;
}

TEST_F(FileDialogHazards, ADialogOnAFolderWhoseFilesWouldBlockAReadOpensAndCloses) {
  // Qt's own icon provider learns the type of a file whose name tells none from its first bytes;
  // /proc/kmsg holds such a reader (one allowed to read it) until the kernel logs something.
  const std::string dir = KvMakeTempSubdir("untyped");
  std::ofstream(dir + "/take.wav") << "RIFF";
  std::ofstream(dir + "/notes") << "a name that tells no type";
  struct Case {
    const char* Name;
    std::string Folder;  // where it opens
    int Rows;            // what it lists there at least
    std::function<bool()> Run;
  };
  const Case cases[] = {
      {"Open", dir, 1,
       [&] {
         TOpenDialog d(nullptr);
         d.SetInitialDir(dir);
         return d.Execute();
       }},
      {"Save As", dir, 1,
       [&] {
         TSaveDialog d(nullptr);
         d.SetFileName(dir + "/out.wav");
         d.SetFilter("Wave Sound (*.wav)|*.wav");
         return d.Execute();
       }},
      {"folder picker", dir, 0,
       [&] {
         String chosen = dir;
         return SelectDirectory("Choose a folder", "", chosen);
       }},
      {"Save As in /proc", "/proc", 10,
       [&] {
         TSaveDialog d(nullptr);
         d.SetFileName("/proc/out.wav");
         return d.Execute();
       }},
      {"Open in /proc", "/proc", 10,
       [&] {
         TOpenDialog d(nullptr);
         d.SetInitialDir("/proc");
         return d.Execute();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Deadline deadline(std::chrono::seconds(60));
    FolderOpens opens(dir);
    ASSERT_TRUE(opens.Watching());
    EXPECT_EQ(OpenAndClose(c.Rows, c.Run), c.Folder);
    EXPECT_EQ(opens.Opened(), std::vector<std::string>{}) << "the dialog read files to show them";
  }
}

}  // namespace
