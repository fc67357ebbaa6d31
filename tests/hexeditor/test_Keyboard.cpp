// Caret, selection and typing driven by real key events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "EditorFixture.h"
#include "platform/Forms.h"

namespace {

// Keyboard state as the control sees it: Shift held while a test says so.
struct HeldKeys {
  // Flag consulted by the installed shift-state source, so it should be true only around a key
  // event that the control must see with Shift physically held.
  bool Shift = false;
  HeldKeys() {
    // Routes the control's physical Shift query to this flag; the destructor resets it to nullptr
    // so nothing can call back into this object after it is gone.
    SetPhysicalShiftStateSource([this] { return Shift ? TShiftState{ssShift} : TShiftState{}; });
  }
  ~HeldKeys() { SetPhysicalShiftStateSource(nullptr); }
};

// Each test gets a shown 700x400 editor holding 40 loaded bytes whose values equal their positions
// (Byte(2) is 2, Byte(6) is 5 after an insert at 5), with the caret at the start.
class Keyboard : public ::testing::Test {
protected:
  // Declared before the editor, so it is constructed first and destroyed last, and the editor can
  // query Shift for its whole lifetime.
  HeldKeys held;
  TCustomVXHexEditor ed;

  void SetUp() override {
    ed.resize(700, 400);
    ed.show();
    LoadBytes(ed, Counting(40));
    ed.setFocus();
  }

  // "caret 5.1 hex" = byte 5, second nibble, hex field; "[2..5 @2]" = selection with anchor.
  std::string State() const {
    // Position comes from the current grid cell, so it also covers the append position in insert
    // mode, which holds no byte.
    std::string s = "caret " + std::to_string(ed.CellToPosition(ed.Col(), ed.Row()));
    if (ed.CaretInCharField()) s += " char";
    else s += ed.CaretOnSecondNibble() ? ".1 hex" : ".0 hex";
    // Printed low..high with the anchor after "@", so a selection grown leftwards past its anchor
    // still reads in order, e.g. [1..2 @2].
    if (ed.HasSelection())
      s += " [" + std::to_string(ed.SelLow()) + ".." + std::to_string(ed.SelHigh()) + " @" +
           std::to_string(ed.SelAnchor()) + "]";
    return s;
  }

  void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&ed, k, m); }
  void Type(const char* text) { QTest::keyClicks(&ed, QString::fromLatin1(text)); }
  // The flag is set before the events and cleared after the release, so the control's physical
  // query agrees with the ShiftModifier on every event of the press, click and release sequence.
  void ShiftKey(Qt::Key k) {
    held.Shift = true;
    QTest::keyPress(&ed, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(&ed, k, Qt::ShiftModifier);
    QTest::keyRelease(&ed, Qt::Key_Shift, Qt::NoModifier);
    held.Shift = false;
  }
  void ToByte(int p, bool second = false) {
    // With false, this is the hex-field cell of the byte's first nibble; the second nibble is the
    // next column, hence the +1.
    const TGridCoord c = ed.PositionToCell(p, false);
    ed.MoveCurrentCell(c.X + (second ? 1 : 0), c.Y, true);
  }
  uint8_t Byte(int p) { return ed.GetByte(p); }
};

}  // namespace

// Overwrite typing: 0x3C with 'a' replaces the high nibble (0xAC) and moves to the second nibble;
// '1' then replaces the low nibble (0xA1) and steps to byte 6, with the size unchanged.
TEST_F(Keyboard, OverwriteTypingGoesNibbleByNibble) {
  ed.SetByte(5, 0x3C);
  ToByte(5);
  Type("a");
  EXPECT_EQ(Byte(5), 0xAC);
  EXPECT_EQ(State(), "caret 5.1 hex");
  Type("1");
  EXPECT_EQ(Byte(5), 0xA1);
  EXPECT_EQ(State(), "caret 6.0 hex");
  EXPECT_TRUE(ed.HasChanged(5));
  EXPECT_EQ(ed.DataSize(), 40);
}

TEST_F(Keyboard, SwappedNibblesTypeTheLowHalfFirst) {
  // With swapped nibbles the first typed digit goes to the low half, so 0x3C becomes 0x3A rather
  // than 0xAC.
  ed.SetSwapNibbles(true);
  ed.SetByte(5, 0x3C);
  ToByte(5);
  Type("a");
  EXPECT_EQ(Byte(5), 0x3A);
}

