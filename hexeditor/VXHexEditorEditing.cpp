// Editing operations, change marks and the size-change policy. Every public operation
// asks CanChange and records its undo step before it touches a byte.
#include "hexeditor/VXHexEditor.h"
#include "hexeditor/VXHTranslation.h"
#include "hexeditor/VXHUndoStorage.h"
#include "hexeditor/VXHexEditorStrings.h"
#include "platform/CodePages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The byte made of a's low and b's high half-byte. A half-byte shift of the tail is this,
// byte for byte: right by one half-byte reads (d[i-1], d[i]), left reads (d[i], d[i+1]).
inline uint8_t joinNibbles(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a << 4) | (b >> 4)); }

#if defined(__SSE2__)
// Works byte for byte like the scalar version. Shifting each 16-bit lane by four also moves
// half-bytes across the two bytes of the lane, and the 0xF0 and 0x0F masks drop exactly those
// crossed bits.
inline __m128i joinNibbles(__m128i a, __m128i b) {
  const __m128i high = _mm_and_si128(_mm_slli_epi16(a, 4), _mm_set1_epi8(static_cast<char>(0xF0)));
  const __m128i low = _mm_and_si128(_mm_srli_epi16(b, 4), _mm_set1_epi8(0x0F));
  return _mm_or_si128(high, low);
}
// Unaligned load, so any address works.
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Needs p on a 16-byte boundary; both shift loops reach one with scalar steps first.
inline void storeAligned16(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// d[i] := joinNibbles(old d[i-1], old d[i]) for i in [From, End), in one pass from the front.
// Each block's input is loaded before the block in front of it is stored over it.
void shiftTailRight(uint8_t* d, int64_t From, int64_t End) {
  // From must be at least 1, because the byte before it seeds the carry.
  int64_t i = From;
  // The carry keeps the old value of d[i - 1], which the previous step has already overwritten.
  uint8_t carry = d[i - 1];
#if defined(__SSE2__)
  // Stores that never straddle two cache lines.
  for (; i < End && (reinterpret_cast<uintptr_t>(d + i) & 15) != 0; ++i) {
    const uint8_t b = d[i];
    d[i] = joinNibbles(carry, b);
    carry = b;
  }
  if (End - i >= 16) {
    // d[i - 1] may be written already: the first block takes the old byte from the carry.
    __m128i b = load16(d + i);
    // The lanes of a are the old d[i - 1 .. i + 14]: b moved up by one lane, with the carry placed
    // in lane 0.
    __m128i a = _mm_or_si128(_mm_slli_si128(b, 1), _mm_cvtsi32_si128(carry));
    // The next block's inputs are loaded before this block is stored, because na starts at d[i +
    // 15], which the store overwrites. The loop keeps at least one whole block for after it.
    for (; i + 32 <= End; i += 16) {
      const __m128i na = load16(d + i + 15), nb = load16(d + i + 16);
      storeAligned16(d + i, joinNibbles(a, b));
      a = na;
      b = nb;
    }
    // Read before the final store overwrites it. Example: with 40 bytes left, one loop pass and
    // this block cover 32, and the scalar loop handles the last 8.
    carry = d[i + 15];
    storeAligned16(d + i, joinNibbles(a, b));
    i += 16;
  }
#endif
  // Scalar remainder, and the whole job when SSE2 is absent.
  for (; i < End; ++i) {
    const uint8_t b = d[i];
    d[i] = joinNibbles(carry, b);
    carry = b;
  }
}

// d[j] := joinNibbles(d[j], d[j+1]) for j in [From, End - 1), front to back.
void shiftTailLeft(uint8_t* d, int64_t From, int64_t End) {
  // No carry is needed: walking front to back, d[j + 1] is still unwritten when d[j] is computed.
  int64_t j = From;
#if defined(__SSE2__)
  for (; j + 1 < End && (reinterpret_cast<uintptr_t>(d + j) & 15) != 0; ++j) d[j] = joinNibbles(d[j], d[j + 1]);
  // Each block reads d[j .. j + 16] and writes d[j .. j + 15]. Requiring j + 17 <= End keeps that
  // read inside the range.
  for (; j + 17 <= End; j += 16) storeAligned16(d + j, joinNibbles(load16(d + j), load16(d + j + 1)));
#endif
  // Stops before End - 1, so the last byte is left for the caller to set.
  for (; j + 1 < End; ++j) d[j] = joinNibbles(d[j], d[j + 1]);
}

}  // namespace

