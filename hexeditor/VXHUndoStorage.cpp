/*
 * Keeps the hex editor's undo history as a byte stream of appended records, and reverts or
 * reapplies them through the editor. Each record holds a packed header, the bytes the change
 * overwrites or removes, an optional description with its length, an optional selection, and
 * finally its own size again, so the newest record is found by reading back from the end. Old
 * records are trimmed from the front by moving FStart forward, and Compact reclaims that space
 * later; FSteps groups records into undo steps, and FGroups remembers which steps a group record
 * joined so they can be split apart again. AddUndo is called before the editor makes the change it
 * records. Undo captures a one-level redo from the document as it stands, reverts, and drops the
 * record but keeps its bytes so Redo can append them again.
 */
#include "hexeditor/VXHUndoStorage.h"
#include "hexeditor/VXHexEditor.h"
#include "platform/CodePages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Little-endian 32-bit read, byte by byte, so it needs no alignment: bytes 01 00 00 80 give
// 0x80000001, which reads as a negative int32.
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Inverse of get32: writes v's bits low byte first.
void put32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

// Fields sit packed at fixed offsets: RecordSize, Flags, CaretPos, Position, Count and
// ReplaceCount as int32 at 0 to 23, the one-byte Translation at 24, so BytesPerUnit starts
// unaligned at 25.
TVXHUndoHeader readHeader(const uint8_t* p) {
  TVXHUndoHeader h;
  h.RecordSize = get32(p);
  h.Flags = static_cast<uint32_t>(get32(p + 4));
  h.CaretPos = get32(p + 8);
  h.Position = get32(p + 12);
  h.Count = get32(p + 16);
  h.ReplaceCount = get32(p + 20);
  h.Translation = p[24];
  h.BytesPerUnit = get32(p + 25);
  return h;
}

// Mirror of readHeader; both must keep the same offsets, since SetLastSelection also patches size
// at 0, flags at 4 and caret at 8 directly.
void writeHeader(uint8_t* p, const TVXHUndoHeader& h) {
  put32(p, h.RecordSize);
  put32(p + 4, static_cast<int32_t>(h.Flags));
  put32(p + 8, h.CaretPos);
  put32(p + 12, h.Position);
  put32(p + 16, h.Count);
  put32(p + 20, h.ReplaceCount);
  p[24] = h.Translation;
  put32(p + 25, h.BytesPerUnit);
}

// Default undo texts indexed by kind, which is the number of the kind's flag bit;
// UndoDescriptionOf falls back to the first for kinds past ukAllSaved.
const QString kDescriptions[11] = {
    QStringLiteral("Ändere Byte(s)"),    QStringLiteral("Entferne Daten"),    QStringLiteral("Buffer einfügen"),
    QStringLiteral("Ersetze Auswahl"),   QStringLiteral("Buffer anfügen"),    QStringLiteral("Halbbyte einfügen"),
    QStringLiteral("Halbbyte löschen"),  QStringLiteral("Konvertieren"),      QStringLiteral("Cursor movement"),
    QStringLiteral("Mehrere Änderungen"), QStringLiteral("Alle Daten gespeichert")};

// Smallest byte count treated as holding a readable record; a live stream or trailing record size
// below it makes the readers give up or reset the history.
constexpr int kMinRecord = 30;

}  // namespace

// The kind is the lowest of flag bits 0 to 10 that is set, e.g. Flags 0x28 gives 3; 11 means no
// kind bit, which callers treat as an unreadable record.
int UndoKindOf(uint32_t Flags) {
  for (int k = 0; k <= 10; ++k)
    if (Flags & (1u << k)) return k;
  return 11;
}

const QString& UndoDescriptionOf(TVXHUndoKind Kind) { return kDescriptions[Kind <= ukAllSaved ? Kind : 0]; }

// What Undo captured of the document just before reverting, so Redo can put it back: a header with
// freshly built flags, the bytes to write, the ten bookmarks and the selection.
struct TVXHUndoStorage::TRedoStep {
  TVXHUndoHeader H;
  int Kind = 0;
  QByteArray Data;
  TVXHBookmarkEntry Bookmarks[10];
  int SelLow = -1, SelHigh = -1, SelAnchor = -1;
};

TVXHUndoStorage::TVXHUndoStorage(TCustomVXHexEditor& editor) : FEditor(editor) {}

TVXHUndoStorage::~TVXHUndoStorage() { Reset(true); }

