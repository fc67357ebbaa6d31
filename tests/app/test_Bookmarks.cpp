// Bookmarks that stay with their files between runs, the bookmark list dock, and the check
// marks and keys of the "&Lesezeichen" menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "MainFixture.h"
#include "app/untBookmarkDock.h"
#include "app/untBookmarkStore.h"
#include "app/untOptions.h"
#include "common/ChildProcess.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

namespace {

// Drives the main window through opening and closing real files in a temporary folder. It checks
// that bookmarks set in an editor are written to bookmarks.ini beside the test settings and come
// back on the next open. The fixture's helpers keep the order of steps: Open clears the status bar
// first, so Message reads only what that opening produced. Close flushes pending deletes so the
// window's close handling has run, and StoreOne joins the two. Script records message boxes and
// queued answers, so tests can count reports of a damaged or unwritable store. Later tests cover
// the option that turns storing off, the bookmark list dock and the bookmark menus.
const QString kRestored = QStringLiteral("Lesezeichen aus der letzten Sitzung wiederhergestellt");

class Bookmarks : public MainWindowFixture {
protected:
  // Resets the global option because some tests switch it off, and the next test would otherwise
  // start with storing off.
  void TearDown() override {
    DavAruOptions.SaveBookmarksWithFile = true;
    MainWindowFixture::TearDown();
  }
  // The store sits beside the fixture's settings file in Dir, under the name FileNameFor gives.
  QString Store() const { return Dir.Path(QStringLiteral("bookmarks.ini")); }
  QString NewFile(const char* name, int size) { return Dir.Write(QString::fromLatin1(name), TempDir::Pattern(size)); }
  TfrmDavAru& Open(const QString& path) {
    // Cleared before opening, so a restore message can only come from this opening.
    Main->stbrMain->clearMessage();
    Main->OpenFile(path);
    return *Main->ActiveEditorWindow();
  }
  void Close(TfrmDavAru& frm) {
    frm.close();
    FlushDeletes();
  }
  // Opens the file, sets one bookmark and closes it again: the bookmark is stored.
  void StoreOne(const QString& path, int bookmark = 0, int position = 5) {
    TfrmDavAru& frm = Open(path);
    // The last argument is the char-field flag, so false stores a hex-field bookmark.
    frm.davaruMain->ToggleBookmark(bookmark, position, false);
    Close(frm);
  }
  // The set bookmarks, by number.
  static QList<TStoredBookmark> Set(const TVXHexEditorEx& ed) {
    QList<TStoredBookmark> marks;
    // There are ten slots, 0 to 9, and a negative position marks an unset slot. The list holds
    // only the set slots, in number order.
    for (int i = 0; i < 10; ++i)
      if (ed.Bookmark(i).Position >= 0) marks << TStoredBookmark{i, ed.Bookmark(i).Position, ed.Bookmark(i).InCharField};
    return marks;
  }
  QString Message() const {
    QCoreApplication::processEvents();  // the message follows the opening
    return Main->stbrMain->currentMessage();
  }
  QStringList Boxes() const { return Script.Log.filter(QStringLiteral("box: ")); }
  // New bytes in the file, its modification time moved by Seconds from what it was.
  static void Rewrite(const QString& path, int size, int seconds) {
    // The old time is read before writing, because writing moves it. The new time is set relative
    // to it, so seconds 0 brings back exactly the old time.
    const QDateTime time = QFileInfo(path).lastModified();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(TempDir::Pattern(size, 7));
    ASSERT_TRUE(f.flush());  // closing writes nothing more, so the time stays as set
    ASSERT_TRUE(f.setFileTime(time.addSecs(seconds), QFileDevice::FileModificationTime));
  }
  // Swaps in a dialog runner so that step can change the checkbox and click a button while the
  // dialog is live. The result is the dialog's result code, or -1 if no dialog ran.
  int RunOptions(const std::function<void(TfrmOptions&)>& step) {
    int result = -1;
    Main->RunDialog = [&](QDialog& d) {
      step(dynamic_cast<TfrmOptions&>(d));
      result = d.result();
      return result;
    };
    Main->acOptions->trigger();
    // The runner is cleared so later dialogs do not reach this step.
    Main->RunDialog = {};
    return result;
  }
};

}  // namespace

// ---------------------------------------------------------------- kept with the file

