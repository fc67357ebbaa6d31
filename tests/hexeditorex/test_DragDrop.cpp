// Drag and drop of the control, driven through synthetic drag events and a scripted drag
// loop: moves and copies inside, drops between controls, the placing rules, file lists,
// refusals and errors, and the source's and target's contracts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHDataObject.h"
#include "hexeditorex/VXHDragDrop.h"
#include "hexeditorex/VXHFormatDialog.h"
#include "hexeditorex/VXHexEditorEx.h"
#include <QListWidget>

namespace {

// Exposes the protected mouse handlers so a test can press and move the pointer like a user and
// start a drag. PointOf turns a byte position into a viewport point the control maps back to that
// byte.
class Probe : public TVXHexEditorEx {
public:
  using TVXHexEditorEx::MouseDown;
  using TVXHexEditorEx::MouseMove;
  using TVXHexEditorEx::MouseUp;
  // Viewport point of a byte's first hex digit; Position may be DataSize (the cell after the last byte).
  QPoint PointOf(int Position) const {
    // The center of the cell, not its corner, keeps the point inside the cell, so the control's
    // hit test lands on the byte asked for and not on a neighbour.
    const TGridCoord c = PositionToCell(Position, false);
    return CellRect(c.X, c.Y).center();
  }
};

// Records what the target answered at each stage of a synthetic drag. Action stays IgnoreAction
// unless the drop itself was accepted, so a refused or cancelled drag never reports an action.
struct TDragResult {
  bool EnterAccepted = false;
  bool DropAccepted = false;
  Qt::DropAction Action = Qt::IgnoreAction;
};

// Drags Mime over Target to Pos and drops it there, as the desktop's drag loop would.
TDragResult DragAndDrop(QWidget* Target, QPoint Pos, const QMimeData* Mime, Qt::KeyboardModifiers Modifiers,
                        Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                        bool Cancel = false) {
  // Events follow a real drag's order: enter, then move, then drop or leave. The move lets the
  // target place its marker and pick an action before the drop.
  TDragResult r;
  QDragEnterEvent enter(Pos, Actions, Mime, Qt::LeftButton, Modifiers);
  QCoreApplication::sendEvent(Target, &enter);
  r.EnterAccepted = enter.isAccepted();
  // A refused enter ends the drag here, as a desktop loop sends no move or drop to a target that
  // turned the drag away; DropAccepted stays false.
  if (!r.EnterAccepted) return r;
  QDragMoveEvent move(Pos, Actions, Mime, Qt::LeftButton, Modifiers);
  QCoreApplication::sendEvent(Target, &move);
  // Cancel sends a leave in place of the drop, so the target must clear its marker and change
  // nothing; DropAccepted stays false.
  if (Cancel) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Target, &leave);
    return r;
  }
  // The drop carries Qt::NoButton because the button has been released by the time a drop arrives,
  // unlike the enter and move events.
  QDropEvent drop(Pos, Actions, Mime, Qt::NoButton, Modifiers);
  QCoreApplication::sendEvent(Target, &drop);
  r.DropAccepted = drop.isAccepted();
  r.Action = r.DropAccepted ? drop.dropAction() : Qt::IgnoreAction;
  return r;
}

