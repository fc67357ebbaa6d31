// The page renderer: page area, page count, rows, header and footer, macros, fonts and colours,
// read back from the page pictures as drawn texts, lines and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

#include "common/TempDir.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/PrintRecorder.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/CodePages.h"
#include "platform/Forms.h"
#include "platform/Printers.h"

// gtest uses this overload to print QString values in failure messages, so a mismatch shows the
// text in quotes instead of raw object bytes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds one character per attribute byte from its low four bits, so attribute 0x12 gives '2'. The
// result is as long as Attr, which lets tests compare a row's classes position by position with
// its Text.
QString Classes(const TTextWithAttr& l) {
  QString s;
  for (char a : l.Attr) s += QChar(u'0' + (a & 0x0F));
  return s;
}
// Reads only bit 0x10 of each attribute: 'B' where it is set, '.' where not. Used with Classes,
// this shows both parts of the attribute under the same row text.
QString Bold(const TTextWithAttr& l) {
  QString s;
  for (char a : l.Attr) s += (a & 0x10) ? u'B' : u'.';
  return s;
}

// Every test prints to an A4 PDF printer at 600 dpi, installed as the current printer. The
// millimetre-to-pixel numbers in the area tests hold only at that resolution. TearDown uninstalls
// the printer again, so no pointer to this fixture's Prn stays installed after the test.
class PrintEngine : public ::testing::Test {
protected:
  TempDir Dir;
  TPrinter Prn;
  TVXHexEditorEx Ed;

  void SetUp() override {
    Prn.Device().setOutputFormat(QPrinter::PdfFormat);
    Prn.Device().setPageSize(QPageSize(QPageSize::A4));
    Prn.Device().setResolution(600);
    SetPrinter(&Prn);
  }
  void TearDown() override { SetPrinter(nullptr); }

  void SetFlags(TVXHPrintFlags f) { Ed.PrintOptions().SetFlags(f); }

  // The page picture replayed onto a recording device, one device pixel per picture pixel.
  std::unique_ptr<RecordingDevice> Render(int page) {
    // CreatePageImage throws for a page index outside the page count. image->Size also sizes the
    // recording device, so nothing falls off its edge.
    const std::unique_ptr<TVXHPageImage> image = Ed.CreatePageImage(page);
    auto dev = std::make_unique<RecordingDevice>(image->Size);
    QPainter p(dev.get());
    // The target rectangle equals the image size, so the replay is unscaled. Recorded coordinates
    // are therefore page pixels that compare directly with PrintArea.
    image->Draw(p, QRectF(QPointF(0, 0), QSizeF(image->Size)));
    return dev;
  }
  // Texts of the data rows (below the header), each row read on its character grid.
  static std::vector<QString> DataRows(const RecordingDevice& dev, double left, int skipRows = 0) {
    // The grid step is the advance of 'w' in the font of the last row's first text. That is a data
    // row unless a footer is set. GridRows then places each recorded character in its column by
    // that step.
    const auto rows = dev.Rows();
    if (rows.empty()) return {};
    const double step = QFontMetricsF(rows.back().second.front()->Font).horizontalAdvance(u'w');
    std::vector<QString> all = dev.GridRows(left, step);
    // skipRows drops leading rows such as the header line. The rest keep the top-to-bottom order
    // from Rows.
    return std::vector<QString>(all.begin() + skipRows, all.end());
  }
  // A printer object on a scratch canvas, for the row and macro rules.
  struct Scratch {
    // The members are built in declaration order, each from the one before it: picture, painter on
    // it, canvas on the painter, printer on the canvas. Reordering them would hand a member an
    // unbuilt object.
    QPicture Picture;
    QPainter Painter{&Picture};
    TVXHCanvas Canvas{Painter};
    TVXHCanvasPrinter Printer;
    // The comma expression sets the editor's font on the canvas before the printer is constructed,
    // so the printer starts with that font. Header and footer are empty, and the 20000 by 30000
    // rectangle is the printer's area.
    Scratch(TVXHexEditorEx& ed, TVXHPrintFlags flags = {})
        : Printer((Canvas.SetFont(ed.Font()), &ed), Canvas, flags, TVXHRect{0, 0, 20000, 30000}, QString(), QString()) {}
  };
};

}  // namespace

