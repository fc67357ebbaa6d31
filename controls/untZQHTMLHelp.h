// The help viewer behind TZQHtmlHelp. On Windows this role belongs to the HTML Help
// library; here it is Qt's help framework: a help collection (*.qhc with its *.qch) shown in
// one help window with contents, index and full-text search.
//
// The unit keeps what a loaded library would keep: the entry points and the flag that says
// whether help is available. Loading is counted, so that one component going away does not
// take the help from another.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <cstdint>

class QHelpEngine;
class QLineEdit;
class QTabWidget;
class QTextBrowser;
class QAction;

// The commands of the help call.
enum : unsigned {
  HH_DISPLAY_TOC = 1,
  HH_DISPLAY_INDEX = 2,
  HH_HELP_CONTEXT = 15,
  HH_CLOSE_ALL = 18
};

// The help call: Caller is the calling window (may be null), File the help collection,
// Data the context number for HH_HELP_CONTEXT. Returns the help window, or null when
// nothing was shown (HH_CLOSE_ALL, an unknown context number, an unreadable collection).
using THtmlHelpProc = QWidget* (*)(QWidget* Caller, const QString& File, unsigned Command, uintptr_t Data);

// Entry points; null while help is not loaded. All three reach the same viewer.
extern THtmlHelpProc HtmlHelp;
extern THtmlHelpProc HtmlHelpA;
extern THtmlHelpProc HtmlHelpW;

// Makes help available (and the help window's texts German); true on success.
bool LoadHtmlHelp();
// Drops one load; the last one closes the help window and clears the entry points.
void UnloadHtmlHelp();
bool HtmlHelpAvailable();

// The keyword id under which a page answers help context n.
QString HelpContextId(unsigned n);

// The full-text query for what the user typed: each word also finds its other forms (the
// word without a common German ending, as a prefix: "Prüfsumme" finds "Prüfsummen"), a word
// with hyphens or other signs is searched as the phrase it stands for, and quoted phrases,
// words already ending in "*" and the operators AND, OR and NOT stay as typed.
QString HelpSearchQuery(const QString& Input);

// The help window. There is one at a time; it shows one collection.
class TZQHelpWindow : public QMainWindow {
  Q_OBJECT
public:
  // The tabs of the navigation pane.
  enum TPane : int { hpContents = 0, hpIndex = 1, hpSearch = 2 };

  explicit TZQHelpWindow(const QString& CollectionFile, QWidget* parent = nullptr);
  ~TZQHelpWindow() override;

  // False when the collection could not be opened.
  bool IsValid() const { return FValid; }
  QString CollectionFile() const { return FCollectionFile; }
  QHelpEngine* Engine() const { return FEngine; }

  void ShowPane(TPane pane);
  TPane CurrentPane() const;
  // Shows a page of the collection; false when the collection has no such page.
  bool ShowPage(const QUrl& url);
  // The page of help context n; false when no page has that context.
  bool ShowContext(unsigned n);
  void ShowHomePage();
  QUrl CurrentPage() const;
  QUrl HomePage() const;

  QTabWidget* Panes;
  QLineEdit* IndexFilter;
  QTextBrowser* Browser;
  QAction* acBack;
  QAction* acForward;
  QAction* acHome;

private:
  void BuildWindow();
  void OpenLink(const QUrl& url);
  // Marks the page's entry in the contents tree.
  void SyncContents(const QUrl& page);
  // The navigation pane as wide as the unfolded contents need, up to half the window.
  void FitNavigationPane();

  class QSplitter* FSplitter = nullptr;

  QString FCollectionFile;
  QHelpEngine* FEngine = nullptr;
  bool FValid = false;
};

// The open help window, or null.
TZQHelpWindow* HtmlHelpWindow();

// Where the collection is opened from: the file itself when its folder is writable (the
// search index is kept beside it), else a copy of the collection and its documentation
// file in the user's cache folder.
QString WritableHelpCollection(const QString& CollectionFile);