// newSize counts live bytes after the trimmed prefix, so the underlying block is set to FStart +
// newSize. A size too small for one record forgets the record count, and SyncSteps then rebuilds
// the step list to match.
void TVXHUndoStorage::SetSize(int64_t newSize) {
  if (newSize <= 0) Clear();
  else TMemoryStream::SetSize(FStart + newSize);
  if (newSize < kMinRecord) FRecordCount = 0;
  SyncSteps();
}

// Also resets FStart, so the next record is written at the block's start.
void TVXHUndoStorage::Clear() {
  TMemoryStream::Clear();
  FStart = 0;
  FRecordCount = 0;
  SyncSteps();
}

// ------------------------------------------------------------------ steps

void TVXHUndoStorage::SyncSteps() {
  if (FStepRecords == FRecordCount) return;
  // Records came or went past the step bookkeeping (a size set from outside): each one is a
  // step of its own from here on.
  FSteps.assign(static_cast<size_t>(std::max(FRecordCount, 0)), 1);
  // Group membership can't be recovered once steps are rebuilt, so it is dropped too.
  FGroups.clear();
  FStepRecords = std::max(FRecordCount, 0);
  // Never more trimmable steps than there are steps.
  if (FTrimmableSteps > StepCount()) FTrimmableSteps = StepCount();
}

// The newest record has just been appended: it is a step of its own, or a group's record that
// joins the steps its undo reverts (as many as there are, up to GroupCount).
void TVXHUndoStorage::AddStep(bool Group, int GroupCount) {
  int32_t records = 1;
  // Example: steps [1, 1, 2] and a group with GroupCount 2 take the last two, so the steps become
  // [1, 4] and FGroups keeps [1, 2] under the group record's serial. A GroupCount beyond the step
  // count is clamped.
  const int joined = Group ? std::clamp(GroupCount, 0, StepCount()) : 0;
  if (joined > 0) {
    const auto from = FSteps.end() - joined;
    std::vector<int32_t> members(from, FSteps.end());
    FSteps.erase(from, FSteps.end());
    for (int32_t m : members) records += m;
    // Serials number records from FFirstSerial, the oldest live one, so FFirstSerial +
    // FRecordCount - 1 is the record just appended.
    FGroups[FFirstSerial + FRecordCount - 1] = std::move(members);
    if (FTrimmableSteps > StepCount()) FTrimmableSteps = StepCount();
  }
  FSteps.push_back(records);
  ++FStepRecords;
}

// The first or last step, a group's, falls apart into the steps it joins and its own record.
void TVXHUndoStorage::SplitGroupStep(bool Front) {
  const int32_t records = Front ? FSteps.front() : FSteps.back();
  // The group record is the last of its step: for the front step its serial is FFirstSerial +
  // records - 1, for the back step it is the newest record's serial.
  const int64_t serial = Front ? FFirstSerial + records - 1 : FFirstSerial + FStepRecords - 1;
  std::vector<int32_t> members;
  if (const auto g = FGroups.find(serial); g != FGroups.end()) {
    members = std::move(g->second);
    FGroups.erase(g);
  }
  int32_t sum = 0;
  for (int32_t m : members) sum += m;
  // Missing or inconsistent membership splits the rest into single-record steps, so the record
  // total still adds up.
  if (sum != records - 1) members.assign(static_cast<size_t>(records - 1), 1);
  if (Front) {
    // The group's own record stays a step of its own after its members, where it was written.
    FSteps.front() = 1;
    FSteps.insert(FSteps.begin(), members.begin(), members.end());
    // The pieces of a trimmable front step stay trimmable, so the count grows by the number of new
    // steps.
    if (FTrimmableSteps > 0) FTrimmableSteps += static_cast<int>(members.size());
  } else {
    FSteps.back() = 1;
    FSteps.insert(FSteps.end() - 1, members.begin(), members.end());
  }
}

// Makes every step present now eligible for trimming in AddUndo; each trimmed step lowers the
// count and trimming stops at zero, while AddStep never raises it, so steps added later are not
// counted.
void TVXHUndoStorage::HoldNewSteps() {
  SyncSteps();
  FTrimmableSteps = StepCount();
}

// Byte size of each step, oldest first, walking records by the size in their first four bytes. A
// size that is too small or overruns the stream, or bytes left over, give an empty list instead of
// partial sizes. Without trusted bookkeeping each record counts as one step.
std::vector<int64_t> TVXHUndoStorage::StepSizes() const {
  std::vector<int64_t> sizes;
  const bool tracked = FStepRecords == FRecordCount;
  const uint8_t* d = Data();
  const int64_t total = Size();
  int64_t off = 0, current = 0;
  size_t step = 0;
  int left = tracked && !FSteps.empty() ? FSteps.front() : 1;
  for (int r = 0; r < FRecordCount; ++r) {
    if (total - off < 4) return {};
    const int32_t size = get32(d + off);
    if (size <= kUndoHeaderSize || size > total - off) return {};
    off += size;
    current += size;
    if (--left == 0) {
      sizes.push_back(current);
      current = 0;
      ++step;
      left = tracked && step < FSteps.size() ? FSteps[step] : 1;
    }
  }
  if (off != total || current != 0) return {};
  return sizes;
}