TEST(PrintRounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4},
                                          {2.4999, 2}, {2.5001, 3}, {472.44, 472}, {590.55, 591}};
  // Halves go to the even neighbour and other fractions to the nearest integer. For example,
  // 590.55 becomes 591, which is the 25 mm margin at 600 dpi in AreaAt600DpiOnA4.
  for (auto [v, expected] : cases) EXPECT_EQ(RoundHalfEven(v), expected) << v;
  // Beyond the range of int the nearest int, not undefined behaviour.
  EXPECT_EQ(RoundHalfEven(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundHalfEven(-1e12), std::numeric_limits<int>::min());
  // NaN has no nearest integer; the checked result for it is 0.
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

TEST_F(PrintEngine, AreaAt600DpiOnA4) {
  const int pw = Prn.PageWidth(), ph = Prn.PageHeight();
  // A4 is 210 mm wide, and 210 / 25.4 * 600 is about 4961 pixels. So this check confirms that the
  // page is measured at 600 dpi.
  ASSERT_GT(pw, 4000);
  // 20 mm = 472.44 px, 15 mm = 354.33 px, 25 mm = 590.55 px.
  EXPECT_EQ(Ed.PrintArea(), (TVXHRect{472, 354, pw - 591, ph - 591}));
  Ed.PrintOptions().SetMarginLeft(0);
  Ed.PrintOptions().SetMarginBottom(10);
  // A 10 mm bottom margin is 236.22 pixels, which rounds to 236. A zero left margin puts the
  // area's left edge at 0.
  EXPECT_EQ(Ed.PrintArea(), (TVXHRect{0, 354, pw - 591, ph - 236}));
  // A margin of hundreds of metres (pasted into the dialog) leaves no room and no overflow.
  Ed.PrintOptions().SetMarginLeft(std::numeric_limits<int>::max());
  Ed.PrintOptions().SetMarginRight(500000);
  const TVXHRect far = Ed.PrintArea();
  // A left edge beyond the right edge means an empty area. The page count for it is 0, not a
  // negative or overflowing value.
  EXPECT_GT(far.Left, far.Right);
  EXPECT_EQ(Ed.PrintPageCount(), 0);
}

// Each case is checked separately: %p gives the page number passed in, %P the page count, %f the
// file name, %F the full path, and %< and %> the short and long character set names. Unknown
// letters, %%, a trailing % and other percent signs stay as they are.
TEST_F(PrintEngine, MacrosExpandAndOddPercentSignsStay) {
  const QString file = Dir.Write(QStringLiteral("image.dat"), QByteArray(40, 'x'));
  Ed.LoadFromFile(file);
  Scratch s(Ed);
  ASSERT_EQ(s.Printer.PageCount, 1);
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("100%"), QStringLiteral("100%")},
      {QStringLiteral("%x"), QStringLiteral("%x")},
      {QStringLiteral("%%"), QStringLiteral("%%")},
      {QStringLiteral("%%p"), QStringLiteral("%%p")},
      {QStringLiteral("%"), QStringLiteral("%")},
      {QStringLiteral("Seite %p von %P"), QStringLiteral("Seite 7 von 1")},
      {QStringLiteral("%f"), QStringLiteral("image.dat")},
      {QStringLiteral("[%F]"), u'[' + file + u']'},
      {QStringLiteral("%<|%>"), QStringLiteral("WIN|Windows")},
      {QString(), QString()},
  };
  // Page 7 is passed although the document has one page. %p prints the argument as given, while %P
  // still gives 1.
  for (const auto& [text, expected] : cases) EXPECT_EQ(s.Printer.ExpandMacros(text, 7), expected) << text.toStdString();
  const QString time = s.Printer.ExpandMacros(QStringLiteral("%t"), 1);
  // %t depends on the clock, so the test only checks that it was replaced by something non-empty.
  EXPECT_FALSE(time.isEmpty());
  EXPECT_NE(time, QStringLiteral("%t"));
}

