// Copy, cut and paste through the clipboard, and the reading path shared by paste and drop.
#include "hexeditorex/VXHexEditorEx.h"

#include <QFileInfo>
#include <cerrno>
#include <climits>

#include "hexeditor/VXHConvert.h"
#include "hexeditor/VXHexEditorStrings.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHDataObject.h"
#include "hexeditorex/VXHexEditorExStrings.h"
#include "platform/CodePages.h"

namespace {

// The whole contents of a file named in a file list.
QByteArray ReadWholeFile(const QString& Name) {
  // A file list can name any path, so folders and devices are refused before anything is opened.
  TVXHexEditorEx::RequirePlainFile(Name);
  TFileStream file(Name, TFileStream::fmOpenRead);
  const int64_t size = file.Size();
  // QByteArray sizes are int-bounded here; a 3 GiB file is refused before any memory is allocated.
  if (size > INT_MAX) throw EVXHexEditor(Format(VXHStrings::FileTooLarge, {Name}));
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  file.ReadBuffer(bytes.data(), size);
  return bytes;
}

}  // namespace

// A name that does not exist passes, and opening it then reports the error. A folder reports
// EISDIR; any other non-file reports EINVAL.
void TVXHexEditorEx::RequirePlainFile(const QString& Name) {
  const QFileInfo info(Name);
  if (info.exists() && !info.isFile())
    throw EFOpenError(Format(VXHStrings::CannotOpen, {Name, SysErrorMessage(info.isDir() ? EISDIR : EINVAL)}));
}

// Pushing in the constructor and popping in the destructor restores the cursor even when the work
// throws.
TVXHexEditorEx::TWaitCursor::TWaitCursor(TVXHexEditorEx& Editor) : FEditor(Editor) { FEditor.PushWaitCursor(); }
TVXHexEditorEx::TWaitCursor::~TWaitCursor() { FEditor.PopCursor(); }

std::shared_ptr<TVXHDataObject> TVXHexEditorEx::MakeDataObject() {
  // The data object is built over the editor's own storage; the saved position is put back
  // afterwards so later reads start where they did.
  const int64_t position = FDataStorage.Position();
  // The lower end is used because the selection may run backwards; the file name is cut to 255
  // characters.
  auto data = std::make_shared<TVXHDataObject>(&FDataStorage, std::min(SelectionStart(), SelectionEnd()),
                                               SelectionCount(), ExtractFileName(FileName()).left(255),
                                               FClipboardAsHexText, SwapNibbles());
  FDataStorage.SetPosition(position);
  return data;
}

bool TVXHexEditorEx::CopyToClipboard() {
  if (!CanCopy()) return false;
  TWaitCursor wait(*this);
  // Kept so OwnsClipboard can recognise our own object and ReleaseClipboard can let it go.
  FClipboardObject = MakeDataObject();
  OleCheck(OleSetClipboard(FClipboardObject));
  return true;
}

bool TVXHexEditorEx::CutToClipboard() {
  // The bytes are deleted only after the copy succeeded; CanCut already refuses views whose size
  // may not change.
  if (!CanCut() || !CopyToClipboard()) return false;
  TWaitCursor wait(*this);
  DeleteSelection(VXHExStrings::UndoCut);
  return true;
}

bool TVXHexEditorEx::OwnsClipboard() const {
  // Identity of the object, not its contents, decides ownership.
  return FClipboardObject && OleIsCurrentClipboard(FClipboardObject.get()) == S_OK;
}

void TVXHexEditorEx::ReleaseClipboard(bool Flush) {
  if (!OwnsClipboard()) return;
  if (Flush) OleCheck(OleFlushClipboard());
  else OleSetClipboard(nullptr);
}

