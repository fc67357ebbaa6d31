// The search beyond plain bytes, through the commands: wildcards and regular expressions in
// both dialogs, the whole file with its question, "Rückwärts suchen", replace with kept
// bytes and groups, "Alle suchen" with its dock, its marks, progress and cancelling.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <deque>
#include <memory>

#include "MainFixture.h"
#include "app/untSearchDock.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHPattern.h"

namespace {

// Copies the editor's whole document into a byte array, from its data pointer for DataSize bytes,
// so a test can compare the content after a replace with an expected byte string.
QByteArray Bytes(const TCustomVXHexEditor& ed) {
  return QByteArray(reinterpret_cast<const char*>(ed.DataPointer()), ed.DataSize());
}

using Step = std::function<void(QDialog&)>;

// One fill-in of the search dialog. Brace lists set the fields in declaration order, so {text,
// Qt::Checked, false, true} means a text search with no regex over the whole file. AsText starts
// partially checked, the box's third state, and ExactCase starts true.
struct TSearchEntry {
  QString Text;
  Qt::CheckState AsText = Qt::PartiallyChecked;
  bool Regex = false;
  bool WholeFile = false;
  // Goes to the cbIgnoreCase box as it stands; the tests pass false where case is to be ignored,
  // as the umlaut search below shows.
  bool ExactCase = true;
  bool FindAll = false;
};

// Builds a dialog step that fills every option from the entry, then presses "Alle suchen" when
// FindAll is set and the plain search button otherwise. The entry is captured by value, so a
// temporary entry outlives the call. The dynamic_cast to a reference throws std::bad_cast if
// another dialog comes up.
Step Search(const TSearchEntry& e) {
  return [=](QDialog& d) {
    auto& dlg = dynamic_cast<TfrmSearch&>(d);
    dlg.edtSearchString->setText(e.Text);
    dlg.cbSearchText->setCheckState(e.AsText);
    dlg.cbIgnoreCase->setChecked(e.ExactCase);
    dlg.cbRegularExpression->setChecked(e.Regex);
    dlg.cbWholeFile->setChecked(e.WholeFile);
    (e.FindAll ? dlg.btnFindAll : dlg.btnSearch)->click();
  };
}

// The same for the replace dialog: sets both strings, both text boxes and the regex box, then
// presses the replace-all button when all is true and the single replace button otherwise.
Step Replace(const QString& search, const QString& repl, bool all, bool regex,
             Qt::CheckState searchAsText = Qt::PartiallyChecked, Qt::CheckState replAsText = Qt::PartiallyChecked) {
  return [=](QDialog& d) {
    auto& dlg = dynamic_cast<TfrmReplace&>(d);
    dlg.edtSearchString->setText(search);
    dlg.edtReplaceString->setText(repl);
    dlg.cbSearchText->setCheckState(searchAsText);
    dlg.cbReplaceText->setCheckState(replAsText);
    dlg.cbRegularExpression->setChecked(regex);
    (all ? dlg.btnReplaceAll : dlg.btnReplace)->click();
  };
}

class FindPatterns : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // Dialogs the main window runs through RunDialog get the next queued step instead of a user.
    // With the queue empty the dialog counts as rejected, so an unplanned question cancels rather
    // than blocks. The result returned is the dialog's own, after the step has clicked a button.
    Main->RunDialog = [this](QDialog& d) {
      if (Steps.empty()) return int(QDialog::Rejected);
      const Step step = Steps.front();
      Steps.pop_front();
      step(d);
      return d.result();
    };
  }
  void TearDown() override {
    // The progress settings are static and two tests change them. Resetting them here keeps a zero
    // delay or a cancelling hook from reaching later tests.
    TSearchProgress::DelayMs = 500;
    TSearchProgress::Hook = nullptr;
    MainWindowFixture::TearDown();
  }

  // Makes a new window each call; the returned editor is the active one, which the load has just
  // filled.
  TVXHexEditorEx& Open(const QByteArray& data) {
    Main->acFileNew->trigger();
    LoadBytes(Active(), data);
    return Active();
  }

  // The step is queued before the trigger because the command runs the dialog within the trigger
  // and takes the step from the queue at that moment.
  void Find(const TSearchEntry& e) {
    Steps.push_back(Search(e));
    Main->acSearch->trigger();
  }

  // Bounds are inclusive: a six-byte match at offset 0 reads "0-5".
  static QString Selection(const TCustomVXHexEditor& ed) { return QStringLiteral("%1-%2").arg(ed.SelLow()).arg(ed.SelHigh()); }

  // First in, first out: each dialog consumes the step at the front.
  std::deque<Step> Steps;
};

