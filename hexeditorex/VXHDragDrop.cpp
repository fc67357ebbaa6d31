/*
 * Connects the editor to drag and drop. The target registers the editor's viewport. On entry it
 * lets the editor check the offered formats and, when one fits, computes the effect from the keys
 * and shows the drop marker, which each move updates. A drop inserts at the marker, and the marker
 * is hidden in every case. The source ends a drag on Escape or when the left button is released.
 */
#include "hexeditorex/VXHDragDrop.h"

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"

TVXHDropTarget::~TVXHDropTarget() {
  try {
    // Exceptions are swallowed because a destructor must not throw while revoking.
    SetActive(false);
  } catch (...) {
  }
}

void TVXHDropTarget::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value) {
    // The registered window is kept so that the same window is revoked later.
    FRegisteredWindow = FEditor->viewport();
    OleCheck(RegisterDragDrop(FRegisteredWindow, this));
  } else if (FRegisteredWindow) {
    OleCheck(RevokeDragDrop(FRegisteredWindow));
  }
  FActive = Value;
}

QPoint TVXHDropTarget::ClientPoint(QPoint Pt) const { return FEditor->viewport()->mapFromGlobal(Pt); }

HRESULT TVXHDropTarget::DragEnter(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint Pt,
                                  uint32_t& Effect) {
  const HRESULT hr = FEditor->QueryDataFormat(Data.get(), dtDrop, Effect);
  if (!Succeeded(hr)) {
    // A refused format answers with no effect.
    Effect = DROPEFFECT_NONE;
    return hr;
  }
  FEditor->ComputeDropEffect(KeyState, Effect);
  const QPoint p = ClientPoint(Pt);
  FEditor->ShowDropPosition(p.x(), p.y());
  return S_OK;
}

HRESULT TVXHDropTarget::DragOver(uint32_t KeyState, QPoint Pt, uint32_t& Effect) {
  FEditor->ComputeDropEffect(KeyState, Effect);
  const QPoint p = ClientPoint(Pt);
  FEditor->ShowDropPosition(p.x(), p.y());
  return S_OK;
}

HRESULT TVXHDropTarget::DragLeave() {
  FEditor->HideDropPosition();
  return S_OK;
}

HRESULT TVXHDropTarget::Drop(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint /*Pt*/,
                             uint32_t& Effect) {
  HRESULT hr = FEditor->QueryDataFormat(Data.get(), dtDrop, Effect);
  if (!Succeeded(hr)) {
    Effect = DROPEFFECT_NONE;
  } else {
    FEditor->ComputeDropEffect(KeyState, Effect);
    // The bytes go where the marker shows, not to the point of the drop.
    try {
      hr = FEditor->InsertFromDataObject(Data.get(), dtDrop, Effect);
    } catch (const std::exception& e) {
      // An exception from the insertion is reported, then turned into E_FAIL with no effect, so
      // the source sees no effect.
      HandleException(e);
      hr = E_FAIL;
      Effect = DROPEFFECT_NONE;
    } catch (...) {
      HandleUnknownException();
      hr = E_FAIL;
      Effect = DROPEFFECT_NONE;
    }
  }
  FEditor->HideDropPosition();
  return hr;
}

HRESULT TVXHDropSource::QueryContinueDrag(bool EscapePressed, uint32_t KeyState) {
  // Escape is checked first, so it cancels even when the button is already up.
  if (EscapePressed) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TVXHDropSource::GiveFeedback(uint32_t Effect) {
  return (Effect & 7) < 3 ? DRAGDROP_S_USEDEFAULTCURSORS : E_INVALIDARG;
}
