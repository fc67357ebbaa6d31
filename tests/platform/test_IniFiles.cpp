/*
 * Tests TIniFile, an INI-style profile reader and writer. Each case builds a file in a TempDir,
 * calls TIniFile's read, write, update or whole-text methods, and then compares exact values or
 * the exact bytes on disk. The cases cover the integer syntax of ParseInteger, letter-case
 * folding, trimming, the 2047-character read limit, line ends and encodings, and where writes
 * place their lines. Failed writes must raise EIniFileException with the WriteError message and
 * leave the old file and folder as they were. The rest covers batched updates, concurrent writers,
 * FIFOs and devices, and case-sensitive names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/UnwritableFolder.h"
#include "platform/IniFiles.h"

namespace {

// Builds the German message a failing write is expected to carry. The path is spelled exactly as
// the test passed it to TIniFile, so the comparison is character for character.
QString WriteError(const QString& path) {
  return QStringLiteral("nach ") + path + QStringLiteral(" kann nicht geschrieben werden");
}

// Runs f, expects EIniFileException and returns its message.
template <class F> QString RaisedMessage(F f) {
  // Only EIniFileException is caught here. Any other exception propagates to GoogleTest, which
  // reports the test as failed on its own.
  try {
    f();
  } catch (const EIniFileException& e) {
    return e.Message();
  }
  // This sentinel can never equal a WriteError message. A call that does not raise therefore fails
  // the comparison and shows a readable value.
  return QStringLiteral("<no exception>");
}

QStringList Entries(const QString& folder) {
  // Hidden and system entries are listed too, so a leftover dot-prefixed temporary or lock file
  // would show up. Sorting by name keeps the expected lists stable, e.g. {"batched.ini",
  // "single.ini"}.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

}  // namespace

// ---------------------------------------------------------------------------- integer form

struct TIntCase {
  // One parse case. Text is the UTF-8 input, Ok says whether ParseInteger must accept it, and
  // Value is the expected result, which is checked only when Ok is true.
  const char* Text;
  bool Ok;
  int Value;
};

// Parameterised fixture with no state of its own; each TIntCase becomes a separate test instance.
class IniInteger : public ::testing::TestWithParam<TIntCase> {};

TEST_P(IniInteger, ParsesProfileIntegerForm) {
  const TIntCase& c = GetParam();
  // v starts at the sentinel 12345 so that the second check proves a rejected text leaves the
  // output untouched, not merely zeroed. For example, "abc" must return false and keep 12345.
  int v = 12345;
  EXPECT_EQ(TIniFile::ParseInteger(QString::fromUtf8(c.Text), v), c.Ok) << c.Text;
  EXPECT_EQ(v, c.Ok ? c.Value : 12345) << c.Text;
}

// The cases fix the accepted forms. Hex takes a 0x, 0X, $, x or X prefix and up to 32 significant
// bits, with the bit pattern taken as a signed int, so $FFFFFFFF gives -1 and $100000000 fails.
// Decimal takes an optional + or - and must fit in int32, so -2147483648 passes and 2147483648
// fails. Blanks, fractions, trailing letters, a sign before a hex prefix and empty text are all
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniInteger,
    ::testing::Values(
        TIntCase{"0x20", true, 32}, TIntCase{"0X20", true, 32}, TIntCase{"$20", true, 32},
        TIntCase{"x20", true, 32}, TIntCase{"X1f", true, 31}, TIntCase{"$aBcD", true, 0xABCD},
        TIntCase{"$0000000010", true, 16},           // leading zeros do not count
        TIntCase{"$8000000F", true, -2147483633},    // clBtnFace, two's complement
        TIntCase{"$FFFFFFFF", true, -1}, TIntCase{"0x7FFFFFFF", true, 2147483647},
        TIntCase{"$100000000", false, 0},            // more than 32 bits
        TIntCase{"$", false, 0}, TIntCase{"0x", false, 0}, TIntCase{"x", false, 0},
        TIntCase{"$2G", false, 0}, TIntCase{"-$10", false, 0},  // no sign before a hex prefix
        TIntCase{"16", true, 16}, TIntCase{"-15", true, -15}, TIntCase{"+7", true, 7},
        TIntCase{"007", true, 7}, TIntCase{"0", true, 0}, TIntCase{"-0", true, 0},
        TIntCase{"2147483647", true, 2147483647}, TIntCase{"-2147483648", true, INT32_MIN},
        TIntCase{"-2147483633", true, -2147483633},
        TIntCase{"2147483648", false, 0}, TIntCase{"-2147483649", false, 0},
        TIntCase{"99999999999", false, 0}, TIntCase{"99999999999999999999999", false, 0},
        TIntCase{"abc", false, 0}, TIntCase{"ja", false, 0}, TIntCase{"12a", false, 0},
        TIntCase{"1 2", false, 0}, TIntCase{"1.5", false, 0}, TIntCase{"-", false, 0},
        TIntCase{"+", false, 0}, TIntCase{"", false, 0},
        TIntCase{"\xD9\xA3", false, 0}));  // an Arabic-Indic digit is no decimal digit

TEST(IniFile, ReadIntegerUsesDefaultForMissingEmptyAndBadValues) {
  TempDir d;
  // The hex value has blanks around it, which the read trims before parsing, so it gives 32.
  // Values that fail ParseInteger (abc, an empty value, and 99999999999, which does not fit in 32
  // bits) fall back to the default of 16, as missing keys and sections do.
  TIniFile ini(d.Write("a.ini", "[S]\nhex=  0x20  \nbad=abc\nempty=\nbig=99999999999\nneg=-3\n"));
  EXPECT_EQ(ini.ReadInteger("S", "hex", 16), 32);
  EXPECT_EQ(ini.ReadInteger("S", "bad", 16), 16);
  EXPECT_EQ(ini.ReadInteger("S", "empty", 16), 16);
  EXPECT_EQ(ini.ReadInteger("S", "big", 16), 16);
  EXPECT_EQ(ini.ReadInteger("S", "neg", 16), -3);
  EXPECT_EQ(ini.ReadInteger("S", "missing", 16), 16);
  EXPECT_EQ(ini.ReadInteger("Other", "hex", 16), 16);
}

TEST(IniFile, BooleansAreIntegersAnyNonZeroTrue) {
  TempDir d;
  // ReadBool goes through the integer form. Any value that parses and is non-zero is true,
  // including -1 and $10. A value that fails to parse, such as "ja", returns the default either
  // way. WriteBool stores 1 or 0.
  TIniFile ini(d.Write("a.ini", "[S]\nseven=7\nja=ja\nnull=0\nneg=-1\nhex=$10\n"));
  EXPECT_TRUE(ini.ReadBool("S", "seven", false));
  EXPECT_TRUE(ini.ReadBool("S", "ja", true));
  EXPECT_FALSE(ini.ReadBool("S", "ja", false));
  EXPECT_FALSE(ini.ReadBool("S", "null", true));
  EXPECT_TRUE(ini.ReadBool("S", "neg", false));
  EXPECT_TRUE(ini.ReadBool("S", "hex", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  ini.WriteBool("S", "t", true);
  ini.WriteBool("S", "f", false);
  EXPECT_EQ(ini.ReadString("S", "t", "?"), "1");
  EXPECT_EQ(ini.ReadString("S", "f", "?"), "0");
}

TEST(IniFile, IntegersAreWrittenInDecimal) {
  TempDir d;
  const QString p = d.Path("a.ini");
  TIniFile ini(p);
  // The cast turns the bit pattern into a negative int. The expected file shows that integers are
  // always written as signed decimal, never as hex, and the read-back shows the round trip is
  // exact.
  ini.WriteInteger("S", "colour", static_cast<int>(0x8000000Fu));
  ini.WriteInteger("S", "min", INT32_MIN);
  ini.WriteInteger("S", "n", 16);
  // A fresh file holds only the header and the keys in write order, with no blank line before the
  // first section.
  EXPECT_EQ(TempDir::Read(p), "[S]\ncolour=-2147483633\nmin=-2147483648\nn=16\n");
  EXPECT_EQ(ini.ReadInteger("S", "colour", 0), static_cast<int>(0x8000000Fu));
  EXPECT_EQ(ini.ReadInteger("S", "min", 0), INT32_MIN);
}

// ---------------------------------------------------------------------------- reading

TEST(IniFile, SectionsAndKeysIgnoreLetterCase) {
  TempDir d;
  // Names are stored as written but matched without regard to letter case, so "EDITOR" finds
  // [editor].
  TIniFile ini(d.Write("a.ini", "[editor]\nshowruler=0\n[Letzte Dateien]\nDatei_0=/tmp/x\n"));
  EXPECT_EQ(ini.ReadString("EDITOR", "ShowRuler", "?"), "0");
  EXPECT_EQ(ini.ReadString("letzte dateien", "DATEI_0", "?"), "/tmp/x");
  EXPECT_TRUE(ini.SectionExists("Editor"));
  EXPECT_TRUE(ini.ValueExists("EDITOR", "SHOWRULER"));
  // A lookup that is only a prefix of a stored name does not match; matching is on the whole name.
  EXPECT_FALSE(ini.ValueExists("EDITOR", "ShowRule"));
  EXPECT_FALSE(ini.SectionExists("EDITO"));
}

TEST(IniFile, ValuesAndNamesAreTrimmed) {
  TempDir d;
  // Blanks and tabs around the brackets, the section name, the key and the value are dropped,
  // while blanks inside the value are kept.
  TIniFile ini(d.Write("a.ini", "  [ S ]  \n\t Key \t=\t  a value with  inner blanks \t \n"
                                "quoted= \"x\" \n"));
  EXPECT_EQ(ini.ReadString("S", "Key", "?"), "a value with  inner blanks");
  // The names given to the lookup are trimmed as well, so " S " finds [S].
  EXPECT_EQ(ini.ReadString(" S ", " Key ", "?"), "a value with  inner blanks");
  EXPECT_EQ(ini.ReadString("S", "quoted", "?"), "\"x\"");  // quotes are not removed
}

TEST(IniFile, PresentEmptyValueIsEmptyNotDefault) {
  TempDir d;
  // A value made only of blanks trims to an empty string, and that empty string is returned. The
  // default applies only when the key is absent, and ValueExists agrees.
  TIniFile ini(d.Write("a.ini", "[S]\nk=   \n"));
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "");
  EXPECT_EQ(ini.ReadString("S", "missing", "def"), "def");
  EXPECT_TRUE(ini.ValueExists("S", "k"));
}

TEST(IniFile, ReadStringReturnsAtMost2047Characters) {
  TempDir d;
  const QByteArray longValue(5000, 'v');
  // 5000 characters exceed the limit and 2047 meet it exactly, so the limit is checked from both
  // sides.
  TIniFile ini(d.Write("a.ini", "[S]\nlong=" + longValue + "\nexact=" + QByteArray(2047, 'e') + "\n"));
  EXPECT_EQ(ini.ReadString("S", "long", "").size(), 2047);
  EXPECT_EQ(ini.ReadString("S", "long", ""), QString(2047, u'v'));
  EXPECT_EQ(ini.ReadString("S", "exact", ""), QString(2047, u'e'));
  // The limit applies to the returned default as well: a 3000-character default comes back cut to
  // 2047.
  EXPECT_EQ(ini.ReadString("S", "missing", QString(3000, u'd')).size(), 2047);
  QStringList values;
  ini.ReadSectionValues("S", values);
  ASSERT_EQ(values.size(), 2);
  // ReadSectionValues cuts the value part the same way, giving "long=" followed by 2047
  // characters.
  EXPECT_EQ(values[0], "long=" + QString(2047, u'v'));
}

TEST(IniFile, LimitDoesNotSplitASurrogatePair) {
  TempDir d;
  // 2046 plain characters plus one character outside the BMP make 2048 UTF-16 units. A cut at 2047
  // would keep a lone high surrogate, so the read drops the whole pair and returns only the 2046
  // a's.
  const QString value = QString(2046, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";  // U+1F600
  TIniFile ini(d.Path("a.ini"));
  ini.WriteString("S", "k", value);
  EXPECT_EQ(ini.ReadString("S", "k", ""), QString(2046, u'a'));
}

TEST(IniFile, FirstEntryWinsAndRepeatedSectionsCountAsOne) {
  TempDir d;
  // [A] holds both k and K, and [a] repeats the section further down. Reads take the first k and
  // treat [a] as part of [A], so m is found there while k=4 stays hidden. ReadSection lists each
  // key once in first-seen order, and ReadSections lists the section once under its first
  // spelling.
  TIniFile ini(d.Write("a.ini", "[A]\nk=1\nK=2\n[B]\nk=b\n[a]\nm=3\nk=4\n"));
  EXPECT_EQ(ini.ReadString("A", "k", "?"), "1");
  EXPECT_EQ(ini.ReadString("A", "m", "?"), "3");
  QStringList keys;
  ini.ReadSection("A", keys);
  EXPECT_EQ(keys, QStringList({"k", "m"}));
  QStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, QStringList({"A", "B"}));
}

TEST(IniFile, CommentsBlankLinesAndOrphanKeysAreNoEntries) {
  TempDir d;
  // top=0 comes before any header, so it belongs to no section. Lines starting with ; or #, lines
  // without =, a line with an empty key and blank lines yield no entries either.
  TIniFile ini(d.Write("a.ini", "top=0\n; comment=1\n[S]\n; note=2\n# hash=3\nno equals sign\n=nokey\n\nreal=4\n"));
  QStringList keys;
  ini.ReadSection("S", keys);
  EXPECT_EQ(keys, QStringList({"real"}));
  EXPECT_EQ(ini.ReadString("S", "top", "?"), "?");
  EXPECT_EQ(ini.ReadString("S", "; note", "?"), "?");
}

TEST(IniFile, ReadSectionListsKeysInFileOrder) {
  TempDir d;
  TIniFile ini(d.Write("a.ini", "[Letzte Dateien]\nDATEI_2=c\nDATEI_0=a\nDATEI_1=b\n[X]\ny=1\n"));
  // The list starts with a stale entry to show that ReadSection clears it before filling it.
  QStringList keys{"stale"};
  ini.ReadSection("Letzte Dateien", keys);
  EXPECT_EQ(keys, QStringList({"DATEI_2", "DATEI_0", "DATEI_1"}));
  ini.ReadSectionValues("Letzte Dateien", keys);
  EXPECT_EQ(keys, QStringList({"DATEI_2=c", "DATEI_0=a", "DATEI_1=b"}));
  // A missing section still clears the output list.
  ini.ReadSection("Missing", keys);
  EXPECT_TRUE(keys.isEmpty());
}

TEST(IniFile, SectionWithoutKeysExists) {
  TempDir d;
  // A header alone is enough for SectionExists; such a section simply lists no keys.
  TIniFile ini(d.Write("a.ini", "[Empty]\n[Full]\nk=1\n"));
  EXPECT_TRUE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("Full"));
  QStringList keys;
  ini.ReadSection("Empty", keys);
  EXPECT_TRUE(keys.isEmpty());
}

TEST(IniFile, MissingFileReadsAsEmptyAndIsNotCreated) {
  TempDir d;
  const QString p = d.Path("none.ini");
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_FALSE(ini.SectionExists("S"));
  QStringList s;
  ini.ReadSections(s);
  EXPECT_TRUE(s.isEmpty());
  // Erasing and deleting on a missing file do nothing, and in particular they do not create the
  // file.
  ini.EraseSection("S");
  ini.DeleteKey("S", "k");
  EXPECT_FALSE(QFileInfo::exists(p));
}

TEST(IniFile, FolderInPlaceOfTheFileReadsAsEmpty) {
  TempDir d;
  // A folder with the file's name reads like a missing file, but a write cannot replace it and
  // raises.
  QDir().mkpath(d.Path("dir.ini"));
  TIniFile ini(d.Path("dir.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("S", "k", "v"); }), WriteError(d.Path("dir.ini")));
}

TEST(IniFile, EveryCallSeesTheFileAsItIsNow) {
  TempDir d;
  // Outside an update nothing is cached between calls. The outside rewrite of k is seen by the
  // next read, and the write of j merges into the current file, not into an earlier copy.
  const QString p = d.Write("a.ini", "[S]\nk=1\n");
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  d.Write("a.ini", "[S]\nk=2\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
  ini.WriteString("S", "j", "3");
  EXPECT_EQ(TempDir::Read(p), "[S]\nk=2\nj=3\n");
}

// ---------------------------------------------------------------------------- line ends, encodings

TEST(IniFile, ReadsCrLfLfAndCrLineEnds) {
  TempDir d;
  // CR alone, LF alone and CR LF each end a line, and the last line "d=4" is read even though it
  // has no line end.
  TIniFile ini(d.Write("a.ini", "[S]\r\na=1\r\nb=2\nc=3\rd=4"));
  EXPECT_EQ(ini.ReadString("S", "a", "?"), "1");
  EXPECT_EQ(ini.ReadString("S", "b", "?"), "2");
  EXPECT_EQ(ini.ReadString("S", "c", "?"), "3");
  EXPECT_EQ(ini.ReadString("S", "d", "?"), "4");
}

TEST(IniFile, WriteKeepsTheFilesLineEnd) {
  TempDir d;
  const QString crlf = d.Write("crlf.ini", "[S]\r\na=1\r\n");
  // A write keeps the line end that the file already uses.
  TIniFile(crlf).WriteString("S", "b", "2");
  EXPECT_EQ(TempDir::Read(crlf), "[S]\r\na=1\r\nb=2\r\n");
  const QString cr = d.Write("cr.ini", "[S]\ra=1");  // no line end after the last line
  TIniFile(cr).WriteString("T", "b", "2");
  // The last line had no end, so the write first ends it with CR. It then adds a blank CR line
  // before the new section, as for any appended section.
  EXPECT_EQ(TempDir::Read(cr), "[S]\ra=1\r\r[T]\rb=2\r");
  const QString mixed = d.Write("mixed.ini", "[S]\na=1\r\nb=2\r\n");
  // The first line here ends in LF, and after the write every line ends in LF, including the two
  // that were CR LF.
  TIniFile(mixed).WriteString("S", "a", "9");
  EXPECT_EQ(TempDir::Read(mixed), "[S]\na=9\nb=2\n");
}

TEST(IniFile, NewFileUsesThePlatformLineEnd) {
  TempDir d;
  const QString p = d.Path("a.ini");
  // A new file has no line end to copy, so the write uses CR LF on Windows and LF elsewhere.
  TIniFile(p).WriteString("S", "k", "v");
#ifdef Q_OS_WIN
  EXPECT_EQ(TempDir::Read(p), "[S]\r\nk=v\r\n");
#else
  EXPECT_EQ(TempDir::Read(p), "[S]\nk=v\n");
#endif
}

TEST(IniFile, Utf8RoundTrip) {
  TempDir d;
  const QString p = d.Path("a.ini");
  TIniFile ini(p);
  const QString path = QString::fromUtf8("/home/jürgen/Größe €.bin");
  ini.WriteString("Letzte Dateien", "DATEI_0", path);
  // Non-ASCII text is stored as plain UTF-8 with no byte order mark.
  EXPECT_EQ(TempDir::Read(p), "[Letzte Dateien]\nDATEI_0=" + path.toUtf8() + "\n");
  EXPECT_EQ(ini.ReadString("Letzte Dateien", "DATEI_0", ""), path);
  // Letter-case folding of the section name also works on mixed-case input.
  EXPECT_EQ(ini.ReadString(QString::fromUtf8("LETZTE DATEIEN"), "datei_0", ""), path);
}

TEST(IniFile, InvalidUtf8IsReadAsWindows1252AndWrittenBackAsUtf8) {
  TempDir d;
  // The value holds bytes that are not valid UTF-8, and the expected string below gives how the
  // read takes them. The next write stores that line back in UTF-8 and appends j.
  const QString p = d.Write("a.ini", "[S]\nk=C:\\M\xFCll \x80\x96\x81\n");
  TIniFile ini(p);
  const QString expected = QString::fromUtf8("C:\\Müll €–\xC2\x81");
  EXPECT_EQ(ini.ReadString("S", "k", ""), expected);
  ini.WriteString("S", "j", "1");
  EXPECT_EQ(TempDir::Read(p), "[S]\nk=" + expected.toUtf8() + "\nj=1\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), expected);
}

TEST(IniFile, Utf8AndWindows1252LinesMayBeMixed) {
  TempDir d;
  // Decoding is decided line by line. The utf8 line is valid UTF-8, while the ansi line and the
  // unterminated last line are not and fall back, so utf8 and ansi read as the same text.
  const QString p = d.Write("a.ini", "[S]\r\nutf8=M\xC3\xBCll\r\nansi=M\xFCll\r\n\r\nlast=\xE4");
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadString("S", "utf8", ""), QString::fromUtf8("Müll"));
  EXPECT_EQ(ini.ReadString("S", "ansi", ""), QString::fromUtf8("Müll"));
  EXPECT_EQ(ini.ReadString("S", "last", ""), QString::fromUtf8("ä"));
  ini.DeleteKey("S", "last");
  // After the delete the ansi line is re-encoded in UTF-8, the CR LF ends and the blank line stay,
  // and the unterminated last line goes with its key.
  EXPECT_EQ(TempDir::Read(p), "[S]\r\nutf8=M\xC3\xBCll\r\nansi=M\xC3\xBCll\r\n\r\n");
}

TEST(IniFile, ByteOrderMarksAreKept) {
  TempDir d;
  // The UTF-8 byte order mark is not taken as part of the first header, so ReadSections still
  // finds S, and a write keeps the mark in front.
  const QString bom = d.Write("bom.ini", "\xEF\xBB\xBF[S]\nk=\xC3\xA4\n");
  TIniFile ini(bom);
  EXPECT_EQ(ini.ReadString("S", "k", ""), QString::fromUtf8("ä"));
  QStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, QStringList({"S"}));
  ini.WriteString("S", "j", "1");
  EXPECT_EQ(TempDir::Read(bom), "\xEF\xBB\xBF[S]\nk=\xC3\xA4\nj=1\n");

  const QString text = QString::fromUtf8("[S]\r\nk=ä\r\n");
  QByteArray utf16("\xFF\xFE", 2);
  // Appends the QString's UTF-16 units in host byte order, which matches the FF FE little-endian
  // mark on little-endian machines. The write below must keep both that encoding and the CR LF
  // ends.
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  const QString p16 = d.Write("utf16.ini", utf16);
  TIniFile ini16(p16);
  EXPECT_EQ(ini16.ReadString("S", "k", ""), QString::fromUtf8("ä"));
  ini16.WriteString("S", "k", QString::fromUtf8("ö"));
  const QString after = QString::fromUtf8("[S]\r\nk=ö\r\n");
  QByteArray expected("\xFF\xFE", 2);
  expected.append(reinterpret_cast<const char*>(after.utf16()), after.size() * 2);
  EXPECT_EQ(TempDir::Read(p16), expected);
}

// ---------------------------------------------------------------------------- writing

TEST(IniFile, WriteReplacesAnExistingValueInPlace) {
  TempDir d;
  // Replacing a value rewrites only that line. The key part keeps its own spelling, indent and
  // blanks around =, so "  Y = 2  " becomes "  Y = 20", and only the old trailing blanks are lost.
  const QString p = d.Write("a.ini", "; head\n[A]\nx=1\n  Y = 2  \nz=3\n[B]\nx=b\n");
  TIniFile ini(p);
  ini.WriteString("a", "X", "10");
  ini.WriteString("A", "y", "20");
  EXPECT_EQ(TempDir::Read(p), "; head\n[A]\nx=10\n  Y = 20\nz=3\n[B]\nx=b\n");
}

TEST(IniFile, NewKeyGoesAtTheEndOfItsSection) {
  TempDir d;
  // A new key goes after the section's last entry, before the comment and blank line that lead
  // into the next header, so those stay with [B].
  const QString p = d.Write("a.ini", "[A]\nx=1\n; about B\n\n[B]\ny=2\n");
  TIniFile ini(p);
  ini.WriteString("A", "z", "3");
  ini.WriteString("B", "w", "4");
  EXPECT_EQ(TempDir::Read(p), "[A]\nx=1\nz=3\n; about B\n\n[B]\ny=2\nw=4\n");
}

TEST(IniFile, NewKeyInAnEmptySectionFollowsItsHeader) {
  TempDir d;
  // In a section with no keys, a new key goes directly after the header, ahead of the blank line.
  const QString p = d.Write("a.ini", "[A]\n\n[B]\ny=2\n");
  TIniFile(p).WriteString("A", "k", "v");
  EXPECT_EQ(TempDir::Read(p), "[A]\nk=v\n\n[B]\ny=2\n");
}

TEST(IniFile, MissingSectionIsAddedAtTheEnd) {
  TempDir d;
  // A missing section is appended after one blank line. The second write then finds that section
  // and adds its key under it.
  const QString p = d.Write("a.ini", "[A]\nx=1\n");
  TIniFile ini(p);
  ini.WriteString("Letzte Ordner", "ORDNER_0", "/tmp");
  ini.WriteString("Letzte Ordner", "ORDNER_1", "/home");
  EXPECT_EQ(TempDir::Read(p), "[A]\nx=1\n\n[Letzte Ordner]\nORDNER_0=/tmp\nORDNER_1=/home\n");
  // If the file already ends in a blank line, no second blank line is added.
  const QString blankEnd = d.Write("b.ini", "[A]\nx=1\n\n");
  TIniFile(blankEnd).WriteString("B", "k", "v");
  EXPECT_EQ(TempDir::Read(blankEnd), "[A]\nx=1\n\n[B]\nk=v\n");
}

TEST(IniFile, WriteKeepsEverythingElse) {
  TempDir d;
  // Unknown keys, an orphan key, comments, junk lines and a foreign section must all survive byte
  // for byte; only the ShowRuler line changes.
  const QByteArray before =
      "; ZQ HEXEditor settings\n"
      "orphan=1\n"
      "[EDITOR]\n"
      "Unknown=kept\n"
      "ShowRuler=1\n"
      "   # indented comment\n"
      "junk line without equals\n"
      "\n"
      "[Foreign Section]\n"
      "a = b = c\n";
  const QString p = d.Write("a.ini", before);
  TIniFile ini(p);
  ini.WriteBool("EDITOR", "ShowRuler", false);
  QByteArray expected = before;
  expected.replace("ShowRuler=1", "ShowRuler=0");
  EXPECT_EQ(TempDir::Read(p), expected);
  // Only the first = splits key from value, so the value keeps the later equals sign.
  EXPECT_EQ(ini.ReadString("Foreign Section", "a", ""), "b = c");
}

TEST(IniFile, LineBreaksInWrittenTextBecomeBlanks) {
  TempDir d;
  const QString p = d.Path("a.ini");
  TIniFile ini(p);
  // Each line-break character becomes one blank, so CR LF turns into two blanks between "two" and
  // "three".
  ini.WriteString("S", "k", "one\ntwo\r\nthree");
  // Breaks in section and key names are blanked too, so no name can start a header of its own. The
  // section is literally named "S [Evil]".
  ini.WriteString("S\n[Evil]", "k2\nx", "v");
  EXPECT_EQ(TempDir::Read(p), "[S]\nk=one two  three\n\n[S [Evil]]\nk2 x=v\n");
  QStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, QStringList({"S", "S [Evil]"}));
  EXPECT_EQ(ini.ReadString("S [Evil]", "k2 x", ""), "v");
}

TEST(IniFile, EmptyKeyIsNotWritten) {
  TempDir d;
  const QString p = d.Path("a.ini");
  // A key that trims to empty is dropped without an exception, and no file is made.
  TIniFile(p).WriteString("S", "  ", "v");
  EXPECT_FALSE(QFileInfo::exists(p));
}

TEST(IniFile, EraseSectionRemovesItWhole) {
  TempDir d;
  const QString p = d.Write("a.ini",
                            "[EDITOR]\nk=1\n\n[Letzte Dateien]\nDATEI_0=a\n; c\nDATEI_1=b\n\n"
                            "[Letzte Ordner]\nORDNER_0=/x\n");
  TIniFile ini(p);
  // The erase removes the header, every line under it including the comment, and its trailing
  // blank line, so one blank line remains between the neighbours.
  ini.EraseSection("letzte dateien");
  EXPECT_EQ(TempDir::Read(p), "[EDITOR]\nk=1\n\n[Letzte Ordner]\nORDNER_0=/x\n");
  // Erasing the last section also takes the blank line before it. This is why writing it again
  // later rebuilds exactly the earlier layout.
  ini.EraseSection("Letzte Ordner");
  EXPECT_EQ(TempDir::Read(p), "[EDITOR]\nk=1\n");
  ini.EraseSection("Letzte Ordner");  // missing: nothing happens
  EXPECT_EQ(TempDir::Read(p), "[EDITOR]\nk=1\n");
  EXPECT_FALSE(ini.SectionExists("Letzte Ordner"));
  // Writing the list again after erasing it gives the same layout as before.
  ini.WriteString("Letzte Ordner", "ORDNER_0", "/y");
  EXPECT_EQ(TempDir::Read(p), "[EDITOR]\nk=1\n\n[Letzte Ordner]\nORDNER_0=/y\n");
}

TEST(IniFile, EraseSectionRemovesEveryPartOfARepeatedSection) {
  TempDir d;
  // Erasing A removes both the [A] and the [a] parts. [C], which has no keys, stays as written.
  const QString p = d.Write("a.ini", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n[C]\n");
  TIniFile ini(p);
  ini.EraseSection("A");
  EXPECT_EQ(TempDir::Read(p), "[B]\ny=2\n[C]\n");
}

TEST(IniFile, DeleteKeyRemovesTheKeyOnly) {
  TempDir d;
  // DeleteKey removes every match in the section, here both x and X under letter folding, and
  // leaves x in [B] alone.
  const QString p = d.Write("a.ini", "[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n");
  TIniFile ini(p);
  ini.DeleteKey("A", "x");
  EXPECT_EQ(TempDir::Read(p), "[A]\ny=2\n[B]\nx=4\n");
  ini.DeleteKey("A", "missing");
  EXPECT_EQ(TempDir::Read(p), "[A]\ny=2\n[B]\nx=4\n");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
}

TEST(IniFile, WriteLeavesNoTemporaryFilesAndKeepsPermissions) {
  TempDir d;
  const QString p = d.Write("a.ini", "[S]\nk=1\n");
  // A mode other than the default; after twenty writes and an erase the file must still carry it.
  ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0640), 0);
  TIniFile ini(p);
  for (int i = 0; i < 20; ++i) ini.WriteInteger("S", QStringLiteral("k%1").arg(i), i);
  ini.EraseSection("S");
  // Only a.ini remains, so the writes left no temporary or lock file behind.
  EXPECT_EQ(Entries(QFileInfo(p).path()), QStringList({"a.ini"}));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniFile, SymbolicLinkIsFollowedNotReplaced) {
  TempDir d;
  const QString target = d.Write("real.ini", "[S]\nk=1\n");
  const QString link = d.Path("link.ini");
  // The write reaches the target through the link, and the link is still a link afterwards, not a
  // regular file.
  ASSERT_TRUE(QFile::link(target, link));
  TIniFile(link).WriteString("S", "k", "2");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(TempDir::Read(target), "[S]\nk=2\n");
}

// ---------------------------------------------------------------------------- write failures

TEST(IniFile, WriteIntoAMissingFolderRaises) {
  TempDir d;
  // The parent folder is missing. Every write form raises with the same message, and no folder is
  // created on the way.
  const QString p = d.Path("no such folder/settings.ini");
  TIniFile ini(p);
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("EDITOR", "k", "v"); }), WriteError(p));
  EXPECT_EQ(RaisedMessage([&] { ini.WriteInteger("EDITOR", "k", 1); }), WriteError(p));
  EXPECT_EQ(RaisedMessage([&] { ini.WriteBool("EDITOR", "k", true); }), WriteError(p));
  EXPECT_FALSE(QFileInfo::exists(d.Path("no such folder")));
}

TEST(IniFile, WriteBelowARegularFileRaisesAndLeavesItAlone) {
  TempDir d;
  const QByteArray old = "[S]\nk=1\n";
  const QString file = d.Write("old.ini", old);
  // This path treats a regular file as a folder. The read returns the default, the write raises,
  // and both the file and the folder listing stay as they were.
  const QString p = file + "/settings.ini";
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("S", "k", "2"); }), WriteError(p));
  EXPECT_EQ(TempDir::Read(file), old);
  EXPECT_EQ(Entries(d.Path("")), QStringList({"old.ini"}));
}

// A full disk: the file size limit makes the write of the temporary file fail (for root too).
TEST(IniFile, FailedWriteLeavesTheOldFileAsItWas) {
  TempDir d;
  const QByteArray old = "[S]\nk=1\n";
  const QString p = d.Write("a.ini", old);
  TIniFile ini(p);
  QString message;
  {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. The 64-byte limit is far below the 500-character value.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    message = RaisedMessage([&] { ini.WriteString("S", "k", QString(500, u'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(message, WriteError(p));
  // Both the old content and the absence of any other entry show the failed write changed nothing
  // on disk.
  EXPECT_EQ(TempDir::Read(p), old);
  EXPECT_EQ(Entries(d.Path("")), QStringList({"a.ini"}));
}

TEST(IniFile, ReadOnlyFileRaisesAndStaysUnchanged) {
  // Root is not bound by mode bits, so for root these checks could not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir d;
  const QByteArray old = "[S]\nk=1\n";
  const QString p = d.Write("a.ini", old);
  // With a read-only mode, both a write and an erase must raise and leave the content as it was.
  ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
  TIniFile ini(p);
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("S", "k", "2"); }), WriteError(p));
  EXPECT_EQ(RaisedMessage([&] { ini.EraseSection("S"); }), WriteError(p));
  EXPECT_EQ(TempDir::Read(p), old);
}

TEST(IniFile, UnreadableFileIsNeverOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir d;
  const QString p = d.Write("a.ini", "[S]\nk=1\n");
  // With a write-only mode the read sees nothing and returns the default. The write must then
  // raise rather than replace the file with one built from that empty read.
  ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0200), 0);
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("S", "j", "2"); }), WriteError(p));
  ::chmod(QFile::encodeName(p).constData(), 0600);
  EXPECT_EQ(TempDir::Read(p), "[S]\nk=1\n");
}

// ---------------------------------------------------------------------------- updates

// The same writes, one by one and as one update: the same bytes, and the file changes only
// when the update ends.
TEST(IniFile, AnUpdateWritesWhatSingleWritesWouldInOneStep) {
  // CR LF text with a comment, an unknown key and a foreign section, to prove that batched writes
  // keep everything they do not touch.
  const QByteArray before =
      "; kept\r\n[EDITOR]\r\nFuture=42\r\nBytesPerRow=16\r\n\r\n[Letzte Dateien]\r\nDATEI_0=/a\r\n"
      "DATEI_1=/b\r\n[Fremd]\r\nx = y\r\n";
  // The same calls are run on both objects: they include erasing and re-adding a section and
  // deleting a key that does not exist.
  const auto writes = [](TIniFile& ini) {
    ini.WriteInteger("editor", "BytesPerRow", 32);
    ini.WriteBool("EDITOR", "ShowRuler", false);
    ini.EraseSection("Letzte Dateien");
    ini.WriteString("Letzte Dateien", "DATEI_0", QString::fromUtf8("/c/ä"));
    ini.WriteString("Neu", "k", "v");
    ini.DeleteKey("Fremd", "missing");
  };
  TempDir d;
  const QString single = d.Write("single.ini", before);
  TIniFile one(single);
  writes(one);

  const QString batched = d.Write("batched.ini", before);
  TIniFile ini(batched);
  ini.BeginUpdate();
  EXPECT_TRUE(ini.Updating());
  writes(ini);
  // Reads of the updating object see the changes; the file and other readers do not yet.
  EXPECT_EQ(ini.ReadInteger("EDITOR", "BytesPerRow", 0), 32);
  // A second TIniFile on the same path still reads the old 16 while the update is open.
  EXPECT_EQ(TIniFile(batched).ReadInteger("EDITOR", "BytesPerRow", 0), 16);
  EXPECT_EQ(TempDir::Read(batched), before);
  ini.EndUpdate();
  EXPECT_FALSE(ini.Updating());
  // Byte equality with the single-write file shows that batching changes when the file is written,
  // not what is written.
  EXPECT_EQ(TempDir::Read(batched), TempDir::Read(single));
  EXPECT_EQ(Entries(d.Path("")), QStringList({"batched.ini", "single.ini"})) << "no lock or scratch file left";

  // A cancelled update, and one that ends without a change, leave the file alone.
  const QString cancelled = d.Write("cancelled.ini", before);
  ASSERT_EQ(::chmod(QFile::encodeName(cancelled).constData(), 0640), 0);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(cancelled).constData(), &st), 0);
  // The inode is recorded here; if any of the updates below had written a new file, the inode
  // would differ.
  const ino_t inode = st.st_ino;
  {
    TIniFile c(cancelled);
    c.BeginUpdate();
    writes(c);
    // CancelUpdate drops every pending change and leaves the file as it was.
    c.CancelUpdate();
    c.BeginUpdate();
    // Writing a value equal to the stored one leaves EndUpdate with nothing changed, so the file
    // is not rewritten.
    c.WriteString("Fremd", "x", "y");  // the same value: nothing changes
    c.EndUpdate();
    c.BeginUpdate();
    // The update is still open when the object is destroyed, and its changes are dropped rather
    // than written.
    writes(c);
  }  // dropped with the object
  EXPECT_EQ(TempDir::Read(cancelled), before);
  ASSERT_EQ(::stat(QFile::encodeName(cancelled).constData(), &st), 0);
  EXPECT_EQ(st.st_ino, inode) << "the file was replaced";
}

TEST(IniFile, AnUpdateOfAFileThatCannotBeReadIsRefusedAtOnce) {
  TempDir d;
  QDir().mkpath(d.Path("dir.ini"));
  TIniFile ini(d.Path("dir.ini"));
  // BeginUpdate reads the file up front, so a path it cannot read makes it raise at once and
  // leaves no update open.
  EXPECT_EQ(RaisedMessage([&] { ini.BeginUpdate(); }), WriteError(d.Path("dir.ini")));
  EXPECT_FALSE(ini.Updating());
  // A missing file is an empty one, made when the update ends.
  const QString fresh = d.Path("fresh.ini");
  TIniFile f(fresh);
  f.BeginUpdate();
  f.WriteString("S", "k", "v");
  // The file does not exist until EndUpdate writes it.
  EXPECT_FALSE(QFileInfo::exists(fresh));
  f.EndUpdate();
  EXPECT_EQ(TempDir::Read(fresh), "[S]\nk=v\n");
}

// Writers of one file in several processes take turns, so none loses another's keys; threads
// with their own file handles stand in for the processes here.
TEST(IniFile, ConcurrentWritersLoseNoKeys) {
  TempDir d;
  const QString p = d.Write("a.ini", "[S]\n");
  constexpr int kWriters = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t)
    threads.emplace_back([&, t] {
      TIniFile ini(p);
      for (int i = 0; i < kWrites; ++i) ini.WriteInteger("S", QStringLiteral("w%1_%2").arg(t).arg(i), i);
    });
  for (std::thread& t : threads) t.join();
  QStringList keys;
  TIniFile(p).ReadSection("S", keys);
  EXPECT_EQ(keys.size(), kWriters * kWrites);
  EXPECT_EQ(Entries(d.Path("")), QStringList({"a.ini"}));
}

// ---------------------------------------------------------------------------- not a regular file

// A FIFO or a device in the file's place is never opened for reading (which would wait for a
// writer for ever) and never replaced by a write. A watchdog ends a wait that should not be.
TEST(IniFile, AFifoOrADeviceIsNeitherWaitedForNorReplaced) {
  TempDir d;
  const QString fifo = d.Path("fifo.ini");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A device node of our own (the system's null device), so that a write that replaced it would
  // harm nothing outside this folder; only root may make one.
  const QString device = d.Path("null.ini");
  QStringList paths{fifo};
  // mknod succeeds only for root; for other users only the FIFO is tested.
  if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) paths << device;
  // Expired below reports whether the watchdog had to end a wait on the FIFO within the ten
  // seconds.
  TFifoWatchdog watchdog({fifo}, std::chrono::seconds(10));
  for (const QString& p : paths) {
    SCOPED_TRACE(p.toStdString());
    TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_FALSE(ini.SectionExists("S"));
    // The read path returns defaults, and every write form, including BeginUpdate, raises instead
    // of opening or replacing the node.
    EXPECT_EQ(RaisedMessage([&] { ini.WriteString("S", "k", "v"); }), WriteError(p));
    EXPECT_EQ(RaisedMessage([&] { ini.EraseSection("S"); }), WriteError(p));
    EXPECT_EQ(RaisedMessage([&] { ini.BeginUpdate(); }), WriteError(p));
  }
  EXPECT_FALSE(watchdog.Expired()) << "a read or write waited on the FIFO";
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  // The FIFO must still be a FIFO afterwards, and the device node a character device, so neither
  // was replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (paths.size() > 1) {
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

// ---------------------------------------------------------------------------- no room for a new file

// No free inode and no space: no new file can be made, so the write is refused and the old
// file stays whole, never rewritten in place (where a full disk would cut it off mid-line).
TEST(IniFile, WhenNoNewFileCanBeMadeTheOldFileStaysWhole) {
  TempDir d;
  const QString folder = d.Path("full");
  ASSERT_TRUE(QDir().mkpath(folder));
  QByteArray old = "[EDITOR]\n";
  // Forty lines of 30 letters each make the file well over a kilobyte, so a short new value would
  // still fit in the file's own space.
  for (int i = 0; i < 40; ++i) old += "Key" + QByteArray::number(i) + "=" + QByteArray(30, 'a' + i % 26) + "\n";
  const QString p = d.Write("full/a.ini", old);
  TUnwritableFolder closed(folder);
  // Locked reports whether the folder could be closed to new files; if not, the test cannot be run
  // here.
  if (!closed.Locked()) GTEST_SKIP() << "this file system cannot close a folder";
  TIniFile ini(p);
  // With room left in the file itself, and with the disk full after a few bytes.
  EXPECT_EQ(RaisedMessage([&] { ini.WriteString("EDITOR", "Key0", "b"); }), WriteError(p));
  QString message;
  // 200 characters against a 100-byte file size limit make the write fail part way.
  WithFileSizeLimit(100, [&] { message = RaisedMessage([&] { ini.WriteString("EDITOR", "Key0", QString(200, u'c')); }); });
  EXPECT_EQ(message, WriteError(p));
  ini.BeginUpdate();
  ini.WriteString("EDITOR", "Key1", "d");
  // EndUpdate raises when its write fails, and the update ends all the same.
  EXPECT_EQ(RaisedMessage([&] { ini.EndUpdate(); }), WriteError(p));
  EXPECT_FALSE(ini.Updating());
  EXPECT_EQ(TempDir::Read(p), old);
  EXPECT_EQ(Entries(folder), QStringList({"a.ini"}));
}

// ---------------------------------------------------------------------------- exact names, whole text

TEST(IniFile, CaseSensitiveNamesTellPathsApartThatDifferInLetterCase) {
  TempDir d;
  // Two sections whose names differ only in letter case, the second holding both k and K.
  const QString p = d.Write("a.ini", "[/a/X]\nk=1\n[/a/x]\nk=2\nK=3\n");
  TIniFile exact(p), folded(p);
  // Only the object named exact compares names by exact letters; the one named folded still folds
  // case.
  exact.SetCaseSensitive(true);
  QStringList sections, values;
  exact.ReadSections(sections);
  EXPECT_EQ(sections, QStringList({"/a/X", "/a/x"}));
  exact.ReadSectionValues("/a/x", values);
  EXPECT_EQ(values, QStringList({"k=2", "K=3"}));
  // /a/X has k but not K, so the exact lookup returns the default.
  EXPECT_EQ(exact.ReadString("/a/X", "K", "-"), "-");
  EXPECT_TRUE(exact.SectionExists("/a/x"));
  EXPECT_FALSE(exact.SectionExists("/A/x"));
  exact.WriteString("/a/x", "k", "4");  // the second section, not the first
  exact.EraseSection("/A/X");           // no such section: nothing happens
  EXPECT_EQ(TempDir::Read(p), "[/a/X]\nk=1\n[/a/x]\nk=4\nK=3\n");

  folded.ReadSections(sections);
  // With folding, both parts form one section under its first spelling. The later k and K both
  // fold to k, so they are duplicates and only k=1 is listed.
  EXPECT_EQ(sections, QStringList({"/a/X"}));  // one section in two parts
  folded.ReadSectionValues("/A/X", values);
  EXPECT_EQ(values, QStringList({"k=1"}));
}

// A whole new text in one update: read once, replaced once, in the file's own encoding and line ends.
TEST(IniFile, SetStringsReplacesTheWholeTextInTheFilesOwnForm) {
  TempDir d;
  QByteArray utf16("\xFF\xFE", 2);
  // Each ASCII byte followed by a zero byte gives UTF-16 little-endian text after the FF FE mark.
  for (char c : QByteArray("[S]\r\nk=1\r\n")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  const QString p = d.Write("a.ini", utf16);
  TIniFile ini(p);
  ini.BeginUpdate();
  // GetStrings returns the lines without their line ends.
  EXPECT_EQ(ini.GetStrings(), QStringList({"[S]", "k=1"}));
  // SetStrings blanks line breaks inside a line, as WriteString does, so one entry cannot become
  // two lines.
  ini.SetStrings({"[Ä]", "k=zwei\nZeilen"});
  EXPECT_EQ(ini.GetStrings(), QStringList({"[Ä]", "k=zwei Zeilen"}));
  EXPECT_EQ(ini.ReadString("Ä", "k", "-"), "zwei Zeilen");
  EXPECT_EQ(TempDir::Read(p), utf16);  // not yet
  ini.EndUpdate();
  EXPECT_EQ(TIniFile(p).ReadString("Ä", "k", "-"), "zwei Zeilen");
  const QByteArray bytes = TempDir::Read(p);
  EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
  // The file keeps its UTF-16 encoding and ends with a CR LF pair in that encoding.
  EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
  EXPECT_EQ(Entries(d.Path("")), QStringList({"a.ini"}));
  // Without an update the lines reach the file at once.
  TIniFile(p).SetStrings({"[T]"});
  EXPECT_EQ(TIniFile(p).GetStrings(), QStringList({"[T]"}));
}

TEST(IniFile, SetStringsNeverReplacesAFileItCannotRead) {
  TempDir d;
  const QString p = d.Path("folder.ini");
  ASSERT_TRUE(QDir().mkpath(p));
  TIniFile ini(p);
  // A path that cannot be read gives no lines. SetStrings and BeginUpdate both raise, and the
  // folder stays a folder.
  EXPECT_TRUE(ini.GetStrings().isEmpty());
  EXPECT_EQ(RaisedMessage([&] { ini.SetStrings({"[S]", "k=1"}); }), WriteError(p));
  EXPECT_EQ(RaisedMessage([&] { ini.BeginUpdate(); }), WriteError(p));
  EXPECT_TRUE(QFileInfo(p).isDir());
}