TEST_F(Bookmarks, ThreeBookmarksComeBackWhenTheFileIsOpenedAgain) {
  // A size of 5000 lets bookmark 9 sit at 4999, the last byte.
  const QString path = NewFile("a.bin", 5000);
  TfrmDavAru& frm = Open(path);
  TVXHexEditorEx& ed = *frm.davaruMain;
  EXPECT_TRUE(Message().isEmpty());  // nothing stored yet
  ed.ToggleBookmark(0, 16, false);
  ed.ToggleBookmark(2, 200, true);
  ed.ToggleBookmark(9, 4999, false);
  const QList<TStoredBookmark> marks = Set(ed);
  Close(frm);
  // The store is written when the window closes, not when a bookmark is toggled.
  ASSERT_TRUE(FileExists(Store()));

  TVXHexEditorEx& again = *Open(path).davaruMain;
  EXPECT_EQ(Set(again), marks);
  EXPECT_EQ(Message(), kRestored);
  // Restoring shows only the status message: no box and no other log entry.
  EXPECT_TRUE(Script.Log.isEmpty()) << Script.Log.join('\n').toStdString();
  // Not a second time for a window that is merely activated again.
  Main->stbrMain->clearMessage();
  // A new window is opened so the earlier one can be activated again without reopening its file.
  Main->acFileNew->trigger();
  Main->MDIClient()->activatePreviousSubWindow();
  EXPECT_TRUE(Message().isEmpty());
}

