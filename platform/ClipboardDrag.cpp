// Drag and drop: drop targets fed by a widget's drag events, and the modal drag loop.
#include "platform/Clipboard.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Picks one action from a set of effects, preferring move, then copy, then link. For example,
// Effect 3 (copy and move) gives MoveAction, and 0 gives IgnoreAction, which Answer treats as a
// refusal.
Qt::DropAction SingleAction(uint32_t Effect) {
  if (Effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (Effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (Effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// Turns the drag events of one widget into the calls of its drop target.
class TDropTargetAdapter : public QObject {
public:
  // The adapter becomes a child of Window, so the window deletes it. AdapterOf finds it again by
  // this object name, which keeps each window to one registration.
  TDropTargetAdapter(QWidget* Window, IDropTarget* Target) : QObject(Window), FWindow(Window), FTarget(Target) {
    setObjectName(QStringLiteral("TDropTargetAdapter"));
    // While a drag rests over the window the target is asked again, so it can scroll.
    FRepeat.setInterval(100);
    // Replays DragOver with the last key state and point. The effect is a local copy and the
    // result is thrown away, so the repeated calls never change the answer Qt last got.
    connect(&FRepeat, &QTimer::timeout, this, [this] {
      uint32_t effect = FLastEffect;
      FTarget->DragOver(FLastKeyState, FLastPoint, effect);
    });
    Window->installEventFilter(this);
    Window->setAcceptDrops(true);
  }
  // FWindow is a QPointer and is null once the window is gone, so the window is only touched while
  // it still exists.
  ~TDropTargetAdapter() override {
    if (FWindow) {
      FWindow->removeEventFilter(this);
      FWindow->setAcceptDrops(false);
    }
  }

protected:
  // Returning true for the four drag events keeps them from the widget itself; every other event
  // passes through.
  bool eventFilter(QObject* Watched, QEvent* e) override {
    if (Watched != FWindow) return false;
    switch (e->type()) {
      case QEvent::DragEnter: {
        auto* de = static_cast<QDragEnterEvent*>(e);
        // Kept until Drop, so the target gets the same object at drop time that it saw on
        // entering.
        FData = DataObjectFromMime(de->mimeData());
        uint32_t effect = DropActionsToEffect(de->possibleActions());
        // Remember runs before the target call, so the target sees the current keys and the point
        // in global coordinates.
        Remember(de);
        const HRESULT hr = FTarget->DragEnter(FData, FLastKeyState, FLastPoint, effect);
        // The repeat starts only when the target accepts the entry; later DragMove answers neither
        // start nor stop it.
        if (Answer(de, hr, effect)) FRepeat.start();
        return true;
      }
      case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(e);
        uint32_t effect = DropActionsToEffect(de->possibleActions());
        Remember(de);
        const HRESULT hr = FTarget->DragOver(FLastKeyState, FLastPoint, effect);
        Answer(de, hr, effect);
        return true;
      }
      case QEvent::DragLeave:
        FRepeat.stop();
        FTarget->DragLeave();
        FData.reset();
        return true;
      case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        FRepeat.stop();
        // Falls back to a fresh object when a drop arrives without a preceding DragEnter.
        std::shared_ptr<IDataObject> data = FData ? FData : DataObjectFromMime(de->mimeData());
        FData.reset();
        uint32_t effect = DropActionsToEffect(de->possibleActions());
        Remember(de);
        const HRESULT hr = FTarget->Drop(data, FLastKeyState, FLastPoint, effect);
        Answer(de, hr, effect);
        return true;
      }
      default: return false;
    }
  }

private:
  void Remember(QDropEvent* de) {
    FLastKeyState = KeyStateFromQt(de->modifiers(), de->buttons());
    FLastPoint = FWindow->mapToGlobal(de->position().toPoint());
  }
  // Stores the effect for the repeat timer. A failure code, or an effect with no copy, move or
  // link bit, refuses the event. Returns whether it was accepted.
  bool Answer(QDropEvent* de, HRESULT hr, uint32_t Effect) {
    FLastEffect = Effect;
    const Qt::DropAction action = Succeeded(hr) ? SingleAction(Effect) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
      de->setDropAction(Qt::IgnoreAction);
      de->ignore();
      return false;
    }
    de->setDropAction(action);
    de->accept();
    return true;
  }

  QPointer<QWidget> FWindow;
  IDropTarget* FTarget;
  std::shared_ptr<IDataObject> FData;
  QTimer FRepeat;
  uint32_t FLastKeyState = 0;
  uint32_t FLastEffect = 0;
  QPoint FLastPoint;
};

// Looks only among direct children, by the fixed name; a null window gives null.
TDropTargetAdapter* AdapterOf(QWidget* Window) {
  return Window ? Window->findChild<TDropTargetAdapter*>(QStringLiteral("TDropTargetAdapter"),
                                                          Qt::FindDirectChildrenOnly)
                : nullptr;
}

class TQtDragService : public TDragService {
public:
  HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& Data, IDropSource& Source, uint32_t OkEffects,
                     uint32_t& Effect, QWidget* DragSource) override {
    // Qt's own loop ends the drag on Escape and on the button's release, and draws the
    // default cursors; the source is told of each change of the effect.
    auto* drag = new QDrag(DragSource);  // Qt deletes it when the drag is over
    // OfferFiles is true here, so a virtual file in Data can reach another program as a real file.
    drag->setMimeData(new TDataObjectMime(Data, true));
    // Source is captured by reference; exec blocks until the drag ends, so it stays valid for
    // every signal.
    QObject::connect(drag, &QDrag::actionChanged, drag,
                     [&Source](Qt::DropAction a) { Source.GiveFeedback(DropActionsToEffect(a)); });
    const Qt::DropAction result = drag->exec(EffectToDropActions(OkEffects));
    Effect = DropActionsToEffect(result);
    // IgnoreAction, which includes no target accepting, counts as a cancel. Effect then holds the
    // single bit of the action taken.
    return result == Qt::IgnoreAction ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
  }
};

