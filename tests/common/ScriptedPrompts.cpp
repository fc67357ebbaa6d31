/*
 * Implements the scripted prompt service: each prompt appends a line to Log, then takes the next
 * answer from its queue, where an empty queue stands for cancel. The font prompt can instead open
 * the real dialog, with a timer callback queued first so that the test's function runs once the
 * modal dialog is visible. Two helpers read the family list of such a dialog.
 */
#include "common/ScriptedPrompts.h"

#include <QApplication>
#include <QFontDialog>
#include <QListView>
#include <QPointer>
#include <QTimer>

namespace {
// The dialog is shown before its loop runs, so the first pass of the loop normally finds it.
void WithShownFontDialog(const std::function<void(QFontDialog&)>& fn, int attempt) {
  // Takes the last visible font dialog among the top-level widgets; if none is up yet, it tries
  // again every 10 ms, giving up after 100 retries.
  QFontDialog* dlg = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFontDialog*>(w); d && d->isVisible()) dlg = d;
  if (!dlg) {
    if (attempt < 100) QTimer::singleShot(10, [fn, attempt] { WithShownFontDialog(fn, attempt + 1); });
    return;
  }
  // The guard tells whether fn destroyed the dialog, so reject is called only on a dialog that is
  // still alive and was left open.
  QPointer<QFontDialog> guard(dlg);
  fn(*dlg);
  if (guard && guard->isVisible()) guard->reject();
}
}  // namespace

TModalResult ScriptedPrompts::ConfirmYesNoCancel(const QString& title, const QString& text) {
  Log << QStringLiteral("confirm: ") + title + u'|' + text;
  if (Confirmations.empty()) return mrCancel;
  const TModalResult r = Confirmations.front();
  Confirmations.pop_front();
  return r;
}

TModalResult ScriptedPrompts::ConfirmYesNo(const QString& title, const QString& text) {
  Log << QStringLiteral("yesno: ") + title + u'|' + text;
  if (Confirmations.empty()) return mrNo;
  const TModalResult r = Confirmations.front();
  Confirmations.pop_front();
  // Any scripted answer other than mrYes, such as mrCancel, becomes mrNo.
  return r == mrYes ? mrYes : mrNo;
}

namespace {
bool take(std::deque<QString>& q, QString& out) {
  if (q.empty()) return false;
  out = q.front();
  q.pop_front();
  // A queued empty string is used up and counts as cancel.
  return !out.isEmpty();
}
}  // namespace

bool ScriptedPrompts::OpenFileDialog(const TFileDialogRequest& req, QString& fileName) {
  Log << QStringLiteral("open: ") + req.Title;
  LastFileRequest = req;
  return take(OpenNames, fileName);
}

bool ScriptedPrompts::SaveFileDialog(const TFileDialogRequest& req, QString& fileName) {
  Log << QStringLiteral("save: ") + req.Title;
  LastFileRequest = req;
  return take(SaveNames, fileName);
}

bool ScriptedPrompts::FontDialog(TFont& font, const TFontDialogOptions& options) {
  Log << QStringLiteral("font: ") + font.Name();
  LastFontOptions = options;
  if (OnRealFontDialog) {
    // The callback is queued before the real dialog's modal loop starts, so it runs from inside
    // that loop.
    QTimer::singleShot(0, [fn = OnRealFontDialog] { WithShownFontDialog(fn, 0); });
    return TWidgetPromptService().FontDialog(font, options);
  }
  // A nullopt entry is used up and cancels; an empty queue cancels without removing anything.
  if (Fonts.empty() || !Fonts.front()) {
    if (!Fonts.empty()) Fonts.pop_front();
    return false;
  }
  font = *Fonts.front();
  Fonts.pop_front();
  return true;
}

namespace {
// The dialog's lists are family, style and size, created in this order.
QListView* FamilyList(QFontDialog& dlg) {
  const QList<QListView*> lists = dlg.findChildren<QListView*>();
  return lists.isEmpty() ? nullptr : lists.front();
}
}  // namespace

QStringList ListedFontFamilies(QFontDialog& dlg) {
  QStringList out;
  if (QListView* list = FamilyList(dlg))
    for (int r = 0; r < list->model()->rowCount(); ++r) out << list->model()->index(r, 0).data().toString();
  return out;
}

QString SelectedFontFamily(QFontDialog& dlg) {
  QListView* list = FamilyList(dlg);
  // Empty when the list is missing or has no current row.
  return list && list->currentIndex().isValid() ? list->currentIndex().data().toString() : QString();
}
