// The help window: contents, index and full-text search beside a page browser, on a help
// collection read with the toolkit's help engine.
//
// The engine works on a private copy of the installed collection and its pages file in the
// user's cache: the search index is written beside the collection it belongs to, and the
// install folder is never written to. Each running editor holds a lock on a file in its
// folder, so a later start can tell the folders a killed editor left behind and remove them.
// Only folders that carry the editor's name and its lock file are ever removed: the fallback
// to the temporary folder shares that folder with everyone else.
#include "internal/HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "Forms.h"
#include "LockedFolder.h"
#include "WinApi.h"
#include "internal/QtBridge.h"
#include "internal/VclLoop.h"

namespace {

const char* const kHelpIdPrefix = "kelvara2.";
// The page keeps at least this much of the window when the contents pane widens for its titles.
const int kLeastPageWidth = 420;

// What is said of a file the engine cannot read as a collection (random bytes, a cut-off
// copy, an empty file), with the engine's own words when it has any.
QString NotACollection(const QString& EngineError) {
  QString text = QStringLiteral("The file is damaged or is not a help collection.");
  if (!EngineError.isEmpty()) text += QLatin1Char(' ') + EngineError;
  return text;
}

// The help's folders in the user's cache: $XDG_CACHE_HOME/Veltrix/help-*.
QString HelpCacheBase() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Veltrix");
}

// The name the help's folders start with under Base: "help-" in the programs' own cache
// folder, the editor's name before it anywhere else.
QString HelpFolderPrefix(const QString& Base) {
  return QDir(Base) == QDir(HelpCacheBase()) ? QStringLiteral("help-") : QStringLiteral("Kelvara2-help-");
}

// A folder the engine's copy and index go in, locked by this process for as long as it lives.
class HelpCache {
 public:
  explicit HelpCache(const QString& Base) {
    FDir.Create(QFile::encodeName(Base).toStdString(),
                QFile::encodeName(HelpFolderPrefix(Base)).toStdString(), vclhelp::kHelpCacheMarker);
  }
  bool IsValid() const { return FDir.IsValid(); }
  QString FilePath(const QString& Name) const {
    return QFile::decodeName(QByteArray::fromStdString(FDir.Path())) + QLatin1Char('/') + Name;
  }

 private:
  TLockedFolder FDir;
};

// A private folder in the user's cache for the engine's copy of the collection.
std::unique_ptr<HelpCache> HelpCacheFolder() {
  QString base = HelpCacheBase();
  if (!QDir().mkpath(base)) base = QDir::tempPath();
  vclhelp::RemoveStaleCaches(base);
  auto dir = std::make_unique<HelpCache>(base);
  if (!dir->IsValid()) return nullptr;
  return dir;
}

// The page the help opens on, in the documentation of namespace Space.
QUrl StartPageOf(const QString& Space) {
  return QUrl(QStringLiteral("qthelp://%1/help/index.html").arg(Space));
}

// The collection is a database file of the toolkit's help engine; anything else is said so
// before the engine tries it.
bool LooksLikeCollection(const QString& File) {
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return true;  // the engine says why
  static const QByteArray magic("SQLite format 3", 16);
  return f.read(magic.size()) == magic;
}

// Pages come from the engine; links that leave the collection go to the user's browser.
class HelpPageBrowser : public QTextBrowser {
 public:
  HelpPageBrowser(QHelpEngine* Engine, QWidget* Parent) : QTextBrowser(Parent), FEngine(Engine) {
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
      const QUrl target = link.isRelative() ? source().resolved(link) : link;
      if (target.scheme() == QLatin1String("qthelp")) {
        setSource(target);
      } else {
        const String address = vclq::FromQ(target.toString());
        ShellExecute(nullptr, "Open", address.c_str(), "", "", SW_SHOWNORMAL);
      }
    });
  }

  QVariant loadResource(int Type, const QUrl& Name) override {
    // A page's images are asked for while it loads, before source() names it.
    const QUrl url = Name.isRelative() ? (FLoading.isValid() ? FLoading : source()).resolved(Name) : Name;
    if (url.scheme() == QLatin1String("qthelp")) {
      const QByteArray data = FEngine->fileData(url);
      if (Type == QTextDocument::HtmlResource) {
        return QString::fromUtf8(data);
      }
      return data;
    }
    return QTextBrowser::loadResource(Type, Name);
  }

 protected:
  void doSetSource(const QUrl& Name, QTextDocument::ResourceType Type) override {
    FLoading = Name;
    QTextBrowser::doSetSource(Name, Type);
    FLoading = QUrl();
  }

 private:
  QHelpEngine* FEngine;
  QUrl FLoading;
};