// The drag loop of the test: drops on a given control at a given byte with given keys.
class TScriptedDrag : public TDragService {
public:
  // Control the scripted loop drops on; SetUp points it at the fixture's control, and tests aim it
  // at a second control for drops between controls.
  Probe* Target = nullptr;
  // Byte position of the drop; it may equal DataSize, which drops after the last byte.
  int At = 0;
  // Keys held over the target, which pick copy, move or link there.
  Qt::KeyboardModifiers Modifiers;
  bool Cancel = false;
  HRESULT Result = S_OK;      // S_OK: what the drop gives; anything else is returned as it is
  uint32_t ReportEffect = 0;  // set through "Performed DropEffect" when not 0
  // Counts calls of DoDragDrop, so a test can tell whether a drag started at all.
  int Runs = 0;
  // Effects the source allowed on its last drag, e.g. COPY|MOVE for an editable selection and COPY
  // alone for a read-only view.
  uint32_t OkEffects = 0;
  // Registers this loop as the drag service for the test's lifetime and clears it on destruction,
  // so the control's drags run here and not in a desktop loop.
  TScriptedDrag() { SetDragService(this); }
  ~TScriptedDrag() override { SetDragService(nullptr); }
  HRESULT DoDragDrop(const std::shared_ptr<IDataObject>& Data, IDropSource& Source, uint32_t Ok, uint32_t& Effect,
                     QWidget*) override {
    ++Runs;
    OkEffects = Ok;
    // Effect starts as none, so every early return reports that nothing was dropped.
    Effect = DROPEFFECT_NONE;
    // A scripted failure is returned before any event is sent; FailingDragLoopRaisesAndResets
    // expects the control to raise it as EOleSysError from MouseMove.
    if (Result != S_OK) return Result;
    // The source is asked once with the left button still down and no escape, and must let the
    // drag go on.
    EXPECT_EQ(Source.QueryContinueDrag(false, MK_LBUTTON), S_OK);
    // Wraps the source's data object as MIME data so Qt drag events can carry it to the target.
    TDataObjectMime mime(Data, true);
    // The target is offered only the actions the source allowed, converted from Ok; a read-only
    // source therefore never lets the target move.
    const TDragResult r =
        DragAndDrop(Target->viewport(), Target->PointOf(At), &mime, Modifiers, EffectToDropActions(Ok), Cancel);
    // After the drop, the target's report is written into the data object as
    // CF_PERFORMEDDROPEFFECT. Byte 0 holds ReportEffect and the other three stay zero.
    // ReportedEffectDecidesAtTheSource shows the source trusting this report over the returned
    // Effect.
    if (ReportEffect) {
      TFormatEtc f;
      f.cfFormat = CF_PERFORMEDDROPEFFECT;
      TStgMedium m;
      m.tymed = TYMED_HGLOBAL;
      m.hGlobal = QByteArray(4, '\0');
      m.hGlobal[0] = static_cast<char>(ReportEffect);
      Data->SetData(f, m, true);
    }
    // A refused or cancelled drop ends as DRAGDROP_S_CANCEL with Effect still none, so the source
    // deletes nothing.
    if (!r.DropAccepted) return DRAGDROP_S_CANCEL;
    // The action the target chose becomes the effect the source sees after the loop.
    Effect = DropActionsToEffect(r.Action);
    return DRAGDROP_S_DROP;
  }
};

// Each test gets a fresh control holding the ten digits 0 to 9, with the scripted loop aimed at
// it. ed is declared first, so it outlives drag.
class DragDrop : public ::testing::Test {
protected:
  Probe ed;
  TScriptedDrag drag;
  void SetUp() override {
    Show(ed, "0123456789");
    drag.Target = &ed;
  }
  // A shown control that takes drops, holding Text.
  static void Show(Probe& control, const char* Text) {
    // A fixed size gives the viewport enough room for the byte cells PointOf aims at.
    control.resize(700, 300);
    control.show();
    // Turns drops on; RefusedDrops shows this setting drives the viewport's acceptDrops and the
    // drop target's activity.
    control.SetOleDragDrop(true);
    LoadBytes(control, Text);
  }
  // Reads the whole content; an empty control skips ReadBuffer, so no read is made for zero bytes.
  static QByteArray Bytes(TCustomVXHexEditor& e) {
    QByteArray b(e.DataSize(), '\0');
    if (!b.isEmpty()) e.ReadBuffer(b.data(), 0, e.DataSize());
    return b;
  }
  // Presses on byte From (inside the selection) and moves the pointer to byte To.
  void DragSelection(Probe& source, int From, int /*To: where the scripted loop drops*/) {
    // A press inside the selection arms a pending drag. Moving exactly startDragDistance away
    // starts it, and the scripted DoDragDrop runs inside that MouseMove. When this returns, the
    // drop has already happened; drag.At, not To, sets where it lands.
    const QPoint p = source.PointOf(From);
    source.MouseDown(mbLeft, TShiftState{ssLeft}, p.x(), p.y());
    ASSERT_TRUE(source.DragPending());
    // The pointer first leaves the press point within the selection, then the drag starts.
    source.MouseMove(TShiftState{ssLeft}, p.x() + QApplication::startDragDistance(), p.y());
  }
  // Builds a drag offer in the control's own clipboard format: a fixed eight-byte header, a
  // four-byte count in host byte order, then the bytes. The caller owns the returned object.
  static QMimeData* PrivateOffer(const QByteArray& bytes) {
    auto* m = new QMimeData;
    QByteArray block("VXTH\x01\x00\x01\x00", 8);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    block.append(reinterpret_cast<const char*>(&n), 4);
    m->setData(ClipFormatToMime(CF_VXHEXEDITOR), block + bytes);
    return m;
  }
};

}  // namespace

