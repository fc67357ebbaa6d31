// The idle handler's status bar and enabling, and the forwarding edit commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <memory>

#include "MainFixture.h"
#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "platform/Forms.h"

namespace {

// Panels runs the idle handler first, because the five status panels and the enabled state of the
// commands are only brought up to date in that pass.
class StatusBar : public MainWindowFixture {
protected:
  QStringList Panels() {
    Main->ApplicationIdle();
    QStringList r;
    for (int i = 0; i < 5; ++i) r << Main->StatusPanel(i)->text();
    return r;
  }
  // Returns the menu action whose data equals tag, or null when there is none.
  QAction* Bookmark(QMenu* menu, int tag) {
    for (QAction* a : menu->actions())
      if (a->data().toInt() == tag) return a;
    return nullptr;
  }
};

}  // namespace

// Only New and Open work without a document; every command that needs one is disabled.
TEST_F(StatusBar, WithoutEditorEverythingIsEmptyAndDocumentCommandsAreOff) {
  EXPECT_EQ(Panels(), QStringList({"", "", "", "", ""}));
  for (QAction* a : {Main->acCut, Main->acCopy, Main->acPaste, Main->acUndo, Main->acRedo, Main->acFileSave,
                     Main->acClose, Main->acPrint, Main->acSearch, Main->acGoto})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_TRUE(Main->acFileNew->isEnabled());
  EXPECT_TRUE(Main->acFileOpen->isEnabled());
}

// Panel 0 holds the 1-based position, panel 1 the size, panel 2 the insert or overwrite mode,
// panel 3 the modified mark and panel 4 the marks and selection.
TEST_F(StatusBar, AnEmptyNewDocument) {
  Main->acFileNew->trigger();
  EXPECT_EQ(Panels(), QStringList({QStringLiteral("Pos: 1"), QStringLiteral("Dateigröße: 0"),
                                   QStringLiteral("Einfg."), "", ""}));
  const uint8_t b[3] = {1, 2, 3};
  // The final true makes the append undoable and marks the document changed, which is why
  // "Geändert" and Undo follow.
  Active().AppendBuffer(b, 3, QString(), true);
  EXPECT_EQ(Panels().mid(1, 3), QStringList({QStringLiteral("Dateigröße: 3"), QStringLiteral("Einfg."),
                                              QStringLiteral("Geändert")}));
  EXPECT_TRUE(Main->acUndo->isEnabled());
  Main->acUndo->trigger();
  EXPECT_EQ(Active().DataSize(), 0);
  // A second idle pass is needed: the undo alone does not enable Redo.
  Main->ApplicationIdle();
  EXPECT_TRUE(Main->acRedo->isEnabled());
}

TEST_F(StatusBar, WriteProtectedFileInTheReadOnlyView) {
  DavAruOptions.OpenReadOnly = true;
  const QString readOnly = Dir.UnwritableFile();
  // When even an unwritable file cannot be made here, the test is skipped rather than failed.
  if (readOnly.isEmpty()) GTEST_SKIP() << "no file here can be made unwritable";
  Script.OpenNames.push_back(readOnly);
  Main->acFileOpen->trigger();
  EXPECT_EQ(Panels().at(4), QStringLiteral("[schreibgeschützt] [nur lesen]"));
  EXPECT_FALSE(Main->acReplace->isEnabled());
  EXPECT_TRUE(Main->acSearch->isEnabled());
  EXPECT_EQ(Panels().at(2), QStringLiteral("Übers."));  // no insert mode in a read-only view
  // Toggling the read-only view removes "[nur lesen]" from the panel, turns Replace back on and
  // brings back insert mode.
  Main->miReadOnly->trigger();  // F2
  EXPECT_EQ(Panels().at(4), QStringLiteral("[schreibgeschützt]"));
  EXPECT_TRUE(Main->acReplace->isEnabled());
  EXPECT_EQ(Panels().at(2), QStringLiteral("Einfg."));
}

// Tag 3 of the set menu and tag 13 of the goto menu both address bookmark index 2. Setting it
// again at the position it already holds clears it to -1.
TEST_F(StatusBar, BookmarkMenuSetsInTheCharacterFieldAndToggles) {
  Main->acFileNew->trigger();
  const QByteArray data(64, 'x');
  Active().AppendBuffer(data.constData(), 64, QString(), false);
  Active().Seek(20, 0);
  Bookmark(Main->miSetBookmark, 3)->trigger();
  EXPECT_EQ(Active().Bookmark(2).Position, 20);
  EXPECT_TRUE(Active().Bookmark(2).InCharField);
  Active().Seek(0, 0);
  Bookmark(Main->miGotoBookmark, 13)->trigger();
  EXPECT_EQ(Active().CaretPosition(), 20);
  Bookmark(Main->miSetBookmark, 3)->trigger();
  EXPECT_EQ(Active().Bookmark(2).Position, -1);
}

// The bytes 12 34 hold the digits 1 2 3 4. Inserting a 0 at the second digit shifts the rest right
// within the two bytes, giving 10 23. In the character field, deleting removes the first digit, so
// 1 0 2 3 becomes 0x02 in byte 0.
TEST_F(StatusBar, HalfByteCommandsUseTheCaretNibble) {
  Main->acFileNew->trigger();
  const uint8_t b[2] = {0x12, 0x34};
  Active().AppendBuffer(b, 2, QString(), false);
  Active().SetInsertMode(false);
  // The cell of byte 0's first hex digit; X + 1 is its second digit.
  const TGridCoord c = Active().PositionToCell(0, false);
  Active().MoveCurrentCell(c.X + 1, c.Y, true);  // second digit of byte 0
  Main->ApplicationIdle();  // enables the half-byte items
  Main->miEditInsertNibble->trigger();
  EXPECT_EQ(Active().GetByte(0), 0x10);
  EXPECT_EQ(Active().GetByte(1), 0x23);
  Active().SetCaretInCharField(true);  // the character field always means the first digit
  Main->miEditDeleteNibble->trigger();
  EXPECT_EQ(Active().GetByte(0), 0x02);
}

// The selection follows the marks in the last panel, its ends written as the gutter
// writes offsets, its size in German digits.
TEST_F(StatusBar, TheLastPanelShowsTheSelectionAfterTheMarks) {
  // The old default locale is saved so that it can be restored; the German one writes 4096 as
  // "4.096".
  const QLocale saved;
  InstallGermanLocale();
  Main->acFileNew->trigger();
  QByteArray bytes(5000, 'x');
  Active().AppendBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()), QString(), false);
  const struct {
    const char* format;
    int from, to;
    bool readOnly;
    const char* shown;
  } cases[] = {
      {"8!10:|h", 0x10, 0x1F, false, "Auswahl: 00000010h–0000001Fh, 16 Bytes"},
      {"a:|", 0, 4095, false, "Auswahl: 0–4095, 4.096 Bytes"},
      {"a:|", 7, 7, true, " [nur lesen]  Auswahl: 7–7, 1 Byte"},
  };
  for (const auto& c : cases) {
    Active().SetOffsetFormat(QString::fromLatin1(c.format));
    Active().SetReadOnlyView(c.readOnly);
    Active().SelectRange(c.from, c.to);
    EXPECT_EQ(Panels().at(4), QString::fromUtf8(c.shown)) << c.format;
  }
  Active().SetReadOnlyView(false);
  Active().ResetSelection(true);
  // After the selection is cleared and the view is writable again, the panel is empty.
  EXPECT_EQ(Panels().at(4), QString());
  QLocale::setDefault(saved);
}