void TVXHUndoStorage::RemoveFirstStep() {
  SyncSteps();
  if (FSteps.empty()) return;
  const int records = FSteps.front();
  FSteps.pop_front();
  FStepRecords -= records;
  // Uses FFirstSerial before DropFirstRecordBytes advances it, so the bound covers exactly the
  // serials of the dropped step's records.
  FGroups.erase(FGroups.begin(), FGroups.lower_bound(FFirstSerial + records));
  if (FTrimmableSteps > 0) --FTrimmableSteps;
  // Stops early if a bad record size made DropFirstRecordBytes clear the whole history.
  for (int i = 0; i < records && FRecordCount > 0; ++i) DropFirstRecordBytes();
}

void TVXHUndoStorage::Compact() {
  const int64_t live = Size();
  // Compacts only once the dead prefix is at least 4096 bytes and no smaller than the live part,
  // so each copy is paid for by bytes already dropped: FStart 5000 with 3000 live compacts, with
  // 6000 live it waits.
  if (FStart < 4096 || FStart < live) return;
  std::memmove(Memory(), Memory() + FStart, static_cast<size_t>(live));
  FStart = 0;
  TMemoryStream::SetSize(live);
}

// SetSize(0) clears the stream and, through SyncSteps, the steps; DropRedo also forgets what Redo
// could reapply.
void TVXHUndoStorage::Reset(bool DropRedo) {
  SetSize(0);
  FRecordCount = 0;
  FUpdateCount = 0;
  FUndoDescription.clear();
  if (DropRedo) ResetRedo();
}

void TVXHUndoStorage::ResetRedo() {
  FRedo.reset();
  FLastUndone.clear();
  FLastUndoneDescription.clear();
}

