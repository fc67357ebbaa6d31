// The inspector's values: byte strings to texts and entries back to bytes, without a window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "app/untDataValues.h"
#include "platform/SysUtils.h"

namespace {

// Decodes the hex text the tables are written in, so each row reads in the same byte order as the
// data.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Wraps the value formatter with a QByteArray. The byte count passed is the whole array, so a
// row's bytes stand for everything from the caret to the end of the data.
QString Show(TInspectorField f, const QByteArray& bytes, const TInspectorSettings& s) {
  // The size is narrowed to int and the chars are reinterpreted as unsigned bytes. A byte such as
  // ff reaches the formatter as 255, not -1.
  return InspectorValueText(f, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()), s);
}

// Relies on default-constructed settings being little-endian. The Little rows decode "3412" as
// 0x1234 = 4660, while Big() reads the same bytes as 0x3412 = 13330.
TInspectorSettings Little() { return {}; }
TInspectorSettings Big() {
  TInspectorSettings s;
  s.BigEndian = true;
  return s;
}
// Sets the character set used by the character field. With unicode on, that field reads two bytes,
// so "4100" shows A, and unicodeBE reads them the other way round, so "0041" also shows A. A
// single byte "41" with unicode on shows "-", because the second byte is missing.
TInspectorSettings Charset(TVXHTranslationKind kind, bool unicode = false, bool unicodeBE = false) {
  TInspectorSettings s;
  s.Translation = kind;
  s.UnicodeChars = unicode;
  s.UnicodeBigEndian = unicodeBE;
  return s;
}

// One row of the display table. Settings travel with the row because byte order and character set
// change the text for the same bytes.
struct TShowCase {
  TInspectorField Field;
  const char* Bytes;  // hex; the bytes from the caret to the end of the data (at most eight)
  TInspectorSettings Settings;
  const char* Expected;
};

// Uses the field's caption with default settings only to label failure messages.
std::string Name(TInspectorField f) { return InspectorFieldCaption(f, {}).toStdString(); }

}  // namespace

