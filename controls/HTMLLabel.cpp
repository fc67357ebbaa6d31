#include "controls/HTMLLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>

#include "platform/Dialogs.h"

namespace {
const QString kCannotShowPage =
    QStringLiteral("Die Web-Seite konnte nicht angezeigt werden. Eventuell besteht keine Internet-Verbindung.");
const QString kErrorCaption = QStringLiteral("Fehler");
TUrlOpener& UrlOpener() {
  static TUrlOpener opener;
  return opener;
}
}  // namespace

bool ShellOpenUrl(const QUrl& Url) {
  return UrlOpener() ? UrlOpener()(Url) : QDesktopServices::openUrl(Url);
}

void SetUrlOpener(TUrlOpener Opener) { UrlOpener() = std::move(Opener); }

void ShellOpenFolder(const QString& Folder, const std::function<void()>& Failed) {
  const QUrl url = QUrl::fromLocalFile(Folder);
  const QString launcher = UrlOpener() ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (launcher.isEmpty()) {
    if (!ShellOpenUrl(url)) Failed();
    return;
  }
  // xdg-open starts as long as it exists and tells only by its exit code that no program on
  // this desktop opens folders. Not owned by anything: a file manager it runs in its own
  // process may outlive the program.
  auto* process = new QProcess;
  process->setProgram(launcher);
  process->setArguments({Folder});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, Failed](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) Failed();
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, Failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    Failed();
    process->deleteLater();
  });
  process->start();
}

// The maker's real address is not known to us; a reserved example domain keeps the link
// from leading anybody to a stranger's site until it is filled in.
const QUrl THTMLLabel::MakerAddress(QStringLiteral("https://www.olmand.example/"));

THTMLLabel::THTMLLabel(QWidget* parent) : QLabel(parent), FHTMLColor(clFuchsia), FFontColor(clWindowText) {
  FSavedColor = FFontColor;
  SetFontColor(clWindowText);
}

void THTMLLabel::SetHTMLColor(TColor Value) { FHTMLColor = Value; }

TColor THTMLLabel::FontColor() const { return FFontColor; }

void THTMLLabel::SetFontColor(TColor Value) {
  FFontColor = Value;
  QPalette pal = palette();
  // The label lies on the dialog's face: a blue link stays readable on a dark one.
  pal.setColor(QPalette::WindowText, ReadableTextColor(Value, clBtnFace));
  setPalette(pal);
}

void THTMLLabel::MouseEnter() {
  // A second enter without a leave must not take the hover colour for the label's own.
  if (FInside) return;
  FInside = true;
  setCursor(Qt::PointingHandCursor);
  FSavedColor = FFontColor;
  SetFontColor(FHTMLColor);
}

void THTMLLabel::MouseLeave() {
  if (!FInside) return;
  FInside = false;
  unsetCursor();
  SetFontColor(FSavedColor);
}

void THTMLLabel::Click() {
  if (OnClick) OnClick(this);
  // The address is fixed in the label; the caption may say anything.
  try {
    if (!ShellOpenUrl(MakerAddress)) Prompts().ShowMessageBox(kCannotShowPage, kErrorCaption, mtError);
  } catch (...) {
  }
}

void THTMLLabel::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  MouseEnter();
}

void THTMLLabel::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  MouseLeave();
}

void THTMLLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}
