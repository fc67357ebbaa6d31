// A prompt service for tests: answers come from a script, and every prompt is recorded.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "platform/Graphics.h"

#include "platform/Dialogs.h"

class QFontDialog;

class ScriptedPrompts : public TPromptService {
public:
  ScriptedPrompts() { SetPrompts(this); }
  ~ScriptedPrompts() override { SetPrompts(nullptr); }

  // Queued answers; an empty queue answers mrCancel (mrNo for a yes/no question) / cancels the dialog.
  std::deque<TModalResult> Confirmations;
  std::deque<QString> OpenNames;   // empty string = cancel
  std::deque<QString> SaveNames;   // empty string = cancel
  std::deque<std::optional<TFont>> Fonts;  // nullopt = cancel

  // What was shown, in order: "message: ...", "error: ...", "confirm: title|text",
  // "yesno: title|text", "open: title", "save: title", "box: caption|text", "font: name".
  QStringList Log;
  QStringList Messages() const { return Log.filter(QStringLiteral("message: ")); }
  QStringList Errors() const { return Log.filter(QStringLiteral("error: ")); }
  TFileDialogRequest LastFileRequest;

  void ShowMessage(const QString& text) override { Log << QStringLiteral("message: ") + text; }
  void ShowError(const QString& text) override { Log << QStringLiteral("error: ") + text; }
  TModalResult ConfirmYesNoCancel(const QString& title, const QString& text) override;
  TModalResult ConfirmYesNo(const QString& title, const QString& text) override;
  bool OpenFileDialog(const TFileDialogRequest& req, QString& fileName) override;
  bool SaveFileDialog(const TFileDialogRequest& req, QString& fileName) override;
  void ShowMessageBox(const QString& text, const QString& caption, TMsgIcon icon) override {
    Log << QStringLiteral("box: ") + caption + u'|' + text;
    BoxIcons << icon;
  }
  QList<TMsgIcon> BoxIcons;  // the icon of each "box:" entry, in order
  bool FontDialog(TFont& font, const TFontDialogOptions& options) override;
  TFontDialogOptions LastFontOptions;
  // When set, font prompts run the program's real font dialog instead of the script: this is
  // called once the dialog is up, to look at it and to accept or reject it (left open, it is
  // rejected), so the test never waits for a user.
  std::function<void(QFontDialog&)> OnRealFontDialog;
  // The file type chosen in a typed save dialog, per dialog; empty keeps the offered one.
  std::deque<int> SaveFilterIndexes;
  int LastFilterIndex = 0;  // the type the last typed save dialog offered
  bool SaveFileDialogTyped(const TFileDialogRequest& req, QString& fileName, int& filterIndex) override {
    LastFilterIndex = filterIndex;
    if (!SaveFilterIndexes.empty()) {
      filterIndex = SaveFilterIndexes.front();
      SaveFilterIndexes.pop_front();
    }
    return SaveFileDialog(req, fileName);
  }
};

// The families the font dialog offers, in list order, and the one selected in the list.
QStringList ListedFontFamilies(QFontDialog& dlg);
QString SelectedFontFamily(QFontDialog& dlg);