// The program speaks German whatever the system's locale: the date as a German desktop shows
// its short date, the time as a clock, without a zone.
TEST_F(PrintEngine, DateAndTimeMacrosAreGerman) {
  // The locale is saved here and restored right after the two expansions, before any check runs.
  // This way a failing expectation cannot leave the German default in place for later tests.
  const QLocale saved;
  InstallGermanLocale();
  LoadBytes(Ed, Counting(8));
  Scratch s(Ed);
  // The date is read before and after the expansion. If midnight passes in between, the expanded
  // date still matches one of the two.
  const QDate before = QDate::currentDate();
  const QString date = s.Printer.ExpandMacros(QStringLiteral("%d"), 1);
  const QString time = s.Printer.ExpandMacros(QStringLiteral("%t"), 1);
  const QDate after = QDate::currentDate();
  QLocale::setDefault(saved);
  EXPECT_TRUE(date == before.toString(QStringLiteral("dd.MM.yyyy")) || date == after.toString(QStringLiteral("dd.MM.yyyy")))
      << date.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch()) << time.toStdString();
}

TEST_F(PrintEngine, CharacterSetNamesInMacros) {
  LoadBytes(Ed, Counting(32));
  const struct {
    TVXHTranslationKind Kind;
    const char* Short;
    const char* Long;
  } cases[] = {{tkAsIs, "WIN", "Windows"},       {tkDos8, "DOS", "Dos 8 Bit"},
               {tkASCII, "ASC", "ASCII 7 Bit"},  {tkMac, "MAC", "Macintosh"},
               {tkBCD, "BCD", "EBCDIC Codepage 38"}, {tkCustom, "Cust", "Custom Translation"}};
  for (const auto& c : cases) {
    Ed.SetTranslation(c.Kind);
    // A new Scratch is built after each SetTranslation, so each printer is made with the kind just
    // set.
    Scratch s(Ed);
    EXPECT_EQ(s.Printer.ExpandMacros(QStringLiteral("%</%>"), 1), QString::fromUtf8(c.Short) + u'/' + QString::fromUtf8(c.Long));
  }
  Ed.SetTranslation(tkAsIs);
  // With 16-bit characters on, the names come from the Unicode setting and no longer from the
  // translation kind; big-endian order gives a third pair.
  Ed.SetUnicodeChars(true);
  EXPECT_EQ(Scratch(Ed).Printer.ExpandMacros(QStringLiteral("%</%>"), 1), QStringLiteral("UC/Unicode"));
  Ed.SetUnicodeBigEndian(true);
  EXPECT_EQ(Scratch(Ed).Printer.ExpandMacros(QStringLiteral("%</%>"), 1), QStringLiteral("UBE/Unicode Big Endian"));
}

TEST_F(PrintEngine, RowTextAndAttributes) {
  // Counting fills byte i with value i. The 20 bytes, at 8 per row and 2 per column, give two full
  // rows and a last row with four bytes.
  LoadBytes(Ed, Counting(20));
  Ed.SetBytesPerRow(8);
  Ed.SetBytesPerColumn(2);
  ASSERT_EQ(Ed.GetOffsetText(20), QStringLiteral("0x14"));
  Ed.SetSelectionRaw(17, 17, 18, false);  // the caret stays on byte 0, row 0
  Scratch s(Ed);

  // The last row: column groups alternate odd (2) and even (1), bytes past the end are blank.
  const TTextWithAttr tail = s.Printer.BuildLine(16, 19, 4);
  // BuildLine takes the first byte, the last data byte and the offset width. Here the row holds
  // bytes 16 to 19 and then four blank byte places in both fields.
  EXPECT_EQ(tail.Text, QStringLiteral("0x10: 1011 1213") + QString(12, u' ') + QStringLiteral("....    "));
  EXPECT_EQ(Classes(tail), QStringLiteral("000000") + "22222" + "11111" + "22222" + "1111" + "11" + "33333333");
  // The selection is bytes 17 and 18. It marks the last two digits of the first group, the first
  // two digits of the second group, and the second and third characters.
  EXPECT_EQ(Bold(tail), QStringLiteral("......") + "..BB." + "BB..." + "....." + "...." + ".." + ".BB.....");

  // The caret's row has a bold offset; a shorter offset is padded to the offset width.
  const TTextWithAttr head = s.Printer.BuildLine(0, 19, 6);
  // With an offset width of 6, the four-character offset "0x00" gets two leading blanks.
  EXPECT_TRUE(head.Text.startsWith(QStringLiteral("  0x00: 0001 0203 0405 0607  ")));
  // Eight bold characters cover the two blanks, "0x00" and ": ". The first hex digit after them is
  // not bold.
  EXPECT_TRUE(Bold(head).startsWith(QStringLiteral("BBBBBBBB.")));
  EXPECT_EQ(head.Text.size(), head.Attr.size());
}

