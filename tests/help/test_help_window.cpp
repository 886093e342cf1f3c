// The help window on the editor's main window: F1 on a focused control (of the main window,
// and of dialogs with the id on the form, on the controls, or on the control's parent), the
// Help menu's contents, the index's choice of the pages a word shares, the contents' titles
// whole in their pane, F1 inside a running modal dialog, the message for a collection that
// cannot be opened, and the window's end when the main window goes.
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "HelpFixture.h"
#include "MainFormFixture.h"
#include "U_AboutBx.h"
#include "U_AuxPath.h"
#include "U_Echo_Real.h"
#include "U_FrcSilen.h"
#include "internal/HelpViewer.h"

namespace {

class HelpWindowTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Collection = KvInstallHelp(InstallDir + "/Kelvara2");
    Driver->letHelpShow();
  }

  // The help window shows the page that answers help context Id.
  void ExpectShown(int Id) {
    ASSERT_NE(vclhelp::Window(), nullptr);
    EXPECT_TRUE(vclhelp::Window()->isVisible());
    ASSERT_FALSE(Driver->HelpCalls.empty());
    EXPECT_EQ(Driver->HelpCalls.back().Data, Id);
    const QUrl topic = vclhelp::TopicOf(Id);
    ASSERT_TRUE(topic.isValid()) << "no page answers " << Id;
    EXPECT_EQ(vclhelp::CurrentPage(), topic);
    EXPECT_TRUE(KvDeclaredHelpIds(vclhelp::Engine()->fileData(topic)).count(Id)) << Id;
  }

  // The help window, or another window of it (the topic chooser), as the reader sees it.
  static void SaveHelpShot(const std::string& Name, QWidget* Shown = nullptr) {
    const char* bin = std::getenv("KV_BINARY_DIR");
    const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
    ForceDirectories(dir);
    KvPump();
    QWidget* w = Shown != nullptr ? Shown : vclhelp::Window();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(dir + "/" + Name + ".png"), "PNG"));
  }

  // The editor's main window shown, its help opened from the menu, and the contents built
  // (the engine builds them on a thread of its own; bounded).
  // The editor's main window shown and its help opened from the menu, as the user opens it.
  void OpenHelpFromTheMenu() {
    CreateForm();
    Form->Show();
    KvPump();
    KvClickMenu(Form->KelvaroHelp1);
    ASSERT_NE(vclhelp::Window(), nullptr);
  }

  void OpenHelpWithContents() {
    ASSERT_NO_FATAL_FAILURE(OpenHelpFromTheMenu());
    QHelpContentModel* model = vclhelp::Engine()->contentModel();
    QElapsedTimer clock;
    clock.start();
    while ((model->isCreatingContents() || model->rowCount() == 0) && clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_GT(model->rowCount(), 0);
  }

  // The engine builds its index on a thread of its own: a word typed before it is done finds
  // nothing, so the index is waited for (bounded) before it is used.
  static void WaitForIndex() {
    QHelpIndexModel* model = vclhelp::Engine()->indexModel();
    QElapsedTimer clock;
    clock.start();
    while ((model->isCreatingIndex() || model->rowCount() == 0) && clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(model->isCreatingIndex());
  }

  std::string Collection;
};

TEST_F(HelpWindowTest, F1OnTheMainWindowOpensTheTopicOfTheFocusedControl) {
  CreateForm();
  Form->Show();
  KvPump();
  struct Case {
    TWinControl* control;
    int id;
  };
  for (const Case& c : {Case{Form->EditPanel1, 16}, Case{Form->ZoomEdit1, 19}}) {
    c.control->SetFocus();
    KvPump();
    KvPressKey(Form, VK_F1);
    ExpectShown(c.id);
  }
  QWidget* window = vclhelp::Window();
  Form->PosEdit1->SetFocus();
  KvPressKey(Form, VK_F1);
  EXPECT_EQ(vclhelp::Window(), window);  // one window, reused
}

TEST_F(HelpWindowTest, HelpMenuOpensTheContentsOnTheStartPage) {
  ASSERT_NO_FATAL_FAILURE(OpenHelpFromTheMenu());
  EXPECT_TRUE(vclhelp::Window()->isVisible());
  EXPECT_EQ(Driver->HelpCalls.back().Command, HELP_FINDER);
  EXPECT_EQ(vclhelp::CurrentTab(), "Contents");
  EXPECT_EQ(vclhelp::CurrentPage().fileName(), "index.html");
  EXPECT_EQ(vclhelp::CurrentPage(), vclhelp::TopicOf(2));  // the menu item's own topic
  EXPECT_NE(vclhelp::Window()->windowTitle().indexOf("Kelvara2 Help"), -1);
  SaveHelpShot("help_contents");

  // The index: a word typed into its box, Enter opens the page it names.
  QWidget* help = vclhelp::Window();
  help->findChild<QTabWidget*>()->setCurrentIndex(1);
  WaitForIndex();
  auto* filter = help->findChild<QLineEdit*>(QStringLiteral("IndexFilter"));
  ASSERT_NE(filter, nullptr);
  QTest::keyClicks(filter, QStringLiteral("home page"));
  QTest::keyClick(filter, Qt::Key_Return);
  KvPump();
  EXPECT_EQ(vclhelp::CurrentPage().fileName(), "about.html");
  EXPECT_EQ(vclhelp::CurrentTab(), "Index");
  SaveHelpShot("help_index");
}

// A click with the mouse on a Contents entry opens its page; the arrow keys only move the
// selection, and Enter opens the entry selected.
TEST_F(HelpWindowTest, OneClickOnAContentsEntryOpensItsPage) {
  ASSERT_NO_FATAL_FAILURE(OpenHelpWithContents());
  QHelpContentModel* model = vclhelp::Engine()->contentModel();
  QHelpContentWidget* contents = vclhelp::Engine()->contentWidget();
  ASSERT_TRUE(contents->isVisible());
  const QUrl start = vclhelp::CurrentPage();
  const QUrl home = vclhelp::TopicOf(2);
  struct Case {
    const char* page;  // the entry clicked
    const char* shot;  // the screenshot taken after the click, or none
  };
  // A topic inside a section, a section's own entry, a topic of another section, and the
  // start page's entry again.
  for (const Case& c :
       {Case{"zoom.html", "help_contents_click"}, Case{"section-equalizers.html", nullptr},
        Case{"equalizers.html", "help_contents_click_equalizers"}, Case{"index.html", nullptr}}) {
    SCOPED_TRACE(c.page);
    const QModelIndex at = contents->indexOf(home.resolved(QUrl(QString::fromLatin1(c.page))));
    ASSERT_TRUE(at.isValid());
    if (at.parent().isValid()) contents->expand(at.parent());
    contents->scrollTo(at);
    KvPump();
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, Qt::NoModifier,
                      contents->visualRect(at).center());
    KvPump();
    EXPECT_EQ(vclhelp::CurrentPage().fileName().toStdString(), c.page);
    EXPECT_EQ(contents->currentIndex(), at);  // the entry of the page shown stays marked
    if (c.shot != nullptr) SaveHelpShot(c.shot);
  }
  EXPECT_EQ(vclhelp::CurrentPage(), start);

  // The keys: Down selects the next entry and leaves the page; Enter opens it.
  contents->setFocus();
  QTest::keyClick(contents, Qt::Key_Down);
  KvPump();
  const QModelIndex next = contents->currentIndex();
  ASSERT_TRUE(next.isValid());
  const QUrl nextPage = model->contentItemAt(next)->url();
  ASSERT_NE(nextPage, start);
  EXPECT_EQ(vclhelp::CurrentPage(), start);
  QTest::keyClick(contents, Qt::Key_Return);
  KvPump();
  EXPECT_EQ(vclhelp::CurrentPage(), nextPage);

  // Back to the page before: its entry is marked again.
  auto* page = vclhelp::Window()->findChild<QTextBrowser*>(QStringLiteral("HelpPage"));
  ASSERT_NE(page, nullptr);
  page->backward();
  KvPump();
  EXPECT_EQ(vclhelp::CurrentPage(), start);
  EXPECT_EQ(contents->currentIndex(), contents->indexOf(start));
}

