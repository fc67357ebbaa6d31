// The data inspector dock: its switch in "&Fenster", its own settings section, following the
// caret of the active editor, and writing values through the editor's editing operations.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include "MainFixture.h"
#include "app/untDataDock.h"
#include "hexeditor/VXHUndoStorage.h"
#include "platform/IniFiles.h"

namespace {

class Inspector : public MainWindowFixture {
protected:
  TfrmInspector& Dock() { return *Main->frmInspector; }
  QString Value(TInspectorField f) { return Dock().Edit(f)->text(); }
  // A new window holding the bytes, caret on Position, the inspector shown and caught up.
  TVXHexEditorEx& Open(const QByteArray& bytes, int position) {
    Main->acFileNew->trigger();
    TVXHexEditorEx& ed = Active();
    ed.AppendBuffer(bytes.constData(), static_cast<int>(bytes.size()), QString(), false);
    ed.SetInsertMode(false);  // overwrite mode: change marks are kept
    ed.SetModified(false);  // also empties the undo storage
    ed.Seek(position, 0);
    if (Dock().isHidden()) Main->miWindowInspector->trigger();
    Main->UpdateCharsetCommands();
    QCoreApplication::processEvents();
    return ed;
  }
  // Types an entry into a field and presses Enter, as the user does.
  void Enter(TInspectorField f, const QString& text) {
    QLineEdit* edit = Dock().Edit(f);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  static QByteArray Bytes(TVXHexEditorEx& ed) {
    QByteArray r(ed.DataSize(), '\0');
    if (!r.isEmpty()) ed.ReadBuffer(r.data(), 0, ed.DataSize());
    return r;
  }
};

}  // namespace

TEST_F(Inspector, TheSwitchInFensterSurvivesTheWindowListAndShowsTheDock) {
  EXPECT_TRUE(Dock().isHidden());  // hidden until the user wants it
  EXPECT_EQ(Main->miWindowInspector->text(), QStringLiteral("&Dateninspektor"));
  EXPECT_EQ(Dock().windowTitle(), QStringLiteral("Dateninspektor"));
  Main->acFileNew->trigger();
  Main->acFileNew->trigger();
  for (int i = 0; i < 2; ++i) {
    emit Main->miWindow->aboutToShow();  // rebuilds the list of open windows
    const QList<QAction*> items = Main->miWindow->actions();
    const qsizetype at = items.indexOf(Main->miWindowInspector);
    ASSERT_GE(at, 0);
    EXPECT_EQ(items.indexOf(Main->miWindowArrange), at - 2);  // the five items, a line, the switch
    EXPECT_EQ(items.indexOf(Main->miWindowStructure), at + 1);  // the structure's switch
    EXPECT_EQ(items.indexOf(Main->miWindowBookmarks), at + 2);  // the bookmark list's switch
    EXPECT_EQ(items.size(), at + 3 + 1 + 6 + 1 + 2);            // a line, the six of comparing, a line, the two windows
  }
  Main->miWindowInspector->trigger();
  EXPECT_FALSE(Dock().isHidden());
  EXPECT_TRUE(Main->miWindowInspector->isChecked());
  Main->miWindowInspector->trigger();
  EXPECT_TRUE(Dock().isHidden());
}

TEST_F(Inspector, ItsStateLivesInItsOwnSectionOfTheSettingsFile) {
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  Main->miWindowInspector->trigger();
  Dock().cbBigEndian->setChecked(true);
  Main->close();
  const TIniFile file(ini);
  QStringList editor, own;
  file.ReadSection(QStringLiteral("EDITOR"), editor);
  file.ReadSectionValues(QStringLiteral("Dateninspektor"), own);
  EXPECT_EQ(editor.size(), 33);  // the thirty, the find-all marks' colour, the bookmark option, the comparison colour
  EXPECT_EQ(own.mid(0, 2), QStringList({QStringLiteral("Sichtbar=1"), QStringLiteral("BigEndian=1")}));

  Main = std::make_unique<TfrmMain>(ini);
  Main->show();
  EXPECT_FALSE(Dock().isHidden());
  EXPECT_TRUE(Dock().cbBigEndian->isChecked());
  Main->miWindowInspector->trigger();
  Main->close();
  TIniFile(ini).ReadSectionValues(QStringLiteral("Dateninspektor"), own);
  EXPECT_EQ(own.mid(0, 2), QStringList({QStringLiteral("Sichtbar=0"), QStringLiteral("BigEndian=1")}));
}

// Where the dock was: its side and width, or floating with its place, come back at the next start.
TEST_F(Inspector, ItsSideWidthAndFloatingPlaceSurviveARestart) {
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  auto restart = [&] {
    Main->close();
    Main = std::make_unique<TfrmMain>(ini);
    Main->resize(900, 700);
    Main->show();
    QCoreApplication::processEvents();
  };
  auto value = [&](const char* key) { return TIniFile(ini).ReadString(QStringLiteral("Dateninspektor"), key, "?"); };

  Main->miWindowInspector->trigger();
  Main->addDockWidget(Qt::LeftDockWidgetArea, &Dock());
  Main->resizeDocks({&Dock()}, {333}, Qt::Horizontal);
  QCoreApplication::processEvents();
  const int width = Dock().width();
  restart();
  EXPECT_EQ(value("Seite"), QStringLiteral("Links"));
  EXPECT_EQ(value("Breite"), QString::number(width));
  EXPECT_EQ(Main->dockWidgetArea(&Dock()), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(Dock().isFloating());
  EXPECT_EQ(Dock().width(), width);

  Dock().setFloating(true);
  Dock().setGeometry(40, 50, 260, 400);
  QCoreApplication::processEvents();
  const QRect place = Dock().geometry();
  restart();
  EXPECT_EQ(value("Schwebend"), QStringLiteral("1"));
  EXPECT_TRUE(Dock().isFloating());
  EXPECT_EQ(Dock().geometry(), place);
  EXPECT_FALSE(Dock().isHidden());
}

// Values no window can use give the defaults: the right side, docked, the window's own width.
TEST_F(Inspector, SettingsItCannotUseGiveTheDefaults) {
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  struct TCase {
    const char* Side;
    const char* Width;
    const char* Floating;
    const char* Position;
  } cases[] = {
      {"oben", "-5", "0", ""},
      {"", "99999999", "1", "10,10,0,0"},
      {"Rechts", "abc", "1", "1,2,3"},
      {"RECHTS", "20", "1", "-999999,5,100,100"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Side);
    Main.reset();
    {
      TIniFile f(ini);
      f.WriteString("Dateninspektor", "Sichtbar", "1");
      f.WriteString("Dateninspektor", "Seite", c.Side);
      f.WriteString("Dateninspektor", "Breite", c.Width);
      f.WriteString("Dateninspektor", "Schwebend", c.Floating);
      f.WriteString("Dateninspektor", "Position", c.Position);
    }
    ReadInspectorSettings(ini);
    EXPECT_FALSE(InspectorOptions.LeftSide);
    EXPECT_EQ(InspectorOptions.Width, 0);
    EXPECT_TRUE(InspectorOptions.FloatingGeometry.isNull());
    Main = std::make_unique<TfrmMain>(ini);
    Main->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->dockWidgetArea(&Dock()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(Dock().isHidden());
  }
}

TEST_F(Inspector, ValuesFollowTheCaretThroughTheCoalescedNotification) {
  TVXHexEditorEx& ed = Open(QByteArray::fromHex("00ff01020304050607080910"), 1);
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("255"));
  EXPECT_EQ(Value(ifInt16), QStringLiteral("511"));  // ff 01
  Dock().cbBigEndian->setChecked(true);
  EXPECT_EQ(Value(ifInt16), QStringLiteral("-255"));  // ff01
  Dock().cbBigEndian->setChecked(false);

  // Caret moves are seen once the editor's notification arrives, not before.
  ed.Seek(4, 0);
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("255"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("3"));

  // The last bytes of the document: what runs past the end shows "-" and cannot be edited.
  ed.Seek(10, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(ifUInt16), QStringLiteral("4105"));  // 09 10
  EXPECT_EQ(Value(ifUInt32), QStringLiteral("-"));
  EXPECT_EQ(Value(ifFloat64), QStringLiteral("-"));
  EXPECT_TRUE(Dock().Edit(ifUInt32)->isReadOnly());
  EXPECT_FALSE(Dock().Edit(ifUInt16)->isReadOnly());

  // Data changes reach it the same way, undo included.
  ed.Seek(2, 0);
  ed.ChangeByte(2, 0x01, 0x41, QString());
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(ifCharacter), QStringLiteral("A U+0041"));
  Main->acUndo->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("1"));

