// The main window: its layout, the window menu, closing editor windows and ending the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <memory>

#include "app/untHexFrm.h"
#include "app/untIcons.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "hexeditor/VXHMemoryStream.h"
#include "platform/SysUtils.h"

namespace {

// Closed windows that were queued with deleteLater are destroyed only when DeferredDelete events
// are delivered, so tests call this before checking that a QPointer has become null.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Captions of a menu's entries, separators as "-".
QStringList Entries(const QWidget* menu) {
  QStringList r;
  for (QAction* a : menu->actions()) r << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return r;
}

// Each test starts from default settings, an empty command line and a fresh 800×600 main window
// bound to an INI path in its own temporary folder.
class MainTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultSettings();
    ProcessCommandLine({});
    Main = std::make_unique<TfrmMain>(Ini);
    Main->resize(800, 600);
  }
  void TearDown() override {
    // The main window is destroyed first, then pending deferred deletes run, so no window outlives
    // the test.
    Main.reset();
    FlushDeletes();
  }

  // An editor window holding a loaded file, marked as changed.
  TfrmDavAru* OpenChanged(const QString& name, const QByteArray& data = "some bytes") {
    const QString path = Dir.Write(name, data);
    TfrmDavAru* frm = Main->CreateEditorWindow();
    // The caption holds the full path, while the save question quoted by Question names only the
    // file, for example "c.bin".
    frm->setWindowTitle(path);
    frm->davaruMain->LoadFromFile(path);
    // Marked as changed after loading, so closing the window leads to the save question.
    frm->davaruMain->SetModified(true);
    frm->show();
    return frm;
  }

  // A changed document that never had a file: saving it needs the save dialog.
  TfrmDavAru* OpenUntitledChanged(const QByteArray& data) {
    TfrmDavAru* frm = Main->CreateEditorWindow();
    // Loaded from a memory stream, the document has no file name, so answering Yes to the question
    // needs a name from the save dialog.
    TMemoryStream s;
    s.WriteBuffer(data.constData(), data.size());
    frm->davaruMain->LoadFromStream(s);
    frm->davaruMain->SetModified(true);
    frm->show();
    return frm;
  }

  QString Question(const QString& fileName) const {
    // Builds the log line the scripted prompts record for the save question about one file.
    return QStringLiteral("confirm: Bestätigung|Möchten Sie die Änderungen an \"") + fileName +
           QStringLiteral("\" speichern?");
  }

  TempDir Dir;
  // Ini is initialised from Dir, which works only because Dir is declared above it.
  const QString Ini = Dir.Path(QStringLiteral("zq.ini"));
  ScriptedPrompts Prompts;
  std::unique_ptr<TfrmMain> Main;
};

// ---------------------------------------------------------------- layout

TEST_F(MainTest, WindowCaptionClientColourAndCreationState) {
  EXPECT_EQ(Main->windowTitle(), QStringLiteral("ZQ HEXEditor 1.1"));
  EXPECT_EQ(Main->MDIClient()->background().color(), QColor(0xF0, 0xF0, 0xB4));
  EXPECT_EQ(Main->IniFileName, Ini);
  EXPECT_EQ(Main->WindowCount, 0);
  EXPECT_FALSE(Main->ProgramFolder.isEmpty());
  EXPECT_FALSE(Main->ProgramFolder.endsWith(u'/'));
  // ProgramFolder has no trailing slash, and adding one gives what ExtractFilePath returns for the
  // running executable.
  EXPECT_EQ(Main->ProgramFolder + u'/', ExtractFilePath(QCoreApplication::applicationFilePath()));
  // The item is the editing mode, so it is checked exactly when files are not opened read-only.
  EXPECT_EQ(Main->miReadOnly->isChecked(), !DavAruOptions.OpenReadOnly);
  EXPECT_TRUE(Prompts.Log.isEmpty());
}

