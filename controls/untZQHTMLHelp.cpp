/*
 * Runs the program's help as one global window over a Qt help collection, with entry points that
 * exist only while help is loaded. LoadHtmlHelp points the three entry points at HelpCall, and
 * UnloadHtmlHelp clears them. Loads are counted, and only the last unload deletes the window.
 * HelpCall checks the file, gets an openable collection path from WritableHelpCollection, and
 * reuses or replaces the single window. It then selects a pane, a context page or the home page.
 * Inside the window, every navigation goes through ShowPage, which resolves the page in the engine
 * before the browser loads it, and SyncContents then marks that page in the contents tree.
 */
#include "controls/untZQHTMLHelp.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTranslator>
#include <QVBoxLayout>

#include "controls/HTMLLabel.h"
#include "platform/Dialogs.h"

// All three are set to HelpCall together by the first LoadHtmlHelp and cleared together by the
// last UnloadHtmlHelp.
THtmlHelpProc HtmlHelp = nullptr;
THtmlHelpProc HtmlHelpA = nullptr;
THtmlHelpProc HtmlHelpW = nullptr;

namespace {
// Number of LoadHtmlHelp calls not yet matched by an UnloadHtmlHelp.
int gLoadCount = 0;
bool gAvailable = false;
// A QPointer, so it turns null by itself when the window is deleted, also when closing deletes it
// through WA_DeleteOnClose; the next call then builds a fresh window.
QPointer<TZQHelpWindow> gWindow;

const QString kCannotOpen = QStringLiteral("Die Hilfedatei %1 kann nicht geöffnet werden.");

QString MessageCaption() { return QCoreApplication::applicationName() + QStringLiteral(" - Hilfe"); }

// Pages come out of the collection; links that leave it go to the desktop's browser.
class THelpBrowser : public QTextBrowser {
public:
  THelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), FEngine(engine) {}
  // Only qthelp URLs are read from the collection; every other scheme falls back to QTextBrowser's
  // own loading.
  QVariant loadResource(int type, const QUrl& name) override {
    if (name.scheme() == QLatin1String("qthelp")) return FEngine->fileData(name);
    return QTextBrowser::loadResource(type, name);
  }

private:
  QHelpEngine* FEngine;
};

// canonicalFilePath is empty for a file that does not exist, so two missing files never count as
// the same, even under equal paths.
bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies a file when the copy is missing or differs in size or time.
bool RefreshCopy(const QString& source, const QString& target) {
  const QFileInfo s(source), t(target);
  // Example: a target with the source's size and modification time is kept as it is and counts as
  // success.
  if (t.exists() && t.size() == s.size() && t.lastModified() == s.lastModified()) return true;
  // Removed first because QFile::copy does not overwrite an existing file.
  QFile::remove(target);
  if (!QFile::copy(source, target)) return false;
  QFile copy(target);
  // The copy may carry a read-only source's permissions; owner write is added so it can be opened
  // for setFileTime, which needs an open file.
  copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
  // The source's time is given to the copy, so the next check finds both equal and skips the copy.
  if (copy.open(QIODevice::ReadWrite)) copy.setFileTime(s.lastModified(), QFileDevice::FileModificationTime);
  return true;
}

