// The help component, its viewer, and the help collection itself: every page reachable from
// the contents and the index, every help context on its page, the full-text search.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QSet>
#include <QStandardPaths>
#include <unistd.h>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "controls/HTMLLabel.h"
#include "controls/ZQHtmlHelp.h"
#include "controls/untZQHTMLHelp.h"

namespace {

// Every page URL in these tests is this namespace and folder plus a file name, for example
// Page("maus.html").
const QString kPages = QStringLiteral("qthelp://de.olmand.zqhexeditor/hilfe/");

// The collection built with the program, one folder above the test binary.
QString BuiltCollection() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../ZQHEXeditor.qhc"); }

QUrl Page(const QString& name) { return QUrl(kPages + name); }

// Carries out pending deleteLater requests now, so a window or component scheduled for deletion is
// really gone before the next check.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The content and index models are filled in the background, starting once the event loop
// has seen the engine's set-up.
void WaitForModels(QHelpEngine& engine) {
  // Polls for up to 20 seconds while processing events; both models must have finished and hold
  // rows, because before the background build starts neither reports that it is creating yet both
  // are still empty.
  const bool filled = QTest::qWaitFor(
      [&] {
        return !engine.contentModel()->isCreatingContents() && engine.contentModel()->rowCount() > 0 &&
               !engine.indexModel()->isCreatingIndex() && engine.indexModel()->rowCount() > 0;
      },
      20000);
  // A timeout only records a failure, so the caller's own checks still run and show what was
  // missing.
  EXPECT_TRUE(filled) << "the help's contents and index were not built";
}

// Walks the content tree depth first; each entry's page is stored without its #fragment, so
// several entries pointing at anchors of one page count as that page once.
void CollectContents(const QAbstractItemModel& model, const QModelIndex& parent, const QHelpContentModel& contents,
                     QSet<QUrl>& urls) {
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex i = model.index(row, 0, parent);
    if (QHelpContentItem* item = contents.contentItemAt(i)) urls.insert(item->url().adjusted(QUrl::RemoveFragment));
    CollectContents(model, i, contents, urls);
  }
}

// Works on the collection alone, with no window; the engine is read-only so no test writes into
// the built file.
class HelpCollection : public ::testing::Test {
protected:
  void SetUp() override {
    Engine = std::make_unique<QHelpEngine>(BuiltCollection());
    Engine->setReadOnly(true);
    // setupData fails on a missing or unreadable collection, and the engine's error text then
    // tells why.
    ASSERT_TRUE(Engine->setupData()) << Engine->error().toStdString();
    // Exactly one documentation must be registered; its namespace is what files() lists the pages
    // of.
    ASSERT_EQ(Engine->registeredDocumentations().size(), 1);
    Namespace = Engine->registeredDocumentations().first();
    WaitForModels(*Engine);
    // Pages holds each .html file of the documentation and is the reference set the other checks
    // compare against.
    for (const QUrl& u : Engine->files(Namespace, QString(), QStringLiteral("html"))) Pages.insert(u);
  }
  std::unique_ptr<QHelpEngine> Engine;
  QString Namespace;
  QSet<QUrl> Pages;
};

}  // namespace

TEST_F(HelpCollection, EveryPageIsInTheContentsAndFoundByItsKeywords) {
  // A minimum of 20 pages with the start page among them keeps an empty or partial build from
  // passing the comparisons below.
  ASSERT_GE(Pages.size(), 20);
  ASSERT_TRUE(Pages.contains(Page(QStringLiteral("index.html"))));

  QSet<QUrl> inContents;
  CollectContents(*Engine->contentModel(), QModelIndex(), *Engine->contentModel(), inContents);
  // Checked both ways: no page left out of the contents, and no contents entry pointing at a page
  // the collection lacks.
  for (const QUrl& page : Pages) EXPECT_TRUE(inContents.contains(page)) << page.toString().toStdString();
  for (const QUrl& url : inContents) EXPECT_TRUE(Pages.contains(url)) << url.toString().toStdString();

  // Each keyword leads to exactly one page, and each page has keywords.
  const QStringList keywords = Engine->indexModel()->stringList();
  ASSERT_GE(keywords.size(), 100);
  QSet<QUrl> byKeyword;
  for (const QString& keyword : keywords) {
    const QList<QHelpLink> links = Engine->documentsForKeyword(keyword);
    // One link per keyword; byKeyword gathers all of them so that every page can be checked for at
    // least one keyword.
    EXPECT_EQ(links.size(), 1) << keyword.toStdString();
    for (const QHelpLink& link : links) byKeyword.insert(link.url);
  }
  for (const QUrl& page : Pages) EXPECT_TRUE(byKeyword.contains(page)) << page.toString().toStdString();
}