// ------------------------------------------------------------------ dialogs

TEST(FindPatternDialogs, NewOptionsAreOffAndBelowTheDescribedOnes) {
  TfrmSearch search;
  EXPECT_EQ(search.cbRegularExpression->text(), QStringLiteral("Regulärer Ausdruck"));
  EXPECT_EQ(search.cbWholeFile->text(), QStringLiteral("Ganze Datei durchsuchen"));
  EXPECT_EQ(search.btnFindAll->text(), QStringLiteral("Alle suchen"));
  EXPECT_FALSE(search.cbRegularExpression->isChecked());
  EXPECT_FALSE(search.cbWholeFile->isChecked());
  EXPECT_FALSE(search.btnFindAll->isEnabled());
  EXPECT_FALSE(search.btnFindAll->isDefault());
  // Typing a search text enables "Alle suchen"; it stays off the default button either way.
  search.edtSearchString->setText(QStringLiteral("a"));
  EXPECT_TRUE(search.btnFindAll->isEnabled());
  // The dialog is never shown, so its layout is activated by hand; without this the y positions
  // compared below are not laid out yet.
  search.layout()->activate();
  EXPECT_GT(search.cbRegularExpression->y(), search.cbIgnoreCase->y());

  TfrmReplace replace;
  EXPECT_EQ(replace.cbRegularExpression->text(), QStringLiteral("Regulärer Ausdruck"));
  EXPECT_FALSE(replace.cbRegularExpression->isChecked());

  // The records keep the options for the run.
  TFindRec rec;
  rec.SearchText = QStringLiteral("x");
  rec.RegularExpression = rec.WholeFile = true;
  // ShowSearchDialog takes the runner in place of a modal run. The lambda checks that the record's
  // options reached the boxes, then presses the plain search, which writes them back with FindAll
  // cleared.
  ShowSearchDialog(rec, [](QDialog& d) {
    auto& dlg = dynamic_cast<TfrmSearch&>(d);
    EXPECT_TRUE(dlg.cbRegularExpression->isChecked());
    EXPECT_TRUE(dlg.cbWholeFile->isChecked());
    dlg.btnSearch->click();
    return dlg.result();
  });
  EXPECT_TRUE(rec.RegularExpression && rec.WholeFile && !rec.FindAll);
}

// ------------------------------------------------------------------ wildcards and text/hex

TEST_F(FindPatterns, WildcardsFindAndTheQuestionMarkDecidesForHex) {
  TVXHexEditorEx& ed = Open(QByteArray("PK\x03\x04\x14\x00 ?? what?", 15));
  // Every token is hex or a wildcard, so the text is read as hex and the record keeps SearchAsText
  // false.
  Find({QStringLiteral("50 4B ?? ?? 14 00")});
  EXPECT_EQ(Selection(ed), "0-5");
  EXPECT_FALSE(Main->FindRec.SearchAsText);
  // A nibble wildcard: "?4" takes any byte whose low nibble is 4, and only the 0x14 at offset 4 is
  // followed by 00.
  Find({QStringLiteral("?4 00")});
  EXPECT_EQ(Selection(ed), "4-5");

  // "??" alone is one wildcard byte: refused with a message, nothing moves.
  Find({QStringLiteral("??")});
  // The pattern is refused before any search, so the selection from the last search stays.
  EXPECT_EQ(Selection(ed), "4-5");
  ASSERT_FALSE(Script.Errors().isEmpty());
  EXPECT_EQ(Script.Errors().last(), QStringLiteral("error: ") + VXHPatternStrings::OnlyWildcards);
  // Searched as text when the box says so, or when the rest is not hex.
  ed.Seek(0, 0);
  Find({QStringLiteral("??"), Qt::Checked});
  EXPECT_EQ(Selection(ed), "7-8");
  ed.Seek(0, 0);
  // "what" is not hex, so the whole string is text and its '?' is a literal byte at offset 14.
  Find({QStringLiteral("what?")});
  EXPECT_EQ(Selection(ed), "10-14");
}