// Checks the text for fixed byte strings, covering integer widths, both byte orders, float special
// values, the decimal comma, character sets, broken UTF-8 and UTF-16 sequences, and date edges.
TEST(InspectorValues, BytesAreShownAsEveryKindOfValue) {
  const TShowCase cases[] = {
      {ifInt8, "ff", Little(), "-1"},
      {ifUInt8, "ff", Little(), "255"},
      {ifInt16, "0080", Little(), "-32768"},
      {ifInt16, "8000", Big(), "-32768"},
      {ifUInt16, "3412", Little(), "4660"},
      {ifUInt16, "3412", Big(), "13330"},
      {ifInt32, "feffffff", Little(), "-2"},
      {ifUInt32, "feffffff", Little(), "4294967294"},
      {ifInt32, "fffffffe", Big(), "-2"},
      {ifInt64, "0000000000000080", Little(), "-9223372036854775808"},
      {ifUInt64, "ffffffffffffffff", Little(), "18446744073709551615"},
      {ifInt64, "0102030405060708", Big(), "72623859790382856"},
      // Floating point: NaN, both infinities, negative zero, decimal comma, shortest text.
      {ifFloat32, "0000c07f", Little(), "NaN"},
      {ifFloat32, "0000807f", Little(), "∞"},
      {ifFloat32, "000080ff", Little(), "-∞"},
      {ifFloat32, "00000080", Little(), "-0"},
      {ifFloat32, "0000c03f", Little(), "1,5"},
      {ifFloat32, "3fc00000", Big(), "1,5"},
      {ifFloat32, "cdcccc3d", Little(), "0,1"},
      {ifFloat32, "01000000", Little(), "1e-45"},
      {ifFloat64, "000000000000f03f", Little(), "1"},
      {ifFloat64, "9a9999999999b93f", Little(), "0,1"},
      {ifFloat64, "000000000000f0ff", Little(), "-∞"},
      {ifFloat64, "000000000000f87f", Little(), "NaN"},
      {ifFloat64, "c000000000000000", Big(), "-2"},
      {ifBinary, "41", Little(), "01000001"},
      {ifOctal, "41", Little(), "101"},
      {ifOctal, "ff", Little(), "377"},
      // The character in the window's character set.
      {ifCharacter, "41", Charset(tkAsIs), "A U+0041"},
      {ifCharacter, "80", Charset(tkAsIs), "€ U+20AC"},
      {ifCharacter, "0a", Charset(tkAsIs), "U+000A"},
      {ifCharacter, "84", Charset(tkDos8), "ä U+00E4"},
      {ifCharacter, "80", Charset(tkASCII), "ungültig"},
      {ifCharacter, "80", Charset(tkMac), "Ä U+00C4"},
      {ifCharacter, "c1", Charset(tkBCD), "A U+0041"},
      {ifCharacter, "4100", Charset(tkAsIs, true), "A U+0041"},
      {ifCharacter, "0041", Charset(tkAsIs, true, true), "A U+0041"},
      {ifCharacter, "41", Charset(tkAsIs, true), "-"},
      // UTF-8: valid sequences, broken ones, and one cut off by the end of the data.
      {ifUtf8, "41", Little(), "A U+0041"},
      {ifUtf8, "c3a4", Little(), "ä U+00E4"},
      {ifUtf8, "e282ac", Little(), "€ U+20AC"},
      {ifUtf8, "f09f9880", Little(), "😀 U+1F600"},
      {ifUtf8, "80", Little(), "ungültig"},
      {ifUtf8, "c080", Little(), "ungültig"},
      {ifUtf8, "e08080", Little(), "ungültig"},
      {ifUtf8, "eda080", Little(), "ungültig"},
      {ifUtf8, "f4908080", Little(), "ungültig"},
      {ifUtf8, "f5808080", Little(), "ungültig"},
      {ifUtf8, "e241", Little(), "ungültig"},
      {ifUtf8, "e282", Little(), "-"},
      // UTF-16 in the inspector's byte order, surrogate pairs included.
      {ifUtf16, "e400", Little(), "ä U+00E4"},
      {ifUtf16, "00e4", Big(), "ä U+00E4"},
      {ifUtf16, "3dd800de", Little(), "😀 U+1F600"},
      {ifUtf16, "3dd8", Little(), "-"},
      {ifUtf16, "3dd84100", Little(), "ungültig"},
      {ifUtf16, "00de", Little(), "ungültig"},
      // Dates.
      {ifUnixTime, "00000000", Little(), "01.01.1970 00:00:00 UTC"},
      {ifUnixTime, "ffffff7f", Little(), "19.01.2038 03:14:07 UTC"},
      {ifUnixTime, "00000080", Little(), "13.12.1901 20:45:52 UTC"},
      {ifUnixTime, "7fffffff", Big(), "19.01.2038 03:14:07 UTC"},
      {ifDosDateTime, "c5736f58", Little(), "15.03.2024 14:30:10"},
      {ifDosDateTime, "586f73c5", Big(), "15.03.2024 14:30:10"},
      {ifDosDateTime, "00000000", Little(), "ungültig"},
      {ifDosDateTime, "0000a159", Little(), "ungültig"},  // month 13
  };
  // Each row is checked twice: first the shown text, then, for character fields, whether that text
  // parses back.
  for (const TShowCase& c : cases) {
    const QString shown = QString::fromUtf8(c.Expected);
    // The streamed context names the field, the hex input and the byte order. A failing row can
    // then be found without counting table entries.
    EXPECT_EQ(Show(c.Field, Hex(c.Bytes), c.Settings), shown)
        << Name(c.Field) << " of " << c.Bytes << (c.Settings.BigEndian ? " big endian" : "");
    // A character as shown, with its number, reads back as the bytes it came from.
    if ((c.Field == ifCharacter || c.Field == ifUtf8 || c.Field == ifUtf16) && shown.contains(QStringLiteral(" U+")))
      EXPECT_TRUE(Hex(c.Bytes).startsWith(InspectorValueBytes(c.Field, shown, c.Settings)))
          << Name(c.Field) << " \"" << c.Expected << "\"";
  }
}

