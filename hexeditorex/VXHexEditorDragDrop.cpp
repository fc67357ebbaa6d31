// Drag and drop of the control: the drop effect, where dropped bytes go, and the drag of
// the selection with its evaluation.
#include "hexeditorex/VXHexEditorEx.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>

#include "hexeditor/VXHUndoStorage.h"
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

int TVXHexEditorEx::PlaceDroppedBytes(const uint8_t* Data, int Count, uint32_t Effect) {
  int p = GetDropPosition();
  if (p < 0) return -1;
  const QString& dropped = VXHExStrings::UndoDropped;
  if (FDragging && Effect == DROPEFFECT_MOVE) {
    // A move keeps the size: the size lock must not refuse its two steps.
    struct TSuspend {
      TVXHexEditorEx& Ed;
      explicit TSuspend(TVXHexEditorEx& e) : Ed(e) { Ed.SetSuspendNoSizeChange(true); }
      ~TSuspend() { Ed.SetSuspendNoSizeChange(false); }
    } suspend(*this);
    FMovedWithinControl = true;
    // The deletion and the insertion stay in the history together until the drag joins them
    // into one step, however small the undo limit.
    UndoStorage().HoldNewSteps();
    // Only what is moved leaves its place: a unit cut short at the end of the selection
    // was not taken along.
    const int low = SelLow();
    if (Count < SelectionCount()) {
      SetSelectionStart(low);
      SetSelectionEnd(low + Count - 1);
    }
    if (p > low) p -= SelectionCount();
    DeleteSelection(QString());
    if (p < DataSize()) InsertBuffer(Data, Count, p, dropped, true);
    else AppendBuffer(Data, Count, dropped, true);
    return Count;
  }
  if (p >= DataSize()) {
    if (NoSizeChange()) return 0;
    AppendBuffer(Data, Count, dropped, true);
    return Count;
  }
  if (HasSelection() && p >= SelLow() && p <= SelHigh()) {
    const int taken = NoSizeChange() ? std::min(Count, SelectionCount()) : Count;
    ReplaceSelection(Data, Count, dropped, true);
    return taken;
  }
  if (NoSizeChange()) return std::max(0, OverwriteBuffer(Data, p, Count, Count, dropped, false));
  InsertBuffer(Data, Count, p, dropped, true);
  return Count;
}

void TVXHexEditorEx::DeleteMovedBytes(int Count) {
  if (Count < 0 || Count >= SelectionCount()) {
    DeleteSelection(QString());
  } else if (Count > 0) {
    const int low = SelLow();
    SetSelectionStart(low);
    SetSelectionEnd(low + Count - 1);
    DeleteSelection(QString());
  }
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
      Ed.UndoStorage().ReleaseSteps();
      Ed.HideDropPosition();
    }
  } end{*this};
  const std::shared_ptr<TVXHDataObject> data = MakeDataObject();
  TVXHDropSource source;
  uint32_t effect = DROPEFFECT_NONE;
  // A read-only view lends its bytes but gives none away.
  const bool readOnly = ReadOnlyView();
  const uint32_t allowed = readOnly ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
  const HRESULT hr = DoDragDrop(data, source, allowed, effect, viewport());
  if (data->EffectReported()) effect = data->ReportedEffect();
  if (hr != DRAGDROP_S_DROP && hr != DRAGDROP_S_CANCEL) throw EOleSysError(hr);
  if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && !readOnly && !ReadOnlyView()) {
    // Within this control the deletion and the insertion become one step (as many steps as
    // were recorded); elsewhere the bytes now live in the target, so they leave here, as
    // many as the target took.
    if (FMovedWithinControl) {
      const int steps = UndoStorage().StepsSinceHold();
      if (steps > 1) GroupUndo(steps, VXHExStrings::UndoMoved);
    } else {
      DeleteMovedBytes(data->TakenCount());
    }
  }
}
