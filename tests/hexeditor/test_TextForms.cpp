// The text forms of "Kopieren als" and the lenient readers of "Einfügen als": exact texts,
// line breaks, round trips, text from sources, prompts and xxd, and the refusals.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <random>

#include "hexeditor/VXHTextForms.h"

namespace {

// Six bytes whose written form differs from form to form; the expected texts below show each,
// escapes included.
const QByteArray kSample("\x41\x00\x22\x5C\x7F\xFF", 6);

// Only case and nibble order are set; every other option keeps its default.
QByteArray Encode(TVXHTextForm form, const QByteArray& bytes, bool lower = false, bool swap = false) {
  TVXHTextFormOptions o;
  o.LowerCase = lower;
  o.SwapNibbles = swap;
  return EncodeTextForm(form, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), o);
}

// Each byte is the low eight bits of one draw, so the same seed always gives the same bytes.
QByteArray Random(int size, unsigned seed) {
  std::mt19937 gen(seed);
  QByteArray b(size, Qt::Uninitialized);
  for (char& c : b) c = static_cast<char>(gen());
  return b;
}

// The readers, for the forms that can be read back.
TVXHTextReadResult Read(TVXHTextForm form, const QByteArray& text, bool swap = false) {
  // Base64 goes to its own reader; every other form is read as hex text with the same swap flag.
  const QString s = QString::fromUtf8(text);
  return form == tfBase64 ? ReadBase64Text(s) : ReadHexText(s, swap);
}

}  // namespace

TEST(TextForms, ExactTextOfEachForm) {
  const QString hexLine = QStringLiteral("41 00 22 5C 7F FF");
  // Each form's text for the sample in upper case, in lower case, and for no bytes at all.
  const struct {
    TVXHTextForm Form;
    const char* Upper;
    const char* Lower;
    const char* Empty;
  } cases[] = {
      {tfHexSpaced, "41 00 22 5C 7F FF", "41 00 22 5c 7f ff", ""},
      {tfHexPlain, "4100225C7FFF", "4100225c7fff", ""},
      {tfCArray, "const unsigned char data[6] = {\n    0x41, 0x00, 0x22, 0x5C, 0x7F, 0xFF\n};",
       "const unsigned char data[6] = {\n    0x41, 0x00, 0x22, 0x5c, 0x7f, 0xff\n};",
       "const unsigned char data[0] = {\n};"},
      {tfPython, R"(b"A\x00\x22\x5C\x7F\xFF")", R"(b"A\x00\x22\x5c\x7f\xff")", R"(b"")"},
      {tfJava, "byte[] data = { 0x41, 0x00, 0x22, 0x5C, 0x7F, (byte) 0xFF };",
       "byte[] data = { 0x41, 0x00, 0x22, 0x5c, 0x7f, (byte) 0xff };", "byte[] data = {};"},
      {tfJson, "[65, 0, 34, 92, 127, 255]", "[65, 0, 34, 92, 127, 255]", "[]"},
      {tfBase64, "QQAiXH//", "QQAiXH//", ""},
      // 16 bytes a row, two a group: 39 characters of hex digits and blanks, then the text.
      {tfHexDump, "00000000  4100 225C 7FFF                           A.\"\\..",
       "00000000  4100 225c 7fff                           A.\"\\..", ""},
  };
  for (const auto& c : cases) {
    // Names the form in any failure from the three checks below.
    SCOPED_TRACE(TextFormName(c.Form).toStdString());
    EXPECT_EQ(Encode(c.Form, kSample), QByteArray(c.Upper));
    EXPECT_EQ(Encode(c.Form, kSample, true), QByteArray(c.Lower));
    EXPECT_EQ(Encode(c.Form, QByteArray()), QByteArray(c.Empty));
  }
}