TEST_F(HelpCollection, EveryPageAnswersExactlyOneHelpContext) {
  QHash<QUrl, QList<unsigned>> contexts;
  // Tries each context number below 1000 and groups the numbers by the page they lead to; a page
  // reached by two numbers, or by none, fails below.
  for (unsigned n = 0; n < 1000; ++n)
    for (const QHelpLink& link : Engine->documentsForIdentifier(HelpContextId(n))) contexts[link.url] << n;
  for (const QUrl& page : Pages) EXPECT_EQ(contexts.value(page).size(), 1) << page.toString().toStdString();
  // Known pairs of context number and page; each must be the only context of its page.
  const struct {
    unsigned Context;
    const char* Page;
  } known[] = {{1, "index.html"}, {20, "tastatur.html"}, {30, "bearbeitungsmodi.html"}, {212, "gehezu.html"},
               {311, "offsetformat.html"}, {330, "startliste.html"}, {610, "codetabellen.html"},
               {110, "dateiaenderungen.html"}, {230, "pruefsummen.html"}, {301, "zeichensatz_waehlen.html"},
               {510, "dateninspektor.html"}};
  for (const auto& k : known)
    EXPECT_EQ(contexts.value(Page(QString::fromLatin1(k.Page))), QList<unsigned>{k.Context}) << k.Page;
}

TEST_F(HelpCollection, PagesAreGermanAndCoverTheProgramsTopics) {
  // One word per topic a user looks for; each must appear on some page.
  QString all;
  for (const QUrl& page : Pages) {
    // Each page must declare German and have a heading; all pages are joined into one text for the
    // topic search below.
    const QString html = QString::fromUtf8(Engine->fileData(page));
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"de\">"))) << page.toString().toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << page.toString().toStdString();
    all += html;
  }
  // Each phrase must occur on at least one page; searching the joined text means it does not
  // matter which page.
  for (const char* topic : {"Halbbyte einfügen", "Überschreibmodus", "Strg+Umschalt+Z", "Mausrad", "Doppelklick",
                            "Codepage 850", "Maskierzeichen", "-!10:0x|", "Präfix", "Nach Text suchen", "!10",
                            "0x1F", "Wählen Sie das Datenformat", "Hexadezimaler Text", "Dump von", "%P",
                            "Seitenfuss:", "Backup-Dateiendung", "BGColorChangedData", "DATEI_0", "Listendatei",
                            "Letzte Ordner", "Alle anordnen", "Windows-Explorer öffnen", "Hilfedatei nicht gefunden.",
                            // the character-set submenu, the data inspector, checksums, watched and dropped files
                            "Unicode Big Endian", "EBCDIC Codepage 38", "ungerader Bytezahl", "Dateninspektor",
                            "Big Endian (höchstwertiges Byte zuerst)", "ungültig", "DOS-Datum/Zeit", "[Dateninspektor]",
                            "Prüfsummen ...", "SHA-256", "Alle kopieren", "Prüfsummen werden berechnet", "Neu laden?",
                            "Trotzdem speichern?", "gelöscht oder umbenannt", "Dateien aus dem Dateimanager ablegen",
                            // printing, the clipboard and the shell extension as they are on Linux
                            "Drucken in Datei", "In PDF-Datei drucken", "Wenn Sie das Fenster schließen",
                            "Mit ZQ HEXEditor öffnen", "Bitte ein Zeichen des ANSI-Zeichensatzes eingeben:"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(topic))) << topic;
}

TEST_F(HelpCollection, TheFullTextSearchFindsAPageByAWordOfItsText) {
  QHelpSearchEngine* search = Engine->searchEngine();
  // The spy is created before reindexing so the finishing signal cannot be missed; indexing the
  // whole collection may take up to a minute.
  QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
  search->reindexDocumentation();
  ASSERT_TRUE(indexed.wait(60000));
  // The first search uses the plain word, with no rewriting by HelpSearchQuery.
  QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
  search->search(QStringLiteral("Listendatei"));
  ASSERT_TRUE(searched.wait(30000));
  QList<QUrl> found;
  for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount())) found << r.url();
  EXPECT_TRUE(found.contains(Page(QStringLiteral("startliste.html"))));

  // A word as the user types it also finds its other forms.
  search->search(HelpSearchQuery(QStringLiteral("Prüfsumme")));
  // The same spy is reused; wait() waits for a new emission of searchingFinished, not for one
  // already recorded.
  ASSERT_TRUE(searched.wait(30000));
  found.clear();
  for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount())) found << r.url();
  EXPECT_TRUE(found.contains(Page(QStringLiteral("pruefsummen.html"))));
}