// ------------------------------------------------------------------ change marks

bool TCustomVXHexEditor::HasChanged(int Position) const {
  // Insert mode shows no marks, and positions past the stored marks count as unchanged.
  if (InsertMode() || Position < 0) return false;
  return static_cast<size_t>(Position) < FChangeMarks.size() && FChangeMarks[Position];
}

void TCustomVXHexEditor::SetChanged(int Position, bool Value) {
  // Entering any mark while in insert mode discards all existing marks.
  if (InsertMode()) FChangeMarks.clear();
  if (Position < 0) return;
  if (static_cast<size_t>(Position) < FChangeMarks.size()) {
    FChangeMarks[Position] = Value;
  } else if (Value) {
    // The vector only grows to set a mark; clearing a mark beyond its end does nothing.
    FChangeMarks.resize(static_cast<size_t>(Position) + 1, false);
    FChangeMarks[Position] = true;
  }
}

void TCustomVXHexEditor::CutChangeMarks(int Position) {
  // Drops the marks at Position and after. A Position beyond the vector leaves it unchanged.
  if (Position >= 0 && FChangeMarks.size() >= static_cast<size_t>(Position)) FChangeMarks.resize(Position);
}

// ------------------------------------------------------------------ policy and recording

bool TCustomVXHexEditor::CanChange(TVXHUndoKind Kind, int Count, int ReplaceCount) {
  // An empty document accepts only inserting or appending.
  bool r = DataSize() > 0 || Kind == ukInsertBuffer || Kind == ukAppendBuffer;
  // Under the no-size-change policy, kinds that change the length are refused, and a replacement
  // passes only if it keeps the byte count.
  if (r && EffectiveNoSizeChange()) {
    switch (Kind) {
      case ukRemoveData:
      case ukInsertBuffer:
      case ukAppendBuffer:
      case ukInsertNibble:
      case ukDeleteNibble: r = false; break;
      case ukReplaceSelection: r = Count == ReplaceCount; break;
      default: break;
    }
  }
  // A group that was refused otherwise is still allowed when it spans no more than the records
  // already stored.
  if (!r && Kind == ukGroup) r = Count <= FUndoStorage->RecordCount();
  return r;
}

void TCustomVXHexEditor::CheckSizeLimit(int64_t NewSize) const {
  if (NewSize > kMaxDocumentSize) throw EVXHexEditor(VXHStrings::DocumentTooLarge);
}

bool TCustomVXHexEditor::CreateUndo(TVXHUndoKind Kind, int Position, int Count, int ReplaceCount,
                                    const QString& Description) {
  // Returns false and records nothing when the policy refuses the change.
  const bool r = CanChange(Kind, Count, ReplaceCount);
  if (r) {
    // Every change that grows the document comes through here: the limit and the memory are
    // checked before anything is recorded or moved.
    int64_t growth = 0;
    switch (Kind) {
      case ukInsertBuffer:
      case ukAppendBuffer: growth = Count; break;
      // Count is the new length and ReplaceCount the old one, so replacing 4 bytes with 10 grows
      // the document by 6.
      case ukReplaceSelection: growth = int64_t(Count) - ReplaceCount; break;
      case ukInsertNibble: growth = 1; break;
      default: break;
    }
    // The limit check and reservation come before AddUndo, so a throw here leaves both the history
    // and the bytes unchanged.
    if (growth > 0) {
      CheckSizeLimit(DataSize() + growth);
      FDataStorage.Reserve(DataSize() + growth);
    }
    // Inside an open update, no separate record is added, but the document is still marked
    // modified.
    if (FUndoStorage->UpdateCount() == 0) FUndoStorage->AddUndo(Kind, Position, Count, ReplaceCount, Description);
    FModified = true;
  }
  return r;
}

// ------------------------------------------------------------------ internal data operations

void TCustomVXHexEditor::InsertData(const void* Buffer, int Count, int Position) {
  if (Count <= 0) return;
  const int oldSize = DataSize();
  // On an empty document, the stream position is reset and any stale marks are dropped.
  if (oldSize == 0) {
    FDataStorage.SetPosition(0);
    FChangeMarks.clear();
  }
  FDataStorage.Grow(int64_t(oldSize) + Count);
  // Every byte from Position to the end moves, so the whole tail is reported as changed.
  NoteDataChange(Position, INT_MAX);
  // Moves the tail up by Count bytes, leaving a gap at Position for the write below.
  if (Position < oldSize) FDataStorage.MoveData(Position, Position + Count, oldSize - Position);
  WriteBuffer(Buffer, Position, Count);
  UpdateGridSize();
}

