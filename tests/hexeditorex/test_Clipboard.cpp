// Copy, cut and paste through the clipboard of the test process: the written blocks, the
// round trip, foreign formats and the format dialog, the placing rules and bad input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <cstring>

#include "common/TempDir.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHConvert.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/VXHClipFormats.h"
#include "hexeditorex/VXHDataObject.h"
#include "hexeditorex/VXHFormatDialog.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/CodePages.h"

namespace {

QClipboard* Board() { return QGuiApplication::clipboard(); }

// The MIME type under which the editor's private block is offered; CopyOffersFourFormatsInOrder
// checks its exact form.
QString PrivateMime() { return ClipFormatToMime(CF_VXHEXEDITOR); }

// Little-endian four bytes, so 5 gives 05 00 00 00. Tests use it for length fields and descriptor
// words.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  return b;
}

QByteArray BlockOf(TVXHDataObject& data, TClipFormat format) {
  TFormatEtc f;
  f.cfFormat = format;
  TStgMedium m;
  // A failing GetData is reported here, and the medium's block is then returned as it stands.
  EXPECT_EQ(data.GetData(f, m), S_OK);
  return m.hGlobal;
}

// A mime data offering raw blocks under the given types, as another program would.
QMimeData* Offer(std::initializer_list<std::pair<QString, QByteArray>> blocks) {
  // The caller passes the object to QClipboard::setMimeData, which takes ownership of it.
  auto* m = new QMimeData;
  for (const auto& b : blocks) m->setData(b.first, b.second);
  return m;
}

// Records what the format dialog showed and answers it.
struct TDialogScript {
  // Installs a runner that replaces the format dialog's execution. The runner selects each entry
  // in turn to record whether the hex box is enabled for it, then answers with Pick and Hex. The
  // destructor removes the runner, so its captured this pointer does not outlive the script.
  QStringList Entries;
  QString Preselected;
  QList<bool> HexEnabled;  // per entry, after selecting it
  QString Pick;            // empty: cancel
  bool Hex = false;
  int Runs = 0;
  TDialogScript() {
    SetFormatDialogRunner([this](QDialog& d) {
      auto& dlg = static_cast<TFormatSelDialog&>(d);
      ++Runs;
      Entries.clear();
      HexEnabled.clear();
      // Read before the loop, because the loop changes the current row.
      Preselected = dlg.lbFormats->currentItem() ? dlg.lbFormats->currentItem()->text() : QString();
      for (int i = 0; i < dlg.lbFormats->count(); ++i) {
        dlg.lbFormats->setCurrentRow(i);
        Entries << dlg.lbFormats->item(i)->text();
        HexEnabled << dlg.cbHexText->isEnabled();
      }
      if (Pick.isEmpty()) return int(QDialog::Rejected);
      // The entry is found by its text in Entries.
      dlg.lbFormats->setCurrentRow(static_cast<int>(Entries.indexOf(Pick)));
      dlg.cbHexText->setChecked(Hex);
      return int(QDialog::Accepted);
    });
  }
  ~TDialogScript() { SetFormatDialogRunner(nullptr); }
};

class Clipboard : public ::testing::Test {
protected:
  TVXHexEditorEx ed;
  void SetUp() override {
    // LastChosenFormat carries the last picked format across pastes, and the clipboard is shared
    // by the whole process. Both are reset so each test starts alike.
    LastChosenFormat = -1;
    Board()->clear();
  }
  void Load(const QByteArray& bytes) { LoadBytes(ed, bytes); }
  QByteArray Bytes() {
    QByteArray b(ed.DataSize(), '\0');
    // Skips ReadBuffer for an empty document.
    if (!b.isEmpty()) ed.ReadBuffer(b.data(), 0, static_cast<int>(b.size()));
    return b;
  }
};

}  // namespace

// ------------------------------------------------------------------ written blocks

TEST_F(Clipboard, CopyOffersFourFormatsInOrder) {
  Load("ABC");
  ed.SelectRange(0, 2);
  ASSERT_TRUE(ed.CopyToClipboard());
  EXPECT_TRUE(ed.OwnsClipboard());
  const QStringList expected{PrivateMime(), QStringLiteral("text/plain"), ClipFormatToMime(CF_FILEDESCRIPTOR),
                             ClipFormatToMime(CF_FILECONTENTS)};
  // The private block comes first, then plain text, then the file descriptor and the file
  // contents.
  EXPECT_EQ(Board()->mimeData()->formats(), expected);
  EXPECT_EQ(PrivateMime(), QStringLiteral("application/x-qt-windows-mime;value=\"TVXHexeditor Clipboard Format\""));
}

