// Bytes as the text forms people pass between programs (hex text, C, Python, Java and JSON
// arrays, Base64, a hex dump), and lenient readers that turn pasted hex text or Base64 back
// into bytes. Pure functions, no widget: the editor supplies what its window shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

enum TVXHTextForm : uint8_t {
  tfHexSpaced,  // 41 42 43
  tfHexPlain,   // 414243
  tfCArray,     // const unsigned char data[3] = { ... };
  tfPython,     // b"ABC"
  tfJava,       // byte[] data = { 0x41, (byte) 0x80 };
  tfJson,       // [65, 66, 67]
  tfBase64,     // 76 characters a line
  tfHexDump     // offset, hex and text columns, one line a window row
};
inline constexpr int kTextFormCount = 8;

// The names the menus and the save dialog show.
QString TextFormName(TVXHTextForm Form);

// How the window shows its rows, for the hex dump.
struct TVXHDumpLayout {
  int BytesPerRow = 16;
  int BytesPerColumn = 2;  // a blank between the groups of hex digits
  int CharUnit = 1;        // 2 when the text column shows one 16-bit character per two bytes
  // The offset column's text for the row starting at this document position.
  std::function<QString(uint32_t)> OffsetText;
  // The character the text column shows for the unit at this document position.
  std::function<char16_t(int)> CharAt;
};

struct TVXHTextFormOptions {
  bool LowerCase = false;    // hex digits a-f instead of A-F
  bool SwapNibbles = false;  // hex text and dump digits low nibble first, as the window shows them
  int Start = 0;             // document position of the first byte (the dump lines up with rows)
  TVXHDumpLayout Dump;
};

// The text of Count bytes in Form, UTF-8, without a line break at the end.
QByteArray EncodeTextForm(TVXHTextForm Form, const uint8_t* Data, qsizetype Count,
                          const TVXHTextFormOptions& Options);

// What a reader made of a text: the bytes, or the German message naming the first
// character it could not read.
struct TVXHTextReadResult {
  QByteArray Bytes;
  bool Ok = false;
  qsizetype ErrorIndex = -1;  // index of the character named, in the units of the text read
  QString Message;
};

// Hex text as it is copied from hex editors, C and Java sources, Python prompts and xxd -p:
// blanks, line breaks, commas, 0x prefixes, \x escapes, array punctuation, casts, a leading
// declaration up to "=", comments and prompt input lines are passed over; quoted strings give
// their characters' bytes. Each group of digits needs an even count. With SwapNibbles the
// plain digit pairs are read low nibble first, as the hex-text clipboard reads them.
// ErrorIndex counts the units of the text given: UTF-16 units, or bytes of UTF-8.
TVXHTextReadResult ReadHexText(QStringView Text, bool SwapNibbles);
TVXHTextReadResult ReadHexText(QByteArrayView Utf8, bool SwapNibbles);
// Base64 (RFC 4648 alphabet, "=" padding only at the end); blanks and line breaks are
// passed over.
TVXHTextReadResult ReadBase64Text(QStringView Text);
TVXHTextReadResult ReadBase64Text(QByteArrayView Utf8);
