// The bookmark list: a dock window that lists the set bookmarks of the active editor, jumps
// to one on a double click or Enter and removes one with Delete.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QString>

class QTableView;
class TVXHexEditorEx;

// The set bookmarks of one editor, by number: one row each. The texts are taken when the
// model is refreshed, so painting asks the editor nothing.
class TBookmarkModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum TColumn { bcNumber, bcOffset, bcField, bcBytes, bcColumnCount };
  static constexpr int ShownBytes = 8;

  explicit TBookmarkModel(QObject* parent = nullptr);

  void SetEditor(TVXHexEditorEx* Editor);
  TVXHexEditorEx* Editor() const { return FEditor; }
  // Reads the bookmarks and the bytes at them again.
  void Refresh();
  // The bookmark (0..9) a row shows, -1 for none; the row of a bookmark, -1 when it is not set.
  int BookmarkAt(int Row) const;
  int RowOf(int Bookmark) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  struct TRow {
    int Bookmark = -1;
    QString Texts[bcColumnCount];
    bool operator==(const TRow& o) const;
  };
  QList<TRow> ReadRows() const;

  QPointer<TVXHexEditorEx> FEditor;
  QList<TRow> FRows;
};

class TfrmBookmarks : public QDockWidget {
  Q_OBJECT
public:
  explicit TfrmBookmarks(QWidget* parent = nullptr);

  QTableView* lvBookmarks;
  TBookmarkModel* Model() const { return FModel; }

  // The editor whose bookmarks are listed; null empties the list. The list follows the
  // editor's bookmark and data changes from then on.
  void SetEditor(TVXHexEditorEx* Editor);
  TVXHexEditorEx* Editor() const { return FModel->Editor(); }
  void Refresh();
  // Cheap enough for every idle pass: refreshes only when the offset format or the case of
  // the hex digits changed.
  void UpdateFormat();

  // Moves the editor's caret to the bookmark of a row (a bookmark past the end of the data
  // is removed instead, as the editor does) and gives the editor the focus.
  void JumpToRow(int Row);
  // Removes the bookmark of a row.
  void DeleteRow(int Row);

protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void EditorChanged(QObject* Sender);
  TBookmarkModel* FModel;
  bool FRefreshPending = false;
  QString FShownFormat;
  bool FShownLowerCase = false;
};