TEST_F(Clipboard, PrivateTextAndContentsBlocks) {
  struct Case {
    QByteArray Data;
    bool Hex, Swap;
    QByteArray Text;
  } cases[] = {
      {QByteArray("A\0B", 3), false, false, QByteArray("A\0", 2)},
      {QByteArray("A\0B", 3), true, false, QByteArray("410042\0", 7)},
      {QByteArray("\x1F\xA0", 2), true, true, QByteArray("F10A\0", 5)},
      {QByteArray("xyz"), false, true, QByteArray("xyz\0", 4)},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer("--", 2);
    s.WriteBuffer(c.Data.constData(), c.Data.size());
    // The stream starts with two filler bytes. The object's start offset of 2 skips them, so only
    // the data reaches the blocks.
    TVXHDataObject data(&s, 2, static_cast<int>(c.Data.size()), QStringLiteral("a.bin"), c.Hex, c.Swap);
    // The private block is the 8-byte header, then the data length as four little-endian bytes,
    // then the data.
    EXPECT_EQ(BlockOf(data, CF_VXHEXEDITOR), QByteArray("VXTH\x01\x00\x01\x00", 8) + Le32(c.Data.size()) + c.Data);
    EXPECT_EQ(BlockOf(data, CF_TEXT), c.Text) << c.Data.toHex().toStdString();
    EXPECT_EQ(BlockOf(data, CF_FILECONTENTS), c.Data);
  }
}

TEST_F(Clipboard, LongHexTextMatchesTheConversion) {
  const QByteArray data = TempDir::Pattern(1000, 7);
  for (bool swap : {false, true}) {
    TMemoryStream s;
    s.WriteBuffer(data.constData(), data.size());
    for (int count : {1000, 997, 64, 33}) {
      TVXHDataObject object(&s, 1000 - count, count, QString(), true, swap);
      // Two digits per byte plus the terminating zero, so 33 bytes need 67.
      QByteArray expected(2 * count + 1, '\0');
      ConvertBinToHex(reinterpret_cast<const uint8_t*>(data.constData()) + 1000 - count, expected.data(), count, swap);
      EXPECT_EQ(BlockOf(object, CF_TEXT), expected) << count << " " << swap;
    }
  }
}

TEST_F(Clipboard, DescriptorBlockAndDumpNames) {
  const struct {
    QString FileName;
    QString Dump;
  } cases[] = {
      {QStringLiteral("/some/where/image.dat"), QStringLiteral("Dump von image.bin")},
      {QStringLiteral("Unbenannt 1"), QStringLiteral("Dump von Unbenannt 1.bin")},
      {QStringLiteral("/tmp/README"), QStringLiteral("Dump von README.bin")},
      {QStringLiteral("/tmp/archive.tar.gz"), QStringLiteral("Dump von archive.tar.bin")},
      {QString(300, u'x'), QStringLiteral("Dump von ") + QString(246, u'x')},
  };
  // Only the last extension is replaced by .bin, so archive.tar.gz becomes archive.tar.bin; a name
  // without one gets .bin added. For 300 characters, 9 + 246 = 255, and no .bin is added.
  for (const auto& c : cases) EXPECT_EQ(MakeDumpName(c.FileName), c.Dump);

  TMemoryStream s;
  s.WriteBuffer("12345", 5);
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  TVXHDataObject data(&s, 0, 5, QStringLiteral("image.dat"), false, false);
  const QByteArray d = BlockOf(data, CF_FILEDESCRIPTOR);
  // The name field starts at 76 and holds 260 bytes: 76 + 260 = 336.
  ASSERT_EQ(d.size(), 336);
  EXPECT_EQ(d.left(8), Le32(1) + Le32(0x60));
  EXPECT_EQ(d.mid(8, 52), QByteArray(52, '\0'));
  uint64_t ticks = 0;
  std::memcpy(&ticks, d.constData() + 60, 8);
  // Dividing by 10000 turns ticks into milliseconds. Subtracting the offset gives a value
  // comparable with currentMSecsSinceEpoch, checked within one second either side.
  const qint64 ms = qint64(ticks / 10000) - 11644473600000ll;
  EXPECT_GE(ms, before - 1000);
  EXPECT_LE(ms, QDateTime::currentMSecsSinceEpoch() + 1000);
  // The size is stored as two words: 0 in the first and 5 in the second.
  EXPECT_EQ(d.mid(68, 8), Le32(0) + Le32(5));
  const QByteArray name("Dump von image.bin");
  EXPECT_EQ(d.mid(76, name.size()), name);
  EXPECT_EQ(d.mid(76 + name.size()), QByteArray(260 - name.size(), '\0'));
}