std::vector<TClipFormat> TVXHexEditorEx::SupportedClipFormats() const {
  // Our own format and file lists come first and are always accepted; the other formats only while
  // FSupportsOtherClipFormats is set.
  std::vector<TClipFormat> formats{CF_VXHEXEDITOR, CF_HDROP};
  if (FSupportsOtherClipFormats)
    formats.insert(formats.end(), {CF_TEXT, CF_RICHTEXT, CF_UNICODETEXT, CF_BITMAP, CF_PALETTE, CF_METAFILEPICT,
                                   CF_TIFF, CF_OEMTEXT, CF_DIB, CF_RIFF, CF_WAVE, CF_ENHMETAFILE, CF_LOCALE,
                                   CF_REGEDIT_HEXDATA});
  return formats;
}

HRESULT TVXHexEditorEx::QueryDataFormat(IDataObject* DataObject, TVXHDataTarget Target, uint32_t& Effect) {
  HRESULT result = E_FAIL;
  // A reference into the member: the first supported format found is stored for the later read.
  // When none matches, or the view is read-only, the previous value stays.
  TClipFormat& chosen = Target == dtDrop ? FDropFormat : FPasteFormat;
  if (!ReadOnlyView()) {
    const TFormatEnum listed(DataObject);
    for (TClipFormat f : SupportedClipFormats())
      if (listed.HasFormat(f)) {
        chosen = f;
        result = S_OK;
        break;
      }
  }
  // Moving a file list means inserting its names (link) rather than the files' contents.
  if (chosen == CF_HDROP && Effect == DROPEFFECT_MOVE) Effect = DROPEFFECT_LINK;
  return result;
}

bool TVXHexEditorEx::CanPaste() {
  if (ReadOnlyView()) return false;
  std::shared_ptr<IDataObject> data;
  if (OleGetClipboard(data) != S_OK || !data) return false;
  uint32_t effect = DROPEFFECT_COPY;
  if (QueryDataFormat(data.get(), dtPaste, effect) != S_OK) return false;
  // Under NoSizeChange a paste can only overwrite, so an empty document cannot take one.
  return !NoSizeChange() || DataSize() > 0;
}

bool TVXHexEditorEx::PasteFromClipboard() {
  if (!CanPaste()) return false;
  std::shared_ptr<IDataObject> data;
  // OleCheck raises when the clipboard cannot be read after CanPaste said it could.
  OleCheck(OleGetClipboard(data));
  uint32_t effect = DROPEFFECT_COPY;
  return InsertFromDataObject(data.get(), dtPaste, effect) == S_OK;
}

// With a link effect, every name is appended as ANSI bytes with '?' for characters that do not
// map, each ending in a NUL. For example, files a and b give "a\0b\0". Otherwise only the first
// named file's contents are read.
HRESULT TVXHexEditorEx::ReadFileList(IDataObject* DataObject, uint32_t Effect, QByteArray& Bytes) {
  TStgMedium medium;
  if (!GetFormatData(DataObject, CF_HDROP, medium)) return E_FAIL;
  HRESULT result = E_FAIL;
  // Names are taken whole: cutting a long path would name another file, or none.
  for (const QString& name : DragQueryFiles(medium.hGlobal)) {
    result = S_OK;
    if (Effect == DROPEFFECT_LINK) {
      Bytes += StringToAnsiBytes(name, '?');
      Bytes += '\0';
      continue;
    }
    result = E_FAIL;
    Bytes = ReadWholeFile(name);
    result = S_OK;
    break;
  }
  return result;
}