TEST_F(Bookmarks, AChangedFileGetsThemBackOnlyWhenEveryPositionLiesInside) {
  struct TCase {
    const char* Name;
    int Size, Seconds;
    bool Back;
  } cases[] = {
      {"unchanged size, newer time", 5000, 60, true},
      {"grown, newer time", 6000, 60, true},
      {"shrunk below the last bookmark", 4999, 60, false},
      {"shrunk below the last bookmark, old time", 4000, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own file named after it, so a record stored by an earlier case is not
    // found.
    const QString path = Dir.Write(QString::fromLatin1(c.Name) + QStringLiteral(".bin"), TempDir::Pattern(5000));
    TfrmDavAru& frm = Open(path);
    frm.davaruMain->ToggleBookmark(1, 10, false);
    // 4999 is the last byte of the 5000-byte file, so the new size decides the case. 4999 bytes
    // leave that position outside, while 5000 and 6000 keep it inside.
    frm.davaruMain->ToggleBookmark(4, 4999, true);
    const QList<TStoredBookmark> marks = Set(*frm.davaruMain);
    Close(frm);
    // The last case shrinks the file to 4000 with seconds 0, so the time stays as it was. The
    // bookmarks still do not come back, because 4999 is past the end.
    Rewrite(path, c.Size, c.Seconds);

    TfrmDavAru& again = Open(path);
    EXPECT_EQ(Set(*again.davaruMain), c.Back ? marks : QList<TStoredBookmark>());
    // The message appears exactly when the bookmarks came back.
    EXPECT_EQ(Message(), c.Back ? kRestored : QString());
    Close(again);
  }
}

// The store keeps the files most recently closed; the oldest one goes.
TEST_F(Bookmarks, TheTwoHundredAndFirstFileDropsTheOldest) {
  {
    // Fills the store directly with MaxFiles records for paths that do not exist, so closing one
    // real file adds the record beyond the limit.
    TBookmarkStore store(Store());
    for (int i = 0; i < TBookmarkStore::MaxFiles; ++i) {
      TBookmarkRecord r;
      r.Path = QStringLiteral("/nowhere/%1").arg(i);
      r.Size = 10;
      r.Bookmarks = {{0, 1, false}};
      store.Put(r);
    }
    store.Save();
  }
  const QString path = NewFile("new.bin", 100);
  // Closing the real file with a bookmark stores it at the front and pushes the oldest record out.
  StoreOne(path);

  TBookmarkStore store(Store());
  ASSERT_TRUE(store.Load());
  ASSERT_EQ(store.Records().size(), TBookmarkStore::MaxFiles);
  // The store keeps the file's absolute path.
  EXPECT_EQ(store.Records().first().Path, QFileInfo(path).absoluteFilePath());
  // /nowhere/0 was Put first, so it is the oldest and the one dropped, while /nowhere/1 remains.
  EXPECT_EQ(store.Find(QStringLiteral("/nowhere/0")), nullptr);
  EXPECT_NE(store.Find(QStringLiteral("/nowhere/1")), nullptr);
}

// Bookmarks of changes that were not saved would point at other bytes next time.
TEST_F(Bookmarks, DiscardedChangesLeaveTheLastSavedBookmarks) {
  const QString path = NewFile("d.bin", 300);
  TfrmDavAru& frm = Open(path);
  TVXHexEditorEx& ed = *frm.davaruMain;
  // Edits need a writable view.
  ed.SetReadOnlyView(false);
  ed.ToggleBookmark(0, 100, false);
  ed.ChangeByte(0, ed.GetByte(0), 0x55, QString());
  Main->acFileSave->trigger();  // stored with the save
  const uint8_t ten[10] = {};
  // Inserting ten bytes at 0 moves bookmark 0 from 100 to 110, but only in the editor.
  ed.InsertBuffer(ten, 10, 0, QString(), false);
  EXPECT_EQ(ed.Bookmark(0).Position, 110);
  // The queued No answers the save prompt, so closing discards the insertion and stores nothing
  // new.
  Script.Confirmations.push_back(mrNo);
  Close(frm);
  EXPECT_TRUE(Main->EditorWindows().isEmpty());

  // Only the position saved with the file, 100, comes back.
  EXPECT_EQ(Set(*Open(path).davaruMain), QList<TStoredBookmark>({{0, 100, false}}));
}

TEST_F(Bookmarks, SaveAsStoresThemForTheNewFile) {
  const QString path = NewFile("e.bin", 300);
  TfrmDavAru& frm = Open(path);
  frm.davaruMain->ToggleBookmark(6, 7, true);
  const QString copy = Dir.Path(QStringLiteral("copy.bin"));
  Script.SaveNames.push_back(copy);
  // The queued name answers the save dialog, so Save As writes copy.bin.
  Main->acFileSaveAs->trigger();
  ASSERT_TRUE(FileExists(copy));
  TBookmarkStore store(Store());
  ASSERT_TRUE(store.Load());
  // Save As stores the bookmarks for the new name at once, with no close needed.
  ASSERT_NE(store.Find(copy), nullptr);
  EXPECT_EQ(store.Find(copy)->Bookmarks, QList<TStoredBookmark>({{6, 7, true}}));
  EXPECT_EQ(store.Find(path), nullptr);  // the old file was not closed with them
}

TEST_F(Bookmarks, NoStoreIsMadeForAFileWithoutBookmarks) {
  Close(Open(NewFile("f.bin", 10)));
  // With no bookmark set, closing writes no store at all, not even an empty file.
  EXPECT_FALSE(QFileInfo::exists(Store()));
}

// Opening and closing go on; the user hears about it once, however often it fails.
TEST_F(Bookmarks, ADamagedStoreIsReportedOnceAndPassedOver) {
  struct TCase {
    const char* Name;
    std::function<void(const QString&)> Damage;
    bool Healed;  // the next write replaces it with a good store
  } cases[] = {
      {"binary junk", [](const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); f.write("\x00\x01junk\xff\n", 8); }, true},
      {"a folder", [](const QString& p) { QDir().mkpath(p); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts a fresh main window, so the once-only report starts over, and the log is
    // cleared with it.
    Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
    Main->show();
    Script.Log.clear();
    // Both removals run, so a folder or a file left by the earlier case is gone before the new
    // damage.
    QDir(Store()).removeRecursively();
    QFile::remove(Store());
    c.Damage(Store());
    const QString path = NewFile("g.bin", 100);
    // Two rounds, setting bookmarks 0 and 1, make the damaged store be met a second time.
    for (int round = 0; round < 2; ++round) StoreOne(path, round);
    EXPECT_TRUE(Main->EditorWindows().isEmpty());
    // Two rounds of opening and closing give only one box, because the report is made once per
    // main window.
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes().first().contains(QStringLiteral("Die Lesezeichendatei ") + Store() +
                                         QStringLiteral(" ist beschädigt oder nicht lesbar.")));
    EXPECT_EQ(Script.BoxIcons.last(), mtWarning);
    TBookmarkStore store(Store());
    // The junk file is replaced by the first successful write, so the new store loads and holds
    // the file. A folder cannot be replaced and stays damaged.
    EXPECT_EQ(store.Load(), c.Healed);
    if (c.Healed) {
      EXPECT_NE(store.Find(path), nullptr);
    }
  }
}

TEST_F(Bookmarks, AStoreThatCannotBeWrittenIsReportedOnceAndTheWindowsClose) {
  const QString path = NewFile("h.bin", 100);
  // A good store is made first, so its bytes can be compared after the failed writes.
  StoreOne(path);
  const QByteArray before = TempDir::Read(Store());
  for (int round = 1; round <= 2; ++round) {
    TfrmDavAru& frm = Open(path);
    // Each round sets a different slot, so the store has something new to write.
    frm.davaruMain->ToggleBookmark(round, 6, false);
    // A full disk: the new store cannot be written.
    WithFileSizeLimit(16, [&] { Close(frm); });
  }
  EXPECT_TRUE(Main->EditorWindows().isEmpty());
  // One box over both rounds, naming the application and the store path.
  EXPECT_EQ(Boxes(), QStringList({QStringLiteral("box: %1|Die Lesezeichen konnten nicht gespeichert werden: nach %2 "
                                                 "kann nicht geschrieben werden")
                                      .arg(QApplication::applicationDisplayName(), Store())}));
  // The failed writes leave the old store unchanged, byte for byte.
  EXPECT_EQ(TempDir::Read(Store()), before);
  // No file with zqtmp in its name is left in the folder, hidden files included.
  EXPECT_EQ(QDir(Dir.Path(QString())).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("zqtmp")),
            QStringList());
}

