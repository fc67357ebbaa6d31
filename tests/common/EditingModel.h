// A plain byte-vector model of one editor's document and undo history. Each Step draws an
// operation from a random source, applies it to the editor and to the model, and Check tells
// whether the two still agree: the bytes, the undo records and whether redo is possible.
//
// The history is modelled record by record, so trimming by the undo limit, groups and a
// replace-all (one record per replacement) are followed exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hexeditor/VXHexEditor.h"

using TBytes = std::vector<uint8_t>;

// The bytes as half-bytes, high first, and back: half-byte edits are plain inserts there.
TBytes Nibbles(const TBytes& Bytes);
TBytes FromNibbles(const TBytes& Nibbles);

class TEditingModel {
public:
  // Loads Initial into the editor.
  TEditingModel(TCustomVXHexEditor& Editor, TBytes Initial);

  const TBytes& Data() const { return FData; }
  // Empty when editor and model agree; otherwise what differs.
  std::string Check() const;
  // Applies one operation; Next() gives random 32-bit numbers. Returns the operation's name,
  // "-" when it did nothing, or a text starting with "DIVERGED" when the editor went wrong.
  template <typename R>
  std::string Step(R& Next) {
    FNext = [&Next] { return static_cast<uint32_t>(Next()); };
    std::string r = DoStep();
    FNext = nullptr;
    return r;
  }
  // Only the plain editing operations, no undo, redo, group, find or replace.
  bool EditsOnly = false;

private:
  struct TRecord {
    TBytes Before, After;
    int GroupCount = -1;  // a group record: undoing it undoes this many records below it
  };

  std::string DoStep();
  int Rnd(int n) { return n <= 0 ? 0 : static_cast<int>(FNext() % static_cast<uint32_t>(n)); }
  TBytes RandomBytes(int n);
  // After an operation that changed the editor: takes the records it added (one record per
  // state in States, each from the state before it) and the trimming the limit did.
  std::string Recorded(const std::string& Op, const std::vector<TBytes>& States);
  void UndoOne();

  TCustomVXHexEditor& FEditor;
  TBytes FData;
  std::vector<TRecord> FRecords;  // oldest first
  std::optional<TRecord> FRedo;
  int FRecordCountBefore = 0;
  int64_t FTrimmedBefore = 0;
  std::function<uint32_t()> FNext;
};