// The pages an index entry leads to when it has several, by title, for the reader to pick
// one, as the desktop's help viewers offer them. An entry that names one page several times
// (once per context id) leads to it alone.
QList<QHelpLink> DistinctPages(const QList<QHelpLink>& Links) {
  QList<QHelpLink> pages;
  for (const QHelpLink& link : Links) {
    const bool known =
        std::any_of(pages.cbegin(), pages.cend(), [&](const QHelpLink& p) { return p.url == link.url; });
    if (!known) pages.append(link);
  }
  std::sort(pages.begin(), pages.end(), [](const QHelpLink& a, const QHelpLink& b) {
    return QString::localeAwareCompare(a.title, b.title) < 0;
  });
  return pages;
}

class TopicChooser : public QDialog {
 public:
  TopicChooser(const QString& Keyword, const QList<QHelpLink>& Pages, QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("ChooseTopic"));
    setWindowTitle(QStringLiteral("Choose Topic"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Topics found for \"%1\":").arg(Keyword)));
    FList = new QListWidget;
    FList->setObjectName(QStringLiteral("Topics"));
    for (const QHelpLink& page : Pages) {
      auto* item = new QListWidgetItem(page.title.isEmpty() ? page.url.fileName() : page.title, FList);
      item->setData(Qt::UserRole, page.url);
    }
    FList->setCurrentRow(0);
    layout->addWidget(FList);
    auto* buttons = new QDialogButtonBox;
    QPushButton* display = buttons->addButton(QStringLiteral("Display"), QDialogButtonBox::AcceptRole);
    display->setObjectName(QStringLiteral("Display"));
    display->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemActivated, this, &QDialog::accept);
    // Wide enough for the longest title, without a sideways scroll.
    FList->setMinimumWidth(std::min(FList->sizeHintForColumn(0) + 2 * FList->frameWidth() + 24, 600));
  }

  QUrl Chosen() const {
    const QListWidgetItem* item = FList->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toUrl() : QUrl();
  }

 private:
  QListWidget* FList;
};

class HelpWindow : public QMainWindow {
 public:
  HelpWindow(const QString& Installed, const QString& Collection, std::unique_ptr<HelpCache> Cache)
      : FInstalled(Installed), FCache(std::move(Cache)) {
    setWindowTitle(QStringLiteral("Kelvara2 Help"));
    FEngine = new QHelpEngine(Collection, this);
    FEngine->setUsesFilterEngine(true);
  }
  // The engine's widgets go first, then the engine (its search may still be indexing), and
  // only then its folder in the cache.
  ~HelpWindow() override {
    delete centralWidget();
    delete FEngine;
  }

  // False with the engine's reason when the collection or its documentation cannot be read.
  bool Open(QString& Reason) {
    if (!FEngine->setupData()) {
      Reason = NotACollection(FEngine->error());
      return false;
    }
    const QStringList spaces = FEngine->registeredDocumentations();
    if (spaces.isEmpty()) {
      Reason = NotACollection(FEngine->error());
      return false;
    }
    FNamespace = spaces.first();
    const QString docs = FEngine->documentationFileName(FNamespace);
    if (!QFileInfo(docs).isReadable()) {
      Reason = QStringLiteral("Its pages (%1) cannot be read.").arg(docs);
      return false;
    }
    Build();
    return true;
  }

  const QString& Installed() const { return FInstalled; }
  QHelpEngine* Engine() const { return FEngine; }
  QTabWidget* Tabs() const { return FTabs; }
  QTextBrowser* Browser() const { return FBrowser; }

  QUrl StartPage() const { return StartPageOf(FNamespace); }

  QUrl Topic(int Context) const {
    const QList<QHelpLink> links = FEngine->documentsForIdentifier(kHelpIdPrefix + QString::number(Context));
    return links.isEmpty() ? QUrl() : links.first().url;
  }

