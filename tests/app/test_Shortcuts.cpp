// Menu shortcuts reach their commands while an editor has the focus, and the editor keeps its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <map>

#include "MainFixture.h"

using Shortcuts = MainWindowFixture;

TEST_F(Shortcuts, MenuShortcutsWorkFromInsideTheEditor) {
  QApplication::setActiveWindow(Main.get());
  Main->acFileNew->trigger();
  TVXHexEditorEx& ed = Active();
  ed.setFocus();
  ASSERT_TRUE(ed.hasFocus());
  QTest::keyClick(&ed, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Main->EditorWindows().size(), 2);
}

TEST_F(Shortcuts, TheEditorKeepsCtrlZ) {
  QApplication::setActiveWindow(Main.get());
  Main->acFileNew->trigger();
  TVXHexEditorEx& ed = Active();
  ed.setFocus();
  const uint8_t b = 7;
  ed.AppendBuffer(&b, 1, QString(), true);
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed.DataSize(), 0);
}

// The half-byte commands by their shortcuts repaint the bytes they shifted, as through the menu.
TEST_F(Shortcuts, HalfByteShortcutsShowTheShiftedBytesAtOnce) {
  QApplication::setActiveWindow(Main.get());
  Main->acFileNew->trigger();
  TVXHexEditorEx& ed = Active();
  ed.setFocus();
  QTest::keyClicks(&ed, QStringLiteral("48616c6c6f"));
  QTest::keyClick(&ed, Qt::Key_Home, Qt::ControlModifier);
  Main->ApplicationIdle();  // enables the half-byte items
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  QCoreApplication::processEvents();

  // The hex digits of the first row as last drawn.
  std::map<int, QString> shown;
  ed.OnDrawCell = [&](QObject*, QPainter&, int col, int row, QString& text, const QRect&, bool&) {
    if (row == 2 && col >= 2 && col < 2 + 2 * 16) shown[col - 2] = text;
  };
  auto digits = [&](int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += shown.count(i) ? shown[i] : QStringLiteral("?");
    return s.toUpper();
  };
  auto bytes = [&] {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(ed.DataPointer()), ed.DataSize()).toHex())
        .toUpper();
  };
  QTest::keyClick(&ed, Qt::Key_I, Qt::ControlModifier);
  QCoreApplication::processEvents();
  ASSERT_EQ(ed.DataSize(), 6);
  EXPECT_EQ(digits(12).toStdString(), bytes().toStdString());
  QTest::keyClick(&ed, Qt::Key_D, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(ed.DataSize(), 6);
  EXPECT_EQ(digits(12).toStdString(), bytes().toStdString());
}
