// The extended control: backups, shortcuts with exact shift states, wheel zoom, double click.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

#include "common/TempDir.h"
#include "hexeditor/VXHExceptions.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Forms.h"
#include "platform/Grids.h"

namespace {

// Makes the protected DblClick and DoMouseWheel callable from the tests.
class Probe : public TVXHexEditorEx {
public:
  using TVXHexEditorEx::DblClick;
  using TVXHexEditorEx::DoMouseWheel;
};

// Each test gets its own folder with data.bin holding "original", already loaded.
class Backup : public ::testing::Test {
protected:
  TempDir dir;
  Probe ed;
  QString file;
  void SetUp() override {
    file = dir.Write(QStringLiteral("data.bin"), "original");
    ed.LoadFromFile(file);
  }
  // Passes the current byte as the old value, so one edit is one change of byte 0.
  void Edit(uint8_t v) { ed.ChangeByte(0, ed.GetByte(0), v, QString()); }
  QStringList Files() const { return QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden); }
};

}  // namespace

// No edit, so Save writes neither the file nor a backup.
TEST_F(Backup, UnmodifiedSaveMakesNone) {
  ed.Save();
  EXPECT_EQ(Files(), QStringList{QStringLiteral("data.bin")});
}

TEST_F(Backup, TheBackupHoldsThePreviousSave) {
  Edit('1');
  ed.Save();
  EXPECT_EQ(TempDir::Read(file + ".bak"), QByteArray("original"));
  Edit('2');
  // The second save moves the first saved version (1riginal) into the backup, replacing the one
  // that held original.
  ed.Save();
  EXPECT_EQ(TempDir::Read(file), QByteArray("2riginal"));
  EXPECT_EQ(TempDir::Read(file + ".bak"), QByteArray("1riginal"));
  EXPECT_EQ(Files(), QStringList({QStringLiteral("data.bin"), QStringLiteral("data.bin.bak")}));
}

TEST_F(Backup, ExtensionIsAppendedAsItIs) {
  // The extension has no leading dot and is appended as it is: data.binold.
  ed.SetBackupExtension(QStringLiteral("old"));
  Edit('x');
  ed.Save();
  EXPECT_EQ(TempDir::Read(file + "old"), QByteArray("original"));
}

TEST_F(Backup, EmptyExtensionOrSwitchedOffMakesNone) {
  ed.SetBackupExtension(QString());
  Edit('x');
  ed.Save();
  ed.SetBackupExtension(QStringLiteral(".bak"));
  // Backups are switched off here, while the empty extension above stood for none as well.
  ed.SetCreateBackup(false);
  Edit('y');
  ed.Save();
  EXPECT_EQ(Files(), QStringList{QStringLiteral("data.bin")});
  EXPECT_EQ(TempDir::Read(file), QByteArray("yriginal"));
}

TEST_F(Backup, SaveAsNeverBacksUp) {
  Edit('x');
  // Saving under another name backs up neither file.
  ed.SaveToFile(dir.Path(QStringLiteral("other.bin")), true);
  EXPECT_EQ(Files(), QStringList({QStringLiteral("data.bin"), QStringLiteral("other.bin")}));
}

