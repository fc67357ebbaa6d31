#include "common/ScriptedPrompts.h"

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
  return r == mrYes ? mrYes : mrNo;
}

namespace {
bool take(std::deque<QString>& q, QString& out) {
  if (q.empty()) return false;
  out = q.front();
  q.pop_front();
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
  if (Fonts.empty() || !Fonts.front()) {
    if (!Fonts.empty()) Fonts.pop_front();
    return false;
  }
  font = *Fonts.front();
  Fonts.pop_front();
  return true;
}
