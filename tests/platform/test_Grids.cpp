// The grid base: geometry, current cell, scrolling, input translation and auto-scroll.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "platform/Forms.h"
#include "platform/Grids.h"

namespace {

// A grid that records what reaches its hooks.
class ProbeGrid : public TCustomGrid {
public:
  // The layout the tests compute with: 20 columns of 50 px, except column 0 which is set
  // afterwards to 30 px, and 100 rows of 20 px, with one fixed column and one fixed row.
  ProbeGrid() {
    resize(400, 300);
    SetDefaultRowHeight(20);
    SetColCount(20);
    SetRowCount(100);
    SetFixedCols(1);
    SetFixedRows(1);
    for (int c = 0; c < 20; ++c) SetColWidths(c, 50);
    SetColWidths(0, 30);
  }
  // The visible counts depend on the viewport size, not on the widget size.
  int Viewport(bool height) const { return height ? viewport()->height() : viewport()->width(); }

  // When true, SelectCell vetoes every move, so the current cell stays where it is.
  bool RefuseSelect = false;
  // Recorders filled by the hooks in order of arrival.
  std::vector<TGridCoord> Selected;
  int TopLeftChanges = 0;
  std::vector<std::pair<int, TShiftState>> Keys;
  std::vector<uint8_t> Chars;
  std::vector<std::string> Mouse;

  using TCustomGrid::StopSelecting;
  // Runs one auto-scroll step without waiting for the grid's timer.
  void Tick() { TimerTick(); }

protected:
  // Every request is recorded, including refused ones.
  bool SelectCell(int col, int row) override {
    Selected.push_back({col, row});
    return !RefuseSelect;
  }
  void TopLeftChanged() override { ++TopLeftChanges; }
  // Shift, Ctrl and Alt alone are left out, so Keys holds only real keys.
  void KeyDown(int& Key, TShiftState Shift) override {
    if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) Keys.push_back({Key, Shift});
  }
  void KeyPress(uint8_t& Key) override { Chars.push_back(Key); }
  // Records "down2" when ssDouble is set, then calls the base, which does the selecting the press
  // tests rely on.
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Mouse.push_back("down" + std::string(s.Contains(ssDouble) ? "2 " : " ") + std::to_string(x) + "," +
                    std::to_string(y));
    TCustomGrid::MouseDown(b, s, x, y);
  }
  void DblClick() override { Mouse.push_back("dblclick"); }
};

}  // namespace

// Column 2 starts after 30 + 50 at x 80, and row 3 after the fixed row 20 plus two rows of 20 at y
// 60. With row 0 shrunk to 5, row 3 starts at y 45. With TopRow 10, row 10 sits right under the
// fixed row at y 5.
TEST(Grid, CellRectanglesFollowWidthsHeightsAndScrolling) {
  ProbeGrid g;
  EXPECT_EQ(g.CellRect(0, 0), QRect(0, 0, 30, 20));
  EXPECT_EQ(g.CellRect(2, 3), QRect(30 + 50, 20 + 2 * 20, 50, 20));
  g.SetRowHeights(0, 5);
  EXPECT_EQ(g.CellRect(2, 3), QRect(80, 5 + 40, 50, 20));
  g.SetTopRow(10);
  EXPECT_TRUE(g.CellRect(2, 3).isEmpty());  // scrolled away
  EXPECT_EQ(g.CellRect(2, 10), QRect(80, 5, 50, 20));
  EXPECT_EQ(g.CellRect(0, 0), QRect(0, 0, 30, 5));  // fixed cells stay
  g.SetLeftCol(3);
  EXPECT_TRUE(g.CellRect(2, 10).isEmpty());
  EXPECT_EQ(g.CellRect(3, 10), QRect(30, 5, 50, 20));
}

