// Bookmarks that stay with their files between runs, the bookmark list dock, and the check
// marks and keys of the "&Lesezeichen" menus.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "app/untBookmarkDock.h"
#include "app/untBookmarkStore.h"
#include "app/untFileWatch.h"
#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {

const QString kRestored = QStringLiteral("Lesezeichen aus der letzten Sitzung wiederhergestellt");
const QString kStoreDamaged = QStringLiteral(
    "Die Lesezeichendatei %s ist beschädigt oder nicht lesbar. Lesezeichen, die sich daraus nicht lesen "
    "lassen, werden übergangen.");
const QString kStoreNotWritten = QStringLiteral("Die Lesezeichen konnten nicht gespeichert werden: %s");
const QString kStoreNotCleared = QStringLiteral("Die Lesezeichendatei %s konnte nicht gelöscht werden.");
constexpr int kRestoredMessageMs = 5000;
const QString kBookmarkListSection = QStringLiteral("Lesezeichenliste");

// The key that sets (Ctrl+Shift) or jumps to (Ctrl) a bookmark: its digit is its index, so the
// menus' "1" is the digit 0 and their "10" the digit 9.
QKeySequence BookmarkKey(int Index, bool Set) {
  const auto digit = Qt::Key(Qt::Key_0 + Index);
  return QKeySequence(Set ? QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, digit)
                          : QKeyCombination(Qt::ControlModifier, digit));
}

QString DocumentPath(const TVXHexEditorEx& Editor) { return QFileInfo(Editor.FileName()).absoluteFilePath(); }

}  // namespace

void TfrmMain::CreateBookmarkCommands() {
  for (QMenu* menu : {miSetBookmark, miGotoBookmark}) {
    const bool set = menu == miSetBookmark;
    for (QAction* a : menu->actions()) {
      a->setCheckable(true);
      // The keys belong to the editor, which sets a bookmark in the field the caret is in:
      // the menu only shows them.
      a->setShortcut(BookmarkKey((a->data().toInt() - 1) % 10, set));
      a->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateBookmarkMenus(); });
  }

  frmBookmarks = new TfrmBookmarks(this);
  addDockWidget(Qt::RightDockWidgetArea, frmBookmarks);
  frmBookmarks->hide();
  miWindowBookmarks = frmBookmarks->toggleViewAction();
  miWindowBookmarks->setText(QStringLiteral("&Lesezeichenliste"));
  miWindowBookmarks->setObjectName(QStringLiteral("miWindowBookmarks"));
  miBookmarks->addSeparator();
  miBookmarks->addAction(miWindowBookmarks);
  // Beside the inspector's switch, before the list of open windows.
  miWindow->addAction(miWindowBookmarks);
  // Also emitted while the main window is being destroyed, so the handler must not touch it.
  connect(MDIClient(), &QMdiArea::subWindowActivated, frmBookmarks, [list = frmBookmarks](QMdiSubWindow* w) {
    auto* frm = qobject_cast<TfrmDavAru*>(w);
    list->SetEditor(frm && !frm->IsClosed() ? frm->davaruMain : nullptr);
  });
}

void TfrmMain::UpdateBookmarkMenus() {
  const TVXHexEditorEx* c = ActiveEditor();
  for (QMenu* menu : {miSetBookmark, miGotoBookmark})
    for (QAction* a : menu->actions()) {
      const int index = (a->data().toInt() - 1) % 10;
      a->setChecked(c && c->Bookmark(index).Position >= 0);
    }
}

void TfrmMain::UpdateBookmarkCommands() {
  frmBookmarks->SetEditor(ActiveEditor());
  frmBookmarks->UpdateFormat();
}

void TfrmMain::LoadBookmarkListState() {
  LoadDockState(frmBookmarks, ReadDockSettings(IniFileName, kBookmarkListSection));
}

void TfrmMain::SaveBookmarkListState(TIniFile& Ini) {
  // Sizes of a dock never shown keep what the file had.
  TInspectorOptions o = ReadDockSettings(IniFileName, kBookmarkListSection);
  SaveDockState(frmBookmarks, o);
  WriteDockSettings(Ini, kBookmarkListSection, o);
}

// ---------------------------------------------------------------- the store