TEST_F(PrintEngine, RowSeparatorsAndDigitForms) {
  QByteArray bytes = Counting(16);
  // A byte above 0x7F and a letter are placed first, so both the digit form and the character form
  // of the row can be checked.
  bytes[0] = char(0xAB);
  bytes[1] = 'A';
  LoadBytes(Ed, bytes);
  Ed.SetBytesPerRow(8);
  Ed.SetBytesPerColumn(4);
  Ed.SetBytesPerBlock(2);
  {
    // A block gap after every 2 bytes in both fields; the column gap after 4 bytes adds one more.
    Scratch s(Ed);
    const TTextWithAttr l = s.Printer.BuildLine(0, 15, 4);
    // The offset width 4 pads "0x0" with one blank. In the character field, each block gap carries
    // class 4 after two class-3 characters. In the digit field, the gaps belong to the column
    // classes.
    EXPECT_EQ(l.Text, QStringLiteral(" 0x0: AB41 0203  0405 0607  \u00abA .. .. .. "));
    EXPECT_EQ(Classes(l), QStringLiteral("000000") + "22222222222" + "111111111" + "11" + "334334334334");
  }
  // A block size of -1 turns block gaps off; nibble swapping and lower case then change only the
  // digit text.
  Ed.SetBytesPerBlock(-1);
  Ed.SetSwapNibbles(true);
  Ed.SetHexLowerCase(true);
  Ed.SetRulerBytesPerUnit(4);
  {
    Scratch s(Ed);
    const TTextWithAttr l = s.Printer.BuildLine(0, 15, 4);
    EXPECT_EQ(s.Printer.ByteHexText(0, 15), QStringLiteral("ba"));
    // ByteHexText for an index past the last data byte (1 past 0) gives two blanks, as wide as a
    // byte's digits.
    EXPECT_EQ(s.Printer.ByteHexText(1, 0), QStringLiteral("  "));
    // With nibbles swapped, bytes 01, 02 and 03 read 10, 20 and 30. Without block gaps, each
    // 4-byte column is one run of eight digits.
    EXPECT_EQ(l.Text, QStringLiteral(" 0x0: ba142030 40506070  \u00abA.. .... "));
  }
}

TEST_F(PrintEngine, SixteenBitCharactersInRows) {
  // 'A', a control code shown as the mask character, and 'Z' big-endian.
  LoadBytes(Ed, QByteArray("A\0\x01\0\0Z\0\0", 8));
  Ed.SetBytesPerRow(8);
  Ed.SetUnicodeChars(true);
  {
    Scratch s(Ed);
    const TTextWithAttr l = s.Printer.BuildLine(0, 5, 3);
    // Little-endian pairs: "A\0" reads as 'A', "\x01\0" reads as 0x0001 and is shown as '.', and
    // "\0Z" reads as U+5A00.
    EXPECT_TRUE(l.Text.endsWith(QStringLiteral("  A.\u5a00 ")));
    EXPECT_TRUE(Classes(l).endsWith(QStringLiteral("3333")));
  }
  Ed.SetUnicodeBigEndian(true);
  Scratch s(Ed);
  // Big-endian pairs over all 8 bytes: U+4100, U+0100, 'Z', and a zero shown as '.'.
  EXPECT_TRUE(s.Printer.BuildLine(0, 7, 3).Text.endsWith(QStringLiteral("  \u4100\u0100Z.")));
}

