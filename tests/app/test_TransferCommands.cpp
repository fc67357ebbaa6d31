// "K&opieren als", "Ein&fügen als", "&Datei einfügen ..." and "Auswahl speichern unter ..." from
// the menus: where they sit, when they are enabled, and what they do to the active window.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "MainFixture.h"

namespace {

// Captions writes "-" for separators so that menu order can be compared as text.
class TransferCommands : public ClipboardWindowFixture {
protected:
  static QStringList Captions(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  QAction* CopyAs(TVXHTextForm form) const { return Main->CopyAsItems.at(form); }
  // Paste-as offers only two entries: index 1 for Base64 and index 0, the hex text entry, for
  // every other form.
  QAction* PasteAs(TVXHTextForm form) const { return Main->PasteAsItems.at(form == tfBase64 ? 1 : 0); }
};

}  // namespace

TEST_F(TransferCommands, MenusOfferTheNewCommandsBesideTheClipboard) {
  const QStringList edit = Captions(Main->miEdit);
  const qsizetype paste = edit.indexOf(QStringLiteral("&Einfügen"));
  ASSERT_GE(paste, 0);
  EXPECT_EQ(edit.mid(paste, 5), QStringList({"&Einfügen", "K&opieren als", "Ein&fügen als", "&Datei einfügen ...",
                                             "Alles &markieren"}));
  EXPECT_EQ(Captions(Main->miEditCopyAs),
            QStringList({"Hex-Text mit &Leerzeichen", "Hex-Text &ohne Trennzeichen", "&C-Array", "&Python-Bytes",
                         "&Java-Array", "J&SON-Array", "&Base64", "Hex-&Dump"}));
  EXPECT_EQ(Captions(Main->miEditPasteAs), QStringList({"&Hex-Text", "&Base64"}));
  const QStringList context = Captions(Main->popmnuHedEdt);
  const qsizetype at = context.indexOf(QStringLiteral("&Einfügen"));
  EXPECT_EQ(context.mid(at, 4), QStringList({"&Einfügen", "K&opieren als", "Ein&fügen als", "Alles &markieren"}));
  const QStringList file = Captions(Main->miFile);
  const qsizetype saveAs = file.indexOf(QStringLiteral("Speichern &unter ..."));
  EXPECT_EQ(file.value(saveAs + 1), QStringLiteral("&Auswahl speichern unter ..."));
}

// The transfer commands change only through UpdateTransferCommands, so it runs after each change
// of state. A read-only view keeps the commands that read (copy-as, save selection) and disables
// those that write (paste-as, insert file).
TEST_F(TransferCommands, EnabledByTheIdlePass) {
  Main->ApplicationIdle();
  Main->UpdateTransferCommands();
  for (QAction* a : {Main->miEditCopyAs->menuAction(), Main->miEditPasteAs->menuAction(), Main->miEditInsertFile,
                     Main->miFileSaveSelection})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  TVXHexEditorEx& ed = NewDocument("abc");
  QGuiApplication::clipboard()->setText(QStringLiteral("41"));
  Main->UpdateTransferCommands();
  for (QAction* a : {Main->miEditCopyAs->menuAction(), Main->miEditPasteAs->menuAction(), Main->miEditInsertFile,
                     Main->miFileSaveSelection})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  ed.SetReadOnlyView(true);
  Main->UpdateTransferCommands();
  EXPECT_TRUE(Main->miEditCopyAs->menuAction()->isEnabled());
  EXPECT_FALSE(Main->miEditPasteAs->menuAction()->isEnabled());
  EXPECT_FALSE(Main->miEditInsertFile->isEnabled());
  EXPECT_TRUE(Main->miFileSaveSelection->isEnabled());
}

// The form just used moves to the top and the rest keep their order: after Python and then Java,
// the list is Java, Python, then the original order.
TEST_F(TransferCommands, TheLastFormIsOfferedFirst) {
  TVXHexEditorEx& ed = NewDocument(QByteArray("\x01\xFE", 2));
  ed.SelectAll();
  CopyAs(tfPython)->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b\"\\x01\\xFE\""));
  EXPECT_EQ(Main->miEditCopyAs->actions().first(), CopyAs(tfPython));
  CopyAs(tfJava)->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("byte[] data = { 0x01, (byte) 0xFE };"));
  EXPECT_EQ(Captions(Main->miEditCopyAs),
            QStringList({"&Java-Array", "&Python-Bytes", "Hex-Text mit &Leerzeichen", "Hex-Text &ohne Trennzeichen",
                         "&C-Array", "J&SON-Array", "&Base64", "Hex-&Dump"}));
  // The case follows the window's setting.
  ed.SetHexLowerCase(true);
  CopyAs(tfHexSpaced)->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("01 fe"));
  EXPECT_TRUE(Script.Log.isEmpty());
}