  // The character field speaks the window's character set.
  ed.ChangeByte(2, 0x01, 0x80, QString());
  QCoreApplication::processEvents();
  Main->CharsetItems.at(tkMac)->trigger();
  EXPECT_EQ(Dock().Caption(ifCharacter)->text(), QStringLiteral("Zeichen (Macintosh)"));
  EXPECT_EQ(Value(ifCharacter), QStringLiteral("Ä U+00C4"));
}

TEST_F(Inspector, AnotherWindowAndNoWindowAtAll) {
  Open(QByteArray::fromHex("2a"), 0);
  TfrmDavAru* first = Main->ActiveEditorWindow();
  Open(QByteArray::fromHex("07"), 0);
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("7"));
  Main->MDIClient()->setActiveSubWindow(first);
  QCoreApplication::processEvents();
  EXPECT_EQ(Value(ifUInt8), QStringLiteral("42"));
  Main->acCloseAll->trigger();
  FlushDeletes();
  Main->UpdateCharsetCommands();
  for (int i = 0; i < InspectorFieldCount; ++i) {
    EXPECT_EQ(Dock().Edit(TInspectorField(i))->text(), QStringLiteral("-"));
    EXPECT_TRUE(Dock().Edit(TInspectorField(i))->isReadOnly());
  }
}