TEST_F(PrintEngine, HeaderColumnsRuleAndFirstRow) {
  // The header's three parts, split at '|', go to the left, centre and right of the area.
  Ed.PrintOptions().SetPageHeader(QStringLiteral("%f|Seite %p von %P|%d"));
  // Rows per page with this header, from a document larger than a page.
  LoadBytes(Ed, Counting(16 * 500));
  const auto first = Render(1);
  // Page 1 has no footer, so every row but the header is a data row.
  const int perPage = static_cast<int>(first->Rows().size()) - 1;
  ASSERT_GT(perPage, 20);
  // Exactly five pages: four full ones and one row.
  Ed.LoadFromFile(Dir.Write(QStringLiteral("image.dat"), Counting(16 * (4 * perPage + 1))));
  ASSERT_EQ(Ed.PrintPageCount(), 5);

  const auto dev = Render(2);
  const TVXHRect a = Ed.PrintArea();
  const auto rows = dev->Rows();
  ASSERT_GE(rows.size(), 3u);
  const auto& header = rows[0].second;
  ASSERT_EQ(header.size(), 3u);
  EXPECT_EQ(header[0]->Text, QStringLiteral("image.dat"));
  EXPECT_NEAR(header[0]->Baseline.x(), a.Left, 0.5);
  EXPECT_EQ(header[1]->Text, QStringLiteral("Seite 2 von 5"));
  EXPECT_NEAR(header[1]->Baseline.x() + header[1]->Width() / 2, a.Left + a.Width() / 2, 1.5);
  // The %d expected here follows QLocale::system's short format, unlike the German date test
  // above.
  EXPECT_EQ(header[2]->Text, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  EXPECT_NEAR(header[2]->Baseline.x() + header[2]->Width(), a.Right, 1.5);
  EXPECT_NEAR(header[0]->Top(), a.Top, 1);

  // The single rule lies one row pitch below the area top. The first data row starts at two
  // pitches, so one pitch of space separates the rule from the data.
  const double h = rows[2].first - rows[1].first;  // the row pitch
  ASSERT_EQ(dev->Engine.Lines.size(), 1u);
  EXPECT_EQ(dev->Engine.Lines[0], QLineF(a.Left, a.Top + h, a.Right, a.Top + h));
  EXPECT_NEAR(rows[1].second.front()->Top(), a.Top + 2 * h, 1);
  // Page 2 starts with the row after the last one of page 1.
  EXPECT_TRUE(DataRows(*dev, a.Left, 1).front().startsWith(Ed.GetOffsetText(perPage * 16) + u':'));
}

TEST_F(PrintEngine, FooterAtTheBottomWithItsRule) {
  // The empty text before '|' leaves the left part blank, so "Ende" is the centre part and the
  // footer row's first text.
  Ed.PrintOptions().SetPageFooter(QStringLiteral("|Ende"));
  LoadBytes(Ed, Counting(16 * 500));
  const auto dev = Render(1);
  const TVXHRect a = Ed.PrintArea();
  const auto rows = dev->Rows();
  const double h = rows[1].first - rows[0].first;
  const RecordedText* footer = rows.back().second.front();
  EXPECT_EQ(footer->Text, QStringLiteral("Ende"));
  // The footer and its rule both sit one row pitch above the area bottom.
  EXPECT_NEAR(footer->Top(), a.Bottom - h, 1);
  ASSERT_EQ(dev->Engine.Lines.size(), 1u);
  EXPECT_EQ(dev->Engine.Lines[0], QLineF(a.Left, a.Bottom - h, a.Right, a.Bottom - h));
  // The last data row ends above the footer.
  EXPECT_LE(rows[rows.size() - 2].second.front()->Top() + h, a.Bottom - h + 1);
}

TEST_F(PrintEngine, SelectionOnlyPrintsTheSelectedRows) {
  LoadBytes(Ed, Counting(100));
  // With selection-only printing, rows start at the selection's first byte, not at a row boundary.
  // So bytes 3 to 19 give 16 bytes starting at 0x03 and then one byte at 0x13.
  SetFlags({pfSelectionOnly});
  const struct {
    int Low, High;
    std::vector<QString> Rows;
  } cases[] = {
      {37, 37, {QStringLiteral("0x25: 25")}},
      {3, 19, {QStringLiteral("0x03: 0304 0506 0708 090A 0B0C 0D0E 0F10 1112"), QStringLiteral("0x13: 13")}},
  };
  for (const auto& c : cases) {
    Ed.SetSelectionRaw(c.Low, c.Low, c.High, false);
    EXPECT_EQ(Ed.PrintPageCount(), 1);
    const auto dev = Render(1);
    const std::vector<QString> rows = DataRows(*dev, Ed.PrintArea().Left);
    ASSERT_EQ(rows.size(), c.Rows.size()) << c.Low;
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i].startsWith(c.Rows[i])) << rows[i].toStdString();
    // Digits, then the characters of exactly the selected bytes.
    EXPECT_TRUE(rows.back().endsWith(QChar(AnsiToUnicode(Ed.DataByteToChar(uint8_t(c.High)))))) << rows.back().toStdString();
  }
}

