// Comparing two documents through the commands: choosing the second one, the windows side by
// side, the steps and their messages, the list and its sums, edits in either window, ending it,
// and the realignment after an insertion.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <deque>
#include <random>

#include "MainFixture.h"
#include "app/untCompareDock.h"
#include "app/untCompareSession.h"
#include "app/untCompareWith.h"
#include "app/untOptions.h"
#include "hexeditor/EditorFixture.h"

namespace {

QByteArray Bytes(const TCustomVXHexEditor& ed) {
  return QByteArray(reinterpret_cast<const char*>(ed.DataPointer()), ed.DataSize());
}

std::vector<TVXHDiffRange> NaiveRanges(const QByteArray& a, const QByteArray& b) {
  std::vector<TVXHDiffRange> out;
  const int n = int(std::max(a.size(), b.size()));
  for (int i = 0; i < n; ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    if (!out.empty() && out.back().End() == i) ++out.back().Length;
    else out.push_back({i, 1});
  }
  return out;
}

QString Sel(const TCustomVXHexEditor& ed) {
  return ed.HasSelection() ? QStringLiteral("%1-%2").arg(ed.SelLow()).arg(ed.SelHigh())
                           : QStringLiteral("caret %1").arg(ed.CaretPosition());
}

class Compare : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Main->RunDialog = [this](QDialog& d) {
      if (Steps.empty()) return int(QDialog::Rejected);
      auto step = Steps.front();
      Steps.pop_front();
      step(d);
      return d.result();
    };
  }
  void TearDown() override {
    TCompareSession::UpdateLimit = 1 << 20;
    TCompareSession::PassBytes = 32 << 20;
    MainWindowFixture::TearDown();
  }

  TfrmDavAru* Open(const QByteArray& data) {
    Main->acFileNew->trigger();
    LoadBytes(Active(), data);
    return Main->ActiveEditorWindow();
  }
  // Compares A with the open window B, chosen in the dialog.
  void Start(TfrmDavAru* a, TfrmDavAru* b) {
    Main->MDIClient()->setActiveSubWindow(a);
    Steps.push_back([this, b](QDialog& d) {
      auto& dlg = dynamic_cast<TfrmCompareWith&>(d);
      QList<TfrmDavAru*> others = Main->EditorWindows();
      others.removeAll(Main->ActiveEditorWindow());
      dlg.lstWindows->setCurrentRow(int(others.indexOf(b)));
      dlg.btnOk->click();
    });
    Main->acCompare->trigger();
    ASSERT_TRUE(Session().Active());
  }
  TCompareSession& Session() { return *Main->CompareSession; }
  TfrmCompareResults& Dock() { return *Main->frmCompareResults; }
  QString Status() { return Dock().lblStatus->text(); }
  QStringList Boxes() const { return Script.Log.filter(QStringLiteral("box: ")); }
  void Flush() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::deque<std::function<void(QDialog&)>> Steps;
};

// Two documents of 1 024 and 1 030 bytes: 5 bytes differ at 100, 6 at 500, and 6 more bytes
// only the second one has.
QByteArray First() { return Counting(1024); }
QByteArray Second() {
  QByteArray b = Counting(1024) + "ABCDEF";
  for (int i = 100; i < 105; ++i) b[i] = 'x';
  for (int i = 500; i < 506; ++i) b[i] = 'y';
  return b;
}

}  // namespace