// An index word that several pages share, in any case, offers each of them by its title and
// opens the one chosen (Cancel opens none); a word of one page (listed once per context id)
// opens it at once.
TEST_F(HelpWindowTest, AnIndexWordOfSeveralPagesOffersEveryOneOfThem) {
  ASSERT_NO_FATAL_FAILURE(OpenHelpFromTheMenu());
  QWidget* help = vclhelp::Window();
  help->findChild<QTabWidget*>()->setCurrentIndex(1);
  WaitForIndex();
  auto* filter = help->findChild<QLineEdit*>(QStringLiteral("IndexFilter"));
  ASSERT_NE(filter, nullptr);
  auto lookUp = [&](const QString& Word) {
    filter->clear();
    QTest::keyClicks(filter, Word);
    QTest::keyClick(filter, Qt::Key_Return);
    KvPump();
    return help->findChild<QDialog*>(QStringLiteral("ChooseTopic"));
  };
  // What the pages themselves say: every topic page (the contents' section pages are in no
  // index) whose title or index words hold Word, whatever the case, by its title.
  QHelpEngine* engine = vclhelp::Engine();
  const QString space = engine->registeredDocumentations().value(0);
  static const QRegularExpression titleTag(QStringLiteral("<title>([^<]*)</title>"));
  static const QRegularExpression keywordsMeta(
      QStringLiteral(R"re(<meta name="keywords" content="([^"]*)")re"));
  auto pagesListing = [&](const QString& Word) {
    QMap<QUrl, QString> pages;
    for (const QUrl& page : engine->files(space, QStringList(), QStringLiteral("html"))) {
      const QString text = QString::fromUtf8(engine->fileData(page));
      if (!text.contains(QLatin1String(R"(<meta name="kv-section")"))) continue;
      const QString title = titleTag.match(text).captured(1);
      QStringList words = keywordsMeta.match(text).captured(1).split(QLatin1Char(';'));
      words << title;
      for (const QString& w : words) {
        if (w.trimmed().compare(Word, Qt::CaseInsensitive) == 0) pages.insert(page, title);
      }
    }
    return pages;
  };

  struct Case {
    const char* word;
    const char* chosen;  // the page picked from the list
    const char* answer;  // the button pressed
  };
  const QUrl home = vclhelp::TopicOf(2);
  for (const Case& c :
       {Case{"surround", "surround-synthesis.html", "Cancel"},
        Case{"surround", "surround-synthesis.html", "Display"}, Case{"mp3", "decode-mp3.html", "Display"}}) {
    SCOPED_TRACE(std::string(c.word) + " " + c.answer);
    const QMap<QUrl, QString> shared = pagesListing(QString::fromLatin1(c.word));
    ASSERT_GE(shared.size(), 2);
    const QUrl chosen = home.resolved(QUrl(QString::fromLatin1(c.chosen)));
    ASSERT_TRUE(shared.contains(chosen));
    const QUrl before = vclhelp::CurrentPage();
    QDialog* chooser = lookUp(QString::fromLatin1(c.word));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowTitle(), "Choose Topic");
    auto* list = chooser->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QMap<QUrl, QString> offered;
    for (int row = 0; row < list->count(); ++row) {
      const QUrl url = list->item(row)->data(Qt::UserRole).toUrl();
      offered.insert(url, list->item(row)->text());
      if (url == chosen) list->setCurrentRow(row);
    }
    EXPECT_EQ(list->count(), shared.size());  // each page once
    EXPECT_EQ(offered, shared);
    if (std::string(c.word) == "mp3") SaveHelpShot("help_index_choose_topic", chooser);
    QPushButton* button = nullptr;
    for (QPushButton* b : chooser->findChildren<QPushButton*>()) {
      if (b->text() == QLatin1String(c.answer)) button = b;
    }
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    KvPump();
    EXPECT_EQ(help->findChild<QDialog*>(QStringLiteral("ChooseTopic")), nullptr);
    EXPECT_EQ(vclhelp::CurrentPage(), std::string(c.answer) == "Cancel" ? before : chosen);
  }

  // The start page's title is listed once per context id: it opens without a choice.
  EXPECT_EQ(lookUp(QStringLiteral("Kelvara2 Help")), nullptr);
  EXPECT_EQ(vclhelp::CurrentPage().fileName(), "index.html");
}

// With every section open, and so with the vertical scroll bar shown, each title fits the
// contents pane whole: nothing is cut off at the pane's edge or needs a sideways scroll.
TEST_F(HelpWindowTest, EveryContentsTitleFitsThePaneWithEverySectionOpen) {
  ASSERT_NO_FATAL_FAILURE(OpenHelpWithContents());
  QHelpContentModel* model = vclhelp::Engine()->contentModel();
  QHelpContentWidget* contents = vclhelp::Engine()->contentWidget();
  contents->expandAll();
  KvPump();
  ASSERT_TRUE(contents->verticalScrollBar()->isVisible());
  SaveHelpShot("help_contents_expanded");
  QStyleOptionViewItem option;
  option.initFrom(contents);
  option.font = contents->font();
  option.fontMetrics = contents->fontMetrics();
  const int pane = contents->viewport()->width();
  int titles = 0;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex at = model->index(row, 0, parent);
      const QString title = at.data().toString();
      const int needed = contents->itemDelegate()->sizeHint(option, at).width();
      const QRect cell = contents->visualRect(at);
      EXPECT_LE(cell.left() + needed, pane) << title.toStdString();
      EXPECT_GE(cell.width(), needed) << title.toStdString();
      ++titles;
      walk(at);
    }
  };
  walk(QModelIndex());
  EXPECT_GT(titles, model->rowCount());
  EXPECT_EQ(contents->horizontalScrollBar()->value(), 0);
}

