/*
 * Keeps a running byte comparison between two editor windows. Start hooks both editors, marks each
 * against the other and starts a zero-interval timer; Work then scans the difference list
 * PassBytes at a time until it reaches the longer document's end. Edits reported through
 * DataChanged widen one dirty span, which ApplyEdits folds into the list on the next pass, either
 * by a local Update or by truncating for a rescan. Selection and scroll changes in one editor are
 * mirrored in the other, and FSyncing and FExpected keep the session's own moves from echoing
 * back. NextDifference, PreviousDifference and StepFor turn ranges into steps, Show selects a step
 * in both editors, and End drops everything and emits Changed.
 */
#include "app/untCompareSession.h"

#include <algorithm>
#include <climits>

#include "app/untHexFrm.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"

namespace {
// Dynamic property that marks an editor whose events are already chained, so Hook chains once per
// editor across sessions.
const char* const kHookedProperty = "zqCompareHooked";
}  // namespace

// Largest dirty span, 1 MiB, that is patched in place; PassBytes, 32 MiB, is how far each timer
// pass scans.
int TCompareSession::UpdateLimit = 1 << 20;
int TCompareSession::PassBytes = 32 << 20;

TCompareSession::TCompareSession(QObject* parent) : QObject(parent) {
  // Interval 0 runs the next pass as soon as pending events are processed.
  FTimer.setInterval(0);
  connect(&FTimer, &QTimer::timeout, this, [this] { Guarded([this] { Work(); }); });
}

TCompareSession::~TCompareSession() {
  // Editors that outlive the session keep no marks.
  for (auto& ed : FEditor)
    if (ed) ed->SetCompareWith(nullptr);
}

// Any side but 0 or 1 gives null.
TVXHexEditorEx* TCompareSession::Editor(int Side) const { return Side == 0 || Side == 1 ? FEditor[Side] : nullptr; }

bool TCompareSession::Active() const {
  for (int i = 0; i < 2; ++i)
    if (!FWindow[i] || FWindow[i]->IsClosed() || !FEditor[i]) return false;
  return true;
}

bool TCompareSession::Check() {
  if (Active()) return true;
  // A half-alive session (one side gone) is ended, which emits Changed.
  if (FEditor[0] || FEditor[1] || FWindow[0] || FWindow[1]) End();
  return false;
}

TVXHComparePair TCompareSession::Pair() const {
  TVXHComparePair p;
  if (FEditor[0]) {
    p.A = FEditor[0]->DataPointer();
    p.SizeA = FEditor[0]->DataSize();
  }
  if (FEditor[1]) {
    p.B = FEditor[1]->DataPointer();
    p.SizeB = FEditor[1]->DataSize();
  }
  return p;
}

void TCompareSession::Hook(TVXHexEditorEx& Ed) {
  if (Ed.property(kHookedProperty).toBool()) return;
  // Chained once per editor, so that the handlers it already has keep running first; they
  // reach whichever comparison runs at the time.
  Ed.setProperty(kHookedProperty, true);
  // The QPointer lets the chained handlers outlive the session: once it is destroyed, self is null
  // and only the previous handler runs.
  QPointer<TCompareSession> self(this);
  TNotifyEvent previousSelection = Ed.OnSelectionChanged;
  Ed.OnSelectionChanged = [previousSelection, self](QObject* Sender) {
    if (previousSelection) previousSelection(Sender);
    if (self) self->EditorSelectionChanged(Sender);
  };
  TNotifyEvent previousTopLeft = Ed.OnTopLeftChanged;
  Ed.OnTopLeftChanged = [previousTopLeft, self](QObject* Sender) {
    if (previousTopLeft) previousTopLeft(Sender);
    if (self) self->EditorTopLeftChanged(Sender);
  };
}

void TCompareSession::Start(TfrmDavAru* A, TfrmDavAru* B) {
  End();
  // End runs first, so a rejected pair (null, the same window twice, or a closed window) leaves no
  // session.
  if (!A || !B || A == B || A->IsClosed() || B->IsClosed()) return;
  FWindow[0] = A;
  FWindow[1] = B;
  for (int side = 0; side < 2; ++side) {
    TVXHexEditorEx* ed = (side == 0 ? A : B)->davaruMain;
    FEditor[side] = ed;
    Hook(*ed);
    FConnections[side] = connect(ed, &TCustomVXHexEditor::DataChanged, this,
                                 [this, side](int From, int To) { DataChanged(side, From, To); });
    // Closing either window ends the comparison. A widget announces its end while its
    // pointers still look alive, so the dying editor is dropped before anything touches it.
    FConnections[2 + side] = connect(ed, &QObject::destroyed, this, [this, side] {
      FEditor[side] = nullptr;
      FWindow[side] = nullptr;
      End();
    });
    // Remembered sizes let ApplyEdits tell a size change from an in-place edit.
    FKnownSize[side] = ed->DataSize();
  }
  FEditor[0]->SetCompareWith(FEditor[1]);
  FEditor[1]->SetCompareWith(FEditor[0]);
  FList.Clear();
  // INT_MAX to 0 is the empty dirty span: From < To stays false until an edit widens it.
  FDirtyFrom = INT_MAX;
  FDirtyTo = 0;
  FLastStep = {};
  FLead = 0;
  // The second window starts where the first one is.
  FSyncing = true;
  FollowScroll(0);
  FSyncing = false;
  // Taken after the first scroll, so a selection event counts as a user move only when the state
  // differs from these.
  FExpected[0] = StateOf(*FEditor[0]);
  FExpected[1] = StateOf(*FEditor[1]);
  FTimer.start();
  emit Changed();
}

