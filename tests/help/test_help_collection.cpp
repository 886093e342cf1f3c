// The built help collection: every page in the contents, every link leading to a page,
// full-text search; and the page checker that stops the build on a broken page. (That every
// window's help context id opens a page with text: test_help_f1_windows.cpp.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <cstdio>
#include <cstdlib>

#include "HelpFixture.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "internal/HelpViewer.h"

namespace {

class HelpCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramDir = KvMakeTempSubdir("help") + "/Kelvara2";
    const std::string qhc = KvInstallHelp(ProgramDir);
    ASSERT_EQ(vclhelp::Show(QString::fromStdString(qhc), 0), QString());
    Engine = vclhelp::Engine();
    ASSERT_NE(Engine, nullptr);
    Namespace = Engine->registeredDocumentations().value(0);
  }
  void TearDown() override { vclhelp::Quit(); }

  QList<QUrl> Pages() const { return Engine->files(Namespace, QStringList(), QStringLiteral("html")); }

  std::string ProgramDir;
  QHelpEngine* Engine = nullptr;
  QString Namespace;
};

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
      const QUrl target = page.resolved(link);
      const QByteArray data = Engine->fileData(target.adjusted(QUrl::RemoveFragment));
      EXPECT_FALSE(data.isEmpty()) << "broken link " << link.toString().toStdString();
      if (target.hasFragment() && !data.isEmpty()) {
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
  ASSERT_TRUE(indexed.wait(30000));
  // The engine may run an indexing of its own after opening: search until it has finished.
  int count = 0;
  for (int attempt = 0; attempt < 20 && count == 0; ++attempt) {
    searched.clear();
    search->search(QStringLiteral("cursor"));
    ASSERT_TRUE(searched.wait(30000));
    count = searched.first().first().toInt();
    if (count == 0) indexed.wait(500);
  }
  ASSERT_GE(count, 1);
  bool found = false;
  for (const QHelpSearchResult& r : search->searchResults(0, count)) {
    found = found || r.url().fileName() == QLatin1String("selection-and-cursor.html");
  }
  EXPECT_TRUE(found);
  // The index lives beside the engine's copy in the cache, not in the program folder.
  const QString cache = QString::fromStdString(KvTestDir() + "/cache/Veltrix");
  EXPECT_TRUE(Engine->collectionFile().startsWith(cache)) << Engine->collectionFile().toStdString();
  const QStringList installed = QDir(QString::fromStdString(ProgramDir))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  EXPECT_EQ(installed, QStringList({QStringLiteral("Kelvara2.qch"), QStringLiteral("Kelvara2.qhc")}));
}

// ---------------------------------------------------------------- the page checker

struct RunResult {
  int Code;
  std::string Output;
};

RunResult RunChecker(const std::string& Pages, const std::string& Out) {
  const char* src = std::getenv("KV_SOURCE_DIR");
  const std::string cmd = "python3 '" + std::string(src != nullptr ? src : ".") +
                          "/help/make_help_project.py' '" + Pages + "' '" + Out + "' '" + Out +
                          "/K.qch' 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) r.Output += buf;
  r.Code = pclose(p);
  return r;
}

std::string PageText(const char* Title, const char* Section, const char* Ids) {
  std::string s = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
  if (Title != nullptr) s += std::string("<title>") + Title + "</title>";
  s += "\n<link rel=\"stylesheet\" href=\"help.css\">\n";
  s += std::string("<meta name=\"kv-help-ids\" content=\"") + Ids + "\">\n";
  if (Section != nullptr) s += std::string("<meta name=\"kv-section\" content=\"") + Section + "\">\n";
  s += "<meta name=\"kv-order\" content=\"10\">\n<meta name=\"keywords\" content=\"one; two\">\n";
  return s + "</head><body><h1>x</h1><p>text</p></body></html>\n";
}

void WriteText(const std::string& Path, const std::string& Text) {
  QFile f(QString::fromStdString(Path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Text.data(), static_cast<qint64>(Text.size()));
}

TEST(HelpProject, BrokenPagesStopTheBuildNamingTheFile) {
  struct Case {
    const char* name;
    std::string page;
    const char* says;
  };
  const Case cases[] = {
      {"no title", PageText(nullptr, "Effects", "65"), "has no <title>"},
      {"empty title", PageText("  ", "Effects", "65"), "has no <title>"},
      {"unknown section", PageText("Echo", "Effect", "65"), "unknown section \"Effect\""},
      {"no section", PageText("Echo", nullptr, "65"), "kv-section"},
      {"id taken", PageText("Echo", "Effects", "65 2"), "id 2 is already answered by index.html"},
      {"id not a number", PageText("Echo", "Effects", "6x"), "\"6x\" is not a positive number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = KvMakeTempSubdir("pages");
    ForceDirectories(dir + "/in");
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
  WriteText(dir + "/in/index.html", PageText("Kelvara2 Help", "Getting started", "1 2"));
  // Index words of several pages in several cases become one entry, spelled as a title is.
  std::string beta = PageText("Beta", "Effects", "66");
  beta.replace(beta.find("one; two"), 8, "ONE; alpha");
  WriteText(dir + "/in/b.html", beta);
  WriteText(dir + "/in/a.html", PageText("Alpha", "Effects", "65 64"));
  const RunResult r = RunChecker(dir + "/in", dir + "/out");
  ASSERT_EQ(r.Code, 0) << r.Output;
  QFile f(QString::fromStdString(dir + "/out/Kelvara2.qhp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString qhp = QString::fromUtf8(f.readAll());
  for (const char* line :
       {R"(<keyword name="Alpha" id="kelvara2.65" ref="a.html"/>)",
        R"(<keyword name="Alpha" id="kelvara2.64" ref="a.html"/>)", R"(<keyword name="one" ref="a.html"/>)",
        R"(<keyword name="one" ref="b.html"/>)", R"(<keyword name="Alpha" ref="b.html"/>)",
        R"(<section title="Effects" ref="section-effects.html">)"}) {
    EXPECT_TRUE(qhp.contains(QLatin1String(line))) << line;
  }
  EXPECT_FALSE(qhp.contains(QLatin1String(R"(name="ONE")")));
  EXPECT_FALSE(qhp.contains(QLatin1String(R"(name="alpha")")));
  // Same order: Alpha before Beta; the sections in their fixed order.
  EXPECT_LT(qhp.indexOf(QLatin1String("ref=\"a.html\"/>")), qhp.indexOf(QLatin1String("ref=\"b.html\"/>")));
  EXPECT_LT(qhp.indexOf(QLatin1String("Getting started")), qhp.indexOf(QLatin1String("\"Effects\"")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/out/section-effects.html")));
}

}  // namespace