TEST(Grid, MouseCoordFindsTheCellOrNothing) {
  ProbeGrid g;
  // Borders belong to the next cell: x 30 starts column 1 and x 79 is still in it. Negative
  // coordinates, and x 980 just past the last column (30 + 19 × 50), give -1, -1.
  struct Case { int X, Y, Col, Row; } cases[] = {
      {0, 0, 0, 0}, {29, 19, 0, 0}, {30, 20, 1, 1}, {79, 39, 1, 1}, {80, 40, 2, 2}, {-1, 5, -1, -1},
      {5, -1, -1, -1}, {30 + 19 * 50, 5, -1, -1}};
  for (const Case& c : cases) {
    const TGridCoord got = g.MouseCoord(c.X, c.Y);
    EXPECT_EQ(got.X, c.Col) << c.X << "," << c.Y;
    EXPECT_EQ(got.Y, c.Row) << c.X << "," << c.Y;
  }
  g.SetTopRow(50);
  // With TopRow 50, y 25 is in the first scrolling row, which is row 50.
  EXPECT_EQ(g.MouseCoord(40, 25).Y, 50);
}

TEST(Grid, VisibleCountsCountOnlyFullyVisibleCells) {
  ProbeGrid g;
  const int h = g.Viewport(true), w = g.Viewport(false);
  // Only whole cells count: the fixed row or column is subtracted, and the rest is divided by the
  // cell size, rounding down.
  EXPECT_EQ(g.VisibleRowCount(), (h - 20) / 20);
  EXPECT_EQ(g.VisibleColCount(), (w - 30) / 50);
}

TEST(Grid, MoveCurrentCellAsksSelectCellAndScrollsIntoView) {
  ProbeGrid g;
  g.RefuseSelect = true;
  // A refused move leaves Col and Row at 1, 1, but the request is still recorded.
  g.MoveCurrentCell(3, 4, true);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.Row(), 1);
  ASSERT_EQ(g.Selected.size(), 1u);
  EXPECT_EQ(g.Selected[0].X, 3);

  g.RefuseSelect = false;
  g.MoveCurrentCell(3, 80, true);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.Row(), 80);
  // Showing scrolls so that row 80 becomes the last fully visible row, i.e. TopRow = 80 −
  // VisibleRowCount + 1.
  EXPECT_EQ(g.TopRow() + g.VisibleRowCount() - 1, 80);  // last fully visible row
  EXPECT_GE(g.TopLeftChanges, 1);
  g.MoveCurrentCell(3, 2, false);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_NE(g.TopRow(), 1);  // without showing, the view stays
}

TEST(Grid, HundredsOfMillionsOfRowsScrollToTheEnd) {
  ProbeGrid g;
  const int rows = 134217728 + 2;
  g.SetRowCount(rows);
  g.SetTopRow(rows);  // clamps to the last full page
  // Setting a top row past the end clamps it so that the last row is the last fully visible one;
  // the scroll bar's maximum and value equal TopRow even at this row count.
  EXPECT_EQ(g.TopRow() + g.VisibleRowCount(), rows);
  EXPECT_EQ(g.verticalScrollBar()->maximum(), g.TopRow());
  EXPECT_EQ(g.verticalScrollBar()->value(), g.TopRow());
  g.MoveCurrentCell(2, rows - 1, true);
  EXPECT_EQ(g.Row(), rows - 1);
  const QRect last = g.CellRect(2, rows - 1);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_EQ(g.MouseCoord(last.center().x(), last.center().y()).Y, rows - 1);
  // The scroll bar value and TopRow are the same number, so value 1 gives TopRow 1.
  g.verticalScrollBar()->setValue(1);  // thumb dragged to the top
  EXPECT_EQ(g.TopRow(), 1);
}

TEST(Grid, KeysArriveAsVirtualKeysAndAnsiCharacters) {
  ProbeGrid g;
  g.show();
  QTest::keyClick(&g, Qt::Key_Left);
  QTest::keyClick(&g, Qt::Key_A, Qt::NoModifier);
  QTest::keyClick(&g, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&g, Qt::Key_Tab);
  ASSERT_EQ(g.Keys.size(), 4u);
  EXPECT_EQ(g.Keys[0].first, VK_LEFT);
  // Letters arrive as upper-case virtual keys while KeyPress gets the lower-case character;
  // Ctrl+Shift+3 keeps '3' with both modifiers in its shift state.
  EXPECT_EQ(g.Keys[1].first, 'A');
  EXPECT_EQ(g.Keys[2].first, '3');
  EXPECT_TRUE(g.Keys[2].second.Contains(ssCtrl));
  EXPECT_TRUE(g.Keys[2].second.Contains(ssShift));
  EXPECT_EQ(g.Keys[3].first, VK_TAB);
  ASSERT_FALSE(g.Chars.empty());
  EXPECT_EQ(g.Chars[0], 'a');
}

