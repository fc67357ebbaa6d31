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

// A tip fades out on a timer; wait until it is gone.
void HideToolTip() {
  QToolTip::hideText();
  for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(20);
  ASSERT_FALSE(QToolTip::isVisible());
}

int GridWidth(const TVXHexEditorEx& ed) {
  int w = 0;
  for (int col = 0; col < ed.ColCount(); ++col) w += ed.ColWidths(col);
  return w;
}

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

TEST_F(Desktop, ANewWindowShowsAFullRowForSmallAndLargeFonts) {
  Main->resize(1500, 1000);
  QCoreApplication::processEvents();
  int previous = 0;
  for (int size : {9, 16}) {
    DavAruOptions.HEFontSize = size;
    TfrmDavAru* frm = NewWindow();
    ASSERT_NE(frm, nullptr);
    TVXHexEditorEx& ed = *frm->davaruMain;
    EXPECT_GE(ed.viewport()->width(), GridWidth(ed)) << size << " pt: offsets, hex and characters in full";
    EXPECT_EQ(frm->width(), frm->SizeForRows(1).width()) << size << " pt: no wider than a row";
    // Typed up to 60 000 bytes, the offsets gain digits and the row still fits.
    const QByteArray typed(60000, 'a');
    ed.AppendBuffer(reinterpret_cast<const uint8_t*>(typed.constData()), int(typed.size()), QString(), false);
    QCoreApplication::processEvents();
    EXPECT_GE(ed.viewport()->width(), GridWidth(ed)) << size << " pt, 60 000 bytes";
    EXPECT_EQ(frm->height(), Area().height() * 3 / 4) << size << " pt";
    EXPECT_GT(frm->width(), previous);
    previous = frm->width();
  }

  // Where the client area is narrower than a row, the window takes the area's width.
  Main->resize(500, 400);
  QCoreApplication::processEvents();
  TfrmDavAru* narrow = NewWindow();
  EXPECT_LE(narrow->width(), Area().width());
  EXPECT_LE(narrow->height(), Area().height());
  EXPECT_GE(narrow->width(), Area().width() - 16 * 4) << "it is placed on a cascade step, not shrunk further";
}

TEST_F(Desktop, CascadedWindowsKeepTheirSizeOneTitleBarApart) {
  Main->resize(1500, 1000);
  QCoreApplication::processEvents();
  QList<TfrmDavAru*> windows;
  for (int i = 0; i < 4; ++i) windows << NewWindow();
  const QSize useful = windows.first()->size();
  // Made small first: the cascade brings them back to their useful size.
  for (TfrmDavAru* w : windows) w->resize(useful / 2);
  Main->MDIClient()->setActiveSubWindow(windows.at(1));
  Main->miOverlapped->trigger();

  // The active window comes last and lies on top.
  const QList<TfrmDavAru*> order{windows.at(0), windows.at(2), windows.at(3), windows.at(1)};
  const QRect first = order.first()->geometry();
  for (int k = 0; k < order.size(); ++k) {
    EXPECT_EQ(order.at(k)->size(), useful) << k;
    EXPECT_EQ(order.at(k)->pos() - first.topLeft(), QPoint(k, k) * (order.at(1)->x() - first.x())) << k;
  }
  EXPECT_GE(order.at(1)->x() - first.x(), 16) << "one title bar apart";
  EXPECT_EQ(Main->MDIClient()->subWindowList(QMdiArea::StackingOrder).last(), windows.at(1));
  EXPECT_EQ(Main->ActiveEditorWindow(), windows.at(1));
}

// The first handed-over file is opened once the main window is on the screen, so that the
// progress of a long load shows over it and not alone before it.
TEST_F(Desktop, TheMainWindowIsOnTheScreenBeforeTheFirstFileLoads) {
  const QString file = Dir.Write(QStringLiteral("a.bin"), "abc");
  const QString list = Dir.Write(QStringLiteral("list.txt"), QFile::encodeName(file) + "\n");
  Main.reset();
  FlushDeletes();
  ProcessCommandLine({list, QStringLiteral("0")});

  struct TWatch : QObject {
    QPointer<QWidget> Window;
    bool Seen = false, ExposedThen = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ChildAdded && !Seen) {
        Seen = true;
        ExposedThen = Window && Window->windowHandle() && Window->windowHandle()->isExposed();
      }
      return false;
    }
  } watch;
  Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
  watch.Window = Main.get();
  Main->MDIClient()->viewport()->installEventFilter(&watch);
  Main->resize(900, 700);
  Main->show();
  ProcessCommandLine({});
  ASSERT_TRUE(watch.Seen);
  EXPECT_TRUE(watch.ExposedThen);
  ASSERT_EQ(Main->EditorWindows().size(), 1);
}

