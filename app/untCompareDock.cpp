/*
 * Shows a comparison session in a dock. TCompareResultsModel turns the session's difference list
 * into at most kMaxRows rows, and TfrmCompareResults places a toolbar, a status label and the
 * table around it. Every Changed signal of the session runs Refresh, which resets the model and
 * rewrites the status lines and title; while the same comparison goes on, it keeps the current row
 * and scroll position. Clicking or activating a row turns its range into a step through the
 * session and shows it in both editors. The model reads bytes straight from the editors, so it
 * holds the session through a QPointer and checks Active first.
 */
#include "app/untCompareDock.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/untHexFrm.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
const QString kTitle = QStringLiteral("Unterschiede");

// German digit grouping, e.g. 1024 gives "1.024".
QString Number(int64_t n) { return QLocale(QLocale::German, QLocale::Germany).toString(qlonglong(n)); }
}  // namespace

// ---------------------------------------------------------------- model

TCompareResultsModel::TCompareResultsModel(TCompareSession* Session, QObject* parent)
    : QAbstractTableModel(parent), FSession(Session) {}

void TCompareResultsModel::Reset() {
  beginResetModel();
  // The row count stays fixed between resets and is capped at kMaxRows; a missing or inactive
  // session gives no rows.
  FRows = FSession && FSession->Active() ? int(std::min<size_t>(FSession->List().Ranges().size(), kMaxRows)) : 0;
  endResetModel();
}

TVXHDiffRange TCompareResultsModel::RangeAt(int Row) const {
  // Rows out of range, or beyond the current list, give a default range, which callers test with
  // Found.
  if (!FSession || Row < 0 || Row >= FRows || size_t(Row) >= FSession->List().Ranges().size()) return {};
  return FSession->List().Ranges()[size_t(Row)];
}

int TCompareResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TCompareResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QString TCompareResultsModel::DocumentName(int Side) const {
  if (!FSession || !FSession->Active()) return Side == 0 ? QStringLiteral("Links") : QStringLiteral("Rechts");
  const QString a = ExtractFileName(FSession->Editor(0)->FileName());
  const QString b = ExtractFileName(FSession->Editor(1)->FileName());
  // File names that are equal ignoring case get a side marker, e.g. "a.bin" and "A.BIN" become
  // "a.bin (links)" and "A.BIN (rechts)".
  if (a.compare(b, Qt::CaseInsensitive) == 0)
    return Side == 0 ? a + QStringLiteral(" (links)") : b + QStringLiteral(" (rechts)");
  return Side == 0 ? a : b;
}

QVariant TCompareResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1.
  if (orientation == Qt::Vertical) return section + 1;
  switch (section) {
    case 0: return QStringLiteral("Offset");
    case 1: return QStringLiteral("Länge");
    case 2: return DocumentName(0);
    case 3: return DocumentName(1);
    default: return {};
  }
}

QString TCompareResultsModel::HexOf(int Side, const TVXHDiffRange& r) const {
  const TVXHexEditorEx* ed = FSession->Editor(Side);
  // The list may lag one pass behind an edit: only bytes the document still has are read.
  const int size = ed->DataSize();
  // A range that starts at or beyond this document's end shows a dash.
  if (r.Position >= size) return QStringLiteral("–");
  // Bytes up to the document's end, at most kMaxShown of them; e.g. a 20-byte range shows 16 bytes
  // and an ellipsis.
  const int have = std::min(r.End(), size) - r.Position;
  const int shown = std::min(have, kMaxShown);
  const uint8_t* d = ed->DataPointer() + r.Position;
  QString hex;
  hex.reserve(shown * 3 + 2);
  for (int i = 0; i < shown; ++i) {
    if (i) hex += u' ';
    // Digits come from the editor's HexDigit, high nibble first.
    hex += ed->HexDigit(d[i] >> 4);
    hex += ed->HexDigit(d[i] & 15);
  }
  if (shown < have) hex += QStringLiteral(" …");
  return hex;
}