void TCustomVXHexEditor::AppendData(const void* Buffer, int Count) { InsertData(Buffer, Count, DataSize()); }

void TCustomVXHexEditor::DeleteData(int Start, int End, int ACol, int ARow) {
  const int size = DataSize();
  // Clamps both ends into the document. Example: size 10 with Start -3 and End 20 gives 0 and 10.
  Start = std::clamp(Start, 0, size);
  End = std::clamp(End, Start, size);
  // Taken before the deletion moves the current cell.
  const bool wasInChar = IsCharFieldColumn(Col());
  // Only needed when bytes remain after End; otherwise truncating is enough.
  if (End <= size - 1) FDataStorage.MoveData(End, Start, size - End);
  FDataStorage.SetSize(size - (End - Start));
  if (End > Start) NoteDataChange(Start, INT_MAX);

  // A negative ACol means the caret position is treated as 0.
  const int p = ACol < 0 ? 0 : CellToPosition(ACol, ARow);
  if (DataSize() == 0) {
    // The caret's column on an empty document depends on whether it was in the character field.
    MoveCurrentCell(wasInChar ? HexColumnCount() + 3 : 2, 2, true);
  } else if (p >= DataSize()) {
    // Insert mode lets the caret rest one past the last byte; overwrite mode keeps it on the last
    // byte.
    const TGridCoord c = PositionToCell(InsertMode() ? DataSize() : DataSize() - 1, wasInChar);
    MoveCurrentCell(c.X, c.Y, true);
  } else if (ACol >= 0) {
    MoveCurrentCell(ACol, ARow, true);
  }
  UpdateGridSize();
  ResetSelection(false);
  InvalidateGrid();
}

// Half-byte shifts work on the tail in place, eight bytes at a time.
bool TCustomVXHexEditor::ShiftNibblesRight(int Position, bool HighNibble) {
  const int size = DataSize();
  if (size == 0 || Position < 0 || Position >= size) return false;
  // Grows before anything is moved or the wait cursor is pushed, so a failure leaves the bytes
  // unchanged.
  FDataStorage.Grow(int64_t(size) + 1);  // may raise before anything moved
  PushWaitCursor();
  NoteDataChange(Position, INT_MAX);
  // The pointer is taken after Grow, which may move the memory.
  uint8_t* d = FDataStorage.Memory();
  const uint8_t first = d[Position], last = d[size - 1];
  if (Position + 1 < size) shiftTailRight(d, Position + 1, size);
  // Example: with AB CD and Position 0, the tail shift gives BC, a high-half insert sets d[0] to
  // 0A, and a low-half insert sets it to A0. Either way the result ends with D0.
  d[Position] = HighNibble ? static_cast<uint8_t>(first >> 4) : static_cast<uint8_t>(first & 0xF0);
  // The byte appended by Grow takes the old last byte's low half-byte as its high half.
  d[size] = static_cast<uint8_t>(last << 4);
  PopCursor();
  return true;
}

bool TCustomVXHexEditor::ShiftNibblesLeft(int Position, bool HighNibble) {
  const int size = DataSize();
  if (size == 0 || Position < 0 || Position >= size) return false;
  PushWaitCursor();
  NoteDataChange(Position, INT_MAX);
  uint8_t* d = FDataStorage.Memory();
  const uint8_t first = d[Position];
  // The length stays the same: the last byte gets a zero low half-byte instead of shrinking the
  // document.
  shiftTailLeft(d, Position, size);
  // Deleting the low half-byte keeps the first byte's high half. Example: AB CD gives AC D0, while
  // deleting the high half gives BC D0.
  if (!HighNibble) d[Position] = static_cast<uint8_t>((d[Position] & 0x0F) | (first & 0xF0));
  // When Position is the last byte, the low half-byte is dropped and the high half kept.
  if (Position == size - 1 && !HighNibble) d[size - 1] = first & 0xF0;
  else d[size - 1] = static_cast<uint8_t>(d[size - 1] << 4);
  PopCursor();
  return true;
}

// ------------------------------------------------------------------ public editing operations