  void ShowPage(const QUrl& Page) {
    if (Page.isValid()) FBrowser->setSource(Page);
    SyncContents(FBrowser->source());
  }

  // As help menus do: the contents on their start page, whatever was read last.
  void ShowContents() {
    FTabs->setCurrentIndex(0);
    ShowPage(StartPage());
  }

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    if (E->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QMainWindow::keyPressEvent(E);
  }
  void showEvent(QShowEvent* E) override {
    QMainWindow::showEvent(E);
    // After the splitter has laid out its panes.
    QTimer::singleShot(0, this, [this] { FitContents(); });
  }

 private:
  void Build() {
    auto* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* back = bar->addAction(QStringLiteral("Back"));
    QAction* forward = bar->addAction(QStringLiteral("Forward"));
    QAction* home = bar->addAction(QStringLiteral("Contents"));

    auto* split = new QSplitter(this);
    FSplit = split;
    FTabs = new QTabWidget(split);
    FTabs->addTab(FEngine->contentWidget(), QStringLiteral("Contents"));
    // Titles are shown whole: a long one scrolls the tree sideways rather than being cut.
    FEngine->contentWidget()->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FEngine->contentWidget()->header()->setStretchLastSection(false);

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    indexLayout->addWidget(new QLabel(QStringLiteral("Type a word to look for:")));
    FIndexFilter = new QLineEdit;
    FIndexFilter->setObjectName(QStringLiteral("IndexFilter"));
    indexLayout->addWidget(FIndexFilter);
    indexLayout->addWidget(FEngine->indexWidget());
    FTabs->addTab(indexPage, QStringLiteral("Index"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    QHelpSearchEngine* search = FEngine->searchEngine();
    search->queryWidget()->setCompactMode(true);
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    FTabs->addTab(searchPage, QStringLiteral("Search"));

    FBrowser = new HelpPageBrowser(FEngine, split);
    FBrowser->setObjectName(QStringLiteral("HelpPage"));
    // The browser reads no linked style sheet: the pages' one applies to every page.
    FBrowser->document()->setDefaultStyleSheet(
        QString::fromUtf8(FEngine->fileData(StartPage().resolved(QUrl(QStringLiteral("help.css"))))));
    split->addWidget(FTabs);
    split->addWidget(FBrowser);
    split->setStretchFactor(1, 1);
    split->setSizes({310, 550});
    setCentralWidget(split);

    connect(back, &QAction::triggered, FBrowser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, FBrowser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] {
      FTabs->setCurrentIndex(0);
      ShowPage(StartPage());
    });
    connect(FBrowser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);
    // The browser names the new page before source() does (its history is updated last).
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& u) { SyncContents(u); });