TEST_F(Clipboard, EditorNameGoesIntoTheDump) {
  ed.CreateEmptyFile(QStringLiteral("Unbenannt 3"));
  ed.AppendBuffer("xy", 2, QString(), false);
  ed.SelectAll();
  ASSERT_TRUE(ed.CopyToClipboard());
  EXPECT_EQ(ed.ClipboardObject()->DumpName(), QStringLiteral("Dump von Unbenannt 3.bin"));
}

// ------------------------------------------------------------------ round trip

TEST_F(Clipboard, BytesWithZerosSurviveTheRoundTripWithoutDialog) {
  // No dialog runs when the clipboard holds the private block; the script counts any run.
  TDialogScript dialog;
  const QByteArray data("\x00\x01\x00\xFFhallo\x00", 10);
  Load(data);
  ed.SelectAll();
  ASSERT_TRUE(ed.CopyToClipboard());
  // Changing byte 1 after the copy must not show up in the pasted data.
  ed.ChangeByte(1, 1, 0x77, QString());  // later edits do not reach the copy
  EXPECT_EQ(Board()->text(), QString());  // text stops at the first zero byte

  TVXHexEditorEx other;
  LoadBytes(other, "ab");
  other.SelectRange(1, 1);
  ASSERT_TRUE(other.CanPaste());
  ASSERT_TRUE(other.PasteFromClipboard());
  EXPECT_EQ(other.PasteFormat(), CF_VXHEXEDITOR);
  QByteArray got(other.DataSize(), '\0');
  other.ReadBuffer(got.data(), 0, other.DataSize());
  // With byte 1 of "ab" selected, the paste replaces the 'b', leaving "a" and then the copied
  // bytes.
  EXPECT_EQ(got, "a" + data);
  EXPECT_EQ(dialog.Runs, 0);
  EXPECT_EQ(other.UndoDescription(), QStringLiteral("Einfügen"));
}

TEST_F(Clipboard, ForeignReadersGetTextOrHexDigits) {
  Load("Gr\xFC\xDF" "e \x80");
  ed.SelectAll();
  ed.CopyToClipboard();
  // Non-ASCII bytes reach other programs converted to Unicode text, so 0xFC, 0xDF and 0x80 arrive
  // as ü, ß and €.
  EXPECT_EQ(Board()->text(), QStringLiteral("Grüße €"));
  ed.SetClipboardAsHexText(true);
  ed.SetSwapNibbles(true);
  ed.SelectRange(0, 1);
  ed.CopyToClipboard();
  // With nibbles swapped, 'G' (0x47) becomes "74" and 'r' (0x72) becomes "27".
  EXPECT_EQ(Board()->text(), QStringLiteral("7427"));
}

TEST_F(Clipboard, CutDeletesTheSelectionAsOneStep) {
  Load("0123456789");
  ed.SelectRange(2, 4);
  ASSERT_TRUE(ed.CutToClipboard());
  EXPECT_EQ(Bytes(), QByteArray("0156789"));
  EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Ausschneiden"));
  ed.Undo();
  EXPECT_EQ(Bytes(), QByteArray("0123456789"));
  // With NoSizeChange, a cut would shorten the data, so it is refused and nothing changes.
  ed.SetNoSizeChange(true);
  ed.SelectRange(0, 1);
  EXPECT_FALSE(ed.CutToClipboard());
  EXPECT_EQ(Bytes(), QByteArray("0123456789"));
}

TEST_F(Clipboard, NothingSelectedCopiesNothing) {
  Load("abc");
  EXPECT_FALSE(ed.CopyToClipboard());
  EXPECT_FALSE(ed.CutToClipboard());
  EXPECT_FALSE(ed.OwnsClipboard());
}

