// The editor window: one document in one extended hex editor control.
#pragma once

#include <QMdiSubWindow>
#include <functional>

#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

class TfrmMain;
class TFileWatch;

class TfrmDavAru : public QMdiSubWindow {
  Q_OBJECT
public:
  // The main window is told when the user cancels closing; it may be null.
  explicit TfrmDavAru(TfrmMain* owner, QWidget* parent = nullptr);

  TVXHexEditorEx* davaruMain;
  TFileDialogRequest svdlgHexFrm;

  // Asks about unsaved changes; caNone keeps the window open.
  void FormClose(QObject* Sender, TCloseAction& Action);
  // Saves the document (with saveAs always through the save dialog); true when it was saved.
  // A failed save is reported and leaves the document marked as changed.
  bool SaveFile(TVXHexEditorEx& Editor, bool SaveAs);

  static void ConfigureEditor(TVXHexEditorEx& Editor);

  // The window size that shows one full row of the editor (offsets as wide as a 64 KiB
  // document needs, hex digits, characters and the scroll bar) and Rows data rows below the
  // ruler, frame and title bar included.
  QSize SizeForRows(int Rows) const;

  // True once the window has agreed to close; it is on its way to destruction then.
  bool IsClosed() const { return FClosed; }
  // Closes without asking and destroys the window later (used when loading failed).
  void Release();

  // ---- the document's file on disk
  // Watches the document's file from now on, or nothing when it has none; what is on disk
  // now is what the document was loaded from or saved to. Called after every load and save.
  void WatchDocumentFile();
  // Loads Path into the document (with progress) and watches it. What the file was before it
  // was read is the known state, so a change made while it was read is asked about.
  void LoadDocumentFile(const QString& Path);
  TFileWatch& FileWatch() { return *FFileWatch; }
  // One of the program's own saves of the document into Target. When Target is the watched
  // file and another program changed it since the document was loaded or saved, asks first
  // ("&Nein": false, nothing written). What the save does to the file is not reported, and
  // the saved file is watched afterwards. Errors of Save propagate.
  bool SaveWatched(const QString& Target, const std::function<void()>& Save);
  // Another program changed, replaced or deleted the file: asks or tells the user.
  void FileChangedOnDisk();
  // Loads the document's file again; the caret stays where it was if that byte still exists.
  void ReloadFile();
  // Tells, next to the caret, that F2 switches editing on.
  void ShowReadOnlyHint();

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  TfrmMain* FOwner;
  bool FClosed = false;
  bool FPlaced = false;
  TFileWatch* FFileWatch;
};