TEST_F(FindPatterns, RegularExpressionsAndTheirErrors) {
  // Offsets: "12-345" lies at 4-9, the byte 0xC4 at 11 and "RGER" at 12-15.
  TVXHexEditorEx& ed = Open(QByteArray("Abc 12-345 \xC4" "RGER"));
  Find({QStringLiteral("\\d+-\\d+"), Qt::PartiallyChecked, true});
  EXPECT_EQ(Selection(ed), "4-9");
  // Case as in the text search: the box unchecked ignores it, umlauts included.
  ed.Seek(0, 0);
  // ExactCase false ignores case. The five-byte hit at 11-15 shows that the umlaut matched the
  // single byte 0xC4.
  Find({QString::fromUtf8("ärger"), Qt::PartiallyChecked, true, false, false});
  EXPECT_EQ(Selection(ed), "11-15");

  // An unbalanced group is reported as invalid, and the selection stays at the last hit.
  Find({QStringLiteral("(ab"), Qt::PartiallyChecked, true});
  ASSERT_FALSE(Script.Errors().isEmpty());
  EXPECT_TRUE(Script.Errors().last().startsWith(QStringLiteral("error: Der reguläre Ausdruck ist ungültig")));
  EXPECT_EQ(Selection(ed), "11-15");
}

TEST_F(FindPatterns, ARunawayExpressionStopsWithAMessageAndTheWindowGoesOn) {
  // One mebibyte of 'a' and no 'b': the nested alternation can split each run of a's in ever more
  // ways. The search has to give up with RegexTooComplex instead of hanging, and no selection is
  // made.
  TVXHexEditorEx& ed = Open(QByteArray(1 << 20, 'a'));
  Find({QStringLiteral("(a|aa)+b"), Qt::PartiallyChecked, true});
  ASSERT_FALSE(Script.Errors().isEmpty());
  EXPECT_EQ(Script.Errors().last(), QStringLiteral("error: ") + VXHPatternStrings::RegexTooComplex);
  EXPECT_FALSE(ed.HasSelection());
}

// ------------------------------------------------------------------ whole file, backwards

TEST_F(FindPatterns, WholeFileOffersToGoOnFromTheOtherEndInBothDirections) {
  // "ab" lies at 1-2 and 5-6. The caret at 6 is past the second one's start, so the forward search
  // finds nothing, asks once, and "Yes" restarts from the beginning.
  TVXHexEditorEx& ed = Open("xab..ab..");
  ed.Seek(6, 0);
  // One queued answer for the one question the wrap asks.
  Script.Confirmations = {mrYes};
  Find({QStringLiteral("ab"), Qt::Checked, false, true});
  EXPECT_EQ(Selection(ed), "1-2");
  ASSERT_EQ(Script.Log.size(), 1);
  EXPECT_EQ(Script.Log.first(),
            QString::fromUtf8("yesno: Suche...|Keine Entsprechungen für \"ab\". Am Dateianfang weitersuchen?"));

  // Backwards from the first match: the question offers the end.
  Script.Log.clear();
  Script.Confirmations = {mrYes};
  // Searching backwards from the hit at 1 finds nothing before it, so the question offers the end,
  // and the queued yes lands on 5-6.
  Main->acSearchBack->trigger();
  EXPECT_EQ(Selection(ed), "5-6");
  EXPECT_EQ(Script.Log.value(0),
            QString::fromUtf8("yesno: Suche...|Keine weiteren Entsprechungen für \"ab\" mehr. Am Dateiende weitersuchen?"));
  // From 5-6, the backward search reaches the hit at 1 without a question.
  Main->acSearchBack->trigger();
  EXPECT_EQ(Selection(ed), "1-2");

  // "Nein" leaves everything as it was.
  Script.Log.clear();
  // No answer is queued now, which the script takes as "Nein", so the selection stays at 1-2.
  Main->acSearchBack->trigger();
  EXPECT_EQ(Selection(ed), "1-2");
  EXPECT_TRUE(Script.Log.value(0).startsWith("yesno: "));
}