QVariant TCompareResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows || !FSession || !FSession->Active()) return {};
  // Offset and length are right-aligned; the two hex columns are left-aligned.
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(index.column() < 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const TVXHDiffRange r = RangeAt(index.row());
  if (!r.Found()) return {};
  switch (index.column()) {
    // The offset is in editor A's own format.
    case 0: return FSession->Editor(0)->GetOffsetText(uint32_t(r.Position));
    case 1: return Number(r.Length);
    case 2: return HexOf(0, r);
    case 3: return HexOf(1, r);
    default: return {};
  }
}

// ---------------------------------------------------------------- dock

TfrmCompareResults::TfrmCompareResults(TCompareSession* Session, QWidget* parent)
    : QDockWidget(kTitle, parent), FSession(Session) {
  setObjectName(QStringLiteral("frmCompareResults"));
  auto* body = new QWidget(this);
  tlbrCompare = new QToolBar(body);
  tlbrCompare->setObjectName(QStringLiteral("tlbrCompare"));
  tlbrCompare->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lblStatus = new QLabel(body);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tblDifferences = new QTableView(body);
  tblDifferences->setObjectName(QStringLiteral("tblDifferences"));
  FModel = new TCompareResultsModel(Session, this);
  tblDifferences->setModel(FModel);
  tblDifferences->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblDifferences->setSelectionMode(QAbstractItemView::SingleSelection);
  tblDifferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Hidden row numbers, and fixed rows of font height plus 4 px.
  tblDifferences->verticalHeader()->setVisible(false);
  tblDifferences->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tblDifferences->verticalHeader()->setDefaultSectionSize(tblDifferences->fontMetrics().height() + 4);
  tblDifferences->horizontalHeader()->setStretchLastSection(true);
  tblDifferences->setWordWrap(false);
  QFont fixed(QStringLiteral("Liberation Mono"));
  fixed.setStyleHint(QFont::Monospace);
  tblDifferences->setFont(fixed);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(tlbrCompare);
  layout->addWidget(lblStatus);
  layout->addWidget(tblDifferences);
  setWidget(body);
  // A click, Enter or the arrow keys show the range in both windows.
  connect(tblDifferences, &QTableView::clicked, this, [this](const QModelIndex& i) { Guarded([&] { SelectRow(i.row()); }); });
  connect(tblDifferences, &QTableView::activated, this, [this](const QModelIndex& i) { Guarded([&] { SelectRow(i.row()); }); });
  // Every session change re-runs Refresh; the call below fills the texts before the first change
  // arrives.
  connect(Session, &TCompareSession::Changed, this, [this] { Refresh(); });
  Refresh();
}

void TfrmCompareResults::AddCommands(const QList<QAction*>& Actions) { tlbrCompare->addActions(Actions); }

// Singular only for exactly 1, e.g. "1 Bereich, 0 Bytes".
QString TfrmCompareResults::SummaryText(int64_t Ranges, int64_t Bytes, int SizeA, int SizeB) {
  return Number(Ranges) + (Ranges == 1 ? QStringLiteral(" Bereich, ") : QStringLiteral(" Bereiche, ")) +
         Number(Bytes) + (Bytes == 1 ? QStringLiteral(" Byte verschieden; Größe: ") : QStringLiteral(" Bytes verschieden; Größe: ")) +
         Number(SizeA) + QStringLiteral(" / ") + Number(SizeB) + QStringLiteral(" Bytes");
}