void TVXHUndoStorage::AddUndo(TVXHUndoKind Kind, int Position, int Count, int ReplaceCount,
                              const QString& Description) {
  // While FUpdateCount is raised nothing is recorded, and the pending redo survives.
  if (FUpdateCount >= 1) return;
  TCustomVXHexEditor& ed = FEditor;
  // A new change leaves the undone record unreachable, so redo is dropped first.
  ResetRedo();
  FUndoDescription = Description.isEmpty() ? UndoDescriptionOf(Kind) : Description;
  SyncSteps();
  while (ed.MaxUndo() > 0 && FRecordCount > 0 && Size() > ed.MaxUndo() && FTrimmableSteps != 0) RemoveFirstStep();

  const QByteArray description = Description.isEmpty() ? QByteArray() : StringToAnsiBytes(Description);
  QByteArray group;
  // A save point copies the whole document, so its Count comes from the editor, not the caller.
  if (Kind == ukAllSaved) Count = ed.DataSize();
  // n is the record's data bytes: the old bytes for byte changes, removals and conversions, the
  // replaced length for replacements, a length byte plus the name for groups, and one byte
  // otherwise.
  int n = 1;
  switch (Kind) {
    case ukChangeBytes:
    case ukRemoveData:
    case ukConvert: n = Count; break;
    case ukReplaceSelection: n = ReplaceCount; break;
    case ukGroup:
      // Group data is one byte holding the name's length, then the name.
      group = StringToAnsiBytes(Description.left(255));
      n = static_cast<int>(group.size()) + 1;
      break;
    case ukAllSaved: n = Count; break;
    default: n = 1; break;
  }
  if (n < 0) n = 0;
  const bool hasSelection = Kind == ukCursorMove || ed.HasSelection();
  // Example: 3 changed bytes with a 5-byte description and a selection take the header plus 3 + (5
  // + 4) + 12 + 4 bytes, the last 4 repeating the size.
  const int64_t total = kUndoHeaderSize + int64_t(n) + (description.isEmpty() ? 0 : description.size() + 4) +
                        (hasSelection ? 12 : 0) + 4;
  // RecordSize is an int32, so a larger record can't be described; it fails before the history
  // changes.
  if (total > INT32_MAX) throw EOutOfMemory(QStringLiteral("Zu wenig Arbeitsspeicher"));
  QByteArray record(static_cast<qsizetype>(total), '\0');
  auto* rec = reinterpret_cast<uint8_t*>(record.data());

  TVXHUndoHeader h;
  h.RecordSize = static_cast<int32_t>(total);
  h.Flags = 1u << Kind;
  // The flags keep the editor state at recording time, which RestoreUndoState puts back on undo.
  if (ed.FModified) h.Flags |= ufModified;
  // Char field and low digit exclude each other: the low digit only counts in the hex field.
  if (ed.IsCharFieldColumn(ed.Col())) h.Flags |= ufCaretInCharField;
  else if (ed.CaretOnSecondNibble()) h.Flags |= ufCaretOnLowDigit;
  if (hasSelection) h.Flags |= ufHasSelection;
  if (ed.FInsertMode) h.Flags |= ufInsertMode;
  if (ed.FUnicodeChars) h.Flags |= ufUnicodeChars;
  if (ed.FUnicodeBigEndian) h.Flags |= ufUnicodeBigEndian;
  if (!description.isEmpty()) h.Flags |= ufHasDescription;
  h.CaretPos = ed.CellToPosition(ed.Col(), ed.Row());
  h.Position = Position;
  h.Count = Count;
  h.ReplaceCount = ReplaceCount;
  h.Translation = ed.FTranslation;
  h.BytesPerUnit = ed.FBytesPerUnit;

  uint8_t* data = rec + kUndoHeaderSize;
  int selLow = ed.FSelLow, selHigh = ed.FSelHigh, selAnchor = ed.FSelAnchor;
  // Read everything the record keeps before anything else changes, so a bad range
  // raises with the history untouched.
  switch (Kind) {
    case ukChangeBytes:
      ed.ReadBuffer(data, Position, Count);
      // The change marks of up to two bytes are kept so undo can restore whether they showed as
      // changed.
      if (ed.HasChanged(Position)) h.Flags |= ufFirstChanged;
      if (Count == 2 && ed.HasChanged(Position + 1)) h.Flags |= ufSecondChanged;
      break;
    case ukRemoveData:
    case ukConvert: ed.ReadBuffer(data, Position, Count); break;
    case ukReplaceSelection: ed.ReadBuffer(data, Position, ReplaceCount); break;
    case ukInsertNibble:
    case ukDeleteNibble:
      ed.ReadBuffer(data, Position, 1);
      if (ed.HasChanged(Position)) h.Flags |= ufFirstChanged;
      break;
    case ukCursorMove:
      // A cursor move stores the selected range: Position 10, Count 4 records selection 10 to 13
      // anchored at 10, and the caret at 10.
      h.CaretPos = Position;
      selLow = selAnchor = Position;
      selHigh = Position + Count - 1;
      break;
    case ukGroup:
      data[0] = static_cast<uint8_t>(group.size());
      std::memcpy(data + 1, group.constData(), static_cast<size_t>(group.size()));
      if (ed.HasChanged(Position)) h.Flags |= ufFirstChanged;
      break;
    case ukAllSaved: ed.ReadBuffer(data, 0, Count); break;
    default: break;
  }
  // The header is written after the reads so the changed-mark flags they set are included.
  writeHeader(rec, h);
  uint8_t* tail = data + n;
  // The description's length follows it, so ReadLastHeader can find it counting back from the
  // record's end.
  if (!description.isEmpty()) {
    std::memcpy(tail, description.constData(), static_cast<size_t>(description.size()));
    tail += description.size();
    put32(tail, static_cast<int32_t>(description.size()));
    tail += 4;
  }
  // Selection is kept as low, high, anchor just before the trailing size; RestoreUndoState reads
  // it at RecordSize - 16.
  if (hasSelection) {
    put32(tail, selLow);
    put32(tail + 4, selHigh);
    put32(tail + 8, selAnchor);
    tail += 12;
  }
  // This trailing copy of the size lets readers step from the stream's end to the newest record's
  // start.
  put32(tail, h.RecordSize);

  TMemoryStream::Seek(0, soEnd);
  WriteBuffer(rec, total);
  ++FRecordCount;
  // For a group, Count is how many preceding steps its undo reverts.
  AddStep(Kind == ukGroup, Count);

  // Bookmarks follow the bytes they mark; the change is still to come, so they must fit the
  // size it will leave. For a replacement the bytes after the old range move by the change
  // in length.
  const int size = ed.DataSize();
  switch (Kind) {
    case ukRemoveData: ed.AdjustBookmarks(Position + Count, -Count, size - Count); break;
    case ukInsertBuffer: ed.AdjustBookmarks(Position, Count, size + Count); break;
    case ukReplaceSelection:
      // Bracketed: at the size limit, size + Count alone overflows.
      ed.AdjustBookmarks(Position + ReplaceCount, Count - ReplaceCount, size + (Count - ReplaceCount));
      break;
    default: break;
  }
}