TEST_F(FindPatterns, WithoutTheNewOptionsTheDescribedMessagesStay) {
  // In "aaaa" the pattern 61 61 matches at 0, 1 and 2, since each further search starts one byte
  // after the last hit's start.
  TVXHexEditorEx& ed = Open("aaaa");
  Find({QStringLiteral("61 61")});
  EXPECT_EQ(Selection(ed), "0-1");
  // Of the three more searches, the first two step to 1-2 and 2-3. The third finds nothing, leaves
  // 2-3 and gives the plain message rather than the whole-file question.
  Main->acSearchAgain->trigger();
  Main->acSearchAgain->trigger();
  Main->acSearchAgain->trigger();
  EXPECT_EQ(Selection(ed), "2-3");
  EXPECT_EQ(Script.Log, QStringList{QString::fromUtf8("message: Keine weiteren Entsprechungen für \"61 61\" mehr.")});
  // Backwards goes the same way back, overlapping matches included.
  Main->acSearchBack->trigger();
  EXPECT_EQ(Selection(ed), "1-2");
  Main->acSearchBack->trigger();
  EXPECT_EQ(Selection(ed), "0-1");
  // Nothing lies before 0, so the same plain message comes again.
  Main->acSearchBack->trigger();
  EXPECT_EQ(Script.Log.last(), QString::fromUtf8("message: Keine weiteren Entsprechungen für \"61 61\" mehr."));
}

