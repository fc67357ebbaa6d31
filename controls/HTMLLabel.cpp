#include "controls/HTMLLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>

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
  pal.setColor(QPalette::WindowText, ColorToQColor(Value));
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
