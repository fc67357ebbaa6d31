// "Unterschiede": the dock that lists the differing ranges of the running comparison, with
// the sums and a click that shows a range in both windows.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/untCompareSession.h"

class QAction;
class QLabel;
class QTableView;
class QToolBar;

// Rows: the ranges of the session's list, at most kMaxRows; columns "Offset" (window A's offset
// format), "Länge", and the bytes of each document as hex.
class TCompareResultsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int kMaxRows = 100000;
  static constexpr int kMaxShown = 16;  // bytes of a range shown per document

  explicit TCompareResultsModel(TCompareSession* Session, QObject* parent = nullptr);
  // The session's list changed: the rows are read again.
  void Reset();
  TVXHDiffRange RangeAt(int Row) const;
  // The documents' names for the two byte columns; equal names get "(links)"/"(rechts)".
  QString DocumentName(int Side) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  QString HexOf(int Side, const TVXHDiffRange& r) const;
  QPointer<TCompareSession> FSession;
  int FRows = 0;
};

class TfrmCompareResults : public QDockWidget {
  Q_OBJECT
public:
  TfrmCompareResults(TCompareSession* Session, QWidget* parent = nullptr);

  QToolBar* tlbrCompare;
  QLabel* lblStatus;
  QTableView* tblDifferences;
  TCompareResultsModel* Model() const { return FModel; }

  // The commands shown above the list.
  void AddCommands(const QList<QAction*>& Actions);
  // Shows the range of a row in both windows.
  void SelectRow(int Row);
  // Texts and rows from the session as it is now.
  void Refresh();

  // "3 Bereiche, 17 Bytes verschieden; Größe: 1.024 / 1.030 Bytes"
  static QString SummaryText(int64_t Ranges, int64_t Bytes, int SizeA, int SizeB);
  // What a realigned step shows, in words; empty for other steps.
  QString StepText(const TCompareStep& Step) const;

private:
  TCompareSession* FSession;
  TCompareResultsModel* FModel;
  bool FWasActive = false;
  bool FSized = false;  // the columns have their widths for this comparison
};
