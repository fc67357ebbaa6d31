// Whole pastes of another program's data into an editor: the reading path, the format
// choice and the placement (the block readers alone are fuzzed in fuzz_ClipData).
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