// The first digit inserts a whole byte 0x70, pushing the old byte 5 (value 5) to position 6; the
// second digit fills the low half of that same byte (0x72) without inserting again, so the size
// stays 41.
TEST_F(Keyboard, InsertModeTypingInsertsAUnit) {
  ed.SetInsertMode(true);
  ToByte(5);
  Type("7");
  EXPECT_EQ(ed.DataSize(), 41);
  EXPECT_EQ(Byte(5), 0x70);
  EXPECT_EQ(Byte(6), 5);
  EXPECT_EQ(State(), "caret 5.1 hex");
  Type("2");
  EXPECT_EQ(Byte(5), 0x72);
  EXPECT_EQ(ed.DataSize(), 41);
  EXPECT_EQ(State(), "caret 6.0 hex");
}

// With two-byte units one digit inserts a full unit: the size grows by 2, the digit lands in the
// high half of byte 4, byte 5 is zero, and the old byte 4 moves to position 6.
TEST_F(Keyboard, InsertModeWithTwoByteUnits) {
  ed.SetInsertMode(true);
  ed.SetBytesPerUnit(2);
  ToByte(4);
  Type("7");
  EXPECT_EQ(ed.DataSize(), 42);
  EXPECT_EQ(Byte(4), 0x70);
  EXPECT_EQ(Byte(5), 0x00);
  EXPECT_EQ(Byte(6), 4);
}

// Tab switches to the character field on the same byte; typed characters pass through the current
// translation, so after tkBCD the same letter stores a different byte.
TEST_F(Keyboard, CharacterFieldTypesThroughTheTranslation) {
  ToByte(3);
  Key(Qt::Key_Tab);
  EXPECT_EQ(State(), "caret 3 char");
  Type("A");
  EXPECT_EQ(Byte(3), 'A');
  EXPECT_EQ(State(), "caret 4 char");
  ed.SetTranslation(tkBCD);
  Type("A");
  EXPECT_EQ(Byte(4), 0xC1);
}

TEST_F(Keyboard, RejectedCharactersFireInvalidKey) {
  int invalid = 0;
  ed.OnInvalidKey = [&](QObject*) { ++invalid; };
  ToByte(2);
  // 'g' is not a hex digit: the handler fires once while the byte and the caret stay put.
  Type("g");
  EXPECT_EQ(invalid, 1);
  EXPECT_EQ(Byte(2), 2);
  EXPECT_EQ(State(), "caret 2.0 hex");
  ed.SetTranslation(tkBCD);
  Key(Qt::Key_Tab);
  // The division sign has EBCDIC code 04h: not typeable.
  QKeyEvent divide(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xF7)));
  // The event has key code 0 and carries only text, so the control must judge it by the character
  // alone.
  QCoreApplication::sendEvent(&ed, &divide);
  EXPECT_EQ(invalid, 2);
  // Neither rejected key left anything to undo.
  EXPECT_FALSE(ed.CanUndo());
}

TEST_F(Keyboard, ReadOnlyViewIgnoresTyping) {
  ed.SetReadOnlyView(true);
  ToByte(2);
  Type("ff");
  EXPECT_EQ(Byte(2), 2);
}

// The caret starts on the second nibble of the last byte, where Right has nowhere to go in
// overwrite mode; insert mode adds exactly one more stop.
TEST_F(Keyboard, RightStopsAtTheEndOfTheData) {
  ToByte(39, true);
  Key(Qt::Key_Right);
  EXPECT_EQ(State(), "caret 39.1 hex");
  ed.SetInsertMode(true);
  Key(Qt::Key_Right);
  EXPECT_EQ(State(), "caret 40.0 hex");  // the append position
  Key(Qt::Key_Right);
  EXPECT_EQ(State(), "caret 40.0 hex");
  ed.SetInsertMode(false);  // off on the append position: back to the last byte
  EXPECT_EQ(ed.CaretPosition(), 39);
  // 40 bytes fill three 16-byte data rows after the two leading rows, five rows in all.
  EXPECT_EQ(ed.RowCount(), 5);
}