// Moving "23" to before byte 7 removes it first, giving 01456789. It then goes in before the 7,
// now at index 5, giving 0145623789. A single undo restores all ten bytes.
TEST_F(DragDrop, MoveInsideIsOneUndoStep) {
  ed.SelectRange(2, 3);
  drag.At = 7;
  DragSelection(ed, 2, 7);
  EXPECT_EQ(drag.Runs, 1);
  // A drag inside an editable control offers copy and move but not link.
  EXPECT_EQ(drag.OkEffects, uint32_t(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  EXPECT_EQ(Bytes(ed), QByteArray("0145623789"));  // before the byte the marker showed
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Daten bewegt"));
  EXPECT_FALSE(ed.Dragging());
  EXPECT_FALSE(ed.MovedWithinControl());
  EXPECT_EQ(ed.GetDropPosition(), -1);  // the marker is gone
  ed.Undo();
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
}

// Each case reloads the digits and drops a selection onto the same control. Ctrl copies, so the
// size grows, e.g. 0123456 + 23 + 789. A drop inside or at the edge of its own selection leaves
// the bytes as they were, yet still records an undo step.
TEST_F(DragDrop, PlacesTable) {
  const struct {
    const char* Name;
    int Low, High, At;
    Qt::KeyboardModifiers Keys;
    bool NoSizeChange;
    QByteArray After;
    QString Undo;
  } cases[] = {
      {"copy with Ctrl", 2, 3, 7, Qt::ControlModifier, false, "012345623789", "Daten eingefügt"},
      {"move before itself", 6, 7, 2, Qt::NoModifier, false, "0167234589", "Daten bewegt"},
      {"move to the end", 0, 1, 10, Qt::NoModifier, false, "2345678901", "Daten bewegt"},
      {"move onto itself", 4, 5, 5, Qt::NoModifier, false, "0123456789", "Daten bewegt"},
      {"move with the size locked", 2, 3, 7, Qt::NoModifier, true, "0145623789", "Daten bewegt"},
      {"copy onto itself replaces", 4, 5, 4, Qt::ControlModifier, false, "0123456789", "Daten eingefügt"},
  };
  for (const auto& c : cases) {
    LoadBytes(ed, "0123456789");
    // The size lock is set per case and lifted at the end of each pass, so it never leaks into the
    // next case.
    ed.SetNoSizeChange(c.NoSizeChange);
    ed.SelectRange(c.Low, c.High);
    drag.At = c.At;
    drag.Modifiers = c.Keys;
    DragSelection(ed, c.Low, c.At);
    EXPECT_EQ(Bytes(ed), c.After) << c.Name;
    EXPECT_EQ(ed.UndoDescription(), c.Undo) << c.Name;
    // Whatever a drop lifted the size lock for, it must not stay lifted once the drop is over.
    EXPECT_FALSE(ed.SuspendNoSizeChange()) << c.Name;
    ed.SetNoSizeChange(false);
  }
}

// Moving "012" to other at byte 1 gives a012bc there and leaves 3456789 at the source. The second
// drag copies into other, which already holds a012bc, so only its first four bytes are checked.
TEST_F(DragDrop, MoveToAnotherControlDeletesAtTheSource) {
  Probe other;
  Show(other, "abc");
  ed.SelectRange(0, 2);
  drag.Target = &other;
  drag.At = 1;
  drag.Modifiers = Qt::ShiftModifier;  // a drop from elsewhere moves with Shift
  DragSelection(ed, 0, 1);
  EXPECT_EQ(Bytes(other), QByteArray("a012bc"));
  EXPECT_EQ(Bytes(ed), QByteArray("3456789"));

  LoadBytes(ed, "0123456789");
  ed.SelectRange(0, 2);
  drag.Modifiers = Qt::NoModifier;  // copy: the source keeps its bytes
  DragSelection(ed, 0, 1);
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
  EXPECT_EQ(Bytes(other).left(4), QByteArray("a012"));
}

// The target answers copy because no key is held, but its report of a move makes the source delete
// "01", leaving 23456789.
TEST_F(DragDrop, ReportedEffectDecidesAtTheSource) {
  Probe other;
  Show(other, "abc");
  ed.SelectRange(0, 1);
  drag.Target = &other;
  drag.At = 0;
  drag.ReportEffect = DROPEFFECT_MOVE;  // the target says it moved, though it answered copy
  DragSelection(ed, 0, 0);
  EXPECT_EQ(Bytes(ed), QByteArray("23456789"));
}

// One pixel short of startDragDistance keeps the drag pending without running the loop. The
// release then drops the pending drag with no bytes changed.
TEST_F(DragDrop, NoDragWithoutMovingFarEnough) {
  ed.SelectRange(2, 5);
  const QPoint p = ed.PointOf(3);
  ed.MouseDown(mbLeft, TShiftState{ssLeft}, p.x(), p.y());
  ed.MouseMove(TShiftState{ssLeft}, p.x() + QApplication::startDragDistance() - 1, p.y());
  EXPECT_EQ(drag.Runs, 0);
  ed.MouseUp(mbLeft, TShiftState{}, p.x() + QApplication::startDragDistance() - 1, p.y());
  EXPECT_EQ(drag.Runs, 0);
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));

  // A click that stays put places the caret, as a click does.
  ed.SelectRange(2, 5);
  ed.MouseDown(mbLeft, TShiftState{ssLeft}, p.x(), p.y());
  ed.MouseUp(mbLeft, TShiftState{}, p.x(), p.y());
  EXPECT_EQ(drag.Runs, 0);
  EXPECT_FALSE(ed.HasSelection());

  // Without OleDragDrop a press on the selection arms nothing.
  ed.SetOleDragDrop(false);
  ed.SelectRange(2, 5);
  ed.MouseDown(mbLeft, TShiftState{ssLeft}, p.x(), p.y());
  EXPECT_FALSE(ed.DragPending());
}