TEST_F(MainTest, ActionsHaveCaptionHintImageAndShortcut) {
  struct Row {
    const char* name;
    QString caption, hint;
    int image;
    const char* shortcut;
  } rows[] = {
      {"acFileNew", "&Neu", "Neue Datei", 0, "Ctrl+N"},
      {"acFileOpen", "Ö&ffnen", "Datei öffnen", 1, "Ctrl+O"},
      {"acFileSave", "&Speichern", "Datei speichern", 2, "Ctrl+S"},
      {"acFileSaveAs", "Speichern &unter ...", "Datei speichern unter", -1, ""},
      {"acClose", "S&chließen", "Datei schließen", -1, ""},
      {"acCloseAll", "Alle sc&hließen", "Alle Dateien schließen", -1, ""},
      {"acPrint", "&Drucken ...", "Drucken", 8, ""},
      {"acUndo", "&Rückgängig", "Rückgängig", 6, "Ctrl+Z"},
      {"acRedo", "&Widerrufen", "Widerrufen", 7, "Ctrl+Shift+Z"},
      {"acCut", "&Ausschneiden", "Ausschneiden", 3, "Ctrl+X"},
      {"acCopy", "&Kopieren", "Kopieren", 4, "Ctrl+C"},
      {"acPaste", "&Einfügen", "Einfügen", 5, "Ctrl+V"},
      {"acSelectAll", "Alles &markieren", "Alles markieren", -1, ""},
      {"acSearch", "&Suchen ...", "Suchen", 11, "Ctrl+F"},
      {"acSearchAgain", "&Weitersuchen", "Weitersuchen", 13, "F3"},
      {"acReplace", "Erset&zen ...", "Suchen/Ersetzen", 12, "Ctrl+Alt+R"},
      {"acGoto", "&Gehe zu ...", "Gehe zu", -1, "Ctrl+G"},
      {"acOptions", "&Optionen ...", "Einstellungen", 10, "Ctrl+P"},
  };
  // The count check together with the per-row contains check means ActionList1 holds exactly the
  // actions in the table.
  ASSERT_EQ(Main->ActionList1.size(), static_cast<qsizetype>(std::size(rows)));
  for (const Row& r : rows) {
    auto* a = Main->findChild<QAction*>(QString::fromLatin1(r.name));
    ASSERT_NE(a, nullptr) << r.name;
    EXPECT_TRUE(Main->ActionList1.contains(a)) << r.name;
    EXPECT_EQ(a->text(), r.caption) << r.name;
    EXPECT_EQ(a->statusTip(), r.hint) << r.name;
    EXPECT_EQ(a->toolTip(), r.hint) << r.name;
    EXPECT_EQ(a->property("imageIndex").toInt(), r.image) << r.name;
    // An image index of -1 means the action carries no icon.
    EXPECT_EQ(a->icon().isNull(), r.image < 0) << r.name;
    // PortableText gives the same key names on every platform, for example "Ctrl+Shift+Z".
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(r.shortcut)) << r.name;
  }
}

TEST_F(MainTest, MenuItemsHaveCaptionShortcutStateAndTag) {
  struct Row {
    const char* name;
    QString caption;
    const char* shortcut;
    bool enabled;
    int tag;  // -1: none
  } rows[] = {
      {"miFilePrintSetup", "Drucker einrichten ...", "", true, -1},
      {"miFileExit", "&Beenden", "", true, -1},
      {"miEditInsertNibble", "Halbbyte einfügen", "Ctrl+I", false, -1},
      {"miEditDeleteNibble", "Halbbyte löschen", "Ctrl+D", false, -1},
      {"miOptionsWinExplorer", "&Windows-Explorer öffnen", "F6", true, -1},
      {"miReadOnly", "&Bearbeitungsmodus", "F2", true, -1},
      {"miOverlapped", "Ü&berlappend", "", true, -1},
      {"miWindowHorizontal", "&Horizontal anordnen", "", true, -1},
      {"miWindowVertical", "&Vertikal anordnen", "", true, -1},
      {"miWindowIconized", "Alle &verkleinern", "", true, -1},
      {"miWindowArrange", "Alle an&ordnen", "", true, -1},
      {"miHelpContent", "I&nhalt", "", true, -1},
      {"miHelpAsciiCodes", "&ASCII-Codes anzeigen", "", true, 1},
      {"miHelpAnsiCodes", "A&NSI-Codes anzeigen", "", true, 2},
      {"miHelpInfo", "&Info ...", "", true, -1},
  };
  for (const Row& r : rows) {
    auto* a = Main->findChild<QAction*>(QString::fromLatin1(r.name));
    ASSERT_NE(a, nullptr) << r.name;
    EXPECT_EQ(a->text(), r.caption) << r.name;
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(r.shortcut)) << r.name;
    EXPECT_EQ(a->isEnabled(), r.enabled) << r.name;
    // A tag is the action's data, and an action without data counts as -1.
    EXPECT_EQ(a->data().isValid() ? a->data().toInt() : -1, r.tag) << r.name;
  }
  EXPECT_TRUE(Main->miReadOnly->isCheckable());
  // Both recent-list submenus start out disabled.
  EXPECT_FALSE(Main->miFileLastFiles->menuAction()->isEnabled());
  EXPECT_FALSE(Main->miFileLastFolders->menuAction()->isEnabled());
  EXPECT_EQ(Main->miFileLastFiles->objectName(), QStringLiteral("miFileLastFiles"));
  EXPECT_EQ(Main->miFileLastFolders->objectName(), QStringLiteral("miFileLastFolders"));
  EXPECT_EQ(Main->miWindow->objectName(), QStringLiteral("miWindow"));
}