QWidget* HelpCall(QWidget* Caller, const QString& File, unsigned Command, uintptr_t Data) {
  if (Command == HH_CLOSE_ALL) {
    if (gWindow) gWindow->close();
    return nullptr;
  }
  // Any other command is ignored and shows nothing.
  if (Command != HH_DISPLAY_TOC && Command != HH_DISPLAY_INDEX && Command != HH_HELP_CONTEXT) return nullptr;

  // A missing file is reported before any engine could create an empty collection there.
  if (!QFileInfo(File).isFile()) {
    Prompts().ShowMessageBox(kCannotOpen.arg(QDir::toNativeSeparators(File)), MessageCaption(), mtError);
    return nullptr;
  }
  const QString collection = WritableHelpCollection(File);
  // A window showing another collection is deleted, and one is built for the requested collection.
  if (gWindow && !SameFile(gWindow->CollectionFile(), collection)) {
    delete gWindow.data();
  }
  if (!gWindow) {
    auto* w = new TZQHelpWindow(collection);
    // An invalid window is still fully built, so deleting it here is all the cleanup needed.
    if (!w->IsValid()) {
      delete w;
      Prompts().ShowMessageBox(kCannotOpen.arg(QDir::toNativeSeparators(File)), MessageCaption(), mtError);
      return nullptr;
    }
    gWindow = w;
    // A new window opens in the middle of the caller's screen.
    QScreen* screen = Caller ? Caller->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      // Example: an available area of 1920x1040 allows at most 1728x936, so the initial 940x680
      // stays unchanged and only gets centred.
      w->resize(w->size().boundedTo(area.size() * 9 / 10));
      w->move(area.center() - w->rect().center());
    }
  }
  TZQHelpWindow* w = gWindow;
  switch (Command) {
    case HH_DISPLAY_TOC:
      w->ShowPane(TZQHelpWindow::hpContents);
      // The home page appears only when nothing is shown yet, so reopening the contents keeps the
      // page the user was reading.
      if (w->CurrentPage().isEmpty()) w->ShowHomePage();
      break;
    case HH_DISPLAY_INDEX:
      w->ShowPane(TZQHelpWindow::hpIndex);
      if (w->CurrentPage().isEmpty()) w->ShowHomePage();
      break;
    default:
      // Data carries the context number; HelpContextId turns it into the keyword id that
      // ShowContext looks up.
      if (!w->ShowContext(static_cast<unsigned>(Data))) {
        // A new window without a page to show would only be an empty frame.
        if (w->CurrentPage().isEmpty()) delete w;
        return nullptr;
      }
  }
  if (w->isMinimized()) w->showNormal();
  w->show();
  w->raise();
  w->activateWindow();
  // The filter line takes focus so that typing starts filtering the keywords.
  if (Command == HH_DISPLAY_INDEX) w->IndexFilter->setFocus();
  return w;
}
}  // namespace

// Example: context 42 gives "hc42".
QString HelpContextId(unsigned n) { return QStringLiteral("hc%1").arg(n); }

QString HelpSearchQuery(const QString& Input) {
  // A token is a quoted run (its closing quote may be missing) or a run of characters that are
  // neither spaces nor quotes.
  static const QRegularExpression tokens(QStringLiteral("\"[^\"]*\"?|[^\\s\"]+"));
  static const QRegularExpression plainWord(QStringLiteral("^[\\p{L}\\p{N}_]+$"));
  // Longest first; what is left must still say something (four letters at least).
  static const char* const endings[] = {"en", "er", "es", "e", "n", "s"};
  QStringList out;
  for (auto it = tokens.globalMatch(Input); it.hasNext();) {
    QString word = it.next().captured(0);
    if (word.startsWith(u'"')) {
      // Example: an unclosed "Prüf summe gets its closing quote, and a lone quote becomes an empty
      // phrase.
      if (!word.endsWith(u'"') || word.size() == 1) word += u'"';
      out << word;
    } else if (word.endsWith(u'*') || word == QLatin1String("AND") || word == QLatin1String("OR") ||
               word == QLatin1String("NOT")) {
      out << word;
    } else if (!plainWord.match(word).hasMatch()) {
      // Example: Datei-Name fails the plain-word test and becomes the phrase "Datei-Name".
      out << u'"' + word + u'"';
    } else {
      for (const char* ending : endings) {
        const QLatin1String e(ending);
        // Only the first ending that fits is cut. Example: Prüfsummen loses "en" and becomes
        // Prüfsumm*. Daten keeps "en" because only 3 letters would remain, then loses "n" and
        // becomes Date*. Haus stays Haus*.
        if (word.size() - e.size() >= 4 && word.endsWith(e, Qt::CaseInsensitive)) {
          word.chop(e.size());
          break;
        }
      }
      out << word + u'*';
    }
  }
  // Empty input gives an empty query.
  return out.join(u' ');
}

