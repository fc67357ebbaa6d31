// Bytes to and from the text forms of other programs: "Kopieren als" and "Einfügen als" in
// the edit and context menus, "Auswahl speichern unter ..." and "Datei einfügen ...".
#include <QAction>
#include <QMenu>

#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "app/untProgress.h"
#include "platform/Dialogs.h"

namespace {

// The types of the save dialog: the bytes as they are, then the eight text forms in the
// order of "Kopieren als", then all files (the bytes again).
const QString kSelectionFilter = QStringLiteral(
    "Binärdaten (*.bin)|*.bin|"
    "Hex-Text mit Leerzeichen (*.txt)|*.txt|"
    "Hex-Text ohne Trennzeichen (*.txt)|*.txt|"
    "C-Array (*.c;*.h)|*.c;*.h|"
    "Python-Bytes (*.py)|*.py|"
    "Java-Array (*.java)|*.java|"
    "JSON-Array (*.json)|*.json|"
    "Base64 (*.b64)|*.b64|"
    "Hex-Dump (*.txt)|*.txt|"
    "Alle Dateien (*.*)|*.*");

// Filter indices count from 1, in the order of kSelectionFilter. Index 1 is the raw bytes, indices
// 2 to 9 are the text forms 0 to 7, so 4 gives form 2, the C array. The last entry and any index
// outside that range return nullopt, which saves the bytes as they are.
std::optional<TVXHTextForm> FormOfFilter(int index) {
  if (index >= 2 && index < 2 + kTextFormCount) return static_cast<TVXHTextForm>(index - 2);
  return std::nullopt;
}

}  // namespace

void TfrmMain::ConnectTransferCommands() {
  // Each action is owned by the main window and added to the menu only when one is given.
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (menu) menu->addAction(a);
    return a;
  };

  miEditCopyAs = new QMenu(QStringLiteral("K&opieren als"), this);
  miEditCopyAs->setObjectName(QStringLiteral("miEditCopyAs"));
  // The submenu's action gets the same name as the menu, so both can be found by it.
  miEditCopyAs->menuAction()->setObjectName(miEditCopyAs->objectName());
  // The forms' names with an access key each, unique within the submenu in any order.
  static const QString kCopyAsCaptions[kTextFormCount] = {
      QStringLiteral("Hex-Text mit &Leerzeichen"), QStringLiteral("Hex-Text &ohne Trennzeichen"),
      QStringLiteral("&C-Array"), QStringLiteral("&Python-Bytes"), QStringLiteral("&Java-Array"),
      QStringLiteral("J&SON-Array"), QStringLiteral("&Base64"), QStringLiteral("Hex-&Dump")};
  // The data of each entry is its form's number, which miCopyAsClick reads back. The loop order
  // matches the form values, as FormOfFilter also assumes.
  for (int f = 0; f < kTextFormCount; ++f) {
    QAction* a = item(miEditCopyAs, "", kCopyAsCaptions[f]);
    a->setObjectName(QStringLiteral("miCopyAs%1").arg(f));
    a->setData(f);
    connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { miCopyAsClick(a); }); });
    CopyAsItems << a;
  }
  miEditPasteAs = new QMenu(QStringLiteral("Ein&fügen als"), this);
  miEditPasteAs->setObjectName(QStringLiteral("miEditPasteAs"));
  miEditPasteAs->menuAction()->setObjectName(miEditPasteAs->objectName());
  // Only these two forms can be pasted; the data is the form's value, as in "Kopieren als".
  for (TVXHTextForm f : {tfHexPlain, tfBase64}) {
    QAction* a = item(miEditPasteAs, "", f == tfBase64 ? QStringLiteral("&Base64") : QStringLiteral("&Hex-Text"));
    a->setObjectName(f == tfBase64 ? QStringLiteral("miPasteAsBase64") : QStringLiteral("miPasteAsHexText"));
    a->setData(int(f));
    connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { miPasteAsClick(a); }); });
    PasteAsItems << a;
  }
  // Created without a menu, and placed in the edit menu below.
  miEditInsertFile = item(nullptr, "miEditInsertFile", QStringLiteral("&Datei einfügen ..."));
  connect(miEditInsertFile, &QAction::triggered, this, [this] { Guarded([this] { miEditInsertFileClick(); }); });

  // Beside the plain clipboard commands, in the edit menu and in the context menu.
  miEdit->insertMenu(acSelectAll, miEditCopyAs);
  miEdit->insertMenu(acSelectAll, miEditPasteAs);
  miEdit->insertAction(acSelectAll, miEditInsertFile);
  // The same submenu objects sit in both menus, so a reordering in "Kopieren als" shows in both.
  popmnuHedEdt->insertMenu(acSelectAll, miEditCopyAs);
  popmnuHedEdt->insertMenu(acSelectAll, miEditPasteAs);

  miFileSaveSelection = item(nullptr, "miFileSaveSelection", QStringLiteral("&Auswahl speichern unter ..."));
  const QList<QAction*> fileItems = miFile->actions();
  // If "Speichern unter" is missing, indexOf gives -1, so the item goes first. If it is the last
  // entry, nullptr appends the item at the end.
  const qsizetype afterSaveAs = fileItems.indexOf(acFileSaveAs) + 1;
  miFile->insertAction(afterSaveAs < fileItems.size() ? fileItems.at(afterSaveAs) : nullptr, miFileSaveSelection);
  connect(miFileSaveSelection, &QAction::triggered, this,
          [this] { Guarded([this] { miFileSaveSelectionClick(); }); });
  svdlgSelection.Title = QStringLiteral("Auswahl speichern unter");
  svdlgSelection.Filter = kSelectionFilter;
  svdlgSelection.OverwritePrompt = true;

  // Sets the enabled states right away instead of waiting for the first update.
  UpdateTransferCommands();
}