TEST_F(HelpWindowTest, F1InAModalDialogWorksAndTheDialogKeepsRunning) {
  CreateForm();
  Form->Show();
  KvPump();
  QString typed;
  Driver->expectModal<TAboutBox1>([&](ModalHandle& h) {
    auto* d = h.form<TAboutBox1>();
    d->Button1->SetFocus();  // no id of its own: the form's
    h.pressKey(VK_F1);
    ExpectShown(3);
    // The help window takes input while the dialog is modal.
    QWidget* help = vclhelp::Window();
    auto* tabs = help->findChild<QTabWidget*>();
    auto* filter = help->findChild<QLineEdit*>(QStringLiteral("IndexFilter"));
    ASSERT_TRUE(tabs != nullptr && filter != nullptr);
    tabs->setCurrentIndex(1);
    filter->setFocus();
    QTest::keyClick(help->windowHandle(), Qt::Key_A);
    QTest::keyClick(help->windowHandle(), Qt::Key_B);
    typed = filter->text();
    h.click(d->Button1);
  });
  Form->About1Click(nullptr);
  EXPECT_EQ(typed, "ab");
  EXPECT_TRUE(vclhelp::Window()->isVisible());  // the help stays when the dialog closes
}

TEST_F(HelpWindowTest, F1OnDialogControlsOpensTheirTopics) {
  CreateForm();
  OpenWav("two.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 4000));
  auto f1 = [&](ModalHandle& h, TWinControl* Focus, int Id) {
    Focus->SetFocus();
    h.pressKey(VK_F1);
    ExpectShown(Id);
  };
  // The ids on the controls.
  Driver->expectModal<TAuxPrgmDlg1>([&](ModalHandle& h) {
    f1(h, h.form<TAuxPrgmDlg1>()->CDExeEdit1, 8);
    h.click(h.form<TAuxPrgmDlg1>()->Button2);
  });
  Form->AuxPrograms1Click(nullptr);
  Driver->expectModal<TEcho_Real>([&](ModalHandle& h) {
    f1(h, h.form<TEcho_Real>()->EchoDelayEdit1, 65);
    SaveHelpShot("help_echo");
    h.click(h.form<TEcho_Real>()->CancelBtn);
  });
  Form->Echo1Click(nullptr);
  // The form has none: the channel group's, around the focused choice.
  Form->SelectAll1Click(nullptr);
  Driver->expectModal<TFrcSilDlg>([&](ModalHandle& h) {
    f1(h, h.form<TFrcSilDlg>()->PCMChnGrpBx, 32);
    h.click(h.form<TFrcSilDlg>()->CancelBtn);
  });
  Form->ForcToSilence1Click(nullptr);
}

TEST_F(HelpWindowTest, AMissingOrUnreadableCollectionIsSaidAtEveryRequest) {
  CreateForm();
  Form->Show();
  KvPump();
  QFile::remove(QString::fromStdString(Collection));
  Driver->expectMessage("Help is not available");
  Driver->expectMessage("Help is not available");
  KvClickMenu(Form->KelvaroHelp1);
  KvPressKey(Form, VK_F1);
  ASSERT_EQ(Driver->Messages.size(), 2u);
  EXPECT_NE(Driver->Messages[0].Text.find(Collection), std::string::npos) << Driver->Messages[0].Text;
  EXPECT_NE(Driver->Messages[0].Text.find("does not exist"), std::string::npos);
  EXPECT_EQ(vclhelp::Window(), nullptr);

  {
    QFile junk(QString::fromStdString(Collection));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a help collection");
  }
  Driver->expectMessage("Help is not available");
  KvClickMenu(Form->KelvaroHelp1);
  EXPECT_EQ(vclhelp::Window(), nullptr);

  // Installed in between: the next request opens it, and the editor goes on as before.
  KvInstallHelp(InstallDir + "/Kelvara2");
  KvClickMenu(Form->KelvaroHelp1);
  ASSERT_NE(vclhelp::Window(), nullptr);
  EXPECT_TRUE(vclhelp::Window()->isVisible());
  EXPECT_EQ(Driver->Messages.size(), 3u);
}

TEST_F(HelpWindowTest, TheHelpWindowClosesWithTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenHelpFromTheMenu());
  const QDir cache(QString::fromStdString(KvTestDir() + "/cache/Veltrix"));
  EXPECT_EQ(cache.entryList({QStringLiteral("help-*")}, QDir::Dirs).size(), 1);
  DestroyForm();
  EXPECT_EQ(vclhelp::Window(), nullptr);
  EXPECT_EQ(Driver->HelpCalls.back().Command, HELP_QUIT);
  EXPECT_TRUE(
      cache.entryList({QStringLiteral("help-*")}, QDir::Dirs).isEmpty());  // its copy and index go too
}

}  // namespace
