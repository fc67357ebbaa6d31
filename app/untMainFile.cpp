// The File commands of the main window: new, open, save, save as, close, close all.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "app/untProgress.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

void TfrmMain::ConnectFileCommands() {
  svdlgMain.Filter = QStringLiteral("Alle Dateien (*.*)|*.*");
  svdlgMain.OverwritePrompt = true;
  opndlgMain.MustExist = true;
  auto bind = [this](QAction* action, void (TfrmMain::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(acFileNew, &TfrmMain::acFileNewExecute);
  bind(acFileOpen, &TfrmMain::acFileOpenExecute);
  bind(acFileSave, &TfrmMain::acFileSaveExecute);
  bind(acFileSaveAs, &TfrmMain::acFileSaveAsExecute);
  bind(acClose, &TfrmMain::acCloseExecute);
  bind(acCloseAll, &TfrmMain::acCloseAllExecute);
}

void TfrmMain::AttachContextMenu(TfrmDavAru& frm) {
  TVXHexEditorEx* ed = frm.davaruMain;
  ed->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ed, &QWidget::customContextMenuRequested, this,
          [this, ed](const QPoint& pos) { popmnuHedEdt->exec(ed->mapToGlobal(pos)); });
}

void TfrmMain::acFileNewExecute() {
  TfrmDavAru* frm = CreateEditorWindow();
  const QString caption = QStringLiteral("Unbenannt ") + QString::number(WindowCount);
  frm->setWindowTitle(caption);
  AttachContextMenu(*frm);
  // The window is there even when a stored setting is refused half way.
  frm->show();
  TVXHexEditorEx& ed = *frm->davaruMain;
  ed.CreateEmptyFile(caption);
  ApplySettings(ed);
  PlaceNewEditorWindow(*frm);  // again, now that the stored font sets the row's width
  // A new document is always editable and in insert mode, whatever the settings say.
  ed.SetReadOnlyView(false);
  ed.SetInsertMode(true);
  miReadOnly->setChecked(true);
  ed.setFocus();
}

void TfrmMain::acFileOpenExecute() {
  TFileDialogRequest request = opndlgMain;
  request.InitialDir = LastFolder;
  QString path;
  if (!Prompts().OpenFileDialog(request, path)) return;
  OpenFile(path);
}

void TfrmMain::OpenFile(const QString& path) {
  AddToRecentLists(path);
  LastFolder = ExtractFilePath(path);
  TVXHexEditorEx& ed = OpenInNewWindow(path);
  miReadOnly->setChecked(!DavAruOptions.OpenReadOnly);
  ed.setFocus();
}

TVXHexEditorEx& TfrmMain::OpenInNewWindow(const QString& path) {
  TfrmDavAru* frm = CreateEditorWindow();
  frm->setWindowTitle(path);
  AttachContextMenu(*frm);
  frm->show();
  TVXHexEditorEx& ed = *frm->davaruMain;
  ApplySettings(ed);
  frm->LoadDocumentFile(path);
  PlaceNewEditorWindow(*frm);  // again, now that the stored font and the file's offsets set the row's width
  RestoreBookmarks(*frm);
  ed.SetReadOnlyView(DavAruOptions.OpenReadOnly);
  return ed;
}

bool TfrmMain::SaveDocument(bool saveAs) {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm) return false;
  TVXHexEditorEx& ed = *frm->davaruMain;
  if (!saveAs && !ed.Modified() && ed.HasFileName()) return true;  // nothing to write
  bool result = true;
  try {
    TProgressScope progress(ed);
    if (!ed.HasFileName() || ed.ReadOnlyFile() || saveAs) {
      TFileDialogRequest request = svdlgMain;
      request.InitialDir = LastFolder;
      result = false;
      QString name;
      if (Prompts().SaveFileDialog(request, name)) {
        result = frm->SaveWatched(name, [&] {
          AddToRecentLists(name);
          ed.SaveToFile(name, true);
        });
        if (result) frm->setWindowTitle(name);
      }
    } else {
      result = frm->SaveWatched(ed.FileName(), [&] { ed.Save(); });
    }
  } catch (const std::exception& e) {
    // The document stays marked as changed, and the user learns that nothing was saved.
    ed.SetModified(true);
    HandleException(e);
    result = false;
  }
  return result;
}

void TfrmMain::acCloseExecute() {
  if (TfrmDavAru* frm = ActiveEditorWindow()) frm->close();
}

void TfrmMain::acCloseAllExecute() {
  const QList<TfrmDavAru*> windows = EditorWindows();
  // A cancelled prompt keeps its window and the others are still asked.
  for (qsizetype i = windows.size() - 1; i >= 0; --i) windows.at(i)->close();
}

// ---------------------------------------------------------------- files dropped on the window

namespace {
// The local files of a drag from another program, in their order; none for our own data.
QStringList DroppedFiles(const QMimeData* mime) {
  QStringList files;
  if (!mime || qobject_cast<const TDataObjectMime*>(mime) || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile() && FileExists(url.toLocalFile())) files << url.toLocalFile();
  return files;
}
}  // namespace

// Opening copies the files' contents; a source that allows only moving them is refused.
void TfrmMain::dragEnterEvent(QDragEnterEvent* e) {
  if (!(e->possibleActions() & Qt::CopyAction) || DroppedFiles(e->mimeData()).isEmpty()) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void TfrmMain::dropEvent(QDropEvent* e) {
  const QStringList files = DroppedFiles(e->mimeData()).mid(0, kMaxDroppedFiles);
  if (!(e->possibleActions() & Qt::CopyAction) || files.isEmpty()) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  // Opened once the drop has returned: the source program waits for its answer, and a long
  // load or an error box must not hold its drag. As many as the start-up list opens; a file
  // that fails is reported, the others open.
  QTimer::singleShot(0, this, [this, files] {
    for (const QString& path : files) Guarded([&] { OpenFile(path); });
  });
}