TEST(TextForms, ArraysBreakAfterSixteenValues) {
  // 33 values: two full lines of 16 and one line with a single value.
  const QByteArray bytes = Random(33, 1);
  // The values of one line as C writes them.
  auto line = [&](qsizetype from, qsizetype n, bool lower) {
    // Each line of values is indented by four blanks.
    QByteArray text = "    ";
    for (qsizetype i = from; i < from + n; ++i) {
      const QByteArray digits = bytes.mid(i, 1).toHex();
      // ", " between values but not after the last; the caller adds the comma that ends every line
      // but the last.
      text += "0x" + (lower ? digits : digits.toUpper()) + (i + 1 < from + n ? ", " : "");
    }
    return text;
  };
  for (const bool lower : {false, true}) {
    // Five lines: the declaration, three lines of values and the closing brace.
    const QList<QByteArray> c = Encode(tfCArray, bytes, lower).split('\n');
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c[0], "const unsigned char data[33] = {");
    EXPECT_EQ(c[1], line(0, 16, lower) + ',');
    EXPECT_EQ(c[2], line(16, 16, lower) + ',');
    EXPECT_EQ(c[3], line(32, 1, lower));
    EXPECT_EQ(c[4], "};");
  }

  // Java and JSON stay on one line up to 16 values, then take the C layout.
  EXPECT_EQ(Encode(tfJava, bytes.left(16)).count('\n'), 0);
  // 17 values: the opening line, 16 values ending in a comma, one value, the closing line.
  const QList<QByteArray> java = Encode(tfJava, bytes.left(17)).split('\n');
  ASSERT_EQ(java.size(), 4);
  EXPECT_EQ(java[0], "byte[] data = {");
  EXPECT_TRUE(java[1].endsWith(','));
  EXPECT_EQ(java[3], "};");
  // JSON writes decimal numbers, so every value is 7.
  const QList<QByteArray> json = Encode(tfJson, QByteArray(17, '\x07')).split('\n');
  ASSERT_EQ(json.size(), 4);
  EXPECT_EQ(json[0], "[");
  EXPECT_EQ(json[1], "    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,");
  EXPECT_EQ(json[2], "    7");
  EXPECT_EQ(json[3], "]");
}

TEST(TextForms, Base64LinesOfSeventySixCharacters) {
  // 57 bytes encode to exactly 76 characters, 57 / 3 * 4, so one line and no break.
  EXPECT_EQ(Encode(tfBase64, QByteArray(57, 'a')).count('\n'), 0);
  // Across the encoder's pieces too: the same as Qt's text cut into lines.
  for (int size : {58, 57 * 4096, 57 * 4096 + 1, 57 * 8192 + 100}) {
    // The size doubles as the seed.
    const QByteArray bytes = Random(size, size);
    const QByteArray plain = bytes.toBase64();
    QByteArray expected;
    // The reference: Qt's text cut into 76-character slices joined by line breaks, with none at
    // the end.
    for (qsizetype k = 0; k < plain.size(); k += 76) expected += (k ? "\n" : "") + plain.mid(k, 76);
    EXPECT_EQ(Encode(tfBase64, bytes), expected) << size;
  }
}

TEST(TextForms, HexDumpFollowsTheWindowsRows) {
  // Bytes 5..17 of a window with 8 bytes a row in groups of 4: the first row starts blank.
  QByteArray doc(32, '\0');
  // Byte i is 'a' + i, so document byte 5 is 66h.
  for (int i = 0; i < doc.size(); ++i) doc[i] = static_cast<char>('a' + i);
  TVXHTextFormOptions o;
  // With 8 bytes a row, position 5 falls at column 5 of row 0, so five empty byte places come
  // first.
  o.Start = 5;
  o.Dump.BytesPerRow = 8;
  o.Dump.BytesPerColumn = 4;
  // Receives each row's start in the document: 0, 8 and 10h.
  o.Dump.OffsetText = [](uint32_t p) { return QStringLiteral("%1:").arg(p, 4, 16, QLatin1Char('0')); };
  // Each position gives its own character, so the output shows which positions were asked for.
  o.Dump.CharAt = [&](int p) { return static_cast<char16_t>(u'Ä' + p); };  // the window's own characters
  // 13 bytes, positions 5 to 17.
  const QByteArray text = EncodeTextForm(tfHexDump, reinterpret_cast<const uint8_t*>(doc.constData()) + 5, 13, o);
  const QList<QByteArray> lines = text.split('\n');
  auto chars = [](std::initializer_list<int> offsets) {
    QString s;
    for (int k : offsets) s += QChar(u'Ä' + k);
    return s.toUtf8();
  };
  // Positions 5 to 7, 8 to 15, and 16 to 17.
  ASSERT_EQ(lines.size(), 3);
  // offset, two blanks, 8 + 1 + 8 hex places, two blanks, the characters; no blanks at the end
  EXPECT_EQ(lines[0], "0000:" + QByteArray(2 + 11, ' ') + "666768" + QByteArray(2 + 5, ' ') + chars({5, 6, 7}));
  EXPECT_EQ(lines[1], "0008:  696A6B6C 6D6E6F70  " + chars({8, 9, 10, 11, 12, 13, 14, 15}));
  // 4 places are used and 13 of the 17 left blank, then two blanks; nothing is padded after the
  // characters.
  EXPECT_EQ(lines[2], "0010:  7172" + QByteArray(13 + 2, ' ') + chars({16, 17}));

  // One character per 16-bit unit, and the digits low nibble first where the window swaps them.
  o.Start = 0;
  // One character for every two bytes, so CharAt is asked for positions 0 and 2 only.
  o.Dump.CharUnit = 2;
  // 61h is written as 16, its digits in reverse order.
  o.SwapNibbles = true;
  const QByteArray swapped = EncodeTextForm(tfHexDump, reinterpret_cast<const uint8_t*>(doc.constData()), 4, o);
  // Four bytes fill 8 of the 17 places; 9 blanks fill the rest.
  EXPECT_EQ(swapped, "0000:  16263646" + QByteArray(9 + 2, ' ') + chars({0, 2}));
}

