// The progress dialog of a print job: it sends the pages to the printer one by one and
// can be cancelled between them.
#pragma once

#include <QDialog>

#include "app/untFindDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TVXHexEditorEx;

class TfrmPrintProgress : public QDialog {
  Q_OBJECT
public:
  TfrmPrintProgress(TVXHexEditorEx& Editor, int First, int Last, QWidget* parent = nullptr);

  QLabel* lblPrinting;
  QProgressBar* prgbarPrinting;
  QPushButton* btnCancel;

  void FormShow();
  void btnCancelClick();
  // The handler of the message the dialog posts to itself once it is shown: the job.
  void PrintPages();

  bool Cancelled() const { return FCancelled; }
  // Why the job failed (then it was aborted); empty when it did not.
  const QString& Failure() const { return FFailure; }

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

private:
  TVXHexEditorEx& FEditor;
  int FFirst, FLast;
  bool FCancelled = false;
  bool FCancellable = true;  // false while a printer takes the pages
  bool FPrinting = false;
  bool FShown = false;
  QString FFailure;
};

// Prints pages First to Last of Editor with the progress dialog. True when every page went
// to the printer; a failure is reported in the error box, the job then being aborted.
bool ShowPrintProgress(TVXHexEditorEx& Editor, int First, int Last, const TModalRunner& Runner = {},
                       QWidget* Parent = nullptr);