// Fusion draws a menu title highlighted only while its menu is open; after Esc the bar keeps
// the keyboard, and the user has to see that.
TEST_F(Desktop, AfterAltLetterAndEscTheKeyboardIsShownOnTheMenuBarThenGoesBack) {
  TfrmDavAru* frm = NewWindow();
  QApplication::setActiveWindow(Main.get());
  frm->davaruMain->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), frm->davaruMain);

  QMenuBar* bar = Main->mnuMain;
  const QImage before = bar->grab().toImage();
  QTest::keyClick(Main.get(), Qt::Key_D, Qt::AltModifier);
  QCoreApplication::processEvents();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_EQ(popup, Main->miFile);
  QTest::keyClick(popup, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), bar);
  EXPECT_EQ(bar->activeAction(), Main->miFile->menuAction());

  // The title of "&Datei" is drawn differently from before: highlighted.
  const QRect title = bar->actionGeometry(Main->miFile->menuAction());
  const QImage after = bar->grab().toImage();
  const QColor highlight = bar->palette().color(QPalette::Highlight);
  int highlighted = 0;
  for (int y = title.top(); y <= title.bottom(); ++y)
    for (int x = title.left(); x <= title.right(); ++x)
      if (after.pixelColor(x, y) == highlight && before.pixelColor(x, y) != highlight) ++highlighted;
  EXPECT_GT(highlighted, title.width() * title.height() / 4);

  // A second Esc gives the keyboard back to the editor.
  QTest::keyClick(bar, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), frm->davaruMain);
}

TEST_F(Desktop, TypingIntoAReadOnlyViewTellsOnceAboutF2) {
  TfrmDavAru* frm = NewWindow();
  TVXHexEditorEx& ed = *frm->davaruMain;
  const uint8_t bytes[4] = {1, 2, 3, 4};
  ed.AppendBuffer(bytes, 4, QString(), false);
  ed.SetReadOnlyView(true);
  QTest::keyClick(&ed, Qt::Key_A);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("F2"))) << QToolTip::text().toStdString();
  EXPECT_EQ(ed.GetByte(0), 1) << "nothing typed in";
  HideToolTip();
  QTest::keyClick(&ed, Qt::Key_B);
  EXPECT_FALSE(QToolTip::isVisible()) << "once is enough";

  // Typing into a view that takes edits says nothing.
  ed.SetReadOnlyView(false);
  Main->ReadOnlyHintShown = false;
  HideToolTip();
  QTest::keyClick(&ed, Qt::Key_C);
  EXPECT_FALSE(QToolTip::isVisible());
}

namespace {

// The letter after a single "&", lower-cased; null without one.
QChar AccessKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text.at(i) == u'&') {
      if (text.at(i + 1) != u'&') return text.at(i + 1).toLower();
      ++i;
    }
  return {};
}

void CollectMenus(QWidget* menu, QList<QWidget*>& menus) {
  menus << menu;
  for (QAction* a : menu->actions())
    if (a->menu()) CollectMenus(a->menu(), menus);
}

}  // namespace

// Each command of a menu can be reached by its own letter. The original captions share a key
// in three pairs; commands added later must pick a free letter.
TEST_F(Desktop, NoTwoEntriesOfAMenuShareAnAccessKey) {
  const QList<QStringList> original{{"&Widerrufen", "&Weitersuchen"},
                                   {"&Vertikal anordnen", "Alle &verkleinern"},
                                   {"I&nhalt", "A&NSI-Codes anzeigen"}};
  QList<QWidget*> menus;
  CollectMenus(Main->mnuMain, menus);
  ASSERT_GT(menus.size(), 8);
  for (QWidget* menu : menus) {
    QMap<QChar, QString> taken;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      const QString text = a->menu() ? a->menu()->title() : a->text();
      const QChar key = AccessKey(text);
      if (key.isNull()) continue;
      if (taken.contains(key)) {
        const QStringList pair{taken.value(key), text};
        EXPECT_TRUE(original.contains(pair)) << menu->objectName().toStdString() << ": \""
                                            << pair.at(0).toStdString() << "\" and \"" << pair.at(1).toStdString()
                                            << "\" share the key " << QString(key).toStdString();
      }
      taken.insert(key, text);
    }
  }
}