TEST_F(Keyboard, ShiftSelectsInOverwriteMode) {
  ToByte(2);
  ShiftKey(Qt::Key_Right);
  ShiftKey(Qt::Key_Right);
  ShiftKey(Qt::Key_Right);
  // Three Shift+Right steps from byte 2 select 2..5, anchored at 2, with the caret on byte 5.
  EXPECT_EQ(State(), "caret 5.0 hex [2..5 @2]");
  for (int i = 0; i < 4; ++i) ShiftKey(Qt::Key_Left);
  // Four Shift+Left steps take the caret from 5 to 1, across the anchor; the selection is now 1..2
  // and stays anchored at 2.
  EXPECT_EQ(State(), "caret 1.0 hex [1..2 @2]");
  // SelectionStart reports the anchor and SelectionEnd the caret side, so here Start is greater
  // than End.
  EXPECT_EQ(ed.SelectionStart(), 2);
  EXPECT_EQ(ed.SelectionEnd(), 1);
  Key(Qt::Key_Right);  // no Shift: the selection goes
  EXPECT_FALSE(ed.HasSelection());
}

TEST_F(Keyboard, ShiftSelectsBetweenBytesInInsertMode) {
  ed.SetInsertMode(true);
  ToByte(2);
  ShiftKey(Qt::Key_Right);
  ShiftKey(Qt::Key_Right);
  // In insert mode the caret sits between bytes, so two steps from 2 reach position 4 while
  // selecting only bytes 2 and 3.
  EXPECT_EQ(State(), "caret 4.0 hex [2..3 @2]");
  Key(Qt::Key_Left);
  EXPECT_FALSE(ed.HasSelection());
}

TEST_F(Keyboard, NavigationKeys) {
  ToByte(20);
  Key(Qt::Key_Home);
  // 20 lies in the row of bytes 16..31, so Home goes to byte 16 and End to the second nibble of
  // byte 31.
  EXPECT_EQ(State(), "caret 16.0 hex");
  Key(Qt::Key_End);
  EXPECT_EQ(State(), "caret 31.1 hex");
  Key(Qt::Key_Up);
  // Up keeps the nibble column: from 31.1 one row up is 15.1.
  EXPECT_EQ(State(), "caret 15.1 hex");
  Key(Qt::Key_Up);  // already on the first row
  EXPECT_EQ(State(), "caret 15.1 hex");
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(State(), "caret 39.0 hex");
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(State(), "caret 0.0 hex");
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);  // no fourth row of data
  EXPECT_EQ(State(), "caret 32.0 hex");
  // Ctrl+T switches to the character field on the same byte; Ctrl+Left from there lands on byte 16
  // in the hex field.
  Key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(State(), "caret 32 char");
  Key(Qt::Key_Left);
  EXPECT_EQ(State(), "caret 31 char");
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(State(), "caret 16.0 hex");
}

TEST_F(Keyboard, DeleteAndBackspace) {
  ToByte(5);
  Key(Qt::Key_Delete);  // overwrite mode: only Ctrl+Delete deletes
  EXPECT_EQ(ed.DataSize(), 40);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(ed.DataSize(), 39);
  // Byte 5 was removed, so the byte valued 6 moved down to position 5.
  EXPECT_EQ(Byte(5), 6);
  ed.SetInsertMode(true);
  ToByte(5);
  // In insert mode Backspace removes the byte before the caret (position 4), so the value 6 moves
  // to 4 and the caret follows it.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(ed.DataSize(), 38);
  EXPECT_EQ(Byte(4), 6);
  EXPECT_EQ(ed.CaretPosition(), 4);
}

TEST_F(Keyboard, BookmarksWithCtrlShiftDigitAndCtrlDigit) {
  ToByte(17);
  // Ctrl+Shift+digit stores the caret position in that bookmark; Ctrl+digit jumps to it;
  // Ctrl+Shift+digit again on the same position clears it to -1.
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ed.Bookmark(3).Position, 17);
  ToByte(0);
  Key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(ed.CaretPosition(), 17);
  Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ed.Bookmark(3).Position, -1);
}

TEST_F(Keyboard, InsertTogglesInsertMode) {
  Key(Qt::Key_Insert);
  EXPECT_TRUE(ed.InsertMode());
  Key(Qt::Key_Insert);
  EXPECT_FALSE(ed.InsertMode());
}

