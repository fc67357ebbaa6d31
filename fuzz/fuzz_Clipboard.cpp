// What arrives from the clipboard or a drop: every accepted format's block converted to
// bytes, file-list blocks, and whole pastes of another program's data into an editor.
#include <QDialog>
#include <QMimeData>

#include "FuzzSupport.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHFormatDialog.h"
#include "hexeditorex/VXHexEditorEx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint8_t knob = Data[0];
  const QByteArray block(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));

  // One accepted format's block, as a global-memory block (pictures as their handles).
  const TClipFormat formats[] = {CF_VXHEXEDITOR, CF_HDROP,  CF_TEXT, CF_RICHTEXT,    CF_UNICODETEXT, CF_BITMAP,
                                 CF_PALETTE,     CF_METAFILEPICT, CF_TIFF, CF_OEMTEXT, CF_DIB, CF_RIFF,
                                 CF_WAVE,        CF_ENHMETAFILE,  CF_LOCALE, CF_REGEDIT_HEXDATA};
  const TClipFormat format = formats[knob % 16];
  TStgMedium medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  if (format == CF_BITMAP) {
    medium.tymed = TYMED_GDI;
    medium.hBitmap = QImage(1 + knob % 7, 1 + block.size() % 5, QImage::Format_RGB32);
  } else if (format == CF_ENHMETAFILE) {
    medium.tymed = TYMED_ENHMF;
    medium.hEnhMetaFile = block;
  }
  const bool handle = medium.tymed == TYMED_GDI || medium.tymed == TYMED_ENHMF;
  try {
    const QByteArray bytes =
        ClipDataToBytes(handle ? nullptr : reinterpret_cast<const uint8_t*>(block.constData()), medium, format,
                        knob & 0x80, handle ? 0 : block.size());
    if (!handle && format != CF_DIB && format != CF_PALETTE && bytes.size() > block.size())
      FuzzFinding("more bytes than the block held");
  } catch (const Exception&) {
    // A block that claims more than it holds is refused with a message.
  }
  DragQueryFiles(block);

  // A whole paste of another program's data: the reading path, the format choice (the
  // dialog picks the preselected entry or is cancelled) and the placement.
  static const char* const types[] = {"text/plain", "text/rtf",
                                      "application/x-qt-windows-mime;value=\"TVXHexeditor Clipboard Format\"",
                                      "application/x-qt-windows-mime;value=\"RegEdit_HexData\"", "image/bmp"};
  QMimeData mime;
  mime.setData(QString::fromLatin1(types[(knob >> 4) % 5]), block);
  if (knob & 0x40) mime.setData(QStringLiteral("text/plain"), block.left(block.size() / 2));
  SetFormatDialogRunner([accept = bool(knob & 0x20)](QDialog&) { return accept ? QDialog::Accepted : QDialog::Rejected; });
  // One editor for the whole run (building a widget costs more than the paste); every
  // input starts it afresh from the same document.
  static TVXHexEditorEx& ed = *new TVXHexEditorEx;
  TMemoryStream doc;
  doc.WriteBuffer("0123456789", 10);
  ed.LoadFromStream(doc);
  ed.SetBytesPerUnit(knob & 8 ? 2 : 1);
  ed.SetNoSizeChange(knob & 4);
  ed.SetClipboardAsHexText(knob & 2);
  TMimeDataObject object(&mime);
  uint32_t effect = DROPEFFECT_COPY;
  try {
    if (Succeeded(ed.QueryDataFormat(&object, dtPaste, effect))) ed.InsertFromDataObject(&object, dtPaste, effect);
  } catch (const Exception&) {
  }
  if ((knob & 4) && ed.DataSize() != 10) FuzzFinding("a paste changed the size while sizes are fixed");
  return 0;
}
