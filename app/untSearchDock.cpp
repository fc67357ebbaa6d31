/*
 * Lists every match of a find-all in a dock and keeps the list tied to the editor it was made in.
 * SetResults hands a TSearchResults to the table model, has the editor mark the matches and, once
 * per editor, chains a change handler and a destroyed handler, so a later edit flags the list
 * outdated and a closed window empties it. The model reads the editor's buffer on each data() call
 * to build the offset, hex and text cells. A click or activation on a row selects that match and
 * raises its MDI subwindow. TSearchProgress wraps a long search: it shows a wait cursor, opens a
 * progress dialog only after DelayMs, and its callback returns false to stop the search.
 */
#include "app/untSearchDock.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/untHexFrm.h"
#include "app/untProgress.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/CodePages.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
// Dynamic property set on an editor once its OnChange and destroyed signal are hooked, so later
// SetResults calls for the same editor do not chain a second handler.
const char* const kHookedProperty = "zqSearchResultsHooked";
const QString kTitle = QStringLiteral("Suchergebnisse");
}  // namespace

// ---------------------------------------------------------------- model

void TSearchResultsModel::SetResults(const TSearchResults& Results) {
  beginResetModel();
  // The struct is copied, but the match vector behind the shared_ptr stays shared with the caller
  // and with the editor's match marks.
  FResults = Results;
  endResetModel();
}

TVXHMatch TSearchResultsModel::MatchAt(int Row) const {
  // An out-of-range row yields a value-initialized match instead of indexing past the vector.
  if (Row < 0 || Row >= rowCount()) return {};
  return (*FResults.Matches)[size_t(Row)];
}

int TSearchResultsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The list is capped at kMaxRows even when more matches are stored: with 250000 matches only
  // 100000 rows exist, and UpdateTexts notes this by comparing Count with rowCount.
  return int(std::min<size_t>(FResults.Matches->size(), kMaxRows));
}

int TSearchResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are numbered from 1, although the dock hides this header.
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const names[] = {"Offset", "Länge", "Hex", "Text"};
  return section >= 0 && section < 4 ? QString::fromUtf8(names[section]) : QVariant();
}

QVariant TSearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TVXHMatch m = MatchAt(index.row());
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(index.column() < 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  TVXHexEditorEx* ed = FResults.Editor;
  switch (index.column()) {
    // Without an editor the offset falls back to plain decimal.
    case 0: return ed ? ed->GetOffsetText(uint32_t(m.Position)) : QString::number(m.Position);
    case 1: return m.Length;
    default: break;
  }
  if (!ed) return {};
  const int size = ed->DataSize();
  const uint8_t* data = ed->DataPointer();
  // The buffer may have shrunk since the search; a match starting past its end shows empty hex and
  // text.
  if (m.Position >= size) return {};
  // The bytes shown are clipped to the match, to kMaxShown and to the buffer end: a 40-byte match
  // at 990 in a 1000-byte buffer gives min(40, 16, 10) = 10.
  const int shown = std::min({m.Length, kMaxShown, size - m.Position});
  if (index.column() == 2) {
    QString hex;
    for (int i = 0; i < shown; ++i) {
      if (i) hex += u' ';
      hex += ed->HexDigit(data[m.Position + i] >> 4);
      hex += ed->HexDigit(data[m.Position + i] & 15);
    }
    if (shown < m.Length) hex += QStringLiteral(" …");
    return hex;
  }
  // The match between its neighbours, set apart by guillemets.
  auto chars = [&](int from, int count) {
    QString s;
    for (int i = from; i < from + count; ++i) {
      const uint8_t c = ed->DataByteToChar(data[i]);
      // Bytes go through the editor's character mapping; results below 32 are shown as the
      // editor's mask character.
      s += QChar(c < 32 ? AnsiToUnicode(ed->MaskChar()) : AnsiToUnicode(c));
    }
    return s;
  };
  // Up to kContext bytes before the match, fewer near the start: a match at position 3 gets 3.
  const int before = std::min(kContext, m.Position);
  // The trailing context starts after the whole match, not after the bytes shown: position 100,
  // length 40, size 1000 gives afterStart 140 and 8 bytes after, so a long match reads as 16
  // bytes, "…", then its real neighbours.
  const int afterStart = m.Position + std::min(m.Length, size - m.Position);
  const int after = std::min(kContext, size - afterStart);
  QString text = chars(m.Position - before, before) + u'»' + chars(m.Position, shown);
  if (shown < m.Length) text += u'…';
  return text + u'«' + chars(afterStart, std::max(after, 0));
}

