// The checksums command of the edit menu.
#include <QAction>
#include <QMenu>

#include "app/untChecksums.h"
#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "platform/Dialogs.h"

void TfrmMain::ConnectChecksumCommands() {
  miEdit->addSeparator();
  miEditChecksums = new QAction(QStringLiteral("&Prüfsummen ..."), this);
  miEditChecksums->setObjectName(QStringLiteral("miEditChecksums"));
  miEdit->addAction(miEditChecksums);
  connect(miEditChecksums, &QAction::triggered, this, [this] { Guarded([this] { miEditChecksumsClick(); }); });
}

// Counts over the selection, or over the whole document when nothing is selected. With no
// selection the range starts at 0 and is as long as the document, so an empty document gives 0
// bytes. A cancelled count shows no dialog.
void TfrmMain::miEditChecksumsClick() {
  TVXHexEditorEx* c = ActiveEditor();
  if (!c) return;
  const bool selection = c->HasSelection();
  const int start = selection ? c->SelLow() : 0;
  const int count = selection ? c->SelectionCount() : c->DataSize();
  TChecksumCalc calc;
  if (!ComputeEditorChecksums(*c, start, count, calc)) return;  // cancelled
  TfrmChecksums dlg(this);
  dlg.SetResults(ChecksumRangeText(selection, start, count), calc);
  RunModal(dlg, RunDialog);
}