void TCompareSession::End() {
  // Changed is emitted only if there was something to end, so End on an idle session is silent.
  const bool was = FEditor[0] || FEditor[1] || FWindow[0] || FWindow[1];
  FTimer.stop();
  for (QMetaObject::Connection& c : FConnections) disconnect(c);
  for (int side = 0; side < 2; ++side) {
    if (FEditor[side]) FEditor[side]->SetCompareWith(nullptr);
    FEditor[side] = nullptr;
    FWindow[side] = nullptr;
    FKnownSize[side] = 0;
  }
  FList.Clear();
  FDirtyFrom = INT_MAX;
  FDirtyTo = 0;
  FLastStep = {};
  if (was) emit Changed();
}

// ---------------------------------------------------------------- keeping the list

bool TCompareSession::Scanning() const {
  if (!Active()) return false;
  // Still scanning while edits are pending, while a size differs from the one last applied, or
  // while the scan is short of the longer document's end.
  return FDirtyFrom < FDirtyTo || FKnownSize[0] != FEditor[0]->DataSize() ||
         FKnownSize[1] != FEditor[1]->DataSize() || FList.ScannedTo() < Pair().MaxSize();
}

int TCompareSession::Progress() const {
  const int64_t max = Pair().MaxSize();
  // Percent of the longer document scanned, capped at 100, e.g. 3 MiB of 12 MiB gives 25; empty
  // documents count as done. The 64-bit product keeps ×100 from overflowing.
  return max <= 0 ? 100 : int(std::min<int64_t>(100, int64_t(FList.ScannedTo()) * 100 / max));
}

void TCompareSession::DataChanged(int /*Side*/, int From, int To) {
  // Spans from both sides merge into one span of offsets; the timer restarts if a finished scan
  // had stopped it.
  FDirtyFrom = std::min(FDirtyFrom, From);
  FDirtyTo = std::max(FDirtyTo, To);
  if (!FTimer.isActive()) FTimer.start();
}

void TCompareSession::ApplyEdits() {
  const int sizes[2] = {FEditor[0]->DataSize(), FEditor[1]->DataSize()};
  if (sizes[0] != FKnownSize[0] || sizes[1] != FKnownSize[1]) {
    // From the shorter end on, every offset may compare otherwise.
    FDirtyFrom = std::min({FDirtyFrom, std::min(sizes[0], FKnownSize[0]), std::min(sizes[1], FKnownSize[1])});
    FDirtyTo = INT_MAX;
    // A size set after the change was announced: both views show the new ends.
    FEditor[0]->InvalidateGrid();
    FEditor[1]->InvalidateGrid();
  }
  if (FDirtyFrom < FDirtyTo) {
    const int oldMax = std::max(FKnownSize[0], FKnownSize[1]);
    const int lo = FDirtyFrom;
    // hi is clamped to the largest old or new size and never lies below lo.
    const int hi = std::max(lo, std::min(FDirtyTo, std::max({oldMax, sizes[0], sizes[1]})));
    // Only a list whose scan already covered the old documents is patched; otherwise the
    // truncation below applies.
    const bool passDone = FList.ScannedTo() >= oldMax;
    // Small spans are patched when Update succeeds; otherwise everything from lo on is dropped and
    // rescanned by later passes.
    if (!(passDone && int64_t(hi) - lo <= UpdateLimit && FList.Update(Pair(), lo, hi))) FList.TruncateFrom(lo);
  }
  FKnownSize[0] = sizes[0];
  FKnownSize[1] = sizes[1];
  FDirtyFrom = INT_MAX;
  FDirtyTo = 0;
}