// ---------------------------------------------------------------- dock

TfrmSearchResults::TfrmSearchResults(QWidget* parent) : QDockWidget(kTitle, parent) {
  setObjectName(QStringLiteral("frmSearchResults"));
  auto* body = new QWidget(this);
  lblStatus = new QLabel(body);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  tblResults = new QTableView(body);
  tblResults->setObjectName(QStringLiteral("tblResults"));
  FModel = new TSearchResultsModel(this);
  tblResults->setModel(FModel);
  tblResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblResults->setSelectionMode(QAbstractItemView::SingleSelection);
  tblResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblResults->verticalHeader()->setVisible(false);
  // The row height is measured with the table's font at this point, before the monospace font
  // below is set.
  tblResults->verticalHeader()->setDefaultSectionSize(tblResults->fontMetrics().height() + 4);
  tblResults->horizontalHeader()->setStretchLastSection(true);
  tblResults->setWordWrap(false);
  QFont fixed(QStringLiteral("Liberation Mono"));
  // The monospace hint lets Qt pick another fixed-width family when this one is missing.
  fixed.setStyleHint(QFont::Monospace);
  tblResults->setFont(fixed);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(lblStatus);
  layout->addWidget(tblResults);
  setWidget(body);
  // A click, Enter or the arrow keys select the match in its window.
  connect(tblResults, &QTableView::clicked, this, [this](const QModelIndex& i) { Guarded([&] { SelectRow(i.row()); }); });
  connect(tblResults, &QTableView::activated, this, [this](const QModelIndex& i) { Guarded([&] { SelectRow(i.row()); }); });
  UpdateTexts();
}

QString TfrmSearchResults::CountText(int64_t Count) {
  // German grouping, e.g. 1234567 becomes "1.234.567 Treffer".
  return QLocale(QLocale::German, QLocale::Germany).toString(qlonglong(Count)) + QStringLiteral(" Treffer");
}

void TfrmSearchResults::SetResults(const TSearchResults& Results) {
  // Marks are cleared only on a different previous editor; for the same editor SetMatchMarks below
  // replaces them.
  if (TVXHexEditorEx* old = FModel->Results().Editor; old && old != Results.Editor)
    old->SetMatchMarks(nullptr);
  FOutdated = false;
  FModel->SetResults(Results);
  TVXHexEditorEx* ed = Results.Editor;
  FShownEditor = ed;
  if (ed) {
    ed->SetMatchMarks(Results.Matches);
    if (!ed->property(kHookedProperty).toBool()) {
      // Chained, so that a handler the editor already has keeps running first.
      ed->setProperty(kHookedProperty, true);
      TNotifyEvent previous = ed->OnChange;
      QPointer<TfrmSearchResults> self(this);
      // The dock is held through a QPointer: once it is gone only the previous handler still runs.
      ed->OnChange = [previous, self](QObject* Sender) {
        if (previous) previous(Sender);
        if (self) self->EditorChanged(Sender);
      };
      // The editor is half destroyed by then: only its address may be compared.
      connect(ed, &QObject::destroyed, this, [this](QObject* gone) {
        // Every editor ever hooked reports here; only the one currently shown empties the list.
        if (gone != FShownEditor) return;
        FShownEditor = nullptr;
        FOutdated = false;
        FModel->SetResults(TSearchResults());
        UpdateTexts();
      });
    }
  }
  UpdateTexts();
  // Columns are sized to their contents only when there are rows.
  if (tblResults->model()->rowCount() > 0) tblResults->resizeColumnsToContents();
}

void TfrmSearchResults::Clear() {
  if (TVXHexEditorEx* ed = FModel->Results().Editor) ed->SetMatchMarks(nullptr);
  FModel->SetResults(TSearchResults());
  FShownEditor = nullptr;
  FOutdated = false;
  UpdateTexts();
}

void TfrmSearchResults::EditorChanged(QObject* Sender) {
  const TSearchResults& r = FModel->Results();
  // Outdated is set once, only for the results' own editor, and only when its ChangeCount differs
  // from the one recorded with the search.
  if (FOutdated || !r.Editor || Sender != r.Editor.data() || r.Editor->ChangeCount() == r.ChangeCount) return;
  FOutdated = true;
  UpdateTexts();
}

