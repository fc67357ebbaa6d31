/*
 * Keeps a dock list of one editor's set bookmarks in step with that editor. TBookmarkModel copies
 * each bookmark's number, offset text, field and first bytes into rows at Refresh, so painting
 * reads only those copies. TfrmBookmarks chains its handler behind the editor's bookmark and
 * selection callbacks and merges bursts of notifications into one deferred Refresh. It does no
 * work while hidden and catches up in showEvent. Jumping and deleting act on the editor, and the
 * list is then rebuilt from the editor rather than edited in place.
 */
#include "app/untBookmarkDock.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"

namespace {
// A dynamic property marks an editor whose callbacks already carry this handler, so switching back
// to an editor does not chain a second one.
const char* const kHookedProperty = "bookmarkListHooked";
}  // namespace

// ---------------------------------------------------------------- model

bool TBookmarkModel::TRow::operator==(const TRow& o) const {
  if (Bookmark != o.Bookmark) return false;
  for (int i = 0; i < bcColumnCount; ++i)
    if (Texts[i] != o.Texts[i]) return false;
  return true;
}

TBookmarkModel::TBookmarkModel(QObject* parent) : QAbstractTableModel(parent) {}

void TBookmarkModel::SetEditor(TVXHexEditorEx* Editor) {
  if (Editor == FEditor) return;
  FEditor = Editor;
  Refresh();
}

QList<TBookmarkModel::TRow> TBookmarkModel::ReadRows() const {
  QList<TRow> rows;
  TVXHexEditorEx* ed = FEditor;
  if (!ed) return rows;
  // Bookmarks are numbered 0..9, and a negative position means the number is not set. Rows
  // therefore appear in ascending number order.
  for (int i = 0; i < 10; ++i) {
    const TVXHBookmarkEntry& b = ed->Bookmark(i);
    if (b.Position < 0) continue;
    TRow row;
    row.Bookmark = i;
    row.Texts[bcNumber] = QString::number(i + 1);
    row.Texts[bcOffset] = ed->GetOffsetText(static_cast<uint32_t>(b.Position));
    row.Texts[bcField] = b.InCharField ? QStringLiteral("Zeichen") : QStringLiteral("Hex");
    // A bookmark may lie at the end of the data or, for a moment during a change, past it.
    const int count = std::clamp(ed->DataSize() - b.Position, 0, ShownBytes);
    uint8_t bytes[ShownBytes];
    if (count > 0) ed->ReadBuffer(bytes, b.Position, count);
    QString hex;
    for (int k = 0; k < count; ++k) {
      if (k > 0) hex += u' ';
      // Each byte gives two digits from the editor, high nibble first, with one space between
      // bytes.
      hex += ed->HexDigit(bytes[k] >> 4);
      hex += ed->HexDigit(bytes[k] & 15);
    }
    row.Texts[bcBytes] = hex;
    rows << row;
  }
  return rows;
}

void TBookmarkModel::Refresh() {
  QList<TRow> rows = ReadRows();
  // Unchanged rows emit nothing. Two empty lists return here, so the dataChanged below never gets
  // a last row of -1.
  if (rows == FRows) return;
  // Example: with bookmarks 1 and 3 set, an insertion that moves both keeps the same numbers in
  // the same order, so only texts change. Setting bookmark 2 changes the count and resets the
  // model.
  bool sameBookmarks = rows.size() == FRows.size();
  for (qsizetype i = 0; sameBookmarks && i < rows.size(); ++i)
    sameBookmarks = rows.at(i).Bookmark == FRows.at(i).Bookmark;
  if (sameBookmarks) {
    // The rows stay, and with them the selection: only their texts change.
    FRows = rows;
    emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, bcColumnCount - 1));
    return;
  }
  // A reset drops the view's selection and current index.
  beginResetModel();
  FRows = rows;
  endResetModel();
}

int TBookmarkModel::BookmarkAt(int Row) const {
  return Row >= 0 && Row < FRows.size() ? FRows.at(Row).Bookmark : -1;
}

int TBookmarkModel::RowOf(int Bookmark) const {
  for (qsizetype i = 0; i < FRows.size(); ++i)
    if (FRows.at(i).Bookmark == Bookmark) return static_cast<int>(i);
  return -1;
}

int TBookmarkModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TBookmarkModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : bcColumnCount; }

QVariant TBookmarkModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.size() || index.column() >= bcColumnCount) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: return FRows.at(index.row()).Texts[column];
    case Qt::TextAlignmentRole:
      return column == bcNumber ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
      // The offset and byte columns use the fixed-pitch system font, so their digits line up
      // across rows.
      if (column == bcOffset || column == bcBytes) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
      return {};
    default: return {};
  }
}

QVariant TBookmarkModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case bcNumber: return QStringLiteral("Nr.");
    case bcOffset: return QStringLiteral("Offset");
    case bcField: return QStringLiteral("Feld");
    case bcBytes: return QStringLiteral("Bytes");
    default: return {};
  }
}

// ---------------------------------------------------------------- dock