TEST(TextForms, SwappedNibblesChangeHexTextOnly) {
  const QByteArray b("\x1F", 1);
  // The swap reverses the digits in hex text only; C and Python keep writing the value 1F.
  EXPECT_EQ(Encode(tfHexSpaced, b, false, true), "F1");
  EXPECT_EQ(Encode(tfHexPlain, b, false, true), "F1");
  EXPECT_EQ(Encode(tfCArray, b, false, true), "const unsigned char data[1] = {\n    0x1F\n};");
  EXPECT_EQ(Encode(tfPython, b, false, true), R"(b"\x1F")");
}

TEST(TextForms, EveryReadableFormRoundTrips) {
  // 1076 bytes, enough to span many lines of every form, ending in zeros.
  const QByteArray bytes = Random(1000, 7) + kSample + QByteArray(70, '\0');
  for (TVXHTextForm form : {tfHexSpaced, tfHexPlain, tfCArray, tfPython, tfJava, tfBase64})
    for (bool lower : {false, true})
      for (bool swap : {false, true}) {
        SCOPED_TRACE(TextFormName(form).toStdString() + (lower ? " lower" : "") + (swap ? " swapped" : ""));
        // Each text is read with the swap flag it was written with.
        const TVXHTextReadResult r = Read(form, Encode(form, bytes, lower, swap), swap);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        EXPECT_EQ(r.Bytes, bytes);
      }
}

TEST(TextForms, LenientHexTextFromSourcesPromptsAndXxd) {
  const QByteArray ab("\x41\x42", 2);
  const struct {
    const char* Name;
    const char* Text;
    QByteArray Bytes;
  } cases[] = {
      {"blanks, commas, line breaks", "41, 00;\r\n 22\t5c\n\n7f ff", kSample},
      {"xxd -p", "4100225c7fff414243444546474849505152535455565758\n595a5b\n", kSample + "ABCDEFGHIPQRSTUVWXYZ["},
      {"C source with comments",
       "/* table */\n#include <stdint.h>\nstatic const uint8_t table[] = {\n  0x41, 0x0, // A and zero\n"
       "  0x22,0x5C, 0X7f, 0xff };\n",
       kSample},
      {"C string", R"("A\0\"\\\177\xff")", kSample},
      {"C casts and chars", "{ (uint8_t)0x41, 'B' }", ab},
      {"Java", "byte[] data = { 0x41, (byte) 0x80 };", QByteArray("\x41\x80", 2)},
      {"Python prompt", ">>> data\nb'A\\x00\"\\\\\\x7f\\xff'\n>>> ", kSample},
      {"Python continuation lines", ">>> bytes([0x41,\n...        0x42])\nb'AB'", ab},
      {"Python calls", "bytearray(b'A')\nbytes([0x42])", ab},
      {"\\x escapes without quotes", "\\x41\\x42", ab},
      {"a run of digits after 0x", "0x4142", ab},
      {"dashes and colons", "41-42:43", QByteArray("ABC")},
      {"nothing but separators", " ,\n", QByteArray()},
  };
  for (const auto& c : cases)
    for (const TVXHTextReadResult& r : {ReadHexText(QString::fromUtf8(c.Text), false), ReadHexText(QByteArray(c.Text), false)}) {
      ASSERT_TRUE(r.Ok) << c.Name << ": " << r.Message.toStdString();
      EXPECT_EQ(r.Bytes, c.Bytes) << c.Name;
    }
  // Swapped nibbles apply to plain digit pairs, as the hex-text clipboard reads them; a C
  // value is a value.
  EXPECT_EQ(ReadHexText(u"1F 0x1F", true).Bytes, QByteArray("\xF1\x1F", 2));
}