void TVXHUndoStorage::RemoveFirstRecord() {
  SyncSteps();
  // A step of several records loses its first one: the rest fall apart into steps of their own.
  while (!FSteps.empty() && FSteps.front() > 1) SplitGroupStep(true);
  if (!FSteps.empty()) {
    FSteps.pop_front();
    --FStepRecords;
    if (FTrimmableSteps > 0) --FTrimmableSteps;
  }
  DropFirstRecordBytes();
}

// Advances FStart past the oldest record and moves FFirstSerial on. A first size that is too small
// or overruns the live bytes means the stream can't be walked, so every record is counted as
// trimmed and dropped. Returns whether a single record was dropped.
bool TVXHUndoStorage::DropFirstRecordBytes() {
  const int64_t size = Size();
  const int32_t first = size > 3 ? get32(Data()) : 0;
  if (size > 3 && first > kUndoHeaderSize && first <= size) {
    FStart += first;
    --FRecordCount;
    ++FTrimmed;
    ++FFirstSerial;
    // An emptied stream is cleared so FStart returns to zero instead of growing.
    if (Size() == 0) {
      SetSize(0);
    } else {
      Compact();
    }
    return true;
  }
  FTrimmed += FRecordCount;
  SetSize(0);
  FRecordCount = 0;
  SyncSteps();
  return false;
}

// Reads the newest record through the trailing size and returns its kind, or 11 when none is
// readable. FirstData is the first data byte: the old byte for nibble edits, the name length for
// groups.
int TVXHUndoStorage::ReadLastHeader(TVXHUndoHeader& H, uint8_t& FirstData, QString& Description) const {
  const int64_t size = Size();
  Description.clear();
  if (size < kMinRecord) return 11;
  const int32_t recSize = get32(Data() + size - 4);
  if (recSize < kMinRecord || recSize > size) return 11;
  const uint8_t* rec = Data() + size - recSize;
  H = readHeader(rec);
  FirstData = rec[kUndoHeaderSize];
  if (H.Flags & ufHasDescription) {
    // The description length sits before the trailing size and, if present, the 12-byte selection:
    // 8 or 20 bytes from the record's end.
    const int64_t lenPos = recSize - ((H.Flags & ufHasSelection) ? 20 : 8);
    if (lenPos >= kUndoHeaderSize) {
      const int32_t len = get32(rec + lenPos);
      // The length must fit between header and length field, or the description is left empty.
      if (len >= 0 && len <= lenPos - kUndoHeaderSize) Description = AnsiBytesToString(rec + lenPos - len, len);
    }
  }
  return UndoKindOf(H.Flags);
}

// Text for the newest record: a group's own name first, then a stored description, then the kind's
// default; empty when no record is readable.
QString TVXHUndoStorage::DescriptionOfLast() const {
  TVXHUndoHeader h;
  uint8_t first = 0;
  QString d;
  const int kind = ReadLastHeader(h, first, d);
  if (kind > ukAllSaved) return QString();
  if (kind == ukGroup && first > 0) {
    const uint8_t* rec = Data() + Size() - h.RecordSize;
    if (kUndoHeaderSize + 1 + first <= h.RecordSize) return AnsiBytesToString(rec + kUndoHeaderSize + 1, first);
  }
  if (!d.isEmpty()) return d;
  return UndoDescriptionOf(static_cast<TVXHUndoKind>(kind));
}

// Drops the newest record, keeping its bytes and description in FLastUndone so Redo can append it
// unchanged. A bad trailing size resets the history but keeps redo.
void TVXHUndoStorage::RemoveLastRecord() {
  if (Size() < kMinRecord) {
    Reset(false);
    return;
  }
  const int32_t recSize = get32(Data() + Size() - 4);
  if (recSize < kMinRecord || recSize > Size()) {
    Reset(false);
    return;
  }
  FLastUndone = QByteArray(reinterpret_cast<const char*>(Data() + Size() - recSize), recSize);
  FLastUndoneDescription = FUndoDescription;
  SyncSteps();
  // The raw block size is cut, since Size() only counts the live part after FStart.
  TMemoryStream::SetSize(TMemoryStream::Size() - recSize);
  --FRecordCount;
  // The newest step loses its last record; a group's steps stand alone again.
  if (!FSteps.empty()) {
    if (FSteps.back() > 1) SplitGroupStep(false);
    FSteps.pop_back();
    --FStepRecords;
    if (FTrimmableSteps > StepCount()) FTrimmableSteps = StepCount();
  }
  // Refreshes the description shown for the next undo from the record now newest.
  if (Size() < kMinRecord) Reset(false);
  else FUndoDescription = DescriptionOfLast();
}