void TCompareSession::Work() {
  if (!Check()) return;
  ApplyEdits();
  const TVXHComparePair pair = Pair();
  if (FList.ScannedTo() < pair.MaxSize())
    FList.Scan(pair, int(std::min<int64_t>(int64_t(FList.ScannedTo()) + PassBytes, pair.MaxSize())));
  // The timer stops once nothing is left, and listeners hear of every pass.
  if (!Scanning()) FTimer.stop();
  emit Changed();
}

void TCompareSession::Finish() {
  if (!Check()) return;
  ApplyEdits();
  // Scans the whole rest in one call.
  FList.Scan(Pair(), Pair().MaxSize());
  FTimer.stop();
  emit Changed();
}

// ---------------------------------------------------------------- following each other

TCompareSession::TViewState TCompareSession::StateOf(const TCustomVXHexEditor& Ed) {
  return {Ed.CaretPosition(), Ed.SelLow(), Ed.SelHigh()};
}

int TCompareSession::SideOf(const QObject* Ed) const {
  if (!Ed) return -1;
  if (Ed == FEditor[0].data()) return 0;
  if (Ed == FEditor[1].data()) return 1;
  return -1;
}

int TCompareSession::LeadSide() const { return FLead == 1 ? 1 : 0; }

void TCompareSession::FollowScroll(int From) {
  TVXHexEditorEx* src = FEditor[From];
  TVXHexEditorEx* dst = FEditor[1 - From];
  if (!src || !dst) return;
  // Maps by byte offset with a two-row margin. E.g. src TopRow 10 at 16 bytes a row gives (10 - 2)
  // × 16 = 128, and dst at 32 bytes a row gets row 128 / 32 + 2 = 6.
  const int64_t first = int64_t(std::max(src->TopRow() - 2, 0)) * src->BytesPerRow();
  dst->SetTopRow(int(std::min<int64_t>(first / dst->BytesPerRow() + 2, INT_MAX)));
  // The horizontal position is copied only when both rows have the same width.
  if (src->BytesPerRow() == dst->BytesPerRow()) dst->SetLeftCol(src->LeftCol());
}

void TCompareSession::EditorTopLeftChanged(QObject* Sender) {
  const int side = SideOf(Sender);
  // FSyncing stops dst's own scroll event from scrolling src back.
  if (side < 0 || FSyncing || !Active()) return;
  FSyncing = true;
  FollowScroll(side);
  FSyncing = false;
}

void TCompareSession::EditorSelectionChanged(QObject* Sender) {
  const int side = SideOf(Sender);
  if (side < 0 || FSyncing || !Active()) return;
  TVXHexEditorEx& src = *FEditor[side];
  const TViewState s = StateOf(src);
  // What this session set itself comes back here once; only the user's moves are followed.
  if (s == FExpected[side]) return;
  FExpected[side] = s;
  // The editor the user moved in leads NextDifference and PreviousDifference.
  FLead = side;
  TVXHexEditorEx& dst = *FEditor[1 - side];
  const int size = dst.DataSize();
  FSyncing = true;
  // With an empty dst, or no caret, only the scroll follows.
  if (size > 0 && s.Caret >= 0) {
    // Beyond the shorter document its caret waits on its last byte, not on the append position.
    const TGridCoord cell = dst.PositionToCell(std::min(s.Caret, size - 1), src.CaretInCharField());
    dst.MoveCurrentCell(cell.X, cell.Y, true);
    // The selection is copied when it starts inside dst, with its end clipped to dst's last byte
    // and the anchor clamped into it; e.g. 90..120 with dst size 100 becomes 90..99.
    if (s.SelLow >= 0 && s.SelLow < size) {
      const int high = std::min(s.SelHigh, size - 1);
      dst.SetSelectionRaw(std::clamp(src.SelAnchor(), s.SelLow, high), s.SelLow, high, true);
    } else if (dst.HasSelection()) {
      dst.ResetSelection(true);
    }
  }
  FollowScroll(side);
  FSyncing = false;
  // Recorded so that dst's echo of this move is ignored.
  FExpected[1 - side] = StateOf(dst);
}

// ---------------------------------------------------------------- steps

TCompareStep TCompareSession::PlainStep(const TVXHDiffRange& r, int OffsetA, int OffsetB) const {
  const TVXHComparePair pair = Pair();
  TCompareStep s;
  s.Kind = skDifferent;
  // Positions shift by each side's offset; lengths are clipped to each document's size and never
  // go negative. E.g. range 10..14, offsets 0 and 0, SizeB 12: LengthB = min(15, 12) - 10 = 2.
  s.PositionA = OffsetA + r.Position;
  s.PositionB = OffsetB + r.Position;
  s.LengthA = std::max(0, std::min(OffsetA + r.End(), pair.SizeA) - s.PositionA);
  s.LengthB = std::max(0, std::min(OffsetB + r.End(), pair.SizeB) - s.PositionB);
  // The next positions are not clipped; NextDifference clips them to the sizes.
  s.NextA = OffsetA + r.End();
  s.NextB = OffsetB + r.End();
  return s;
}

