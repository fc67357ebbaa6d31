// Cut, copy and paste from the menus between editor windows, their enabling, the format
// dialog through the main window's modal runner, and the read-only view's half-byte commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include "MainFixture.h"
#include "hexeditorex/VXHFormatDialog.h"

namespace {

class ClipboardCommands : public ClipboardWindowFixture {};

}  // namespace

TEST_F(ClipboardCommands, CopyInOneWindowPasteInAnother) {
  // The explicit length keeps the embedded zero bytes, which would otherwise end the data at the
  // first one.
  TVXHexEditorEx& source = NewDocument(QByteArray("\x00\x01zero\x00", 7));
  // Command enabling is refreshed only in the idle handler, so it runs before each check of
  // isEnabled.
  Main->ApplicationIdle();
  EXPECT_FALSE(Main->acCopy->isEnabled());
  EXPECT_FALSE(Main->acPaste->isEnabled());
  source.SelectAll();
  Main->ApplicationIdle();
  EXPECT_TRUE(Main->acCopy->isEnabled());
  EXPECT_TRUE(Main->acCut->isEnabled());
  Main->acCopy->trigger();
  Main->ApplicationIdle();
  EXPECT_TRUE(Main->acPaste->isEnabled());

  TVXHexEditorEx& target = NewDocument("ab");
  Main->acPaste->trigger();
  // The copied bytes go in at the start of the new document, ahead of "ab".
  EXPECT_EQ(Bytes(target), QByteArray("\x00\x01zero\x00" "ab", 9));
  // An empty log means neither a format dialog nor an error came up, because the clipboard held
  // the editor's own copy.
  EXPECT_TRUE(Script.Log.isEmpty());  // no dialog, no error

  target.SelectRange(0, 1);
  // The range 0 to 1 removes the two bytes 00 and 01.
  Main->acCut->trigger();
  EXPECT_EQ(Bytes(target), QByteArray("zero\x00" "ab", 7));
  target.SetReadOnlyView(true);
  target.SelectAll();
  Main->ApplicationIdle();
  // In a read-only view cut and paste are off, while copy stays available.
  EXPECT_FALSE(Main->acCut->isEnabled());
  EXPECT_TRUE(Main->acCopy->isEnabled());
  EXPECT_FALSE(Main->acPaste->isEnabled());
}

TEST_F(ClipboardCommands, FormatDialogRunsThroughTheMainWindowsRunner) {
  TVXHexEditorEx& ed = NewDocument("");
  // Plain text on the clipboard makes paste ask for a data format through the format dialog.
  QGuiApplication::clipboard()->setText(QStringLiteral("Hallo"));
  QStringList shown;
  Main->RunDialog = [&](QDialog& d) {
    auto& dlg = static_cast<TFormatSelDialog&>(d);
    shown << dlg.windowTitle();
    for (int i = 0; i < dlg.lbFormats->count(); ++i) shown << dlg.lbFormats->item(i)->text();
    // Choosing the first row, "Text", pastes the five characters as they are.
    dlg.lbFormats->setCurrentRow(0);
    return int(QDialog::Accepted);
  };
  Main->ApplicationIdle();
  ASSERT_TRUE(Main->acPaste->isEnabled());
  Main->acPaste->trigger();
  EXPECT_EQ(shown, QStringList({QStringLiteral("Wählen Sie das Datenformat"), "Text", "Unicode Text", "OEM Text",
                                "Text Locale"}));
  EXPECT_EQ(Bytes(ed), QByteArray("Hallo"));
}

TEST_F(ClipboardCommands, HalfByteCommandsLeaveAReadOnlyViewAlone) {
  TVXHexEditorEx& ed = NewDocument("\x12\x34");
  ed.SetReadOnlyView(true);
  Main->ApplicationIdle();
  // In a read-only view both half-byte commands leave the data unchanged.
  Main->miEditInsertNibble->trigger();
  Main->miEditDeleteNibble->trigger();
  EXPECT_EQ(Bytes(ed), QByteArray("\x12\x34"));
  ed.SetReadOnlyView(false);
  // Deleting the half-byte at the caret moves every later half-byte one place left, and a zero
  // fills the end: 12 34 becomes 23 40.
  Main->miEditDeleteNibble->trigger();
  EXPECT_EQ(Bytes(ed), QByteArray("\x23\x40"));
}

TEST_F(ClipboardCommands, LastStatusPanelReachesTheRightEdge) {
  DavAruOptions.OpenReadOnly = true;
  const QString readOnly = Dir.UnwritableFile();
  // The test is skipped rather than failed where no file can be made unwritable.
  if (readOnly.isEmpty()) GTEST_SKIP() << "no file here can be made unwritable";
  Script.OpenNames.push_back(readOnly);
  Main->acFileOpen->trigger();
  Main->ApplicationIdle();
  QLabel* last = Main->StatusPanel(4);
  ASSERT_EQ(last->text(), QStringLiteral("[schreibgeschützt] [nur lesen]"));
  // Events are processed so the status bar layout is settled before the geometry is read.
  QCoreApplication::processEvents();
  const QRect r = last->geometry();
  // Up to 30 pixels at the right edge are allowed for the size grip.
  EXPECT_GE(r.right(), Main->stbrMain->width() - 30);  // only the size grip may follow
  EXPECT_GE(last->contentsRect().width(), last->fontMetrics().horizontalAdvance(last->text()));
  EXPECT_EQ(Main->StatusPanel(0)->width(), 100);  // the others keep their widths
}