void TCustomVXHexEditor::InvalidatePosition(int Position) {
  // A byte covers two hex columns and one character cell, so all three are repainted.
  const TGridCoord hex = PositionToCell(Position, false);
  InvalidateCell(hex.X, hex.Y);
  InvalidateCell(hex.X + 1, hex.Y);
  const TGridCoord ch = PositionToCell(Position, true);
  InvalidateCell(ch.X, ch.Y);
}

// Every byte from Position on may have changed (a half-byte shift): its rows to the last.
void TCustomVXHexEditor::InvalidateFrom(int Position) {
  InvalidateRect({0, PositionToRow(Position), ColCount() - 1, RowCount() - 1});
}

void TCustomVXHexEditor::ChangeByte(int Position, uint8_t Old, uint8_t New, const QString& Description) {
  // Equal values, or a refused change, leave both the history and the bytes untouched.
  if (Old == New || !CreateUndo(ukChangeBytes, Position, 1, 0, Description)) return;
  SetByte(Position, New);
  if (!InsertMode()) SetChanged(Position, true);
  InvalidatePosition(Position);
  Changed();
}

void TCustomVXHexEditor::ChangeWord(int Position, uint16_t Old, uint16_t New, const QString& Description) {
  if (Old == New || !CreateUndo(ukChangeBytes, Position, 2, 0, Description)) return;
  // Stored low byte first: New 0x1234 becomes 34 12.
  const uint8_t bytes[2] = {static_cast<uint8_t>(New), static_cast<uint8_t>(New >> 8)};
  WriteBuffer(bytes, Position, 2);
  if (!InsertMode()) {
    // Each byte's mark follows whether that byte differs, so an unchanged byte has its mark
    // cleared.
    SetChanged(Position, (Old & 0xFF) != (New & 0xFF));
    SetChanged(Position + 1, (Old >> 8) != (New >> 8));
  }
  InvalidatePosition(Position);
  InvalidatePosition(Position + 1);
  Changed();
}

void TCustomVXHexEditor::InsertBuffer(const void* Buffer, int Size, int Position, const QString& Description,
                                      bool MoveCursor) {
  // Position may equal DataSize, which appends.
  if (Size <= 0 || Position < 0 || Position > DataSize()) return;
  if (!CreateUndo(ukInsertBuffer, Position, Size, 0, Description)) return;
  InsertData(Buffer, Size, Position);
  // Marks after the insertion point no longer match their bytes, so they are dropped.
  CutChangeMarks(Position);
  // A disabled editor keeps its caret and selection, and is not repainted here.
  if (isEnabled()) {
    SetSelectionRaw(Position, Position, Position + Size - 1, false);
    if (MoveCursor) {
      MoveCaretTo(Position + Size - 1, CaretInCharField());
      SetSelectionRaw(Position, Position, Position + Size - 1, false);
    }
    InvalidateGrid();
  }
  Changed();
}

void TCustomVXHexEditor::AppendBuffer(const void* Buffer, int Size, const QString& Description, bool MoveCursor) {
  if (!Buffer || Size <= 0) return;
  const int oldSize = DataSize();
  if (!CreateUndo(ukAppendBuffer, oldSize, Size, 0, Description)) return;
  CutChangeMarks(oldSize);
  // Read before the append can move the current cell.
  const bool inChar = IsCharFieldColumn(Col());
  AppendData(Buffer, Size);
  if (MoveCursor) MoveCaretTo(oldSize, inChar);
  SetSelectionRaw(oldSize, oldSize, oldSize + Size - 1, false);
  InvalidateGrid();
  Changed();
}

void TCustomVXHexEditor::ReplaceSelection(const void* Buffer, int Size, const QString& Description,
                                          bool MoveCursor) {
  const bool inChar = CaretInCharField();
  if (!HasSelection()) {
    // With no selection, this is a plain insert at the caret.
    InsertBuffer(Buffer, Size, SelectionStart(), Description, MoveCursor);
    return;
  }
  // Example: for a 10-byte selection at 20 and a 4-byte buffer, the selection becomes 20..23. A
  // longer buffer is cut to the selection's length, and an empty one does nothing.
  if (EffectiveNoSizeChange()) {
    if (Size > SelectionCount()) {
      Size = SelectionCount();
    } else if (Size < SelectionCount()) {
      if (Size <= 0) return;
      const int low = std::min(SelectionStart(), SelectionEnd());
      SetSelectionStart(low);
      SetSelectionEnd(low + Size - 1);
    }
  }
  if (Size < 0) return;
  const int first = FSelLow;
  const int count = SelectionCount();
  if (!CreateUndo(ukReplaceSelection, first, Size, count, Description)) return;
  CutChangeMarks(first);
  const TGridCoord cell = PositionToCell(first, inChar);
  // Deletes the old bytes and then inserts the new ones at the same start, so the lengths may
  // differ.
  DeleteData(first, first + count, cell.X, cell.Y);
  InsertData(Buffer, Size, first);
  CutChangeMarks(std::max(0, first));
  if (MoveCursor && Size > 0) {
    MoveCaretTo(first + Size - 1, inChar);
    SetSelectionRaw(first + Size - 1, first, first + Size - 1, false);
  }
  InvalidateGrid();
  Changed();
}