TEST_F(Compare, StartsSideBySideMarksAndListsTheRanges) {
  EXPECT_FALSE(Main->acNextDifference->isEnabled());
  EXPECT_EQ(Main->acCompare->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_EQ(Main->acNextDifference->shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(Main->acPreviousDifference->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
  TfrmDavAru* a = Open(First());
  TfrmDavAru* b = Open(Second());
  Open("third");
  Start(a, b);
  EXPECT_TRUE(Main->acNextDifference->isEnabled());
  EXPECT_TRUE(Main->acCompareEnd->isEnabled());
  EXPECT_EQ(Main->ActiveEditorWindow(), a);
  // Left and right halves of the client area.
  const QRect area = Main->MDIClient()->viewport()->rect();
  EXPECT_EQ(a->geometry().topLeft(), area.topLeft());
  EXPECT_EQ(b->geometry().right(), area.right());
  EXPECT_EQ(a->geometry().right() + 1, b->geometry().left());
  EXPECT_EQ(a->height(), area.height());
  EXPECT_EQ(a->davaruMain->CompareWith(), b->davaruMain);
  EXPECT_EQ(b->davaruMain->CompareWith(), a->davaruMain);
  EXPECT_FALSE(Dock().isHidden());

  Session().Finish();
  EXPECT_EQ(Status().split(u'\n').first(), QStringLiteral("3 Bereiche, 17 Bytes verschieden; Größe: 1.024 / 1.030 Bytes"));
  TCompareResultsModel& m = *Dock().Model();
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Länge"));
  auto cell = [&](int row, int col) { return m.data(m.index(row, col)).toString(); };
  EXPECT_EQ(cell(0, 0), a->davaruMain->GetOffsetText(100));
  EXPECT_EQ(cell(0, 1), QStringLiteral("5"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("64 65 66 67 68"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("78 78 78 78 78"));
  EXPECT_EQ(cell(2, 1), QStringLiteral("6"));
  EXPECT_EQ(cell(2, 2), QStringLiteral("–"));  // bytes the first document does not have
  EXPECT_EQ(cell(2, 3), QStringLiteral("41 42 43 44 45 46"));

  // A click shows the range in both windows.
  Dock().tblDifferences->clicked(m.index(1, 0));
  EXPECT_EQ(Sel(*a->davaruMain), "500-505");
  EXPECT_EQ(Sel(*b->davaruMain), "500-505");
}

TEST_F(Compare, SumsInSingularAndLargeNumbers) {
  EXPECT_EQ(TfrmCompareResults::SummaryText(1, 1, 5, 5), QStringLiteral("1 Bereich, 1 Byte verschieden; Größe: 5 / 5 Bytes"));
  EXPECT_EQ(TfrmCompareResults::SummaryText(2000, 1234567, 0, 2147483647),
            QStringLiteral("2.000 Bereiche, 1.234.567 Bytes verschieden; Größe: 0 / 2.147.483.647 Bytes"));
}

TEST_F(Compare, NextAndPreviousWalkBothWindowsAndSayWhenThereIsNoMore) {
  TfrmDavAru* a = Open(First());
  TfrmDavAru* b = Open(Second());
  Start(a, b);
  TVXHexEditorEx& ea = *a->davaruMain;
  TVXHexEditorEx& eb = *b->davaruMain;
  const struct {
    QAction* Command;
    QString A, B;
  } steps[] = {
      {Main->acNextDifference, "100-104", "100-104"},
      {Main->acNextDifference, "500-505", "500-505"},
      // The first document lacks these bytes: its caret stands on its last byte.
      {Main->acNextDifference, "caret 1023", "1024-1029"},
      {Main->acPreviousDifference, "500-505", "500-505"},
      {Main->acPreviousDifference, "100-104", "100-104"},
  };
  for (const auto& s : steps) {
    s.Command->trigger();
    EXPECT_EQ(Sel(ea), s.A) << s.Command->text().toStdString();
    EXPECT_EQ(Sel(eb), s.B) << s.Command->text().toStdString();
  }
  EXPECT_TRUE(Boxes().isEmpty());
  Main->acPreviousDifference->trigger();
  EXPECT_EQ(Boxes(), QStringList{QStringLiteral("box: Vergleichen|Keine weiteren Unterschiede.")});
  EXPECT_EQ(Sel(ea), "100-104");  // nothing moved

  // From the last range forward there is nothing more either.
  eb.SetSelectionStart(1029);
  Flush();
  Main->acNextDifference->trigger();
  EXPECT_EQ(Boxes().size(), 2);
}

TEST_F(Compare, IdenticalAndEmptyDocuments) {
  TfrmDavAru* a = Open(Counting(300));
  TfrmDavAru* b = Open(Counting(300));
  Start(a, b);
  Session().Finish();
  EXPECT_TRUE(Status().contains(QStringLiteral("Die Dokumente sind gleich.")));
  EXPECT_EQ(Dock().Model()->rowCount(), 0);
  Main->acNextDifference->trigger();
  Main->acPreviousDifference->trigger();
  EXPECT_EQ(Boxes().size(), 2);

  // One empty document: everything the other has differs, in one range.
  TfrmDavAru* empty = Open({});
  Start(empty, b);
  Session().Finish();
  EXPECT_TRUE(Status().startsWith(QStringLiteral("1 Bereich, 300 Bytes verschieden; Größe: 0 / 300 Bytes")));
  Main->acNextDifference->trigger();
  EXPECT_EQ(Sel(*b->davaruMain), "0-299");
  EXPECT_EQ(a->davaruMain->CompareWith(), nullptr);  // the first comparison has ended
}

TEST_F(Compare, CaretAndScrollingFollowAtTheSameOffset) {
  TfrmDavAru* a = Open(Counting(20000));
  TfrmDavAru* b = Open(Counting(3000));
  Start(a, b);
  TVXHexEditorEx& ea = *a->davaruMain;
  TVXHexEditorEx& eb = *b->davaruMain;
  ea.SetSelectionStart(2000);
  Flush();
  EXPECT_EQ(eb.CaretPosition(), 2000);
  EXPECT_EQ(eb.TopRow(), ea.TopRow());
  // A selection in the second window is mirrored in the first.
  eb.SetSelectionStart(400);
  eb.SetSelectionEnd(450);
  Flush();
  EXPECT_EQ(Sel(ea), "400-450");
  // Beyond the shorter document its caret stays on its last byte, and the longer one keeps
  // where the user put it.
  ea.SetSelectionStart(15000);
  Flush();
  EXPECT_EQ(ea.CaretPosition(), 15000);
  EXPECT_EQ(eb.CaretPosition(), 2999);
  EXPECT_FALSE(eb.HasSelection());
  // Scrolling alone is followed too.
  ea.SetTopRow(300);
  EXPECT_GT(eb.TopRow(), 100);  // as far down as the shorter document goes
  EXPECT_LT(eb.TopRow(), 300);
  eb.SetTopRow(10);
  EXPECT_EQ(ea.TopRow(), 10);
}

TEST_F(Compare, EditsInEitherWindowKeepTheMarksAndTheListRight) {
  TfrmDavAru* a = Open(First());
  TfrmDavAru* b = Open(Second());
  Start(a, b);
  Session().Finish();
  TVXHexEditorEx& ea = *a->davaruMain;
  TVXHexEditorEx& eb = *b->davaruMain;
  auto expectRight = [&](const char* what) {
    Session().Finish();
    const std::vector<TVXHDiffRange> want = NaiveRanges(Bytes(ea), Bytes(eb));
    EXPECT_EQ(Session().List().Ranges(), want) << what;
    EXPECT_EQ(Dock().Model()->rowCount(), int(want.size())) << what;
  };
  // Same size: the byte is compared again, the rest stays.
  ea.ChangeByte(100, 100, 'x', QString());
  expectRight("a byte made equal");
  eb.ChangeByte(700, eb.GetByte(700), 0, QString());
  expectRight("a byte made different");
  // An insertion moves everything behind it.
  const uint8_t z = 0;
  eb.InsertBuffer(&z, 1, 10, QString(), false);
  expectRight("an insertion");
  eb.Undo();
  expectRight("its undo");
  ea.DeleteNibble(5, true, QString());
  expectRight("a half-byte removed");

  // A span larger than the limit is rebuilt in passes between events: typing goes on, the
  // dock says how far it is, and the passes finish by themselves.
  TCompareSession::UpdateLimit = 64;
  TCompareSession::PassBytes = 100;
  ea.InsertBuffer(&z, 1, 0, QString(), false);
  for (int i = 0; i < 10 && !Status().contains(QStringLiteral("Vergleiche ... ")); ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(Session().Scanning());
  EXPECT_TRUE(Status().contains(QStringLiteral("Vergleiche ... ")));
  for (int i = 0; i < 100 && Session().Scanning(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(Session().Scanning());
  EXPECT_EQ(Session().List().Ranges(), NaiveRanges(Bytes(ea), Bytes(eb)));
}

TEST_F(Compare, EndingOrClosingAWindowRemovesTheMarks) {
  TfrmDavAru* a = Open(First());
  TfrmDavAru* b = Open(Second());
  Start(a, b);
  Main->acCompareEnd->trigger();
  EXPECT_FALSE(Session().Active());
  EXPECT_EQ(a->davaruMain->CompareWith(), nullptr);
  EXPECT_EQ(b->davaruMain->CompareWith(), nullptr);
  EXPECT_FALSE(Main->acNextDifference->isEnabled());
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Kein Vergleich.")));

  Start(a, b);
  b->close();
  FlushDeletes();
  EXPECT_FALSE(Session().Active());
  EXPECT_EQ(a->davaruMain->CompareWith(), nullptr);
  EXPECT_FALSE(Main->acCompareEnd->isEnabled());
  Main->acNextDifference->trigger();  // no crash, no message
  EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(Compare, AFileIsOpenedReadOnlyInANewWindow) {
  const QString path = Dir.Write(QStringLiteral("other.bin"), Second());
  TfrmDavAru* a = Open(First());
  // With no other window the file dialog comes at once.
  Script.OpenNames.push_back(path);
  Main->acCompare->trigger();
  EXPECT_TRUE(Script.Log.contains(QStringLiteral("open: Vergleichen mit")));
  ASSERT_TRUE(Session().Active());
  EXPECT_EQ(Session().WindowA(), a);
  TfrmDavAru* b = Session().WindowB();
  EXPECT_EQ(b->davaruMain->FileName(), path);
  EXPECT_TRUE(b->davaruMain->ReadOnlyView());
  EXPECT_EQ(Main->EditorWindows().size(), 2);

  // "Datei ..." in the dialog; a file that cannot be read leaves no window behind.
  Steps.push_back([](QDialog& d) { dynamic_cast<TfrmCompareWith&>(d).btnFile->click(); });
  Script.OpenNames.push_back(Dir.Path(QStringLiteral("missing.bin")));
  Main->MDIClient()->setActiveSubWindow(a);
  Main->acCompare->trigger();
  FlushDeletes();
  EXPECT_EQ(Script.Errors().size(), 1);
  EXPECT_EQ(Main->EditorWindows().size(), 2);
  EXPECT_TRUE(Session().Active());  // the running comparison goes on

  // Cancelling the dialog starts nothing.
  Main->acCompareEnd->trigger();
  Main->acCompare->trigger();
  EXPECT_FALSE(Session().Active());
}

TEST_F(Compare, RealignShowsAnInsertedBlockAndGoesOnBehindIt) {
  QByteArray text = "Der Anfang ist in beiden gleich. Danach kommt der Rest, der auch gleich ist, bis auf X.";
  QByteArray more = text;
  more.insert(33, "EINGEFUEGT ");
  more[more.size() - 2] = 'Y';
  TfrmDavAru* a = Open(text);
  TfrmDavAru* b = Open(more);
  Start(a, b);
  Main->acRealign->setChecked(true);
  Main->acNextDifference->trigger();
  EXPECT_EQ(Sel(*a->davaruMain), "caret 33");
  EXPECT_EQ(Sel(*b->davaruMain), "33-43");
  EXPECT_EQ(Session().LastStep().Kind, skInsertedInB);
  EXPECT_TRUE(Status().contains(QStringLiteral("11 Bytes eingefügt"))) << Status().toStdString();
  // Behind the inserted bytes both agree up to the changed X.
  Main->acNextDifference->trigger();
  EXPECT_EQ(Sel(*a->davaruMain), QStringLiteral("%1-%1").arg(text.size() - 2));
  EXPECT_EQ(Sel(*b->davaruMain), QStringLiteral("%1-%1").arg(more.size() - 2));
  Main->acNextDifference->trigger();
  EXPECT_EQ(Boxes().size(), 1);

  // The other way round the bytes are deleted; the message says so.
  Start(b, a);
  b->davaruMain->SetSelectionStart(0);
  Flush();
  Main->acNextDifference->trigger();
  EXPECT_EQ(Session().LastStep().Kind, skInsertedInA);
  EXPECT_EQ(Sel(*b->davaruMain), "33-43");
  EXPECT_TRUE(Status().contains(QStringLiteral("11 Bytes gelöscht")));

  // On random data it gives up and shows the plain range.
  std::mt19937 rng(3);
  QByteArray r1(4000, 0), r2(4000, 0);
  for (auto& c : r1) c = char(rng());
  for (auto& c : r2) c = char(rng());
  r2.prepend(r1.left(100));
  TfrmDavAru* c = Open(r1);
  TfrmDavAru* d = Open(r2);
  Start(c, d);
  Main->acNextDifference->trigger();
  EXPECT_EQ(Session().LastStep().Kind, skDifferent);
  EXPECT_GE(c->davaruMain->SelLow(), 100);
  EXPECT_FALSE(Status().contains(QStringLiteral("Neu ausgerichtet")));
}

TEST_F(Compare, TheComparisonColourIsASettingAtTheEndOfTheEditorSection) {
  EXPECT_EQ(DavAruOptions.BGColorDifferentData, 0x008080FF);
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  WriteSettings(ini);
  EXPECT_TRUE(TempDir::Read(ini).trimmed().endsWith("SaveBookmarksWithFile=1\nBGColorDifferentData=8421631"));
  DavAruOptions.BGColorDifferentData = 0x00FF00FF;
  TfrmDavAru* a = Open("x");
  ApplySettings(*a->davaruMain);
  EXPECT_EQ(a->davaruMain->Colors().DifferentBackground(), 0x00FF00FF);

  // The options dialog lists it last and writes it back.
  TfrmOptions dlg;
  dlg.SettingsToDialog();
  EXPECT_EQ(dlg.cbElement->itemText(TfrmOptions::DifferentElement), QStringLiteral("Hintergrund abweichende Daten"));
  EXPECT_EQ(dlg.cbElement->count(), TfrmOptions::DifferentElement + 1);
  EXPECT_EQ(dlg.ElementColor(TfrmOptions::DifferentElement), 0x00FF00FF);
  dlg.SetElementColor(TfrmOptions::DifferentElement, 0x00000080);
  dlg.DialogToSettings();
  EXPECT_EQ(DavAruOptions.BGColorDifferentData, 0x00000080);
}