TEST_F(Inspector, EditingA32BitValueWritesFourBytesAsOneUndoStep) {
  const QByteArray before = QByteArray::fromHex("aabbccddeeaa1122");
  TVXHexEditorEx& ed = Open(before, 2);
  ed.SetChanged(7, true);  // an earlier change elsewhere keeps its mark
  ed.ChangeByte(0, 0xAA, 0xAB, QString());
  QCoreApplication::processEvents();
  const int records = ed.UndoStorage().RecordCount();

  Enter(ifInt32, QStringLiteral("-2"));
  EXPECT_EQ(Bytes(ed).toHex(), QByteArray("abbbfeffffff1122"));
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Errors().join(u'\n').toStdString();
  for (int p = 2; p < 6; ++p) EXPECT_TRUE(ed.HasChanged(p)) << p;
  EXPECT_TRUE(ed.HasChanged(7));
  EXPECT_EQ(ed.CaretPosition(), 2);
  EXPECT_EQ(Value(ifInt32), QStringLiteral("-2"));

  Main->acUndo->trigger();  // one step takes back all four bytes ...
  EXPECT_EQ(Bytes(ed).toHex(), QByteArray("abbbccddeeaa1122"));
  for (int p = 2; p < 6; ++p) EXPECT_FALSE(ed.HasChanged(p)) << p;
  EXPECT_EQ(ed.UndoStorage().RecordCount(), records);
  Main->acUndo->trigger();  // ... and the next one the change before it
  EXPECT_EQ(Bytes(ed), before);

  // Only the bytes that differ are written: an equal value is no step at all.
  ed.Seek(4, 0);
  QCoreApplication::processEvents();
  Enter(ifUInt16, QStringLiteral("0xaaee"));
  EXPECT_EQ(Bytes(ed), before);
  EXPECT_FALSE(ed.CanUndo());
}

TEST_F(Inspector, EveryKindOfFieldWritesAtTheCaret) {
  const struct {
    TInspectorField Field;
    const char* Text;
    const char* Bytes;
  } cases[] = {
      {ifUInt8, "65", "41000000000000000000"},          {ifInt16, "-2", "feff0000000000000000"},
      {ifFloat32, "1,5", "0000c03f000000000000"},       {ifFloat64, "1", "000000000000f03f0000"},
      {ifInt64, "-1", "ffffffffffffffff0000"},          {ifBinary, "1010", "0a000000000000000000"},
      {ifOctal, "101", "41000000000000000000"},         {ifCharacter, "€", "80000000000000000000"},
      {ifUtf8, "😀", "f09f9880000000000000"},            {ifUtf16, "U+20AC", "ac200000000000000000"},
      {ifUnixTime, "-1", "ffffffff000000000000"},       {ifDosDateTime, "15.03.2024 14:30:10", "c5736f58000000000000"},
  };
  for (const auto& c : cases) {
    TVXHexEditorEx& ed = Open(QByteArray(10, '\0'), 0);
    Enter(c.Field, QString::fromUtf8(c.Text));
    EXPECT_EQ(Bytes(ed).toHex(), QByteArray(c.Bytes)) << c.Text;
    EXPECT_TRUE(Script.Errors().isEmpty()) << c.Text << ": " << Script.Errors().join(u'\n').toStdString();
    Script.Log.clear();
    ed.SetModified(false);
  }
}

