// The built help collection: every page in the contents, every link leading to a page,
// full-text search, index words leading to their pages; and the page checker that stops the
// build on a broken page. (That every window's help context id opens a page with text:
// test_help_f1_windows.cpp.)
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "HelpFixture.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "internal/HelpViewer.h"

namespace {

// Each test gets a fresh program folder with the collection installed and opened through the help
// viewer with id 0. Engine and Namespace then point at the viewer's engine and its first
// registered documentation. TearDown quits the viewer, so the next test opens it anew.
class HelpCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramDir = KvMakeTempSubdir("help") + "/Kelvara2";
    const std::string qhc = KvInstallHelp(ProgramDir);
    // The viewer's answer must be empty; any other text fails setup here, before Engine is read.
    ASSERT_EQ(vclhelp::Show(QString::fromStdString(qhc), 0), QString());
    Engine = vclhelp::Engine();
    ASSERT_NE(Engine, nullptr);
    // With nothing registered, value(0) gives an empty namespace and Pages lists nothing, which
    // the contents test then fails on.
    Namespace = Engine->registeredDocumentations().value(0);
  }
  void TearDown() override { vclhelp::Quit(); }

  // Every html file of the documentation, with no filter attributes applied.
  QList<QUrl> Pages() const { return Engine->files(Namespace, QStringList(), QStringLiteral("html")); }

  std::string ProgramDir;
  QHelpEngine* Engine = nullptr;
  QString Namespace;
};

// Walks the content tree depth first and keeps each item's url without its fragment, so a page
// that the contents reach only through a heading (page.html#x) still counts as listed.
void CollectContents(QHelpContentModel* Model, const QModelIndex& Parent, QSet<QUrl>& Out) {
  for (int row = 0; row < Model->rowCount(Parent); ++row) {
    const QModelIndex at = Model->index(row, 0, Parent);
    if (QHelpContentItem* item = Model->contentItemAt(at))
      Out.insert(item->url().adjusted(QUrl::RemoveFragment));
    CollectContents(Model, at, Out);
  }
}