// Each form copies the 256 bytes 255 down to 0 from one window and pastes them at offset 1 of "<>"
// in another, with an empty selection. A single Undo removes the whole paste.
TEST_F(TransferCommands, CopyAsInOneWindowPasteAsInAnother) {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(255 - i);
  for (TVXHTextForm form : {tfHexSpaced, tfHexPlain, tfCArray, tfPython, tfJava, tfBase64}) {
    SCOPED_TRACE(TextFormName(form).toStdString());
    TVXHexEditorEx& source = NewDocument(bytes);
    source.SelectAll();
    CopyAs(form)->trigger();
    TVXHexEditorEx& target = NewDocument("<>");
    target.SetSelectionStart(1);
    target.ResetSelection(false);
    Main->ApplicationIdle();
    Main->UpdateTransferCommands();
    ASSERT_TRUE(Main->miEditPasteAs->menuAction()->isEnabled());
    PasteAs(form)->trigger();
    EXPECT_EQ(Bytes(target), "<" + bytes + ">");
    Main->acUndo->trigger();
    EXPECT_EQ(Bytes(target), "<>");
  }
  EXPECT_TRUE(Script.Log.isEmpty());
}

// Position, line and column count from 1: "G" is the tenth character of "0x41, 0x4G".
TEST_F(TransferCommands, RefusedTextIsReportedAndChangesNothing) {
  TVXHexEditorEx& ed = NewDocument("abc");
  QGuiApplication::clipboard()->setText(QStringLiteral("0x41, 0x4G"));
  PasteAs(tfHexPlain)->trigger();
  EXPECT_EQ(Script.Errors(),
            QStringList{"error: Das Zeichen \"G\" an Position 10 (Zeile 1, Spalte 10) gehört nicht zu Hex-Text."});
  EXPECT_EQ(Bytes(ed), "abc");
}

// SelectRange(2, 4) is inclusive, giving "234". Filter indexes 1, 4 and 9 pick raw bytes, a C
// array and a hex dump. The fourth name is empty, which cancels, and the dialog is expected to
// offer 9, the type chosen last. Split at '|', the filter gives 20 parts.
TEST_F(TransferCommands, SaveSelectionWritesTheChosenType) {
  TVXHexEditorEx& ed = NewDocument("0123456789");
  ed.SelectRange(2, 4);
  const QString bin = Dir.Path(QStringLiteral("part.bin"));
  const QString c = Dir.Path(QStringLiteral("part.c"));
  const QString dump = Dir.Path(QStringLiteral("part.txt"));
  Script.SaveNames = {bin, c, dump, QString()};
  Script.SaveFilterIndexes = {1, 4, 9};
  Main->UpdateTransferCommands();
  Main->miFileSaveSelection->trigger();
  EXPECT_EQ(TempDir::Read(bin), "234");
  Main->miFileSaveSelection->trigger();
  EXPECT_EQ(TempDir::Read(c), "const unsigned char data[3] = {\n    0x32, 0x33, 0x34\n};\n");
  Main->miFileSaveSelection->trigger();
  EXPECT_EQ(TempDir::Read(dump), ed.TextForm(tfHexDump, 2, 3) + '\n');
  // The dialog offers the type chosen last; cancelling it writes nothing.
  Main->miFileSaveSelection->trigger();
  EXPECT_EQ(Script.LastFilterIndex, 9);
  EXPECT_EQ(Script.LastFileRequest.Filter.split(u'|').size(), 20);
  EXPECT_TRUE(Script.LastFileRequest.OverwritePrompt);
  EXPECT_EQ(Script.LastFileRequest.Title, QStringLiteral("Auswahl speichern unter"));
  EXPECT_TRUE(Script.Errors().isEmpty());
  // The document is neither renamed nor marked saved.
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(Main->ActiveEditorWindow()->windowTitle(), QStringLiteral("Unbenannt 1"));
}

// The file's bytes go in at caret offset 1. The second request gets an empty name and changes
// nothing, and one Undo removes all three inserted bytes.
TEST_F(TransferCommands, InsertFileAndUndoIt) {
  TVXHexEditorEx& ed = NewDocument("ab");
  ed.SetSelectionStart(1);
  ed.ResetSelection(false);
  Script.OpenNames = {Dir.Write(QStringLiteral("in.bin"), "XYZ"), QString()};
  Main->UpdateTransferCommands();
  ASSERT_TRUE(Main->miEditInsertFile->isEnabled());
  Main->miEditInsertFile->trigger();
  EXPECT_EQ(Bytes(ed), "aXYZb");
  EXPECT_EQ(Script.LastFileRequest.Title, QStringLiteral("Datei einfügen"));
  Main->miEditInsertFile->trigger();  // cancelled
  EXPECT_EQ(Bytes(ed), "aXYZb");
  Main->acUndo->trigger();
  EXPECT_EQ(Bytes(ed), "ab");
  EXPECT_TRUE(Script.Errors().isEmpty());
}
