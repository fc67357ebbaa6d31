// "Suchergebnisse": the dock that lists every match of "Alle suchen" in one editor window,
// its list model over the matches, and the progress shown while a long search runs.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "hexeditor/VXHPattern.h"

class QLabel;
class QProgressDialog;
class QTableView;
class TCustomVXHexEditor;
class TVXHexEditorEx;

// The matches of one find-all: the first of them kept (for the list and the marks in the
// editor), and how many there are in all.
struct TSearchResults {
  QPointer<TVXHexEditorEx> Editor;
  QString SearchText;
  std::shared_ptr<std::vector<TVXHMatch>> Matches = std::make_shared<std::vector<TVXHMatch>>();
  int64_t Count = 0;
  bool Cancelled = false;
  uint64_t ChangeCount = 0;  // the editor's at the search
};

// Rows: the listed matches; columns "Offset" (the editor's offset format), "Länge", "Hex"
// and "Text" (the bytes around the match in the editor's character set).
class TSearchResultsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int kMaxRows = 100000;
  static constexpr int kContext = 8;  // bytes shown before and after a match
  static constexpr int kMaxShown = 16;  // bytes of a match shown

  explicit TSearchResultsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void SetResults(const TSearchResults& Results);
  const TSearchResults& Results() const { return FResults; }
  TVXHMatch MatchAt(int Row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TSearchResults FResults;
};

class TfrmSearchResults : public QDockWidget {
  Q_OBJECT
public:
  explicit TfrmSearchResults(QWidget* parent = nullptr);

  QLabel* lblStatus;
  QTableView* tblResults;
  TSearchResultsModel* Model() const { return FModel; }

  // Shows the results, marks them in their editor and watches it for changes.
  void SetResults(const TSearchResults& Results);
  void Clear();
  bool Outdated() const { return FOutdated; }
  // Selects the match of a row in its editor window.
  void SelectRow(int Row);
  // The width that shows every column of the list (at most 640 pixels).
  int PreferredWidth() const;

  // Titles and status lines; "1.234.567 Treffer" in German digit grouping.
  static QString CountText(int64_t Count);

private:
  void EditorChanged(QObject* Sender);
  void UpdateTexts();

  TSearchResultsModel* FModel;
  const QObject* FShownEditor = nullptr;  // the results' editor, compared only
  bool FOutdated = false;
};

// Runs with a search: after DelayMs a progress dialog with "Abbrechen" shows how far the
// search has come; the callback returns false once it is cancelled or the document changed.
class TSearchProgress {
public:
  // ForChanges: the work changes the document itself (a replace), so a change does not stop it.
  TSearchProgress(TCustomVXHexEditor& Editor, const QString& Text, bool ForChanges = false);
  ~TSearchProgress();
  TSearchProgress(const TSearchProgress&) = delete;
  TSearchProgress& operator=(const TSearchProgress&) = delete;

  TVXHSearchProgress Callback();
  bool Shown() const { return FShown; }

  static int DelayMs;
  // Tests: called with the dialog after each update.
  static std::function<void(QProgressDialog&)> Hook;

private:
  bool Step(int64_t Done, int64_t Total);

  QPointer<TCustomVXHexEditor> FEditor;
  QString FText;
  uint64_t FChangeCount;
  bool FForChanges;
  QElapsedTimer FTimer;
  QPointer<QProgressDialog> FDialog;
  bool FShown = false;
};