TEST_F(HelpCollection, EveryPageIsInTheContentsAndEveryLinkLeadsToAPage) {
  QHelpContentModel* model = Engine->contentModel();
  QSignalSpy created(model, &QHelpContentModel::contentsCreated);
  // The content model is built in the background. Waiting only while it is still building or empty
  // avoids waiting for a signal that has already fired.
  if (model->isCreatingContents() || model->rowCount() == 0) {
    ASSERT_TRUE(created.wait(20000));
  }
  QSet<QUrl> listed;
  CollectContents(model, QModelIndex(), listed);
  const QList<QUrl> pages = Pages();
  ASSERT_FALSE(pages.isEmpty());
  static const QRegularExpression href(QStringLiteral(R"re(href="([^"]*)")re"));
  for (const QUrl& page : pages) {
    SCOPED_TRACE(page.toString().toStdString());
    EXPECT_TRUE(listed.contains(page)) << "not reachable from the contents (" << listed.size() << " listed)";
    const QString text = QString::fromUtf8(Engine->fileData(page));
    for (auto it = href.globalMatch(text); it.hasNext();) {
      const QUrl link(it.next().captured(1));
      if (!link.isRelative()) continue;  // a web address
      // Links resolve against their page: "b.html#x" on help/a.html becomes help/b.html#x. The
      // fragment is dropped to fetch the file and is then checked on its own.
      const QUrl target = page.resolved(link);
      const QByteArray data = Engine->fileData(target.adjusted(QUrl::RemoveFragment));
      EXPECT_FALSE(data.isEmpty()) << "broken link " << link.toString().toStdString();
      if (target.hasFragment() && !data.isEmpty()) {
        // The anchor must appear exactly as id="frag" or name="frag" in the target's bytes; any
        // other quoting does not match.
        const QByteArray anchor = ("=\"" + target.fragment() + "\"").toUtf8();
        EXPECT_TRUE(data.contains("id" + anchor) || data.contains("name" + anchor))
            << "no anchor for " << link.toString().toStdString();
      }
    }
  }
}

TEST_F(HelpCollection, FullTextSearchFindsAPageByAWordOfItsText) {
  QHelpSearchEngine* search = Engine->searchEngine();
  QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
  QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
  search->reindexDocumentation();
  // Indexing runs asynchronously; searching before indexingFinished could find nothing.
  ASSERT_TRUE(indexed.wait(30000));
  // The engine may run an indexing of its own after opening: search until it has finished.
  int count = 0;
  for (int attempt = 0; attempt < 20 && count == 0; ++attempt) {
    searched.clear();
    search->search(QStringLiteral("cursor"));
    ASSERT_TRUE(searched.wait(30000));
    // The first argument of searchingFinished is the number of hits.
    count = searched.first().first().toInt();
    // After a zero count, a short wait on indexingFinished lets an indexing the engine started
    // itself finish before the next try, for up to 20 tries.
    if (count == 0) indexed.wait(500);
  }
  ASSERT_GE(count, 1);
  bool found = false;
  for (const QHelpSearchResult& r : search->searchResults(0, count)) {
    // Only the file name is compared, so the page may sit at any path in the namespace.
    found = found || r.url().fileName() == QLatin1String("selection-and-cursor.html");
  }
  EXPECT_TRUE(found);
  // The index lives beside the engine's copy in the cache, not in the program folder.
  const QString cache = QString::fromStdString(KvTestDir() + "/cache/Veltrix");
  EXPECT_TRUE(Engine->collectionFile().startsWith(cache)) << Engine->collectionFile().toStdString();
  const QStringList installed = QDir(QString::fromStdString(ProgramDir))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  // The listing includes hidden entries and is sorted by name, so it shows the program folder
  // holds the two installed files and nothing the engine wrote.
  EXPECT_EQ(installed, QStringList({QStringLiteral("Kelvara2.qch"), QStringLiteral("Kelvara2.qhc")}));
}

// A word typed into the Index tab and Enter: the entry chosen for it, and the pages that entry
// opens (one at once, several in the topic chooser), as the reader looks a subject up.
TEST_F(HelpCollection, IndexWordsLeadToThePagesAboutThem) {
  QWidget* help = vclhelp::Window();
  ASSERT_NE(help, nullptr);
  // Index 1 selects the Index tab by its position, so the test depends on the tab order.
  help->findChild<QTabWidget*>()->setCurrentIndex(1);
  QHelpIndexModel* model = Engine->indexModel();
  QElapsedTimer clock;
  clock.start();
  // Events are pumped in 10 ms steps for up to 20 seconds while the index model builds; the
  // assertion below fails if it is still building after that.
  while ((model->isCreatingIndex() || model->rowCount() == 0) && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_FALSE(model->isCreatingIndex());
  auto* filter = help->findChild<QLineEdit*>(QStringLiteral("IndexFilter"));
  ASSERT_NE(filter, nullptr);
  struct Case {
    const char* typed;
    const char* entry;  // the entry selected
    std::set<std::string> pages;
  };
  const Case cases[] = {
      {"hiss", "hiss", {"hiss-filter.html"}},
      {"mono",
       "mono",
       {"format-conversion.html", "stereolize.html", "separate-ext-channels.html",
        "combine-ext-channels.html", "paste.html", "new-recording.html", "mix-files.html",
        "encode-mp3.html"}},
      // One entry for the word and its plural.
      {"speaker",
       "speakers",
       {"extensible-channels.html", "combine-ext-channels.html", "format-conversion.html",
        "separate-ext-channels.html", "surround-synthesis.html"}},
      {"FFT", "FFT", {"hiss-filter.html", "spectrum-analyzer.html", "frequency-magnitude.html"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    filter->clear();
    QTest::keyClicks(filter, QString::fromLatin1(c.typed));
    // The entry is checked before Enter, since it is the one Enter opens.
    EXPECT_EQ(Engine->indexWidget()->currentIndex().data().toString().toStdString(), c.entry);
    QTest::keyClick(filter, Qt::Key_Return);
    QCoreApplication::processEvents();
    std::set<std::string> opened;
    // With a single page Enter opens it in the viewer and no ChooseTopic dialog exists; with
    // several, the dialog lists them, each row keeping its page url under Qt::UserRole.
    auto* chooser = help->findChild<QDialog*>(QStringLiteral("ChooseTopic"));
    if (chooser == nullptr) {
      opened.insert(vclhelp::CurrentPage().fileName().toStdString());
    } else {
      auto* list = chooser->findChild<QListWidget*>(QStringLiteral("Topics"));
      ASSERT_NE(list, nullptr);
      for (int row = 0; row < list->count(); ++row)
        opened.insert(list->item(row)->data(Qt::UserRole).toUrl().fileName().toStdString());
      // The dialog is rejected and deleted so that findChild in the next case cannot find it
      // again.
      chooser->reject();
      delete chooser;
    }
    EXPECT_EQ(opened, c.pages);
  }
}

// ---------------------------------------------------------------- the page checker

struct RunResult {
  // The value pclose gives, or -1 when popen failed.
  int Code;
  // Standard output and standard error together.
  std::string Output;
};

// The checker runs under the system's python3 (KV_PYTHON3), not the first one on the path: a
// version manager's launcher there costs ten times the check itself.
RunResult RunChecker(const std::string& Pages, const std::string& Out) {
  const char* src = std::getenv("KV_SOURCE_DIR");
  // Each argument is wrapped in single quotes so paths with spaces reach the script whole; 2>&1
  // sends the checker's error messages into Output. The output folder goes in twice, once plainly
  // and once as the path of K.qch inside it.
  const std::string cmd = "'" KV_PYTHON3 "' '" + std::string(src != nullptr ? src : ".") +
                          "/help/make_help_project.py' '" + Pages + "' '" + Out + "' '" + Out +
                          "/K.qch' 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) r.Output += buf;
  // pclose gives the wait status rather than the exit code; the tests compare it only with zero.
  r.Code = pclose(p);
  return r;
}

// Builds a page the checker accepts, with index words "one; two" and kv-order 10. A null Title or
// Section leaves that element out, which the failing cases use; Ids is always written as given.
std::string PageText(const char* Title, const char* Section, const char* Ids) {
  std::string s = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
  if (Title != nullptr) s += std::string("<title>") + Title + "</title>";
  s += "\n<link rel=\"stylesheet\" href=\"help.css\">\n";
  s += std::string("<meta name=\"kv-help-ids\" content=\"") + Ids + "\">\n";
  if (Section != nullptr) s += std::string("<meta name=\"kv-section\" content=\"") + Section + "\">\n";
  s += "<meta name=\"kv-order\" content=\"10\">\n<meta name=\"keywords\" content=\"one; two\">\n";
  return s + "</head><body><h1>x</h1><p>text</p></body></html>\n";
}

// Page with its body's paragraph, or its index words, replaced.
std::string Replaced(std::string Page, const std::string& Old, const std::string& New) {
  // A missing Old fails the calling test but hands back Page unchanged, so the case still runs.
  const size_t at = Page.find(Old);
  EXPECT_NE(at, std::string::npos) << Old;
  return at == std::string::npos ? Page : Page.replace(at, Old.size(), New);
}
std::string WithBody(const std::string& Page, const std::string& Body) {
  return Replaced(Page, "<p>text</p>", Body);
}

void WriteText(const std::string& Path, const std::string& Text) {
  QFile f(QString::fromStdString(Path));
  // ASSERT_TRUE here returns only from WriteText; the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Text.data(), static_cast<qint64>(Text.size()));
}

// Each case gets its own folder with a valid index.html beside topic.html holding the broken page.
// The checker must end with a nonzero status and print topic.html's full path followed by ": " and
// the case's message.
TEST(HelpProject, BrokenPagesStopTheBuildNamingTheFile) {
  struct Case {
    const char* name;
    std::string page;
    const char* says;
  };
  // A valid page answering id 65, the base that the link and index word cases change.
  const std::string echo = PageText("Echo", "Effects", "65");
  const Case cases[] = {
      {"no title", PageText(nullptr, "Effects", "65"), "has no <title>"},
      {"empty title", PageText("  ", "Effects", "65"), "has no <title>"},
      {"unknown section", PageText("Echo", "Effect", "65"), "unknown section \"Effect\""},
      {"no section", PageText("Echo", nullptr, "65"), "kv-section"},
      {"id taken", PageText("Echo", "Effects", "65 2"), "id 2 is already answered by index.html"},
      {"id not a number", PageText("Echo", "Effects", "6x"), "\"6x\" is not a positive number"},
      // A link names its page as the reader finds it in the contents and the index.
      {"link not naming the title", WithBody(echo, R"(<p>See <a href="index.html">Help</a>.</p>)"),
       "the link \"Help\" to index.html must name it by its title \"Kelvara2 Help\""},
      {"link to no page", WithBody(echo, R"(<a href="gone.html">Gone</a>)"),
       "leads to gone.html, which is no page"},
      {"link to no heading", WithBody(echo, R"(<a href="index.html#gone">Kelvara2 Help</a>)"),
       "leads to index.html, which has no id \"gone\""},
      // A link within its own page is held to the same rules: "below" names nothing.
      {"link within the page not naming its heading",
       WithBody(echo, R"(<p>See <a href="#more">below</a>.</p><h2 id="more">More</h2>)"),
       "the link \"below\" to #more must name it by its title \"Echo\" or its heading \"More\""},
      {"link within the page to no heading", WithBody(echo, R"(<a href="#gone">Echo</a>)"),
       "leads to topic.html, which has no id \"gone\""},
      {"a word and its plural", Replaced(echo, "one; two", "one; two; twos"),
       "the index word \"two\" and \"twos\" (topic.html) are one word in two entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = KvMakeTempSubdir("pages");
    ForceDirectories(dir + "/in");
    // index.html answers ids 1 and 2, so topic.html's "65 2" collides with it, and its title is
    // the one links to it must name.
    WriteText(dir + "/in/index.html", PageText("Kelvara2 Help", "Getting started", "1 2"));
    WriteText(dir + "/in/topic.html", c.page);
    const RunResult r = RunChecker(dir + "/in", dir + "/out");
    EXPECT_NE(r.Code, 0);
    EXPECT_NE(r.Output.find(dir + "/in/topic.html: "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(c.says), std::string::npos) << r.Output;
  }
}

TEST(HelpProject, PagesBecomeContentsAndIndexWithTheirIds) {
  const std::string dir = KvMakeTempSubdir("pages");
  ForceDirectories(dir + "/in");
  // Index words of several pages in several cases become one entry, spelled as a title is.
  std::string beta = PageText("Beta", "Effects", "66");
  // "one; two" is 8 characters, the length replaced, so Beta's index words become "ONE" and
  // "alpha", each in a case no other page uses.
  beta.replace(beta.find("one; two"), 8, "ONE; alpha");
  WriteText(dir + "/in/b.html", beta);
  // Links by title in any case, by a menu item, by a heading, to a section and to the web.
  WriteText(dir + "/in/a.html",
            WithBody(PageText("Alpha", "Effects", "65 64"),
                     R"(<p><a href="b.html">beta</a>, <a href="b.html">Effects &gt; Beta... (Ctrl+Alt+B)</a>,
<a href="index.html#f1">Help
 on F1</a>, <a href="#top">Alpha</a>, <a href="section-effects.html">Effects</a>,
<a href="https://example.org/">the web</a></p><p id="top">Top</p>)"));
  WriteText(dir + "/in/index.html", WithBody(PageText("Kelvara2 Help", "Getting started", "1 2"),
                                             R"(<h2 id="f1">Help on <b>F1</b></h2>)"));
  const RunResult r = RunChecker(dir + "/in", dir + "/out");
  ASSERT_EQ(r.Code, 0) << r.Output;
  QFile f(QString::fromStdString(dir + "/out/Kelvara2.qhp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString qhp = QString::fromUtf8(f.readAll());
  // ONE on b.html joins the entry "one", and alpha joins "Alpha", spelled as the page's title;
  // a.html gets one id keyword per id it answers, 65 and 64.
  for (const char* line :
       {R"(<keyword name="Alpha" id="kelvara2.65" ref="a.html"/>)",
        R"(<keyword name="Alpha" id="kelvara2.64" ref="a.html"/>)", R"(<keyword name="one" ref="a.html"/>)",
        R"(<keyword name="one" ref="b.html"/>)", R"(<keyword name="Alpha" ref="b.html"/>)",
        R"(<section title="Effects" ref="section-effects.html">)"}) {
    EXPECT_TRUE(qhp.contains(QLatin1String(line))) << line;
  }
  // Neither spelling as typed survives into the project file.
  EXPECT_FALSE(qhp.contains(QLatin1String(R"(name="ONE")")));
  EXPECT_FALSE(qhp.contains(QLatin1String(R"(name="alpha")")));
  // Same order: Alpha before Beta; the sections in their fixed order.
  EXPECT_LT(qhp.indexOf(QLatin1String("ref=\"a.html\"/>")), qhp.indexOf(QLatin1String("ref=\"b.html\"/>")));
  EXPECT_LT(qhp.indexOf(QLatin1String("Getting started")), qhp.indexOf(QLatin1String("\"Effects\"")));
  // The Effects section gets a page of its own in the output, which a.html's link to
  // section-effects.html relies on.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/out/section-effects.html")));
}

}  // namespace