HRESULT TVXHexEditorEx::InsertFromDataObject(IDataObject* DataObject, TVXHDataTarget Target, uint32_t& Effect) {
  HRESULT result = E_FAIL;
  QByteArray bytes;
  TWaitCursor wait(*this);
  TClipFormat& format = Target == dtDrop ? FDropFormat : FPasteFormat;
  // Our own format and file lists need no question. For any other format, ChooseDataFormat
  // decides, possibly changing format and FClipboardAsHexText; refusing ends with no effect.
  if (format != CF_VXHEXEDITOR && format != CF_HDROP &&
      !ChooseDataFormat(SupportedClipFormats(), DataObject, FClipboardAsHexText, format)) {
    Effect = DROPEFFECT_NONE;
    return result;
  }
  TStgMedium medium;  // kept until the bytes are placed: they may refer into its block
  if (format == CF_HDROP) {
    result = ReadFileList(DataObject, Effect, bytes);
  } else if (GetFormatData(DataObject, format, medium)) {
    // Only a memory block or a metafile picture hands over a buffer; other media pass a null
    // pointer and size 0.
    const bool block = medium.tymed == TYMED_HGLOBAL || medium.tymed == TYMED_MFPICT;
    bytes = ClipDataToBytes(block ? reinterpret_cast<const uint8_t*>(medium.hGlobal.constData()) : nullptr, medium,
                            format, UnicodeBigEndian(), block ? medium.hGlobal.size() : 0);
    if (!bytes.isEmpty()) {
      // Reading text as hex digits applies to pastes only; a drop always inserts the text bytes as
      // they are.
      if ((format == CF_TEXT || format == CF_OEMTEXT) && Target == dtPaste && FClipboardAsHexText) {
        if (bytes.size() > qsizetype(INT_MAX)) throw EVXHexEditor(VXHExStrings::InsertTooLarge);
        // Two hex digits make one byte, so half the length plus one is enough. For example, "0A1B"
        // needs a buffer of 3 and yields n = 2.
        QByteArray binary(bytes.size() / 2 + 1, Qt::Uninitialized);
        int n = 0;
        ConvertHexToBin(bytes.constData(), reinterpret_cast<uint8_t*>(binary.data()),
                        static_cast<int>(bytes.size()), SwapNibbles(), n);
        binary.truncate(n);
        bytes = binary;
      }
      result = S_OK;
    }
  }
  qsizetype count = bytes.size();
  // Only whole units are placed: 7 bytes with 2 bytes per unit become 6.
  count -= count % BytesPerUnit();
  // Fewer bytes than one unit, e.g. 3 bytes with 4 per unit, count as nothing to place.
  if (bytes.isEmpty() || count < 1) {
    result = E_FAIL;
  } else {
    // Whether the document may grow by these bytes is the editing operation's to decide: a
    // replaced selection makes room.
    if (count > qsizetype(INT_MAX)) throw EVXHexEditor(VXHExStrings::InsertTooLarge);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (Target == dtPaste) {
      PasteBuffer(data, static_cast<int>(count), VXHExStrings::UndoPaste);
    } else {
      // A negative result means there is no drop marker.
      const int taken = PlaceDroppedBytes(data, static_cast<int>(count), Effect);
      if (taken < 0) {
        result = E_FAIL;
      } else {
        // A move out of one of our controls deletes there only what arrived here; a move
        // that brought nothing in is no move for any source.
        if (auto* own = dynamic_cast<TVXHDataObject*>(DataObject)) own->ReportTaken(taken);
        // A move that placed nothing is reported as no effect, so the source deletes nothing.
        if (taken == 0 && Effect == DROPEFFECT_MOVE) Effect = DROPEFFECT_NONE;
      }
    }
  }
  // Any failure tells the caller that nothing was dropped or pasted.
  if (result != S_OK) Effect = DROPEFFECT_NONE;
  return result;
}

// Without a selection, the caret is first moved onto a unit boundary. When the size may not
// change, the range to overwrite is then selected, clamped at the end: with size 10, p = 8 and
// Count = 4, bytes 8 to 9 are selected.
void TVXHexEditorEx::PasteBuffer(const uint8_t* Data, int Count, const QString& Description) {
  if (!HasSelection()) {
    int p = CellToPosition(Col(), Row());
    if (p % BytesPerUnit() != 0) {
      p = AlignToUnit(p);
      MoveCaretTo(p, CaretInCharField());
    }
    // Without a selection a paste overwrites where the size may not change.
    if (NoSizeChange() && p < DataSize())
      SelectRange(p, static_cast<int>(std::min<int64_t>(DataSize() - 1, int64_t(p) + Count - 1)));
  }
  ReplaceSelection(Data, Count, Description, true);
}