TEST_F(MainTest, MenusListTheirEntriesInOrder) {
  EXPECT_EQ(Entries(Main->mnuMain), (QStringList{"&Datei", "&Bearbeiten", "&Einstellungen", "&Lesezeichen",
                                                 "&Fenster", "&Hilfe"}));
  EXPECT_EQ(Entries(Main->miFile),
            (QStringList{"&Neu", "Ö&ffnen", "Letzte Dateien", "Letzte Ordner", "-", "&Speichern",
                         "Speichern &unter ...", "&Auswahl speichern unter ...", "-", "S&chließen", "Alle sc&hließen", "-",
                         "Drucker einrichten ...", "&Drucken ...", "-", "&Beenden"}));
  EXPECT_EQ(Entries(Main->miEdit),
            (QStringList{"&Rückgängig", "&Widerrufen", "-", "&Ausschneiden", "&Kopieren", "&Einfügen",
                         "K&opieren als", "Ein&fügen als", "&Datei einfügen ...", "Alles &markieren", "-",
                         "Halbbyte einfügen", "Halbbyte löschen", "-", "&Suchen ...", "&Weitersuchen",
                         "Rückwär&ts suchen", "A&lle suchen ...", "Erset&zen ...", "-", "&Gehe zu ...", "-",
                         "&Prüfsummen ...", "Str&uktur anwenden ..."}));
  EXPECT_EQ(Entries(Main->miOptions),
            (QStringList{"&Windows-Explorer öffnen", "&Bearbeitungsmodus", "&Optionen ...", "-", "&Zeichensatz"}));
  EXPECT_EQ(Entries(Main->miBookmarks), (QStringList{"&Setzen", "&Gehe zu", "-", "&Lesezeichenliste"}));
  EXPECT_EQ(Entries(Main->miWindow), (QStringList{"Ü&berlappend", "&Horizontal anordnen", "&Vertikal anordnen",
                                                  "Alle &verkleinern", "Alle an&ordnen", "-", "&Dateninspektor",
                                                  "&Struktur", "&Lesezeichenliste", "-", "Ver&gleichen ...",
                                                  "&Nächster Unterschied", "Vo&rheriger Unterschied",
                                                  "Nach &Einfügung neu ausrichten", "Verglei&ch beenden", "&Unterschiede"}));
  EXPECT_EQ(Entries(Main->miHelp), (QStringList{"I&nhalt", "-", "&ASCII-Codes anzeigen", "A&NSI-Codes anzeigen",
                                                "-", "&Info ..."}));
  // Entries naming an action are that action, so they show its image and shortcut.
  EXPECT_EQ(Main->miFile->actions().first(), Main->acFileNew);
  EXPECT_EQ(Main->miOptions->actions().at(2), Main->acOptions);

  QStringList numbers;
  for (int i = 1; i <= 10; ++i) numbers << QString::number(i);
  EXPECT_EQ(Entries(Main->miSetBookmark), numbers);
  EXPECT_EQ(Entries(Main->miGotoBookmark), numbers);
  for (int i = 0; i < 10; ++i) {
    // Set entries carry tags 1 to 10 and Go-to entries 11 to 20, so the third Go-to entry has tag
    // 13.
    EXPECT_EQ(Main->miSetBookmark->actions()[i]->data().toInt(), i + 1);
    EXPECT_EQ(Main->miGotoBookmark->actions()[i]->data().toInt(), i + 11);
  }
}