// Each field gets one byte fewer than it needs. Int16 gets 1 byte, UInt32 gets 3, DosDateTime gets
// 2, and the one-byte fields get 0. Each case must show the no-value text instead of reading past
// the end.
TEST(InspectorValues, AValueThatRunsPastTheEndShowsADash) {
  const struct {
    TInspectorField Field;
    int Available;
  } cases[] = {{ifInt8, 0}, {ifBinary, 0}, {ifInt16, 1}, {ifUInt32, 3}, {ifFloat32, 3}, {ifInt64, 7},
               {ifFloat64, 7}, {ifUnixTime, 3}, {ifDosDateTime, 2}, {ifUtf8, 0}, {ifUtf16, 1}, {ifCharacter, 0}};
  // Real data is cut with left(c.Available), so only the length can cause the dash, not the
  // content.
  const QByteArray bytes = Hex("0102030405060708");
  for (const auto& c : cases)
    EXPECT_EQ(Show(c.Field, bytes.left(c.Available), Little()), InspectorNoValue)
        << Name(c.Field) << " with " << c.Available << " bytes left";
}

// Covers the entry forms the parser accepts: surrounding spaces, a 0x prefix, a decimal comma or
// point, "unendlich" and "-∞", binary digits split by a space, a character given either as itself
// or as U+XXXX, and dates without seconds. A DOS date alone gives a time of zero, so "15.03.2024"
// big-endian gives 586f0000.
TEST(InspectorValues, EntriesBecomeBytes) {
  const struct {
    TInspectorField Field;
    const char* Text;
    TInspectorSettings Settings;
    const char* Bytes;
  } cases[] = {
      {ifInt8, "-128", Little(), "80"},
      {ifInt8, " 127 ", Little(), "7f"},
      {ifUInt8, "0xFF", Little(), "ff"},
      {ifInt16, "-2", Big(), "fffe"},
      {ifUInt16, "4660", Little(), "3412"},
      {ifInt32, "-2", Little(), "feffffff"},
      {ifUInt32, "4294967295", Little(), "ffffffff"},
      {ifInt64, "-9223372036854775808", Little(), "0000000000000080"},
      {ifUInt64, "18446744073709551615", Big(), "ffffffffffffffff"},
      {ifFloat32, "1,5", Little(), "0000c03f"},
      {ifFloat32, "1.5", Big(), "3fc00000"},
      {ifFloat32, "-∞", Little(), "000080ff"},
      {ifFloat32, "NaN", Little(), "0000c07f"},
      {ifFloat32, "-0", Little(), "00000080"},
      {ifFloat32, "1e-45", Little(), "01000000"},
      {ifFloat64, "0,1", Little(), "9a9999999999b93f"},
      {ifFloat64, "unendlich", Little(), "000000000000f07f"},
      {ifBinary, "0100 0001", Little(), "41"},
      {ifBinary, "1", Little(), "01"},
      {ifOctal, "377", Little(), "ff"},
      {ifCharacter, "€", Charset(tkAsIs), "80"},
      {ifCharacter, "U+0041", Charset(tkAsIs), "41"},
      {ifCharacter, "B U+0042", Charset(tkAsIs), "42"},
      {ifCharacter, " ", Charset(tkAsIs), "20"},
      {ifCharacter, "Ä", Charset(tkMac), "80"},
      {ifCharacter, "A", Charset(tkBCD), "c1"},
      {ifCharacter, "ä", Charset(tkDos8), "84"},
      {ifCharacter, "ä", Charset(tkAsIs, true, true), "00e4"},
      {ifUtf8, "€", Little(), "e282ac"},
      {ifUtf8, "U+1F600", Little(), "f09f9880"},
      {ifUtf16, "😀", Little(), "3dd800de"},
      {ifUtf16, "ä", Big(), "00e4"},
      {ifUnixTime, "01.01.1970 00:00:00 UTC", Little(), "00000000"},
      {ifUnixTime, "19.1.2038 3:14:07", Little(), "ffffff7f"},
      {ifUnixTime, "-1", Little(), "ffffffff"},
      {ifDosDateTime, "15.03.2024 14:30:10", Little(), "c5736f58"},
      {ifDosDateTime, "15.03.2024", Big(), "586f0000"},
  };
  for (const auto& c : cases) {
    QByteArray bytes;
    // Catching the base Exception turns a rejected entry into a failure for that row only. The
    // continue lets the remaining rows still run.
    try {
      bytes = InspectorValueBytes(c.Field, QString::fromUtf8(c.Text), c.Settings);
    } catch (const Exception& e) {
      ADD_FAILURE() << Name(c.Field) << " \"" << c.Text << "\": " << e.Message().toStdString();
      continue;
    }
    EXPECT_EQ(bytes.toHex(), QByteArray(c.Bytes)) << Name(c.Field) << " \"" << c.Text << "\"";
  }
}