// Rewrites the newest record's caret and selection to Position through Position + Count - 1; a
// record without a selection area first grows by 12 bytes.
void TVXHUndoStorage::SetLastSelection(int Position, int Count) {
  if (!CanUndo() || Size() < kMinRecord) return;
  int32_t recSize = get32(Data() + Size() - 4);
  if (recSize < kMinRecord || recSize > Size()) return;
  uint32_t flags = static_cast<uint32_t>(get32(Data() + Size() - recSize + 4));
  if (!(flags & ufHasSelection)) {
    // The old trailing-size slot becomes the selection's low field, and the new size is written at
    // the end and in the header so both ends of the record agree.
    const uint8_t pad[12] = {};
    TMemoryStream::Seek(0, soEnd);
    WriteBuffer(pad, 12);
    recSize += 12;
    // The record's address is taken after WriteBuffer, which can grow the block.
    uint8_t* rec = Memory() + FStart + Size() - recSize;
    flags |= ufHasSelection;
    put32(rec + 4, static_cast<int32_t>(flags));
    put32(rec, recSize);
    put32(rec + recSize - 4, recSize);
  }
  uint8_t* rec = Memory() + FStart + Size() - recSize;
  put32(rec + 8, Position);
  put32(rec + recSize - 16, Position);
  put32(rec + recSize - 12, Position + Count - 1);
  put32(rec + recSize - 8, Position);
}

// Captures, before Undo reverts, what the document holds now for the affected range, so Redo can
// write it back. Groups and unknown kinds get no redo. Flags are rebuilt from the editor's current
// state, not copied from the undo record.
void TVXHUndoStorage::CreateRedo(const TVXHUndoHeader& H, int Kind) {
  ResetRedo();
  if (Kind == ukGroup || Kind > ukAllSaved) return;
  TCustomVXHexEditor& ed = FEditor;
  auto r = std::make_unique<TRedoStep>();
  r->Kind = Kind;
  r->H = H;
  r->H.Flags = 1u << Kind;
  if (Kind == ukChangeBytes) {
    if (ed.HasChanged(H.Position)) r->H.Flags |= ufFirstChanged;
    if (H.Count == 2 && ed.HasChanged(H.Position + 1)) r->H.Flags |= ufSecondChanged;
  }
  if (ed.FModified) r->H.Flags |= ufModified;
  if (ed.IsCharFieldColumn(ed.Col())) r->H.Flags |= ufCaretInCharField;
  else if (ed.CaretOnSecondNibble()) r->H.Flags |= ufCaretOnLowDigit;
  if (ed.FInsertMode) r->H.Flags |= ufInsertMode;
  if (ed.FUnicodeChars) r->H.Flags |= ufUnicodeChars;
  if (ed.FUnicodeBigEndian) r->H.Flags |= ufUnicodeBigEndian;
  r->H.CaretPos = ed.CellToPosition(ed.Col(), ed.Row());
  r->H.Translation = ed.FTranslation;
  r->H.BytesPerUnit = ed.FBytesPerUnit;

  auto grab = [&](int pos, int count) {
    r->Data.resize(std::max(count, 0));
    if (count > 0) ed.ReadBuffer(r->Data.data(), pos, count);
  };
  switch (Kind) {
    case ukChangeBytes:
    case ukInsertBuffer:
    case ukReplaceSelection:
    // For a replacement H.Count is the new length, so this grabs the bytes that replaced the old
    // ones.
    case ukConvert: grab(H.Position, H.Count); break;
    // Everything from the append point to the end.
    case ukAppendBuffer: grab(H.Position, ed.DataSize() - H.Position); break;
    case ukInsertNibble:
    case ukDeleteNibble:
      // A nibble shift moves every later digit, so the whole document is kept and Count becomes
      // its size.
      r->H.Count = ed.DataSize();
      grab(0, ed.DataSize());
      break;
    case ukAllSaved: grab(0, H.Count); break;
    default: break;
  }
  for (int i = 0; i < 10; ++i) r->Bookmarks[i] = ed.FBookmarks[i];
  r->SelLow = ed.FSelLow;
  r->SelHigh = ed.FSelHigh;
  r->SelAnchor = ed.FSelAnchor;
  FRedo = std::move(r);
}