TEST_F(MainTest, ToolbarStatusBarAndContextMenu) {
  QStringList tools;
  // Separators are written as "-", so their positions are checked along with the actions.
  for (QAction* a : Main->tlbrMain->actions()) tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(tools, (QStringList{"acFileNew", "acFileOpen", "acFileSave", "-", "acCut", "acPaste", "acCopy", "-",
                                "acSearch", "acSearchAgain", "acReplace", "-", "acUndo", "acRedo", "-", "acPrint",
                                "-", "acOptions"}));
  EXPECT_EQ(Main->tlbrMain->objectName(), QStringLiteral("tlbrMain"));

  EXPECT_EQ(Main->stbrMain->objectName(), QStringLiteral("stbrMain"));
  const int widths[] = {100, 130, 52, 52, 50};
  for (int i = 0; i < 5; ++i) {
    QLabel* p = Main->StatusPanel(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parentWidget(), Main->stbrMain);
    // Panels 0 to 3 are fixed at 100, 130, 52 and 52 pixels; the last has only a minimum of 50.
    EXPECT_EQ(p->minimumWidth(), widths[i]);
    if (i < 4) {
      EXPECT_EQ(p->maximumWidth(), widths[i]);  // the last one reaches to the right edge
    }
    EXPECT_TRUE(p->text().isEmpty());
  }
  // An index past the five panels gives nullptr rather than a panel.
  EXPECT_EQ(Main->StatusPanel(5), nullptr);

  QStringList popup;
  for (QAction* a : Main->popmnuHedEdt->actions()) popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(popup, (QStringList{"acUndo", "acRedo", "-", "acCut", "acCopy", "acPaste", "miEditCopyAs",
                                "miEditPasteAs", "acSelectAll", "-", "acSearch", "acGoto"}));
}

TEST(MainImages, EveryUsedImageIsPaintedInBothSizes) {
  // Each image index is painted at 16 and 32 pixels. iiUnused must be fully transparent, and every
  // other image must have more than an eighth of its pixels visible: over 32 at size 16 and over
  // 128 at size 32.
  for (int i = 0; i < MainImageCount; ++i) {
    for (int size : {16, 32}) {
      const QImage img = PaintMainImage(i, size).toImage();
      ASSERT_EQ(img.size(), QSize(size, size));
      int opaque = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
      if (i == iiUnused)
        EXPECT_EQ(opaque, 0);
      else
        EXPECT_GT(opaque, size * size / 8) << "image " << i << " at " << size;
    }
  }
  EXPECT_FALSE(ProgramIcon().isNull());
}

// ---------------------------------------------------------------- closing editor windows

TEST_F(MainTest, EndingAsksFromTheLastWindowAndStopsAtTheFirstCancel) {
  TfrmDavAru* first = OpenChanged(QStringLiteral("a.bin"));
  TfrmDavAru* middle = OpenChanged(QStringLiteral("b.bin"));
  QPointer<TfrmDavAru> last = OpenChanged(QStringLiteral("c.bin"));
  Main->show();
  // The settings file is removed, so its absence afterwards shows that a cancelled end writes
  // nothing.
  QFile::remove(Ini);
  // The windows are asked about newest first. c.bin gets No and closes without saving; b.bin gets
  // Cancel, which stops the closing, so a.bin is never asked.
  Prompts.Confirmations = {mrNo, mrCancel};

  EXPECT_FALSE(Main->close());
  FlushDeletes();
  EXPECT_EQ(Prompts.Log, (QStringList{Question("c.bin"), Question("b.bin")}));
  EXPECT_TRUE(last.isNull()) << "the window answered with Nein is destroyed";
  EXPECT_EQ(Main->EditorWindows(), (QList<TfrmDavAru*>{first, middle}));
  EXPECT_TRUE(first->davaruMain->Modified());
  EXPECT_TRUE(middle->davaruMain->Modified());
  EXPECT_TRUE(Main->CloseCancelled);
  EXPECT_TRUE(Main->isVisible());
  EXPECT_FALSE(QFile::exists(Ini)) << "settings are written only when the program ends";
  // No means not saved, so c.bin still holds the bytes it was created with.
  EXPECT_EQ(TempDir::Read(Dir.Path(QStringLiteral("c.bin"))), QByteArray("some bytes"));
}