// Compares the exact German message for each rejected entry. These messages are what the dock
// shows the user as "error: …".
TEST(InspectorValues, BadEntriesGetAGermanMessage) {
  const struct {
    TInspectorField Field;
    const char* Text;
    TInspectorSettings Settings;
    const char* Message;
  } cases[] = {
      {ifInt8, "128", Little(), "Der Wert muss zwischen -128 und 127 liegen."},
      {ifUInt8, "-1", Little(), "Der Wert muss zwischen 0 und 255 liegen."},
      {ifUInt32, "4294967296", Little(), "Der Wert muss zwischen 0 und 4294967295 liegen."},
      {ifInt64, "9223372036854775808", Little(),
       "Der Wert muss zwischen -9223372036854775808 und 9223372036854775807 liegen."},
      {ifUInt64, "99999999999999999999", Little(), "Der Wert muss zwischen 0 und 18446744073709551615 liegen."},
      {ifInt16, "12a", Little(), "\"12a\" ist keine gültige ganze Zahl."},
      {ifInt32, "   ", Little(), "Bitte einen Wert eingeben."},
      {ifFloat32, "1e39", Little(), "Der Wert liegt außerhalb des Bereichs einer 32-Bit-Gleitkommazahl."},
      {ifFloat32, "1e-50", Little(), "Der Wert liegt außerhalb des Bereichs einer 32-Bit-Gleitkommazahl."},
      {ifFloat64, "1.000,5", Little(), "\"1.000,5\" ist keine gültige Gleitkommazahl."},
      {ifFloat64, "0x10", Little(), "\"0x10\" ist keine gültige Gleitkommazahl."},
      {ifBinary, "100000000", Little(), "\"100000000\" ist keine gültige Binärzahl (bis zu acht Ziffern 0 und 1)."},
      {ifBinary, "102", Little(), "\"102\" ist keine gültige Binärzahl (bis zu acht Ziffern 0 und 1)."},
      {ifOctal, "400", Little(), "\"400\" ist keine gültige Oktalzahl für ein Byte (0 bis 377)."},
      {ifCharacter, "AB", Charset(tkAsIs), "Bitte genau ein Zeichen oder seine Nummer als U+XXXX eingeben."},
      {ifCharacter, "B U+0041", Charset(tkAsIs),
       "\"B\" und U+0041 sind verschiedene Zeichen. Bitte nur das Zeichen oder seine Nummer eingeben."},
      {ifUtf16, "é U+1F600", Little(),
       "\"é\" und U+1F600 sind verschiedene Zeichen. Bitte nur das Zeichen oder seine Nummer eingeben."},
      {ifCharacter, "ä", Charset(tkASCII),
       "Das Zeichen ä U+00E4 kann im Zeichensatz \"ASCII 7 Bit\" nicht eingegeben werden."},
      {ifCharacter, "U+0009", Charset(tkAsIs),
       "Das Zeichen U+0009 kann im Zeichensatz \"Windows\" nicht eingegeben werden."},
      {ifCharacter, "Ω", Charset(tkAsIs), "Das Zeichen Ω U+03A9 kann im Zeichensatz \"Windows\" nicht eingegeben werden."},
      {ifUtf8, "U+D800", Little(), "U+D800 ist kein gültiges Unicode-Zeichen."},
      {ifUtf16, "U+110000", Little(), "U+110000 ist kein gültiges Unicode-Zeichen."},
      {ifUnixTime, "19.01.2038 03:14:08", Little(),
       "Eine 32-Bit-Unix-Zeit reicht nur vom 13.12.1901 20:45:52 bis zum 19.01.2038 03:14:07 UTC."},
      {ifUnixTime, "31.02.2020", Little(), "\"31.02.2020\" ist kein gültiger Zeitpunkt (TT.MM.JJJJ hh:mm:ss)."},
      {ifDosDateTime, "15.03.2024 14:30:11", Little(), "Eine DOS-Zeit kennt nur gerade Sekunden."},
      {ifDosDateTime, "31.12.1979 23:59:58", Little(), "Eine DOS-Zeit reicht nur vom 01.01.1980 bis zum 31.12.2107."},
  };
  for (const auto& c : cases) {
    try {
      // If no exception comes, the row fails and reports the bytes that were produced, so a parser
      // that became too lenient shows what it accepted.
      const QByteArray bytes = InspectorValueBytes(c.Field, QString::fromUtf8(c.Text), c.Settings);
      ADD_FAILURE() << Name(c.Field) << " \"" << c.Text << "\" gave " << bytes.toHex().constData();
    } catch (const EConvertError& e) {
      // Only EConvertError is caught here. Every bad entry must be reported through that type with
      // exactly the table's text.
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << Name(c.Field) << " \"" << c.Text << "\"";
    }
  }
}

