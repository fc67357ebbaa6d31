// The values the data inspector shows for the bytes at the caret, and the bytes an entry
// in one of its fields stands for. Pure functions without widgets.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "hexeditor/VXHTranslationKind.h"

enum TInspectorField : uint8_t {
  ifInt8, ifUInt8, ifInt16, ifUInt16, ifInt32, ifUInt32, ifInt64, ifUInt64,
  ifFloat32, ifFloat64, ifBinary, ifOctal, ifCharacter, ifUtf8, ifUtf16, ifUnixTime, ifDosDateTime
};
constexpr int InspectorFieldCount = 17;
// The most bytes a field reads from the caret on (a 64-bit value).
constexpr int InspectorMaxBytes = 8;

// What decides how the bytes are read.
struct TInspectorSettings {
  bool BigEndian = false;  // the inspector's own switch, for every value wider than a byte
  // The editor window's character set, for the character field.
  TVXHTranslationKind Translation = tkAsIs;
  bool UnicodeChars = false;
  bool UnicodeBigEndian = false;
};

// Shown for a value that runs past the end of the data.
inline const QString InspectorNoValue = QStringLiteral("-");
// Shown for bytes that are no value of the field's kind (broken UTF-8, a month 13).
inline const QString InspectorInvalid = QStringLiteral("ungültig");

// The label of a field; the character field names the window's character set.
QString InspectorFieldCaption(TInspectorField Field, const TInspectorSettings& S);

// The text of a field for the Count bytes from the caret on (Count may be below
// InspectorMaxBytes at the end of the data, or 0).
QString InspectorValueText(TInspectorField Field, const uint8_t* Bytes, int Count, const TInspectorSettings& S);

// The bytes an entry stands for, to be written from the caret on. Raises EConvertError with a
// German message when the entry is no value of the field's kind or lies outside its range.
QByteArray InspectorValueBytes(TInspectorField Field, const QString& Text, const TInspectorSettings& S);