TEST_F(Inspector, ABadEntryIsReportedAndChangesNothing) {
  const QByteArray before = QByteArray::fromHex("0102030405");
  TVXHexEditorEx& ed = Open(before, 3);
  const struct {
    TInspectorField Field;
    const char* Text;
    const char* Message;
  } cases[] = {
      {ifInt8, "300", "Der Wert muss zwischen -128 und 127 liegen."},
      {ifInt16, "eins", "\"eins\" ist keine gültige ganze Zahl."},
      // Fits the field, but not before the end of the data.
      {ifUtf8, "€", "Der Wert braucht 3 Bytes, bis zum Ende der Daten bleiben aber nur 2."},
  };
  for (const auto& c : cases) {
    Enter(c.Field, QString::fromUtf8(c.Text));
    EXPECT_EQ(Script.Errors(), QStringList(QStringLiteral("error: ") + QString::fromUtf8(c.Message))) << c.Text;
    Script.Log.clear();
    EXPECT_EQ(Bytes(ed), before);
    EXPECT_FALSE(ed.CanUndo());
    EXPECT_FALSE(ed.Modified());
    EXPECT_EQ(Dock().Edit(c.Field)->text(), QString::fromUtf8(c.Text));  // left for correcting
  }
  // Escape gives the shown value back.
  QTest::keyClick(Dock().Edit(ifUtf8), Qt::Key_Escape);
  EXPECT_EQ(Value(ifUtf8), QStringLiteral("U+0004"));
}

TEST_F(Inspector, AReadOnlyViewRefuses) {
  const QByteArray before = QByteArray::fromHex("0102030405");
  TVXHexEditorEx& ed = Open(before, 0);
  Main->miReadOnly->trigger();  // F2: the edit mode goes off
  ASSERT_TRUE(ed.ReadOnlyView());
  Main->UpdateCharsetCommands();
  EXPECT_TRUE(Dock().Edit(ifUInt8)->isReadOnly());
  EXPECT_FALSE(Dock().WriteField(ifUInt8, QStringLiteral("9")));
  Enter(ifUInt8, QStringLiteral("9"));
  EXPECT_EQ(Bytes(ed), before);
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_TRUE(Script.Errors().isEmpty());
  Main->miReadOnly->trigger();
  Main->UpdateCharsetCommands();
  EXPECT_FALSE(Dock().Edit(ifUInt8)->isReadOnly());
  EXPECT_TRUE(Dock().WriteField(ifUInt8, QStringLiteral("9")));
  EXPECT_EQ(ed.GetByte(0), 9);
}

TEST_F(Inspector, EnterOnAnUnchangedValueWritesNothing) {
  // A NaN with a payload of its own would come back as the plain NaN if it were written.
  const QByteArray nan = QByteArray::fromHex("0100c07f");
  TVXHexEditorEx& ed = Open(nan, 0);
  ASSERT_EQ(Value(ifFloat32), QStringLiteral("NaN"));
  QTest::keyClick(Dock().Edit(ifFloat32), Qt::Key_Return);
  EXPECT_EQ(Bytes(ed), nan);
  EXPECT_FALSE(ed.CanUndo());
}

// A floating inspector in a larger font grows with its contents instead of cutting its
// captions ("8 Bit mit Vorzeiche").
TEST_F(Inspector, AFloatingInspectorIsAsWideAsItsContentsInALargerFont) {
  Open(QByteArray(16, '\x80'), 0);
  Dock().setFloating(true);
  Dock().resize(200, 500);
  QCoreApplication::processEvents();
  QFont large = Dock().font();
  large.setPointSize(large.pointSize() * 2);
  Dock().setFont(large);
  QCoreApplication::processEvents();
  const QList<QLabel*> captions = Dock().findChildren<QLabel*>();
  ASSERT_FALSE(captions.isEmpty());
  for (QLabel* label : captions)
    if (label->isVisible()) EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  QLineEdit* number = Dock().Edit(static_cast<TInspectorField>(0));
  EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(QStringLiteral("-9223372036854775808")));
}
