/*
 * Makes the application object the error boundary of event delivery and the source of idle calls.
 * It also holds process-wide state read elsewhere: the title, a replaceable shift-state source and
 * the default German locale. Exceptions escaping a handler end in the prompt service's error box.
 */
#include "platform/Forms.h"
#include "platform/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTranslator>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // aboutToBlock fires whenever the dispatcher is about to wait, which happens when the queue has
  // run empty.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &TApplication::aboutToBlock);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleUnknownException();
  }
  // Reached only after an exception, and the event counts as handled.
  return true;
}

void TApplication::aboutToBlock() {
  // FInIdle stops reentry when OnIdle itself runs an event loop, for example a modal box that
  // empties the queue again. Guarded swallows errors, so the flag is always reset.
  if (FInIdle || !OnIdle) return;
  FInIdle = true;
  Guarded([this] { OnIdle(); });
  FInIdle = false;
}

namespace {
std::function<TShiftState()> gShiftSource;
QString gApplicationTitle;
}  // namespace

namespace {
// Draws the title that has the keyboard as if its menu were open.
class TMenuBarKeyboardStyle : public QProxyStyle {
public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Selected but not sunken, with focus on the bar, is the keyboard-only state. Drawing it
    // sunken gives the open-menu look.
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected) &&
        !(item->state & State_Sunken)) {
      QStyleOptionMenuItem shown(*item);
      shown.state |= State_Sunken;
      QProxyStyle::drawControl(element, &shown, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};
}  // namespace

void ShowMenuBarKeyboardSelection(QMenuBar& bar) {
  auto* style = new TMenuBarKeyboardStyle;
  // setStyle does not take ownership, so the parent deletes the style together with the bar.
  style->setParent(&bar);
  bar.setStyle(style);
}

QString ApplicationTitle() {
  return gApplicationTitle.isEmpty() ? QCoreApplication::applicationName() : gApplicationTitle;
}

void SetApplicationTitle(const QString& title) { gApplicationTitle = title; }

void InstallGermanLocale() {
  const QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  // The default locale is set on each call. The translator is created only once, and only after an
  // application exists, as its child.
  static QTranslator* qtTexts = nullptr;
  if (qtTexts || !QCoreApplication::instance()) return;
  qtTexts = new QTranslator(QCoreApplication::instance());
  if (qtTexts->load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
}

TShiftState QueryPhysicalShiftState() {
  // queryKeyboardModifiers asks the system for the keys held now, not the state of the last event.
  if (gShiftSource) return gShiftSource();
  TShiftState s;
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  if (m & Qt::ShiftModifier) s.Include(ssShift);
  if (m & Qt::ControlModifier) s.Include(ssCtrl);
  if (m & Qt::AltModifier) s.Include(ssAlt);
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  if (b & Qt::LeftButton) s.Include(ssLeft);
  if (b & Qt::RightButton) s.Include(ssRight);
  if (b & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

void SetPhysicalShiftStateSource(std::function<TShiftState()> source) { gShiftSource = std::move(source); }