void TfrmSearchResults::UpdateTexts() {
  const TSearchResults& r = FModel->Results();
  // The empty state that Clear and the destroyed handler return to, since a default TSearchResults
  // has no editor, no count and no text.
  if (!r.Editor && r.Count == 0 && r.SearchText.isEmpty()) {
    setWindowTitle(kTitle);
    lblStatus->setText(QStringLiteral("Noch keine Suche. \"Alle suchen\" im Suchdialog listet hier jeden Treffer."));
    return;
  }
  setWindowTitle(kTitle + QStringLiteral(": ") + CountText(r.Count));
  QStringList lines;
  lines << Format(QStringLiteral("\"%s\": %s"), {r.SearchText, CountText(r.Count)});
  if (r.Cancelled) lines << QStringLiteral("Die Suche wurde abgebrochen; die Liste zeigt, was bis dahin gefunden war.");
  if (r.Count > FModel->rowCount())
    lines << Format(QStringLiteral("Die Liste zeigt die ersten %s."), {QLocale(QLocale::German, QLocale::Germany).toString(FModel->rowCount())});
  if (FOutdated)
    lines << QStringLiteral("Veraltet: das Dokument wurde seit der Suche geändert. Suchen Sie erneut.");
  lblStatus->setText(lines.join(u'\n'));
}

int TfrmSearchResults::PreferredWidth() const {
  // Both frame edges, the vertical scroll bar and 8 pixels of slack, plus every column's section
  // width, capped at 640.
  int w = 2 * tblResults->frameWidth() + tblResults->verticalScrollBar()->sizeHint().width() + 8;
  for (int c = 0; c < FModel->columnCount(); ++c) w += tblResults->horizontalHeader()->sectionSize(c);
  return std::min(w, 640);
}

void TfrmSearchResults::SelectRow(int Row) {
  const TVXHMatch m = FModel->MatchAt(Row);
  TVXHexEditorEx* ed = FModel->Results().Editor;
  if (!ed || m.Position < 0 || m.Position >= ed->DataSize()) return;
  // Inclusive end of the match, clipped to the buffer: position 995, length 10, size 1000 gives
  // 999.
  const int last = std::min(m.Position + m.Length, ed->DataSize()) - 1;
  // The window of the match becomes the active one.
  for (QWidget* w = ed->parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
      break;
    }
  ed->SetSelectionStart(last);
  ed->SetSelectionEnd(m.Position);
  // When the two setters did not leave exactly the match selected, SetSelectionRaw sets the range
  // directly.
  if (ed->SelLow() != m.Position || ed->SelHigh() != last) ed->SetSelectionRaw(last, m.Position, last, true);
}

// ---------------------------------------------------------------- progress

int TSearchProgress::DelayMs = 500;
std::function<void(QProgressDialog&)> TSearchProgress::Hook;

TSearchProgress::TSearchProgress(TCustomVXHexEditor& Editor, const QString& Text, bool ForChanges)
    : FEditor(&Editor), FText(Text), FChangeCount(Editor.ChangeCount()), FForChanges(ForChanges) {
  FTimer.start();
  // Paired with PopCursor in the destructor, which runs only while the editor still exists.
  Editor.PushWaitCursor();
}

TSearchProgress::~TSearchProgress() {
  if (FDialog) FDialog->close();
  if (FEditor) FEditor->PopCursor();
}

TVXHSearchProgress TSearchProgress::Callback() {
  // The callback captures this, so it must not be called after this object is destroyed.
  return [this](int64_t Done, int64_t Total) { return Step(Done, Total); };
}

bool TSearchProgress::Step(int64_t Done, int64_t Total) {
  if (!FEditor) return false;
  if (!FDialog) {
    // A dialog shown once and now gone was closed by the user: the search stops.
    if (FShown) return false;  // closed by its window's button
    // Before the delay no dialog exists and the search just goes on.
    if (FTimer.elapsed() < DelayMs) return true;
    FDialog = ShowProgressDialog(FText, QStringLiteral("SearchProgress"), FEditor);
    FShown = true;
  }
  // Percent done: 250 of 1000 gives 25; an unknown total of 0 shows 0.
  FDialog->setValue(Total > 0 ? int(100 * Done / Total) : 0);
  if (Hook) Hook(*FDialog);
  // Processing events lets the dialog repaint and its cancel button work, but may also change or
  // close the editor, hence the checks that follow.
  QCoreApplication::processEvents();
  // The buffer the search reads must stay as it was.
  if (!FEditor || (!FForChanges && FEditor->ChangeCount() != FChangeCount)) return false;
  return FDialog && !FDialog->wasCanceled();
}