// ------------------------------------------------------------------ foreign formats

TEST_F(Clipboard, ForeignTextAsksForTheFormatAndRemembersIt) {
  // Only the four text formats are offered. The hex box is enabled just for Text and OEM Text.
  // Text is preselected the first time; after that, the last picked format is.
  TDialogScript dialog;
  Load("");
  ed.CreateEmptyFile(QString());
  Board()->setText(QStringLiteral("Aä"));
  dialog.Pick = QStringLiteral("Unicode Text");
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(dialog.Entries,
            QStringList({"Text", "Unicode Text", "OEM Text", "Text Locale"}));
  EXPECT_EQ(dialog.HexEnabled, QList<bool>({true, false, true, false}));
  EXPECT_EQ(dialog.Preselected, QStringLiteral("Text"));
  // Unicode text is written little-endian, two bytes per character.
  EXPECT_EQ(Bytes(), QByteArray("A\0\xE4\0", 4));
  EXPECT_EQ(LastChosenFormat, CF_UNICODETEXT);

  dialog.Pick = QStringLiteral("OEM Text");
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(dialog.Preselected, QStringLiteral("Unicode Text"));
  // The second paste goes in at the caret after the first one, so the document ends with "A" and
  // then ä in the OEM set.
  EXPECT_EQ(Bytes().right(2), QByteArray("A\x84"));  // ä is 84h in the OEM set

  ed.SetUnicodeBigEndian(true);
  ed.SelectAll();
  dialog.Pick = QStringLiteral("Unicode Text");
  ed.PasteFromClipboard();
  // With big-endian order and everything selected, the paste replaces the data with the swapped
  // byte pairs.
  EXPECT_EQ(Bytes(), QByteArray("\0A\0\xE4", 4));
}

TEST_F(Clipboard, HexTextFromTheDialogSkipsNonDigits) {
  TDialogScript dialog;
  ed.CreateEmptyFile(QString());
  Board()->setText(QStringLiteral("41 4x2-43 5"));
  dialog.Pick = QStringLiteral("Text");
  dialog.Hex = true;
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_TRUE(ed.ClipboardAsHexText());  // the check box writes into the property
  // The digits read are 4 1 4 2 4 3 5. Pairs give 41 42 43, and the single 5 left over is dropped.
  EXPECT_EQ(Bytes(), QByteArray("\x41\x42\x43"));
  ed.SetSwapNibbles(true);
  ed.SelectAll();
  ASSERT_TRUE(ed.PasteFromClipboard());
  // Swapped nibbles read each pair in reverse: "41" becomes 0x14.
  EXPECT_EQ(Bytes(), QByteArray("\x14\x24\x34"));
}

TEST_F(Clipboard, CancelledDialogInsertsNothing) {
  TDialogScript dialog;
  Load("xy");
  Board()->setText(QStringLiteral("abc"));
  EXPECT_FALSE(ed.PasteFromClipboard());
  EXPECT_EQ(dialog.Runs, 1);
  EXPECT_EQ(Bytes(), QByteArray("xy"));
  // A cancelled dialog records no undo step.
  EXPECT_FALSE(ed.CanUndo());
}

TEST_F(Clipboard, OtherFormatsSwitchedOffLeavesPrivateDataAndFiles) {
  TempDir dir;
  Load("xy");
  ed.SetSupportsOtherClipFormats(false);
  // With other formats off, only the private block and file lists remain pasteable.
  EXPECT_EQ(ed.SupportedClipFormats(), (std::vector<TClipFormat>{CF_VXHEXEDITOR, CF_HDROP}));
  Board()->setText(QStringLiteral("abc"));
  EXPECT_FALSE(ed.CanPaste());
  EXPECT_FALSE(ed.PasteFromClipboard());

  auto* files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(dir.Write(QStringLiteral("f"), "FILE"))});
  files->setText(QStringLiteral("also text"));
  Board()->setMimeData(files);
  // A file list wins over text offered alongside it; the file's bytes go in at the caret.
  EXPECT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(Bytes(), QByteArray("FILExy"));

  Board()->setMimeData(Offer({{PrivateMime(), QByteArray("VXTH\x01\x00\x01\x00", 8) + Le32(1) + "P"}}));
  EXPECT_TRUE(ed.PasteFromClipboard());  // replaces the pasted bytes, which are selected
  EXPECT_EQ(Bytes(), QByteArray("Pxy"));
}

