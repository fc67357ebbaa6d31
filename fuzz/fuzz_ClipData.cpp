// The clipboard's and drops' readers on blocks from other programs: every accepted format's
// block converted to bytes, and file-list blocks.
#include <QImage>

#include "FuzzSupport.h"
#include "hexeditorex/VXHClipFormats.h"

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
  return 0;
}