// ---------------------------------------------------------------- the option

TEST_F(Bookmarks, WithTheOptionOffNothingIsStoredOrRestored) {
  const QString path = NewFile("i.bin", 100);
  StoreOne(path);
  const QByteArray stored = TempDir::Read(Store());

  // The option is switched off directly, without the dialog. Restoring and storing stop while the
  // stored file stays as it was.
  DavAruOptions.SaveBookmarksWithFile = false;
  TfrmDavAru& off = Open(path);
  EXPECT_TRUE(Set(*off.davaruMain).isEmpty());
  EXPECT_TRUE(Message().isEmpty());
  off.davaruMain->ToggleBookmark(3, 9, false);
  Close(off);
  // Closing with a new bookmark did not rewrite the store.
  EXPECT_EQ(TempDir::Read(Store()), stored);
  // Closing a file that was never bookmarked leaves the store alone as well.
  Close(Open(NewFile("j.bin", 100)));
  EXPECT_EQ(TempDir::Read(Store()), stored);
}

TEST_F(Bookmarks, SwitchingTheOptionOffEmptiesTheStoreAndIsKeptInTheSettings) {
  StoreOne(NewFile("k.bin", 100));
  ASSERT_TRUE(FileExists(Store()));

  // Cancelled: nothing happens.
  RunOptions([](TfrmOptions& d) {
    // The checkbox starts checked and sits on the shell-extension tab page.
    EXPECT_TRUE(d.cbBookmarksWithFile->isChecked());
    EXPECT_EQ(d.cbBookmarksWithFile->text(), QStringLiteral("Lesezeichen mit der Datei speichern"));
    EXPECT_TRUE(d.tbshtShellExtension->isAncestorOf(d.cbBookmarksWithFile));
    d.cbBookmarksWithFile->setChecked(false);
    // Button2 cancels, so the option stays on and the store remains.
    d.Button2->click();
  });
  EXPECT_TRUE(DavAruOptions.SaveBookmarksWithFile);
  EXPECT_TRUE(FileExists(Store()));

  RunOptions([](TfrmOptions& d) {
    d.cbBookmarksWithFile->setChecked(false);
    // Button1 accepts, and switching the option off removes the store file.
    d.Button1->click();
  });
  EXPECT_FALSE(DavAruOptions.SaveBookmarksWithFile);
  EXPECT_FALSE(QFileInfo::exists(Store()));

  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  // Closing the main window writes the settings file that is read below.
  Main->close();
  QStringList keys;
  TIniFile(ini).ReadSection(QStringLiteral("EDITOR"), keys);
  // At the end of the section, before only the comparison colour that came later.
  EXPECT_EQ(keys.mid(keys.size() - 2), QStringList({QStringLiteral("SaveBookmarksWithFile"), QStringLiteral("BGColorDifferentData")}));
  // The option is written as "0".
  EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("EDITOR"), QStringLiteral("SaveBookmarksWithFile"), "?"), "0");
  // The global is set to true before ReadSettings, so a false afterwards can only come from the
  // file.
  DavAruOptions.SaveBookmarksWithFile = true;
  ReadSettings(ini);
  EXPECT_FALSE(DavAruOptions.SaveBookmarksWithFile);
}