bool LoadHtmlHelp() {
  // Only the first load, or the first after a full unload, sets anything up; later loads only
  // count.
  if (gLoadCount++ == 0) {
    // The framework's own texts (search pane, messages) in German, like the rest of the program.
    static QTranslator* texts = nullptr;
    // The translator is made once, owned by the application object; with no application object
    // yet, a later first load tries again.
    if (!texts && QCoreApplication::instance()) {
      texts = new QTranslator(QCoreApplication::instance());
      if (texts->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt_help"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(texts);
    }
    HtmlHelp = HtmlHelpA = HtmlHelpW = &HelpCall;
    gAvailable = true;
  }
  return gAvailable;
}

void UnloadHtmlHelp() {
  // An unload without a matching load is ignored, so the count never goes below zero.
  if (gLoadCount == 0) return;
  if (--gLoadCount > 0) return;
  // The QPointer holds null when no window is open, and deleting null does nothing.
  delete gWindow.data();
  HtmlHelp = HtmlHelpA = HtmlHelpW = nullptr;
  gAvailable = false;
}

bool HtmlHelpAvailable() { return gAvailable; }

TZQHelpWindow* HtmlHelpWindow() { return gWindow; }

QString WritableHelpCollection(const QString& CollectionFile) {
  const QFileInfo info(CollectionFile);
  // A missing collection is returned as it is, and so is one whose folder is writable and can hold
  // the search index.
  if (!info.exists() || QFileInfo(info.absolutePath()).isWritable()) return CollectionFile;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cache.isEmpty()) return CollectionFile;
  const QString target = QDir(cache).filePath(QStringLiteral("help"));
  if (!QDir().mkpath(target)) return CollectionFile;
  // The collection names its documentation files relative to its own folder.
  const QFileInfoList docs = info.absoluteDir().entryInfoList({QStringLiteral("*.qch")}, QDir::Files);
  for (const QFileInfo& doc : docs)
    if (!RefreshCopy(doc.absoluteFilePath(), QDir(target).filePath(doc.fileName()))) return CollectionFile;
  const QString copy = QDir(target).filePath(info.fileName());
  return RefreshCopy(info.absoluteFilePath(), copy) ? copy : CollectionFile;
}

// ---------------------------------------------------------------- the help window

TZQHelpWindow::TZQHelpWindow(const QString& CollectionFile, QWidget* parent)
    : QMainWindow(parent), FCollectionFile(CollectionFile) {
  setObjectName(QStringLiteral("frmHelp"));
  // An open help window does not keep the program running once its main window is gone.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Closing deletes the window, and gWindow then turns null.
  setAttribute(Qt::WA_DeleteOnClose, true);
  FEngine = new QHelpEngine(CollectionFile, this);
  // Read-only: a missing file is not created, and the collection is never written.
  FEngine->setReadOnly(true);
  // Valid needs an existing file, a successful setup and at least one registered documentation.
  // The window is built either way.
  FValid = QFileInfo::exists(CollectionFile) && FEngine->setupData() && !FEngine->registeredDocumentations().isEmpty();
  BuildWindow();
}

TZQHelpWindow::~TZQHelpWindow() = default;