TEST(TextForms, RefusalsNameTheFirstBadCharacterAndItsPlace) {
  const struct {
    const char* Text;
    const char* Message;
  } hex[] = {
      {"41 4G", "Das Zeichen \"G\" an Position 5 (Zeile 1, Spalte 5) gehört nicht zu Hex-Text."},
      {"Hallo", "Das Zeichen \"H\" an Position 1 (Zeile 1, Spalte 1) gehört nicht zu Hex-Text."},
      {"41\r\n42 x", "Das Zeichen \"x\" an Position 8 (Zeile 2, Spalte 4) gehört nicht zu Hex-Text."},
      {"41 \xE2\x82\xAC", "Das Zeichen \"€\" an Position 4 (Zeile 1, Spalte 4) gehört nicht zu Hex-Text."},
      {"\xF0\x9F\x98\x80 41 \x01", "Das Zeichen \"\xF0\x9F\x98\x80\" an Position 1 (Zeile 1, Spalte 1) gehört nicht zu Hex-Text."},
      {"41 \x01", "Das Zeichen \"U+0001\" an Position 4 (Zeile 1, Spalte 4) gehört nicht zu Hex-Text."},
      {"41 = 42", "Das Zeichen \"=\" an Position 4 (Zeile 1, Spalte 4) gehört nicht zu Hex-Text."},
      {"41 424 43", "Ungerade Anzahl Hex-Ziffern: Zur Ziffer \"4\" an Position 6 (Zeile 1, Spalte 6) fehlt die zweite "
                    "Ziffer des Bytes."},
      {"0x414", "Ungerade Anzahl Hex-Ziffern: Zur Ziffer \"4\" an Position 5 (Zeile 1, Spalte 5) fehlt die zweite "
                "Ziffer des Bytes."},
      {"41\n'AB", "Die Zeichenkette ab Position 4 (Zeile 2, Spalte 1) ist nicht abgeschlossen."},
      {"\"\\q\"", "Das Zeichen \"q\" an Position 3 (Zeile 1, Spalte 3) gehört nicht zu Hex-Text."},
  };
  // The same from the text in 16 bits and in UTF-8 as the clipboard hands it over.
  for (const auto& c : hex)
    for (const TVXHTextReadResult& r : {ReadHexText(QString::fromUtf8(c.Text), false), ReadHexText(QByteArray(c.Text), false)}) {
      EXPECT_FALSE(r.Ok) << c.Text;
      EXPECT_EQ(r.Message, QString::fromUtf8(c.Message)) << c.Text;
    }

  // A row with Bytes set must be accepted with those bytes; a row with Bytes null must be refused
  // with Message.
  const struct {
    const char* Text;
    const char* Bytes;  // null: refused with Message
    const char* Message;
  } base64[] = {
      {"QUJD", "ABC", nullptr},
      {" QU\r\nJD\n", "ABC", nullptr},
      {"QQ==", "A", nullptr},
      {"QQ", "A", nullptr},
      {"QU!D", nullptr, "Das Zeichen \"!\" an Position 3 (Zeile 1, Spalte 3) gehört nicht zu Base64-Text."},
      {"QQ=A", nullptr, "Das Zeichen \"A\" an Position 4 (Zeile 1, Spalte 4) gehört nicht zu Base64-Text."},
      {"QUJD=", nullptr, "Das Zeichen \"=\" an Position 5 (Zeile 1, Spalte 5) gehört nicht zu Base64-Text."},
      {"QUJDR", nullptr,
       "Der Base64-Text ist unvollständig: Nach dem Zeichen \"R\" an Position 5 (Zeile 1, Spalte 5) fehlen Zeichen."},
      {"QQ=", nullptr,
       "Der Base64-Text ist unvollständig: Nach dem Zeichen \"Q\" an Position 2 (Zeile 1, Spalte 2) fehlen Zeichen."},
  };
  // Padding is optional, as "QQ" shows, but "=" may close only an incomplete group; a single
  // leftover character, as in "QUJDR", cannot hold a byte and is refused as incomplete.
  for (const auto& c : base64)
    for (const TVXHTextReadResult& r : {ReadBase64Text(QString::fromUtf8(c.Text)), ReadBase64Text(QByteArray(c.Text))}) {
      EXPECT_EQ(r.Ok, c.Bytes != nullptr) << c.Text;
      if (c.Bytes) EXPECT_EQ(r.Bytes, QByteArray(c.Bytes)) << c.Text;
      else EXPECT_EQ(r.Message, QString::fromUtf8(c.Message)) << c.Text;
    }
}
