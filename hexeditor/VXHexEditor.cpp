// Construction and notifications of the control.
#include "hexeditor/VXHexEditor.h"
#include "hexeditor/VXHUndoStorage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {
// Posted to the control itself so any number of notifications within one pass of the
// event loop give one OnSelectionChanged.
const QEvent::Type kSelectionChangedEvent = static_cast<QEvent::Type>(QEvent::User + 0x101);
}  // namespace

// FUndoStorage keeps a reference back to this control, so it is created here in the initializer
// list and owned by it; it must not outlive the control.
TCustomVXHexEditor::TCustomVXHexEditor(QWidget* parent)
    : TCustomGrid(parent), FUndoStorage(std::make_unique<TVXHUndoStorage>(*this)) {
  FFont.SetName(QStringLiteral("Courier New"));
  FFont.SetSize(11);
  FFont.SetColor(clWindowText);
  setFont(FFont.ToQFont());
  viewport()->setCursor(Qt::IBeamCursor);
  SetColCount(51);
  SetRowCount(3);
  SetDefaultColWidth(0);
  SetDefaultRowHeight(0);
  // Two fixed columns and two fixed rows come before the data: PositionToRow adds 2, and the first
  // data cell is (2, 2).
  SetFixedCols(2);
  SetFixedRows(2);
  ParseOffsetFormat(QStringLiteral("-!10:0x|"));
  BuildRulerText();
  // FFileName starts as "---", so a freshly built control always ends up holding an empty
  // document.
  Loaded();
}

TCustomVXHexEditor::~TCustomVXHexEditor() {
  FDataStorage.Clear();
  FUndoStorage->Clear();
}

void TCustomVXHexEditor::Loaded() {
  if (FFileName == QStringLiteral("---")) CreateEmptyFile(QString());
}

bool TCustomVXHexEditor::event(QEvent* e) {
  if (e->type() == kSelectionChangedEvent) {
    // The flag is cleared before the handler runs, so a change made inside OnSelectionChanged
    // posts a new event instead of being lost.
    FSelectionChangedPending = false;
    if (OnSelectionChanged) OnSelectionChanged(this);
    return true;
  }
  if (HandlePlaceCaretEvent(e)) return true;
  return TCustomGrid::event(e);
}

void TCustomVXHexEditor::NotifySelectionChanged() {
  // Repeated calls fold into one posted event until event() handles it.
  if (FSelectionChangedPending) return;
  FSelectionChangedPending = true;
  QCoreApplication::postEvent(this, new QEvent(kSelectionChangedEvent));
}

void TCustomVXHexEditor::Changed() {
  ++FChangeCount;
  // Whatever changed the size, the bytes from the shorter end on are not what they were.
  if (DataSize() != FSizeAtChange) {
    NoteDataChange(std::min(DataSize(), FSizeAtChange), INT_MAX);
    FSizeAtChange = DataSize();
  }
  // The span starts empty (INT_MAX to 0), so From < To only when some byte change was noted.
  const bool dataChanged = FChangeFrom < FChangeTo;
  if (FMatchMarks) {
    FMatchMarks.reset();
    InvalidateGrid();
  }
  if (dataChanged && FCompareWith) FCompareWith->InvalidateGrid();
  if (OnChange) OnChange(this);
  if (dataChanged) {
    // The span is reset before the emit, so a DataChanged handler that edits the document starts a
    // new span.
    const int from = FChangeFrom, to = FChangeTo;
    FChangeFrom = INT_MAX;
    FChangeTo = 0;
    emit DataChanged(from, to);
  }
  NotifySelectionChanged();
}

void TCustomVXHexEditor::UndoBeginUpdate() { FUndoStorage->BeginUpdate(); }
void TCustomVXHexEditor::UndoEndUpdate() { FUndoStorage->EndUpdate(); }

// Reset drops the redo step too, since DropRedo defaults to true.
void TCustomVXHexEditor::ResetUndo() { FUndoStorage->Reset(); }
void TCustomVXHexEditor::ClearChangeMarks() { FChangeMarks.clear(); }

void TCustomVXHexEditor::MoveCaretToFirstCell() { MoveCurrentCell(2, 2, true); }

void TCustomVXHexEditor::SetReadOnlyView(bool value) { FReadOnlyView = value; }