TEST_F(Backup, FailureLeavesFileAndOldBackupAsTheyWere) {
  // A folder where the backup should go cannot be replaced.
  ASSERT_TRUE(QDir().mkdir(file + ".bak"));
  Edit('x');
  try {
    ed.Save();
    FAIL() << "saved";
  } catch (const EVXHexEditor& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Kann voriges Backup nicht löschen ") + file + ".bak. ("))
        << e.Message().toStdString();
  }
  EXPECT_EQ(TempDir::Read(file), QByteArray("original"));
  EXPECT_TRUE(QFileInfo(file + ".bak").isDir());
  EXPECT_TRUE(ed.Modified());
  // QDir::Files leaves out the .bak folder, so only data.bin is listed: no scratch file survived
  // the failure.
  EXPECT_EQ(Files(), QStringList{QStringLiteral("data.bin")});  // no scratch files left
}

// A save over the own file that ends without completing (cancelled, or a write error) must
// leave nothing behind that a later save under another name could take for its backup: the
// backup of the own file holds the only copy of its previous version.
enum class TBreak { Cancel, WriteError };
// How the first save is stopped, and whether other.bin already exists before the later save under
// that name.
struct TUnfinishedCase {
  TBreak How;
  bool TargetExists;
};

class UnfinishedSave : public Backup, public ::testing::WithParamInterface<TUnfinishedCase> {};

TEST_P(UnfinishedSave, LeavesNoBackupNameForTheNextSave) {
  Edit('1');
  ed.Save();  // data.bin.bak now holds "original"
  Edit('2');
  if (GetParam().How == TBreak::Cancel) {
    // Asks to cancel at the first progress report.
    ed.OnLoadSaveProgress = [](QObject*, TVXHProgressKind, const QString&, uint8_t, bool& cancel) { cancel = true; };
    EXPECT_THROW(ed.Save(), EVXHexEditor);
    ed.OnLoadSaveProgress = nullptr;
  } else {
    // A full disk: the file size limit fails the write of the new file (for root too).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that going over the limit fails the write with an error instead of
    // ending the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
      ed.Save();
    } catch (const Exception&) {
      failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(failed);
  }
  // The stopped save left the own file and its backup as the previous save made them.
  EXPECT_EQ(TempDir::Read(file), QByteArray("1riginal"));
  EXPECT_EQ(TempDir::Read(file + ".bak"), QByteArray("original"));

  const QString other = GetParam().TargetExists ? dir.Write(QStringLiteral("other.bin"), "other contents")
                                                : dir.Path(QStringLiteral("other.bin"));
  // This save under another name must neither back up nor touch data.bin and its backup, and must
  // leave no other file behind.
  ed.SaveToFile(other, true);
  EXPECT_EQ(TempDir::Read(other), QByteArray("2riginal"));
  EXPECT_EQ(TempDir::Read(file), QByteArray("1riginal"));
  EXPECT_EQ(TempDir::Read(file + ".bak"), QByteArray("original"));
  EXPECT_EQ(Files(), QStringList({QStringLiteral("data.bin"), QStringLiteral("data.bin.bak"),
                                  QStringLiteral("other.bin")}));
}

// The four combinations of break and target; the name generator turns them into names such as
// CancelOntoNewFile.
INSTANTIATE_TEST_SUITE_P(Backup, UnfinishedSave,
                         ::testing::Values(TUnfinishedCase{TBreak::Cancel, true},
                                           TUnfinishedCase{TBreak::Cancel, false},
                                           TUnfinishedCase{TBreak::WriteError, true},
                                           TUnfinishedCase{TBreak::WriteError, false}),
                         [](const auto& info) {
                           return std::string(info.param.How == TBreak::Cancel ? "Cancel" : "WriteError") +
                                  (info.param.TargetExists ? "OntoExistingFile" : "OntoNewFile");
                         });

TEST(ExtendedControl, SaveWithoutFileNameFails) {
  TVXHexEditorEx ed;
  try {
    ed.Save();
    FAIL();
  } catch (const EVXHexEditor& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Keinen Dateinamen angegeben"));
  }
}

TEST(ExtendedControl, ConstructionValues) {
  TVXHexEditorEx ed;
  EXPECT_TRUE(ed.CreateBackup());
  EXPECT_EQ(ed.BackupExtension(), QStringLiteral(".bak"));
  EXPECT_FALSE(ed.OleDragDrop());
  EXPECT_TRUE(ed.SupportsOtherClipFormats());
  EXPECT_TRUE(ed.ZoomOnWheel());
  EXPECT_TRUE(ed.UseEditorFontForPrinting());
  EXPECT_EQ(ed.PrintFont(), ed.Font());
  EXPECT_EQ(ed.PrintOptions().MarginLeft(), 20);
  EXPECT_EQ(ed.PrintOptions().Margin(4), 25);
  EXPECT_TRUE(ed.PrintOptions().Flags().Contains(pfMonochrome));
  // Setting a print font turns UseEditorFontForPrinting off, even when it is the editor font
  // itself.
  ed.SetPrintFont(ed.Font());
  EXPECT_FALSE(ed.UseEditorFontForPrinting());
  {
    auto* menu = new QMenu;
    ed.SetOffsetPopupMenu(menu);
    // The editor lets go of the menu once it is deleted, as the check after this block shows.
    delete menu;
  }
  EXPECT_EQ(ed.OffsetPopupMenu(), nullptr);
}

TEST(ExtendedControl, WritesMarkTheDocumentModified) {
  TempDir dir;
  TVXHexEditorEx ed;
  ed.LoadFromFile(dir.Write(QStringLiteral("f"), "abc"));
  ed.SetByte(1, 'X');
  EXPECT_TRUE(ed.Modified());
}

TEST(ExtendedControl, ShortcutsNeedTheirExactShiftState) {
  TVXHexEditorEx ed;
  ed.show();
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  ed.LoadFromStream(s);
  ed.setFocus();
  // Ctrl+Alt+A is not Ctrl+A, so nothing is selected; plain Ctrl+A then selects all ten bytes.
  QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(ed.HasSelection());
  QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(ed.SelectionCount(), 10);
  EXPECT_TRUE(ed.CanCopy());
  EXPECT_TRUE(ed.CanCut());
  ed.SetReadOnlyView(true);
  EXPECT_FALSE(ed.CanCut());
  ed.SetReadOnlyView(false);

  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);  // nothing to undo: nothing happens
  ed.ResetSelection(false);
  ed.ChangeByte(0, '0', 'Z', QString());
  // Ctrl+Alt+Z does not undo; Ctrl+Z undoes the edit and Ctrl+Shift+Z redoes it, and a second redo
  // finds nothing left.
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(ed.GetByte(0), 'Z');
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed.GetByte(0), '0');
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ed.GetByte(0), 'Z');
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // nothing to redo
  EXPECT_EQ(ed.GetByte(0), 'Z');
}

