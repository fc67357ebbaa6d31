// The control's clipboard formats: the registered ids, the conversion of a received format
// to bytes, and the choice among several offered formats.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/Clipboard.h"

// Registered when the program starts; held for the whole run.
extern const TClipFormat CF_VXHEXEDITOR;          // "TVXHexeditor Clipboard Format"
extern const TClipFormat CF_REGEDIT_HEXDATA;      // "RegEdit_HexData"
extern const TClipFormat CF_RICHTEXT;             // "Rich Text Format"
extern const TClipFormat CF_FILECONTENTS;         // "FileContents"
extern const TClipFormat CF_FILEDESCRIPTOR;       // "FileGroupDescriptor"
extern const TClipFormat CF_PERFORMEDDROPEFFECT;  // "Performed DropEffect"
extern const TClipFormat CF_LOGICALPERFORMEDDROPEFFECT;  // "Logical Performed DropEffect"

// The format the user last picked in the format dialog, across all editors; -1 at start.
extern int32_t LastChosenFormat;

// The name a format has in the format dialog.
QString ClipFormatDisplayName(TClipFormat Format);

// The formats a data object lists for reading.
class TFormatEnum {
public:
  explicit TFormatEnum(IDataObject* Data);
  bool HasFormat(TClipFormat Format) const;
  // The object's own description of Format; every field all ones when it has none.
  TFormatEtc GetFormatEtc(TClipFormat Format) const;
  const std::vector<TFormatEtc>& Items() const { return FItems; }

private:
  std::vector<TFormatEtc> FItems;
};

// Asks Data for Format with the object's own description of it; false when the object
// does not list the format or does not hand it out.
bool GetFormatData(IDataObject* Data, TClipFormat Format, TStgMedium& Medium);

// The bytes a received format gives. Block is the locked global-memory block of Size bytes,
// or null for formats that travel as handles (in Handle). The result may refer into Block,
// which must then stay alive until the bytes have been used. A private or "RegEdit_HexData"
// block whose length field claims more than the block holds raises EVXHexEditor.
QByteArray ClipDataToBytes(const uint8_t* Block, const TStgMedium& Handle, TClipFormat Format, bool BigEndian,
                           qsizetype Size);

// Chooses among the candidates that Data lists: none gives false, one is taken, several go
// to the format dialog.
bool ChooseDataFormat(const std::vector<TClipFormat>& Candidates, IDataObject* Data, bool& AsHexText,
                      TClipFormat& Format);