void TZQHelpWindow::BuildWindow() {
  setWindowTitle(FEngine->customValue(QStringLiteral("WindowTitle"), QStringLiteral("Hilfe")).toString());
  resize(940, 680);

  auto* toolbar = addToolBar(QStringLiteral("Navigation"));
  toolbar->setObjectName(QStringLiteral("tlbrHelp"));
  toolbar->setMovable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  acBack = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Zurück"));
  acBack->setShortcut(QKeySequence::Back);
  // Back and forward start disabled; the browser's availability signals enable them.
  acBack->setEnabled(false);
  acForward = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Vorwärts"));
  acForward->setShortcut(QKeySequence::Forward);
  acForward->setEnabled(false);
  acHome = toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Startseite"));

  auto* splitter = new QSplitter(this);
  FSplitter = splitter;
  setCentralWidget(splitter);
  // Tabs must be added in TPane order (contents, index, search), because ShowPane and CurrentPane
  // use the tab index as the enum value.
  Panes = new QTabWidget(splitter);
  Panes->setObjectName(QStringLiteral("Panes"));

  // Contents.
  QHelpContentWidget* contents = FEngine->contentWidget();
  Panes->addTab(contents, QStringLiteral("Inhalt"));

  // Index with its filter line.
  auto* indexPane = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPane);
  auto* indexLabel = new QLabel(QStringLiteral("&Zu suchendes Stichwort:"), indexPane);
  IndexFilter = new QLineEdit(indexPane);
  IndexFilter->setObjectName(QStringLiteral("IndexFilter"));
  IndexFilter->setClearButtonEnabled(true);
  indexLabel->setBuddy(IndexFilter);
  QHelpIndexWidget* index = FEngine->indexWidget();
  indexLayout->addWidget(indexLabel);
  indexLayout->addWidget(IndexFilter);
  indexLayout->addWidget(index);
  Panes->addTab(indexPane, QStringLiteral("Index"));

  // Full-text search.
  QHelpSearchEngine* search = FEngine->searchEngine();
  auto* searchPane = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPane);
  searchLayout->addWidget(search->queryWidget());
  searchLayout->addWidget(search->resultWidget(), 1);
  Panes->addTab(searchPane, QStringLiteral("Suchen"));

  Browser = new THelpBrowser(FEngine, splitter);
  Browser->setObjectName(QStringLiteral("Browser"));
  // The browser follows no link itself: anchorClicked goes to OpenLink, which decides between the
  // collection, an anchor and the shell.
  Browser->setOpenLinks(false);
  Browser->setOpenExternalLinks(false);
  splitter->addWidget(Browser);
  // Extra width goes to the browser; 260 plus 680 equals the 940 of the initial size.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 680});

  connect(acBack, &QAction::triggered, Browser, &QTextBrowser::backward);
  connect(acForward, &QAction::triggered, Browser, &QTextBrowser::forward);
  connect(acHome, &QAction::triggered, this, [this] { ShowHomePage(); });
  connect(Browser, &QTextBrowser::backwardAvailable, acBack, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::forwardAvailable, acForward, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OpenLink(url); });
  // The signal comes before source() knows the new page: the tree follows the signal's page.
  connect(Browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) { SyncContents(page); });

  connect(contents, &QHelpContentWidget::linkActivated, this, [this](const QUrl& url) { ShowPage(url); });
  // The contents are small: show them unfolded once they are built.
  connect(FEngine->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
    contents->expandAll();
    SyncContents(Browser->source());
    FitNavigationPane();
  });

  connect(IndexFilter, &QLineEdit::textChanged, index, [index](const QString& text) { index->filterIndices(text); });
  connect(IndexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
  connect(index, &QHelpIndexWidget::documentActivated, this,
          [this](const QHelpLink& link, const QString&) { ShowPage(link.url); });
  connect(index, &QHelpIndexWidget::documentsActivated, this,
          [this, index](const QList<QHelpLink>& links, const QString&) {
            // One keyword on several pages: let the user pick the page.
            auto* menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const QHelpLink& link : links) {
              const QUrl url = link.url;
              // The URL is copied into the lambda because the loop's link is gone by the time the
              // menu entry fires.
              menu->addAction(link.title, this, [this, url] { ShowPage(url); });
            }
            const QRect r = index->visualRect(index->currentIndex());
            menu->popup(index->viewport()->mapToGlobal(r.bottomLeft()));
          });

  connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
          [search] { search->search(HelpSearchQuery(search->queryWidget()->searchInput())); });
  connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
          [this](const QUrl& url) { ShowPage(url); });
  connect(Panes, &QTabWidget::currentChanged, this, [this, search](int pane) {
    if (pane == hpSearch) search->queryWidget()->setFocus();
  });

  // The search index is built in the background when the window opens.
  if (FValid) search->reindexDocumentation();
}