// Each typed word is cut to a stem and gets a trailing *, so Prüfsumme and Prüfsummen both become
// Prüfsumm* and find each other's forms; a short word only gains the *, a word with a hyphen
// becomes a quoted phrase, quoted phrases and OR stay as typed, and blank input gives an empty
// query.
TEST(HelpSearch, WordsBecomePrefixesOfTheirStemPhrasesAndOperatorsStay) {
  const struct {
    const char* typed;
    const char* query;
  } cases[] = {
      {"Prüfsumme", "Prüfsumm*"},
      {"Prüfsummen", "Prüfsumm*"},
      {"Dateien öffnen", "Datei* öffn*"},
      {"Hex", "Hex*"},           // too short to lose an ending
      {"Daten*", "Daten*"},      // the user's own wildcard
      {"\"Ganze Datei\" OR Ordner", "\"Ganze Datei\" OR Ordn*"},
      {"\"offen", "\"offen\""},  // an unclosed phrase is closed
      {"Windows-Explorer", "\"Windows-Explorer\""},
      {"  ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HelpSearchQuery(QString::fromUtf8(c.typed)), QString::fromUtf8(c.query)) << c.typed;
}

// ---------------------------------------------------------------- component and window

namespace {

// Each test gets its own component pointing at the built collection and its own temporary folder.
class HelpComponent : public ::testing::Test {
protected:
  ScriptedPrompts Script;
  TempDir Dir;
  // Held by pointer so TearDown, and some tests, can destroy the component at a chosen moment and
  // then flush its deferred deletes.
  std::unique_ptr<TZQHtmlHelp> Help;

  void SetUp() override {
    Help = std::make_unique<TZQHtmlHelp>();
    Help->SetHelpFileName(BuiltCollection());
  }
  // The component goes first, then its deferred deletes run, so the shared help window is gone
  // before the next test starts.
  void TearDown() override {
    Help.reset();
    FlushDeletes();
    SetUrlOpener({});
  }
  // Looks the shared help window up each time through HtmlHelpWindow and records a failure when
  // there is none.
  TZQHelpWindow& Window() {
    TZQHelpWindow* w = HtmlHelpWindow();
    EXPECT_NE(w, nullptr);
    return *w;
  }
};

}  // namespace

// ShowIndex must open the window at the Index pane on the start page, with the three panes in the
// order Inhalt, Index, Suchen.
TEST_F(HelpComponent, IndexAndContentsOpenTheWindowAtTheirPaneOnTheStartPage) {
  EXPECT_TRUE(Help->Available());
  Help->ShowIndex();
  ASSERT_NE(HtmlHelpWindow(), nullptr);
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().CurrentPane(), TZQHelpWindow::hpIndex);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("index.html")));
  EXPECT_EQ(Window().Panes->tabText(0), "Inhalt");
  EXPECT_EQ(Window().Panes->tabText(1), "Index");
  EXPECT_EQ(Window().Panes->tabText(2), "Suchen");

  // The same window is reused, and a page already shown stays.
  TZQHelpWindow* first = HtmlHelpWindow();
  // A page is shown by hand so that the later ShowTableOfContents can be seen to switch only the
  // pane and keep this page.
  Window().ShowPage(Page(QStringLiteral("maus.html")));
  Help->ShowTableOfContents();
  EXPECT_EQ(HtmlHelpWindow(), first);
  EXPECT_EQ(Window().CurrentPane(), TZQHelpWindow::hpContents);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("maus.html")));
  EXPECT_TRUE(Script.Log.isEmpty());
}

// Showing a page must also select its entry in the contents tree, checked for two pages at
// different places in the tree.
TEST_F(HelpComponent, TheContentsFollowThePageShownAndTheirPaneShowsTheEntries) {
  Help->ShowTableOfContents();
  TZQHelpWindow& w = Window();
  w.resize(900, 600);
  // The window has an engine of its own, whose models must be filled before the contents widget
  // can select anything.
  WaitForModels(*w.Engine());
  QCoreApplication::processEvents();
  QHelpContentWidget* contents = w.Engine()->contentWidget();
  for (const QString& name : {QStringLiteral("maus.html"), QStringLiteral("pruefsummen.html")}) {
    ASSERT_TRUE(w.ShowPage(Page(name)));
    QHelpContentItem* item = w.Engine()->contentModel()->contentItemAt(contents->currentIndex());
    ASSERT_NE(item, nullptr) << name.toStdString();
    EXPECT_EQ(item->url().adjusted(QUrl::RemoveFragment), Page(name)) << item->url().toString().toStdString();
  }
  // The longest entry fits beside its indentation.
  const int needed = static_cast<QAbstractItemView*>(contents)->sizeHintForColumn(0);
  EXPECT_GE(contents->viewport()->width(), needed);
}