// The loop runs once but sends a leave instead of a drop, so the source gets DRAGDROP_S_CANCEL and
// must clear both its dragging state and the marker.
TEST_F(DragDrop, CancelledDragChangesNothing) {
  ed.SelectRange(2, 3);
  drag.At = 7;
  drag.Cancel = true;
  DragSelection(ed, 2, 7);
  EXPECT_EQ(drag.Runs, 1);
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
  EXPECT_FALSE(ed.Dragging());
  EXPECT_EQ(ed.GetDropPosition(), -1);
}

// The loop's failure surfaces as an exception out of MouseMove, because the drag runs inside it;
// the control must still leave dragging mode with no bytes changed.
TEST_F(DragDrop, FailingDragLoopRaisesAndResets) {
  ed.SelectRange(2, 3);
  drag.Result = E_FAIL;
  const QPoint p = ed.PointOf(2);
  ed.MouseDown(mbLeft, TShiftState{ssLeft}, p.x(), p.y());
  EXPECT_THROW(ed.MouseMove(TShiftState{ssLeft}, p.x() + QApplication::startDragDistance(), p.y()), EOleSysError);
  EXPECT_FALSE(ed.Dragging());
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
}

// Drops from a private offer with no keys. Each case expects the drop accepted as a copy, even
// where a size lock discards it. With the lock, bytes are overwritten and cut at the end: ABCD at
// 8 writes only AB over 8 and 9. A drop inside a selection replaces it: 3456 becomes AB, giving
// 012AB789.
TEST_F(DragDrop, DropsFromElsewhere) {
  const struct {
    const char* Name;
    bool NoSizeChange;
    int Low, High;  // selection, -1 for none
    int At;
    QByteArray Dropped;
    QByteArray After;
  } cases[] = {
      {"beyond the end appends", false, -1, -1, 10, "AB", "0123456789AB"},
      {"beyond the end with the size locked", true, -1, -1, 10, "AB", "0123456789"},
      {"into the middle inserts", false, -1, -1, 4, "AB", "0123AB456789"},
      {"into the selection replaces it", false, 3, 6, 3, "AB", "012AB789"},
      {"size locked overwrites", true, -1, -1, 4, "AB", "0123AB6789"},
      {"size locked overwrites up to the end", true, -1, -1, 8, "ABCD", "01234567AB"},
  };
  for (const auto& c : cases) {
    LoadBytes(ed, "0123456789");
    ed.SetNoSizeChange(c.NoSizeChange);
    if (c.Low >= 0) ed.SelectRange(c.Low, c.High);
    std::unique_ptr<QMimeData> offer(PrivateOffer(c.Dropped));
    const TDragResult r = DragAndDrop(ed.viewport(), ed.PointOf(c.At), offer.get(), Qt::NoModifier);
    EXPECT_TRUE(r.DropAccepted) << c.Name;
    EXPECT_EQ(r.Action, Qt::CopyAction) << c.Name;
    EXPECT_EQ(Bytes(ed), c.After) << c.Name;
    ed.SetNoSizeChange(false);
  }
}