TEST_F(MainTest, EndingClosesEveryWindowAndWritesTheSettings) {
  QPointer<TfrmDavAru> unchanged = Main->CreateEditorWindow();
  unchanged->show();
  QPointer<TfrmDavAru> changed = OpenChanged(QStringLiteral("a.bin"));
  Main->show();
  QFile::remove(Ini);
  // Only the changed window is asked about. Its No closes it, and the program then ends and writes
  // the settings.
  Prompts.Confirmations = {mrNo};

  Main->miFileExit->trigger();
  FlushDeletes();
  EXPECT_FALSE(Main->isVisible());
  EXPECT_TRUE(unchanged.isNull());
  EXPECT_TRUE(changed.isNull());
  EXPECT_EQ(Prompts.Log, QStringList{Question("a.bin")}) << "an unchanged document is not asked about";
  EXPECT_TRUE(QFile::exists(Ini));
}

TEST_F(MainTest, YesSavesOverTheOwnFileAndCloses) {
  QPointer<TfrmDavAru> frm = OpenChanged(QStringLiteral("own.bin"), "0123");
  // Yes on a document with its own file saves straight over that file, with no dialog in between.
  Prompts.Confirmations = {mrYes};
  EXPECT_TRUE(frm->close());
  FlushDeletes();
  EXPECT_TRUE(frm.isNull());
  EXPECT_EQ(Prompts.Log, QStringList{Question("own.bin")}) << "no save dialog for a document with its own file";
  EXPECT_EQ(TempDir::Read(Dir.Path(QStringLiteral("own.bin"))), QByteArray("0123"));
}

TEST_F(MainTest, YesWithoutAFileNameAsksForOneAndKeepsTheWindowWhenCancelled) {
  QPointer<TfrmDavAru> frm = OpenUntitledChanged("xyz");
  // The empty first save name acts as a cancelled dialog. The second close gets Yes again and then
  // the name new.bin.
  Prompts.Confirmations = {mrYes, mrYes};
  Prompts.SaveNames = {QString(), Dir.Path(QStringLiteral("new.bin"))};

  // Reset first, so the flag checked below can only have been set by this close.
  Main->CloseCancelled = false;
  EXPECT_FALSE(frm->close());
  EXPECT_FALSE(frm.isNull());
  EXPECT_FALSE(frm->isHidden());
  EXPECT_TRUE(frm->davaruMain->Modified());
  EXPECT_TRUE(Main->CloseCancelled) << "a cancelled save dialog cancels the closing";
  // The save dialog asks before overwriting and offers no file filter.
  EXPECT_TRUE(Prompts.LastFileRequest.OverwritePrompt);
  EXPECT_TRUE(Prompts.LastFileRequest.Filter.isEmpty());

  EXPECT_TRUE(frm->close());
  FlushDeletes();
  EXPECT_TRUE(frm.isNull());
  EXPECT_EQ(TempDir::Read(Dir.Path(QStringLiteral("new.bin"))), QByteArray("xyz"));
  // Two dialog requests were made, one for each close.
  EXPECT_EQ(Prompts.Log.filter(QStringLiteral("save: ")).size(), 2);
  EXPECT_TRUE(Prompts.Errors().isEmpty());
}

TEST_F(MainTest, AFailedSaveIsReportedAndKeepsTheDocument) {
  // Over its own file, whose folder has gone away.
  const QString sub = Dir.Path(QStringLiteral("sub"));
  QDir().mkdir(sub);
  const QString path = Dir.Write(QStringLiteral("sub/doc.bin"), "data");
  QPointer<TfrmDavAru> own = Main->CreateEditorWindow();
  own->davaruMain->LoadFromFile(path);
  own->davaruMain->SetModified(true);
  own->show();
  // Removing the file and then its folder makes the save over the document's own file fail.
  QFile::remove(path);
  QDir().rmdir(sub);
  Prompts.Confirmations = {mrYes};
  // A failed save keeps the window open and the document marked as changed, and shows one error.
  EXPECT_FALSE(own->close());
  EXPECT_FALSE(own.isNull());
  EXPECT_TRUE(own->davaruMain->Modified());
  EXPECT_EQ(Prompts.Errors().size(), 1);

  // Through the dialog, to a folder that does not exist.
  TfrmDavAru* untitled = OpenUntitledChanged("abc");
  Prompts.SaveNames = {Dir.Path(QStringLiteral("missing/x.bin"))};
  // Passing true asks for a name through the dialog; the missing folder then makes the write fail.
  EXPECT_FALSE(untitled->SaveFile(*untitled->davaruMain, true));
  EXPECT_TRUE(untitled->davaruMain->Modified());
  EXPECT_EQ(Prompts.Errors().size(), 2);
  EXPECT_FALSE(QFile::exists(Dir.Path(QStringLiteral("missing/x.bin"))));
}