// ---------------------------------------------------------------- the list

TEST_F(Bookmarks, TheListFollowsTheActiveWindowJumpsAndDeletes) {
  // The dock starts hidden, and one action appears in both the bookmark menu and the window menu.
  TfrmBookmarks& list = *Main->frmBookmarks;
  EXPECT_TRUE(list.isHidden());
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Lesezeichen"));
  EXPECT_EQ(Main->miWindowBookmarks->text(), QStringLiteral("&Lesezeichenliste"));
  EXPECT_TRUE(Main->miBookmarks->actions().contains(Main->miWindowBookmarks));
  EXPECT_TRUE(Main->miWindow->actions().contains(Main->miWindowBookmarks));
  Main->miWindowBookmarks->trigger();
  EXPECT_FALSE(list.isHidden());
  const TBookmarkModel& m = *list.Model();
  auto text = [&](int row, int column) { return m.data(m.index(row, column)).toString(); };

  const QString pathA = NewFile("a.bin", 300), pathB = NewFile("b.bin", 20);
  TfrmDavAru& a = Open(pathA);
  a.davaruMain->ToggleBookmark(0, 16, false);
  a.davaruMain->ToggleBookmark(2, 32, true);
  TfrmDavAru& b = Open(pathB);
  b.davaruMain->ToggleBookmark(1, 17, false);
  // Events are processed so the list picks up the active window, b.
  QCoreApplication::processEvents();
  // The list shows only the active window's bookmarks, and b has one.
  ASSERT_EQ(m.rowCount(), 1);
  // The number column shows slot + 1, so slot 1 shows "2".
  EXPECT_EQ(text(0, TBookmarkModel::bcNumber), QStringLiteral("2"));
  EXPECT_EQ(text(0, TBookmarkModel::bcOffset), b.davaruMain->GetOffsetText(17));
  EXPECT_EQ(text(0, TBookmarkModel::bcField), QStringLiteral("Hex"));
  // Three bytes are left before the end of b.bin.
  EXPECT_EQ(text(0, TBookmarkModel::bcBytes), QString::fromLatin1(TempDir::Read(pathB).mid(17).toHex(' ').toUpper()));

  // Activating a makes the list show a's two bookmarks.
  Main->MDIClient()->setActiveSubWindow(&a);
  QCoreApplication::processEvents();
  ASSERT_EQ(m.rowCount(), 2);
  // Slot 2 shows as "3", and its char-field flag shows as Zeichen. Its bytes column holds the 8
  // bytes from position 32, in uppercase hex separated by spaces.
  EXPECT_EQ(text(1, TBookmarkModel::bcNumber), QStringLiteral("3"));
  EXPECT_EQ(text(1, TBookmarkModel::bcField), QStringLiteral("Zeichen"));
  EXPECT_EQ(text(1, TBookmarkModel::bcBytes), QString::fromLatin1(TempDir::Read(pathA).mid(32, 8).toHex(' ').toUpper()));

  // The offset follows the window's offset format.
  const QString hexOffset = text(0, TBookmarkModel::bcOffset);
  // A different offset format changes the offset text, and UpdateBookmarkCommands refreshes the
  // list.
  a.davaruMain->SetOffsetFormat(QStringLiteral("a:|"));
  Main->UpdateBookmarkCommands();
  EXPECT_EQ(text(0, TBookmarkModel::bcOffset), a.davaruMain->GetOffsetText(16));
  EXPECT_NE(text(0, TBookmarkModel::bcOffset), hexOffset);

  // Bytes inserted before a bookmark move it; the list shows where it went, and its bytes.
  a.davaruMain->SetReadOnlyView(false);
  const uint8_t four[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  // Four bytes go in at 14, before both bookmarks, so 16 becomes 20 and 32 becomes 36.
  a.davaruMain->InsertBuffer(four, 4, 14, QString(), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(text(0, TBookmarkModel::bcOffset), a.davaruMain->GetOffsetText(20));
  // The bookmark's bytes still start with the file's bytes from 16, which moved along with it.
  // left(5) covers the first two bytes.
  EXPECT_EQ(text(0, TBookmarkModel::bcBytes).left(5), QString::fromLatin1(TempDir::Read(pathA).mid(16, 2).toHex(' ').toUpper()));

  // A double click jumps there, in the bookmark's field.
  QTableView* view = list.lvBookmarks;
  const QRect cell = view->visualRect(m.index(1, TBookmarkModel::bcOffset));
  // As the system delivers a double click: a press and a release, then the double click.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(a.davaruMain->CaretPosition(), 36);
  EXPECT_TRUE(a.davaruMain->CaretInCharField());

  // Delete removes the current row's bookmark; the next one takes its place.
  view->setCurrentIndex(m.index(0, 0));
  // Delete on row 0 clears slot 0. The remaining row moves up to row 0 and stays current, so the
  // second Delete clears slot 2.
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(a.davaruMain->Bookmark(0).Position, -1);
  EXPECT_EQ(a.davaruMain->Bookmark(2).Position, 36);
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(view->currentIndex().row(), 0);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_TRUE(Set(*a.davaruMain).isEmpty());

  // No window: an empty list.
  b.davaruMain->ToggleBookmark(5, 1, false);
  Close(b);
  Close(a);
  // Refreshed after both windows closed, the list has no rows.
  Main->UpdateBookmarkCommands();
  EXPECT_EQ(m.rowCount(), 0);
}

TEST_F(Bookmarks, TheListIsShownAgainAfterARestart) {
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  // The dock is shown, and closing writes its visibility to the Lesezeichenliste section.
  Main->miWindowBookmarks->trigger();
  Main->close();
  EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("Lesezeichenliste"), QStringLiteral("Sichtbar"), "?"), "1");
  // A new main window built from the same settings shows the dock again and checks its menu entry.
  Main = std::make_unique<TfrmMain>(ini);
  Main->show();
  EXPECT_FALSE(Main->frmBookmarks->isHidden());
  EXPECT_TRUE(Main->miWindowBookmarks->isChecked());
}

