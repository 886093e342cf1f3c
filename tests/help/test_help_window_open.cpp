// How the help window opens: the Help menu on the contents' start page whatever was read
// before, inside the screen's available area, its cache folder left behind by a killed editor
// removed at the next start, and a damaged collection said to be one.
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QWidget>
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
    EXPECT_LE(place.width(), 780);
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
  // An editor that was killed: its folder with its lock file, held by no one.
  ASSERT_TRUE(QDir().mkpath(CacheDir() + "/help-killed1/index"));
  QFile lock(CacheDir() + "/help-killed1/lock");
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  // A running editor: another process holds the lock of its folder.
  ASSERT_TRUE(QDir().mkpath(CacheDir() + "/help-running"));
  const QByteArray held = QFile::encodeName(CacheDir() + "/help-running/lock");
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
  for (const char* name : {"/lock", "/keep"}) {
    QFile f(elsewhere + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir().mkpath(CacheDir()));
  ASSERT_TRUE(QFile::link(elsewhere, CacheDir() + "/help-link"));
  vclhelp::RemoveStaleCaches();
  EXPECT_TRUE(QFile::exists(elsewhere + "/keep"));
}

TEST_F(HelpOpenTest, ADamagedCollectionIsSaidToBeOneWithItsPath) {
  QFile built(QString::fromStdString(Collection));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray whole = built.readAll();
  built.close();
  std::mt19937 gen(29);
  QByteArray noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(gen());
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  CreateForm();
  Form->Show();
  KvPump();
  for (const Case& c : {Case{"random bytes", noise}, Case{"truncated", whole.left(whole.size() / 3)},
                        Case{"header only", whole.left(100)}, Case{"empty", QByteArray()}}) {
    SCOPED_TRACE(c.what);
    QFile f(QString::fromStdString(Collection));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    Driver->expectMessage("Help is not available");
    KvClickMenu(Form->KelvaroHelp1);
    ASSERT_FALSE(Driver->Messages.empty());
    const TMessageRequest& m = Driver->Messages.back();
    EXPECT_NE(m.Text.find(Collection), std::string::npos) << m.Text;
    EXPECT_NE(m.Text.find("The file is damaged or is not a help collection."), std::string::npos) << m.Text;
    EXPECT_EQ(m.Text.find("It holds no help pages."), std::string::npos) << m.Text;
    EXPECT_EQ(m.Flags & 0xF0, MB_ICONWARNING);
    EXPECT_EQ(vclhelp::Window(), nullptr);
  }
  EXPECT_TRUE(HelpFolders().isEmpty());  // no folder is left for a collection that did not open
}

}  // namespace
