/*
 * Tests how the editor settings are read from and written to an INI file: defaults, value parsing,
 * key order, keeping other content of the file, behaviour on failure and the choice of the file's
 * location. Most tests work on the global DavAruOptions record. A test scrambles it, calls
 * ReadSettings or WriteSettings on a file in its own temporary folder, and compares the record or
 * the file's bytes with the default table below. The fixture resets the record before and after
 * each test, so the order of the tests does not matter. Expected file contents are built from
 * kDefaultLines, so that table must match the writer's key order exactly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>

#include "app/untIniFile.h"
#include "common/ChildProcess.h"
#include "common/ScriptedPrompts.h"
#include "platform/Forms.h"
#include "common/TempDir.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

// The section as a program writes it from scratch, in the written key order.
const char* const kDefaultLines[] = {
    "BytesPerRow=16",
    "BytesPerColumn=2",
    "CreateBackup=1",
    "DrawGridLines=1",
    "Draw3DGutter=1",
    "HexLowerCase=0",
    "MaskChar=46",
    "BackupExt=.bak",
    "OpenReadOnly=1",
    "ShowRuler=1",
    "HEFontHeight=-15",
    "HEFontName=Courier New",
    "HEFontPitch=0",
    "HEFontSize=11",
    "HEFontStyleBold=0",
    "HEFontStyleItalic=0",
    "HEFontStyleUnderline=0",
    "HEFontStyleStrikeout=0",
    "OffsetFormat=-!10:0x|",
    "ColorOffset=0",
    "ColorActOffset=16777215",
    "ColorChar=0",
    "ColorEvenColumn=8388608",
    "ColorOddColumn=16711680",
    "ColorChangedData=128",
    "ColorGatter=12632256",
    "BGColorOffset=-2147483633",
    "BGColorActOffset=8421504",
    "BGColorChar=16777215",
    "BGColorChangedData=11075583",
    "BGColorFoundData=8454016",  // the marks of "Alle suchen", after the thirty described keys
    "SaveBookmarksWithFile=1",   // bookmarks kept with their files
    "BGColorDifferentData=8421631",  // the bytes "Vergleichen ..." marks
};

// Builds the exact bytes a fresh write produces: the "[EDITOR]" header and one LF-terminated line
// per table entry, which makes 34 lines for the 33 entries.
QByteArray DefaultFile() {
  QByteArray s = "[EDITOR]\n";
  for (const char* l : kDefaultLines) s += QByteArray(l) + '\n';
  return s;
}

// Sets every stored field to something other than its default.
void Scramble(TZQDavAruOptions& o) {
  // Each value differs from its default, so a field that is reset or read back can be told apart
  // from one that was left alone.
  o.BytesPerRow = 7;
  o.BytesPerColumn = 3;
  o.CreateBackup = false;
  o.DrawGridLines = false;
  o.Draw3DGutter = false;
  o.HexLowerCase = true;
  o.MaskChar = 'x';
  o.BackupExt = QStringLiteral(".old");
  o.HEFontHeight = -20;
  // The non-ASCII letter shows whether the font name keeps its UTF-8 text through a write and a
  // read.
  o.HEFontName = QString::fromUtf8("Liberation Möno");
  o.HEFontPitch = 2;
  o.HEFontSize = 14;
  o.HEFontStyleBold = true;
  o.HEFontStyleItalic = true;
  o.HEFontStyleUnderline = true;
  o.HEFontStyleStrikeout = true;
  o.ShowRuler = false;
  o.OpenReadOnly = false;
  o.OffsetFormat = QStringLiteral("r16:|");
  o.ColorOffset = 1;
  o.ColorActOffset = 2;
  o.ColorChar = 3;
  o.ColorEvenColumn = 4;
  o.ColorOddColumn = 5;
  o.ColorChangedData = 6;
  // Named colour constants here let the round-trip test compare BGColorOffset directly with clMenu
  // after reading.
  o.ColorGatter = clWindowText;
  o.BGColorOffset = clMenu;
  o.BGColorActOffset = 9;
  o.BGColorChar = 10;
  o.BGColorChangedData = 11;
  // BGColorFoundData, BGColorDifferentData and UseShellExtension are not changed here, and
  // ExpectDefaults does not check them either.
  o.SaveBookmarksWithFile = false;
}

// Compares each field that Scramble changes with a default-constructed record. The one field whose
// name equals exceptKey is skipped; when exceptKey is left out, every listed field is compared.
void ExpectDefaults(const TZQDavAruOptions& o, const char* exceptKey = "") {
  const TZQDavAruOptions d;
  const std::string except = exceptKey;
// #f turns the field name into a string, which serves both the skip test and the failure message.
#define ZQ_EXPECT_DEFAULT(f) \
  if (except != #f) {                    \
    EXPECT_EQ(o.f, d.f) << #f;           \
  }
  ZQ_EXPECT_DEFAULT(BytesPerRow);
  ZQ_EXPECT_DEFAULT(SaveBookmarksWithFile);
  ZQ_EXPECT_DEFAULT(BytesPerColumn);
  ZQ_EXPECT_DEFAULT(CreateBackup);
  ZQ_EXPECT_DEFAULT(DrawGridLines);
  ZQ_EXPECT_DEFAULT(Draw3DGutter);
  ZQ_EXPECT_DEFAULT(HexLowerCase);
  ZQ_EXPECT_DEFAULT(MaskChar);
  ZQ_EXPECT_DEFAULT(BackupExt);
  ZQ_EXPECT_DEFAULT(HEFontHeight);
  ZQ_EXPECT_DEFAULT(HEFontName);
  ZQ_EXPECT_DEFAULT(HEFontPitch);
  ZQ_EXPECT_DEFAULT(HEFontSize);
  ZQ_EXPECT_DEFAULT(HEFontStyleBold);
  ZQ_EXPECT_DEFAULT(HEFontStyleItalic);
  ZQ_EXPECT_DEFAULT(HEFontStyleUnderline);
  ZQ_EXPECT_DEFAULT(HEFontStyleStrikeout);
  ZQ_EXPECT_DEFAULT(ShowRuler);
  ZQ_EXPECT_DEFAULT(OpenReadOnly);
  ZQ_EXPECT_DEFAULT(OffsetFormat);
  ZQ_EXPECT_DEFAULT(ColorOffset);
  ZQ_EXPECT_DEFAULT(ColorActOffset);
  ZQ_EXPECT_DEFAULT(ColorChar);
  ZQ_EXPECT_DEFAULT(ColorEvenColumn);
  ZQ_EXPECT_DEFAULT(ColorOddColumn);
  ZQ_EXPECT_DEFAULT(ColorChangedData);
  ZQ_EXPECT_DEFAULT(ColorGatter);
  ZQ_EXPECT_DEFAULT(BGColorOffset);
  ZQ_EXPECT_DEFAULT(BGColorActOffset);
  ZQ_EXPECT_DEFAULT(BGColorChar);
  ZQ_EXPECT_DEFAULT(BGColorChangedData);
#undef ZQ_EXPECT_DEFAULT
}

class Settings : public ::testing::Test {
protected:
  // DavAruOptions is global, so it is reset on both sides of every test to keep one test's values
  // out of the next.
  void SetUp() override { DavAruOptions = TZQDavAruOptions(); }
  void TearDown() override { DavAruOptions = TZQDavAruOptions(); }
  // Each test gets its own temporary folder for its INI files.
  TempDir FDir;
};

}  // namespace

TEST_F(Settings, RecordDefaultsMatchTheTable) {
  const TZQDavAruOptions d;
  // 0x8000000F read as a signed 32-bit number is -2147483648 + 15 = -2147483633, the value in the
  // table. Likewise 0x00A8FFFF is 11075583 and 0x00C0C0C0 is 12632256.
  EXPECT_EQ(d.MaskChar, 46);
  EXPECT_EQ(d.BGColorOffset, static_cast<TColor>(0x8000000Fu));
  EXPECT_EQ(d.BGColorChangedData, 0x00A8FFFF);
  EXPECT_EQ(d.ColorGatter, 0x00C0C0C0);
}

TEST_F(Settings, SetDefaultSettingsLeavesUseShellExtension) {
  // UseShellExtension is checked with both values, so resetting it to either constant would be
  // caught.
  Scramble(DavAruOptions);
  DavAruOptions.UseShellExtension = true;
  SetDefaultSettings();
  ExpectDefaults(DavAruOptions);
  EXPECT_TRUE(DavAruOptions.UseShellExtension);
  DavAruOptions.UseShellExtension = false;
  SetDefaultSettings();
  EXPECT_FALSE(DavAruOptions.UseShellExtension);
}

TEST_F(Settings, MissingFileGetsTheDefaultsWrittenAtOnce) {
  const QString p = FDir.Path("ZQHEXeditor.ini");
  Scramble(DavAruOptions);
  // The file does not exist, so this one call must both set the defaults and create the file
  // holding them.
  ReadSettings(p);
  ExpectDefaults(DavAruOptions);
  EXPECT_EQ(TempDir::Read(p), DefaultFile());
}

TEST_F(Settings, FreshWriteHasTheSectionLineThenThirtyKeysInOrder) {
  const QString p = FDir.Path("s.ini");
  WriteSettings(p);
  const QByteArray text = TempDir::Read(p);
  EXPECT_EQ(text, DefaultFile());
  // 34 is the section line plus the 33 key lines.
  EXPECT_EQ(text.count('\n'), 34);
  // The three keys after the first thirty come last, in exactly this order.
  EXPECT_TRUE(text.endsWith("\nBGColorFoundData=8454016\nSaveBookmarksWithFile=1\nBGColorDifferentData=8421631\n"));
  EXPECT_LT(text.indexOf("OpenReadOnly="), text.indexOf("ShowRuler="));
  EXPECT_TRUE(text.contains("\nBGColorOffset=-2147483633\n"));
  EXPECT_TRUE(text.contains("\nOffsetFormat=-!10:0x|\n"));
}

TEST_F(Settings, ExistingFileIsReadNotRewritten) {
  // CRLF line ends make any rewrite visible, because a write would produce LF lines and the full
  // key set.
  const QByteArray content = "[EDITOR]\r\nBytesPerRow=8\r\n";
  const QString p = FDir.Write("s.ini", content);
  ReadSettings(p);
  EXPECT_EQ(DavAruOptions.BytesPerRow, 8);
  EXPECT_EQ(TempDir::Read(p), content);
}

struct TValueCase {
  const char* Line;
  std::function<bool(const TZQDavAruOptions&)> Check;
  const char* What;
};

TEST_F(Settings, ValueForms) {
  // Each case is read from a fresh one-line file under a lowercase "[editor]" header, so section
  // and key names are matched without regard to letter case. The "0x", "$" and "x" prefixes all
  // read hex. Text that is not a whole number, a number out of range, or an empty value leaves the
  // default. Boolean keys treat any nonzero number as true.
  const TValueCase cases[] = {
      {"BytesPerRow=0x20", [](auto& o) { return o.BytesPerRow == 32; }, "0x20 is 32"},
      {"BytesPerRow=$20", [](auto& o) { return o.BytesPerRow == 32; }, "$20 is 32"},
      {"BytesPerRow=x20", [](auto& o) { return o.BytesPerRow == 32; }, "x20 is 32"},
      {"BytesPerRow=abc", [](auto& o) { return o.BytesPerRow == 16; }, "abc gives the default"},
      {"BytesPerRow=99999999999", [](auto& o) { return o.BytesPerRow == 16; }, "too big"},
      {"BytesPerRow=", [](auto& o) { return o.BytesPerRow == 16; }, "empty"},
      {"BytesPerRow=0", [](auto& o) { return o.BytesPerRow == 0; }, "not validated"},
      {"HEFontHeight=-20", [](auto& o) { return o.HEFontHeight == -20; }, "negative"},
      {"HEFontPitch=7", [](auto& o) { return o.HEFontPitch == 7; }, "unknown pitch kept"},
      {"CreateBackup=7", [](auto& o) { return o.CreateBackup; }, "7 is true"},
      {"CreateBackup=ja", [](auto& o) { return o.CreateBackup; }, "ja gives the default"},
      {"CreateBackup=0", [](auto& o) { return !o.CreateBackup; }, "0 is false"},
      {"HexLowerCase=ja", [](auto& o) { return !o.HexLowerCase; }, "ja gives the default false"},
      {"HexLowerCase=-1", [](auto& o) { return o.HexLowerCase; }, "-1 is true"},
      {"MaskChar=302", [](auto& o) { return o.MaskChar == 46; }, "302 gives code 46"},
      {"MaskChar=65", [](auto& o) { return o.MaskChar == 'A'; }, "65 is A"},
      {"MaskChar=-1", [](auto& o) { return o.MaskChar == 255; }, "low eight bits of -1"},
      {"MaskChar=$1FF", [](auto& o) { return o.MaskChar == 255; }, "low eight bits of $1FF"},
      {"MaskChar=.", [](auto& o) { return o.MaskChar == 46; }, "not a number"},
      {"BGColorOffset=-2147483633", [](auto& o) { return o.BGColorOffset == clBtnFace; }, "clBtnFace"},
      {"BGColorOffset=$8000000F", [](auto& o) { return o.BGColorOffset == clBtnFace; }, "hex clBtnFace"},
      {"ColorChar=0x00FF00", [](auto& o) { return o.ColorChar == 0x00FF00; }, "hex colour"},
      {"OffsetFormat=", [](auto& o) { return o.OffsetFormat.isEmpty(); }, "empty format kept"},
      {"OffsetFormat=  r16:|  ", [](auto& o) { return o.OffsetFormat == "r16:|"; }, "trimmed"},
      {"HEFontName=Liberation Mono", [](auto& o) { return o.HEFontName == "Liberation Mono"; }, "string"},
      {"backupext=.sik", [](auto& o) { return o.BackupExt == ".sik"; }, "key letter case ignored"},
  };
  // Scrambling before each read means a case that expects the default proves the reader reset that
  // field rather than keeping the earlier value.
  for (const TValueCase& c : cases) {
    const QString p = FDir.Write("v.ini", QByteArray("[editor]\n") + c.Line + "\n");
    Scramble(DavAruOptions);
    ReadSettings(p);
    // For MaskChar only the low eight bits are kept: -1 and $1FF (511) both give 255. 302 gives
    // 302 − 256 = 46, which is also the default.
    EXPECT_TRUE(c.Check(DavAruOptions)) << c.Line << ": " << c.What;
  }
}

TEST_F(Settings, ColourRoundTripKeepsTheText) {
  const QString p = FDir.Write("s.ini", "[EDITOR]\nBGColorOffset=-2147483633\n");
  ReadSettings(p);
  EXPECT_EQ(DavAruOptions.BGColorOffset, clBtnFace);
  WriteSettings(p);
  // Reading the raw string shows the colour is written back in signed decimal, the same text it
  // was read from.
  EXPECT_EQ(TIniFile(p).ReadString("EDITOR", "BGColorOffset", ""), "-2147483633");
  const QString hex = FDir.Write("h.ini", "[EDITOR]\nBGColorOffset=$8000000F\n");
  ReadSettings(hex);
  WriteSettings(hex);
  // A hex value that was read comes back out in signed decimal, $8000000F as -2147483633, and the
  // rewritten key stays the first in its section.
  EXPECT_TRUE(TempDir::Read(hex).startsWith("[EDITOR]\nBGColorOffset=-2147483633\n"));
}

TEST_F(Settings, OnlyShowRulerGivenEverythingElseDefault) {
  const QString p = FDir.Write("s.ini", "[EDITOR]\nShowRuler=0\n");
  Scramble(DavAruOptions);
  // ShowRuler is forced to true, so reading 0 is seen to change it.
  DavAruOptions.ShowRuler = true;
  ReadSettings(p);
  EXPECT_FALSE(DavAruOptions.ShowRuler);
  ExpectDefaults(DavAruOptions, "ShowRuler");

  // Writing into this file keeps the existing key in its place and appends the 32 missing keys in
  // table order.
  WriteSettings(p);
  // "ShowRuler" keeps its place (first); the other keys follow in the written order.
  QByteArray expected = "[EDITOR]\nShowRuler=0\n";
  for (const char* l : kDefaultLines)
    if (!QByteArray(l).startsWith("ShowRuler=")) expected += QByteArray(l) + '\n';
  EXPECT_EQ(TempDir::Read(p), expected);
  QStringList keys;
  TIniFile(p).ReadSection("EDITOR", keys);
  // 33 keys: the one that was already there plus the 32 added.
  EXPECT_EQ(keys.size(), 33);
  EXPECT_EQ(keys.first(), "ShowRuler");
}

TEST_F(Settings, WriteKeepsUnknownKeysAndOtherSections) {
  // A comment line, two other sections, an unknown key and a lowercase key name must all come back
  // byte for byte, apart from the one value that was changed.
  const QByteArray before =
      "; hand-written\n"
      "[Letzte Dateien]\n"
      "DATEI_0=/home/jürgen/a.bin\n"
      "[editor]\n"
      "Future=42\n"
      "bytesperrow=8\n"
      "\n"
      "[Letzte Ordner]\n"
      "ORDNER_0=/home/jürgen\n";
  const QString p = FDir.Write("s.ini", before);
  ReadSettings(p);
  EXPECT_EQ(DavAruOptions.BytesPerRow, 8);
  DavAruOptions.BytesPerRow = 32;
  WriteSettings(p);
  // The lowercase key keeps its spelling but gets the new value. The missing keys follow the last
  // key of the section, and the blank line stays in front of the next section.
  QByteArray expected =
      "; hand-written\n"
      "[Letzte Dateien]\n"
      "DATEI_0=/home/jürgen/a.bin\n"
      "[editor]\n"
      "Future=42\n"
      "bytesperrow=32\n";
  for (const char* l : kDefaultLines)
    if (!QByteArray(l).startsWith("BytesPerRow=")) expected += QByteArray(l) + '\n';
  expected += "\n[Letzte Ordner]\nORDNER_0=/home/jürgen\n";
  EXPECT_EQ(TempDir::Read(p), expected);
}

TEST_F(Settings, EveryFieldSurvivesAWriteAndARead) {
  const QString p = FDir.Path("s.ini");
  Scramble(DavAruOptions);
  WriteSettings(p);
  const QByteArray first = TempDir::Read(p);
  // Resetting the record means the read below must restore every scrambled value from the file
  // alone.
  DavAruOptions = TZQDavAruOptions();
  ReadSettings(p);
  EXPECT_EQ(DavAruOptions.MaskChar, 'x');
  EXPECT_EQ(DavAruOptions.HEFontName, QString::fromUtf8("Liberation Möno"));
  EXPECT_EQ(DavAruOptions.BGColorOffset, clMenu);
  EXPECT_FALSE(DavAruOptions.OpenReadOnly);
  EXPECT_TRUE(DavAruOptions.HEFontStyleStrikeout);
  const QString p2 = FDir.Path("s2.ini");
  WriteSettings(p2);
  // A second write of the record just read must give the same bytes, so every written value
  // survives the round trip.
  EXPECT_EQ(TempDir::Read(p2), first);
  // The scrambled output must also differ from the defaults, or the equality above would prove
  // nothing.
  EXPECT_NE(first, DefaultFile());
}

TEST_F(Settings, BrokenFileNeverFailsToRead) {
  QByteArray junk = TempDir::Pattern(4096, 7);
  // With every '[' replaced there is no section header, so no key can be taken from the file.
  junk.replace('[', 'x');  // no section at all
  const QString p = FDir.Write("s.ini", junk);
  Scramble(DavAruOptions);
  EXPECT_NO_THROW(ReadSettings(p));
  ExpectDefaults(DavAruOptions);
  // Invalid UTF-8 bytes and a NUL sit inside the section ahead of the keys. The non-numeric
  // BytesPerRow gives the default, and MaskChar after them is still read.
  QByteArray m = "[EDITOR]\n\xFF\xFE";
  m += '\0';
  m += "garbage\nBytesPerRow=\xE4\nMaskChar=42\n";
  const QString mixed = FDir.Write("m.ini", m);
  EXPECT_NO_THROW(ReadSettings(mixed));
  EXPECT_EQ(DavAruOptions.BytesPerRow, 16);
  EXPECT_EQ(DavAruOptions.MaskChar, 42);
}

TEST_F(Settings, WriteFailureRaisesTheGermanMessage) {
  // Using a regular file as if it were a folder makes the path unwritable without depending on
  // permissions.
  const QString file = FDir.Write("plain", "not a folder");
  const QString p = file + "/ZQHEXeditor.ini";
  QString message;
  try {
    WriteSettings(p);
  } catch (const EIniFileException& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "nach " + p + " kann nicht geschrieben werden");
  // The failed write must leave the existing file untouched.
  EXPECT_EQ(TempDir::Read(file), "not a folder");

  // A missing file that cannot be created: the defaults are set, the write error goes to
  // the caller.
  Scramble(DavAruOptions);
  const QString missing = FDir.Path("no folder/ZQHEXeditor.ini");
  // The read sets the defaults first and then passes the failed write on to the caller as the
  // exception.
  EXPECT_THROW(ReadSettings(missing), EIniFileException);
  ExpectDefaults(DavAruOptions);
}

// ---------------------------------------------------------------------------- SettingsFilePath

TEST(SettingsFilePath, BesideTheExecutableWhenItsFolderIsWritable) {
  TempDir d;
  // Only the last suffix is replaced by ".ini". "ZQHEXeditor" and "ZQHEXeditor.exe" both give
  // "ZQHEXeditor.ini", while "zq.hex.editor" gives "zq.hex.ini".
  EXPECT_EQ(SettingsFilePath(d.Path("ZQHEXeditor")), d.Path("ZQHEXeditor.ini"));
  EXPECT_EQ(SettingsFilePath(d.Path("ZQHEXeditor.exe")), d.Path("ZQHEXeditor.ini"));
  EXPECT_EQ(SettingsFilePath(d.Path("zq.hex.editor")), d.Path("zq.hex.ini"));
}

TEST(SettingsFilePath, ConfigurationFolderOtherwise) {
  // Test mode points QStandardPaths at test locations, so the user's real configuration folder is
  // not touched. It is switched off again at the end.
  QStandardPaths::setTestModeEnabled(true);
  TempDir d;
  const QString exe = d.Path("missing folder/ZQHEXeditor");
  const QString path = SettingsFilePath(exe);
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  // The expected folder follows the same fallback: the application's configuration folder, or the
  // generic one when that is empty.
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  EXPECT_EQ(path, QDir(dir).filePath("ZQHEXeditor.ini"));
  // SettingsFilePath must create the folder, not only name it.
  EXPECT_TRUE(QFileInfo(dir).isDir());
  QStandardPaths::setTestModeEnabled(false);
}

TEST(SettingsFilePath, WritableFileInAReadOnlyFolderIsUsed) {
  // Root is not bound by the 0555 mode, so the refused write could not be observed.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir d;
  const QString folder = d.Path("prog");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString ini = folder + "/ZQHEXeditor.ini";
  { QFile f(ini); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  // Mode 0555 forbids creating new files in the folder, while the existing file itself stays
  // writable.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  EXPECT_EQ(SettingsFilePath(folder + "/ZQHEXeditor"), ini);
  // The new file cannot go there, and the old one is never rewritten in place, where a full
  // disk or a kill would leave it cut off: the write is refused and the file stays.
  EXPECT_THROW(WriteSettings(ini), EIniFileException);
  // The file was created empty and must still be empty after the refused write.
  EXPECT_EQ(TempDir::Read(ini), QByteArray());
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  DavAruOptions = TZQDavAruOptions();
}

// ---------------------------------------------------------------------------- not a regular file

// Something other than a file in the settings file's place is never opened (a FIFO would hold
// up the start for ever): the defaults hold, the user is told once, and the end of the run
// leaves it alone without a second message.
TEST_F(Settings, AFifoOrAFolderInPlaceOfTheFileGivesTheDefaultsAndOneMessage) {
  const QString fifo = FDir.Path("fifo.ini");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = FDir.Path("folder.ini");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The watchdog is given the FIFO and ten seconds, and whether it expired is checked after the
  // loop.
  TFifoWatchdog watchdog({fifo}, std::chrono::seconds(10));
  for (const QString& p : {fifo, folder}) {
    SCOPED_TRACE(p.toStdString());
    ScriptedPrompts prompts;
    Scramble(DavAruOptions);
    ReadSettings(p);
    ExpectDefaults(DavAruOptions);
    // Reading again, then loading and saving the recent lists, must all together still produce
    // only the single warning box checked below.
    ReadSettings(p);  // a second main window in the same run
    QMenu files, folders;
    // A recent entry is added so the recent-file menu is not empty when the lists are saved.
    AddRecentItem(&files, QStringLiteral("/a.bin"), {});
    LoadRecentLists(&files, &folders, p, {});
    EXPECT_NO_THROW(WriteSettingsAndRecentLists(p, &files, &folders));
    EXPECT_EQ(prompts.Log, QStringList{QStringLiteral("box: ") + ApplicationTitle() +
                                       QStringLiteral("|Die Einstellungsdatei ") + p +
                                       QStringLiteral(" ist keine reguläre Datei. Es gelten die Vorgaben; beim "
                                                      "Beenden wird nichts gespeichert.")});
    EXPECT_EQ(prompts.BoxIcons, QList<TMsgIcon>{mtWarning});
    // The FIFO or folder is still in place and is still not a regular file.
    EXPECT_TRUE(ExistsButNotAFile(p));
  }
  EXPECT_FALSE(watchdog.Expired()) << "the FIFO was waited for";
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  // The FIFO was neither removed nor replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
