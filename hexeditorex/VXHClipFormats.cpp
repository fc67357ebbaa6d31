/*
 * Registers the control's clipboard formats at start-up and turns what a data object hands over
 * into bytes. A reader lists an object's formats with TFormatEnum, picks one with
 * ChooseDataFormat, fetches it with GetFormatData under the object's own description, and passes
 * the locked block or handle to ClipDataToBytes. The private and "RegEdit_HexData" blocks carry a
 * little-endian length that is checked against the block size before any byte is viewed.
 */
#include "hexeditorex/VXHClipFormats.h"

#include <QBuffer>
#include <cstring>

#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/VXHFormatDialog.h"
#include "hexeditorex/VXHexEditorExStrings.h"

const TClipFormat CF_VXHEXEDITOR = RegisterClipboardFormat(VXHExStrings::ClipboardFormatName);
const TClipFormat CF_REGEDIT_HEXDATA = RegisterClipboardFormat(QStringLiteral("RegEdit_HexData"));
const TClipFormat CF_RICHTEXT = RegisterClipboardFormat(QStringLiteral("Rich Text Format"));
const TClipFormat CF_FILECONTENTS = RegisterClipboardFormat(QStringLiteral("FileContents"));
const TClipFormat CF_FILEDESCRIPTOR = RegisterClipboardFormat(QStringLiteral("FileGroupDescriptor"));
const TClipFormat CF_PERFORMEDDROPEFFECT = RegisterClipboardFormat(QStringLiteral("Performed DropEffect"));
const TClipFormat CF_LOGICALPERFORMEDDROPEFFECT =
    RegisterClipboardFormat(QStringLiteral("Logical Performed DropEffect"));

int32_t LastChosenFormat = -1;

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

[[noreturn]] void Truncated(TClipFormat Id, qsizetype Claimed, qsizetype Held) {
  throw EVXHexEditor(Format(VXHExStrings::TruncatedBlock,
                            {GetClipboardFormatName(Id), static_cast<qint64>(Claimed), static_cast<qint64>(Held)}));
}

// Wraps the bytes without copying them, which is why results of ClipDataToBytes can point into
// Block.
QByteArray View(const uint8_t* p, qsizetype n) { return QByteArray::fromRawData(reinterpret_cast<const char*>(p), n); }

}  // namespace

QString ClipFormatDisplayName(TClipFormat Format) {
  // Ids 1 to 16 take their names from the string table. Other ids use the registered name cut to
  // 512 characters, and an id without a name shows as its number, e.g. "(49321)".
  if (Format >= 1 && Format <= 16) return VXHExStrings::ClipFormatNames[Format - 1];
  const QString name = GetClipboardFormatName(Format).left(512).trimmed();
  return name.isEmpty() ? QStringLiteral("(%1)").arg(Format) : name;
}

TFormatEnum::TFormatEnum(IDataObject* Data) {
  std::shared_ptr<IEnumFORMATETC> e;
  // A null object or a failed enumeration leaves the list empty, so HasFormat is then false for
  // every format.
  if (!Data || Data->EnumFormatEtc(DATADIR_GET, e) != S_OK || !e) return;
  TFormatEtc f;
  uint32_t got = 0;
  while (e->Next(1, &f, &got) == S_OK && got == 1) FItems.push_back(f);
}

bool TFormatEnum::HasFormat(TClipFormat Format) const {
  for (const TFormatEtc& f : FItems)
    if (f.cfFormat == Format) return true;
  return false;
}

TFormatEtc TFormatEnum::GetFormatEtc(TClipFormat Format) const {
  for (const TFormatEtc& f : FItems)
    if (f.cfFormat == Format) return f;
  TFormatEtc none;
  none.cfFormat = 0xFFFF;
  none.ptd = reinterpret_cast<const void*>(~uintptr_t(0));
  none.dwAspect = 0xFFFFFFFF;
  none.lindex = -1;
  none.tymed = 0xFFFFFFFF;
  return none;
}

