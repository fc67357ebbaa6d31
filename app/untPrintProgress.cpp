#include "app/untPrintProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

namespace {
// Posted to the dialog itself so that printing starts once the dialog is on screen.
const QEvent::Type kStartPrinting = static_cast<QEvent::Type>(QEvent::User + 1);
const QString kJobTitle = QStringLiteral("TVXHexEditorEx Print Job");
const QString kPrintingPage = QStringLiteral("Printing page %d of %d");
const QString kJobAborted = QStringLiteral("Der Druckauftrag wurde abgebrochen.");

// The text the error box would show for e.
QString ExceptionMessage(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("Zu wenig Arbeitsspeicher");
  return QString::fromLocal8Bit(e.what());
}
}  // namespace

TfrmPrintProgress::TfrmPrintProgress(TVXHexEditorEx& Editor, int First, int Last, QWidget* parent)
    : QDialog(parent), FEditor(Editor), FFirst(First), FLast(Last) {
  setObjectName(QStringLiteral("frmPrintProgress"));
  setWindowTitle(QStringLiteral("Drucke ..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  SetDialogFont(*this);

  lblPrinting = new QLabel(QStringLiteral("Von:"), this);
  lblPrinting->setObjectName(QStringLiteral("lblPrinting"));
  lblPrinting->setAlignment(Qt::AlignCenter);
  prgbarPrinting = new QProgressBar(this);
  prgbarPrinting->setObjectName(QStringLiteral("prgbarPrinting"));
  prgbarPrinting->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(lblPrinting);
  layout->addWidget(prgbarPrinting);
  layout->addLayout(buttons);
  // The documented client size is the least it gets; German texts in larger fonts widen it.
  layout->activate();
  setFixedSize(layout->minimumSize().expandedTo(QSize(227, 81)));

  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmPrintProgress::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfrmPrintProgress::FormShow() { QCoreApplication::postEvent(this, new QEvent(kStartPrinting)); }

bool TfrmPrintProgress::event(QEvent* e) {
  if (e->type() == kStartPrinting) {
    PrintPages();
    return true;
  }
  return QDialog::event(e);
}

void TfrmPrintProgress::btnCancelClick() {
  // A printer that already has pages cannot be stopped: the job is finished, not claimed cancelled.
  if (!FCancellable) return;
  FCancelled = true;
  setResult(QDialog::Rejected);
}

// Closing the window while pages are on their way cancels the job; the job ends the dialog.
void TfrmPrintProgress::reject() {
  if (FPrinting) btnCancelClick();
  else QDialog::reject();
}

void TfrmPrintProgress::closeEvent(QCloseEvent* e) {
  if (FPrinting) {
    e->ignore();
    btnCancelClick();
    return;
  }
  QDialog::closeEvent(e);
}

void TfrmPrintProgress::PrintPages() {
  TPrinter& printer = Printer();
  printer.SetTitle(kJobTitle);
  FPrinting = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{FPrinting};

  bool begun = false;
  try {
    begun = printer.BeginDoc();
  } catch (const std::exception& e) {
    FFailure = ExceptionMessage(e);
  }
  if (!begun) {
    // No file chosen for a PDF: nothing was started, nothing to report.
    if (FFailure.isEmpty()) FCancelled = true;
    QDialog::done(QDialog::Rejected);
    return;
  }

  prgbarPrinting->setRange(FFirst, std::max(FFirst, FLast));
  bool failed = false;
  for (int page = FFirst; page <= FLast; ++page) {
    prgbarPrinting->setValue(page);
    lblPrinting->setText(Format(kPrintingPage, {page, FLast}));
    QCoreApplication::processEvents();
    if (FCancelled) break;
    try {
      FEditor.PrintPage(page);
      if (page < FLast) printer.NewPage();
    } catch (const std::exception& e) {
      // A page that did not reach the printer must not end up as a job reported printed.
      FFailure = ExceptionMessage(e);
      failed = true;
      break;
    }
  }
  // A click while the last page was rendered waited until now.
  if (!failed && !FCancelled) QCoreApplication::processEvents();

  if (FCancelled || failed) {
    printer.Abort();
    QDialog::done(QDialog::Rejected);
    return;
  }
  // Writing the pages out takes a while: the dialog stays alive, and a file can still be
  // withdrawn until it replaces its target. A printer takes the pages as they come.
  FCancellable = printer.PrintsToFile();
  btnCancel->setEnabled(FCancellable);
  printer.OnSendPage = [this](int, int) {
    QCoreApplication::processEvents();
    return !FCancelled;
  };
  struct Detach {
    TPrinter& p;
    ~Detach() { p.OnSendPage = nullptr; }
  } detach{printer};
  try {
    printer.EndDoc();
  } catch (const std::exception& e) {
    FFailure = ExceptionMessage(e);
    printer.Abort();
    QDialog::done(QDialog::Rejected);
    return;
  }
  QDialog::done(printer.Aborted() ? QDialog::Rejected : QDialog::Accepted);
}

bool ShowPrintProgress(TVXHexEditorEx& Editor, int First, int Last, const TModalRunner& Runner, QWidget* Parent) {
  TfrmPrintProgress dlg(Editor, First, Last, Parent);
  const int result = RunModal(dlg, Runner);
  if (!dlg.Failure().isEmpty()) Prompts().ShowError(dlg.Failure() + u'\n' + kJobAborted);
  return result == QDialog::Accepted && !dlg.Cancelled() && dlg.Failure().isEmpty();
}
