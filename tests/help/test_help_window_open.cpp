// How the help window opens: the Help menu on the contents' start page whatever was read
// before, inside the screen's available area, its cache folder left behind by a killed editor
// removed at the next start (and no folder the editor did not make), and a damaged collection
// or pages file said to be one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHelpEngine>
#include <QScreen>
#include <QWidget>
#include <fstream>
#include <random>

#include "HelpFixture.h"
#include "MainFormFixture.h"
#include "internal/HelpViewer.h"

namespace {

class HelpOpenTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Collection = KvInstallHelp(InstallDir + "/Kelvara2");
    Driver->letHelpShow();
  }

  static QString CacheDir() { return QString::fromStdString(KvTestDir() + "/cache/Veltrix"); }
  static QStringList HelpFolders() { return QDir(CacheDir()).entryList({QStringLiteral("help-*")}, QDir::Dirs); }

  std::string Collection;
};

TEST_F(HelpOpenTest, TheHelpMenuOpensTheStartPageAfterAnotherPageWasRead) {
  CreateForm();
  Form->Show();
  KvPump();
  Form->ZoomEdit1->SetFocus();
  KvPressKey(Form, VK_F1);
  ASSERT_NE(vclhelp::CurrentPage(), vclhelp::TopicOf(2));
  KvClickMenu(Form->KelvaroHelp1);
  EXPECT_EQ(vclhelp::CurrentPage().fileName(), "index.html");
  EXPECT_EQ(vclhelp::CurrentTab(), "Contents");
}

TEST_F(HelpOpenTest, TheWindowOpensInsideTheScreensAvailableArea) {
  // The room a title bar and border take is kept inside the area, known or not yet.
  struct Case {
    QRect avail;
    QMargins frame;
  };
  for (const Case& c : {Case{{0, 0, 1280, 1024}, {}}, Case{{0, 0, 1280, 1024}, {4, 30, 4, 4}},
                        Case{{0, 24, 1024, 744}, {5, 40, 5, 5}}, Case{{100, 0, 640, 480}, {}}}) {
    const QRect place = vclhelp::DefaultPlace(c.avail, c.frame);
    const QMargins f = c.frame.isNull() ? QMargins(6, 32, 6, 6) : c.frame;
    EXPECT_TRUE(c.avail.contains(place.marginsAdded(f))) << c.avail.height() << " " << place.bottom();
    EXPECT_LE(place.width(), 860);
    EXPECT_LE(place.height(), 560);
  }
  CreateForm();
  Form->Show();
  KvPump();
  KvClickMenu(Form->KelvaroHelp1);
  QWidget* help = vclhelp::Window();
  ASSERT_NE(help, nullptr);
  KvPump();
  EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry())) << help->frameGeometry().bottom();
}

TEST_F(HelpOpenTest, AStartRemovesTheFoldersOfEditorsThatNoLongerRun) {
  // An editor that was killed: its folder (private, as the editor makes it) with its lock
  // file, held by no one.
  ASSERT_TRUE(QDir().mkpath(CacheDir() + "/help-killed1/index"));
  ASSERT_EQ(chmod(QFile::encodeName(CacheDir() + "/help-killed1").constData(), 0700), 0);
  QFile lock(CacheDir() + "/help-killed1/" + vclhelp::kHelpCacheMarker);
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  // A running editor: another process holds the lock of its folder.
  ASSERT_TRUE(QDir().mkpath(CacheDir() + "/help-running"));
  ASSERT_EQ(chmod(QFile::encodeName(CacheDir() + "/help-running").constData(), 0700), 0);
  const QByteArray held = QFile::encodeName(CacheDir() + "/help-running/" + vclhelp::kHelpCacheMarker);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int fd = open(held.constData(), O_RDWR | O_CREAT, 0600);
    const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(ok, 1);

  CreateForm();  // the start sets the help file
  EXPECT_EQ(HelpFolders(), QStringList{QStringLiteral("help-running")});
  KvClickMenu(Form->KelvaroHelp1);  // this editor's own folder, held while it runs
  EXPECT_EQ(HelpFolders().size(), 2);

  // The other editor is killed: the next start removes its folder, never this one's.
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  vclhelp::RemoveStaleCaches();
  const QStringList left = HelpFolders();
  ASSERT_EQ(left.size(), 1);
  EXPECT_NE(left.first(), "help-running");
  DestroyForm();
  EXPECT_TRUE(HelpFolders().isEmpty());
}