// Installed service, not owned; null means the Qt one.
TDragService* gDrag = nullptr;

}  // namespace

HRESULT RegisterDragDrop(QWidget* Window, IDropTarget* Target) {
  if (!Window || !Target) return E_INVALIDARG;
  if (AdapterOf(Window)) return DRAGDROP_E_ALREADYREGISTERED;
  // Owned by Window through the parent link; nothing is stored here.
  new TDropTargetAdapter(Window, Target);
  return S_OK;
}

HRESULT RevokeDragDrop(QWidget* Window) {
  TDropTargetAdapter* a = AdapterOf(Window);
  if (!a) return DRAGDROP_E_NOTREGISTERED;
  // The destructor removes the filter and turns off drops on the window; Target itself is not
  // deleted.
  delete a;
  return S_OK;
}

// The Meta modifier and buttons other than left, right and middle have no bit and are dropped.
uint32_t KeyStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  uint32_t k = 0;
  if (Buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (Buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (Buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (Modifiers & Qt::ShiftModifier) k |= MK_SHIFT;
  if (Modifiers & Qt::ControlModifier) k |= MK_CONTROL;
  if (Modifiers & Qt::AltModifier) k |= MK_ALT;
  return k;
}

Qt::DropActions EffectToDropActions(uint32_t Effect) {
  Qt::DropActions a;
  if (Effect & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (Effect & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (Effect & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

// IgnoreAction, or any set without these three, gives DROPEFFECT_NONE.
uint32_t DropActionsToEffect(Qt::DropActions Actions) {
  uint32_t e = DROPEFFECT_NONE;
  if (Actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (Actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (Actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

TDragService& DragService() {
  static TQtDragService qtDrag;
  // An installed service takes precedence over the Qt one, which is created on the first call.
  return gDrag ? *gDrag : qtDrag;
}

void SetDragService(TDragService* Service) { gDrag = Service; }
