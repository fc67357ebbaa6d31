/*
 * Keeps help context numbers on widgets as a dynamic property and calls HtmlHelpA for the parent
 * form. The constructor calls LoadHtmlHelp and records availability, which gates every later call.
 * Loaded adds an F1 shortcut whose handler shows the focused control's context, else the form's.
 */
#include "controls/ZQHtmlHelp.h"

#include <QApplication>
#include <QFileInfo>
#include <QShortcut>
#include <QWidget>

#include "controls/untZQHTMLHelp.h"

namespace {
const char* const kHelpContextProperty = "HelpContext";

QWidget* CallerWindow() { return QApplication::activeWindow(); }
}  // namespace

int HelpContext(const QWidget* Widget) {
  // A null widget or one without the property gives 0.
  return Widget ? Widget->property(kHelpContextProperty).toInt() : 0;
}

void SetHelpContext(QWidget* Widget, int Context) {
  if (Widget) Widget->setProperty(kHelpContextProperty, Context);
}

TZQHtmlHelp::TZQHtmlHelp(QObject* Owner) : QObject(Owner) {
  setObjectName(QStringLiteral("ZQHtmlHelp"));
  LoadHtmlHelp();
  FAvailable = HtmlHelpAvailable();
}

TZQHtmlHelp::~TZQHtmlHelp() {
  if (FAvailable && FShutDownHelpOnClose && QFileInfo(FHelpFileName).isFile() && HtmlHelpA)
    HtmlHelpA(nullptr, FHelpFileName, HH_CLOSE_ALL, 0);
  if (FAvailable) UnloadHtmlHelp();
}

void TZQHtmlHelp::ShowTableOfContents() {
  if (FAvailable && HtmlHelpA) HtmlHelpA(CallerWindow(), FHelpFileName, HH_DISPLAY_TOC, 0);
}

void TZQHtmlHelp::ShowIndex() {
  if (FAvailable && HtmlHelpA) HtmlHelpA(CallerWindow(), FHelpFileName, HH_DISPLAY_INDEX, 0);
}

void TZQHtmlHelp::ShowHelpContext(int Context) {
  if (FAvailable && HtmlHelpA)
    HtmlHelpA(CallerWindow(), FHelpFileName, HH_HELP_CONTEXT, static_cast<uintptr_t>(static_cast<unsigned>(Context)));
}

void TZQHtmlHelp::Loaded() {
  auto* form = qobject_cast<QWidget*>(parent());
  // A non-null FF1 means the shortcut already exists, so a repeated Loaded adds no second one.
  if (!FAvailable || !FAutoIntegration || !form || FF1) return;
  // A window shortcut sees F1 wherever the focus is inside the form, before the focused
  // control, and swallows it.
  FF1 = new QShortcut(QKeySequence(Qt::Key_F1), form);
  FF1->setContext(Qt::WindowShortcut);
  connect(FF1, &QShortcut::activated, this, [this] { OwnerF1(); });
}

void TZQHtmlHelp::OwnerF1() {
  auto* form = qobject_cast<QWidget*>(parent());
  if (!form) return;
  QWidget* active = form->focusWidget();
  // For example, a focused edit with context 0 on a form with 40 shows 40.
  int context = active && form->isAncestorOf(active) ? HelpContext(active) : 0;
  if (context == 0) context = HelpContext(form);
  ShowHelpContext(context);
}