TEST_F(Clipboard, AllSixteenFormatsInTheirOrder) {
  const std::vector<TClipFormat> expected{CF_VXHEXEDITOR, CF_HDROP,      CF_TEXT,        CF_RICHTEXT,
                                          CF_UNICODETEXT, CF_BITMAP,     CF_PALETTE,     CF_METAFILEPICT,
                                          CF_TIFF,        CF_OEMTEXT,    CF_DIB,         CF_RIFF,
                                          CF_WAVE,        CF_ENHMETAFILE, CF_LOCALE,     CF_REGEDIT_HEXDATA};
  // The order of formats is part of the contract.
  EXPECT_EQ(ed.SupportedClipFormats(), expected);
}

TEST_F(Clipboard, PicturesBecomeBitmapFiles) {
  TDialogScript dialog;
  ed.CreateEmptyFile(QString());
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  auto* m = new QMimeData;
  m->setImageData(image);
  Board()->setMimeData(m);
  dialog.Pick = QStringLiteral("Device Independent Bitmap Picture");
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(dialog.Entries, QStringList({"Bitmap Picture", "Device Independent Bitmap Picture"}));
  const QByteArray dib = Bytes();
  // A pasted device-independent bitmap starts with "BM" and twelve zero bytes. The 40 checked next
  // follows at offset 14.
  EXPECT_EQ(dib.left(14), QByteArray("BM") + QByteArray(12, '\0'));
  EXPECT_EQ(Le32(40), dib.mid(14, 4));  // the info header follows

  ed.SelectAll();
  dialog.Pick = QStringLiteral("Bitmap Picture");
  ASSERT_TRUE(ed.PasteFromClipboard());
  QImage back;
  // Pasting as Bitmap Picture gives a file that QImage loads back with the same size and pixels.
  ASSERT_TRUE(back.loadFromData(Bytes(), "BMP"));
  EXPECT_EQ(back.size(), QSize(3, 2));
  EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));
}

// ------------------------------------------------------------------ placing

TEST_F(Clipboard, UnitsOfTwoBytes) {
  // With 2-byte units, only whole units are pasted: 5 bytes give 4 ("ABCD"), and 1 byte gives
  // none, so the paste fails.
  const struct {
    QByteArray Pasted;
    bool Done;
    QByteArray After;
  } cases[] = {
      {"ABCDE", true, "ABCD0123"},
      {"A", false, "0123"},
  };
  for (const auto& c : cases) {
    Load("0123");
    ed.SetBytesPerUnit(2);
    Board()->setMimeData(Offer({{PrivateMime(), QByteArray("VXTH\x01\x00\x01\x00", 8) + Le32(c.Pasted.size()) +
                                                    c.Pasted}}));
    EXPECT_EQ(ed.PasteFromClipboard(), c.Done);
    EXPECT_EQ(Bytes(), c.After);
    ed.SetBytesPerUnit(1);
  }
  // The caret on the second byte of a unit: the paste lands on its first byte.
  Load("0123");
  ed.SetBytesPerUnit(2);
  ed.Seek(3, 0);
  ed.ResetSelection(false);
  Board()->setMimeData(Offer({{PrivateMime(), QByteArray("VXTH\x01\x00\x01\x00", 8) + Le32(2) + "ab"}}));
  // The caret on byte 3 is moved to the unit start at byte 2, so "ab" goes in between "01" and
  // "23".
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(Bytes(), QByteArray("01ab23"));
}

TEST_F(Clipboard, NoSizeChangeOverwritesUpToTheEnd) {
  Load("0123456789");
  ed.SetNoSizeChange(true);
  ed.Seek(7, 0);
  ed.ResetSelection(false);
  Board()->setMimeData(Offer({{PrivateMime(), QByteArray("VXTH\x01\x00\x01\x00", 8) + Le32(10) + "ABCDEFGHIJ"}}));
  ASSERT_TRUE(ed.PasteFromClipboard());
  // Pasting at byte 7 of 10 leaves room for 3 bytes, so only "ABC" overwrites the end; the length
  // stays 10.
  EXPECT_EQ(Bytes(), QByteArray("0123456ABC"));

  TVXHexEditorEx empty;
  empty.SetNoSizeChange(true);
  // An empty document with NoSizeChange has no byte to overwrite, so no paste is possible.
  EXPECT_FALSE(empty.CanPaste());
}

