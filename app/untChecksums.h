// The checksums dialog, and computing the checksums of an editor's bytes with progress.
#pragma once

#include <QDialog>
#include <cstdint>

#include "app/untChecksumCalc.h"
#include "app/untProgress.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TCustomVXHexEditor;

// Feeds Count bytes from Start of the editor's document into Calc, with the wait cursor.
// From Threshold bytes on a progress dialog with "Abbrechen" is shown and events are
// processed between blocks. False when the user cancelled, or when the document changed
// size meanwhile (then after telling the user); Calc is incomplete then.
bool ComputeEditorChecksums(TCustomVXHexEditor& Editor, int Start, int Count, TChecksumCalc& Calc,
                            int64_t Threshold = kProgressDialogThreshold);

// What the checksums were taken of: the selection, or the whole document.
QString ChecksumRangeText(bool Selection, int Start, int Count);

class TfrmChecksums : public QDialog {
  Q_OBJECT
public:
  explicit TfrmChecksums(QWidget* parent = nullptr);

  QLabel* lblRange;
  QLineEdit* edtValues[kChecksumKindCount];
  QPushButton* btnCopy[kChecksumKindCount];
  QPushButton* btnCopyAll;
  QPushButton* btnClose;

  void SetResults(const QString& RangeText, const TChecksumCalc& Calc);
  // "Name: value" a line, for every kind shown.
  QString AllText() const;
};
