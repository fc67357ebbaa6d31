// The main window's help menu (help, code tables, about box) and the command that opens
// the desktop's file manager.
#include <QAction>
#include <QDir>
#include <QPointer>
#include <QUrl>

#include "app/untAbout.h"
#include "app/untCodes.h"
#include "app/untMain.h"
#include "controls/HTMLLabel.h"
#include "controls/ZQHtmlHelp.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
const QString kHelpFile = QStringLiteral("ZQHEXeditor.qhc");
const QString kHelpMissing = QStringLiteral("Hilfedatei nicht gefunden.");
const QString kHelpCaption = QStringLiteral("ZQ HEXEditor - Hilfe");
const QString kNoFileManager = QStringLiteral(
    "Der Ordner %s kann nicht angezeigt werden: Es ist kein Dateimanager installiert, der Ordner öffnet.");
}  // namespace

void TfrmMain::ConnectHelpCommands() {
  ZQHtmlHelp1 = new TZQHtmlHelp(this);
  ZQHtmlHelp1->setObjectName(QStringLiteral("ZQHtmlHelp1"));
  ZQHtmlHelp1->SetShutDownHelpOnClose(false);
  ZQHtmlHelp1->SetAutoIntegration(false);
  ZQHtmlHelp1->SetAutoHelpOnF1(false);
  ZQHtmlHelp1->Loaded();

  auto bind = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { handler(); }); });
  };
  bind(miHelpContent, [this] { miHelpContentClick(); });
  bind(miHelpAsciiCodes, [this] { CodesanzeigenClick(miHelpAsciiCodes); });
  bind(miHelpAnsiCodes, [this] { CodesanzeigenClick(miHelpAnsiCodes); });
  bind(miHelpInfo, [this] { miHelpInfoClick(); });
  bind(miOptionsWinExplorer, [this] { miOptionsWinExplorerClick(); });
}

void TfrmMain::CodesanzeigenClick(QAction* Sender) {
  TfrmCodes frmCodes(this);
  frmCodes.ShowCodes(Sender ? Sender->data().toInt() : ckAscii, RunDialog);
}

void TfrmMain::miHelpContentClick() {
  const QString path = ProgramFilePath(kHelpFile);
  if (!FileExists(path)) {
    Prompts().ShowMessageBox(kHelpMissing, kHelpCaption, mtInformation);
    return;
  }
  ZQHtmlHelp1->SetHelpFileName(path);
  // The help viewer reports what it cannot show itself; nothing of it ends up here.
  try {
    ZQHtmlHelp1->ShowIndex();
  } catch (...) {
  }
}

void TfrmMain::miHelpInfoClick() { ShowAboutBox(RunDialog, this); }

void TfrmMain::miOptionsWinExplorerClick() {
  // The root of the file system stands for the Windows drive C:\. Without a file manager the
  // desktop would only note that on the terminal, where nobody reads it.
  const QString folder = QDir::rootPath();
  QPointer<TfrmMain> self(this);
  ShellOpenFolder(folder, [self, folder] {
    if (self) Prompts().ShowMessageBox(Format(kNoFileManager, {QDir::toNativeSeparators(folder)}), ApplicationTitle(), mtWarning);
  });
}