// 4711 is no context of the collection: before any window it opens none, and once a page is shown
// it leaves that page in place.
TEST_F(HelpComponent, AHelpContextOpensItsPageAnUnknownOneNothing) {
  Help->ShowHelpContext(4711);
  EXPECT_EQ(HtmlHelpWindow(), nullptr);
  Help->ShowHelpContext(212);
  ASSERT_NE(HtmlHelpWindow(), nullptr);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("gehezu.html")));
  Help->ShowHelpContext(4711);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("gehezu.html")));
  Help->ShowHelpContext(31);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("zeichensaetze.html")));
  EXPECT_TRUE(Script.Log.isEmpty());
}

// Two failures: a file that does not exist and one holding 16 bytes of text instead of a help
// database; each must give exactly one error box and no window.
TEST_F(HelpComponent, AMissingOrBrokenCollectionIsReportedWithoutAWindow) {
  const QString broken = Dir.Write(QStringLiteral("kaputt.qhc"), QByteArray("kein Hilfeinhalt", 16));
  for (const QString& file : {Dir.Path(QStringLiteral("fehlt.qhc")), broken}) {
    Script.Log.clear();
    Help->SetHelpFileName(file);
    Help->ShowIndex();
    EXPECT_EQ(HtmlHelpWindow(), nullptr);
    // The caption is the program's name (here the test's) with " - Hilfe".
    EXPECT_EQ(Script.Log, QStringList{QStringLiteral("box: %1 - Hilfe|Die Hilfedatei %2 kann nicht geöffnet werden.")
                                          .arg(QCoreApplication::applicationName(), QDir::toNativeSeparators(file))});
    EXPECT_EQ(Script.BoxIcons.value(0), mtError);
    Script.BoxIcons.clear();
  }
  // Trying to open a missing collection must not create the file.
  EXPECT_FALSE(QFile::exists(Dir.Path(QStringLiteral("fehlt.qhc"))));
}

// The window's lifetime depends on ShutDownHelpOnClose: with it the window closes with its
// component, without it the window stays until no component has help loaded.
TEST_F(HelpComponent, ShuttingDownOnCloseClosesTheWindowOtherwiseTheLastComponentDoes) {
  // With ShutDownHelpOnClose the window goes with the component.
  Help->SetShutDownHelpOnClose(true);
  Help->ShowIndex();
  ASSERT_NE(HtmlHelpWindow(), nullptr);
  // This second component keeps help loaded while the first one is destroyed.
  auto other = std::make_unique<TZQHtmlHelp>();
  Help.reset();
  FlushDeletes();
  EXPECT_EQ(HtmlHelpWindow(), nullptr);

  // Without it the window stays while another component keeps help loaded ...
  Help = std::make_unique<TZQHtmlHelp>();
  Help->SetHelpFileName(BuiltCollection());
  Help->SetShutDownHelpOnClose(false);
  Help->ShowIndex();
  Help.reset();
  FlushDeletes();
  ASSERT_NE(HtmlHelpWindow(), nullptr);
  EXPECT_TRUE(HtmlHelpAvailable());
  // ... and goes when the last one unloads help.
  other.reset();
  FlushDeletes();
  EXPECT_EQ(HtmlHelpWindow(), nullptr);
  EXPECT_FALSE(HtmlHelpAvailable());
}

TEST_F(HelpComponent, TheWindowNeitherKeepsTheProgramRunningNorLeavesTheCollection) {
  Help->ShowIndex();
  // With WA_QuitOnClose off, an open help window does not keep the program running once its own
  // windows are closed.
  EXPECT_FALSE(Window().testAttribute(Qt::WA_QuitOnClose));
  QList<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  // A link inside the help is followed in the window, a web link goes to the browser.
  emit Window().Browser->anchorClicked(Page(QStringLiteral("suchen.html")));
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("suchen.html")));
  emit Window().Browser->anchorClicked(QUrl(QStringLiteral("https://www.example.org/")));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/"))});
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("suchen.html")));
  // Back returns to the start page.
  ASSERT_TRUE(Window().acBack->isEnabled());
  Window().acBack->trigger();
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("index.html")));
  // A page the collection does not have is not shown.
  EXPECT_FALSE(Window().ShowPage(Page(QStringLiteral("gibtsnicht.html"))));
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("index.html")));
}