// A plain drop of a file list inserts the first file's contents only, so "-" + AAA + "-". Shift
// turns it into a link, which inserts each path followed by a zero byte.
TEST_F(DragDrop, FileListsGiveContentsOrNames) {
  TempDir dir;
  const QString a = dir.Write(QStringLiteral("a.bin"), "AAA");
  const QString b = dir.Write(QStringLiteral("b.bin"), "BB");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});

  LoadBytes(ed, "--");
  TDragResult r = DragAndDrop(ed.viewport(), ed.PointOf(1), &files, Qt::NoModifier);
  EXPECT_EQ(r.Action, Qt::CopyAction);
  EXPECT_EQ(Bytes(ed), QByteArray("-AAA-"));

  LoadBytes(ed, "--");
  r = DragAndDrop(ed.viewport(), ed.PointOf(1), &files, Qt::ShiftModifier);
  EXPECT_EQ(r.Action, Qt::LinkAction);
  EXPECT_EQ(Bytes(ed), "-" + a.toUtf8() + '\0' + b.toUtf8() + '\0' + "-");
}

// The dialog runner is stubbed to pick row 0 and count its calls. Enter and move must not ask,
// since the format is needed only when the bytes are inserted; the stub is cleared at the end.
TEST_F(DragDrop, TextInSeveralFormatsAsksAtTheDropOnly) {
  int asked = 0;
  SetFormatDialogRunner([&](QDialog& d) {
    ++asked;
    static_cast<TFormatSelDialog&>(d).lbFormats->setCurrentRow(0);  // "Text"
    return int(QDialog::Accepted);
  });
  QMimeData text;
  text.setText(QStringLiteral("xy"));
  QDragEnterEvent enter(ed.PointOf(2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ed.viewport(), &enter);
  QDragMoveEvent move(ed.PointOf(2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ed.viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(asked, 0);
  QDropEvent drop(ed.PointOf(2), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ed.viewport(), &drop);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Bytes(ed), QByteArray("01xy23456789"));
  SetFormatDialogRunner(nullptr);
}

// The list is accepted on enter, before any file is read. The failed read then refuses the drop,
// reports one error naming the file and leaves no bytes, undo step or marker behind.
TEST_F(DragDrop, UnreadableFileIsReportedAndChangesNothing) {
  ScriptedPrompts prompts;
  TempDir dir;
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(dir.Path(QStringLiteral("gone.bin")))});
  const TDragResult r = DragAndDrop(ed.viewport(), ed.PointOf(1), &files, Qt::NoModifier);
  EXPECT_TRUE(r.EnterAccepted);
  EXPECT_FALSE(r.DropAccepted);
  ASSERT_EQ(prompts.Errors().size(), 1);
  EXPECT_TRUE(prompts.Errors().first().contains(QStringLiteral("gone.bin")));
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_EQ(ed.GetDropPosition(), -1);
}

