// "Zeichensatz" in "&Einstellungen": the active window's character set, its check mark,
// the Unicode switches the editor refuses, and undo across a switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>

#include "MainFixture.h"
#include "hexeditor/VXHTranslation.h"

namespace {

// Tests the character-set submenu of the main window against the editor windows it acts on. The
// fixture finds entries by caption with "&" removed, and calls UpdateCharsetCommands before
// reading check marks so they match the active window. NewWindow fills each new window with 'A'
// bytes, an even count that Unicode mode can work on. Choose triggers an entry's action, and
// Script collects the error messages the editor gives when it refuses a switch.
class Charset : public MainWindowFixture {
protected:
  // The caption of the checked entry, or "" when none is.
  QString Checked() {
    Main->UpdateCharsetCommands();
    QString r;
    // The captions of all checked entries are joined, so two checked entries would give a
    // run-together string and fail the comparison.
    for (QAction* a : Main->CharsetItems)
      if (a->isChecked()) r += a->text().remove(u'&');
    return r;
  }
  QAction* Item(const QString& caption) {
    for (QAction* a : Main->CharsetItems)
      if (a->text().remove(u'&') == caption) return a;
    // An unknown caption fails the test, but the first entry is returned so the caller can carry
    // on.
    ADD_FAILURE() << "no entry " << caption.toStdString();
    return Main->CharsetItems.first();
  }
  void Choose(const QString& caption) { Item(caption)->trigger(); }
  TfrmDavAru* NewWindow(int size = 64) {
    Main->acFileNew->trigger();
    const QByteArray data(size, 'A');
    Active().AppendBuffer(data.constData(), size, QString(), false);
    return Main->ActiveEditorWindow();
  }
  void Activate(TfrmDavAru* frm) {
    Main->MDIClient()->setActiveSubWindow(frm);
    ASSERT_EQ(Main->ActiveEditorWindow(), frm);
  }
};

}  // namespace

TEST_F(Charset, TheSubmenuFollowsEveryOtherEntryOfEinstellungen) {
  const QList<QAction*> items = Main->miOptions->actions();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.last(), Main->miCharset->menuAction());
  EXPECT_EQ(Main->miCharset->title(), QStringLiteral("&Zeichensatz"));
  QStringList captions;
  for (QAction* a : Main->miCharset->actions()) captions << a->text();
  // The eight captions in their fixed order, with the two Unicode entries last.
  EXPECT_EQ(captions, QStringList({"&Windows", "&Dos 8 Bit", "&ASCII 7 Bit", "&Macintosh", "&EBCDIC Codepage 38",
                                   "&Custom Translation", "&Unicode", "Unicode &Big Endian"}));
}

TEST_F(Charset, TheCheckMarkFollowsTheActiveWindow) {
  EXPECT_EQ(Checked(), QString());  // no window: nothing checked, nothing to choose
  // With no window, the entries cannot be chosen.
  EXPECT_FALSE(Main->CharsetItems.first()->isEnabled());

  TfrmDavAru* first = NewWindow();
  // A new window's translation is tkAsIs, which the menu shows as Windows.
  EXPECT_EQ(Checked(), QStringLiteral("Windows"));  // a new window starts with Windows
  EXPECT_TRUE(Main->CharsetItems.first()->isEnabled());
  TfrmDavAru* second = NewWindow();
  Choose(QStringLiteral("Macintosh"));
  EXPECT_EQ(second->davaruMain->Translation(), tkMac);
  TfrmDavAru* third = NewWindow();
  Choose(QStringLiteral("Unicode Big Endian"));
  EXPECT_TRUE(third->davaruMain->UnicodeChars());
  EXPECT_TRUE(third->davaruMain->UnicodeBigEndian());

  const struct {
    TfrmDavAru* Window;
    const char* Checked;
  } steps[] = {{first, "Windows"}, {second, "Macintosh"}, {third, "Unicode Big Endian"}, {first, "Windows"}};
  for (const auto& s : steps) {
    Activate(s.Window);
    EXPECT_EQ(Checked(), QString::fromUtf8(s.Checked)) << s.Window->windowTitle().toStdString();
  }
  EXPECT_EQ(first->davaruMain->Translation(), tkAsIs);  // the choice belongs to its window

  // Applying the settings (the options dialog's way) leaves every window's choice alone.
  for (TfrmDavAru* w : Main->EditorWindows()) ApplySettings(*w->davaruMain);
  Activate(second);
  EXPECT_EQ(Checked(), QStringLiteral("Macintosh"));

  // Windows are marked unmodified so Close All does not ask to save them.
  for (TfrmDavAru* w : Main->EditorWindows()) w->davaruMain->SetModified(false);
  Main->acCloseAll->trigger();
  FlushDeletes();
  EXPECT_EQ(Checked(), QString());
}