TEST_F(PrintEngine, SelectionOnlyWithoutSelectionPrintsEverything) {
  LoadBytes(Ed, Counting(16 * 300));
  const int all = Ed.PrintPageCount();
  ASSERT_GT(all, 1);
  // With no selection, the selection-only flag prints the whole document: same page count, and the
  // last page ends with the row at 16 * 299.
  SetFlags({pfSelectionOnly});
  Ed.ResetSelection(false);
  EXPECT_EQ(Ed.PrintPageCount(), all);
  EXPECT_TRUE(DataRows(*Render(all), Ed.PrintArea().Left).back().startsWith(Ed.GetOffsetText(16 * 299) + u':'));
}

TEST_F(PrintEngine, BoldSelectionOnlyWithoutSelectionOnly) {
  LoadBytes(Ed, Counting(64));
  Ed.SetSelectionRaw(17, 17, 18, false);  // caret row 0
  // Joins the texts drawn with a bold font, in drawing order. Blanks between them are not drawn,
  // so none appear.
  auto boldTexts = [&] {
    QString s;
    const auto dev = Render(1);
    for (const RecordedText& t : dev->Engine.Texts)
      if (t.Font.bold()) s += t.Text;
    return s;
  };
  SetFlags({pfSelectionBold});
  // The caret row's offset, and the digits and characters (control codes: dots) of bytes 17 and 18.
  EXPECT_EQ(boldTexts(), QStringLiteral("0x00:1112.."));
  SetFlags({pfSelectionBold, pfSelectionOnly});
  // Bold marking needs pfSelectionBold without pfSelectionOnly. Both flags together, or neither,
  // give no bold text.
  EXPECT_EQ(boldTexts(), QString());
  SetFlags({});
  EXPECT_EQ(boldTexts(), QString());
}

TEST_F(PrintEngine, TooWideRowsShrinkTheFontAndTheRowPitch) {
  LoadBytes(Ed, Counting(16 * 1000));
  const auto normal = Render(1);
  Ed.SetBytesPerRow(64);
  const auto narrow = Render(1);
  const TVXHRect a = Ed.PrintArea();
  const QFont before = normal->Engine.Texts.back().Font;
  const QFont after = narrow->Engine.Texts.back().Font;
  // 64 bytes per row do not fit the area, so the renderer picks a smaller pixel size.
  EXPECT_LT(after.pixelSize(), before.pixelSize());
  for (const RecordedText& t : narrow->Engine.Texts) EXPECT_LE(t.Baseline.x() + t.Width(), a.Right + 0.5) << t.Text.toStdString();
  auto pitch = [](const RecordingDevice& d) { return d.Rows()[1].first - d.Rows()[0].first; };
  EXPECT_LT(pitch(*narrow), pitch(*normal));
  // The row pitch is 1.2 times the shrunk font's height, rounded half-even.
  EXPECT_NEAR(pitch(*narrow), RoundHalfEven(QFontMetrics(after).height() * 1.2), 1);
  // Smaller rows: more of them on the page.
  EXPECT_GT(narrow->Rows().size(), normal->Rows().size());
}