// Returns the number of bytes written, or -1 when the arguments or the policy reject the call.
int TCustomVXHexEditor::OverwriteBuffer(const void* Buffer, int Position, int OldCount, int NewCount,
                                        const QString& Description, bool MoveCursor) {
  const bool inChar = CaretInCharField();
  if (Position < 0 || Position > DataSize() || OldCount < 0 || NewCount < 0) return -1;
  // Example: size 100, Position 95 and both counts 10 become 5 and 5, so the call stays a pure
  // overwrite.
  if (OldCount > DataSize() - Position) {
    if (OldCount == NewCount) NewCount = DataSize() - Position;
    OldCount = DataSize() - Position;
  }
  if (EffectiveNoSizeChange()) OldCount = NewCount = std::min(OldCount, NewCount);
  if (!CreateUndo(ukReplaceSelection, Position, NewCount, OldCount, Description)) return -1;
  // With the caret left in place, the undo storage keeps the replaced range as the last selection.
  if (!MoveCursor) FUndoStorage->SetLastSelection(Position, OldCount);
  // Equal counts overwrite in place without moving the tail.
  if (OldCount == NewCount) {
    WriteBuffer(Buffer, Position, OldCount);
  } else {
    if (OldCount > 0) DeleteData(Position, Position + OldCount, Col(), Row());
    if (NewCount > 0) InsertData(Buffer, NewCount, Position);
  }
  CutChangeMarks(std::max(0, Position));
  if (MoveCursor) MoveCaretTo(Position, inChar);
  InvalidateGrid();
  Changed();
  return NewCount;
}

void TCustomVXHexEditor::DeleteSelection(const QString& Description) {
  int start, end;
  TGridCoord cell;
  if (HasSelection()) {
    start = FSelLow;
    end = FSelHigh + 1;
    cell = PositionToCell(start, CaretInCharField());
  } else {
    // Without a selection, the single byte under the caret cell is deleted.
    start = CellToPosition(Col(), Row());
    end = start + 1;
    cell = {Col(), Row()};
  }
  CutChangeMarks(start);
  // A caret cell past the data, as in insert mode at the end, deletes nothing.
  if (!HasSelection() && start >= DataSize()) return;
  if (!CreateUndo(ukRemoveData, start, end - start, 0, Description)) return;
  DeleteData(start, end, cell.X, cell.Y);
  Changed();
}

void TCustomVXHexEditor::DeleteAtCaret(bool Backspace, const QString& Description) {
  const int u = FBytesPerUnit;
  // Rounds down to a unit boundary: with u 4, caret 10 gives p 8.
  int p = (CaretPosition() / u) * u;
  int n = u;
  const int p0 = p;
  if (Backspace) {
    if (InsertMode() && !HasSelection()) {
      p = CellToPosition(Col(), Row());
      // At the end of a document whose size is not a whole number of units, only the trailing odd
      // byte is removed. Example: size 10, u 4 removes byte 9.
      if (p == DataSize() && DataSize() % u != 0) n = 1;
      else p = (p / u) * u;
    }
    if (p <= 0) return;
    if (!CreateUndo(ukRemoveData, p - n, n, 0, Description)) return;
    DeleteData(p - n, p, Col(), Row());
    // When p was taken from the caret itself, the caret moves back to the new position p - n.
    if (p == p0) Seek(p - n, 0);
    else if (Col() + 1 < ColCount()) MoveCurrentCell(Col() + 1, Row(), true);
    Changed();
  } else {
    if (p >= DataSize()) return;
    while (p + n > DataSize()) --n;
    if (!CreateUndo(ukRemoveData, p, n, 0, Description)) return;
    DeleteData(p, p + n, Col(), Row());
    Changed();
  }
}