// ---------------------------------------------------------------- the menus

TEST_F(Bookmarks, TheMenusCheckTheSetBookmarksAndShowTheirKeys) {
  TVXHexEditorEx& ed = *Open(NewFile("m.bin", 100)).davaruMain;
  ed.ToggleBookmark(2, 5, false);
  ed.ToggleBookmark(9, 6, true);
  for (QMenu* menu : {Main->miSetBookmark, Main->miGotoBookmark}) {
    // aboutToShow is emitted by hand because the check marks are set as the menu is about to show.
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(items[i]->text(), QString::number(i + 1));  // the captions stay as they were
      // Only slots 2 and 9 are set, so only those two items are checked in both menus.
      EXPECT_EQ(items[i]->isChecked(), i == 2 || i == 9) << i;
    }
    const bool set = menu == Main->miSetBookmark;
    // The menus count from 1, the keys from 0.
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(set ? "Ctrl+Shift+0" : "Ctrl+0"));
    EXPECT_EQ(items[3]->shortcut(), QKeySequence(set ? "Ctrl+Shift+3" : "Ctrl+3"));
    EXPECT_EQ(items[9]->shortcut(), QKeySequence(set ? "Ctrl+Shift+9" : "Ctrl+9"));
  }
  // The keys still reach the editor, once: it sets the bookmark in the caret's field.
  QApplication::setActiveWindow(Main.get());
  ed.setFocus();
  ed.Seek(40, 0);
  // Ctrl+Shift+3 sets bookmark 3 at the caret, 40, in the hex field.
  QTest::keyClick(&ed, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ed.Bookmark(3).Position, 40);
  EXPECT_FALSE(ed.Bookmark(3).InCharField);
  ed.Seek(0, 0);
  // Ctrl+3 from position 0 jumps back to bookmark 3.
  QTest::keyClick(&ed, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(ed.CaretPosition(), 40);

  // "&Setzen" → "3" and a removal move the mark with the bookmark.
  ed.ToggleBookmark(2, 5, false);
  emit Main->miSetBookmark->aboutToShow();
  EXPECT_FALSE(Main->miSetBookmark->actions()[2]->isChecked());
  // Triggering the third item sets slot 2 at the caret, 40.
  Main->miSetBookmark->actions()[2]->trigger();
  emit Main->miSetBookmark->aboutToShow();
  EXPECT_TRUE(Main->miSetBookmark->actions()[2]->isChecked());
  EXPECT_EQ(ed.Bookmark(2).Position, 40);

  // Without a window no entry is checked.
  Close(*Main->ActiveEditorWindow());
  emit Main->miGotoBookmark->aboutToShow();
  for (QAction* a : Main->miGotoBookmark->actions()) EXPECT_FALSE(a->isChecked());
}