TEST_F(FindPatterns, ShiftF3SearchesBackwards) {
  Open("ab ab ab");
  EXPECT_EQ(Main->acSearchBack->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(Main->acSearchBack->text(), QStringLiteral("Rückwär&ts suchen"));
  // acSearchBack must sit directly after acSearchAgain in the Edit menu.
  const QList<QAction*> edit = Main->miEdit->actions();
  EXPECT_EQ(edit.indexOf(Main->acSearchBack), edit.indexOf(Main->acSearchAgain) + 1);
}

// ------------------------------------------------------------------ replace

TEST_F(FindPatterns, ReplaceKeepsWildcardBytesAndInsertsGroupsAndUndoRestoresAll) {
  // Bytes: 12 34, " x ", 12 99, then " 7-42 13-5".
  const QByteArray original("\x12\x34 x \x12\x99 7-42 13-5");
  TVXHexEditorEx& ed = Open(original);
  ed.SetReadOnlyView(false);
  Steps.push_back(Replace(QStringLiteral("12 ??"), QStringLiteral("?? 0?"), true, false));
  Main->acReplace->trigger();
  EXPECT_EQ(Bytes(ed), QByteArray("\x12\x04 x \x12\x09 7-42 13-5"));
  EXPECT_EQ(Script.Log.last(), QStringLiteral("message: 2 Ersetzungen."));

  // The groups swap around the dash: "7-42" becomes "42:7" and "13-5" becomes "5:13", so the
  // document changes length.
  Steps.push_back(Replace(QStringLiteral("(\\d+)-(\\d+)"), QStringLiteral("$2:$1"), true, true));
  Main->acReplace->trigger();
  EXPECT_EQ(Bytes(ed), QByteArray("\x12\x04 x \x12\x09 42:7 5:13"));

  // A single replace takes the first match at or after the caret.
  ed.Seek(0, 0);
  // From offset 0 the first "\d:" is the "2:" inside "42:7". $0 is the whole match, so it becomes
  // "<2:>".
  Steps.push_back(Replace(QStringLiteral("\\d:"), QStringLiteral("<$0>"), false, true));
  Main->acReplace->trigger();
  EXPECT_EQ(Bytes(ed), QByteArray("\x12\x04 x \x12\x09 4<2:>7 5:13"));

  while (ed.CanUndo()) ed.Undo();
  EXPECT_EQ(Bytes(ed), original);
}

TEST_F(FindPatterns, ReplaceErrors) {
  TVXHexEditorEx& ed = Open("abc");
  ed.SetReadOnlyView(false);
  // A replacement of three wildcard bytes against a two-byte search pattern is refused with
  // WildcardLength before anything changes.
  Steps.push_back(Replace(QStringLiteral("61 62"), QStringLiteral("?? ?? ??"), true, false));
  Main->acReplace->trigger();
  EXPECT_EQ(Script.Errors().value(0), QStringLiteral("error: ") + VXHPatternStrings::WildcardLength);
  Steps.push_back(Replace(QStringLiteral("z+"), QStringLiteral("y"), true, true));
  Main->acReplace->trigger();
  // Errors accumulate in the script, so each check reads its own index.
  EXPECT_EQ(Script.Errors().value(1), QStringLiteral("error: Keine Fundstellen"));
  // The pattern has only one group, so $2 is refused with its own message.
  Steps.push_back(Replace(QStringLiteral("(a)"), QStringLiteral("$2"), true, true));
  Main->acReplace->trigger();
  EXPECT_EQ(Script.Errors().value(2), QStringLiteral("error: Die Gruppe $2 gibt es im Suchmuster nicht."));
  // None of the three attempts touched the data.
  EXPECT_EQ(Bytes(ed), QByteArray("abc"));
}

// Two replacements that would each add a byte to a document one byte below the size limit:
// neither is made, since the second could not be.
TEST_F(FindPatterns, AReplaceAllThatWouldOutgrowTheSizeLimitChangesNothing) {
  // The file is one byte under the limit, with 'A' at 1000 and 5000 and zeros elsewhere.
  const QString path = Dir.Path(QStringLiteral("large.bin"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(TCustomVXHexEditor::kMaxDocumentSize - 1));  // sparse: costs no disk space
    ASSERT_TRUE(f.seek(1000) && f.putChar('A') && f.seek(5000) && f.putChar('A'));
  }
  Main->acFileNew->trigger();
  TVXHexEditorEx& ed = Active();
  ed.LoadFromFile(path);
  ed.SetReadOnlyView(false);
  Steps.push_back(Replace(QStringLiteral("41 ??"), QStringLiteral("41 42 43"), true, false));
  Main->acReplace->trigger();
  ASSERT_EQ(Script.Errors().size(), 1) << Script.Log.join(u'\n').toStdString();
  // The single error names the limit in bytes.
  EXPECT_TRUE(Script.Errors().first().contains(QStringLiteral("2147483647 Bytes"))) << Script.Errors().first().toStdString();
  EXPECT_EQ(ed.DataSize(), TCustomVXHexEditor::kMaxDocumentSize - 1);
  // Offset 1001 would hold 42 had the first replacement been made; it still holds the zero.
  EXPECT_EQ(ed.GetByte(1001), 0);
  // No undo step and no modified flag: the run was refused as a whole, not made and then undone.
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_FALSE(ed.Modified());
}

// ------------------------------------------------------------------ find all

TEST_F(FindPatterns, FindAllListsMarksSelectsAndGoesOutOfDateOnAnEdit) {
  TVXHexEditorEx& ed = Open("xab..AB..ab");
  ed.SetReadOnlyView(false);
  // With ExactCase false, "ab" matches at 1, at 5 (the "AB") and at 9, giving three rows.
  Find({QStringLiteral("ab"), Qt::Checked, false, false, false, true});
  TfrmSearchResults* dock = Main->frmSearchResults;
  ASSERT_FALSE(dock->isHidden());
  EXPECT_EQ(dock->windowTitle(), QStringLiteral("Suchergebnisse: 3 Treffer"));
  const TSearchResultsModel& model = *dock->Model();
  ASSERT_EQ(model.rowCount(), 3);
  // Row 1 is the hit at 5. Column 0 holds the offset as the editor prints it, column 1 the length,
  // column 2 the found bytes in hex, and column 3 the surrounding text with the hit between » and
  // «.
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), ed.GetOffsetText(5));
  EXPECT_EQ(model.data(model.index(1, 1)).toInt(), 2);
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("41 42"));
  EXPECT_EQ(model.data(model.index(1, 3)).toString(), QString::fromUtf8("xab..»AB«..ab"));
  ASSERT_TRUE(ed.MatchMarks());
  // The marks are {offset, length} pairs in file order.
  EXPECT_EQ(*ed.MatchMarks(), (std::vector<TVXHMatch>{{1, 2}, {5, 2}, {9, 2}}));

  // A click selects the match in its window.
  dock->tblResults->clicked(model.index(2, 0));
  EXPECT_EQ(Selection(ed), "9-10");

  // An edit: the list says it is outdated, the marks go.
  EXPECT_FALSE(dock->Outdated());
  // An edit marks the list outdated and drops the marks at once.
  ed.ChangeByte(0, 'x', 'y', QString());
  EXPECT_TRUE(dock->Outdated());
  EXPECT_TRUE(dock->lblStatus->text().contains(QStringLiteral("Veraltet")));
  EXPECT_FALSE(ed.MatchMarks());
  // Searching again brings the list up to date.
  Steps.push_back(Search({QStringLiteral("AB"), Qt::Checked, false, false, true, true}));
  Main->acFindAll->trigger();
  EXPECT_FALSE(dock->Outdated());
  EXPECT_EQ(model.rowCount(), 1);

  // Its window closed, the list is empty.
  ed.SetModified(false);
  Main->ActiveEditorWindow()->close();
  FlushDeletes();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(dock->windowTitle(), QStringLiteral("Suchergebnisse"));
}