// Caret (second digit included), modified flag and insert mode as recorded in a header.
void TVXHUndoStorage::RestoreCaretState(const TVXHUndoHeader& H) {
  TCustomVXHexEditor& ed = FEditor;
  const bool inChar = H.Flags & ufCaretInCharField;
  TGridCoord cell = ed.PositionToCell(H.CaretPos, inChar);
  // On the hex side a caret on the low digit sits one column right of the byte's cell; an empty
  // document has no digit to move to.
  if (!inChar && (H.Flags & ufCaretOnLowDigit) && ed.DataSize() > 0) ++cell.X;
  ed.MoveCurrentCell(cell.X, cell.Y, true);
  ed.FModified = H.Flags & ufModified;
  ed.SetInsertMode(H.Flags & ufInsertMode);
}

// Caret, modified flag, insert mode, selection and display state as recorded.
void TVXHUndoStorage::RestoreUndoState(const TVXHUndoHeader& H, const uint8_t* Record) {
  TCustomVXHexEditor& ed = FEditor;
  RestoreCaretState(H);
  if (H.Flags & ufHasSelection) {
    // The selection's low, high and anchor sit just before the trailing size.
    const uint8_t* sel = Record + H.RecordSize - 16;
    ed.SetSelectionRaw(get32(sel + 8), get32(sel), get32(sel + 4), false);
  }
  ed.RestoreDisplayState(static_cast<TVXHTranslationKind>(H.Translation), H.Flags & ufUnicodeChars,
                         H.Flags & ufUnicodeBigEndian, H.BytesPerUnit);
  ed.InvalidateGrid();
  ed.Changed();
}

// Reverts the newest record through the editor, then drops it. With nothing to undo the history is
// reset but redo kept; a too-short stream drops redo too; a record with no kind bit is removed
// unapplied.
void TVXHUndoStorage::Undo() {
  if (!CanUndo()) {
    Reset(false);
    return;
  }
  if (Size() < kMinRecord) {
    Reset(true);
    return;
  }
  TVXHUndoHeader H;
  uint8_t first = 0;
  QString description;
  const int kind = ReadLastHeader(H, first, description);
  if (kind > ukAllSaved) {  // no kind bit: the record is dropped unread
    RemoveLastRecord();
    return;
  }
  // The editor may grow or shrink this stream's block while reverting: work on a copy.
  const QByteArray record(reinterpret_cast<const char*>(Data() + Size() - H.RecordSize), H.RecordSize);
  const auto* rec = reinterpret_cast<const uint8_t*>(record.constData());
  const uint8_t* data = rec + kUndoHeaderSize;
  TCustomVXHexEditor& ed = FEditor;

  // Redo must be captured before the revert changes the document.
  CreateRedo(H, kind);
  switch (kind) {
    case ukChangeBytes:
      ed.WriteBuffer(data, H.Position, H.Count);
      ed.SetChanged(H.Position, H.Flags & ufFirstChanged);
      if (H.Count == 2) ed.SetChanged(H.Position + 1, H.Flags & ufSecondChanged);
      RestoreUndoState(H, rec);
      break;
    case ukRemoveData:
      ed.InsertData(data, H.Count, H.Position);
      RestoreUndoState(H, rec);
      // The removed bytes come back at Position: what followed them moves up again.
      ed.AdjustBookmarks(H.Position, H.Count);
      ed.CutChangeMarks(H.Position);
      break;
    case ukInsertBuffer:
      ed.DeleteData(H.Position, H.Position + H.Count);
      RestoreUndoState(H, rec);
      ed.AdjustBookmarks(H.Position, -H.Count);
      ed.CutChangeMarks(H.Position);
      break;
    case ukReplaceSelection:
      ed.DeleteData(H.Position, H.Position + H.Count);
      ed.InsertData(data, H.ReplaceCount, H.Position);
      RestoreUndoState(H, rec);
      // Example: 2 bytes at 10 replaced by 5: the 5 are deleted, the 2 reinserted, and bookmarks
      // from 15 move back by 3.
      ed.AdjustBookmarks(H.Position + H.Count, H.ReplaceCount - H.Count);
      ed.CutChangeMarks(std::max(0, H.Position - 1));
      break;
    case ukAppendBuffer:
      ed.MoveCurrentCell(2, 2, true);
      // Cuts the document back to its length before the append.
      ed.FDataStorage.SetSize(H.Position);
      ed.UpdateGridSize();
      ed.CutChangeMarks(H.Position);
      RestoreUndoState(H, rec);
      break;
    case ukInsertNibble:
    case ukDeleteNibble:
      // The reverse shift on the low half, then the byte as it was; the size ends one lower
      // than the shift left it (a removal keeps the size, an insertion adds a byte).
      if (kind == ukInsertNibble) ed.ShiftNibblesLeft(H.Position, false);
      else ed.ShiftNibblesRight(H.Position, false);
      ed.SetByte(H.Position, first);
      ed.SetChanged(H.Position, H.Flags & ufFirstChanged);
      RestoreUndoState(H, rec);
      ed.CutChangeMarks(H.Position);
      ed.FDataStorage.SetSize(ed.DataSize() - 1);
      ed.UpdateGridSize();
      break;
    case ukConvert:
      ed.WriteBuffer(data, H.Position, H.Count);
      RestoreUndoState(H, rec);
      ed.CutChangeMarks(H.Position);
      break;
    case ukCursorMove: RestoreUndoState(H, rec); break;
    case ukGroup: {
      // The group record goes first; its step splits into the steps it joined, and each inner Undo
      // reverts one. Their redo is then dropped, so a group can't be redone.
      RemoveLastRecord();
      for (int i = 0; i < H.Count && CanUndo(); ++i) Undo();
      ResetRedo();
      return;
    }
    case ukAllSaved:
      ed.FDataStorage.SetSize(H.Count);
      ed.WriteBuffer(data, 0, H.Count);
      ed.UpdateGridSize();
      RestoreUndoState(H, rec);
      break;
  }
  ed.InvalidateGrid();
  // Removed after the revert, so FLastUndone holds this record for Redo.
  RemoveLastRecord();
}

