// Drag and drop of the control: the drop effect, where dropped bytes go, and the drag of
// the selection with its evaluation.
#include "hexeditorex/VXHexEditorEx.h"

#include <QApplication>
#include <cstdlib>

#include "hexeditorex/VXHDataObject.h"
#include "hexeditorex/VXHDragDrop.h"
#include "hexeditorex/VXHexEditorExStrings.h"

void TVXHexEditorEx::SetOleDragDrop(bool value) {
  if (value == FOleDragDrop) return;
  FOleDragDrop = value;
  FDropTarget->SetActive(value);
}

HRESULT TVXHexEditorEx::ComputeDropEffect(uint32_t KeyState, uint32_t& Effect) {
  if (FDragging) {
    Effect = (KeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  } else {
    Effect = (KeyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (FDropFormat == CF_HDROP && Effect == DROPEFFECT_MOVE) Effect = DROPEFFECT_LINK;
  }
  return S_OK;
}

bool TVXHexEditorEx::PlaceDroppedBytes(const uint8_t* Data, int Count, uint32_t Effect) {
  int p = GetDropPosition();
  if (p < 0) return false;
  const QString& dropped = VXHExStrings::UndoDropped;
  if (FDragging && Effect == DROPEFFECT_MOVE) {
    // A move keeps the size: the size lock must not refuse its two steps.
    struct TSuspend {
      TVXHexEditorEx& Ed;
      explicit TSuspend(TVXHexEditorEx& e) : Ed(e) { Ed.SetSuspendNoSizeChange(true); }
      ~TSuspend() { Ed.SetSuspendNoSizeChange(false); }
    } suspend(*this);
    FMovedWithinControl = true;
    if (p > std::min(SelectionStart(), SelectionEnd())) p -= SelectionCount();
    DeleteSelection(QString());
    if (p < DataSize()) InsertBuffer(Data, Count, p, dropped, true);
    else AppendBuffer(Data, Count, dropped, true);
  } else if (p >= DataSize()) {
    if (!NoSizeChange()) AppendBuffer(Data, Count, dropped, true);
  } else {
    const bool inSelection = HasSelection() && p >= SelLow() && p <= SelHigh();
    if (inSelection) ReplaceSelection(Data, Count, dropped, true);
    else if (NoSizeChange()) OverwriteBuffer(Data, p, Count, Count, dropped, false);
    else InsertBuffer(Data, Count, p, dropped, true);
  }
  return true;
}

void TVXHexEditorEx::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomVXHexEditor::MouseMove(Shift, X, Y);
  if (!FOleDragDrop || !Shift.Contains(ssLeft) || FDragging || !FDragPending || !IsOverSelection(X, Y) ||
      Selecting())
    return;
  const int threshold = QApplication::startDragDistance();
  if (std::abs(X - FDragOrigin.x()) < threshold && std::abs(Y - FDragOrigin.y()) < threshold) return;
  StartDrag();
}

void TVXHexEditorEx::StartDrag() {
  FDragPending = false;
  FDragging = true;
  FMovedWithinControl = false;
  // The state is idle again however the drag ends.
  struct TEnd {
    TVXHexEditorEx& Ed;
    ~TEnd() {
      Ed.FDragging = false;
      Ed.FMovedWithinControl = false;
      Ed.HideDropPosition();
    }
  } end{*this};
  const std::shared_ptr<TVXHDataObject> data = MakeDataObject();
  TVXHDropSource source;
  uint32_t effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect, viewport());
  if (data->EffectReported()) effect = data->ReportedEffect();
  if (hr != DRAGDROP_S_DROP && hr != DRAGDROP_S_CANCEL) throw EOleSysError(hr);
  if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE) {
    // Within this control the deletion and the insertion become one step; elsewhere the
    // bytes now live in the target, so they leave here.
    if (FMovedWithinControl) GroupUndo(2, VXHExStrings::UndoMoved);
    else DeleteSelection(QString());
  }
}
