// Comparing two documents: "Vergleichen ...", stepping through the differences, ending the
// comparison, and the dock "Unterschiede" with its switch in "&Fenster".
#include <QAction>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>

#include "app/untCompareDock.h"
#include "app/untCompareSession.h"
#include "app/untCompareWith.h"
#include "app/untHexFrm.h"
#include "app/untMain.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"

namespace {
const QString kCompareCaption = QStringLiteral("Vergleichen");
const QString kNoMoreDifferences = QStringLiteral("Keine weiteren Unterschiede.");

// Walks up the parent chain to the first enclosing editor window, or gives nullptr for a widget
// that sits in none. It is used to find the window that was made around an editor.
TfrmDavAru* WindowOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* frm = qobject_cast<TfrmDavAru*>(w)) return frm;
  return nullptr;
}
}  // namespace

void TfrmMain::ConnectCompareCommands() {
  // Each action is owned by the main window, and its hint serves both as status tip and tool tip.
  // An empty key sequence, as given for realigning and ending, leaves the action without a
  // shortcut.
  auto make = [this](QAction*& member, const char* name, const QString& caption, const QString& hint,
                     const QKeySequence& shortcut) {
    member = new QAction(caption, this);
    member->setObjectName(QString::fromLatin1(name));
    member->setStatusTip(hint);
    member->setToolTip(hint);
    if (!shortcut.isEmpty()) member->setShortcut(shortcut);
  };
  make(acCompare, "acCompare", QStringLiteral("Ver&gleichen ..."), QStringLiteral("Zwei Dokumente vergleichen"),
       QKeySequence(Qt::CTRL | Qt::Key_K));
  make(acNextDifference, "acNextDifference", QStringLiteral("&Nächster Unterschied"),
       QStringLiteral("Nächster Unterschied"), QKeySequence(Qt::Key_F8));
  make(acPreviousDifference, "acPreviousDifference", QStringLiteral("Vo&rheriger Unterschied"),
       QStringLiteral("Vorheriger Unterschied"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
  make(acRealign, "acRealign", QStringLiteral("Nach &Einfügung neu ausrichten"),
       QStringLiteral("Den nächsten Unterschied als eingefügte oder gelöschte Bytes erklären"), {});
  // Its check state is read each time the next difference is sought; stepping backwards does not
  // use it.
  acRealign->setCheckable(true);
  make(acCompareEnd, "acCompareEnd", QStringLiteral("Verglei&ch beenden"), QStringLiteral("Vergleich beenden"), {});
  connect(acCompare, &QAction::triggered, this, [this] { Guarded([this] { acCompareExecute(); }); });
  connect(acNextDifference, &QAction::triggered, this, [this] { Guarded([this] { acNextDifferenceExecute(); }); });
  connect(acPreviousDifference, &QAction::triggered, this,
          [this] { Guarded([this] { acPreviousDifferenceExecute(); }); });
  connect(acCompareEnd, &QAction::triggered, this, [this] { Guarded([this] { acCompareEndExecute(); }); });
  // It needs an editor window, as "&Weitersuchen" does.
  acCompare->setEnabled(acSearchAgain->isEnabled());
  // The state is copied once before the connection because the signal reports only later changes.
  connect(acSearchAgain, &QAction::enabledChanged, acCompare, &QAction::setEnabled);

  CompareSession = new TCompareSession(this);
  frmCompareResults = new TfrmCompareResults(CompareSession, this);
  frmCompareResults->AddCommands({acPreviousDifference, acNextDifference, acRealign, acCompareEnd});
  addDockWidget(Qt::BottomDockWidgetArea, frmCompareResults);
  frmCompareResults->hide();
  miWindowDifferences = frmCompareResults->toggleViewAction();
  miWindowDifferences->setText(QStringLiteral("&Unterschiede"));
  miWindowDifferences->setObjectName(QStringLiteral("miWindowDifferences"));
  // Each change of the session brings the enabled state of the step and end commands in line.
  connect(CompareSession, &TCompareSession::Changed, this, [this] { UpdateCompareCommands(); });

  // Before the list of open windows, which is rebuilt behind the fixed items.
  miWindow->addSeparator();
  for (QAction* a : {acCompare, acNextDifference, acPreviousDifference, acRealign, acCompareEnd, miWindowDifferences})
    miWindow->addAction(a);
  // The new session is not yet active, so this disables the step and end commands until a
  // comparison starts.
  UpdateCompareCommands();
}

// Stepping and ending are possible only while a session is active; an action is touched only when
// its state differs.
void TfrmMain::UpdateCompareCommands() {
  const bool running = CompareSession->Active();
  for (QAction* a : {acNextDifference, acPreviousDifference, acCompareEnd})
    if (a->isEnabled() != running) a->setEnabled(running);
}

// With no other editor window the second document must come from a file. Otherwise a dialog offers
// the other windows by title, or a file.
void TfrmMain::acCompareExecute() {
  TfrmDavAru* a = ActiveEditorWindow();
  if (!a) return;
  QList<TfrmDavAru*> others = EditorWindows();
  others.removeAll(a);
  TfrmDavAru* b = nullptr;
  bool file = others.isEmpty();
  if (!file) {
    QStringList captions;
    for (TfrmDavAru* w : others) captions << w->windowTitle();
    TfrmCompareWith dlg(captions, this);
    if (RunModal(dlg, RunDialog) != QDialog::Accepted) return;
    file = dlg.FileRequested();
    if (!file) {
      // An index outside the offered windows, such as -1, ends the command without comparing.
      if (dlg.ChosenWindow() < 0 || dlg.ChosenWindow() >= others.size()) return;
      b = others.at(dlg.ChosenWindow());
    }
  }
  if (file) {
    TFileDialogRequest request = opndlgMain;
    request.Title = QStringLiteral("Vergleichen mit");
    request.InitialDir = LastFolder;
    QString path;
    if (!Prompts().OpenFileDialog(request, path)) return;
    // Opened to be looked at: the view is read-only. A file that cannot be loaded leaves no window.
    const QList<TfrmDavAru*> before = EditorWindows();
    // Any window not in the list taken before the load was made by it and is released before the
    // error goes on to the caller.
    try {
      TVXHexEditorEx& ed = OpenInNewWindow(path);
      ed.SetReadOnlyView(true);
      b = WindowOf(&ed);
    } catch (...) {
      for (TfrmDavAru* w : EditorWindows())
        if (!before.contains(w)) w->Release();
      throw;
    }
  }
  // The windows may have closed while the modal dialogs ran, and a window is not compared with
  // itself.
  if (!b || b == a || a->IsClosed() || b->IsClosed()) return;
  StartCompare(a, b);
}

void TfrmMain::StartCompare(TfrmDavAru* A, TfrmDavAru* B) {
  // The list first, so that the windows share what room it leaves.
  const bool shown = !frmCompareResults->isHidden();
  frmCompareResults->show();
  frmCompareResults->raise();
  // Only a list that was hidden and is docked gets a quarter of the main window's height, such as
  // 200 pixels of 800. A list that was already shown keeps its size.
  if (!shown && !frmCompareResults->isFloating()) resizeDocks({frmCompareResults}, {height() / 4}, Qt::Vertical);
  // The layout is applied at once, so the client area measured below already leaves out the list's
  // room.
  if (layout()) layout()->activate();
  // Side by side over the whole client area, the first one on the left.
  for (TfrmDavAru* w : {A, B})
    if (w->isMinimized() || w->isMaximized()) w->showNormal();
  // Minimized and maximized windows are restored first, so the geometry set here is the one they
  // keep.
  const QRect area = MDIClient()->viewport()->rect();
  const int half = area.width() / 2;
  A->setGeometry(area.left(), area.top(), half, area.height());
  // The second window takes the odd pixel: 1001 pixels give 500 to the first and 501 to the
  // second.
  B->setGeometry(area.left() + half, area.top(), area.width() - half, area.height());
  B->raise();
  MDIClient()->setActiveSubWindow(A);
  // The session starts only once both windows have their place and the first is active.
  CompareSession->Start(A, B);
  A->davaruMain->setFocus();
}

void TfrmMain::acNextDifferenceExecute() {
  if (!CompareSession->Check()) return;
  // Only this direction passes the realign switch.
  const TCompareStep step = CompareSession->NextDifference(acRealign->isChecked());
  if (!step.Found()) {
    Prompts().ShowMessageBox(kNoMoreDifferences, kCompareCaption, mtInformation);
    return;
  }
  CompareSession->Show(step);
}

void TfrmMain::acPreviousDifferenceExecute() {
  if (!CompareSession->Check()) return;
  const TCompareStep step = CompareSession->PreviousDifference();
  if (!step.Found()) {
    Prompts().ShowMessageBox(kNoMoreDifferences, kCompareCaption, mtInformation);
    return;
  }
  CompareSession->Show(step);
}

void TfrmMain::acCompareEndExecute() { CompareSession->End(); }