// Reapplies what the last Undo reverted from the bytes CreateRedo saved, then puts back bookmarks,
// caret, selection and display as they were before that undo. The redo is consumed, so a second
// Redo does nothing until the next Undo.
void TVXHUndoStorage::Redo() {
  if (!FRedo) return;
  const std::unique_ptr<TRedoStep> r = std::move(FRedo);
  TCustomVXHexEditor& ed = FEditor;
  const TVXHUndoHeader& H = r->H;
  const auto* data = reinterpret_cast<const uint8_t*>(r->Data.constData());
  switch (r->Kind) {
    case ukChangeBytes: ed.WriteBuffer(data, H.Position, H.Count); break;
    case ukRemoveData: ed.DeleteData(H.Position, H.Position + H.Count); break;
    case ukInsertBuffer: ed.InsertData(data, H.Count, H.Position); break;
    case ukReplaceSelection:
      ed.DeleteData(H.Position, H.Position + H.ReplaceCount);
      ed.InsertData(data, H.Count, H.Position);
      break;
    case ukAppendBuffer: ed.AppendData(data, static_cast<int>(r->Data.size())); break;
    case ukInsertNibble:
    case ukDeleteNibble:
    case ukAllSaved:
      // Nibble kinds and save points saved the whole document, so it is rewritten wholesale.
      ed.FDataStorage.SetSize(H.Count);
      ed.WriteBuffer(data, 0, H.Count);
      ed.UpdateGridSize();
      break;
    case ukConvert:
      ed.DeleteData(H.Position, H.Position + H.Count);
      ed.InsertData(data, H.Count, H.Position);
      break;
    default: break;
  }

  // The state of the moment the change had been made.
  for (int i = 0; i < 10; ++i) ed.FBookmarks[i] = r->Bookmarks[i];
  RestoreCaretState(H);
  ed.SetSelectionRaw(r->SelAnchor, r->SelLow, r->SelHigh, false);
  ed.RestoreDisplayState(static_cast<TVXHTranslationKind>(H.Translation), H.Flags & ufUnicodeChars,
                         H.Flags & ufUnicodeBigEndian, H.BytesPerUnit);
  ed.SetCaretInCharField(H.Flags & ufCaretInCharField);
  ed.SetChanged(H.Position, H.Flags & ufFirstChanged);
  if (r->Kind == ukChangeBytes && H.Count == 2) ed.SetChanged(H.Position + 1, H.Flags & ufSecondChanged);
  // The undone record returns to the history as a step of its own.
  if (!FLastUndone.isEmpty()) {
    SyncSteps();
    TMemoryStream::Seek(0, soEnd);
    WriteBuffer(FLastUndone.constData(), FLastUndone.size());
    ++FRecordCount;
    AddStep(false, 0);
    FLastUndone.clear();
    FUndoDescription = FLastUndoneDescription;
  }
  ed.InvalidateGrid();
  ed.DoBookmarkChanged();
  // Also clears FLastUndone, so only the most recent undo can ever be redone.
  ResetRedo();
  ed.Changed();
}