// Whatever a numeric or date field shows reads back as the same bytes, so Enter on an
// unchanged value could never alter the data, and an edited value means what it says.
TEST(InspectorValues, EveryShownValueReadsBackAsItsBytes) {
  // Fixed samples cover all zeros, all ones, a lone top bit and a repeated DOS time. These go
  // beside the random ones, so the edges are always tested.
  std::vector<QByteArray> samples = {Hex("0000000000000000"), Hex("ffffffffffffffff"), Hex("0000000000000080"),
                                     Hex("ffffff7f00000000"), Hex("01000000000000f0"), Hex("c5736f58c5736f58")};
  // A fixed seed makes the 200 pseudo-random samples the same on every run, so a failure can be
  // repeated.
  uint64_t x = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 200; ++i) {
    QByteArray b(8, '\0');
    for (char& c : b) {
      // One xorshift step per byte, using shifts of 13, 7 and 17 on the 64-bit state.
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      // Takes the top byte of the state as the next sample byte.
      c = static_cast<char>(x >> 56);
    }
    samples.push_back(b);
  }
  // ifCharacter is not in this list. It depends on the character set, and only default settings
  // are used here, so it is covered only by the round trip in the display table.
  const TInspectorField fields[] = {ifInt8,    ifUInt8,   ifInt16,  ifUInt16, ifInt32,    ifUInt32,
                                    ifInt64,   ifUInt64,  ifFloat32, ifFloat64, ifBinary, ifOctal,
                                    ifUnixTime, ifDosDateTime, ifUtf8, ifUtf16};
  // Each sample is checked in both byte orders. A field's text and its parsed bytes must agree
  // whichever order the inspector uses.
  for (bool big : {false, true}) {
    TInspectorSettings s;
    s.BigEndian = big;
    for (const QByteArray& b : samples)
      for (TInspectorField f : fields) {
        const QString text = Show(f, b, s);
        // Invalid texts stand for no value. NaN is skipped because many bit patterns show as
        // "NaN", but parsing gives one pattern; for example, 0100c07f would come back as 0000c07f.
        if (text == InspectorInvalid || text == QStringLiteral("NaN")) continue;  // no single value to write
        // Parsing the shown text must not throw for any sample. A throw here would end the test,
        // because it is not caught.
        const QByteArray back = InspectorValueBytes(f, text, s);
        // Only the bytes the field uses are compared: back.size() is 2 for Int16, so just the
        // first two sample bytes must match.
        EXPECT_EQ(back.toHex(), b.left(back.size()).toHex())
            << Name(f) << " shown as \"" << text.toStdString() << "\"" << (big ? " big endian" : "");
      }
  }
}
