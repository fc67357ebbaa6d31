// The recent-files and recent-folders menus and the options command of the main window.
#include <QAction>
#include <QMenu>

#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "app/untOptions.h"
#include "app/untProgress.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

void TfrmMain::ConnectOptionsCommands() {
  connect(acOptions, &QAction::triggered, this, [this] { Guarded([this] { acOptionsExecute(); }); });
}

QString TfrmMain::FolderWithoutBackslash(const QString& Path) {
  QString folder = Path;
  // The root keeps its separator: "/" is the root itself, as "C:" is for a drive.
#ifdef Q_OS_WIN
  if (folder.endsWith(u'\\') || (folder.endsWith(u'/') && folder.size() > 1)) folder.chop(1);
#else
  if (folder.endsWith(u'/') && folder.size() > 1) folder.chop(1);
#endif
  return folder;
}

void TfrmMain::AddToRecentLists(const QString& Path) {
  const TRecentClickEvent handler = [this](QAction* item) { Guarded([&] { RecentItemClick(item); }); };
  // A name the settings file would give back changed would name another file next time.
  if (SurvivesSettingsFile(Path)) AddRecentItem(miFileLastFiles, Path, handler);
  const QString folder = FolderWithoutBackslash(ExtractFilePath(Path));
  // A bare file name has no folder to offer; an empty entry would also end the stored list.
  if (!folder.isEmpty() && SurvivesSettingsFile(folder)) AddRecentItem(miFileLastFolders, folder, handler);
}

void TfrmMain::RecentItemClick(QAction* Sender) {
  const QString path = RecentItemPath(Sender);
  if (path.isEmpty()) return;
  if (miFileLastFiles->actions().contains(Sender)) {
    if (!FileExists(path)) return;
    // Unlike "Öffnen": the list keeps its order and the edit-mode check mark stays.
    LastFolder = ExtractFilePath(path);
    OpenInNewWindow(path).setFocus();
  } else if (miFileLastFolders->actions().contains(Sender)) {
    if (!DirectoryExists(path)) return;
    LastFolder = path;
    acFileOpenExecute();
  }
}

void TfrmMain::acOptionsExecute() {
  TfrmOptions dlg(miFileLastFiles, miFileLastFolders, this);
  dlg.SettingsToDialog();
  const bool old = DavAruOptions.UseShellExtension;
  const bool keptBookmarks = DavAruOptions.SaveBookmarksWithFile;
  if (RunModal(dlg, RunDialog) != QDialog::Accepted) return;
  if (keptBookmarks && !DavAruOptions.SaveBookmarksWithFile) ClearBookmarkStore();
  // A value an editor refuses ends the command at that window, and the user sees the error.
  for (TfrmDavAru* frm : EditorWindows()) ApplySettings(*frm->davaruMain);
  if (DavAruOptions.UseShellExtension != old) RegisterShellExtension(DavAruOptions.UseShellExtension);
}
