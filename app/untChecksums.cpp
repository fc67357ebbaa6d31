/*
 * Computes checksums of an editor's bytes and shows them in a dialog. ComputeEditorChecksums runs
 * ComputeChecksums over the editor's buffer under a wait cursor. For large ranges it shows a
 * progress dialog and processes events between blocks at most every 50 ms. It stops on cancel, on
 * close, on a destroyed editor or on a changed data size. TfrmChecksums then receives the range
 * text and the finished calculator through SetResults and offers each value, or all of them, for
 * copying.
 */
#include "app/untChecksums.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/untFindDialog.h"
#include "app/untProgress.h"
#include "hexeditor/VXHexEditor.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
constexpr int kEventIntervalMs = 50;  // events between blocks no more often than this
const QString kProgressName = QStringLiteral("ChecksumProgress");
const QString kChangedMeanwhile =
    QStringLiteral("Die Daten wurden während der Berechnung geändert. Die Prüfsummen wurden nicht berechnet.");
}  // namespace

bool ComputeEditorChecksums(TCustomVXHexEditor& Editor, int Start, int Count, TChecksumCalc& Calc,
                            int64_t Threshold) {
  QPointer<TCustomVXHexEditor> ed(&Editor);
  const int size = Editor.DataSize();
  // Ranges outside the data are refused before the cursor is changed, so nothing needs undoing
  // here.
  if (Start < 0 || Count < 0 || int64_t(Start) + Count > size) return false;
  Editor.PushWaitCursor();
  // The cursor is restored on every later return; the QPointer keeps it from touching an editor
  // destroyed while events ran.
  struct TPop {
    QPointer<TCustomVXHexEditor>& Ed;
    ~TPop() {
      if (Ed) Ed->PopCursor();
    }
  } pop{ed};

  // Below Threshold no dialog is shown and progress always returns true, so the run cannot be
  // interrupted.
  const bool withDialog = Count >= Threshold;
  QPointer<QProgressDialog> dlg;
  if (withDialog) {
    dlg = ShowProgressDialog(QStringLiteral("Prüfsummen werden berechnet ..."), kProgressName, &Editor);
    dlg->setValue(0);
  }
  bool changed = false;
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  bool first = true;
  auto progress = [&](int64_t done) {
    if (!withDialog) return true;
    // The first block is followed by events at once, so a cancel is never far away.
    if (!first && !sinceEvents.hasExpired(kEventIntervalMs)) return true;
    first = false;
    if (!dlg) return false;  // closed by the window's close button
    // Example: with 524288 of 2097152 bytes done, the bar is set to 25.
    dlg->setValue(static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(Count))));
    QCoreApplication::processEvents();
    sinceEvents.restart();
    // Events may have destroyed the editor or changed its data, but only a size change is noticed.
    // Returning false stops the loop before Data() dereferences ed again.
    if (!ed || ed->DataSize() != size) {
      changed = true;
      return false;
    }
    return dlg && !dlg->wasCanceled();
  };
  const bool complete = ComputeChecksums(
      Calc, [&] { return ed->DataPointer(); }, Start, Count, progress);
  if (dlg) dlg->close();
  // The error shows only after the progress dialog has closed; a cancel or a close shows nothing.
  if (changed) Prompts().ShowError(kChangedMeanwhile);
  return complete;
}

QString ChecksumRangeText(bool Selection, int Start, int Count) {
  const QString bytes = FormatByteCount(Count);
  // Positions are counted from 1, as in the status bar.
  if (Selection) return QStringLiteral("Markierung: Position %1 bis %2 (%3)").arg(Start + 1).arg(Start + Count).arg(bytes);
  return QStringLiteral("Gesamtes Dokument (%1)").arg(bytes);
}

TfrmChecksums::TfrmChecksums(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChecksums"));
  setWindowTitle(QStringLiteral("Prüfsummen"));
  SetDialogFont(*this);

  lblRange = new QLabel(this);
  lblRange->setObjectName(QStringLiteral("lblRange"));
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A font sized in pixels reports a point size of -1, so 9 points is used then.
  fixed.setPointSize(font().pointSize() > 0 ? font().pointSize() + 1 : 9);
  auto* grid = new QGridLayout;
  // Object-name suffixes, in the same order as kAllChecksumKinds.
  static const char* const kNames[] = {"Crc32", "Adler32", "Md5", "Sha1", "Sha256", "Sha512"};
  for (int i = 0; i < kChecksumKindCount; ++i) {
    const TChecksumKind kind = kAllChecksumKinds[i];
    auto* label = new QLabel(ChecksumName(kind) + u':', this);
    QLineEdit* edit = edtValues[i] = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edt") + QLatin1String(kNames[i]));
    edit->setReadOnly(true);
    edit->setFont(fixed);
    // A SHA-512 value is 128 digits: the field shows it whole.
    edit->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(128, u'0')) + 16);
    label->setBuddy(edit);
    QPushButton* copy = btnCopy[i] = new QPushButton(QStringLiteral("Kopieren"), this);
    copy->setObjectName(QStringLiteral("btnCopy") + QLatin1String(kNames[i]));
    // The copy buttons are not auto-default, so Enter keeps going to Close.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [edit] { QGuiApplication::clipboard()->setText(edit->text()); });
    grid->addWidget(label, i, 0);
    grid->addWidget(edit, i, 1);
    grid->addWidget(copy, i, 2);
  }
  btnCopyAll = new QPushButton(QStringLiteral("&Alle kopieren"), this);
  btnCopyAll->setObjectName(QStringLiteral("btnCopyAll"));
  btnCopyAll->setAutoDefault(false);
  btnClose = new QPushButton(QStringLiteral("Schließen"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  connect(btnCopyAll, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(AllText()); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCopyAll);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblRange);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // The dialog takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  btnClose->setFocus();
}

void TfrmChecksums::SetResults(const QString& RangeText, const TChecksumCalc& Calc) {
  lblRange->setText(RangeText);
  // Kinds the calculator did not compute get empty fields.
  for (int i = 0; i < kChecksumKindCount; ++i) edtValues[i]->setText(Calc.Result(kAllChecksumKinds[i]));
}

QString TfrmChecksums::AllText() const {
  QStringList lines;
  for (int i = 0; i < kChecksumKindCount; ++i)
    if (!edtValues[i]->text().isEmpty())
      lines << ChecksumName(kAllChecksumKinds[i]) + QStringLiteral(": ") + edtValues[i]->text();
  return lines.join(u'\n');
}
