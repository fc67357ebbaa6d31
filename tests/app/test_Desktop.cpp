// At home on the desktop: window titles without the program's name appended, the size of new
// and cascaded editor windows, the main window on the screen before a handed-over file loads,
// the keyboard after a menu closed with Esc, and the hint on typing into a read-only view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "MainFixture.h"
#include "platform/Forms.h"

namespace {

class Desktop : public MainWindowFixture {
protected:
  TfrmDavAru* NewWindow() {
    Main->acFileNew->trigger();
    return Main->ActiveEditorWindow();
  }
  QSize Area() const { return Main->MDIClient()->viewport()->size(); }
};

}  // namespace

// Qt appends the display name to every title it hands to the desktop ("Suc… 1.1"); the program
// sets none, and its own title goes where a title names the program.
TEST_F(Desktop, TitlesReadAsTheyAreWritten) {
  SetUpApplication();
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe")) << "no display name is set";
  QCoreApplication::setApplicationName(name);
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("ZQ HEXEditor 1.1"));
  EXPECT_EQ(Main->windowTitle(), QStringLiteral("ZQ HEXEditor 1.1"));

  QStringList titles;
  Main->RunDialog = [&](QDialog& d) {
    d.show();
    titles << d.windowHandle()->title();
    return int(QDialog::Rejected);
  };
  NewWindow();
  Main->acSearch->trigger();
  Main->miHelpInfo->trigger();
  Main->miHelpAsciiCodes->trigger();
  EXPECT_EQ(titles, (QStringList{"Suchen ...", "Info", "ASCII - Code - Tabelle"}));

  // The message box of the real prompt service, read while it is up.
  QString boxTitle;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxTitle = box->windowHandle()->title();
      box->accept();
    }
  });
  TWidgetPromptService().ShowMessage(QStringLiteral("Hallo"));
  EXPECT_EQ(boxTitle, QStringLiteral("ZQ HEXEditor 1.1"));
}

namespace {

void CollectMenus(QWidget* menu, QList<QWidget*>& menus) {
  menus << menu;
  for (QAction* a : menu->actions())
    if (a->menu()) CollectMenus(a->menu(), menus);
}

}  // namespace