// Part of the idle pass: reads state only.
void TfrmMain::UpdateTransferCommands() {
  TVXHexEditorEx* c = ActiveEditor();
  int start = 0, count = 0;
  // Only the result of TextFormRange is used; start and count are thrown away.
  miEditCopyAs->menuAction()->setEnabled(c && c->TextFormRange(start, count));
  miEditPasteAs->menuAction()->setEnabled(c && c->CanPasteAsText());
  miEditInsertFile->setEnabled(c && c->CanInsertFile());
  miFileSaveSelection->setEnabled(c != nullptr);
}

void TfrmMain::miCopyAsClick(QAction* Sender) {
  TVXHexEditorEx* c = ActiveEditor();
  if (!c) return;
  const auto form = static_cast<TVXHTextForm>(Sender->data().toInt());
  if (!c->CopyAsTextToClipboard(form)) return;
  // The choice is offered first for the rest of the run.
  const QList<QAction*> items = miEditCopyAs->actions();
  // With the entry already first, or the menu empty, nothing moves. Otherwise it is taken out and
  // put in front of whatever is now first.
  if (!items.isEmpty() && items.first() != Sender) {
    miEditCopyAs->removeAction(Sender);
    miEditCopyAs->insertAction(miEditCopyAs->actions().value(0), Sender);
  }
}

void TfrmMain::miPasteAsClick(QAction* Sender) {
  if (TVXHexEditorEx* c = ActiveEditor()) c->PasteAsTextFromClipboard(static_cast<TVXHTextForm>(Sender->data().toInt()));
}

void TfrmMain::miFileSaveSelectionClick() {
  TfrmDavAru* frm = ActiveEditorWindow();
  if (!frm) return;
  // A copy, so the folder set here does not stick to the stored request.
  TFileDialogRequest request = svdlgSelection;
  request.InitialDir = LastFolder;
  QString name;
  // The last chosen type is offered again and stored only when the dialog is accepted.
  int type = SelectionFilterIndex;
  if (!Prompts().SaveFileDialogTyped(request, name, type)) return;
  SelectionFilterIndex = type;
  TVXHexEditorEx& ed = *frm->davaruMain;
  // The progress scope lasts for the whole save.
  TProgressScope progress(ed);
  ed.SaveSelectionToFile(name, FormOfFilter(type));
}

void TfrmMain::miEditInsertFileClick() {
  TVXHexEditorEx* c = ActiveEditor();
  // CanInsertFile is checked again at the click, not only through the enabled state.
  if (!c || !c->CanInsertFile()) return;
  // Only the copy gets this title; the open dialog's stored request stays as it is.
  TFileDialogRequest request = opndlgMain;
  request.Title = QStringLiteral("Datei einfügen");
  request.InitialDir = LastFolder;
  QString path;
  if (!Prompts().OpenFileDialog(request, path)) return;
  TProgressScope progress(*c);
  c->InsertFile(path);
}