TEST_F(MainTest, SaveAsUsesTheDialogEvenForADocumentWithItsOwnFile) {
  TfrmDavAru* frm = OpenChanged(QStringLiteral("a.bin"), "AB");
  const QString target = Dir.Path(QStringLiteral("b.bin"));
  Prompts.SaveNames = {target};
  EXPECT_TRUE(frm->SaveFile(*frm->davaruMain, true));
  EXPECT_EQ(TempDir::Read(target), QByteArray("AB"));
  // Save-as moves the document to the new file and clears the changed mark.
  EXPECT_EQ(frm->davaruMain->FileName(), target) << "the document now belongs to the new file";
  EXPECT_FALSE(frm->davaruMain->Modified());
  EXPECT_EQ(frm->windowTitle(), Dir.Path(QStringLiteral("a.bin"))) << "SaveFile leaves the caption alone";
}

TEST(MainSettings, AnUnwritableSettingsFileIsReportedAndTheProgramStillEnds) {
  SetDefaultSettings();
  TempDir dir;
  ScriptedPrompts prompts;
  const QString ini = dir.Path(QStringLiteral("no-such-folder/zq.ini"));
  {
    // The constructor writes the defaults to a path inside a missing folder.
    TfrmMain frm(ini);
    // Writing the defaults at creation fails: reported, the later creation steps skipped.
    EXPECT_EQ(prompts.Errors().size(), 1);
    // Setting the MDI background is one of the skipped steps, so the colour differs from the
    // normal one.
    EXPECT_NE(frm.MDIClient()->background().color(), QColor(0xF0, 0xF0, 0xB4));
    frm.show();
    // Clearing the log leaves only the messages that come from closing.
    prompts.Log.clear();
    // Closing still succeeds, and the failed settings write shows exactly one error with the
    // German write message.
    EXPECT_TRUE(frm.close());
    ASSERT_EQ(prompts.Errors().size(), 1);
    EXPECT_TRUE(prompts.Errors().first().contains(QStringLiteral("kann nicht geschrieben werden")))
        << prompts.Errors().first().toStdString();
  }
  FlushDeletes();
}

// ---------------------------------------------------------------- window menu

class WindowMenuTest : public MainTest {
protected:
  // Three shown editor windows, doc0 to doc2 in creation order, sit inside a shown main window, so
  // the tiling has a real area to fill.
  void SetUp() override {
    MainTest::SetUp();
    Main->show();
    for (int i = 0; i < 3; ++i) {
      TfrmDavAru* frm = Main->CreateEditorWindow();
      frm->setWindowTitle(QStringLiteral("doc%1").arg(i));
      frm->show();
      Windows << frm;
    }
  }
  // The viewport rectangle of the MDI area is the space that tiling and arranging must fill.
  QRect Area() const { return Main->MDIClient()->viewport()->rect(); }
  QList<TfrmDavAru*> Windows;
};

TEST_F(WindowMenuTest, HorizontalStacksTheWindowsVerticalPutsThemSideBySide) {
  Main->miWindowHorizontal->trigger();
  EXPECT_EQ(Main->TileMode, tbHorizontal);
  // Horizontal: each window spans the full width and starts right below the previous one, in
  // creation order.
  int y = Area().top();
  for (TfrmDavAru* w : Windows) {
    EXPECT_EQ(w->geometry().left(), Area().left());
    EXPECT_EQ(w->width(), Area().width());
    EXPECT_EQ(w->geometry().top(), y);
    y = w->geometry().bottom() + 1;
  }
  // Ending exactly one past the area's bottom means the heights add up to the whole area, with no
  // gap.
  EXPECT_EQ(y, Area().bottom() + 1);

  Main->miWindowVertical->trigger();
  EXPECT_EQ(Main->TileMode, tbVertical);
  // Vertical: each window spans the full height and starts right beside the previous one.
  int x = Area().left();
  for (TfrmDavAru* w : Windows) {
    EXPECT_EQ(w->geometry().top(), Area().top());
    EXPECT_EQ(w->height(), Area().height());
    EXPECT_EQ(w->geometry().left(), x);
    x = w->geometry().right() + 1;
  }
  EXPECT_EQ(x, Area().right() + 1);
}

