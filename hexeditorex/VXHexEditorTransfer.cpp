// Bytes as text for the clipboard and for files ("Kopieren als", "Einfügen als", saving a
// selection) and a file's contents placed like a paste ("Datei einfügen").
#include "hexeditorex/VXHexEditorEx.h"

#include <climits>

#include "hexeditor/VXHexEditorStrings.h"
#include "hexeditorex/VXHexEditorExStrings.h"

namespace {

// Restores a member on leaving, whichever way.
template <typename T>
class TRestore {
public:
  // Saves a copy of the member now; the destructor writes it back, so whatever is assigned in
  // between lasts only until the scope ends, even when an exception leaves it.
  explicit TRestore(T& Value) : FRef(Value), FSaved(Value) {}
  ~TRestore() { FRef = FSaved; }
  // Not copyable: a copy would write the saved value back a second time.
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  T& FRef;
  T FSaved;
};

}  // namespace

// The range for a text form is the selection when it holds bytes, else the one byte at the caret.
// Returns false when the caret cell maps to no byte, e.g. with 10 bytes and the caret at position
// 10.
bool TVXHexEditorEx::TextFormRange(int& Start, int& Count) const {
  if (HasSelection() && SelectionCount() > 0) {
    Start = SelLow();
    Count = SelectionCount();
    return true;
  }
  const int p = CellToPosition(Col(), Row());
  if (p < 0 || p >= DataSize()) return false;
  Start = p;
  Count = 1;
  return true;
}

// The options come from the editor's display settings, so hex case, nibble order, row layout,
// offsets and characters match what the grid shows; an empty character cell gives a space.
QByteArray TVXHexEditorEx::TextForm(TVXHTextForm Form, int Start, int Count) {
  TVXHTextFormOptions o;
  o.LowerCase = HexLowerCase();
  o.SwapNibbles = SwapNibbles();
  o.Start = Start;
  o.Dump.BytesPerRow = BytesPerRow();
  o.Dump.BytesPerColumn = BytesPerColumn();
  o.Dump.CharUnit = UnicodeChars() ? 2 : 1;
  o.Dump.OffsetText = [this](uint32_t Offset) { return GetOffsetText(Offset); };
  o.Dump.CharAt = [this](int Position) {
    const TGridCoord cell = PositionToCell(Position, true);
    const QString text = CellText(cell.X, cell.Y);
    return text.isEmpty() ? u' ' : text.at(0).unicode();
  };
  return EncodeTextForm(Form, DataPointer() + Start, Count, o);
}

// Returns false without touching the clipboard when there is no byte to copy.
bool TVXHexEditorEx::CopyAsTextToClipboard(TVXHTextForm Form) {
  int start = 0, count = 0;
  if (!TextFormRange(start, count)) return false;
  TWaitCursor wait(*this);
  OleCheck(OleSetClipboard(std::make_shared<TTextDataObject>(TextForm(Form, start, count))));
  return true;
}

bool TVXHexEditorEx::CanPasteAsText() {
  // With NoSizeChange bytes can only overwrite, and an empty document has none to overwrite;
  // Unicode text is asked for before plain text.
  if (ReadOnlyView() || (NoSizeChange() && DataSize() == 0)) return false;
  std::shared_ptr<IDataObject> data;
  if (OleGetClipboard(data) != S_OK || !data) return false;
  TFormatEtc f;
  f.cfFormat = CF_UNICODETEXT;
  if (data->QueryGetData(f) == S_OK) return true;
  f.cfFormat = CF_TEXT;
  return data->QueryGetData(f) == S_OK;
}

bool TVXHexEditorEx::PasteAsTextFromClipboard(TVXHTextForm Form) {
  if (ReadOnlyView() || (NoSizeChange() && DataSize() == 0)) return false;
  std::shared_ptr<IDataObject> data;
  // Unlike CanPasteAsText, a clipboard failure here throws instead of returning false.
  OleCheck(OleGetClipboard(data));
  QByteArray text;
  if (!GetDataObjectText(data.get(), text)) throw EVXHexEditor(VXHExStrings::ClipboardHasNoText);
  TWaitCursor wait(*this);
  TVXHTextReadResult read = Form == tfBase64 ? ReadBase64Text(text) : ReadHexText(text, SwapNibbles());
  if (!read.Ok) throw EVXHexEditor(read.Message);
  // The decoded bytes are all that is needed now; clearing frees the text before the paste.
  text.clear();
  return PasteBytes(reinterpret_cast<const uint8_t*>(read.Bytes.constData()), read.Bytes.size(),
                    VXHExStrings::UndoPaste);
}

