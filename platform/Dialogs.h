// Message boxes and common dialogs behind one replaceable service, so that tests
// can script the answers and never block on a modal window.
#pragma once

#include <QString>
#include <cstdint>
#include <QStringList>
#include <functional>

class QDateTime;
class QFileDialog;
class QWidget;
class TFont;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                          mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum TMsgIcon : uint8_t { mtNoIcon, mtInformation, mtWarning, mtError };

// What the font dialog offers: only fixed-pitch faces, and the effects (underline, strike-out).
struct TFontDialogOptions {
  bool FixedPitchOnly = false;
  bool Effects = true;
};

struct TFileDialogRequest {
  QString Title;
  QString Filter;        // Windows form: "Alle Dateien (*.*)|*.*"
  QString InitialDir;
  QString FileName;
  bool OverwritePrompt = false;
  bool MustExist = false;
};

class TPromptService {
public:
  virtual ~TPromptService() = default;
  virtual void ShowMessage(const QString& text) = 0;   // plain box, OK
  virtual void ShowError(const QString& text) = 0;     // error icon, OK
  // Title and question; buttons "&Ja", "&Nein", "Abbrechen". Closing the box gives mrCancel.
  virtual TModalResult ConfirmYesNoCancel(const QString& title, const QString& text) = 0;
  // Title and question; buttons "&Ja" and "&Nein". Closing the box gives mrNo.
  virtual TModalResult ConfirmYesNo(const QString& title, const QString& text) {
    return ConfirmYesNoCancel(title, text) == mrYes ? mrYes : mrNo;
  }
  // true with the chosen name, false when cancelled.
  virtual bool OpenFileDialog(const TFileDialogRequest& req, QString& fileName) = 0;
  virtual bool SaveFileDialog(const TFileDialogRequest& req, QString& fileName) = 0;
  // A box with its own caption and icon, OK only.
  virtual void ShowMessageBox(const QString& text, const QString& caption, TMsgIcon icon) = 0;
  // true with the chosen font in `font` (name, size, style; colour and pitch kept), false when cancelled.
  virtual bool FontDialog(TFont& font, const TFontDialogOptions& options) = 0;
  // The save dialog offering the file types of req.Filter: filterIndex (from 1, in and out)
  // is the type chosen, and a name typed without extension gets that type's first one.
  virtual bool SaveFileDialogTyped(const TFileDialogRequest& req, QString& fileName, int& filterIndex) {
    (void)filterIndex;
    return SaveFileDialog(req, fileName);
  }
};

// The interactive implementation over QMessageBox and QFileDialog.
class TWidgetPromptService : public TPromptService {
public:
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  TModalResult ConfirmYesNoCancel(const QString& title, const QString& text) override;
  TModalResult ConfirmYesNo(const QString& title, const QString& text) override;
  bool OpenFileDialog(const TFileDialogRequest& req, QString& fileName) override;
  bool SaveFileDialog(const TFileDialogRequest& req, QString& fileName) override;
  void ShowMessageBox(const QString& text, const QString& caption, TMsgIcon icon) override;
  bool FontDialog(TFont& font, const TFontDialogOptions& options) override;
  bool SaveFileDialogTyped(const TFileDialogRequest& req, QString& fileName, int& filterIndex) override;
};

TPromptService& Prompts();
// Installs a service (not owned); nullptr restores the interactive one.
void SetPrompts(TPromptService* service);

// Qt's own file dialog with the sizes and dates of its detail list in the program's formats
// and those columns wide enough for their texts. The prompt service does it for every dialog.
void LocaliseFileDialog(QFileDialog& dlg);
// A file's time as the file dialogs show it: "31.12.2026 23:59".
QString FileDialogDateText(const QDateTime& time);

// Converts "Text (*.a)|*.a|..." to Qt's ";;" filter form.
QString ConvertFilter(const QString& windowsFilter);

// The one place where an error that ended a command is shown to the user.
void HandleException(const std::exception& e);
void HandleUnknownException();

// Runs fn; any error it raises is shown in the error box and swallowed.
template <typename F>
void Guarded(F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleUnknownException();
  }
}