TEST_F(Keyboard, SelectionPropertyErrors) {
  // Valid positions are 0..39 for 40 bytes, so 40 and -1 are rejected for the start; for the end,
  // -1 is accepted and clears the selection.
  EXPECT_THROW(ed.SetSelectionStart(40), EVXHexEditor);
  EXPECT_THROW(ed.SetSelectionStart(-1), EVXHexEditor);
  EXPECT_THROW(ed.SetSelectionEnd(40), EVXHexEditor);
  ed.SelectRange(3, 8);
  ed.SetSelectionEnd(-1);
  EXPECT_FALSE(ed.HasSelection());
  ed.SetSelectionStart(10);
  ed.SetSelectionEnd(4);
  // The start becomes the anchor and the caret position; the printed range is ordered low to high.
  EXPECT_EQ(State(), "caret 10.0 hex [4..10 @10]");
}

TEST_F(Keyboard, ManyMovesGiveOneNotification) {
  // Flushes notifications posted during SetUp so that only the moves below are counted.
  QCoreApplication::sendPostedEvents(&ed);
  int calls = 0;
  ed.OnSelectionChanged = [&](QObject*) { ++calls; };
  for (int i = 0; i < 8; ++i) Key(Qt::Key_Right);
  // Moves only post the notification; the eight are delivered together as one call when posted
  // events are flushed.
  EXPECT_EQ(calls, 0);
  QCoreApplication::sendPostedEvents(&ed);
  EXPECT_EQ(calls, 1);
}

TEST(KeyboardFocus, TabLeavesTheControlWhenItDoesNotWantTabs) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* ed = new TCustomVXHexEditor;
  auto* edit = new QLineEdit;
  layout->addWidget(ed);
  layout->addWidget(edit);
  form.show();
  LoadBytes(*ed, Counting(20));
  ed->setFocus();
  // Without an active window the editor cannot hold keyboard focus, and the assertion below would
  // fail.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(ed->hasFocus());
  ed->SetWantTabs(false);
  // Ctrl+T still switches fields when WantTabs is off; the plain Tab that follows moves focus to
  // the next widget instead.
  QTest::keyClick(ed, Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(ed->CaretInCharField());
  QTest::keyClick(ed, Qt::Key_Tab);
  EXPECT_TRUE(edit->hasFocus());
}

TEST(KeyboardEmpty, TypingIntoAnEmptyDocumentAppendsInInsertModeOnly) {
  TCustomVXHexEditor ed;
  ed.show();
  ed.setFocus();
  // In overwrite mode an empty document has no byte to overwrite, so both digits are dropped.
  QTest::keyClicks(&ed, QStringLiteral("ab"));
  EXPECT_EQ(ed.DataSize(), 0);
  ed.SetInsertMode(true);
  // In insert mode the four digits make two whole bytes, and the caret ends on the append position
  // after them.
  QTest::keyClicks(&ed, QStringLiteral("abcd"));
  ASSERT_EQ(ed.DataSize(), 2);
  EXPECT_EQ(ed.GetByte(0), 0xAB);
  EXPECT_EQ(ed.GetByte(1), 0xCD);
  EXPECT_EQ(ed.CellToPosition(ed.Col(), ed.Row()), 2);  // on the append position
  QTest::keyClick(&ed, Qt::Key_Tab);
  QTest::keyClicks(&ed, QStringLiteral("Hi"));
  EXPECT_EQ(ed.DataSize(), 4);
  EXPECT_EQ(ed.GetByte(2), 'H');
  EXPECT_EQ(ed.GetByte(3), 'i');
  while (ed.CanUndo()) ed.Undo();
  EXPECT_EQ(ed.DataSize(), 0);
}