void TZQHelpWindow::FitNavigationPane() {
  QHelpContentWidget* contents = FEngine->contentWidget();
  // The longest entry at its depth, the tree's frame and scroll bar, and the tab's frame.
  const int needed = static_cast<QAbstractItemView*>(contents)->sizeHintForColumn(0) + 2 * contents->frameWidth() +
                     contents->verticalScrollBar()->sizeHint().width() +
                     4 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, Panes) + 8;
  const QList<int> sizes = FSplitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // Example: total 940 and needed 300 give sizes {300, 640}; needed 600 is capped at 470. The pane
  // only grows here and never shrinks.
  const int left = std::min(needed, total / 2);
  if (left > sizes.value(0)) FSplitter->setSizes({left, total - left});
}

void TZQHelpWindow::ShowPane(TPane pane) { Panes->setCurrentIndex(pane); }

TZQHelpWindow::TPane TZQHelpWindow::CurrentPane() const { return static_cast<TPane>(Panes->currentIndex()); }

bool TZQHelpWindow::ShowPage(const QUrl& url) {
  // The fragment is removed for the lookup because the engine resolves files; it is put back so
  // the browser scrolls to the anchor. Example: page.html#sec looks up page.html and shows
  // page.html#sec.
  const QUrl page = FEngine->findFile(url.adjusted(QUrl::RemoveFragment));
  // A URL the engine cannot resolve, or a file without data, is refused before the browser is
  // touched.
  if (!page.isValid() || FEngine->fileData(page).isEmpty()) return false;
  QUrl target = page;
  target.setFragment(url.fragment());
  Browser->setSource(target);
  return true;
}

bool TZQHelpWindow::ShowContext(unsigned n) {
  const QList<QHelpLink> links = FEngine->documentsForIdentifier(HelpContextId(n));
  // When several pages answer the same context, the first one is shown.
  return !links.isEmpty() && ShowPage(links.first().url);
}

QUrl TZQHelpWindow::HomePage() const {
  // The collection's defaultHomepage comes first; otherwise the first html file of the first
  // registered documentation; an empty URL when neither exists.
  const QUrl home(FEngine->customValue(QStringLiteral("defaultHomepage")).toString());
  if (home.isValid() && !home.isEmpty()) return home;
  const QStringList docs = FEngine->registeredDocumentations();
  if (docs.isEmpty()) return {};
  const QList<QUrl> files = FEngine->files(docs.first(), QString(), QStringLiteral("html"));
  return files.isEmpty() ? QUrl() : files.first();
}

void TZQHelpWindow::ShowHomePage() { ShowPage(HomePage()); }

QUrl TZQHelpWindow::CurrentPage() const { return Browser->source(); }

void TZQHelpWindow::OpenLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("qthelp")) {
    ShowPage(url);
  } else if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    Browser->scrollToAnchor(url.fragment());
  } else {
    // Everything else, such as http or mailto links, is handed to ShellOpenUrl.
    ShellOpenUrl(url);
  }
}

void TZQHelpWindow::SyncContents(const QUrl& page) {
  QHelpContentWidget* contents = FEngine->contentWidget();
  // Tree entries stand for whole pages, so the anchor is removed before the lookup.
  const QModelIndex i = contents->indexOf(page.adjusted(QUrl::RemoveFragment));
  // A page without an entry in the tree leaves the current mark where it is.
  if (!i.isValid()) return;
  // The tree's signals are held back while the mark moves, so this selection by the program emits
  // none of them.
  const QSignalBlocker block(contents);
  contents->setCurrentIndex(i);
  contents->scrollTo(i);
}