// Each refusal happens at enter: a read-only view, a MIME type the control does not know, plain
// text while other clipboard formats are off, and any offer while drops are off. Turning drops
// back on restores acceptDrops and the drop target.
TEST_F(DragDrop, RefusedDrops) {
  std::unique_ptr<QMimeData> offer(PrivateOffer("AB"));
  ed.SetReadOnlyView(true);
  EXPECT_FALSE(DragAndDrop(ed.viewport(), ed.PointOf(1), offer.get(), Qt::NoModifier).EnterAccepted);
  ed.SetReadOnlyView(false);

  QMimeData nothing;
  nothing.setData(QStringLiteral("application/x-unknown"), "x");
  EXPECT_FALSE(DragAndDrop(ed.viewport(), ed.PointOf(1), &nothing, Qt::NoModifier).EnterAccepted);

  ed.SetSupportsOtherClipFormats(false);
  QMimeData text;
  text.setText(QStringLiteral("abc"));
  EXPECT_FALSE(DragAndDrop(ed.viewport(), ed.PointOf(1), &text, Qt::NoModifier).EnterAccepted);
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));

  ed.SetOleDragDrop(false);
  EXPECT_FALSE(ed.viewport()->acceptDrops());
  EXPECT_FALSE(DragAndDrop(ed.viewport(), ed.PointOf(1), offer.get(), Qt::NoModifier).EnterAccepted);
  ed.SetOleDragDrop(true);
  EXPECT_TRUE(ed.viewport()->acceptDrops());
  EXPECT_TRUE(ed.DropTarget().Active());
}