TEST(ExtendedControl, WheelZoomsWithinItsLimits) {
  Probe ed;
  const TShiftState ctrl{ssCtrl}, shiftCtrl{ssShift, ssCtrl};
  // From the default 16 bytes per row, one notch up gives 17 and two notches down (-240) give 15.
  EXPECT_TRUE(ed.DoMouseWheel(ctrl, 120, {}));
  EXPECT_EQ(ed.BytesPerRow(), 17);
  EXPECT_TRUE(ed.DoMouseWheel(ctrl, -240, {}));
  EXPECT_EQ(ed.BytesPerRow(), 15);
  ed.SetBytesPerRow(1);
  // At 1 and at 256 bytes per row zoom goes no further and returns false, as it does without Ctrl
  // or with Ctrl+Alt.
  EXPECT_FALSE(ed.DoMouseWheel(ctrl, -120, {}));  // at the limit: the view scrolls
  ed.SetBytesPerRow(256);
  EXPECT_FALSE(ed.DoMouseWheel(ctrl, 120, {}));
  EXPECT_FALSE(ed.DoMouseWheel(TShiftState{}, 120, {}));
  EXPECT_FALSE(ed.DoMouseWheel(TShiftState{ssCtrl, ssAlt}, 120, {}));

  TFont f = ed.Font();
  f.SetSize(2);
  ed.SetFont(f);
  // Font size 2 is the lower limit; one notch up with Shift+Ctrl gives 3.
  EXPECT_FALSE(ed.DoMouseWheel(shiftCtrl, -120, {}));
  EXPECT_TRUE(ed.DoMouseWheel(shiftCtrl, 120, {}));
  EXPECT_EQ(ed.Font().Size(), 3);
  ed.SetZoomOnWheel(false);
  EXPECT_FALSE(ed.DoMouseWheel(shiftCtrl, 120, {}));
}

TEST(ExtendedControl, WheelZoomRefusesOddRowsForSixteenBitText) {
  Probe ed;
  ed.SetUnicodeChars(true);
  // With 16-bit characters one step would make 17 or 15 bytes per row, an odd count, so both
  // directions throw and the row stays at 16.
  EXPECT_THROW(ed.DoMouseWheel(TShiftState{ssCtrl}, 120, {}), EVXHexEditor);
  EXPECT_EQ(ed.BytesPerRow(), 16);
  EXPECT_THROW(ed.DoMouseWheel(TShiftState{ssCtrl}, -120, {}), EVXHexEditor);
  EXPECT_EQ(ed.BytesPerRow(), 16);
}

TEST(ExtendedControl, DoubleClickSelectsOneByteButNotFromTheGutter) {
  Probe ed;
  ed.resize(600, 300);
  ed.show();
  TMemoryStream s;
  s.WriteBuffer("0123456789abcdef0123", 20);
  ed.LoadFromStream(s);
  int dbl = 0;
  ed.OnDblClick = [&](QObject*) { ++dbl; };
  QPoint at;
  // DblClick takes the cursor position from this source, so setting at picks where each double
  // click lands.
  SetCursorPosSource([&] { return ed.viewport()->mapToGlobal(at); });
  // Cell column 0 is the offset gutter, so this double click selects nothing.
  at = ed.CellRect(0, 3).center();
  ed.DblClick();
  EXPECT_FALSE(ed.HasSelection());
  const TGridCoord c = ed.PositionToCell(18, false);
  at = ed.CellRect(c.X, c.Y).center();
  ed.DblClick();
  EXPECT_EQ(ed.SelLow(), 18);
  EXPECT_EQ(ed.SelHigh(), 18);
  // The OnDblClick handler ran for both clicks, the one on the gutter included.
  EXPECT_EQ(dbl, 2);
  SetCursorPosSource(nullptr);
}