bool GetFormatData(IDataObject* Data, TClipFormat Format, TStgMedium& Medium) {
  if (!Data) return false;
  const TFormatEnum formats(Data);
  if (!formats.HasFormat(Format)) return false;
  return Data->GetData(formats.GetFormatEtc(Format), Medium) == S_OK;
}

QByteArray ClipDataToBytes(const uint8_t* Block, const TStgMedium& Handle, TClipFormat Format, bool BigEndian,
                           qsizetype Size) {
  // A null Block counts as zero bytes, so no branch below reads through it.
  if (!Block) Size = 0;
  if (Format == CF_VXHEXEDITOR) {
    // A block without the "VXTH" mark and the version value that TVXHDataObject writes gives no
    // bytes rather than an error.
    if (Size < 8 || std::memcmp(Block, "VXTH", 4) != 0 || Le32(Block + 4) != 0x00010001u) return QByteArray();
    if (Size < 12) Truncated(Format, 12, Size);
    const qsizetype n = Le32(Block + 8);
    // E.g. a 20-byte block whose length field says 10 holds only 8 payload bytes, and raises the
    // truncation error with 10 and 8.
    if (n > Size - 12) Truncated(Format, n, Size - 12);
    return View(Block + 12, n);
  }
  if (Format == CF_REGEDIT_HEXDATA) {
    if (Size < 4) Truncated(Format, 4, Size);
    const qsizetype n = Le32(Block);
    if (n > Size - 4) Truncated(Format, n, Size - 4);
    return View(Block + 4, n);
  }
  if (Format == CF_TEXT || Format == CF_OEMTEXT || Format == CF_RICHTEXT) {
    const void* nul = Size > 0 ? std::memchr(Block, 0, static_cast<size_t>(Size)) : nullptr;
    return View(Block, nul ? static_cast<const uint8_t*>(nul) - Block : Size);
  }
  switch (Format) {
    case CF_UNICODETEXT: {
      qsizetype chars = 0;
      while (2 * chars + 1 < Size && (Block[2 * chars] | Block[2 * chars + 1]) != 0) ++chars;
      QByteArray out(2 * chars, Qt::Uninitialized);
      for (qsizetype i = 0; i < chars; ++i) {
        // With BigEndian the two bytes of each unit are swapped, e.g. 41 00 42 00 becomes 00 41 00
        // 42.
        out[2 * i] = static_cast<char>(Block[2 * i + (BigEndian ? 1 : 0)]);
        out[2 * i + 1] = static_cast<char>(Block[2 * i + (BigEndian ? 0 : 1)]);
      }
      return out;
    }
    case CF_BITMAP: {
      if (Handle.hBitmap.isNull()) return QByteArray();
      QByteArray file;
      QBuffer buffer(&file);
      buffer.open(QIODevice::WriteOnly);
      Handle.hBitmap.save(&buffer, "BMP");
      return file;
    }
    case CF_DIB: {
      // Prefixes the device-independent bitmap with a 14-byte header that holds only the "BM"
      // mark; all its other bytes are zero.
      QByteArray out(14, '\0');
      out[0] = 'B';
      out[1] = 'M';
      out.append(reinterpret_cast<const char*>(Block), Size);
      return out;
    }
    case CF_ENHMETAFILE: return Handle.hEnhMetaFile;
    case CF_LOCALE: return View(Block, std::min<qsizetype>(Size, 2));
    default: return View(Block, Size);
  }
}

bool ChooseDataFormat(const std::vector<TClipFormat>& Candidates, IDataObject* Data, bool& AsHexText,
                      TClipFormat& Format) {
  const TFormatEnum listed(Data);
  std::vector<TClipFormat> offered;
  for (TClipFormat c : Candidates)
    if (listed.HasFormat(c)) offered.push_back(c);
  if (offered.empty()) return false;
  // Without the dialog, Format is set only for a single match and AsHexText is left as it was.
  if (offered.size() == 1) {
    Format = offered.front();
    return true;
  }
  return ExecuteFormatSelDialog(offered, Format, AsHexText);
}