TEST_F(WindowMenuTest, ManyWindowsTileInAGridWithoutOverlap) {
  for (int i = 3; i < 7; ++i) {
    TfrmDavAru* frm = Main->CreateEditorWindow();
    frm->show();
    Windows << frm;
  }
  // For each mode, every window lies inside the area, no two overlap, and their areas sum to the
  // area's, so together the tiles cover it exactly.
  for (QAction* mode : {Main->miWindowHorizontal, Main->miWindowVertical}) {
    mode->trigger();
    int covered = 0;
    for (int i = 0; i < Windows.size(); ++i) {
      EXPECT_TRUE(Area().contains(Windows[i]->geometry()));
      covered += Windows[i]->width() * Windows[i]->height();
      for (int j = i + 1; j < Windows.size(); ++j)
        EXPECT_FALSE(Windows[i]->geometry().intersects(Windows[j]->geometry())) << i << ' ' << j;
    }
    EXPECT_EQ(covered, Area().width() * Area().height());
  }
}

TEST_F(WindowMenuTest, MinimiseAllThenArrangeAndTileAroundTheIcons) {
  Main->miWindowIconized->trigger();
  for (TfrmDavAru* w : Windows) EXPECT_TRUE(w->isMinimized());

  // Arranging lines the icons up along the bottom without overlap.
  Main->miWindowArrange->trigger();
  for (int i = 0; i < Windows.size(); ++i) {
    EXPECT_TRUE(Area().contains(Windows[i]->geometry()));
    EXPECT_EQ(Windows[i]->geometry().bottom(), Area().bottom()) << "icons line up along the bottom";
    for (int j = i + 1; j < Windows.size(); ++j)
      EXPECT_FALSE(Windows[i]->geometry().intersects(Windows[j]->geometry()));
  }

  // With one icon left, the two restored windows share the space above it.
  Windows[0]->showNormal();
  Windows[1]->showNormal();
  Main->miWindowHorizontal->trigger();
  EXPECT_FALSE(Windows[0]->geometry().intersects(Windows[2]->geometry()));
  EXPECT_FALSE(Windows[1]->geometry().intersects(Windows[2]->geometry()));
  // The lower restored window ends directly above the icon that is still minimised.
  EXPECT_EQ(Windows[1]->geometry().bottom() + 1, Windows[2]->geometry().top());
}

TEST_F(WindowMenuTest, CascadeAndTheListOfOpenWindows) {
  // Cascading shifts each later window right and down from the one before it.
  Main->miOverlapped->trigger();
  for (int i = 1; i < Windows.size(); ++i) {
    EXPECT_GT(Windows[i]->pos().x(), Windows[i - 1]->pos().x());
    EXPECT_GT(Windows[i]->pos().y(), Windows[i - 1]->pos().y());
  }

  // An "&" in a title would become a mnemonic, so the list shows it doubled as "&&".
  Windows[1]->setWindowTitle(QStringLiteral("a&b"));
  Main->MDIClient()->setActiveSubWindow(Windows[1]);
  // The window list is built when the menu is about to show, so the signal is emitted by hand.
  emit Main->miWindow->aboutToShow();
  const QStringList entries = Entries(Main->miWindow);
  // The five items, a line, the three docks' switches, a line and the six of comparing come first.
  ASSERT_EQ(entries.size(), 20);
  // Index 16 is the separator, followed by one "&n title" entry per window, numbered from 1 in
  // creation order.
  EXPECT_EQ(entries.mid(16), (QStringList{"-", "&1 doc0", "&2 a&&b", "&3 doc2"}));
  // Entry 18 belongs to the second window, which was made active, so it is the checked one.
  EXPECT_TRUE(Main->miWindow->actions()[18]->isChecked());

  // Entry 19 is doc2, and triggering it activates that window.
  Main->miWindow->actions()[19]->trigger();
  EXPECT_EQ(Main->ActiveEditorWindow(), Windows[2]);

  // The list is rebuilt, not appended to.
  Windows[0]->close();
  emit Main->miWindow->aboutToShow();
  // The remaining windows are renumbered from &1 and doc0's entry is gone, which shows the list
  // was cleared before being refilled.
  EXPECT_EQ(Entries(Main->miWindow).mid(16), (QStringList{"-", "&1 a&&b", "&2 doc2"}));
}

}  // namespace
