// The structure dock with its switch in "&Fenster" and "Struktur anwenden ..." in "&Bearbeiten".
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/untFindDialog.h"
#include "app/untHexFrm.h"
#include "app/untIniFile.h"
#include "app/untMain.h"
#include "app/untStructureDock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"

namespace {
// The settings-file section that holds the structure dock's state.
const QString kStructureSection = QStringLiteral("Struktur");
}

void TfrmMain::CreateStructureCommands() {
  miEditStructure = new QAction(QStringLiteral("Str&uktur anwenden ..."), this);
  miEditStructure->setObjectName(QStringLiteral("miEditStructure"));
  miEdit->addAction(miEditStructure);
  connect(miEditStructure, &QAction::triggered, this, [this] { Guarded([this] { miEditStructureClick(); }); });

  frmStructure = new TfrmStructure(this);
  addDockWidget(Qt::RightDockWidgetArea, frmStructure);
  frmStructure->hide();
  // The dock's own toggle action, so the menu entry shows and hides the dock and its check mark
  // follows the dock.
  miWindowStructure = frmStructure->toggleViewAction();
  miWindowStructure->setText(QStringLiteral("&Struktur"));
  miWindowStructure->setObjectName(QStringLiteral("miWindowStructure"));
  // Beside the inspector's switch, before the list of open windows.
  miWindow->insertAction(miWindowInspector, miWindowStructure);
  // Moving the inspector's switch in front of the structure's switch gives the order inspector,
  // structure at the inspector's former place.
  miWindow->removeAction(miWindowInspector);
  miWindow->insertAction(miWindowStructure, miWindowInspector);
  // A window that is closing, or one that is not an editor, leaves the dock without an editor.
  connect(MDIClient(), &QMdiArea::subWindowActivated, frmStructure, [dock = frmStructure](QMdiSubWindow* w) {
    auto* frm = qobject_cast<TfrmDavAru*>(w);
    dock->SetEditor(frm && !frm->IsClosed() ? frm->davaruMain : nullptr);
  });
}

void TfrmMain::miEditStructureClick() {
  TVXHexEditorEx* c = ActiveEditor();
  if (!c) return;
  // The dock is aimed at the active editor before the dialog, so the file chosen applies to that
  // editor.
  frmStructure->SetEditor(c);
  TfrmChooseStructure dlg(this);
  if (RunModal(dlg, RunDialog) != QDialog::Accepted) return;
  const QString path = dlg.ChosenFile();
  if (path.isEmpty()) return;
  // A broken definition raises its message (with the line) before anything changes.
  frmStructure->ApplyFile(path);
  frmStructure->show();
  frmStructure->raise();
}

void TfrmMain::UpdateStructureCommands() {
  TVXHexEditorEx* c = ActiveEditor();
  // The command needs an editor; the dock follows the active one, or none.
  miEditStructure->setEnabled(c != nullptr);
  frmStructure->SetEditor(c);
  frmStructure->UpdateEditor();
}

void TfrmMain::LoadStructureState() { LoadDockState(frmStructure, ReadDockSettings(IniFileName, kStructureSection)); }

void TfrmMain::SaveStructureState(TIniFile& Ini) {
  // Sizes of a dock never shown keep what the file had.
  TInspectorOptions o = ReadDockSettings(IniFileName, kStructureSection);
  // What the dock has now overwrites the values read from the file; the rest stay as they were.
  SaveDockState(frmStructure, o);
  WriteDockSettings(Ini, kStructureSection, o);
}