TEST_F(Clipboard, ReadOnlyViewCannotPaste) {
  Load("ab");
  ed.SelectAll();
  ed.CopyToClipboard();
  ed.SetReadOnlyView(true);
  EXPECT_FALSE(ed.CanPaste());
  EXPECT_FALSE(ed.PasteFromClipboard());
  EXPECT_EQ(Bytes(), QByteArray("ab"));
}

// ------------------------------------------------------------------ bad input

TEST_F(Clipboard, BlocksThatClaimMoreThanTheyHold) {
  // A claimed length larger than the block, or a block too short for its length field, raises an
  // error with a message about the format. An unknown header is not pasted, without an error.
  // Extra bytes beyond the claimed length are ignored. The registry hex format follows the same
  // rules with a bare length prefix.
  const QByteArray header("VXTH\x01\x00\x01\x00", 8);
  const struct {
    QString Mime;
    QByteArray Block;
    bool Raises;
    bool Pasted;
  } cases[] = {
      {PrivateMime(), header + Le32(5) + "abc", true, false},
      {PrivateMime(), header + QByteArray("\x05\x00", 2), true, false},
      {PrivateMime(), QByteArray("VXTH\x02\x00\x01\x00", 8) + Le32(1) + "a", false, false},  // another version
      {PrivateMime(), QByteArray("XXTH\x01\x00\x01\x00", 8) + Le32(1) + "a", false, false},  // another magic
      {PrivateMime(), header + Le32(2) + "abEXTRA", false, true},  // more than claimed: the claimed bytes
      {ClipFormatToMime(CF_REGEDIT_HEXDATA), Le32(9) + "abc", true, false},
      {ClipFormatToMime(CF_REGEDIT_HEXDATA), QByteArray("\x01\x00", 2), true, false},
      {ClipFormatToMime(CF_REGEDIT_HEXDATA), Le32(2) + "abc", false, true},
  };
  for (const auto& c : cases) {
    Load("--");
    Board()->setMimeData(Offer({{c.Mime, c.Block}}));
    // Every block is offered in a supported format, so CanPaste says yes before its content is
    // read.
    ASSERT_TRUE(ed.CanPaste()) << c.Block.toHex().toStdString();
    if (c.Raises) {
      try {
        ed.PasteFromClipboard();
        ADD_FAILURE() << "no error for " << c.Block.toHex().toStdString();
      } catch (const EVXHexEditor& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Die Daten im Format \""))) << e.Message().toStdString();
      }
    } else {
      EXPECT_EQ(ed.PasteFromClipboard(), c.Pasted);
    }
    // A successful paste inserts "ab" at the caret before "--"; a failed one leaves "--" alone.
    EXPECT_EQ(Bytes(), c.Pasted ? QByteArray("ab--") : QByteArray("--")) << c.Block.toHex().toStdString();
  }
}

TEST_F(Clipboard, FileListPastesTheFirstFileOrReportsItsError) {
  TempDir dir;
  const QString first = dir.Write(QStringLiteral("first.bin"), QByteArray("\x00one", 4));
  const QString second = dir.Write(QStringLiteral("second.bin"), "two");
  Load("--");
  auto* m = new QMimeData;
  // Only the first file is pasted; the second file and the web URL are not read.
  m->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl(QStringLiteral("https://example.org/"))});
  Board()->setMimeData(m);
  ASSERT_TRUE(ed.PasteFromClipboard());
  EXPECT_EQ(ed.PasteFormat(), CF_HDROP);
  EXPECT_EQ(Bytes(), QByteArray("\x00one--", 6));

  // A missing file and a directory path both raise a stream error before anything changes, and
  // leave no undo step.
  for (const QString& bad : {dir.Path(QStringLiteral("missing.bin")), dir.Path(QString())}) {
    Load("--");
    auto* list = new QMimeData;
    list->setUrls({QUrl::fromLocalFile(bad), QUrl::fromLocalFile(second)});
    Board()->setMimeData(list);
    EXPECT_THROW(ed.PasteFromClipboard(), EStreamError) << bad.toStdString();
    EXPECT_EQ(Bytes(), QByteArray("--"));
    EXPECT_FALSE(ed.CanUndo());
  }
}