TEST_F(Charset, EveryEntrySetsItsKindAndLeavingUnicodeEditsByteByByteAgain) {
  NewWindow();
  TVXHexEditorEx& ed = Active();
  // tkAsIs comes last, so the loop ends on Windows. Each caption comes from TranslationName.
  const TVXHTranslationKind kinds[] = {tkDos8, tkASCII, tkMac, tkBCD, tkAsIs};
  for (TVXHTranslationKind k : kinds) {
    Choose(TranslationName(k));
    EXPECT_EQ(ed.Translation(), k);
    EXPECT_EQ(Checked(), TranslationName(k));
  }
  Choose(QStringLiteral("Dos 8 Bit"));
  // Switching from Dos 8 Bit to Unicode resets the translation to tkAsIs and makes units two bytes
  // wide.
  Choose(QStringLiteral("Unicode"));
  EXPECT_TRUE(ed.UnicodeChars());
  EXPECT_FALSE(ed.UnicodeBigEndian());
  EXPECT_EQ(ed.Translation(), tkAsIs);
  EXPECT_EQ(ed.BytesPerUnit(), 2);
  Choose(QStringLiteral("Unicode Big Endian"));
  EXPECT_TRUE(ed.UnicodeBigEndian());
  Choose(QStringLiteral("Unicode"));
  EXPECT_FALSE(ed.UnicodeBigEndian());
  // Choosing an 8-bit set leaves Unicode and brings back one byte per unit.
  Choose(QStringLiteral("Macintosh"));
  EXPECT_FALSE(ed.UnicodeChars());
  EXPECT_EQ(ed.Translation(), tkMac);
  EXPECT_EQ(ed.BytesPerUnit(), 1);
  // Leaving big-endian Unicode for an 8-bit set takes the byte order back to low byte first.
  Choose(QStringLiteral("Unicode Big Endian"));
  Choose(QStringLiteral("Windows"));
  EXPECT_FALSE(ed.UnicodeChars());
  EXPECT_FALSE(ed.UnicodeBigEndian());
  // None of these switches raised an error.
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Errors().join(u'\n').toStdString();
}

TEST_F(Charset, ARefusedUnicodeSwitchShowsTheEditorsMessageAndKeepsTheOldEntry) {
  const struct {
    int BytesPerRow, BytesPerColumn, Size;
    const char* Message;
  } cases[] = {
      {15, 1, 64, "Ungültige Anzahl Bytes per Zeile"},
      {16, 3, 64, "Ungültige Anzahl Bytes per Spalte"},
      {16, 2, 63, "Unicode Mode kann nicht mit Dateien ungerader Bytezahl verwendet werden"},
  };
  for (const auto& c : cases) {
    NewWindow(c.Size);
    TVXHexEditorEx& ed = Active();
    // Each case breaks one rule: 15 bytes per row, 3 bytes per column, or 63 bytes of data.
    ed.SetBytesPerColumn(c.BytesPerColumn);
    ed.SetBytesPerRow(c.BytesPerRow);
    // The window starts from Dos 8 Bit, so the test can see that a refused switch keeps it.
    Choose(QStringLiteral("Dos 8 Bit"));
    Script.Log.clear();
    for (const char* entry : {"Unicode", "Unicode Big Endian"}) {
      Choose(QString::fromLatin1(entry));
      // Each refused choice gives exactly one error, with the editor's text.
      EXPECT_EQ(Script.Errors(), QStringList(QStringLiteral("error: ") + QString::fromUtf8(c.Message))) << entry;
      Script.Log.clear();
      EXPECT_FALSE(ed.UnicodeChars());
      EXPECT_FALSE(ed.UnicodeBigEndian());
      EXPECT_EQ(ed.Translation(), tkDos8);
      EXPECT_EQ(ed.BytesPerUnit(), 1);
      // The mark went back at once, not only on the next idle pass.
      EXPECT_TRUE(Item(QStringLiteral("Dos 8 Bit"))->isChecked());
      EXPECT_FALSE(Item(QString::fromLatin1(entry))->isChecked());
    }
  }
}

TEST_F(Charset, TheCustomEntryShowsOnlyWhileACustomTableIsSet) {
  NewWindow();
  Main->UpdateCharsetCommands();
  // With no custom table set, the entry is hidden.
  EXPECT_FALSE(Item(QStringLiteral("Custom Translation"))->isVisible());
  const TVXHTranslationTable from = CustomFromForeign, to = CustomToForeign;
  // Swapping A and B in both tables makes a custom table that differs from the default, which
  // shows the entry. The copies taken above restore the tables afterwards.
  std::swap(CustomFromForeign['A'], CustomFromForeign['B']);
  std::swap(CustomToForeign['A'], CustomToForeign['B']);
  Main->UpdateCharsetCommands();
  EXPECT_TRUE(Item(QStringLiteral("Custom Translation"))->isVisible());
  Choose(QStringLiteral("Custom Translation"));
  EXPECT_EQ(Active().Translation(), tkCustom);
  CustomFromForeign = from;
  CustomToForeign = to;
  // A window that uses the kind keeps its entry, so its check mark stays visible.
  Main->UpdateCharsetCommands();
  EXPECT_TRUE(Item(QStringLiteral("Custom Translation"))->isVisible());
  Choose(QStringLiteral("Windows"));
  Main->UpdateCharsetCommands();
  EXPECT_FALSE(Item(QStringLiteral("Custom Translation"))->isVisible());
}

TEST_F(Charset, UndoAcrossASwitchBringsBackTheCharacterSetOfTheChange) {
  NewWindow();
  TVXHexEditorEx& ed = Active();
  // The change is recorded while Windows is chosen, so undoing it brings Windows back.
  ed.ChangeByte(3, 'A', 'B', QString());  // recorded while Windows was chosen
  Choose(QStringLiteral("Macintosh"));
  ed.ChangeByte(4, 'A', 'C', QString());  // recorded with Macintosh
  Choose(QStringLiteral("Unicode"));
  EXPECT_EQ(Checked(), QStringLiteral("Unicode"));
  // The first undo reverts byte 4 and leaves Unicode for Macintosh, the set that was active when
  // that change was made.
  Main->acUndo->trigger();
  EXPECT_EQ(ed.GetByte(4), 'A');
  EXPECT_FALSE(ed.UnicodeChars());
  EXPECT_EQ(Checked(), QStringLiteral("Macintosh"));
  // The second undo reverts byte 3 and brings back Windows.
  Main->acUndo->trigger();
  EXPECT_EQ(ed.GetByte(3), 'A');
  EXPECT_EQ(Checked(), QStringLiteral("Windows"));
}
