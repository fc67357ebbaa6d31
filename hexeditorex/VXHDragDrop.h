// The control's drop target and drag source.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Clipboard.h"

class TVXHexEditorEx;

// Receives drags over the control's viewport while it is active.
class TVXHDropTarget : public IDropTarget {
public:
  explicit TVXHDropTarget(TVXHexEditorEx* Editor) : FEditor(Editor) {}
  ~TVXHDropTarget() override;
  bool Active() const { return FActive; }
  // Registers with (true) or revokes from the control's window; raises EOleSysError when
  // the platform refuses.
  void SetActive(bool Value);

  HRESULT DragEnter(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint Pt,
                    uint32_t& Effect) override;
  HRESULT DragOver(uint32_t KeyState, QPoint Pt, uint32_t& Effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(const std::shared_ptr<IDataObject>& Data, uint32_t KeyState, QPoint Pt, uint32_t& Effect) override;

private:
  QPoint ClientPoint(QPoint Pt) const;
  TVXHexEditorEx* FEditor;
  QPointer<QWidget> FRegisteredWindow;
  bool FActive = false;
};

// Tells the drag loop when to drop or cancel and which cursors to show.
class TVXHDropSource : public IDropSource {
public:
  HRESULT QueryContinueDrag(bool EscapePressed, uint32_t KeyState) override;
  HRESULT GiveFeedback(uint32_t Effect) override;
};