// ------------------------------------------------------------------ clipboard ownership

TEST_F(Clipboard, ReleasingEmptiesOrKeepsTheData) {
  // When the editor is destroyed, flush keeps the copied data on the clipboard and no flush
  // empties it. mid(12) skips the 8-byte header and the length field.
  for (bool flush : {false, true}) {
    {
      TVXHexEditorEx source;
      LoadBytes(source, "keep");
      source.SelectAll();
      source.SetFlushClipboardAtShutDown(flush);
      source.CopyToClipboard();
    }
    const QMimeData* left = Board()->mimeData();  // none at all once emptied
    EXPECT_EQ(left ? left->data(PrivateMime()).mid(12) : QByteArray(), flush ? QByteArray("keep") : QByteArray());
    EXPECT_EQ(Board()->text(), flush ? QStringLiteral("keep") : QString());
  }
  // Another program's data since the copy is left alone.
  {
    TVXHexEditorEx source;
    LoadBytes(source, "mine");
    source.SelectAll();
    source.CopyToClipboard();
    Board()->setText(QStringLiteral("theirs"));
    // Once another program sets data, the editor no longer owns the clipboard, and destroying it
    // leaves that data in place.
    EXPECT_FALSE(source.OwnsClipboard());
  }
  EXPECT_EQ(Board()->text(), QStringLiteral("theirs"));
}

namespace {
// Counts how often a reader looks at the offered formats.
class TCountingMime : public QMimeData {
public:
  // Counts calls to formats(). retrieveData always answers "x".
  mutable int Asked = 0;
  QStringList formats() const override {
    ++Asked;
    return {QStringLiteral("text/plain")};
  }
protected:
  QVariant retrieveData(const QString&, QMetaType) const override { return QByteArray("x"); }
};
}  // namespace

TEST_F(Clipboard, CanPasteReadsTheFormatsOncePerChange) {
  Load("ab");
  auto* m = new TCountingMime;
  Board()->setMimeData(m);
  ASSERT_TRUE(ed.CanPaste());
  const int first = m->Asked;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(ed.CanPaste());
  // Repeated CanPaste calls reuse the formats read once and do not ask the mime data again.
  EXPECT_EQ(m->Asked, first);
  Board()->setText(QStringLiteral("new"));  // a change is noticed
  ed.SetSupportsOtherClipFormats(false);
  // After the clipboard changes, CanPaste reads it again. With other formats off, plain text is
  // not pasteable.
  EXPECT_FALSE(ed.CanPaste());
}

// ------------------------------------------------------------------ the data object's contract