    QHelpContentWidget* contents = FEngine->contentWidget();
    connect(contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& u) { FBrowser->setSource(u); });
    // One click on an entry opens its page, as in the desktop's help viewers; the keys only
    // move the selection, and Enter (the tree's activation above) opens it.
    connect(contents, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
      const QHelpContentItem* item = FEngine->contentModel()->contentItemAt(at);
      if (item != nullptr && item->url().isValid()) FBrowser->setSource(item->url());
    });
    connect(FEngine->contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
      SyncContents(FBrowser->source());
      FitContents();
    });

    QHelpIndexWidget* index = FEngine->indexWidget();
    connect(FIndexFilter, &QLineEdit::textChanged, index,
            [index](const QString& t) { index->filterIndices(t); });
    connect(FIndexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { FBrowser->setSource(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this, &HelpWindow::ChooseTopic);

    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
            [this](const QUrl& u) { FBrowser->setSource(u); });
  }

  // The widest title of the contents with every section open: its indent and its text.
  int WidestTitle() const {
    QHelpContentWidget* contents = FEngine->contentWidget();
    QHelpContentModel* model = FEngine->contentModel();
    QStyleOptionViewItem option;
    option.initFrom(contents);
    option.font = contents->font();
    option.fontMetrics = contents->fontMetrics();
    int widest = 0;
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& Parent, int Depth) {
      for (int row = 0; row < model->rowCount(Parent); ++row) {
        const QModelIndex at = model->index(row, 0, Parent);
        widest = std::max(
            widest, Depth * contents->indentation() + contents->itemDelegate()->sizeHint(option, at).width());
        walk(at, Depth + 1);
      }
    };
    walk(QModelIndex(), contents->rootIsDecorated() ? 1 : 0);
    return widest;
  }

  // Once the contents are known and the window laid out, the contents pane is made wide
  // enough for every title whole with every section open (and so beside the vertical scroll
  // bar), as long as the page keeps room. Only once: the reader's own width then stands.
  void FitContents() {
    QHelpContentWidget* contents = FEngine->contentWidget();
    if (FContentsFitted || !isVisible() || FEngine->contentModel()->isCreatingContents() ||
        FEngine->contentModel()->rowCount() == 0)
      return;
    FContentsFitted = true;
    QScrollBar* bar = contents->verticalScrollBar();
    const int scrollBar =
        bar->isVisible() ? 0 : contents->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    const int around = FTabs->width() - contents->viewport()->width() + scrollBar;
    const QList<int> sizes = FSplit->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int wanted = std::min(WidestTitle() + around, total - kLeastPageWidth);
    if (wanted > sizes.value(0)) FSplit->setSizes({wanted, total - wanted});
  }

  // An index entry of several pages asks which one to show; one page opens at once.
  void ChooseTopic(const QList<QHelpLink>& Links, const QString& Keyword) {
    const QList<QHelpLink> pages = DistinctPages(Links);
    if (pages.isEmpty()) return;
    if (pages.size() == 1) {
      FBrowser->setSource(pages.first().url);
      return;
    }
    auto* chooser = new TopicChooser(Keyword, pages, this);
    connect(chooser, &QDialog::accepted, this, [this, chooser] {
      if (chooser->Chosen().isValid()) FBrowser->setSource(chooser->Chosen());
    });
    chooser->open();
  }

  // The contents tree marks the page shown (once the engine has built it).
  void SyncContents(QUrl Page) {
    QHelpContentWidget* contents = FEngine->contentWidget();
    Page.setFragment(QString());
    const QModelIndex at = contents->indexOf(Page);
    if (at.isValid()) contents->setCurrentIndex(at);
  }

  QString FInstalled;
  std::unique_ptr<HelpCache> FCache;
  QHelpEngine* FEngine = nullptr;
  QTabWidget* FTabs = nullptr;
  QSplitter* FSplit = nullptr;
  bool FContentsFitted = false;
  QLineEdit* FIndexFilter = nullptr;
  QTextBrowser* FBrowser = nullptr;
  QString FNamespace;
};

QPointer<HelpWindow> gHelpWindow;

// Opens the installed collection; null with the reason when it cannot be used.
HelpWindow* OpenCollection(const QString& Installed, QString& Reason) {
  const QFileInfo info(Installed);
  if (Installed.isEmpty()) {
    Reason = QStringLiteral("No help file is set.");
    return nullptr;
  }
  if (!info.exists()) {
    Reason = QStringLiteral("The file does not exist.");
    return nullptr;
  }
  if (!info.isFile() || !info.isReadable()) {
    Reason = QStringLiteral("The file cannot be read.");
    return nullptr;
  }
  if (!LooksLikeCollection(Installed)) {
    Reason = NotACollection(QString());
    return nullptr;
  }
  std::unique_ptr<HelpCache> cache = HelpCacheFolder();
  if (!cache) {
    Reason = QStringLiteral("No folder for the help's search index can be made in the cache.");
    return nullptr;
  }
  // The collection names its pages file relative to itself: both are copied side by side.
  QStringList files{Installed};
  {
    QHelpEngineCore installed(Installed);
    installed.setReadOnly(true);
    if (!installed.setupData() || installed.registeredDocumentations().isEmpty()) {
      Reason = NotACollection(installed.error());
      return nullptr;
    }
    for (const QString& space : installed.registeredDocumentations()) {
      const QString pages = installed.documentationFileName(space);
      // Pages the engine cannot read would open a window of blank pages. (A missing or
      // unreadable file is said when it is copied.)
      if (QFileInfo(pages).isReadable() && installed.fileData(StartPageOf(space)).isEmpty()) {
        Reason = QStringLiteral("Its pages (%1) are damaged or are not help pages.").arg(pages);
        return nullptr;
      }
      files << pages;
    }
  }
  for (const QString& file : files) {
    const QString to = cache->FilePath(QFileInfo(file).fileName());
    if (!QFile::copy(file, to)) {
      Reason = QStringLiteral("%1 cannot be read.").arg(file);
      return nullptr;
    }
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  const QString copy = cache->FilePath(QFileInfo(Installed).fileName());
  auto window = std::make_unique<HelpWindow>(Installed, copy, std::move(cache));
  if (!window->Open(Reason)) return nullptr;
  return window.release();
}

// The window manager's frame around the window (none before it is framed).
QMargins FrameOf(const QWidget* W) {
  const QRect in = W->geometry(), out = W->frameGeometry();
  return QMargins(in.left() - out.left(), in.top() - out.top(), out.right() - in.right(),
                  out.bottom() - in.bottom());
}

QWidget* TopModalWidget() {
  TCustomForm* top = vclloop::TopModal();
  return top ? vclq::WidgetOf(top) : nullptr;
}

}  // namespace