// A key without a character of its own gives its virtual key only, whatever control code the
// desktop put into its text; keypad digits with NumLock and Ctrl+letters keep their characters.
TEST(Grid, KeysWithoutACharacterOfTheirOwnGiveNoCharacter) {
  const struct {
    const char* Name;
    Qt::Key Code;
    Qt::KeyboardModifiers Mods;
    const char* Text;
    int Vk;
    std::vector<uint8_t> Chars;
  } cases[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", VK_DELETE, {}},
      {"keypad Delete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", VK_DELETE, {}},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", VK_BACK, {}},
      {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f", VK_BACK, {}},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, {}},
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, {}},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", VK_RETURN, {}},
      {"keypad 7 without NumLock", Qt::Key_Home, Qt::KeypadModifier, "", VK_HOME, {}},
      {"dead grave", Qt::Key_Dead_Grave, Qt::NoModifier, "`", 0, {}},
      {"keypad 1 with NumLock", Qt::Key_1, Qt::KeypadModifier, "1", VK_NUMPAD0 + 1, {'1'}},
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", 'A', {0x01}},
      {"a character without a key code", Qt::Key(0), Qt::NoModifier, "\xe4", 0, {0xE4}},
  };
  // Each case uses a new grid so the recordings don't mix; a Vk of 0 expects no key at all.
  for (const auto& c : cases) {
    ProbeGrid g;
    g.show();
    // sendKeyEvent sets the text apart from the key code, so a case can pair a key with control
    // text such as 0x7f that the grid must not pass on.
    QTest::sendKeyEvent(QTest::Press, &g, c.Code, QString::fromLatin1(c.Text), c.Mods);
    std::vector<int> keys;
    for (const auto& k : g.Keys) keys.push_back(k.first);
    EXPECT_EQ(keys, c.Vk ? std::vector<int>{c.Vk} : std::vector<int>{}) << c.Name;
    EXPECT_EQ(g.Chars, c.Chars) << c.Name;
  }
}

TEST(Grid, DoubleClickReportsDblClickThenAPressWithDouble) {
  ProbeGrid g;
  g.show();
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 50));
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 50));
  // The release of the first click has no hook, so Mouse holds press, DblClick and the second
  // press with ssDouble.
  ASSERT_GE(g.Mouse.size(), 3u);
  EXPECT_EQ(g.Mouse[0], "down 90,50");
  EXPECT_EQ(g.Mouse[1], "dblclick");
  EXPECT_EQ(g.Mouse[2], "down2 90,50");
}

TEST(Grid, PressSelectsAndTimerScrollsTowardsThePointer) {
  ProbeGrid g;
  g.show();
  // (90, 50) lies in column 2 (x 80–129) and row 2 (y 40–59), so the press moves there and starts
  // gsSelecting.
  QTest::mousePress(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 50));
  EXPECT_EQ(g.GridState(), gsSelecting);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 2);

  // Pointer inside the visible cells: no move.
  QPoint inside = g.viewport()->mapToGlobal(QPoint(90, 50));
  // Ticks read the pointer through this source; it is reset to nullptr at the end so later tests
  // see the real cursor.
  SetCursorPosSource([&] { return inside; });
  g.Tick();
  EXPECT_EQ(g.Row(), 2);
  // Below the last visible row: one row per tick.
  QPoint below = g.viewport()->mapToGlobal(QPoint(90, g.Viewport(true) + 30));
  SetCursorPosSource([&] { return below; });
  const int rowsBefore = g.Row();
  g.Tick();
  g.Tick();
  EXPECT_EQ(g.Row(), rowsBefore + 2);
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 50));
  EXPECT_EQ(g.GridState(), gsNormal);
  const int rowAfter = g.Row();
  g.Tick();
  EXPECT_EQ(g.Row(), rowAfter);  // not selecting: ticks do nothing
  SetCursorPosSource(nullptr);
}

TEST(Grid, FixedCellPressDoesNotSelect) {
  ProbeGrid g;
  g.show();
  // (10, 50) lies in fixed column 0: the state stays normal and Col keeps its first value, 1.
  QTest::mousePress(g.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
  EXPECT_EQ(g.GridState(), gsNormal);
  EXPECT_EQ(g.Col(), 1);
}
