// The help component of a form: opens the program's help collection at its contents, its
// index or the page of a help context, and on request answers F1 in its owner form.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QShortcut;
class QWidget;

class TZQHtmlHelp : public QObject {
  Q_OBJECT
public:
  // Loads the help viewer; the component is available when that succeeded.
  explicit TZQHtmlHelp(QObject* Owner = nullptr);
  ~TZQHtmlHelp() override;

  bool ShutDownHelpOnClose() const { return FShutDownHelpOnClose; }
  void SetShutDownHelpOnClose(bool Value) { FShutDownHelpOnClose = Value; }
  QString HelpFileName() const { return FHelpFileName; }
  void SetHelpFileName(const QString& Value) { FHelpFileName = Value; }
  bool AutoIntegration() const { return FAutoIntegration; }
  void SetAutoIntegration(bool Value) { FAutoIntegration = Value; }
  // Kept with the other settings; nothing reads it.
  bool AutoHelpOnF1() const { return FAutoHelpOnF1; }
  void SetAutoHelpOnF1(bool Value) { FAutoHelpOnF1 = Value; }

  bool Available() const { return FAvailable; }

  // Each does nothing while help is not available.
  void ShowTableOfContents();
  void ShowIndex();
  void ShowHelpContext(int Context);

  // Called once the properties are set: with AutoIntegration the owner form's F1 (without
  // modifiers) shows the help context of its focused control, or the form's own.
  void Loaded();

private:
  void OwnerF1();

  bool FShutDownHelpOnClose = true;
  QString FHelpFileName;
  bool FAutoIntegration = true;
  bool FAutoHelpOnF1 = true;
  bool FAvailable = false;
  QPointer<QShortcut> FF1;
};

// The help context number of a widget (0 = none).
int HelpContext(const QWidget* Widget);
void SetHelpContext(QWidget* Widget, int Context);
