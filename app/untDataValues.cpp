/*
 * Translates between raw bytes and the text of each inspector field in both directions, and keeps
 * no state of its own. InspectorValueText picks a reader by field after checking that a
 * fixed-width field has enough bytes, and it returns InspectorNoValue or InspectorInvalid when the
 * bytes give no value. InspectorValueBytes parses an entry with the matching parser and builds the
 * bytes through UnsignedBytes in the chosen byte order. A refused entry raises EConvertError with
 * a German message through Fail, so nothing is produced then. The shown texts, with their decimal
 * comma, "U+" numbers and trailing " UTC", are accepted again as entries.
 */
#include "app/untDataValues.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#include "hexeditor/VXHTranslation.h"
#include "platform/CodePages.h"
#include "platform/SysUtils.h"

namespace {

// Shown dates use two-digit day and month; ParseDateTime's "d.M.yyyy" and "H:m:s" read this form
// back, so a shown date can be entered again.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// ---------------------------------------------------------------- bytes and numbers

uint64_t ReadUnsigned(const uint8_t* Bytes, int Size, bool BigEndian) {
  // Builds the value from the most significant byte down: little-endian 34 12 takes 12 first and
  // then 34, giving 0x1234.
  uint64_t v = 0;
  for (int i = 0; i < Size; ++i) {
    const uint8_t b = Bytes[BigEndian ? i : Size - 1 - i];
    v = (v << 8) | b;
  }
  return v;
}

int64_t ReadSigned(const uint8_t* Bytes, int Size, bool BigEndian) {
  const uint64_t v = ReadUnsigned(Bytes, Size, BigEndian);
  // Example: little-endian FF FE reads as 0xFEFF; the shift is 48, and moving the value up and
  // arithmetically back down gives -257. Size 8 gives shift 0.
  const int shift = 64 - 8 * Size;
  // Sign extension through the top bit of the value's own width.
  return static_cast<int64_t>(v << shift) >> shift;
}

QByteArray UnsignedBytes(uint64_t Value, int Size, bool BigEndian) {
  QByteArray r(Size, '\0');
  // Byte i of Value, counting from the least significant, goes to index i for little-endian and to
  // index Size-1-i for big-endian: 0x1234 with Size 2 gives 34 12 or 12 34. Bits above Size bytes
  // are dropped, which is how a negative pattern keeps only its low bytes.
  for (int i = 0; i < Size; ++i) r[BigEndian ? Size - 1 - i : i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
  return r;
}

int FieldWidth(TInspectorField Field) {
  switch (Field) {
    case ifInt8: case ifUInt8: case ifBinary: case ifOctal: return 1;
    case ifInt16: case ifUInt16: return 2;
    case ifInt32: case ifUInt32: case ifFloat32: case ifUnixTime: case ifDosDateTime: return 4;
    case ifInt64: case ifUInt64: case ifFloat64: return 8;
    // Characters, UTF-8 and UTF-16 report 0 here and check their byte count themselves.
    default: return 0;  // variable
  }
}

bool IsSigned(TInspectorField Field) {
  return Field == ifInt8 || Field == ifInt16 || Field == ifInt32 || Field == ifInt64;
}

[[noreturn]] void Fail(const QString& Message) { throw EConvertError(Message); }

QString Quoted(const QString& Text) { return u'"' + Text + u'"'; }

QString RequireText(const QString& Text) {
  const QString t = Text.trimmed();
  if (t.isEmpty()) Fail(QStringLiteral("Bitte einen Wert eingeben."));
  return t;
}

// A decimal number, or a hexadecimal one after "0x" or "$", with an optional sign.
// Magnitudes beyond 64 bits are reported as out of the field's range by the caller.
bool ParseInteger(const QString& Text, bool& Negative, uint64_t& Magnitude, bool& Overflow) {
  QString t = Text;
  Negative = false;
  Overflow = false;
  // One sign, then "0x" in either case or "$" selects hexadecimal: "-0x10" gives Negative with
  // Magnitude 16.
  if (t.startsWith(u'-') || t.startsWith(u'+')) {
    Negative = t.at(0) == u'-';
    t.remove(0, 1);
  }
  int base = 10;
  if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t.remove(0, 2);
  } else if (t.startsWith(u'$')) {
    base = 16;
    t.remove(0, 1);
  }
  // A bare sign or a bare prefix is no number.
  if (t.isEmpty()) return false;
  Magnitude = 0;
  for (QChar c : t) {
    // Only ASCII digits count, so digits of other scripts are refused; the letters a to f count in
    // either case, and only in base 16.
    const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                  : base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f' ? c.toLower().unicode() - 'a' + 10
                                                                             : -1;
    if (d < 0) return false;
    // Flags any step that would pass the 64-bit maximum; the loop goes on, and both callers treat
    // a set Overflow as out of range.
    if (Magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) Overflow = true;
    Magnitude = Magnitude * base + d;
  }
  return true;
}

QByteArray IntegerBytes(TInspectorField Field, const QString& Text, const TInspectorSettings& S) {
  const QString t = RequireText(Text);
  const int size = FieldWidth(Field);
  const int bits = 8 * size;
  bool negative;
  bool overflow;
  uint64_t magnitude;
  if (!ParseInteger(t, negative, magnitude, overflow))
    Fail(Quoted(t) + QStringLiteral(" ist keine gültige ganze Zahl."));
  QString low, high;
  uint64_t pattern = 0;
  bool inRange;
  if (IsSigned(Field)) {
    // For Int16 maxPositive is 32767 and the range shown is -32768 to 32767; -32768 passes as
    // magnitude 32768, which is maxPositive + 1.
    const uint64_t maxPositive = (uint64_t(1) << (bits - 1)) - 1;
    low = QString::number(-static_cast<int64_t>(maxPositive) - 1);
    high = QString::number(maxPositive);
    inRange = !overflow && (negative ? magnitude <= maxPositive + 1 : magnitude <= maxPositive);
    // A negative value becomes its two's complement by subtraction from zero: -128 as Int8 gives a
    // pattern ending in 80, and UnsignedBytes keeps that low byte.
    pattern = negative ? uint64_t(0) - magnitude : magnitude;
  } else {
    // Shifting a 64-bit one by 64 is undefined, so the full width takes the type's maximum
    // directly.
    const uint64_t max = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1;
    low = QStringLiteral("0");
    high = QString::number(max);
    // "-0" counts as zero and is accepted; any other negative entry is out of range for an
    // unsigned field.
    inRange = !overflow && (magnitude <= max) && !(negative && magnitude != 0);
    pattern = magnitude;
  }
  if (!inRange) Fail(QStringLiteral("Der Wert muss zwischen %1 und %2 liegen.").arg(low, high));
  return UnsignedBytes(pattern, size, S.BigEndian);
}

// ---------------------------------------------------------------- floating point

template <typename T>
QString FloatText(T Value) {
  // NaN and the infinities get fixed words; every NaN shows as "NaN", whatever its bits.
  if (std::isnan(Value)) return QStringLiteral("NaN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
  char buf[64];
  // The shortest text that reads back as the same value.
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  QString s = QString::fromLatin1(buf, r.ptr - buf);
  // Shown with a decimal comma; FloatBytes takes comma or point back.
  s.replace(u'.', u',');
  return s;
}

template <typename T>
QByteArray FloatBytes(const QString& Text, const TInspectorSettings& S) {
  const QString t = RequireText(Text);
  const QString name = sizeof(T) == 4 ? QStringLiteral("32-Bit-Gleitkommazahl") : QStringLiteral("64-Bit-Gleitkommazahl");
  // Lowercased so "NaN", "Inf" and "INF" match the words below. The sign is taken off first,
  // because from_chars takes no '+', and it is applied at the end, so "-∞" and "-nan" work and
  // "-0" gives negative zero.
  QString body = t.toLower();
  bool negative = false;
  if (body.startsWith(u'-') || body.startsWith(u'+')) {
    negative = body.at(0) == u'-';
    body.remove(0, 1);
  }
  T value;
  if (body == QStringLiteral("nan")) {
    value = std::numeric_limits<T>::quiet_NaN();
  } else if (body == QStringLiteral("∞") || body == QStringLiteral("inf") || body == QStringLiteral("infinity") ||
             body == QStringLiteral("unendlich")) {
    value = std::numeric_limits<T>::infinity();
  } else {
    // Either decimal separator, never a thousands separator.
    body.replace(u',', u'.');
    const QByteArray latin = body.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    // Only entries that start with a digit or a point reach from_chars, so special values are
    // named only by the words above.
    bool ok = !body.isEmpty() && (body.at(0).isDigit() || body.at(0) == u'.');
    if (ok) {
      // As float, "1e39" reads out of range and its double is above the float maximum, so it is
      // refused; "1e-50" is a nonzero double that becomes 0 as float and is refused too. For
      // double an out-of-range entry fails its second read as well.
      auto r = std::from_chars(first, last, value);
      if (r.ec == std::errc::result_out_of_range) {
        // Reads that underflow or overflow T get their verdict from the wider type.
        double wide;
        r = std::from_chars(first, last, wide);
        if (r.ec != std::errc() || r.ptr != last || wide > static_cast<double>(std::numeric_limits<T>::max()) ||
            (wide != 0 && static_cast<T>(wide) == 0))
          Fail(QStringLiteral("Der Wert liegt außerhalb des Bereichs einer %1.").arg(name));
        value = static_cast<T>(wide);
      } else {
        // The whole text must be consumed: "1,5x" is refused rather than read as 1.5.
        ok = r.ec == std::errc() && r.ptr == last;
      }
    }
    if (!ok) Fail(Quoted(t) + QStringLiteral(" ist keine gültige Gleitkommazahl."));
  }
  if (negative) value = -value;
  // The value's bits are copied out and written like an integer of the same width, in the chosen
  // byte order.
  uint64_t bits = 0;
  if constexpr (sizeof(T) == 4) {
    uint32_t b;
    std::memcpy(&b, &value, 4);
    bits = b;
  } else {
    std::memcpy(&bits, &value, 8);
  }
  return UnsignedBytes(bits, sizeof(T), S.BigEndian);
}

// ---------------------------------------------------------------- characters

QString CodePointText(char32_t Cp) {
  // The number has at least four upper-case hexadecimal digits: 0x41 gives "U+0041", 0x1F600 gives
  // "U+1F600".
  const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(Cp), 4, 16, QLatin1Char('0')).toUpper();
  // The character goes in front only for printable non-surrogate code points up to U+10FFFF, and
  // never for the blank, which would not be visible: 0x41 shows as "A U+0041".
  if (Cp < 0xD800 || (Cp > 0xDFFF && Cp <= 0x10FFFF)) {
    if (QChar::isPrint(Cp) && Cp != 0x20) return QString::fromUcs4(&Cp, 1) + u' ' + code;
  }
  return code;
}

bool IsSurrogate(char32_t Cp) { return Cp >= 0xD800 && Cp <= 0xDFFF; }

// One character as it stands (a blank too), or "U+" and up to six hexadecimal digits,
// optionally after the character itself as the field shows it.
char32_t ParseCodePoint(const QString& Text) {
  // Checked before trimming, so a single blank counts as the character itself.
  const QList<uint> whole = Text.toUcs4();
  if (whole.size() == 1) return whole.first();
  const QString t = RequireText(Text);
  const QList<uint> trimmed = t.toUcs4();
  if (trimmed.size() == 1) return trimmed.first();
  // "A U+0041" splits into "A" in front and "0041" as the number. At most six hexadecimal digits
  // and at most one character in front are accepted.
  const qsizetype u = t.lastIndexOf(QStringLiteral("U+"), -1, Qt::CaseInsensitive);
  const QString hex = u >= 0 ? t.mid(u + 2) : QString();
  const QString before = u >= 0 ? t.left(u).trimmed() : QString();
  bool ok = u >= 0 && !hex.isEmpty() && hex.size() <= 6 && before.toUcs4().size() <= 1;
  uint cp = ok ? hex.toUInt(&ok, 16) : 0;
  if (!ok) Fail(QStringLiteral("Bitte genau ein Zeichen oder seine Nummer als U+XXXX eingeben."));
  // A character changed in front of the number it was shown with (or the other way round):
  // which one was meant is not known, so neither is written.
  if (!before.isEmpty() && before.toUcs4().first() != cp)
    Fail(QStringLiteral("\"%1\" und U+%2 sind verschiedene Zeichen. Bitte nur das Zeichen oder seine Nummer eingeben.")
             .arg(before, QStringLiteral("%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper()));
  // Six digits reach beyond U+10FFFF; ParseUnicodeChar and CharacterBytes refuse such values
  // themselves.
  return cp;
}

char32_t ParseUnicodeChar(const QString& Text) {
  const char32_t cp = ParseCodePoint(Text);
  // Surrogates and values above U+10FFFF have no UTF-8 or UTF-16 form, so they are refused before
  // Utf8Bytes or Utf16Bytes sees them.
  if (cp > 0x10FFFF || IsSurrogate(cp))
    Fail(QStringLiteral("U+%1 ist kein gültiges Unicode-Zeichen.")
             .arg(QStringLiteral("%1").arg(static_cast<uint>(cp), 4, 16, QLatin1Char('0')).toUpper()));
  return cp;
}

QString Utf8Text(const uint8_t* b, int Count) {
  if (Count < 1) return InspectorNoValue;
  const uint8_t b0 = b[0];
  if (b0 < 0x80) return CodePointText(b0);
  int len;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // The lead byte gives the length and its payload bits: C2 to DF two bytes, E0 to EF three, F0 to
  // F4 four.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return InspectorInvalid;  // a continuation byte, an overlong lead or no lead at all
  }
  // What is there must fit; only then may the rest lie past the end.
  for (int i = 1; i < len && i < Count; ++i) {
    // Only the second byte has the narrowed range; later ones must lie between 80 and BF. E0 A0 80
    // gives U+0800, while E0 80 is refused at its second byte.
    const uint8_t lower = i == 1 ? lo : 0x80, upper = i == 1 ? hi : 0xBF;
    if (b[i] < lower || b[i] > upper) return InspectorInvalid;
    cp = (cp << 6) | (b[i] & 0x3F);
  }
  // A valid beginning cut off by the end of the data has no value rather than an invalid one: E2
  // 82 with two bytes left gives InspectorNoValue.
  if (Count < len) return InspectorNoValue;
  return CodePointText(cp);
}

QByteArray Utf8Bytes(char32_t Cp) {
  QByteArray r;
  // Below 0x80 one byte, below 0x800 two, below 0x10000 three, else four: U+20AC becomes E2 82 AC.
  if (Cp < 0x80) {
    r += char(Cp);
  } else if (Cp < 0x800) {
    r += char(0xC0 | (Cp >> 6));
    r += char(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    r += char(0xE0 | (Cp >> 12));
    r += char(0x80 | ((Cp >> 6) & 0x3F));
    r += char(0x80 | (Cp & 0x3F));
  } else {
    r += char(0xF0 | (Cp >> 18));
    r += char(0x80 | ((Cp >> 12) & 0x3F));
    r += char(0x80 | ((Cp >> 6) & 0x3F));
    r += char(0x80 | (Cp & 0x3F));
  }
  return r;
}

QString Utf16Text(const uint8_t* b, int Count, bool BigEndian) {
  if (Count < 2) return InspectorNoValue;
  // One 16-bit unit in the field byte order; a lead surrogate (D800 to DBFF) needs a trail unit in
  // the next two bytes.
  const char32_t u = static_cast<char32_t>(ReadUnsigned(b, 2, BigEndian));
  if (u >= 0xDC00 && u <= 0xDFFF) return InspectorInvalid;  // a second half without its first
  if (u < 0xD800 || u > 0xDBFF) return CodePointText(u);
  if (Count < 4) return InspectorNoValue;
  const char32_t v = static_cast<char32_t>(ReadUnsigned(b + 2, 2, BigEndian));
  if (v < 0xDC00 || v > 0xDFFF) return InspectorInvalid;
  // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  return CodePointText(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
}

QByteArray Utf16Bytes(char32_t Cp, bool BigEndian) {
  // The reverse of Utf16Text: U+1F600 minus 0x10000 is 0xF600, giving D800 + 0x3D and DC00 +
  // 0x200.
  if (Cp < 0x10000) return UnsignedBytes(Cp, 2, BigEndian);
  const char32_t v = Cp - 0x10000;
  return UnsignedBytes(0xD800 + (v >> 10), 2, BigEndian) + UnsignedBytes(0xDC00 + (v & 0x3FF), 2, BigEndian);
}

QString CharsetName(const TInspectorSettings& S) {
  // The name used in the character field's caption and in refusal messages.
  if (S.UnicodeChars) return S.UnicodeBigEndian ? VXHStrings::UnicodeBigEndianName : VXHStrings::UnicodeName;
  return TranslationName(S.Translation);
}

QString CharacterText(const uint8_t* b, int Count, const TInspectorSettings& S) {
  if (S.UnicodeChars) {
    // Unicode character mode reads two bytes in the editor's own Unicode byte order, not the one
    // set by the Big Endian box.
    if (Count < 2) return InspectorNoValue;
    return CodePointText(static_cast<char32_t>(ReadUnsigned(b, 2, S.UnicodeBigEndian)));
  }
  if (Count < 1) return InspectorNoValue;
  // For other translations the byte passes through TranslateFromForeign and then AnsiToUnicode to
  // the code point shown.
  if (S.Translation == tkASCII && b[0] > 0x7F) return InspectorInvalid;  // not in the 7-bit set
  uint8_t c;
  TranslateFromForeign(S.Translation, b, &c, 1);
  return CodePointText(AnsiToUnicode(c));
}

QByteArray CharacterBytes(const QString& Text, const TInspectorSettings& S) {
  const char32_t cp = ParseCodePoint(Text);
  const QString refused = QStringLiteral("Das Zeichen %1 kann im Zeichensatz \"%2\" nicht eingegeben werden.")
                              .arg(CodePointText(cp), CharsetName(S));
  // As typing into the character field: no control codes.
  if (cp < 0x20 || cp > 0xFFFF || IsSurrogate(cp)) Fail(refused);
  // In Unicode mode the code point is written as two bytes in the editor's Unicode byte order.
  if (S.UnicodeChars) return UnsignedBytes(cp, 2, S.UnicodeBigEndian);
  uint8_t c;
  // Otherwise the character needs an ANSI byte, and CharToDataByte must map that to a data byte; a
  // result of 0 counts as refused.
  if (!UnicodeToAnsi(static_cast<char16_t>(cp), c)) Fail(refused);
  const uint8_t b = CharToDataByte(S.Translation, c);
  if (b == 0) Fail(refused);
  return QByteArray(1, static_cast<char>(b));
}

// ---------------------------------------------------------------- dates

QString DosDateTimeText(uint32_t v) {
  // The low 16 bits hold the time (seconds halved in bits 0 to 4, minute in 5 to 10, hour in 11 to
  // 15), the high 16 the date (day in 0 to 4, month in 5 to 8, years since 1980 from 9). The value
  // 0 has day and month 0 and shows as invalid.
  const int time = v & 0xFFFF, date = v >> 16;
  const int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
  const int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59) return InspectorInvalid;
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toString(kDateFormat);
}

// "TT.MM.JJJJ", optionally followed by "hh:mm" or "hh:mm:ss".
bool ParseDateTime(const QString& Text, QDate& Date, QTime& Time) {
  // The date and an optional time are separated by blanks; more than two parts are refused.
  const QStringList parts = Text.split(u' ', Qt::SkipEmptyParts);
  if (parts.isEmpty() || parts.size() > 2) return false;
  // One- or two-digit day and month are accepted. Without a time the moment is midnight, and hours
  // and minutes alone are tried when "H:m:s" fails.
  Date = QDate::fromString(parts.at(0), QStringLiteral("d.M.yyyy"));
  Time = QTime(0, 0, 0);
  if (parts.size() == 2) {
    Time = QTime::fromString(parts.at(1), QStringLiteral("H:m:s"));
    if (!Time.isValid()) Time = QTime::fromString(parts.at(1), QStringLiteral("H:m"));
  }
  return Date.isValid() && Time.isValid();
}

QString DateFormatHint(const QString& t) {
  return Quoted(t) + QStringLiteral(" ist kein gültiger Zeitpunkt (TT.MM.JJJJ hh:mm:ss).");
}

QByteArray UnixTimeBytes(const QString& Text, const TInspectorSettings& S) {
  QString t = RequireText(Text);
  // The trailing "UTC" of the shown value is dropped, so the shown text can be entered again.
  if (t.endsWith(QStringLiteral("UTC"), Qt::CaseInsensitive)) t = t.chopped(3).trimmed();
  qint64 seconds;
  bool negative;
  bool overflow;
  uint64_t magnitude;
  // Text without a point that parses as an integer is taken as seconds; everything else must be a
  // date.
  if (!t.contains(u'.') && ParseInteger(t, negative, magnitude, overflow)) {
    // Magnitudes above 2^40, overflowing ones included, become 2^40, far outside the 32-bit range
    // checked below, so huge entries get the range message.
    seconds = overflow || magnitude > (uint64_t(1) << 40) ? (qint64(1) << 40) : qint64(magnitude);
    if (negative) seconds = -seconds;
  } else {
    QDate date;
    QTime time;
    // The message quotes the entry as typed, its UTC suffix included.
    if (!ParseDateTime(t, date, time)) Fail(DateFormatHint(RequireText(Text)));
    seconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
  }
  // Stored as signed 32 bits: -1 becomes FF FF FF FF and reads back as one second before the
  // epoch.
  if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
    Fail(QStringLiteral("Eine 32-Bit-Unix-Zeit reicht nur vom 13.12.1901 20:45:52 bis zum 19.01.2038 03:14:07 UTC."));
  return UnsignedBytes(static_cast<uint32_t>(static_cast<int32_t>(seconds)), 4, S.BigEndian);
}

QByteArray DosDateTimeBytes(const QString& Text, const TInspectorSettings& S) {
  const QString t = RequireText(Text);
  QDate date;
  QTime time;
  if (!ParseDateTime(t, date, time)) Fail(DateFormatHint(t));
  // Seven bits of years since 1980 reach 127, hence the upper year 2107.
  if (date.year() < 1980 || date.year() > 2107)
    Fail(QStringLiteral("Eine DOS-Zeit reicht nur vom 01.01.1980 bis zum 31.12.2107."));
  // Seconds are stored halved, so an odd second cannot be kept.
  if (time.second() % 2 != 0) Fail(QStringLiteral("Eine DOS-Zeit kennt nur gerade Sekunden."));
  // Packs the fields as DosDateTimeText unpacks them: the date in the high 16 bits, the time in
  // the low 16.
  const uint32_t dosDate = ((date.year() - 1980) << 9) | (date.month() << 5) | date.day();
  const uint32_t dosTime = (time.hour() << 11) | (time.minute() << 5) | (time.second() / 2);
  return UnsignedBytes((dosDate << 16) | dosTime, 4, S.BigEndian);
}

}  // namespace

// ---------------------------------------------------------------- public

QString InspectorFieldCaption(TInspectorField Field, const TInspectorSettings& S) {
  // Only the character field's caption depends on the settings.
  switch (Field) {
    case ifInt8: return QStringLiteral("8 Bit mit Vorzeichen");
    case ifUInt8: return QStringLiteral("8 Bit ohne Vorzeichen");
    case ifInt16: return QStringLiteral("16 Bit mit Vorzeichen");
    case ifUInt16: return QStringLiteral("16 Bit ohne Vorzeichen");
    case ifInt32: return QStringLiteral("32 Bit mit Vorzeichen");
    case ifUInt32: return QStringLiteral("32 Bit ohne Vorzeichen");
    case ifInt64: return QStringLiteral("64 Bit mit Vorzeichen");
    case ifUInt64: return QStringLiteral("64 Bit ohne Vorzeichen");
    case ifFloat32: return QStringLiteral("32 Bit Gleitkomma");
    case ifFloat64: return QStringLiteral("64 Bit Gleitkomma");
    case ifBinary: return QStringLiteral("Binär");
    case ifOctal: return QStringLiteral("Oktal");
    case ifCharacter: return QStringLiteral("Zeichen (%1)").arg(CharsetName(S));
    case ifUtf8: return QStringLiteral("UTF-8");
    case ifUtf16: return QStringLiteral("UTF-16");
    case ifUnixTime: return QStringLiteral("Unix-Zeit (32 Bit)");
    case ifDosDateTime: return QStringLiteral("DOS-Datum/Zeit");
  }
  return QString();
}

QString InspectorValueText(TInspectorField Field, const uint8_t* Bytes, int Count, const TInspectorSettings& S) {
  const int width = FieldWidth(Field);
  // A fixed-width field needs its full width: with 3 bytes left every 32- and 64-bit field shows
  // InspectorNoValue, while the character fields check their own needs.
  if (width > 0 && Count < width) return InspectorNoValue;
  switch (Field) {
    case ifInt8: case ifInt16: case ifInt32: case ifInt64:
      return QString::number(ReadSigned(Bytes, width, S.BigEndian));
    case ifUInt8: case ifUInt16: case ifUInt32: case ifUInt64:
      return QString::number(ReadUnsigned(Bytes, width, S.BigEndian));
    case ifFloat32: {
      const uint32_t bits = static_cast<uint32_t>(ReadUnsigned(Bytes, 4, S.BigEndian));
      float f;
      std::memcpy(&f, &bits, 4);
      return FloatText(f);
    }
    case ifFloat64: {
      const uint64_t bits = ReadUnsigned(Bytes, 8, S.BigEndian);
      double d;
      std::memcpy(&d, &bits, 8);
      return FloatText(d);
    }
    // Binary shows eight digits and octal three, both padded with zeros: the byte 0x41 gives
    // 01000001 and 101.
    case ifBinary: return QStringLiteral("%1").arg(uint(Bytes[0]), 8, 2, QLatin1Char('0'));
    case ifOctal: return QStringLiteral("%1").arg(uint(Bytes[0]), 3, 8, QLatin1Char('0'));
    case ifCharacter: return CharacterText(Bytes, Count, S);
    case ifUtf8: return Utf8Text(Bytes, Count);
    case ifUtf16: return Utf16Text(Bytes, Count, S.BigEndian);
    case ifUnixTime: {
      // The four bytes are taken as signed, so values above 0x7FFFFFFF show moments before the
      // epoch.
      const qint64 t = static_cast<int32_t>(ReadUnsigned(Bytes, 4, S.BigEndian));
      return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()).toString(kDateFormat) + QStringLiteral(" UTC");
    }
    case ifDosDateTime: return DosDateTimeText(static_cast<uint32_t>(ReadUnsigned(Bytes, 4, S.BigEndian)));
  }
  return InspectorNoValue;
}

QByteArray InspectorValueBytes(TInspectorField Field, const QString& Text, const TInspectorSettings& S) {
  switch (Field) {
    case ifInt8: case ifUInt8: case ifInt16: case ifUInt16:
    case ifInt32: case ifUInt32: case ifInt64: case ifUInt64:
      return IntegerBytes(Field, Text, S);
    case ifFloat32: return FloatBytes<float>(Text, S);
    case ifFloat64: return FloatBytes<double>(Text, S);
    case ifBinary: {
      QString t = RequireText(Text);
      // Blanks are removed, so groups such as "0100 0001" are accepted; base 2 refuses any other
      // digit.
      t.remove(u' ');
      bool ok = t.size() <= 8 && !t.isEmpty();
      const uint v = ok ? t.toUInt(&ok, 2) : 0;
      if (!ok) Fail(Quoted(RequireText(Text)) + QStringLiteral(" ist keine gültige Binärzahl (bis zu acht Ziffern 0 und 1)."));
      return QByteArray(1, static_cast<char>(v));
    }
    case ifOctal: {
      const QString t = RequireText(Text);
      // Three octal digits reach 777, so values above 377 are refused separately: "400" fails.
      bool ok = t.size() <= 3;
      const uint v = ok ? t.toUInt(&ok, 8) : 0;
      if (!ok || v > 0377) Fail(Quoted(t) + QStringLiteral(" ist keine gültige Oktalzahl für ein Byte (0 bis 377)."));
      return QByteArray(1, static_cast<char>(v));
    }
    case ifCharacter: return CharacterBytes(Text, S);
    case ifUtf8: return Utf8Bytes(ParseUnicodeChar(Text));
    case ifUtf16: return Utf16Bytes(ParseUnicodeChar(Text), S.BigEndian);
    case ifUnixTime: return UnixTimeBytes(Text, S);
    case ifDosDateTime: return DosDateTimeBytes(Text, S);
  }
  return QByteArray();
}