TEST_F(Clipboard, DataObjectQueryRulesInTheirOrder) {
  // The cases show the order of checks. Aspect comes first (aspect 2 fails although tymed is 0),
  // then tymed, then lindex (only file contents takes 5), and the format last (a bitmap with
  // lindex -1). QueryGetData and GetData must agree on each case.
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  TVXHDataObject data(&s, 0, 3, QStringLiteral("x"), false, false);
  auto fe = [](TClipFormat f, uint32_t aspect, uint32_t tymed, int32_t lindex) {
    TFormatEtc e;
    e.cfFormat = f;
    e.dwAspect = aspect;
    e.tymed = tymed;
    e.lindex = lindex;
    return e;
  };
  const struct {
    TFormatEtc F;
    HRESULT Result;
  } cases[] = {
      {fe(CF_TEXT, 1, TYMED_HGLOBAL, -1), S_OK},
      {fe(CF_TEXT, 1, TYMED_HGLOBAL | TYMED_GDI, 0), S_OK},
      {fe(CF_TEXT, 2, 0, 5), DV_E_DVASPECT},
      {fe(CF_TEXT, 1, TYMED_GDI, 5), DV_E_TYMED},
      {fe(CF_BITMAP, 1, TYMED_HGLOBAL, 5), DV_E_LINDEX},
      {fe(CF_FILECONTENTS, 1, TYMED_HGLOBAL, 5), S_OK},
      {fe(CF_BITMAP, 1, TYMED_HGLOBAL, -1), DV_E_FORMATETC},
      {fe(CF_FILEDESCRIPTOR, 1, TYMED_HGLOBAL, -1), S_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data.QueryGetData(c.F), c.Result) << c.F.cfFormat;
    TStgMedium m;
    EXPECT_EQ(data.GetData(c.F, m), c.Result);
  }
  TStgMedium m;
  EXPECT_EQ(data.GetDataHere(fe(CF_TEXT, 1, TYMED_HGLOBAL, -1), m), DV_E_FORMATETC);
  TFormatEtc in = fe(CF_TEXT, 1, TYMED_HGLOBAL, -1), out;
  in.ptd = &data;
  // The canonical form equals the input, with ptd cleared.
  EXPECT_EQ(data.GetCanonicalFormatEtc(in, out), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(out.cfFormat, CF_TEXT);
  std::shared_ptr<IEnumFORMATETC> e;
  EXPECT_EQ(data.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
  EXPECT_EQ(data.DAdvise(), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data.DUnadvise(), OLE_E_ADVISENOTSUPPORTED);
  auto advise = std::make_shared<int>(1);
  std::shared_ptr<void> enumAdvise = advise;
  EXPECT_EQ(data.EnumDAdvise(enumAdvise), OLE_E_ADVISENOTSUPPORTED);
  // EnumDAdvise clears the enumerator it is given, as well as refusing.
  EXPECT_EQ(enumAdvise, nullptr);
}

TEST_F(Clipboard, PerformedEffectIsTakenFromEitherFormat) {
  for (TClipFormat f : {CF_PERFORMEDDROPEFFECT, CF_LOGICALPERFORMEDDROPEFFECT}) {
    TVXHDataObject data(nullptr, 0, 0, QString(), false, false);
    EXPECT_EQ(data.Size(), 0);
    TFormatEtc fe;
    fe.cfFormat = f;
    TStgMedium m;
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = Le32(DROPEFFECT_MOVE);
    // Passing true as the third argument releases the medium after use, which leaves it
    // TYMED_NULL.
    EXPECT_EQ(data.SetData(fe, m, true), S_OK);
    EXPECT_TRUE(data.EffectReported());
    EXPECT_EQ(data.ReportedEffect(), DROPEFFECT_MOVE);
    EXPECT_EQ(m.tymed, TYMED_NULL);  // released
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = "\x01";  // too short to hold an effect
    // A block shorter than four bytes is refused, and the effect stored before stays.
    EXPECT_NE(data.SetData(fe, m, false), S_OK);
    EXPECT_EQ(data.ReportedEffect(), DROPEFFECT_MOVE);
  }
  TVXHDataObject data(nullptr, 0, 0, QString(), false, false);
  TFormatEtc fe;
  fe.cfFormat = CF_TEXT;
  TStgMedium m;
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = Le32(1);
  // Only the two effect formats can be set; text gives E_NOTIMPL and records no effect.
  EXPECT_EQ(data.SetData(fe, m, false), E_NOTIMPL);
  EXPECT_FALSE(data.EffectReported());
}

TEST_F(Clipboard, EnumeratorWalksTheFourFormats) {
  TVXHEnumFormatETC e;
  TFormatEtc items[6];
  uint32_t fetched = 9;
  EXPECT_EQ(e.Next(3, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(items[0].cfFormat, CF_VXHEXEDITOR);
  EXPECT_EQ(items[1].cfFormat, CF_TEXT);
  EXPECT_EQ(items[2].cfFormat, CF_FILEDESCRIPTOR);
  EXPECT_EQ(items[2].lindex, -1);
  EXPECT_EQ(items[2].tymed, uint32_t(TYMED_HGLOBAL));
  // Only one format is left after the first three, so Next returns S_FALSE with fetched 1.
  EXPECT_EQ(e.Next(3, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(items[0].cfFormat, CF_FILECONTENTS);
  EXPECT_EQ(e.Reset(), S_OK);
  EXPECT_EQ(e.Skip(5), S_FALSE);  // more than there are: nothing skipped
  EXPECT_EQ(e.Skip(1), S_OK);
  std::shared_ptr<IEnumFORMATETC> clone;
  EXPECT_EQ(e.Clone(clone), S_OK);
  EXPECT_EQ(clone->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(items[0].cfFormat, CF_VXHEXEDITOR);  // a clone starts at the beginning
  // After Reset and Skip(1), three more steps reach exactly the end. The next Next fetches
  // nothing.
  EXPECT_EQ(e.Skip(3), S_OK);  // exactly to the end
  EXPECT_EQ(e.Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}