TCompareStep TCompareSession::NextDifference(bool Realign) {
  if (!Check()) return {};
  const TVXHComparePair pair = Pair();
  int fromA, fromB;
  // After a realigned step each document goes on behind what it showed, as long as the user
  // has not moved since.
  if (Realign && FLastStep.Found() && StateOf(*FEditor[0]) == FShown[0] && StateOf(*FEditor[1]) == FShown[1]) {
    fromA = std::min(FLastStep.NextA, pair.SizeA);
    fromB = std::min(FLastStep.NextB, pair.SizeB);
  } else {
    const TVXHexEditorEx& ed = *FEditor[LeadSide()];
    // Otherwise both start behind the lead editor's selection, or at its caret; e.g. selection
    // 20..29 gives 30.
    fromA = fromB = ed.HasSelection() ? ed.SelHigh() + 1 : std::max(0, ed.CaretPosition());
  }
  // Same offsets compare the documents as they are; otherwise their rests from the two points.
  const int offA = fromA == fromB ? 0 : fromA;
  const int offB = fromA == fromB ? 0 : fromB;
  TVXHComparePair rest = pair;
  rest.A += offA;
  rest.SizeA -= offA;
  rest.B += offB;
  rest.SizeB -= offB;
  // Equal starts search the whole pair from that offset. Different starts compare the two rests
  // from their beginnings, so r.Position is relative and offA and offB add back.
  const TVXHDiffRange r = rest.Next(fromA == fromB ? fromA : 0);
  if (!r.Found()) return {};
  if (Realign) {
    const int pa = offA + r.Position, pb = offB + r.Position;
    // Searched at the absolute positions of the difference; a found realignment gives length only
    // to the side with the insertion, so only that side's Next moves past it.
    const TVXHRealignment re = VXHFindRealignment(pair, pa, pb);
    if (re.Found) {
      TCompareStep s;
      s.Kind = re.InsertedInB ? skInsertedInB : skInsertedInA;
      s.PositionA = pa;
      s.PositionB = pb;
      (re.InsertedInB ? s.LengthB : s.LengthA) = re.Length;
      s.NextA = pa + s.LengthA;
      s.NextB = pb + s.LengthB;
      return s;
    }
  }
  return PlainStep(r, offA, offB);
}

TCompareStep TCompareSession::PreviousDifference() {
  if (!Check()) return {};
  const TVXHexEditorEx& ed = *FEditor[LeadSide()];
  // Searches back from the selection's start or the caret, and always gives a plain step.
  const int before = ed.HasSelection() ? ed.SelLow() : std::max(0, ed.CaretPosition());
  const TVXHDiffRange r = Pair().Previous(before);
  return r.Found() ? PlainStep(r, 0, 0) : TCompareStep();
}

TCompareStep TCompareSession::StepFor(const TVXHDiffRange& Range) const {
  if (!Active()) return {};
  const int max = Pair().MaxSize();
  // Empty ranges, and ranges outside the longer document, give no step; the end is clipped to that
  // document.
  if (Range.Position < 0 || Range.Position >= max || Range.Length <= 0) return {};
  return PlainStep({Range.Position, std::min(Range.End(), max) - Range.Position}, 0, 0);
}

void TCompareSession::Select(TVXHexEditorEx& Ed, int Position, int Length) {
  const int size = Ed.DataSize();
  if (size == 0) return;
  // The caret on the first byte, so that a long range is seen from its start.
  if (Length > 0 && Position < size) {
    Ed.SetSelectionStart(Position);
    Ed.SetSelectionEnd(std::min(Position + Length, size) - 1);
  } else {
    // No length, or a start at or beyond the end: only the caret moves, clamped into the document.
    Ed.SetSelectionStart(std::clamp(Position, 0, size - 1));
  }
}

void TCompareSession::Show(const TCompareStep& Step) {
  if (!Check() || !Step.Found()) return;
  // FSyncing keeps these selections from being mirrored; the catch clears it before rethrowing, so
  // a failure leaves mirroring on.
  FSyncing = true;
  try {
    Select(*FEditor[0], Step.PositionA, Step.LengthA);
    Select(*FEditor[1], Step.PositionB, Step.LengthB);
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
  // FExpected makes the echo of these selections be ignored, and FShown lets NextDifference
  // continue a realigned step while the user has not moved.
  for (int side = 0; side < 2; ++side) FExpected[side] = FShown[side] = StateOf(*FEditor[side]);
  FLastStep = Step;
  emit Changed();
}