QString TfrmCompareResults::StepText(const TCompareStep& Step) const {
  // Only realigned steps get words. The length is taken from the side that holds the inserted
  // bytes, and the position is in A's offset format. The message names the second document and
  // says inserted for skInsertedInB and deleted otherwise.
  if (Step.Kind != skInsertedInA && Step.Kind != skInsertedInB) return {};
  const bool inB = Step.Kind == skInsertedInB;
  const int length = inB ? Step.LengthB : Step.LengthA;
  TVXHexEditorEx* a = FSession->Editor(0);
  // Without editor A, the plain decimal position is used.
  const QString at = a ? a->GetOffsetText(uint32_t(Step.PositionA)) : QString::number(Step.PositionA);
  const QString bytes = Number(length) + (length == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
  return Format(inB ? QStringLiteral("Neu ausgerichtet: in \"%s\" sind bei Offset %s %s eingefügt.")
                    : QStringLiteral("Neu ausgerichtet: in \"%s\" sind bei Offset %s %s gelöscht."),
                {FModel->DocumentName(1), at, bytes});
}

void TfrmCompareResults::Refresh() {
  QScrollBar* bar = tblDifferences->verticalScrollBar();
  // Read before the reset, which clears both.
  const int scrolled = bar->value();
  const int current = tblDifferences->currentIndex().row();
  FModel->Reset();
  const bool active = FSession->Active();
  // Inactive: generic title and hint. FWasActive false makes the next active comparison count as a
  // new one.
  if (!active) {
    setWindowTitle(kTitle);
    lblStatus->setText(QStringLiteral("Kein Vergleich. \"Vergleichen ...\" im Menü \"Fenster\" vergleicht zwei Dokumente."));
    FWasActive = false;
    return;
  }
  // The same comparison keeps its place in the list.
  if (FWasActive) {
    // Restored only if that row still exists after the reset.
    if (current >= 0 && current < FModel->rowCount()) tblDifferences->setCurrentIndex(FModel->index(current, 0));
    bar->setValue(scrolled);
  }
  const bool started = !FWasActive;
  FWasActive = true;
  const TVXHDiffList& list = FSession->List();
  const TVXHComparePair pair = FSession->Pair();
  QStringList lines;
  lines << SummaryText(list.Count(), list.Bytes(), pair.SizeA, pair.SizeB);
  // Progress while scanning; otherwise the "equal" line only when no range was found. The cap note
  // follows when the list holds more ranges than rows, e.g. 150000 ranges show the first 100.000.
  if (FSession->Scanning())
    lines << Format(QStringLiteral("Vergleiche ... %d %%"), {FSession->Progress()});
  else if (list.Count() == 0)
    lines << QStringLiteral("Die Dokumente sind gleich.");
  if (list.Count() > FModel->rowCount())
    lines << Format(QStringLiteral("Die Liste zeigt die ersten %s Bereiche."), {Number(FModel->rowCount())});
  const QString step = StepText(FSession->LastStep());
  if (!step.isEmpty()) lines << step;
  setWindowTitle(kTitle + QStringLiteral(": ") + FModel->DocumentName(0) + QStringLiteral(" / ") +
                 FModel->DocumentName(1));
  lblStatus->setText(lines.join(u'\n'));
  // A new comparison sizes its columns again.
  if (started) FSized = false;
  if (!FSized && FModel->rowCount() > 0) {
    // Once per comparison, when the first rows are there: offset and length as wide as they
    // need, the first document's bytes as wide as the most a row shows.
    FSized = true;
    tblDifferences->resizeColumnToContents(0);
    tblDifferences->resizeColumnToContents(1);
    // The widest hex cell is kMaxShown times "00 " plus the ellipsis, with 16 px added.
    const QString widest = QStringLiteral("00 ").repeated(TCompareResultsModel::kMaxShown) + QStringLiteral("…");
    tblDifferences->setColumnWidth(2, tblDifferences->fontMetrics().horizontalAdvance(widest) + 16);
  }
}

void TfrmCompareResults::SelectRow(int Row) {
  const TVXHDiffRange r = FModel->RangeAt(Row);
  // Check ends a session whose window is gone before a row is shown.
  if (!r.Found() || !FSession->Check()) return;
  FSession->Show(FSession->StepFor(r));
}
