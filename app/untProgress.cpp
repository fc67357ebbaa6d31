/*
 * Shows a progress dialog while the editor loads or saves a large file. AttachProgress installs a
 * callback on the editor, and each call to it reports a percentage. The callback creates the
 * dialog only on the first report below 100 % for a file or data size at or above the threshold.
 * It then keeps the dialog between calls in shared state. The dialog is closed on cancel or at 100
 * %, and TProgressScope closes any such dialog still open.
 */
#include "app/untProgress.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

#include "hexeditor/VXHexEditor.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

// TProgressScope finds the editor's dialogs by this name, so ShowProgressDialog must be given it
// with the editor as parent.
const QString kDialogName = QStringLiteral("LoadSaveProgress");

struct TProgressState {
  // QPointer turns null when WA_DeleteOnClose deletes the dialog, so a stale pointer is never
  // used.
  QPointer<QProgressDialog> Dialog;
};

QString caption(TVXHProgressKind kind, const QString& name) {
  return Format(kind == pkLoad ? QStringLiteral("Lade %s ...") : QStringLiteral("Speichere %s ..."),
                {ExtractFileName(name)});
}

}  // namespace

QProgressDialog* ShowProgressDialog(const QString& text, const QString& objectName, QWidget* parent) {
  auto* dlg = new QProgressDialog(text, QStringLiteral("Abbrechen"), 0, 100, parent);
  dlg->setObjectName(objectName);
  dlg->setWindowTitle(ApplicationTitle());
  dlg->setWindowModality(Qt::ApplicationModal);
  dlg->setMinimumDuration(0);
  dlg->setAutoClose(false);
  dlg->setAutoReset(false);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
  return dlg;
}

void AttachProgress(TCustomVXHexEditor& editor, int64_t threshold) {
  // Shared so every copy of the callback sees the same dialog.
  auto state = std::make_shared<TProgressState>();
  TCustomVXHexEditor* ed = &editor;
  editor.OnLoadSaveProgress = [state, ed, threshold](QObject*, TVXHProgressKind kind, const QString& name,
                                                     uint8_t percent, bool& cancel) {
    // A dialog closed from outside, for example by TProgressScope, is hidden but still referenced;
    // clearing it lets the next operation create a fresh one.
    if (state->Dialog && !state->Dialog->isVisible()) state->Dialog.clear();  // closed after a failure
    if (!state->Dialog) {
      if (percent >= 100) return;  // one chunk: nothing to wait for
      const int64_t size = kind == pkLoad ? QFileInfo(name).size() : ed->DataSize();
      // With the default of 4 MiB, a 3 MiB file returns here and never shows a dialog.
      if (size < threshold) return;
      state->Dialog = ShowProgressDialog(caption(kind, name), kDialogName, ed);
    }
    QProgressDialog* dlg = state->Dialog;
    dlg->setValue(percent);
    // The dialog has to see its button while the copy runs.
    QCoreApplication::processEvents();
    // processEvents may have closed and deleted the dialog, so the pointer is checked again.
    if (state->Dialog && state->Dialog->wasCanceled()) cancel = true;
    if (cancel || percent >= 100) {
      if (state->Dialog) state->Dialog->close();
      state->Dialog.clear();
    }
  };
}

TProgressScope::~TProgressScope() {
  for (QProgressDialog* dlg : FEditor.findChildren<QProgressDialog*>(kDialogName, Qt::FindDirectChildrenOnly))
    dlg->close();
}
