// The main window's print commands: the print dialog for the active document and the
// printer set-up.
#include <QAction>

#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "app/untPrint.h"
#include "platform/Dialogs.h"
#include "platform/Printers.h"

void TfrmMain::ConnectPrintCommands() {
  connect(acPrint, &QAction::triggered, this, [this] { Guarded([this] { acPrintExecute(); }); });
  connect(miFilePrintSetup, &QAction::triggered, this, [this] { Guarded([this] { miFilePrintSetupClick(); }); });
}

void TfrmMain::acPrintExecute() {
  if (TfrmDavAru* frm = ActiveEditorWindow()) ShowPrintDialog(*frm->davaruMain, RunDialog, this);
}

// The printer and paper chosen here are those of the next print.
void TfrmMain::miFilePrintSetupClick() { ExecutePrinterSetup(Printer()); }