TEST_F(PrintEngine, ColoursAndBackground) {
  LoadBytes(Ed, Counting(64));
  Ed.Colors().SetOffset(clMaroon);
  Ed.Colors().SetOddColumn(clBlue);
  Ed.Colors().SetEvenColumn(clNavy);
  Ed.Colors().SetBackground(clSilver);
  TFont f = Ed.Font();
  f.SetColor(clGray);
  Ed.SetFont(f);
  auto colours = [&](const RecordingDevice& d) {
    const auto rows = d.Rows();
    const auto& t = rows[0].second;  // "0" "x" "0" "0" ":" "0" "0" "0" "1" ... characters
    // Items 5 and 9 are the first digits of the first two columns, drawn in the odd and even
    // column colours. The last character takes the font colour.
    return std::vector<QColor>{t[0]->Color, t[5]->Color, t[9]->Color, t.back()->Color};
  };
  // The area fill is read from the last rectangle the engine recorded.
  auto areaFill = [&](const RecordingDevice& d) { return d.Engine.Rects.back().Color; };
  const QColor maroon(0x80, 0, 0), blue(0, 0, 0xFF), navy(0, 0, 0x80), gray(0x80, 0x80, 0x80), silver(0xC0, 0xC0, 0xC0);

  SetFlags({pfUseBackgroundColor});
  auto d = Render(1);
  EXPECT_EQ(colours(*d), (std::vector<QColor>{maroon, blue, navy, gray}));
  EXPECT_EQ(areaFill(*d), silver);
  SetFlags({});
  // Without pfUseBackgroundColor, the area is filled white even though a background colour is set.
  EXPECT_EQ(areaFill(*Render(1)), QColor(Qt::white));
  SetFlags({pfMonochrome, pfUseBackgroundColor});
  d = Render(1);
  // Monochrome overrides every colour: all texts are black, and the fill stays white despite the
  // background flag.
  EXPECT_EQ(colours(*d), std::vector<QColor>(4, QColor(Qt::black)));
  EXPECT_EQ(areaFill(*d), QColor(Qt::white));
}

TEST_F(PrintEngine, PageIndexErrorsAndEmptyDocuments) {
  // Runs fn and records a failure if it returns normally. The thrown message must match exactly.
  auto expectError = [](auto fn, const QString& message) {
    try {
      fn();
      ADD_FAILURE() << "no error";
    } catch (const EVXHexEditor& e) {
      EXPECT_EQ(e.Message(), message);
    }
  };
  EXPECT_EQ(Ed.PrintPageCount(), 0);  // empty
  // An empty document has 0 pages, so even page 1 is invalid. Pages are counted from 1, so 0 and
  // -1 are rejected as well.
  expectError([&] { Ed.CreatePageImage(1); }, QStringLiteral("Ungültiger Seitenindex"));
  LoadBytes(Ed, Counting(16 * 300));
  const int pages = Ed.PrintPageCount();
  expectError([&] { Ed.CreatePageImage(pages + 1); }, QStringLiteral("Ungültiger Seitenindex"));
  expectError([&] { Ed.CreatePageImage(-1); }, QStringLiteral("Ungültiger Seitenindex"));
  expectError([&] { Ed.PrintPage(0); }, QStringLiteral("Ungültiger Seitenindex"));
  EXPECT_NO_THROW(Ed.CreatePageImage(pages));
  // Margins that leave no room for a row: no pages rather than a division by zero.
  const int margins[][4] = {{20, 150, 25, 150}, {105, 15, 105, 25}, {150, 15, 150, 25}};
  for (const auto& m : margins) {
    for (int i = 1; i <= 4; ++i) Ed.PrintOptions().SetMargin(i, m[i - 1]);
    EXPECT_EQ(Ed.PrintPageCount(), 0) << m[0] << " " << m[1];
    expectError([&] { Ed.CreatePageImage(1); }, QStringLiteral("Ungültiger Seitenindex"));
  }
}

TEST_F(PrintEngine, WaitCursorWhileRenderingAndRestoredOnEveryPath) {
  LoadBytes(Ed, Counting(16 * 300));
  const Qt::CursorShape before = Ed.viewport()->cursor().shape();
  ASSERT_NE(before, Qt::WaitCursor);
  Qt::CursorShape during = before;
  // The renderer lets pending events through for each row.
  QTimer::singleShot(0, &Ed, [&] { during = Ed.viewport()->cursor().shape(); });
  Ed.CreatePageImage(1);
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(Ed.viewport()->cursor().shape(), before);
  // The cursor is back after a rendering that ends normally, after an invalid page index, and
  // after an exception thrown from the OnGetOffsetText callback.
  EXPECT_THROW(Ed.CreatePageImage(999), EVXHexEditor);
  EXPECT_EQ(Ed.viewport()->cursor().shape(), before);
  Ed.OnGetOffsetText = [](QObject*, int64_t, QString&) { throw Exception(QStringLiteral("kaputt")); };
  EXPECT_THROW(Ed.CreatePageImage(1), Exception);
  EXPECT_EQ(Ed.viewport()->cursor().shape(), before);
}

