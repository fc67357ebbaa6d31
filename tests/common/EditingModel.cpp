/*
 * Implements the randomized editor-versus-model check. DoStep picks one operation, applies it both
 * to the real hex editor and to a plain byte vector, and calls Recorded to mirror the undo records
 * the editor should have added. Recorded compares the records the editor created, with those
 * dropped by trimming counted back in, against the model's state transitions, and appends one
 * TRecord per transition. UndoOne and the Redo case replay the history on the model side. Check
 * compares bytes, record count and undo/redo availability; DoStep needs FNext, which Step sets.
 */
#include "common/EditingModel.h"

#include <algorithm>

#include "hexeditor/VXHFind.h"
#include "hexeditor/VXHUndoStorage.h"
#include "platform/Classes.h"

namespace {

// Formats bytes as uppercase hex pairs separated by spaces, e.g. {0x0A, 0xFF} gives "0A FF"; used
// in the mismatch texts.
std::string Hex(const TBytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

TBytes EditorBytes(const TCustomVXHexEditor& ed) {
  return TBytes(ed.DataPointer(), ed.DataPointer() + ed.DataSize());
}

}  // namespace

// Splits each byte high half first, e.g. {0xAB} gives {0x0A, 0x0B}; the result is twice as long.
TBytes Nibbles(const TBytes& b) {
  TBytes n;
  n.reserve(b.size() * 2);
  for (uint8_t x : b) {
    n.push_back(x >> 4);
    n.push_back(x & 15);
  }
  return n;
}

// Rejoins pairs; the size is halved with truncation, so an odd trailing nibble would be dropped,
// which is why callers push a zero after each nibble insert or erase.
TBytes FromNibbles(const TBytes& n) {
  TBytes b(n.size() / 2);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(n[2 * i] << 4 | n[2 * i + 1]);
  return b;
}

TEditingModel::TEditingModel(TCustomVXHexEditor& Editor, TBytes Initial) : FEditor(Editor), FData(std::move(Initial)) {
  TMemoryStream s;
  s.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
  FEditor.LoadFromStream(s);
}

std::string TEditingModel::Check() const {
  // Bytes are compared first, so a history mismatch is reported only when the bytes agree.
  if (EditorBytes(FEditor) != FData)
    return "bytes differ: editor " + Hex(EditorBytes(FEditor)) + " model " + Hex(FData);
  const TVXHUndoStorage& undo = const_cast<TCustomVXHexEditor&>(FEditor).UndoStorage();
  if (undo.RecordCount() != static_cast<int>(FRecords.size()))
    return "editor holds " + std::to_string(undo.RecordCount()) + " undo records, model " +
           std::to_string(FRecords.size());
  // Undo should be possible exactly when the model holds a record, and redo exactly when an undone
  // plain record is pending.
  if (FEditor.CanUndo() != !FRecords.empty()) return "CanUndo differs";
  if (FEditor.CanRedo() != FRedo.has_value()) return "CanRedo differs";
  return {};
}

TBytes TEditingModel::RandomBytes(int n) {
  TBytes b(static_cast<size_t>(n));
  for (auto& x : b) x = static_cast<uint8_t>(FNext());
  return b;
}

std::string TEditingModel::Recorded(const std::string& Op, const std::vector<TBytes>& States) {
  TVXHUndoStorage& undo = FEditor.UndoStorage();
  // Records the undo limit dropped during this step are counted back in, so added means records
  // created, not the net change: count 100 before and after with 3 trimmed gives 3 added.
  const int64_t trimmed = undo.TrimmedRecords() - FTrimmedBefore;
  const int64_t added = undo.RecordCount() - FRecordCountBefore + trimmed;
  // States: the state before each recorded change, then the final one.
  const int64_t expected = static_cast<int64_t>(States.size()) - 1;
  if (added != expected)
    return "DIVERGED " + Op + ": " + std::to_string(added) + " records instead of " + std::to_string(expected);
  if (added > 0) FRedo.reset();
  for (size_t i = 0; i + 1 < States.size(); ++i) FRecords.push_back({States[i], States[i + 1]});
  // Trimming drops the oldest records, so the front is erased after the new ones are appended;
  // e.g. 5 held, 2 added and 1 trimmed leaves the newest 6.
  if (trimmed > static_cast<int64_t>(FRecords.size())) return "DIVERGED " + Op + ": more records trimmed than held";
  FRecords.erase(FRecords.begin(), FRecords.begin() + trimmed);
  FData = States.back();
  return Op;
}

void TEditingModel::UndoOne() {
  if (FRecords.empty()) return;  // nothing to undo; a pending redo stays
  const TRecord top = FRecords.back();
  FRecords.pop_back();
  // A plain record: the model returns to its before-state and keeps it as the only redo target.
  if (top.GroupCount < 0) {
    FData = top.Before;
    FRedo = top;
    return;
  }
  // A group record undoes the records below it recursively, stopping early if fewer remain, and
  // leaves nothing to redo.
  for (int i = 0; i < top.GroupCount && !FRecords.empty(); ++i) UndoOne();
  FRedo.reset();
}

std::string TEditingModel::DoStep() {
  TCustomVXHexEditor& ed = FEditor;
  TVXHUndoStorage& undo = ed.UndoStorage();
  // Snapshots the count and the trim total so that Recorded and recordedIfAny can measure what
  // this step alone added.
  FRecordCountBefore = undo.RecordCount();
  FTrimmedBefore = undo.TrimmedRecords();
  const TBytes before = FData;
  TBytes model = FData;
  const int size = static_cast<int>(model.size());
  TBytes buf = RandomBytes(1 + Rnd(6));
  const int n = static_cast<int>(buf.size());
  // Documents stay small: past a few hundred bytes, removing is likelier than adding.
  const int choice = size > 300 && Rnd(2) == 0 ? 6 : Rnd(EditsOnly ? 10 : 15);
  // One record for a change.
  auto done = [&](const std::string& op) { return Recorded(op, {before, model}); };
  // Operations that may do nothing: no record then, but only when the bytes stayed as they were.
  auto recordedIfAny = [&](const std::string& op) {
    // Counts created records as Recorded does; a no-op passes only if neither records nor bytes
    // changed, otherwise exactly one record is required.
    const int64_t added = undo.RecordCount() - FRecordCountBefore + undo.TrimmedRecords() - FTrimmedBefore;
    if (added == 0 && model == before) return Recorded(op, {before});
    return done(op);
  };
  switch (choice) {
    case 0:
      if (size > 0) {
        const int p = Rnd(size);
        ed.ChangeByte(p, model[p], buf[0], QString());
        model[p] = buf[0];
        return recordedIfAny("ChangeByte " + std::to_string(p));
      }
      // With an empty document ChangeByte is impossible, so the step falls through to ChangeWord
      // and, for fewer than two bytes, to an insertion.
      [[fallthrough]];
    case 1:
      if (size > 1) {
        const int p = Rnd(size - 1);
        // The word is little-endian: byte p is the low half, e.g. bytes 34 12 give 0x1234; the new
        // word takes buf's first and last bytes.
        const uint16_t old = static_cast<uint16_t>(model[p] | model[p + 1] << 8);
        ed.ChangeWord(p, old, static_cast<uint16_t>(buf[0] | buf[n - 1] << 8), QString());
        model[p] = buf[0];
        model[p + 1] = buf[n - 1];
        return recordedIfAny("ChangeWord " + std::to_string(p));
      }
      [[fallthrough]];
    case 2: {
      const int p = Rnd(size + 1);
      ed.InsertBuffer(buf.data(), n, p, QString(), Rnd(2) == 0);
      model.insert(model.begin() + p, buf.begin(), buf.end());
      return done("InsertBuffer " + std::to_string(p) + "+" + std::to_string(n));
    }
    case 3:
      ed.AppendBuffer(buf.data(), n, QString(), Rnd(2) == 0);
      model.insert(model.end(), buf.begin(), buf.end());
      return done("AppendBuffer " + std::to_string(n));
    case 4:
      if (size > 0) {
        ed.SelectRange(Rnd(size), Rnd(size));
        // The model uses SelLow and SelHigh as inclusive bounds, e.g. low 3 and high 5 remove
        // three bytes.
        const int lo = ed.SelLow(), hi = ed.SelHigh();
        ed.ReplaceSelection(buf.data(), n, QString(), Rnd(2) == 0);
        model.erase(model.begin() + lo, model.begin() + hi + 1);
        model.insert(model.begin() + lo, buf.begin(), buf.end());
        return recordedIfAny("ReplaceSelection " + std::to_string(lo) + ".." + std::to_string(hi));
      }
      return "-";
    case 5:
      if (size > 0) {
        const int p = Rnd(size);
        // oldCount runs from 0 to the bytes left after p; src always has at least one byte, so its
        // pointer is valid even when newCount is 0.
        const int oldCount = Rnd(size - p + 1);
        const int newCount = Rnd(2) == 0 ? oldCount : n;
        TBytes src = RandomBytes(std::max(newCount, 1));
        const int written = ed.OverwriteBuffer(src.data(), p, oldCount, newCount, QString(), Rnd(2) == 0);
        // A negative result leaves the model unchanged, and recordedIfAny then expects no record.
        if (written >= 0) {
          model.erase(model.begin() + p, model.begin() + p + oldCount);
          model.insert(model.begin() + p, src.begin(), src.begin() + newCount);
        }
        return recordedIfAny("OverwriteBuffer " + std::to_string(p) + " " + std::to_string(oldCount) + "->" +
                             std::to_string(newCount));
      }
      return "-";
    case 6:
      if (size > 0) {
        ed.SelectRange(Rnd(size), Rnd(size));
        const int lo = ed.SelLow(), hi = ed.SelHigh();
        ed.DeleteSelection(QString());
        model.erase(model.begin() + lo, model.begin() + hi + 1);
        return done("DeleteSelection " + std::to_string(lo) + ".." + std::to_string(hi));
      }
      return "-";
    case 7:
      if (size > 0) {
        const int p = Rnd(size);
        ed.Seek(p, 0);
        const bool back = Rnd(2) == 0;
        ed.DeleteAtCaret(back, QString());
        // Backspace at offset 0 removes nothing in the model, so no record is expected then.
        if (back && p > 0) model.erase(model.begin() + p - 1);
        if (!back) model.erase(model.begin() + p);
        return recordedIfAny(std::string(back ? "Backspace " : "Delete ") + std::to_string(p));
      }
      return "-";
    case 8:
    case 9: {
      // Insertion is chosen 8 times in 10 up to 30 bytes and 3 times in 10 beyond, and always when
      // empty, since there is then no nibble to delete.
      const bool insert = Rnd(10) < 8 - (size > 30 ? 5 : 0) || size == 0;
      const int p = Rnd(size);
      const bool high = Rnd(2) == 0;
      TBytes nib = Nibbles(model);
      if (insert) {
        ed.InsertNibble(p, high, QString());
        if (size == 0) {
          model.push_back(0);
        } else {
          // The zero goes before the chosen half of byte p and the pushed zero completes the last
          // byte: AB CD with a low insert at 0 gives A0 BC D0.
          nib.insert(nib.begin() + 2 * p + (high ? 0 : 1), 0);
          nib.push_back(0);
          model = FromNibbles(nib);
        }
        return done("InsertNibble " + std::to_string(p) + (high ? "H" : "L"));
      }
      ed.DeleteNibble(p, high, QString());
      // Later halves shift left and a zero pads the end, keeping the size: AB CD with a high
      // delete at 0 gives BC D0.
      nib.erase(nib.begin() + 2 * p + (high ? 0 : 1));
      nib.push_back(0);
      model = FromNibbles(nib);
      return done("DeleteNibble " + std::to_string(p) + (high ? "H" : "L"));
    }
    case 10:
      ed.Undo();
      UndoOne();
      return "Undo";
    case 11:
      ed.Redo();
      // Only a pending plain record is redone; after a group undo FRedo is empty, so the model
      // stays as it is.
      if (FRedo) {
        FData = FRedo->After;
        FRecords.push_back(*FRedo);
        FRedo.reset();
      }
      return "Redo";
    case 12: {
      const int count = 1 + Rnd(3);
      ed.GroupUndo(count, QString());
      // An empty document takes a group only of records it holds.
      if (size == 0 && count > static_cast<int>(FRecords.size())) return Recorded("Group refused", {before});
      const std::string r = Recorded("Group " + std::to_string(count), {before, model});
      // GroupUndo should add one record, which the model marks as covering count records below it.
      if (!r.starts_with("DIVERGED")) FRecords.back().GroupCount = count;
      return r;
    }
    case 13:
    case 14: {
      // A pattern from the document or made up, searched exact or ignoring case.
      const int len = 1 + Rnd(3);
      TBytes pattern = RandomBytes(len);
      // Half the time the pattern is copied from the document, so that a match exists.
      if (size >= len && Rnd(2) == 0) {
        const int at = Rnd(size - len + 1);
        pattern.assign(model.begin() + at, model.begin() + at + len);
      }
      const bool ignoreCase = Rnd(2) == 0;
      static const TVXHFoldTable fold = MakeFoldTable(tkAsIs);
      const TVXHFoldTable* f = ignoreCase ? &fold : nullptr;
      if (ignoreCase)
        for (auto& c : pattern) c = fold[c];
      if (choice == 13) {
        // Both bounds range from -1 to size, so searches with out-of-range bounds are compared
        // too.
        const int start = Rnd(size + 2) - 1, last = Rnd(size + 2) - 1;
        const int got = ed.Find(pattern.data(), len, start, last, ignoreCase);
        const int want = NaiveFind(model.data(), size, pattern.data(), len, start, last, f);
        if (got != want)
          return "DIVERGED Find " + Hex(pattern) + " from " + std::to_string(start) + " to " + std::to_string(last) +
                 ": " + std::to_string(got) + " instead of " + std::to_string(want);
        return "Find";
      }
      TBytes repl = RandomBytes(Rnd(5));
      const int start = Rnd(size + 1);
      const int count = ed.ReplaceAll(pattern.data(), len, repl.data(), static_cast<int>(repl.size()), ignoreCase,
                                      start);
      std::vector<TBytes> states{before};
      // Matches are replaced left to right, resuming after each inserted text, so text inside a
      // replacement is never searched again; each replacement adds one state and so one expected
      // record.
      for (int pos = start;;) {
        const int at = NaiveFind(model.data(), static_cast<int>(model.size()), pattern.data(), len, pos,
                                 static_cast<int>(model.size()) - 1, f);
        if (at < 0) break;
        model.erase(model.begin() + at, model.begin() + at + len);
        model.insert(model.begin() + at, repl.begin(), repl.end());
        states.push_back(model);
        pos = at + static_cast<int>(repl.size());
      }
      if (count != static_cast<int>(states.size()) - 1)
        return "DIVERGED ReplaceAll " + Hex(pattern) + ": " + std::to_string(count) + " replacements instead of " +
               std::to_string(states.size() - 1);
      return Recorded("ReplaceAll " + Hex(pattern) + " -> " + Hex(repl), states);
    }
  }
  return "-";
}