TEST_F(FindPatterns, ACancelledFindAllKeepsWhatItFound) {
  // Three chunks, with a 'Q' every 4096 bytes.
  QByteArray data(3 * TVXHSearchPattern::kChunk, '.');
  for (int i = 0; i < data.size(); i += 4096) data[i] = 'Q';
  TVXHexEditorEx& ed = Open(data);
  // With no delay, the progress dialog is passed to the hook at the first update, and the hook
  // cancels it there.
  TSearchProgress::DelayMs = 0;
  int updates = 0;
  TSearchProgress::Hook = [&](QProgressDialog& d) {
    ++updates;
    EXPECT_EQ(d.labelText(), QStringLiteral("Suche nach \"Q\" ..."));
    d.cancel();
  };
  Find({QStringLiteral("Q"), Qt::Checked, false, false, false, true});
  EXPECT_EQ(updates, 1);
  const TSearchResults& r = Main->frmSearchResults->Model()->Results();
  EXPECT_TRUE(r.Cancelled);
  // The cancel comes after the first chunk, so the results hold that chunk's Q's, kChunk / 4096 of
  // them, kept rather than discarded.
  EXPECT_EQ(r.Count, TVXHSearchPattern::kChunk / 4096);
  EXPECT_EQ(int64_t(r.Matches->size()), r.Count);
  EXPECT_TRUE(Main->frmSearchResults->lblStatus->text().contains(QStringLiteral("abgebrochen")));
  // The editor marks exactly the hits found before the cancel.
  EXPECT_EQ(ed.MatchMarks()->size(), r.Matches->size());
}

TEST_F(FindPatterns, TheMarkColourIsASettingAtTheEndOfTheEditorSection) {
  // 0x0080FF80 is 8454016 in decimal, the value the ini file must hold.
  EXPECT_EQ(DavAruOptions.BGColorFoundData, 0x0080FF80);
  const QString ini = Dir.Path(QStringLiteral("test.ini"));
  WriteSettings(ini);
  const QByteArray text = TempDir::Read(ini);
  // After the thirty described keys; the bookmark option came later still.
  EXPECT_TRUE(text.contains("\nBGColorChangedData=11075583\nBGColorFoundData=8454016\nSaveBookmarksWithFile=1\n"));
  DavAruOptions.BGColorFoundData = 0x00FF00FF;
  TVXHexEditorEx& ed = Open("x");
  // ApplySettings carries the option into the editor's colours, where found matches take it as
  // their background.
  ApplySettings(ed);
  EXPECT_EQ(ed.Colors().FoundBackground(), 0x00FF00FF);
}

}  // namespace
