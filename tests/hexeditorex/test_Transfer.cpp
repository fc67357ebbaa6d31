// "Kopieren als" and "Einfügen als" through the clipboard of the test process, saving a
// selection (also onto a full disk or into a write-protected folder) and inserting a file.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <csignal>
#include <climits>
#include <sys/resource.h>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/UnwritableFolder.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/VXHexEditorEx.h"

namespace {

// Every test in this file reads and writes the real clipboard of the test process through this
// accessor, so SetUp clears it first to keep one test's text from reaching the next.
QClipboard* Board() { return QGuiApplication::clipboard(); }

// Six bytes, among them 0x00 and 0xFF, so each text form has to spell out bytes that are not plain
// characters; the C array and Python checks below show the expected spellings.
const QByteArray kSample("\x41\x00\x22\x5C\x7F\xFF", 6);

class Transfer : public ::testing::Test {
protected:
  TVXHexEditorEx ed;
  TempDir Dir;
  void SetUp() override { Board()->clear(); }
  void Load(const QByteArray& bytes) { LoadBytes(ed, bytes); }
  // Copies exactly DataSize bytes from DataPointer, so an empty document gives an empty array and
  // comparisons need no terminator.
  QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char*>(ed.DataPointer()), ed.DataSize()); }
  // Lists hidden and system files too, sorted by name, so a scratch file left behind by a failed
  // save shows up in the comparisons below; folders are not listed.
  QStringList Files() const {
    return QDir(Dir.Path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  // The error text of fn, empty when it raised none.
  template <typename F>
  static QString ErrorOf(F&& fn) {
    try {
      fn();
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  }
};

}  // namespace

// ------------------------------------------------------------------ copy as

TEST_F(Transfer, CopyAsPutsTheTextFormOnTheClipboard) {
  Load("xx" + kSample + "yy");
  // SelectRange is inclusive: bytes 2 to 7 are the six bytes of kSample between the "xx" and "yy",
  // which is why TextForm below is asked for start 2 and count 6.
  ed.SelectRange(2, 7);
  for (int f = 0; f < kTextFormCount; ++f) {
    const auto form = static_cast<TVXHTextForm>(f);
    ASSERT_TRUE(ed.CopyAsTextToClipboard(form));
    EXPECT_EQ(Board()->text(), QString::fromUtf8(ed.TextForm(form, 2, 6))) << f;
  }
  ed.SetHexLowerCase(true);
  ed.CopyAsTextToClipboard(tfCArray);
  EXPECT_EQ(Board()->text(), QStringLiteral("const unsigned char data[6] = {\n    0x41, 0x00, 0x22, 0x5c, 0x7f, 0xff\n};"));
  // Without a selection the byte at the caret.
  ed.ResetSelection(false);
  // Positions 0 and 1 hold "xx", so position 7 is the last byte of kSample, 0xFF, which the JSON
  // form writes as [255].
  ed.SetSelectionStart(7);
  ed.ResetSelection(false);
  ASSERT_TRUE(ed.CopyAsTextToClipboard(tfJson));
  EXPECT_EQ(Board()->text(), QStringLiteral("[255]"));
  // An empty document has no byte to copy; the clipboard keeps what it had.
  Load(QByteArray());
  // The call returns false and leaves the clipboard alone, so the text from the previous copy is
  // still there.
  EXPECT_FALSE(ed.CopyAsTextToClipboard(tfJson));
  EXPECT_EQ(Board()->text(), QStringLiteral("[255]"));
}

TEST_F(Transfer, HexDumpShowsTheWindowsOffsetsAndCharacters) {
  Load(QByteArray("AB\x84\x94", 4));
  ed.SetTranslation(tkDos8);  // DOS: 84h and 94h are the umlauts ä and ö
  // The expected start of the dump comes from GetOffsetText(0), so this check holds however the
  // format string is read.
  ed.SetOffsetFormat(QStringLiteral("-!10:0x|"));  // the program's own offsets
  ed.SelectAll();
  ed.CopyAsTextToClipboard(tfHexDump);
  const QString text = Board()->text();
  // The hex part shows the bytes in pairs with no separator inside a pair: 41 42 and 84 94.
  EXPECT_TRUE(text.startsWith(ed.GetOffsetText(0) + QStringLiteral("  4142 8494"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("ABäö"))) << text.toStdString();
  // The second argument selects the character field, whose cell for byte 3 must show the same
  // translated character as the dump.
  const TGridCoord cell = ed.PositionToCell(3, true);
  EXPECT_EQ(ed.CellText(cell.X, cell.Y), QStringLiteral("ö"));
}

TEST_F(Transfer, TheDescribedPasteStillAsksForTheFormatOfCopiedText) {
  Load(kSample);
  ed.SelectAll();
  ed.CopyAsTextToClipboard(tfHexSpaced);
  // Text copied in any form goes onto the clipboard only as text/plain, with no private editor
  // format beside it.
  const QStringList offered = Board()->mimeData()->formats();
  EXPECT_TRUE(offered.contains(QStringLiteral("text/plain")));
  // Text on the clipboard is text: the private format is not among it.
  std::shared_ptr<IDataObject> data;
  ASSERT_EQ(OleGetClipboard(data), S_OK);
  uint32_t effect = DROPEFFECT_COPY;
  // effect is passed by reference; the check only needs the format that QueryDataFormat chose for
  // a paste, which is plain text, so that paste still goes through the question about the text
  // form.
  ASSERT_EQ(ed.QueryDataFormat(data.get(), dtPaste, effect), S_OK);
  EXPECT_EQ(ed.PasteFormat(), CF_TEXT);
}

// ------------------------------------------------------------------ paste as

TEST_F(Transfer, PasteAsInsertsAtTheCaretAsOneUndoStep) {
  Load("0123");
  ed.SetSelectionStart(2);
  ed.ResetSelection(false);
  ed.SetInsertMode(true);
  Board()->setText(QStringLiteral("const unsigned char data[2] = { 0x41, 0x42 };"));
  ASSERT_TRUE(ed.CanPasteAsText());
  // The hex reader takes the two bytes out of the C array text and inserts them at caret 2: 0123
  // becomes 01AB23.
  ASSERT_TRUE(ed.PasteAsTextFromClipboard(tfHexPlain));
  EXPECT_EQ(Bytes(), "01AB23");
  Board()->setText(QStringLiteral("QUJD"));
  ed.SelectRange(0, 1);
  // The four Base64 characters give three bytes, which replace the selected bytes 0 and 1: 01AB23
  // becomes ABCAB23.
  ASSERT_TRUE(ed.PasteAsTextFromClipboard(tfBase64));
  EXPECT_EQ(Bytes(), "ABCAB23");
  // Each paste is a single undo step, so two Undo calls take the document back to 0123.
  ed.Undo();
  EXPECT_EQ(Bytes(), "01AB23");
  ed.Undo();
  EXPECT_EQ(Bytes(), "0123");
}

TEST_F(Transfer, PasteAsKeepsTheSizeWithNoSizeChange) {
  Load("0123");
  ed.SetNoSizeChange(true);
  ed.SetSelectionStart(2);
  ed.ResetSelection(false);
  Board()->setText(QStringLiteral("41 42 43 44 45"));
  // With NoSizeChange the pasted bytes overwrite from caret 2 and are cut at the end: of the five
  // bytes only 41 and 42 fit, giving 01AB.
  ASSERT_TRUE(ed.PasteAsTextFromClipboard(tfHexSpaced));
  EXPECT_EQ(Bytes(), "01AB");
  // Nothing to overwrite in an empty document.
  Load(QByteArray());
  EXPECT_FALSE(ed.CanPasteAsText());
  EXPECT_FALSE(ed.PasteAsTextFromClipboard(tfHexSpaced));
  EXPECT_EQ(ed.DataSize(), 0);
}

TEST_F(Transfer, PasteAsLeavesAReadOnlyViewAlone) {
  Load("0123");
  ed.SetReadOnlyView(true);
  Board()->setText(QStringLiteral("4142"));
  EXPECT_FALSE(ed.CanPasteAsText());
  EXPECT_FALSE(ed.PasteAsTextFromClipboard(tfHexPlain));
  EXPECT_EQ(Bytes(), "0123");
}

TEST_F(Transfer, UnreadableTextChangesNothing) {
  Load("0123");
  ed.SetSelectionStart(1);
  ed.ResetSelection(false);
  Board()->setText(QStringLiteral("41 42\n43 4"));
  EXPECT_EQ(ErrorOf([&] { ed.PasteAsTextFromClipboard(tfHexPlain); }),
            QStringLiteral("Ungerade Anzahl Hex-Ziffern: Zur Ziffer \"4\" an Position 10 (Zeile 2, Spalte 4) fehlt "
                           "die zweite Ziffer des Bytes."));
  // The "!" is the fifth character, after four valid Base64 characters.
  Board()->setText(QStringLiteral("QUJD!"));
  EXPECT_EQ(ErrorOf([&] { ed.PasteAsTextFromClipboard(tfBase64); }),
            QStringLiteral("Das Zeichen \"!\" an Position 5 (Zeile 1, Spalte 5) gehört nicht zu Base64-Text."));
  Board()->clear();
  EXPECT_FALSE(ed.CanPasteAsText());
  EXPECT_EQ(ErrorOf([&] { ed.PasteAsTextFromClipboard(tfBase64); }),
            QStringLiteral("Die Zwischenablage enthält keinen Text."));
  EXPECT_EQ(Bytes(), "0123");
  // None of the three failed pastes left an undo record.
  EXPECT_FALSE(ed.CanUndo());
}

TEST_F(Transfer, PastedBytesFillWholeUnits) {
  Load("0123");
  // With 16-bit characters a unit is two bytes, so a paste takes only whole units: of three bytes
  // two are inserted, and a single byte is too few, so the paste returns false.
  ed.SetUnicodeChars(true);
  ASSERT_EQ(ed.BytesPerUnit(), 2);
  ed.SetSelectionStart(2);
  ed.ResetSelection(false);
  Board()->setText(QStringLiteral("41 42 43"));
  ASSERT_TRUE(ed.PasteAsTextFromClipboard(tfHexSpaced));
  EXPECT_EQ(Bytes(), "01AB23");
  Board()->setText(QStringLiteral("41"));
  EXPECT_FALSE(ed.PasteAsTextFromClipboard(tfHexSpaced));
  EXPECT_EQ(Bytes(), "01AB23");
}

TEST_F(Transfer, CopyAsThenPasteAsGivesTheSameBytes) {
  QByteArray bytes = kSample;
  // i * 37 is cut to one byte, so the 300 bytes cover many byte values beyond the sample.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 37);
  // Every form except Base64 is read back with tfHexPlain, so the hex reader must accept spaced
  // hex, C, Python and Java output alike; each form is also checked with swapped nibbles on both
  // the copy and the paste.
  for (TVXHTextForm form : {tfHexSpaced, tfHexPlain, tfCArray, tfPython, tfJava, tfBase64})
    for (bool swap : {false, true}) {
      SCOPED_TRACE(TextFormName(form).toStdString() + (swap ? " swapped" : ""));
      Load(bytes);
      ed.SetSwapNibbles(swap);
      ed.SelectAll();
      ASSERT_TRUE(ed.CopyAsTextToClipboard(form));
      Load(QByteArray());
      ASSERT_TRUE(ed.PasteAsTextFromClipboard(form == tfBase64 ? tfBase64 : tfHexPlain));
      EXPECT_EQ(Bytes(), bytes);
    }
}

// ------------------------------------------------------------------ saving a selection

TEST_F(Transfer, SavesTheSelectionRawOrInEachForm) {
  Load("xx" + kSample + "yy");
  ed.SelectRange(2, 7);
  const QString raw = Dir.Path(QStringLiteral("raw.bin"));
  // std::nullopt saves the selected bytes as they are; with a form the file holds TextForm of the
  // selection followed by one newline.
  ed.SaveSelectionToFile(raw, std::nullopt);
  EXPECT_EQ(TempDir::Read(raw), kSample);
  for (int f = 0; f < kTextFormCount; ++f) {
    const auto form = static_cast<TVXHTextForm>(f);
    const QString name = Dir.Path(QStringLiteral("form%1.txt").arg(f));
    ed.SaveSelectionToFile(name, form);
    EXPECT_EQ(TempDir::Read(name), ed.TextForm(form, 2, 6) + '\n') << f;
  }
  // Without a selection the whole document; the caret and the document stay as they were.
  ed.ResetSelection(false);
  const QString whole = Dir.Path(QStringLiteral("whole.py"));
  ed.SaveSelectionToFile(whole, tfPython);
  EXPECT_EQ(TempDir::Read(whole), QByteArray("b\"xxA\\x00\\x22\\x5C\\x7F\\xFFyy\"\n"));
  Load(QByteArray());
  // For an empty document the C array declares size 0 with no elements, and Base64 gives an empty
  // file with no newline at all.
  ed.SaveSelectionToFile(whole, tfCArray);
  EXPECT_EQ(TempDir::Read(whole), QByteArray("const unsigned char data[0] = {\n};\n"));
  ed.SaveSelectionToFile(whole, tfBase64);
  EXPECT_EQ(TempDir::Read(whole), QByteArray());
  // Saving a selection only writes the other file, so the document stays unmodified.
  EXPECT_FALSE(ed.Modified());
}

TEST_F(Transfer, SavingOntoAFullDiskLeavesNoFileAndTheOldOneAsItWas) {
  Load(TempDir::Pattern(200000, 5));
  ed.SelectAll();
  const QString fresh = Dir.Path(QStringLiteral("fresh.c"));
  const QString old = Dir.Write(QStringLiteral("old.bin"), "old contents");
  for (std::optional<TVXHTextForm> form : {std::optional<TVXHTextForm>(), std::optional<TVXHTextForm>(tfCArray)})
    for (rlim_t k : {rlim_t(0), rlim_t(70000)}) {
      QString freshError, oldError;
      WithFileSizeLimit(k, [&] {
        freshError = ErrorOf([&] { ed.SaveSelectionToFile(fresh, form); });
        oldError = ErrorOf([&] { ed.SaveSelectionToFile(old, form); });
      });
      EXPECT_TRUE(freshError.startsWith(QStringLiteral("Kann die Auswahl nicht in ") + fresh + QStringLiteral(" speichern.")))
          << freshError.toStdString();
      EXPECT_TRUE(oldError.startsWith(QStringLiteral("Kann die Auswahl nicht in "))) << oldError.toStdString();
      // A failed save over an existing file leaves its contents as they were.
      EXPECT_EQ(TempDir::Read(old), "old contents");
      EXPECT_EQ(Files(), QStringList{QStringLiteral("old.bin")}) << "no new file, no scratch file";
    }
}

TEST_F(Transfer, SavingIntoAWriteProtectedFolderLeavesNoFile) {
  Load(kSample);
  const QString name = Dir.Path(QStringLiteral("out.json"));
  QString error;
  {
    // The folder stays write-protected only while locked is in scope; the skip covers file systems
    // where it cannot be locked.
    TUnwritableFolder locked(Dir.Path(QString()));
    if (!locked.Locked()) GTEST_SKIP() << "this file system cannot make a folder unwritable";
    error = ErrorOf([&] { ed.SaveSelectionToFile(name, tfJson); });
  }
  EXPECT_TRUE(error.startsWith(QStringLiteral("Kann Datei ") + name + QStringLiteral(" nicht erstellen."))) << error.toStdString();
  EXPECT_TRUE(Files().isEmpty());
}

// ------------------------------------------------------------------ inserting a file

TEST_F(Transfer, InsertsAFileAtTheCaretAsOneUndoStep) {
  Load("0123");
  ed.SetSelectionStart(2);
  ed.ResetSelection(false);
  const QString file = Dir.Write(QStringLiteral("in.bin"), "ABC");
  // The three file bytes go in at caret 2: 0123 becomes 01ABC23, and a single Undo takes them out
  // again.
  ASSERT_TRUE(ed.InsertFile(file));
  EXPECT_EQ(Bytes(), "01ABC23");
  EXPECT_TRUE(ed.Modified());
  ed.Undo();
  EXPECT_EQ(Bytes(), "0123");
  EXPECT_FALSE(ed.CanUndo());
  // A selection is replaced, as a paste replaces it.
  ed.SelectRange(1, 2);
  ASSERT_TRUE(ed.InsertFile(file));
  // Bytes 1 and 2 are replaced: 0, then ABC, then 3.
  EXPECT_EQ(Bytes(), "0ABC3");
  // With NoSizeChange the file overwrites up to the end.
  ed.SetNoSizeChange(true);
  ed.SetSelectionStart(3);
  ed.ResetSelection(false);
  // In the five-byte 0ABC3 only positions 3 and 4 are left from caret 3, so only AB of the file is
  // written: 0ABAB.
  ASSERT_TRUE(ed.InsertFile(file));
  EXPECT_EQ(Bytes(), "0ABAB");
  // Nothing for an empty file, a read-only view, or a folder.
  ed.SetNoSizeChange(false);
  EXPECT_FALSE(ed.InsertFile(Dir.Write(QStringLiteral("empty.bin"), QByteArray())));
  // A folder is not a readable file and raises an error; the empty file only returns false.
  EXPECT_FALSE(ErrorOf([&] { ed.InsertFile(Dir.Path(QString())); }).isEmpty());
  ed.SetReadOnlyView(true);
  EXPECT_FALSE(ed.InsertFile(file));
  EXPECT_EQ(Bytes(), "0ABAB");
}

TEST_F(Transfer, CancellingTheLoadInsertsNothing) {
  Load("0123");
  const QString file = Dir.Write(QStringLiteral("big.bin"), TempDir::Pattern(20 * 61440, 2));
  QStringList seen;
  // Records kind and file name on each call and asks to cancel once the load reaches 50 percent.
  ed.OnLoadSaveProgress = [&](QObject*, TVXHProgressKind kind, const QString& name, uint8_t percent, bool& cancel) {
    seen << QStringLiteral("%1 %2").arg(kind == pkLoad ? "load" : "save", name);
    if (percent >= 50) cancel = true;
  };
  EXPECT_EQ(ErrorOf([&] { ed.InsertFile(file); }), QStringLiteral("Operation abgebrochen"));
  EXPECT_EQ(Bytes(), "0123");
  EXPECT_FALSE(ed.CanUndo());
  ASSERT_FALSE(seen.isEmpty());
  // The first progress report is the load of the inserted file, so the cancel happened while it
  // was being read.
  EXPECT_EQ(seen.first(), QStringLiteral("load ") + file);
}

TEST_F(Transfer, AFileThatWouldMakeTheDocumentTooLargeIsRefusedUnread) {
  Load("0123");
  // A sparse file: one byte more than the document can take beside the four it has.
  const QString file = Dir.Path(QStringLiteral("huge.bin"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // INT_MAX - 3 file bytes beside the four in the document make INT_MAX + 1, one more than the
    // limit.
    if (!f.resize(qint64(INT_MAX) - 4 + 1)) GTEST_SKIP() << "no sparse file of 2 GiB here";
  }
  bool read = false;
  // Any progress call counts as reading, so the refusal must come from the file size alone, before
  // a single byte is read.
  ed.OnLoadSaveProgress = [&](QObject*, TVXHProgressKind, const QString&, uint8_t, bool&) { read = true; };
  EXPECT_EQ(ErrorOf([&] { ed.InsertFile(file); }),
            QStringLiteral("Die Datei %1 ist zu groß zum Einfügen: das Dokument hätte mehr als 2147483647 Bytes.")
                .arg(file));
  EXPECT_FALSE(read);
  EXPECT_EQ(Bytes(), "0123");
  // Replacing a selection makes room; with NoSizeChange only what overwrites is read.
  ed.SetNoSizeChange(true);
  ed.SetSelectionStart(2);
  ed.ResetSelection(false);
  // Under NoSizeChange only the two bytes from caret 2 to the end are read, and they come from the
  // sparse file as zeros.
  ASSERT_TRUE(ed.InsertFile(file));
  EXPECT_EQ(Bytes(), QByteArray("01\0\0", 4));
}