bool TCustomVXHexEditor::InsertNibble(int Position, bool HighNibble, const QString& Description) {
  // An empty document receives a single zero byte instead of a shift.
  if (DataSize() == 0) {
    ResetSelection(false);
    const uint8_t zero = 0;
    AppendBuffer(&zero, 1, QString(), true);
    return true;
  }
  if (Position < 0 || Position >= DataSize()) return false;
  // The kind itself accounts for the one byte of growth, so Count is 0.
  if (!CreateUndo(ukInsertNibble, Position, 0, 0, Description)) return false;
  ResetSelection(false);
  const bool done = ShiftNibblesRight(Position, HighNibble);
  if (done) CutChangeMarks(Position);
  UpdateGridSize();
  if (done) InvalidateFrom(Position);
  Changed();
  return done;
}

bool TCustomVXHexEditor::DeleteNibble(int Position, bool HighNibble, const QString& Description) {
  // Unlike InsertNibble, an empty document makes this return false.
  if (Position < 0 || Position >= DataSize() || !CreateUndo(ukDeleteNibble, Position, 0, 0, Description))
    return false;
  ResetSelection(false);
  const bool done = ShiftNibblesLeft(Position, HighNibble);
  if (done) CutChangeMarks(Position);
  UpdateGridSize();
  if (done) InvalidateFrom(Position);
  Changed();
  return done;
}

void TCustomVXHexEditor::GroupUndo(int Count, const QString& Description) {
  // The result is ignored; CanChange decides whether the group is recorded.
  CreateUndo(ukGroup, 0, Count, 0, Description);
}

void TCustomVXHexEditor::SetAsText(const QString& Text) {
  // Selecting everything makes the replacement cover the whole document.
  if (DataSize() > 0) {
    SetSelectionStart(0);
    SetSelectionEnd(DataSize() - 1);
  }
  QByteArray bytes = StringToAnsiBytes(Text);
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  // Translated in place before the bytes are handed over.
  TranslateToForeign(FTranslation, b, b, static_cast<int>(bytes.size()));
  ReplaceSelection(bytes.constData(), static_cast<int>(bytes.size()), QString(), true);
}

int TCustomVXHexEditor::Seek(int Offset, int Origin) {
  int64_t target;
  switch (Origin) {
    // Origin 0 is absolute and 1 is relative to the caret. For origin 2, offset 0 is the last
    // byte.
    case 0: target = Offset; break;
    case 1: target = int64_t(CaretPosition()) + Offset; break;
    case 2: target = int64_t(DataSize()) + Offset - 1; break;
    default: target = CaretPosition(); break;
  }
  if (DataSize() == 0) return -1;
  // Clamped into the data. Example: size 10, origin 2, offset 5 gives target 14, which becomes 9.
  const int t = static_cast<int>(std::clamp<int64_t>(target, 0, DataSize() - 1));
  SetSelectionStart(t);
  return t;
}

// ------------------------------------------------------------------ undo forwarding

void TCustomVXHexEditor::Undo() { FUndoStorage->Undo(); }
void TCustomVXHexEditor::Redo() { FUndoStorage->Redo(); }
bool TCustomVXHexEditor::CanUndo() const { return FUndoStorage->CanUndo(); }
bool TCustomVXHexEditor::CanRedo() const { return FUndoStorage->CanRedo(); }
QString TCustomVXHexEditor::UndoDescription() const { return FUndoStorage->UndoDescription(); }

void TCustomVXHexEditor::RestoreDisplayState(TVXHTranslationKind Translation, bool Unicode, bool BigEndian,
                                             int BytesPerUnit) {
  // An unknown translation falls back to tkAsIs.
  FTranslation = Translation <= tkCustom ? Translation : tkAsIs;
  FUnicodeChars = Unicode;
  FUnicodeBigEndian = BigEndian;
  // Values other than 1, 2, 4 or 8 keep the current unit size.
  if (BytesPerUnit == 1 || BytesPerUnit == 2 || BytesPerUnit == 4 || BytesPerUnit == 8) FBytesPerUnit = BytesPerUnit;
  // A ruler unit of -1 follows the bytes per unit.
  FEffectiveRulerUnit = FRulerBytesPerUnit == -1 ? FBytesPerUnit : FRulerBytesPerUnit;
  if (FOffsetFormat.Flags.Contains(offRulerUnit)) FOffsetFormat.UnitSize = static_cast<uint8_t>(FEffectiveRulerUnit);
  UpdateGridSize();
  BuildRulerText();
  InvalidateGrid();
}