QString TfrmMain::BookmarkStoreFile() const { return TBookmarkStore::FileNameFor(IniFileName); }

void TfrmMain::ReportBookmarkStore(const QString& Text) {
  if (FBookmarkStoreReported) return;
  FBookmarkStoreReported = true;
  Prompts().ShowMessageBox(Text, QApplication::applicationDisplayName(), mtWarning);
}

// Nothing here may keep a document from opening: every failure is reported (once) and passed over.
void TfrmMain::RestoreBookmarks(TfrmDavAru& Frm) {
  TVXHexEditorEx& ed = *Frm.davaruMain;
  if (!DavAruOptions.SaveBookmarksWithFile || !ed.HasFileName()) return;
  try {
    const QString path = DocumentPath(ed);
    TBookmarkStore store(BookmarkStoreFile());
    if (!QFileInfo::exists(store.FileName())) return;  // no store yet: nothing to lock or read
    if (!store.Load()) ReportBookmarkStore(Format(kStoreDamaged, {store.FileName()}));
    const TBookmarkRecord* record = store.Find(path);
    if (!record) return;
    const TFileStamp now = TFileStamp::Of(path);
    // A file that changed while it was read is not the one the document holds.
    if (!now.Exists || now.Size != ed.DataSize()) return;
    const QList<TStoredBookmark> marks = RestorableBookmarks(*record, now.Size, now.ModifiedNs);
    if (marks.isEmpty()) return;
    for (const TStoredBookmark& b : marks) {
      const TVXHBookmarkEntry& current = ed.Bookmark(b.Index);
      // Setting an entry to what it holds would clear it.
      if (current.Position != b.Position || current.InCharField != b.InCharField)
        ed.SetBookmarkEntry(b.Index, {b.Position, b.InCharField});
    }
    // Once the window is shown: a status bar whose panels are not yet visible would show
    // them over the message.
    QTimer::singleShot(0, stbrMain, [bar = stbrMain] { bar->showMessage(kRestored, kRestoredMessageMs); });
  } catch (const Exception& e) {
    ReportBookmarkStore(e.Message());
  } catch (const std::exception& e) {
    ReportBookmarkStore(QString::fromLocal8Bit(e.what()));
  }
}

// Nothing here may keep a document from being saved or closed.
void TfrmMain::StoreBookmarks(TfrmDavAru& Frm) {
  TVXHexEditorEx& ed = *Frm.davaruMain;
  if (!DavAruOptions.SaveBookmarksWithFile || !ed.HasFileName()) return;
  // Bookmarks of changes that were not saved, or of a file another program has changed
  // since, would point at the wrong bytes next time: the last stored ones stay.
  if (ed.Modified() || Frm.FileWatch().ChangedSinceWatched()) return;
  try {
    const QString path = DocumentPath(ed);
    if (!TBookmarkStore::Storable(path)) return;
    const TFileStamp now = TFileStamp::Of(path);
    if (!now.Exists || now.Size != ed.DataSize()) return;
    TBookmarkRecord record;
    record.Path = path;
    record.Size = now.Size;
    record.ModifiedNs = now.ModifiedNs;
    for (int i = 0; i < 10; ++i) {
      const TVXHBookmarkEntry& b = ed.Bookmark(i);
      if (b.Position >= 0 && b.Position <= ed.DataSize()) record.Bookmarks << TStoredBookmark{i, b.Position, b.InCharField};
    }
    TBookmarkStore store(BookmarkStoreFile());
    // Nothing to store and nothing stored: no file is made for it.
    if (record.Bookmarks.isEmpty() && !FileExists(store.FileName())) return;
    if (!store.Load()) ReportBookmarkStore(Format(kStoreDamaged, {store.FileName()}));
    if (store.Put(record)) store.Save();
  } catch (const Exception& e) {
    ReportBookmarkStore(Format(kStoreNotWritten, {e.Message()}));
  } catch (const std::exception& e) {
    ReportBookmarkStore(Format(kStoreNotWritten, {QString::fromLocal8Bit(e.what())}));
  }
}

void TfrmMain::ClearBookmarkStore() {
  const QString file = BookmarkStoreFile();
  if (FileExists(file) && !DeleteFile(file)) ReportBookmarkStore(Format(kStoreNotCleared, {file}));
}