TEST_F(HelpComponent, TypingAKeywordInTheIndexAndEnterOpensItsPage) {
  Help->ShowIndex();
  WaitForModels(*Window().Engine());
  // "Halbbyte einf" is only the start of the keyword "Halbbyte einfügen"; Return in the filter
  // must open the page of the matching entry.
  Window().IndexFilter->setText(QStringLiteral("Halbbyte einf"));
  QTest::keyClick(Window().IndexFilter, Qt::Key_Return);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("bearbeitungsmodi.html")));
}

TEST_F(HelpComponent, WithAutoIntegrationF1ShowsTheContextOfTheFocusedControlOrOfTheForm) {
  QWidget form;
  auto* withContext = new QLineEdit(&form);
  auto* without = new QLineEdit(&form);
  without->move(0, 40);
  // The first edit has context 210, the second none and the form 311, so F1 in the second edit
  // falls back to the form and shows offsetformat.html.
  SetHelpContext(withContext, 210);
  SetHelpContext(&form, 311);
  auto help = std::make_unique<TZQHtmlHelp>(&form);
  help->SetHelpFileName(BuiltCollection());
  help->Loaded();
  form.show();
  QApplication::setActiveWindow(&form);
  // Key events reach the focused control only while the form is the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  withContext->setFocus();
  QTest::keyClick(withContext, Qt::Key_F1);
  ASSERT_NE(HtmlHelpWindow(), nullptr);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("suchen.html")));
  // The edit stays empty, so F1 was taken by the help and not passed on to the edit as input.
  EXPECT_TRUE(withContext->text().isEmpty());  // the key was taken

  // Showing the help window activated it, so the form is made active again before the second key.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  without->setFocus();
  QTest::keyClick(without, Qt::Key_F1);
  EXPECT_EQ(Window().CurrentPage(), Page(QStringLiteral("offsetformat.html")));
  help.reset();
}

TEST_F(HelpComponent, WithoutAutoIntegrationF1IsLeftToTheForm) {
  QWidget form;
  SetHelpContext(&form, 311);
  auto help = std::make_unique<TZQHtmlHelp>(&form);
  help->SetHelpFileName(BuiltCollection());
  help->SetAutoIntegration(false);
  help->Loaded();
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // With AutoIntegration off, F1 on a form with a context must open no window.
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_EQ(HtmlHelpWindow(), nullptr);
}

// A collection in a writable folder is used where it is; in a folder without write permission the
// .qhc and its .qch are copied under the cache location and that copy is returned.
TEST(HelpCollectionPlace, AWritableFolderIsUsedInPlaceAReadOnlyOneThroughACopyInTheCache) {
  TempDir dir;
  const QString from = QFileInfo(BuiltCollection()).absolutePath();
  const QString qhc = dir.Path(QStringLiteral("ZQHEXeditor.qhc"));
  ASSERT_TRUE(QFile::copy(from + QStringLiteral("/ZQHEXeditor.qhc"), qhc));
  ASSERT_TRUE(QFile::copy(from + QStringLiteral("/ZQHEXeditor.qch"), dir.Path(QStringLiteral("ZQHEXeditor.qch"))));
  // A writable folder gives back the same path, and so does a file that does not exist there.
  EXPECT_EQ(WritableHelpCollection(qhc), qhc);
  EXPECT_EQ(WritableHelpCollection(dir.Path(QStringLiteral("fehlt.qhc"))), dir.Path(QStringLiteral("fehlt.qhc")));

  // Root is not stopped by the permissions below, so the read-only case cannot be made.
  if (::geteuid() == 0) GTEST_SKIP() << "a privileged user may write into any folder";
  // Test mode moves CacheLocation into a test folder, so the copy never lands in the user's own
  // cache.
  QStandardPaths::setTestModeEnabled(true);
  // The folder is made read-only for the owner just for the one call, and its permissions are
  // restored at once so that TempDir can remove it even if a check below fails.
  QFile::setPermissions(QFileInfo(qhc).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString copy = WritableHelpCollection(qhc);
  QFile::setPermissions(QFileInfo(qhc).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_NE(copy, qhc);
  EXPECT_TRUE(copy.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
  EXPECT_TRUE(QFileInfo(QFileInfo(copy).absolutePath() + QStringLiteral("/ZQHEXeditor.qch")).isFile());
  // The copy opens like the original.
  QHelpEngineCore engine(copy);
  engine.setReadOnly(true);
  EXPECT_TRUE(engine.setupData());
  EXPECT_FALSE(engine.fileData(Page(QStringLiteral("index.html"))).isEmpty());
  QStandardPaths::setTestModeEnabled(false);
}