// Keys that type nothing of their own, with the text the desktop puts into their events (X11
// gives Delete the DEL code, Ctrl+Backspace may give it too): only the key table decides what
// they do, in both fields and both modes. Keypad digits and signs with NumLock are characters.
TEST(KeyboardNonCharacterKeys, OnlyTheKeyTableActs) {
  const char* const same = nullptr;  // the document stays "ABCDEF"
  const struct {
    const char* Name;
    Qt::Key Code;
    Qt::KeyboardModifiers Mods;
    const char* Text;
    bool Character;
    // Document "ABCDEF", caret on "C": hex overwrite, hex insert, character overwrite, character insert.
    const char* After[4];
  } cases[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", false, {same, "ABDEF", same, "ABDEF"}},
      {"keypad Delete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", false, {same, "ABDEF", same, "ABDEF"}},
      {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, "\x7f", false, {"ABDEF", "ABDEF", "ABDEF", "ABDEF"}},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", false, {same, "ACDEF", same, "ACDEF"}},
      {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f", false, {same, "ACDEF", same, "ACDEF"}},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", false, {same, same, same, same}},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", false, {same, same, same, same}},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "\t", false, {same, same, same, same}},
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", false, {same, same, same, same}},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\n", false, {same, same, same, same}},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", false, {same, same, same, same}},
      {"keypad 7 without NumLock", Qt::Key_Home, Qt::KeypadModifier, "", false, {same, same, same, same}},
      {"keypad 5 without NumLock", Qt::Key_Clear, Qt::KeypadModifier, "", false, {same, same, same, same}},
      {"keypad 3 without NumLock", Qt::Key_PageDown, Qt::KeypadModifier, "", false, {same, same, same, same}},
      {"F5", Qt::Key_F5, Qt::NoModifier, "", false, {same, same, same, same}},
      {"dead circumflex", Qt::Key_Dead_Circumflex, Qt::NoModifier, "", false, {same, same, same, same}},
      {"dead acute with its sign", Qt::Key_Dead_Acute, Qt::NoModifier, "\xb4", false, {same, same, same, same}},
      {"keypad 1 with NumLock", Qt::Key_1, Qt::KeypadModifier, "1", true,
       {"AB\x13" "DEF", "AB\x10" "CDEF", "AB1DEF", "AB1CDEF"}},
      {"keypad * with NumLock", Qt::Key_Asterisk, Qt::KeypadModifier, "*", true, {same, same, "AB*DEF", "AB*CDEF"}},
  };
  for (const auto& c : cases) {
    for (int variant = 0; variant < 4; ++variant) {
      // Variants 0..3 follow the After column order: bit 1 selects the character field, bit 0
      // selects insert mode.
      const bool inChar = variant >= 2, insert = variant % 2 == 1;
      const std::string where = std::string(c.Name) + (inChar ? ", character field" : ", hex field") +
                                (insert ? ", insert mode" : ", overwrite mode");
      // A fresh editor for each case and variant, so no edit or undo state carries over.
      TCustomVXHexEditor ed;
      ed.resize(700, 300);
      ed.show();
      ed.setFocus();
      LoadBytes(ed, QByteArray("ABCDEF"));
      ed.SetInsertMode(insert);
      const TGridCoord cell = ed.PositionToCell(2, inChar);
      ed.MoveCurrentCell(cell.X, cell.Y, true);
      int invalid = 0;
      std::vector<uint8_t> chars;
      ed.OnInvalidKey = [&](QObject*) { ++invalid; };
      // Collects every character byte the control hands to character handling; keys that are not
      // characters must produce none.
      ed.OnKeyPress = [&](QObject*, uint8_t& k) { chars.push_back(k); };

      // The explicit text makes the event carry what the desktop puts into it, not what Qt would
      // pick for the key.
      QTest::sendKeyEvent(QTest::Click, &ed, c.Code, QString::fromLatin1(c.Text), c.Mods);

      const QByteArray want(c.After[variant] ? c.After[variant] : "ABCDEF");
      QByteArray have(ed.DataSize(), '\0');
      ed.ReadBuffer(have.data(), 0, ed.DataSize());
      // Compared as spaced hex strings, so a failure shows the bytes readably.
      EXPECT_EQ(have.toHex(' ').toStdString(), want.toHex(' ').toStdString()) << where;
      EXPECT_EQ(ed.DataSize(), want.size()) << where;
      if (c.Character) {
        EXPECT_EQ(chars, std::vector<uint8_t>{static_cast<uint8_t>(c.Text[0])}) << where;
      } else {
        EXPECT_TRUE(chars.empty()) << where << ": character " << (chars.empty() ? 0 : int(chars[0]));
        EXPECT_EQ(invalid, 0) << where;
      }
    }
  }
}