// Enter places the marker under the pointer and each move follows it; leave clears it. Three moves
// just above the bottom edge must raise TopRow, which needs enough bytes to overflow the viewport.
TEST_F(DragDrop, MarkerFollowsThePointerAndScrolls) {
  QByteArray many(16 * 200, 'x');
  LoadBytes(ed, many);
  std::unique_ptr<QMimeData> offer(PrivateOffer("AB"));
  QDragEnterEvent enter(ed.PointOf(0), Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ed.viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  EXPECT_EQ(ed.GetDropPosition(), 0);
  QDragMoveEvent move(ed.PointOf(33), Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ed.viewport(), &move);
  EXPECT_EQ(ed.GetDropPosition(), 33);
  const int top = ed.TopRow();
  // Near the bottom edge each pass scrolls one row further.
  const QPoint bottom(ed.PointOf(0).x(), ed.viewport()->height() - 2);
  for (int i = 0; i < 3; ++i) {
    QDragMoveEvent m(bottom, Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ed.viewport(), &m);
  }
  EXPECT_GT(ed.TopRow(), top);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(ed.viewport(), &leave);
  EXPECT_EQ(ed.GetDropPosition(), -1);
}

// QueryContinueDrag cancels on escape, drops once the left button is up whatever other keys are
// held, and otherwise goes on. The effect loops list which values GiveFeedback accepts and which
// it rejects.
TEST_F(DragDrop, SourceAndEffectRules) {
  TVXHDropSource source;
  const struct {
    bool Escape;
    uint32_t Keys;
    HRESULT Result;
  } cont[] = {
      {true, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {false, 0, DRAGDROP_S_DROP},
      {false, MK_CONTROL, DRAGDROP_S_DROP},
      {false, MK_LBUTTON | MK_SHIFT, S_OK},
  };
  for (const auto& c : cont) EXPECT_EQ(source.QueryContinueDrag(c.Escape, c.Keys), c.Result);
  for (uint32_t e : {0u, 1u, 2u, 8u, 9u}) EXPECT_EQ(source.GiveFeedback(e), DRAGDROP_S_USEDEFAULTCURSORS) << e;
  for (uint32_t e : {3u, 4u, 7u}) EXPECT_EQ(source.GiveFeedback(e), E_INVALIDARG) << e;

  // A drop from elsewhere: copy, move with Shift, and a file list moved becomes link.
  uint32_t effect = 7;
  // With no keys a drop from elsewhere is a copy; Shift with Ctrl gives a move.
  EXPECT_EQ(ed.ComputeDropEffect(0, effect), S_OK);
  EXPECT_EQ(effect, uint32_t(DROPEFFECT_COPY));
  ed.ComputeDropEffect(MK_SHIFT | MK_CONTROL, effect);
  EXPECT_EQ(effect, uint32_t(DROPEFFECT_MOVE));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/hostname"))});
  // Asking about a file list with a move leaves state in the control, so a later ComputeDropEffect
  // with Shift answers link instead of move; the order of these calls matters.
  uint32_t query = DROPEFFECT_MOVE;
  TMimeDataObject data(&files);
  ASSERT_EQ(ed.QueryDataFormat(&data, dtDrop, query), S_OK);
  EXPECT_EQ(query, uint32_t(DROPEFFECT_LINK));
  ed.ComputeDropEffect(MK_SHIFT, effect);
  EXPECT_EQ(effect, uint32_t(DROPEFFECT_LINK));

  // Registering a window twice is refused, as is revoking one that is not registered.
  QWidget w;
  // Registering the same window twice and revoking it twice are each refused on the second call.
  TVXHDropTarget target(&ed);
  EXPECT_EQ(RegisterDragDrop(&w, &target), S_OK);
  EXPECT_EQ(RegisterDragDrop(&w, &target), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RevokeDragDrop(&w), S_OK);
  EXPECT_EQ(RevokeDragDrop(&w), DRAGDROP_E_NOTREGISTERED);
}

// A move whose records do not fit the undo limit: one undo still brings back every byte, in
// its old order, however much of the history the limit had to drop for it.
TEST_F(DragDrop, MoveLargerThanTheUndoLimitIsUndoneWhole) {
  // Bytes follow i*7 + i/251, so a byte moved out of place shows up when compared with start. The
  // first case selects 1572863 + 1 bytes of 2097152 under the limit restored at the end. The other
  // cases move 100 of 160 bytes under a limit of 64.
  const struct {
    const char* Name;
    int MaxUndo, Size, Low, High, At;
  } cases[] = {
      {"1.5 MiB of 2 MiB onto itself, default limit", 1048576, 2 << 20, 0, 3 * (1 << 19) - 1, 0},
      {"100 of 160 bytes onto itself, limit 64", 64, 160, 10, 109, 10},
      {"100 of 160 bytes to the end, limit 64", 64, 160, 10, 109, 160},
      {"100 of 160 bytes to the front, limit 64", 64, 160, 50, 149, 0},
  };
  for (const auto& c : cases) {
    QByteArray original(c.Size, Qt::Uninitialized);
    for (int i = 0; i < c.Size; ++i) original[i] = static_cast<char>(i * 7 + i / 251);
    LoadBytes(ed, original);
    ed.SetMaxUndo(c.MaxUndo);
    const uint8_t b = 0x55;
    // Changing the last byte puts an older step in the history first, and start is taken after it,
    // so undo must restore that state exactly.
    ed.ChangeByte(c.Size - 1, ed.GetByte(c.Size - 1), b, QString());  // an older step the move may push out
    const QByteArray start = Bytes(ed);
    ed.SelectRange(c.Low, c.High);
    drag.At = c.At;
    DragSelection(ed, c.Low, c.At);
    // A move removes and reinserts the same bytes, so the size never changes.
    ASSERT_EQ(ed.DataSize(), c.Size) << c.Name;
    EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Daten bewegt")) << c.Name;
    ed.Undo();
    EXPECT_EQ(ed.DataSize(), c.Size) << c.Name;
    EXPECT_TRUE(Bytes(ed) == start) << c.Name;
  }
  ed.SetMaxUndo(1048576);
}

// Later changes push a move out of a small history: what is left of it never reverts half of it.
TEST_F(DragDrop, TrimmingNeverKeepsHalfAMove) {
  // Moving 2345 to before F gives 016789ABCDE2345FGHIJ. Then 0 to 11 changes to the last byte push
  // it toward the end of a history of limit 200.
  for (int changes = 0; changes < 12; ++changes) {
    LoadBytes(ed, "0123456789ABCDEFGHIJ");
    ed.SetMaxUndo(200);
    ed.SelectRange(2, 5);
    drag.At = 15;
    DragSelection(ed, 2, 15);
    ASSERT_EQ(Bytes(ed), QByteArray("016789ABCDE2345FGHIJ"));
    const QByteArray moved = Bytes(ed);
    for (int i = 0; i < changes; ++i) ed.ChangeByte(19, ed.GetByte(19), static_cast<uint8_t>('a' + i), QString());
    // Every single undo must keep 20 bytes, since a half-undone move would lose or duplicate
    // bytes.
    while (ed.CanUndo()) {
      ed.Undo();
      ASSERT_EQ(ed.DataSize(), 20) << changes << " changes after the move";
    }
    // Either the whole move was undone or none of it.
    const QByteArray left = Bytes(ed);
    // Only the first 19 bytes are compared with the moved state, because byte 19 holds whatever
    // the unwound changes left there.
    EXPECT_TRUE(left == "0123456789ABCDEFGHIJ" || left.left(19) == moved.left(19)) << changes << ": " << left.constData();
  }
  ed.SetMaxUndo(1048576);
}

// A read-only view lends its bytes to a drag but never gives them away.
TEST_F(DragDrop, ReadOnlyViewIsCopiedFromNeverMovedFrom) {
  // Shift asks the target for a move, yet the source offers only copy, so other gains a copy and
  // ed stays unmodified.
  Probe other;
  Show(other, "abc");
  ed.SetReadOnlyView(true);
  ed.SelectRange(0, 2);
  drag.Target = &other;
  drag.At = 1;
  drag.Modifiers = Qt::ShiftModifier;
  DragSelection(ed, 0, 1);
  EXPECT_EQ(drag.OkEffects, uint32_t(DROPEFFECT_COPY));
  EXPECT_EQ(Bytes(other), QByteArray("a012bc"));
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
  EXPECT_FALSE(ed.Modified());

  // The reported move is ignored as well, so no undo step appears.
  drag.ReportEffect = DROPEFFECT_MOVE;  // even when the target claims a move
  ed.SelectRange(0, 2);
  DragSelection(ed, 0, 1);
  EXPECT_EQ(Bytes(ed), QByteArray("0123456789"));
  EXPECT_FALSE(ed.CanUndo());
}

// A move takes from the source exactly what arrived at the target.
TEST_F(DragDrop, MoveDeletesOnlyWhatTheTargetTook) {
  // Within the control: two-byte units, the last unit of the selection cut short by the end.
  LoadBytes(ed, "012345678");
  // With two-byte units, a selection of 6 to 8 in nine bytes ends with a one-byte unit. Only 67
  // arrives at 0, giving 670123458, and byte 8 stays behind.
  ed.SetBytesPerUnit(2);
  ed.SelectRange(6, 8);
  ASSERT_EQ(ed.SelectionCount(), 3);
  drag.At = 0;
  DragSelection(ed, 6, 0);
  EXPECT_EQ(Bytes(ed), QByteArray("670123458"));
  ed.Undo();
  EXPECT_EQ(Bytes(ed), QByteArray("012345678"));
  ed.SetBytesPerUnit(1);

  const struct {
    const char* Name;
    int TargetUnit;
    bool TargetNoSizeChange;
    int At;
    QByteArray Target, Source;
  } cases[] = {
      {"size-locked target, dropped beyond its end", 1, true, 4, "abcd", "0123456789"},
      {"size-locked target, overwritten up to its end", 1, true, 2, "ab01", "23456789"},
      {"target with two-byte units", 2, false, 2, "ab01cd", "23456789"},
      {"plain target", 1, false, 2, "ab012cd", "3456789"},
  };
  // Each pass drags "012" with Shift into a fresh four-byte target. The source loses only the
  // bytes the target kept: none past a locked end, two when the lock cuts at the end, two for one
  // whole two-byte unit, and all three into a plain target.
  for (const auto& c : cases) {
    Probe other;
    Show(other, "abcd");
    other.SetBytesPerUnit(c.TargetUnit);
    other.SetNoSizeChange(c.TargetNoSizeChange);
    LoadBytes(ed, "0123456789");
    ed.SelectRange(0, 2);
    drag.Target = &other;
    drag.At = c.At;
    drag.Modifiers = Qt::ShiftModifier;
    DragSelection(ed, 0, c.At);
    EXPECT_EQ(Bytes(other), c.Target) << c.Name;
    EXPECT_EQ(Bytes(ed), c.Source) << c.Name;
  }
  // other is destroyed at the end of each pass, so Target is pointed back at ed and the keys are
  // cleared.
  drag.Target = &ed;
  drag.Modifiers = Qt::NoModifier;
}