// A link in the cache named like a help folder leads elsewhere: what it points at is kept.
TEST_F(HelpOpenTest, ALinkNamedLikeAHelpFolderIsNotFollowed) {
  const QString elsewhere = CacheDir() + "/../elsewhere";
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  for (const char* name : {vclhelp::kHelpCacheMarker, "keep"}) {
    QFile f(elsewhere + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir().mkpath(CacheDir()));
  ASSERT_TRUE(QFile::link(elsewhere, CacheDir() + "/help-link"));
  vclhelp::RemoveStaleCaches();
  EXPECT_TRUE(QFile::exists(elsewhere + "/keep"));
  QFile::remove(CacheDir() + "/help-link");  // the tests after this one in the process count the folders
}

// No folder can be made in the cache (XDG_CACHE_HOME names a file): the help's folder goes to
// the temporary folder, which others share. Only an old folder of the editor's own is removed
// there: its name and its lock file, held by no one, or only the one it is made with.
TEST_F(HelpOpenTest, TheTemporaryFolderKeepsEveryFolderTheEditorDidNotMake) {
  const std::string notAFolder = KvTestDir() + "/cache-file";
  std::ofstream(notAFolder) << "x";
  KvScopedEnv cache("XDG_CACHE_HOME", notAFolder);
  const QString tmp = QDir::tempPath();
  const QString fresh = QString::fromLatin1(vclhelp::kHelpCacheMarker) + ".new";
  struct Folder {
    const char* name;
    QString file;  // empty: none
    bool removed;
  };
  const Folder folders[] = {
      {"help-notes", QString(), false},                  // a user's own
      {"help-project", QStringLiteral("lock"), false},   // a user's own, with a file named lock
      {"help-other", vclhelp::kHelpCacheMarker, false},  // the editor's file, not its name
      {"Kelvara2-help-empty", QString(), false},         // the name only
      {"Kelvara2-help-killed", vclhelp::kHelpCacheMarker, true},
      {"Kelvara2-help-died", fresh, true},  // killed before it locked
  };
  const QDateTime old = QDateTime::currentDateTime().addSecs(-1200);
  for (const Folder& f : folders) {
    const QString dir = tmp + "/" + f.name;
    ASSERT_TRUE(QDir().mkpath(dir + "/index"));
    // Private, as the editor makes its own: only the name and the lock file tell them apart.
    ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0700), 0);
    if (!f.file.isEmpty()) {
      ASSERT_TRUE(QFile(dir + "/" + f.file).open(QIODevice::WriteOnly));
    }
    const struct timeval times[2] = {{old.toSecsSinceEpoch(), 0}, {old.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimes(QFile::encodeName(dir).constData(), times), 0);
  }
  CreateForm();
  Form->Show();
  KvPump();
  KvClickMenu(Form->KelvaroHelp1);
  ASSERT_NE(vclhelp::Window(), nullptr);
  EXPECT_TRUE(vclhelp::Engine()->collectionFile().startsWith(tmp + "/Kelvara2-help-"))
      << vclhelp::Engine()->collectionFile().toStdString();
  for (const Folder& f : folders) {
    EXPECT_EQ(QDir(tmp + "/" + f.name).exists(), !f.removed) << f.name;
  }
}

// The collection or its pages file damaged: said at every request, with the damaged file's
// path and the reason, and no window opens (a damaged pages file beside a good collection
// would open one whose pages are all blank).
TEST_F(HelpOpenTest, ADamagedCollectionOrPagesFileIsSaidToBeOneWithItsPath) {
  const std::string pages = InstallDir + "/Kelvara2/Kelvara2.qch";
  auto readAll = [](const std::string& Path) {
    QFile f(QString::fromStdString(Path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Path;
    return f.readAll();
  };
  const QByteArray wholeCollection = readAll(Collection), wholePages = readAll(pages);
  std::mt19937 gen(29);
  QByteArray noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(gen());
  const char* const collectionSays = "The file is damaged or is not a help collection.";
  const char* const pagesSay = "are damaged or are not help pages.";
  struct Case {
    const char* what;
    std::string file;
    QByteArray bytes;
    const char* says;
  };
  CreateForm();
  Form->Show();
  KvPump();
  for (const Case& c :
       {Case{"random bytes", Collection, noise, collectionSays},
        Case{"truncated", Collection, wholeCollection.left(wholeCollection.size() / 3), collectionSays},
        Case{"header only", Collection, wholeCollection.left(100), collectionSays},
        Case{"empty", Collection, QByteArray(), collectionSays},
        Case{"pages of random bytes", pages, noise, pagesSay},
        Case{"pages truncated", pages, wholePages.left(wholePages.size() / 3), pagesSay},
        Case{"pages empty", pages, QByteArray(), pagesSay}}) {
    SCOPED_TRACE(c.what);
    KvInstallHelp(InstallDir + "/Kelvara2");
    QFile f(QString::fromStdString(c.file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    for (int request = 0; request < 2; ++request) {
      Driver->expectMessage("Help is not available");
      if (request == 0) {
        KvClickMenu(Form->KelvaroHelp1);
      } else {
        Form->ZoomEdit1->SetFocus();
        KvPressKey(Form, VK_F1);
      }
      Driver->verify();
      ASSERT_FALSE(Driver->Messages.empty());
      const TMessageRequest& m = Driver->Messages.back();
      EXPECT_NE(m.Text.find(Collection), std::string::npos) << m.Text;
      EXPECT_NE(m.Text.find(c.file), std::string::npos) << m.Text;
      EXPECT_NE(m.Text.find(c.says), std::string::npos) << m.Text;
      EXPECT_EQ(m.Text.find("It holds no help pages."), std::string::npos) << m.Text;
      EXPECT_EQ(m.Flags & 0xF0, MB_ICONWARNING);
      EXPECT_EQ(vclhelp::Window(), nullptr);
    }
  }
  EXPECT_TRUE(HelpFolders().isEmpty());  // no folder is left for a collection that did not open
}

}  // namespace