namespace vclhelp {

QString Show(const QString& CollectionFile, int Context) {
  if (gHelpWindow && gHelpWindow->Installed() != CollectionFile) Quit();
  bool opened = false;
  if (!gHelpWindow) {
    QString reason;
    gHelpWindow = OpenCollection(CollectionFile, reason);
    if (!gHelpWindow) return reason;
    opened = true;
  }
  HelpWindow* w = gHelpWindow;
  if (opened) {
    QWidget* near = TopModalWidget() ? TopModalWidget() : QApplication::activeWindow();
    QScreen* screen = near != nullptr ? near->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) w->setGeometry(DefaultPlace(screen->availableGeometry(), FrameOf(w)));
  }
  if (Context > 0) {
    const QUrl topic = w->Topic(Context);
    w->ShowPage(topic.isValid() ? topic : w->StartPage());
  } else {
    w->ShowContents();
  }
  if (w->isMinimized()) w->showNormal();
  w->show();
  if (opened) KeepInside(w);
  FollowModal();
  w->raise();
  w->activateWindow();
  return QString();
}

void Quit() { delete gHelpWindow.data(); }

QRect DefaultPlace(const QRect& Available, const QMargins& Frame) {
  // Before the window manager has framed the window its frame is not known: room is kept for
  // a usual title bar and border.
  const QMargins f = Frame.isNull() ? QMargins(6, 32, 6, 6) : Frame;
  const QRect room = Available.marginsRemoved(f);
  const QSize size(std::min(860, room.width()), std::min(560, room.height()));
  return QRect(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2,
               size.width(), size.height());
}

void KeepInside(QWidget* Window) {
  QScreen* screen = Window->screen();
  if (screen == nullptr) return;
  const QRect avail = screen->availableGeometry();
  if (avail.contains(Window->frameGeometry())) return;
  Window->setGeometry(DefaultPlace(avail, FrameOf(Window)));
}

void RemoveStaleCaches(const QString& Base) {
  RemoveUnheldFolders(QFile::encodeName(Base).toStdString(),
                      QFile::encodeName(HelpFolderPrefix(Base)).toStdString(), kHelpCacheMarker);
}

void RemoveStaleCaches() { RemoveStaleCaches(HelpCacheBase()); }

void FollowModal() {
  if (!gHelpWindow || !gHelpWindow->isVisible()) return;
  // A window that a modal form owns is not blocked by it: the help window follows the
  // innermost modal form, and goes back to standing alone when the last one closes.
  QWidget* top = TopModalWidget();
  QWindow* owner = nullptr;
  if (top) {
    top->winId();
    owner = top->windowHandle();
  }
  gHelpWindow->winId();
  if (QWindow* own = gHelpWindow->windowHandle(); own && own->transientParent() != owner) {
    own->setTransientParent(owner);
  }
}

QWidget* Window() { return gHelpWindow.data(); }

QUrl CurrentPage() { return gHelpWindow ? gHelpWindow->Browser()->source() : QUrl(); }

QString CurrentTab() {
  return gHelpWindow ? gHelpWindow->Tabs()->tabText(gHelpWindow->Tabs()->currentIndex()) : QString();
}

QUrl TopicOf(int Context) { return gHelpWindow ? gHelpWindow->Topic(Context) : QUrl(); }

QHelpEngine* Engine() { return gHelpWindow ? gHelpWindow->Engine() : nullptr; }

}  // namespace vclhelp
