// The checksums command: what it takes the sums of, the dialog, copying, cancelling.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "MainFixture.h"
#include "app/untChecksums.h"
#include "common/PublishedChecksums.h"

namespace {

const QStringList& kAbc = kChecksumsOfAbc;
const QStringList& kEmpty = kChecksumsOfNothing;

// The main window's modal runner is replaced, so no dialog really opens. The runner records the
// range label and the value fields, runs the optional hook, and accepts.
class ChecksumCommand : public MainWindowFixture {
protected:
  // This count shows whether the computation reached the dialog at all. It stays 0 when the
  // computation is cancelled or fails.
  int Shown = 0;
  QString Range;
  QStringList Values;
  // This optional hook runs while the dialog is in the runner, for example to click its buttons.
  std::function<void(TfrmChecksums&)> InDialog;

  void SetUp() override {
    MainWindowFixture::SetUp();
    Main->RunDialog = [this](QDialog& d) {
      // The reference dynamic_cast throws if any other dialog comes through, and that fails the
      // test.
      auto& dlg = dynamic_cast<TfrmChecksums&>(d);
      ++Shown;
      Range = dlg.lblRange->text();
      Values.clear();
      for (QLineEdit* e : dlg.edtValues) Values << e->text();
      if (InDialog) InDialog(dlg);
      return int(QDialog::Accepted);
    };
  }
  // The path is queued for the scripted file dialog, and the opened file becomes the active
  // window.
  void Open(const QString& path) {
    Script.OpenNames.push_back(path);
    Main->acFileOpen->trigger();
  }
};

}  // namespace

TEST_F(ChecksumCommand, TakesTheSelectionOrTheWholeDocument) {
  Open(Dir.Write(QStringLiteral("x.bin"), "xxabcxx"));
  // Positions 2 to 4 count from zero, while the label counts from one: "3 bis 5", 3 bytes, which
  // are "abc".
  Active().SelectRange(2, 4);
  Main->miEditChecksums->trigger();
  ASSERT_EQ(Shown, 1);
  EXPECT_EQ(Range, QStringLiteral("Markierung: Position 3 bis 5 (3 Bytes)"));
  EXPECT_EQ(Values, kAbc);

  // The freshly opened window has no selection, so the whole document is summed.
  Open(Dir.Write(QStringLiteral("abc.bin"), "abc"));
  Main->miEditChecksums->trigger();
  EXPECT_EQ(Range, QStringLiteral("Gesamtes Dokument (3 Bytes)"));
  EXPECT_EQ(Values, kAbc);

  // An empty new document gives 0 bytes and the published sums of no data.
  Main->acFileNew->trigger();
  Main->miEditChecksums->trigger();
  ASSERT_EQ(Shown, 3);
  EXPECT_EQ(Range, QStringLiteral("Gesamtes Dokument (0 Bytes)"));
  EXPECT_EQ(Values, kEmpty);
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Log.join(u'\n').toStdString();
}

TEST_F(ChecksumCommand, EachValueAndAllOfThemCanBeCopied) {
  Open(Dir.Write(QStringLiteral("abc.bin"), "abc"));
  QStringList copied;
  InDialog = [&](TfrmChecksums& dlg) {
    for (QPushButton* b : dlg.btnCopy) {
      b->click();
      copied << QGuiApplication::clipboard()->text();
    }
    dlg.btnCopyAll->click();
    copied << QGuiApplication::clipboard()->text();
  };
  Main->miEditChecksums->trigger();
  ASSERT_EQ(copied.size(), 7);
  EXPECT_EQ(copied.mid(0, 6), kAbc);
  // "Copy all" joins name and value lines with newlines in kind order, with no newline after the
  // last line.
  EXPECT_EQ(copied.at(6), QStringLiteral("CRC-32: ") + kAbc[0] + "\nAdler-32: " + kAbc[1] + "\nMD5: " + kAbc[2] +
                              "\nSHA-1: " + kAbc[3] + "\nSHA-256: " + kAbc[4] + "\nSHA-512: " + kAbc[5]);
}

TEST_F(ChecksumCommand, CancellingALongComputationShowsNothing) {
  // The file is 2 MiB above the threshold, so the computation shows the progress dialog.
  Open(Dir.Write(QStringLiteral("big.bin"), TempDir::Pattern(int(kProgressDialogThreshold) + 2 * (1 << 20))));
  const QCursor before = Active().viewport()->cursor();
  bool sawDialog = false;
  // This timer fires only when events are processed during the computation. It finds the progress
  // dialog by its object name and cancels it.
  QTimer::singleShot(0, [&] {
    for (QProgressDialog* p : Active().findChildren<QProgressDialog*>(QStringLiteral("ChecksumProgress"))) {
      sawDialog = p->isVisible() && p->labelText() == QStringLiteral("Prüfsummen werden berechnet ...");
      p->cancel();
    }
  });
  Main->miEditChecksums->trigger();
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(Shown, 0);
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Log.join(u'\n').toStdString();
  // After cancelling, the viewport cursor is back to what it was before the command.
  EXPECT_EQ(Active().viewport()->cursor().shape(), before.shape());
  // The progress dialog is removed by deferred deletion, so deferred deletes are processed before
  // checking for it.
  FlushDeletes();
  EXPECT_TRUE(Active().findChildren<QProgressDialog*>().isEmpty());

  // Not cancelled, the same computation ends in the dialog.
  Main->miEditChecksums->trigger();
  EXPECT_EQ(Shown, 1);
}

TEST_F(ChecksumCommand, DataChangedWhileComputingIsReportedNotSummed) {
  Open(Dir.Write(QStringLiteral("big.bin"), TempDir::Pattern(int(kProgressDialogThreshold) + 2 * (1 << 20))));
  QTimer::singleShot(0, [&] {
    const uint8_t b = 0;
    // One byte is appended while the sums are running. The computation notices the change, reports
    // it as an error, and shows no dialog.
    Active().AppendBuffer(&b, 1, QString(), false);
  });
  Main->miEditChecksums->trigger();
  EXPECT_EQ(Shown, 0);
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Die Daten wurden während der Berechnung geändert. "
                                                        "Die Prüfsummen wurden nicht berechnet.")});
}

TEST_F(ChecksumCommand, TheMenuItemNeedsAnEditorWindow) {
  // Enabling is updated on idle, so the idle handler runs before each check. With no editor window
  // the item is off.
  Main->ApplicationIdle();
  EXPECT_FALSE(Main->miEditChecksums->isEnabled());
  // Last but the structure command, which came later.
  EXPECT_EQ(Main->miEdit->actions().at(Main->miEdit->actions().indexOf(Main->miEditStructure) - 1), Main->miEditChecksums);
  EXPECT_EQ(Main->miEditChecksums->text(), QStringLiteral("&Prüfsummen ..."));
  Main->acFileNew->trigger();
  Main->ApplicationIdle();
  EXPECT_TRUE(Main->miEditChecksums->isEnabled());
}