TfrmBookmarks::TfrmBookmarks(QWidget* parent) : QDockWidget(QStringLiteral("Lesezeichen"), parent) {
  setObjectName(QStringLiteral("frmBookmarks"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  FModel = new TBookmarkModel(this);
  lvBookmarks = new QTableView(this);
  lvBookmarks->setObjectName(QStringLiteral("lvBookmarks"));
  lvBookmarks->setModel(FModel);
  lvBookmarks->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvBookmarks->setSelectionMode(QAbstractItemView::SingleSelection);
  lvBookmarks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvBookmarks->setTabKeyNavigation(false);
  lvBookmarks->setShowGrid(false);
  lvBookmarks->setWordWrap(false);
  lvBookmarks->verticalHeader()->hide();
  // Rows as high as their text: ten bookmarks fit without scrolling.
  const int textHeight = std::max(fontMetrics().height(), QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height());
  lvBookmarks->verticalHeader()->setMinimumSectionSize(textHeight + 4);
  lvBookmarks->verticalHeader()->setDefaultSectionSize(textHeight + 4);
  lvBookmarks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lvBookmarks->horizontalHeader()->setStretchLastSection(true);
  lvBookmarks->setToolTip(QStringLiteral("Doppelklick oder Enter: zum Lesezeichen springen; Entf: Lesezeichen entfernen"));
  lvBookmarks->installEventFilter(this);
  // Wide enough for an offset and eight bytes without scrolling.
  const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The sample string is measured in the fixed font used by the offset and byte columns; the other
  // two headers are measured in the dock's font, plus 48 pixels.
  lvBookmarks->setMinimumWidth(fixed.horizontalAdvance(QStringLiteral("0x00000000 00 11 22 33 44 55 66 77")) +
                               fontMetrics().horizontalAdvance(QStringLiteral("Nr. Zeichen")) + 48);
  setWidget(lvBookmarks);

  connect(lvBookmarks, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { Guarded([&] { JumpToRow(index.row()); }); });
}

void TfrmBookmarks::SetEditor(TVXHexEditorEx* Editor) {
  if (Editor == FModel->Editor()) return;
  if (Editor && !Editor->property(kHookedProperty).toBool()) {
    // Chained, so that handlers the editor already has keep running first.
    Editor->setProperty(kHookedProperty, true);
    QPointer<TfrmBookmarks> self(this);
    // The editor's previous callbacks are captured by value and still run first. Because self is a
    // QPointer, a destroyed dock is simply skipped.
    TNotifyEvent bookmarks = Editor->OnBookmarkChanged;
    Editor->OnBookmarkChanged = [bookmarks, self](QObject* Sender) {
      if (bookmarks) bookmarks(Sender);
      if (self) self->EditorChanged(Sender);
    };
    // Data changes arrive with the coalesced selection notification.
    TNotifyEvent selection = Editor->OnSelectionChanged;
    Editor->OnSelectionChanged = [selection, self](QObject* Sender) {
      if (selection) selection(Sender);
      if (self) self->EditorChanged(Sender);
    };
  }
  // A null editor empties the model. A replaced editor keeps its chained handler, which then does
  // nothing because EditorChanged checks the sender.
  FModel->SetEditor(Editor);
  Refresh();
}

void TfrmBookmarks::EditorChanged(QObject* Sender) {
  // Notifications are dropped while the dock is hidden, when they come from another editor, or
  // while a refresh is already queued, so a burst of changes costs one read.
  if (isHidden() || Sender != FModel->Editor() || FRefreshPending) return;
  // A bookmark moved by an insertion is reported before the bytes move: the list reads the
  // bytes once the change is complete.
  FRefreshPending = true;
  // The zero timeout runs on the next event-loop pass, after the current change is finished. With
  // the dock as context, the call is dropped if the dock is destroyed first.
  QTimer::singleShot(0, this, [this] {
    FRefreshPending = false;
    Refresh();
  });
}

void TfrmBookmarks::Refresh() {
  // A hidden list catches up when it is shown.
  if (isHidden()) return;
  if (TVXHexEditorEx* ed = FModel->Editor()) {
    // The format and digit case behind the current texts are remembered, so UpdateFormat can tell
    // when the texts are stale.
    FShownFormat = ed->OffsetFormat();
    FShownLowerCase = ed->HexLowerCase();
  }
  FModel->Refresh();
}

void TfrmBookmarks::UpdateFormat() {
  TVXHexEditorEx* ed = FModel->Editor();
  if (isHidden() || !ed) return;
  if (ed->OffsetFormat() != FShownFormat || ed->HexLowerCase() != FShownLowerCase) Refresh();
}

void TfrmBookmarks::JumpToRow(int Row) {
  TVXHexEditorEx* ed = FModel->Editor();
  const int bookmark = FModel->BookmarkAt(Row);
  if (!ed || bookmark < 0) return;
  ed->JumpToBookmark(bookmark);
  ed->setFocus();
  // The list is refreshed afterwards to show whatever the jump changed in the editor's bookmarks.
  Refresh();
}

void TfrmBookmarks::DeleteRow(int Row) {
  TVXHexEditorEx* ed = FModel->Editor();
  const int bookmark = FModel->BookmarkAt(Row);
  if (!ed || bookmark < 0) return;
  const TVXHBookmarkEntry b = ed->Bookmark(bookmark);
  ed->ToggleBookmark(bookmark, b.Position, b.InCharField);  // the same entry again clears it
  Refresh();
  // The next bookmark takes the removed one's place, so Delete can be pressed again.
  const int rows = FModel->rowCount();
  // Example: deleting row 2 of three leaves two rows, so row 1 is selected.
  if (rows > 0) lvBookmarks->selectRow(std::min(Row, rows - 1));
}

void TfrmBookmarks::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  Refresh();
}

bool TfrmBookmarks::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lvBookmarks && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Without a current row, Delete and Enter are not consumed and reach the view as usual.
    const int row = lvBookmarks->currentIndex().isValid() ? lvBookmarks->currentIndex().row() : -1;
    if (key == Qt::Key_Delete && row >= 0) {
      Guarded([&] { DeleteRow(row); });
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
      Guarded([&] { JumpToRow(row); });
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, e);
}