bool TVXHexEditorEx::PasteBytes(const uint8_t* Data, qsizetype Count, const QString& Description) {
  // Only whole units are pasted: with 2 bytes per unit, 5 bytes become 4, and 1 byte becomes 0,
  // which returns false.
  Count -= Count % BytesPerUnit();
  if (Count < 1) return false;
  // The selection is replaced, so the new size is DataSize - SelectionCount + Count; with 100
  // bytes and 10 selected, Count may be at most INT_MAX - 90.
  if (!NoSizeChange() && Count > qsizetype(INT_MAX) - (DataSize() - SelectionCount()))
    throw EVXHexEditor(VXHExStrings::InsertTooLarge);
  PasteBuffer(Data, static_cast<int>(std::min<qsizetype>(Count, INT_MAX)), Description);
  return true;
}

// Saves the selection, or the whole document when none is selected, either as a text form or as
// raw bytes.
void TVXHexEditorEx::SaveSelectionToFile(const QString& Name, std::optional<TVXHTextForm> Form) {
  const bool selection = HasSelection() && SelectionCount() > 0;
  const int start = selection ? SelLow() : 0;
  const int count = selection ? SelectionCount() : DataSize();
  TWaitCursor wait(*this);
  QByteArray text;
  if (Form) {
    text = TextForm(*Form, start, count);
    if (!text.isEmpty()) text += '\n';  // a text file ends with a line break
  }
  // Names the file for the progress display during the copy; the old name returns when the method
  // ends.
  TRestore<QString> progressName(FProgressFileName);
  // The raw copy moves the storage stream's position; this puts it back however the method ends.
  struct TKeepPosition {
    TVXHMemoryStream& Stream;
    int64_t Position = Stream.Position();
    ~TKeepPosition() { Stream.SetPosition(Position); }
  } keep{FDataStorage};
  try {
    TReplacingFileStream file(Name);
    FProgressFileName = Name;
    if (Form) {
      file.WriteBuffer(text.constData(), text.size());
    } else {
      FDataStorage.SetPosition(start);
      CopyWithProgress(FDataStorage, file, count, pkSave);
    }
    // Only a committed stream replaces the file; an exception before this line leaves the target
    // as it was.
    file.Commit();
  } catch (const EWriteError&) {
    // The stream's own text says only that writing failed: name the file and the reason.
    throw EWriteError(Format(VXHExStrings::SaveSelectionFailed, {Name, SysErrorMessage(GetLastError())}));
  }
}

bool TVXHexEditorEx::InsertFile(const QString& Name) {
  if (!CanInsertFile()) return false;
  RequirePlainFile(Name);
  TFileStream file(Name, TFileStream::fmOpenRead);
  const int64_t size = file.Size();
  // Where the bytes go, as PasteBuffer places them: what they may overwrite with NoSizeChange.
  int64_t count = size;
  if (NoSizeChange()) {
    const int at = HasSelection() ? SelLow() : AlignToUnit(CellToPosition(Col(), Row()));
    // With 100 bytes, no selection and the caret at 96, a 10-byte file is cut to 4 bytes.
    count = std::min<int64_t>(count, HasSelection() ? SelectionCount() : std::max(0, DataSize() - at));
  } else if (size > int64_t(INT_MAX) - (DataSize() - SelectionCount())) {
    throw EVXHexEditor(Format(VXHExStrings::InsertFileTooLarge, {Name}));
  }
  count -= count % BytesPerUnit();
  if (count <= 0) return false;
  TMemoryStream bytes;
  try {
    // The whole file is read into memory first; an allocation failure is reported with the file
    // name and the byte count.
    bytes.SetSize(count);
  } catch (const EOutOfMemory&) {
    throw EVXHexEditor(Format(VXHStrings::OutOfMemory, {Name, QString::number(count)}));
  }
  {
    // Scoped so that the progress name is restored before the paste.
    TRestore<QString> progressName(FProgressFileName);
    FProgressFileName = Name;
    CopyWithProgress(file, bytes, count, pkLoad);
  }
  return PasteBytes(bytes.Memory(), count, VXHExStrings::UndoInsertFile);
}