TEST_F(PrintEngine, CanvasFontIsRestoredAfterShrinking) {
  LoadBytes(Ed, Counting(16 * 20));
  Ed.SetBytesPerRow(64);
  QPicture picture;
  QPainter painter(&picture);
  TVXHCanvas canvas(painter);
  TFont font = Ed.Font();
  font.SetSize(40);
  canvas.SetFont(font);
  // 64 bytes per row in a 1000-pixel-wide rectangle force the font to shrink while the page is
  // drawn.
  EXPECT_EQ(Ed.RenderPage(canvas, 1, TVXHRect{0, 0, 1000, 3000}), 1);
  EXPECT_EQ(canvas.Font(), font);
  // The painter's pixel size matches -font.Height(), so the painter got its font back along with
  // the canvas.
  EXPECT_EQ(painter.font().pixelSize(), -font.Height());
}

TEST_F(PrintEngine, CurrentViewOnlyPrintsTheVisibleRows) {
  LoadBytes(Ed, Counting(16 * 300));
  Ed.resize(600, 300);
  // The widget must be shown and its events processed before FirstVisiblePosition and
  // LastVisiblePosition describe a real view.
  Ed.show();
  QCoreApplication::processEvents();
  Ed.SetTopRow(12);
  const int first = Ed.FirstVisiblePosition(), last = Ed.LastVisiblePosition();
  ASSERT_GT(last, first);
  SetFlags({pfCurrentViewOnly});
  EXPECT_EQ(Ed.PrintPageCount(), 1);
  const std::vector<QString> rows = DataRows(*Render(1), Ed.PrintArea().Left);
  // Whole visible rows of 16 bytes become the printed rows, starting at the first visible byte.
  EXPECT_EQ(int(rows.size()), (last - first + 1) / 16);
  EXPECT_TRUE(rows.front().startsWith(Ed.GetOffsetText(first) + u':'));
}

// The selection within the current view: the pages hold the selected rows, each once, whatever
// the number of rows the window shows.
TEST_F(PrintEngine, SelectionOnlyInTheCurrentViewPrintsEveryRowOnce) {
  // The selection starts at row 20 and covers either four window heights or 200 rows. This is more
  // than the view shows and crosses page boundaries.
  LoadBytes(Ed, Counting(16 * 300));
  Ed.resize(600, 300);
  Ed.show();
  QCoreApplication::processEvents();
  Ed.SetTopRow(12);
  const int visibleRows = (Ed.LastVisiblePosition() - Ed.FirstVisiblePosition() + 1) / 16;
  ASSERT_GT(visibleRows, 1);
  SetFlags({pfSelectionOnly, pfCurrentViewOnly});
  // Fewer rows than a page holds, and more than two pages' worth.
  for (const int selectedRows : {4 * visibleRows, 200}) {
    SCOPED_TRACE(selectedRows);
    const int first = 16 * 20;
    Ed.SetSelectionRaw(first, first, first + 16 * selectedRows - 1, false);
    const int pages = Ed.PrintPageCount();
    std::map<QString, int> printed;
    int rows = 0;
    for (int page = 1; page <= pages; ++page) {
      for (const QString& row : DataRows(*Render(page), Ed.PrintArea().Left)) {
        // The text before ':' is the row's offset. Trimming removes the blanks that pad shorter
        // offsets, so the key compares with GetOffsetText.
        ++printed[row.section(u':', 0, 0).trimmed()];
        ++rows;
      }
    }
    EXPECT_EQ(rows, selectedRows);
    EXPECT_EQ(int(printed.size()), selectedRows);
    // Every selected row's offset must occur exactly once over all pages, so no row is repeated or
    // lost at a page break.
    for (int r = 0; r < selectedRows; ++r) EXPECT_EQ(printed[Ed.GetOffsetText(first + 16 * r)], 1) << r;
  }
}
