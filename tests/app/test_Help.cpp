// The help command, the file-manager command, and the help pages' own examples, which must
// say what the program really does.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHelpEngineCore>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <optional>

#include "MainFixture.h"
#include "app/untChecksums.h"
#include "app/untFileWatch.h"
#include "app/untGoto.h"
#include "app/untDataDock.h"
#include "controls/HTMLLabel.h"
#include "controls/ZQHtmlHelp.h"
#include "controls/untZQHTMLHelp.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHConvert.h"
#include "hexeditor/VXHPattern.h"
#include "platform/CodePages.h"
#include "platform/SysUtils.h"

namespace {

// Prefix of every page URL inside the help collection; PageText appends a page name to it.
const QString kPages = QStringLiteral("qthelp://de.olmand.zqhexeditor/hilfe/");

// The collection the build puts beside the program; the tests live one folder below it.
QString BuiltCollection() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../ZQHEXeditor.qhc"); }

// Opens the built collection read-only and returns the page's bytes read as UTF-8. If the engine
// cannot be set up, the result is an empty string, which the tests catch through an isEmpty check
// or by finding no rows.
QString PageText(const QString& page) {
  QHelpEngineCore engine(BuiltCollection());
  engine.setReadOnly(true);
  if (!engine.setupData()) return {};
  return QString::fromUtf8(engine.fileData(QUrl(kPages + page)));
}

// A page as the reader sees it: plain text, every run of blanks and line breaks one blank.
QString PlainText(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText().simplified(); }

// The rows of the first table after a heading (of any level), as plain cell texts; Codes
// holds each row's <code> parts per cell.
struct Row {
  QStringList Cells;
  QList<QStringList> Codes;
};
// Takes the text from ">heading</h" to the next </table>, so the heading must be the whole text of
// its heading element. Each <tr> becomes a Row, and only <td> cells count, so a header row of <th>
// cells has none and is dropped. A cell `<td><code>a</code> b</td>` gives the text "a b" and the
// code list {"a"}. An unknown heading gives no rows.
QList<Row> TableAfter(const QString& html, const QString& heading) {
  QList<Row> rows;
  const qsizetype start = html.indexOf(u'>' + heading + QStringLiteral("</h"));
  if (start < 0) return rows;
  const qsizetype end = html.indexOf(QStringLiteral("</table>"), start);
  const QString table = html.mid(start, end - start);
  static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
  // Without DotMatchesEverythingOption, a <code> element that spans a line break is not captured.
  static const QRegularExpression codeRe(QStringLiteral("<code>(.*?)</code>"));
  for (const auto& r : rowRe.globalMatch(table)) {
    Row row;
    for (const auto& c : cellRe.globalMatch(r.captured(1))) {
      // The cell's markup goes through a document fragment, so entities become characters and
      // inner tags vanish.
      row.Cells << QTextDocumentFragment::fromHtml(c.captured(1)).toPlainText();
      QStringList codes;
      for (const auto& code : codeRe.globalMatch(c.captured(1)))
        codes << QTextDocumentFragment::fromHtml(code.captured(1)).toPlainText();
      row.Codes << codes;
    }
    if (!row.Cells.isEmpty()) rows << row;
  }
  return rows;
}

// Puts the built help beside the test program for the time of one test.
class HelpBesideProgram {
public:
  // Earlier copies are removed first because QFile::copy does not overwrite an existing file and
  // would fail. Ok turns false if either copy fails and then stays false.
  HelpBesideProgram() {
    Remove();
    const QString from = QFileInfo(BuiltCollection()).absolutePath();
    for (const QString& name : {QStringLiteral("ZQHEXeditor.qhc"), QStringLiteral("ZQHEXeditor.qch")})
      Ok = QFile::copy(from + u'/' + name, ProgramFilePath(name)) && Ok;
  }
  ~HelpBesideProgram() { Remove(); }
  // Deletes both help files and the folder of that name beside the program; called alone, it makes
  // sure no help is there.
  static void Remove() {
    QFile::remove(ProgramFilePath(QStringLiteral("ZQHEXeditor.qhc")));
    QFile::remove(ProgramFilePath(QStringLiteral("ZQHEXeditor.qch")));
    QDir(ProgramFilePath(QStringLiteral(".ZQHEXeditor"))).removeRecursively();
  }
  bool Ok = true;
};

class HelpMenu : public MainWindowFixture {
protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
    // The opener is global, and a test's recording lambda captures a local list by reference, so
    // it must not outlive the test.
    SetUrlOpener({});
  }
};

}  // namespace

TEST_F(HelpMenu, MissingHelpIsReportedAndNothingOpens) {
  // Without the files, the help command only shows an information box.
  HelpBesideProgram::Remove();
  Main->miHelpContent->trigger();
  EXPECT_EQ(Script.Log, QStringList{"box: ZQ HEXEditor - Hilfe|Hilfedatei nicht gefunden."});
  EXPECT_EQ(Script.BoxIcons, QList<TMsgIcon>{mtInformation});
  EXPECT_EQ(HtmlHelpWindow(), nullptr);
}

TEST_F(HelpMenu, ContentsOpensTheIndexOfTheHelpBesideTheProgram) {
  HelpBesideProgram help;
  ASSERT_TRUE(help.Ok);
  Main->miHelpContent->trigger();
  // An empty log means no box was shown on the way to the window.
  EXPECT_TRUE(Script.Log.isEmpty()) << Script.Log.join(u'\n').toStdString();
  EXPECT_EQ(Main->ZQHtmlHelp1->HelpFileName(), ProgramFilePath(QStringLiteral("ZQHEXeditor.qhc")));
  TZQHelpWindow* w = HtmlHelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->CurrentPane(), TZQHelpWindow::hpIndex);
  EXPECT_EQ(w->CurrentPage(), QUrl(kPages + QStringLiteral("index.html")));
  EXPECT_EQ(w->windowTitle(), "ZQ HEXEditor - Hilfe");
  // The main window sets the component up as the form has it.
  EXPECT_FALSE(Main->ZQHtmlHelp1->ShutDownHelpOnClose());
  EXPECT_FALSE(Main->ZQHtmlHelp1->AutoIntegration());
  EXPECT_FALSE(Main->ZQHtmlHelp1->AutoHelpOnF1());
  // The help window does not outlive the program's main window.
  Main.reset();
  FlushDeletes();
  EXPECT_EQ(HtmlHelpWindow(), nullptr);
  // A fresh main window for the fixture's teardown, which still uses Main.
  Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
}

TEST_F(HelpMenu, F6OpensTheFileManagerAtTheRootWithOrWithoutADocument) {
  QList<QUrl> opened;
  // Records each URL and reports success, so no message box is expected.
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  Main->miOptionsWinExplorer->trigger();
  Main->acFileNew->trigger();
  ASSERT_EQ(Main->EditorWindows().size(), 1);
  Main->miOptionsWinExplorer->trigger();
  // Both calls, with and without a document, open the root folder.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(QStringLiteral("/"))}));
  EXPECT_EQ(Main->miOptionsWinExplorer->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(Script.Log.isEmpty());
}

TEST_F(HelpMenu, F6WithoutAFileManagerSaysSo) {
  // An opener that fails stands for a system without a file manager; a warning box follows.
  SetUrlOpener([](const QUrl&) { return false; });
  Main->miOptionsWinExplorer->trigger();
  EXPECT_EQ(Script.Log, QStringList{QStringLiteral("box: ") + ApplicationTitle() +
                                    QStringLiteral("|Der Ordner / kann nicht angezeigt werden: Es ist kein "
                                                   "Dateimanager installiert, der Ordner öffnet.")});
  EXPECT_EQ(Script.BoxIcons, QList<TMsgIcon>{mtWarning});
}

// ---------------------------------------------------------------- the pages' examples

TEST(HelpPages, OffsetFormatExamplesAreWhatTheGutterShows) {
  const QString html = PageText(QStringLiteral("offsetformat.html"));
  ASSERT_FALSE(html.isEmpty());
  // Eight rows. Each has a format as the first cell's code and, in cells 1 to 3, the offsets 0, 16
  // and 4080 as the gutter shows them.
  const QList<Row> examples = TableAfter(html, QStringLiteral("Beispiele"));
  ASSERT_EQ(examples.size(), 8);
  int checked = 0;
  for (const Row& r : examples) {
    if (r.Codes.isEmpty() || r.Codes.first().isEmpty()) continue;  // the heading row
    const QString format = r.Codes.first().first();
    // Each format must read the same in overwrite and in insert mode.
    for (bool insert : {false, true}) {
      TCustomVXHexEditor ed;
      // 4090 bytes, so offset 4080 lies inside the data.
      LoadBytes(ed, Counting(4090));
      ed.SetInsertMode(insert);
      ed.SetOffsetFormat(format);
      EXPECT_EQ(ed.GetOffsetText(0), r.Cells.at(1)) << format.toStdString();
      EXPECT_EQ(ed.GetOffsetText(16), r.Cells.at(2)) << format.toStdString();
      EXPECT_EQ(ed.GetOffsetText(4080), r.Cells.at(3)) << format.toStdString();
    }
    ++checked;
  }
  // All eight rows must have been checked, so none may lack its code.
  EXPECT_EQ(checked, 8);

  // Row numbers with eight bytes a row, as the page says below the table.
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(100));
  ed.SetBytesPerRow(8);
  ed.SetOffsetFormat(QStringLiteral("r%a:Zeile |"));
  // At eight bytes per row, offset 16 lies in row 16 / 8 = 2.
  EXPECT_EQ(ed.GetOffsetText(16), QStringLiteral("Zeile 2"));
}

TEST(HelpPages, OffsetFormatErrorsAreTheMessagesTheEditorGives) {
  // Each row's format must make SetOffsetFormat throw with the message in cell 1.
  const QList<Row> errors = TableAfter(PageText(QStringLiteral("offsetformat.html")), QStringLiteral("Fehler im Format"));
  int checked = 0;
  for (const Row& r : errors) {
    if (r.Codes.isEmpty() || r.Codes.first().isEmpty()) continue;
    TCustomVXHexEditor ed;
    LoadBytes(ed, Counting(64));
    const QString format = r.Codes.first().first();
    QString message;
    try {
      ed.SetOffsetFormat(format);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, r.Cells.at(1)) << format.toStdString();
    // A refused format leaves the editor's format as it was, which for a new editor is "-!10:0x|".
    EXPECT_EQ(ed.OffsetFormat(), QStringLiteral("-!10:0x|"));
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

TEST(HelpPages, NumberFormatsOfGoToAllGiveTheExampleValue) {
  const QList<Row> rows =
      TableAfter(PageText(QStringLiteral("gehezu.html")), QStringLiteral("Zahlen in anderen Zahlensystemen"));
  int checked = 0;
  for (const Row& r : rows) {
    if (r.Codes.size() < 3) continue;
    for (const QString& number : r.Codes.at(2)) {
      // Every spelling in the third cell must parse to 31, eight of them across the table.
      EXPECT_EQ(ParseRadixNumber(number), 31) << number.toStdString();
      ++checked;
    }
  }
  EXPECT_EQ(checked, 8);
}

class HelpGoTo : public MainWindowFixture {
protected:
  // Runs "Gehe zu" with the text on a 1000-byte document whose caret stands on 100.
  int GoTo(const QString& text) {
    // The first call makes one window with 1000 bytes, and later calls reuse it. The selection
    // start is set to 100 each time, so every example starts from 100 and relative entries are
    // measured from there.
    if (Main->EditorWindows().isEmpty()) {
      TfrmDavAru* frm = Main->CreateEditorWindow();
      LoadBytes(*frm->davaruMain, Counting(1000));
      frm->show();
      Main->MDIClient()->setActiveSubWindow(frm);
    }
    TVXHexEditorEx& ed = Active();
    ed.SetSelectionStart(100);
    // The dialog gets the text and is accepted as if OK were pressed; the caret afterwards is the
    // result.
    Main->RunDialog = [text](QDialog& d) {
      auto& dlg = dynamic_cast<TfrmGoto&>(d);
      dlg.edtGoto->setText(text);
      dlg.accept();
      return d.result();
    };
    Main->acGoto->trigger();
    return ed.CaretPosition();
  }
};

TEST_F(HelpGoTo, RelativeExamplesLandWhereThePageSays) {
  const QList<Row> rows = TableAfter(PageText(QStringLiteral("gehezu.html")), QStringLiteral("Absolut oder relativ"));
  int checked = 0;
  for (const Row& r : rows) {
    if (r.Codes.isEmpty() || r.Codes.first().isEmpty()) continue;
    const QString target = r.Cells.at(2);
    ASSERT_TRUE(target.startsWith(QStringLiteral("Position "))) << target.toStdString();
    // Cell 2 reads "Position N"; mid(9) skips the nine characters of "Position " and leaves N.
    EXPECT_EQ(GoTo(r.Codes.first().first()), target.mid(9).toInt()) << r.Cells.at(0).toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  EXPECT_TRUE(Script.Errors().isEmpty());
}

TEST_F(HelpGoTo, ErrorExamplesShowThePagesMessageAndKeepTheCaret) {
  const QList<Row> rows = TableAfter(PageText(QStringLiteral("gehezu.html")), QStringLiteral("Fehlermeldungen"));
  int checked = 0;
  for (const Row& r : rows) {
    if (r.Codes.isEmpty() || r.Codes.first().isEmpty()) continue;
    Script.Log.clear();
    // A refused entry must leave the caret on 100 and give exactly one error, the page's text.
    EXPECT_EQ(GoTo(r.Codes.first().first()), 100);
    EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: ") + r.Cells.at(1)}) << r.Cells.at(0).toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// ---------------------------------------------------------------- character sets

class HelpCharset : public MainWindowFixture {};

TEST_F(HelpCharset, TheEntriesAreTheMenusAndShowTheExampleCharacters) {
  const QList<Row> rows = TableAfter(PageText(QStringLiteral("zeichensatz_waehlen.html")), QStringLiteral("Die Einträge"));
  Main->acFileNew->trigger();
  Main->UpdateCharsetCommands();
  QStringList visible;
  // Visible menu entries without their '&' mnemonics, for comparison with the page's first column.
  for (QAction* a : Main->CharsetItems)
    if (a->isVisible()) visible << a->text().remove(u'&');
  QStringList listed;
  for (const Row& r : rows) {
    // Rows whose third cell has no code are not entries.
    if (r.Codes.size() < 3 || r.Codes.at(2).isEmpty()) continue;
    const QString entry = r.Cells.at(0);
    listed << entry;
    QAction* item = nullptr;
    for (QAction* a : Main->CharsetItems)
      if (a->text().remove(u'&') == entry) item = a;
    ASSERT_NE(item, nullptr) << entry.toStdString();

    // The example: the bytes in <code>, then the character the field shows for them.
    const QByteArray bytes = QByteArray::fromHex(r.Codes.at(2).first().toLatin1());
    // The third cell starts with the byte code; the text after it, trimmed, is the expected
    // character.
    const QString shown = r.Cells.at(2).mid(r.Codes.at(2).first().size()).trimmed();
    TVXHexEditorEx& ed = Active();
    // The document is emptied before each row, so the example bytes start at offset 0.
    if (ed.DataSize() > 0) {
      ed.SelectAll();
      ed.DeleteSelection(QString());
    }
    ed.AppendBuffer(bytes.constData(), static_cast<int>(bytes.size()), QString(), false);
    item->trigger();
    ASSERT_TRUE(item->isChecked()) << entry.toStdString();
    QString character;
    // In the Unicode sets two bytes form one UTF-16 unit in the set's byte order. For bytes 41 00,
    // little endian gives lo 0x41 and hi 0, hence U+0041.
    if (ed.UnicodeChars()) {
      ASSERT_EQ(bytes.size(), 2);
      const auto lo = static_cast<uint8_t>(bytes.at(ed.UnicodeBigEndian() ? 1 : 0));
      const auto hi = static_cast<uint8_t>(bytes.at(ed.UnicodeBigEndian() ? 0 : 1));
      character = QChar(char16_t(hi << 8 | lo));
    } else {
      ASSERT_EQ(bytes.size(), 1);
      // Otherwise the single byte goes through the editor's byte-to-character mapping and then to
      // Unicode.
      character = QChar(AnsiToUnicode(ed.DataByteToChar(static_cast<uint8_t>(bytes.at(0)))));
    }
    EXPECT_EQ(character, shown) << entry.toStdString();
  }
  // The page must list the same entries as the visible menu items, in the same order.
  EXPECT_EQ(listed, visible);
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Errors().join(u'\n').toStdString();
}

TEST_F(HelpCharset, ARefusedUnicodeSwitchGivesThePagesMessages) {
  const QList<Row> rows =
      TableAfter(PageText(QStringLiteral("zeichensatz_waehlen.html")), QStringLiteral("Unicode und Unicode Big Endian"));
  QStringList onPage;
  // Rows with three cells and text in the middle one hold the page's reasons, in page order.
  for (const Row& r : rows)
    if (r.Cells.size() == 3 && !r.Cells.at(1).isEmpty()) onPage << r.Cells.at(1);
  // Odd bytes per row, odd bytes per column, an odd size: the page's three causes in its order.
  const struct {
    int BytesPerRow, BytesPerColumn, Size;
  } cases[] = {{15, 1, 64}, {16, 3, 64}, {16, 2, 63}};
  QStringList given;
  for (const auto& c : cases) {
    // Each case gets a new window, so the settings of one do not carry into the next.
    Main->acFileNew->trigger();
    TVXHexEditorEx& ed = Active();
    const QByteArray data(c.Size, 'A');
    ed.AppendBuffer(data.constData(), c.Size, QString(), false);
    ed.SetBytesPerColumn(c.BytesPerColumn);
    ed.SetBytesPerRow(c.BytesPerRow);
    Script.Log.clear();
    Main->CharsetItems.at(6)->trigger();  // "Unicode"
    // The switch is refused, the editor keeps its former set, and exactly one error is given.
    EXPECT_FALSE(ed.UnicodeChars());
    ASSERT_EQ(Script.Errors().size(), 1);
    // The "error: " prefix is cut off so the bare text can match the page.
    given << Script.Errors().first().mid(QStringLiteral("error: ").size());
  }
  EXPECT_EQ(given, onPage);
}

// ---------------------------------------------------------------- data inspector

class HelpInspector : public MainWindowFixture {
protected:
  TfrmInspector& Dock() { return *Main->frmInspector; }
  // A new window with the bytes, caret on Position; the inspector follows it.
  void Open(const QByteArray& bytes, int position) {
    Main->acFileNew->trigger();
    TVXHexEditorEx& ed = Active();
    ed.AppendBuffer(bytes.constData(), static_cast<int>(bytes.size()), QString(), false);
    ed.SetModified(false);
    ed.Seek(position, 0);
    Main->UpdateCharsetCommands();
    QCoreApplication::processEvents();
  }
  // The field whose caption is Caption with the window's character set, or none.
  std::optional<TInspectorField> Field(const QString& caption) {
    // A linear search over all fields by caption; nullopt when none matches, which the tests
    // assert against.
    for (int i = 0; i < InspectorFieldCount; ++i)
      if (Dock().Caption(TInspectorField(i))->text() == caption) return TInspectorField(i);
    return std::nullopt;
  }
  // What writing Text into the field reports, or "" when it was written.
  QString Write(TInspectorField f, const QString& text) {
    // WriteField must report true when it returns. A refusal comes as an Exception, whose message
    // is returned.
    try {
      EXPECT_TRUE(Dock().WriteField(f, text));
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  }
  QByteArray Bytes() {
    TVXHexEditorEx& ed = Active();
    QByteArray r(ed.DataSize(), '\0');
    ed.ReadBuffer(r.data(), 0, ed.DataSize());
    return r;
  }
};

TEST_F(HelpInspector, TheExamplesWriteTheBytesThePageShows) {
  const QList<Row> rows = TableAfter(PageText(QStringLiteral("dateninspektor.html")), QStringLiteral("Beispiele"));
  int checked = 0;
  for (const Row& r : rows) {
    if (r.Codes.size() < 3 || r.Codes.at(1).isEmpty()) continue;
    // Every example starts from sixteen zero bytes with the caret at 0.
    Open(QByteArray(16, '\0'), 0);
    const std::optional<TInspectorField> f = Field(r.Cells.at(0));
    ASSERT_TRUE(f.has_value()) << r.Cells.at(0).toStdString();
    EXPECT_EQ(Write(*f, r.Codes.at(1).first()), QString()) << r.Cells.at(0).toStdString();
    const QByteArray expected = QByteArray::fromHex(r.Codes.at(2).first().toLatin1());
    // The written bytes must equal the example, and every byte after them must stay zero.
    EXPECT_EQ(Bytes().left(expected.size()).toHex(), expected.toHex()) << r.Cells.at(0).toStdString();
    EXPECT_EQ(Bytes().mid(expected.size()), QByteArray(16 - expected.size(), '\0')) << r.Cells.at(0).toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 11);
}

TEST_F(HelpInspector, BadEntriesGiveThePagesMessagesAndChangeNothing) {
  const QString html = PageText(QStringLiteral("dateninspektor.html"));
  const QList<Row> rows = TableAfter(html, QStringLiteral("Falsche Eingaben"));
  // Sixteen distinct bytes, so any write that went through would show.
  const QByteArray data = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
  int checked = 0;
  for (const Row& r : rows) {
    if (r.Codes.size() < 3 || r.Codes.at(1).isEmpty()) continue;
    Open(data, 0);
    const std::optional<TInspectorField> f = Field(r.Cells.at(0));
    ASSERT_TRUE(f.has_value()) << r.Cells.at(0).toStdString();
    EXPECT_EQ(Write(*f, r.Codes.at(1).first()), r.Cells.at(2)) << r.Cells.at(0).toStdString();
    EXPECT_EQ(Bytes(), data);
    ++checked;
  }
  EXPECT_EQ(checked, 14);

  // The page's example at the end of the data: 01 02 03 04 05, caret on the fourth byte.
  Open(QByteArray::fromHex("0102030405"), 3);
  const QString message = Write(ifUtf8, QStringLiteral("€"));
  ASSERT_FALSE(message.isEmpty());
  // The message must appear on the page between „ and “.
  EXPECT_TRUE(PlainText(html).contains(u'„' + message + u'“')) << message.toStdString();
  const QString all = PlainText(PageText(QStringLiteral("meldungen.html")));
  // The messages page gives the general form, with ellipses in place of the numbers.
  EXPECT_TRUE(all.contains(QStringLiteral("Der Wert braucht … Bytes, bis zum Ende der Daten bleiben aber nur ….")));
}

// ---------------------------------------------------------------- checksums

TEST_F(HelpInspector, TheChecksumExampleIsWhatTheDialogShows) {
  const QList<Row> rows = TableAfter(PageText(QStringLiteral("pruefsummen.html")), QStringLiteral("Beispiel"));
  QStringList names, values;
  for (const Row& r : rows)
    if (r.Codes.size() == 2 && !r.Codes.at(1).isEmpty()) {
      names << r.Cells.at(0);
      values << r.Codes.at(1).first();
    }
  ASSERT_EQ(names.size(), kChecksumKindCount);

  // "ABC" selected inside other bytes, as the page's example has it.
  Open(QByteArray("xxABCyy"), 0);
  // Offsets 2 to 4 hold "ABC". The dialog counts from 1, so it reports positions 3 to 5.
  Active().SelectRange(2, 4);
  QStringList labels, shown;
  QString range;
  // Collects the range label, the names in kAllChecksumKinds order and each value field, then
  // accepts.
  Main->RunDialog = [&](QDialog& d) {
    auto& dlg = dynamic_cast<TfrmChecksums&>(d);
    range = dlg.lblRange->text();
    for (int i = 0; i < kChecksumKindCount; ++i) {
      labels << ChecksumName(kAllChecksumKinds[i]);
      shown << dlg.edtValues[i]->text();
    }
    return int(QDialog::Accepted);
  };
  Main->miEditChecksums->trigger();
  EXPECT_EQ(range, QStringLiteral("Markierung: Position 3 bis 5 (3 Bytes)"));
  EXPECT_EQ(labels, names);
  EXPECT_EQ(shown, values);
}

// ---------------------------------------------------------------- files changed by other programs

TEST_F(HelpInspector, TheQuestionsAboutChangedFilesAreQuotedOnThePages) {
  const QString page = PlainText(PageText(QStringLiteral("dateiaenderungen.html")));
  const QString messages = PlainText(PageText(QStringLiteral("meldungen.html")));
  ASSERT_FALSE(page.isEmpty());
  QStringList told;
  // What the program said, with the file's name as the pages write it.
  auto take = [&](const QString& path) {
    // Takes each question or box and cuts the title before the first '|'. It replaces the file's
    // path with "…", as the pages write it, and clears the log so each step reports only its own
    // text.
    for (const QString& line : Script.Log)
      if (line.startsWith(QStringLiteral("yesno: ")) || line.startsWith(QStringLiteral("box: ")))
        told << line.mid(line.indexOf(u'|') + 1).replace(path, QStringLiteral("…"));
    Script.Log.clear();
  };
  const QString path = Dir.Write(QStringLiteral("protokoll.bin"), "abcd");
  Script.OpenNames.push_back(path);
  Main->acFileOpen->trigger();
  TfrmDavAru* frm = Main->ActiveEditorWindow();
  ASSERT_NE(frm, nullptr);
  frm->FileWatch().SetDelays(600000, 600000);  // only the calls below report
  Active().SetReadOnlyView(false);

  auto behind = [&](const QByteArray& data) {
    // Rewrites the file from scratch behind the editor's back.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  };
  behind("changed once");  // an unchanged document: asked to reload ("Nein")
  frm->FileChangedOnDisk();
  take(path);
  Active().ChangeByte(0, 'a', 'A', QString());
  behind("changed twice");  // a changed document: told
  frm->FileChangedOnDisk();
  take(path);
  Main->acFileSave->trigger();  // saving over it: asked first ("Nein")
  take(path);
  // After the deletion, the check reports the missing file.
  ASSERT_TRUE(QFile::remove(path));
  frm->FileChangedOnDisk();  // deleted
  take(path);

  // One text for each of the four steps above, in that order.
  ASSERT_EQ(told.size(), 4) << told.join(u'\n').toStdString();
  for (const QString& t : told) {
    // Each text must be quoted word for word on the page and on the messages page.
    EXPECT_TRUE(page.contains(t)) << t.toStdString();
    EXPECT_TRUE(messages.contains(t)) << t.toStdString();
  }
}

// The messages of the pattern search, as the search and replace pages quote them.
TEST(HelpPages, PatternSearchMessagesAreQuotedOnThePages) {
  const QString search = PlainText(PageText(QStringLiteral("suchen.html")));
  const QString replace = PlainText(PageText(QStringLiteral("ersetzen.html")));
  ASSERT_FALSE(search.isEmpty());
  // The messages come from the same constants the search uses, so a changed wording fails here.
  for (const QString& m : {VXHPatternStrings::OnlyWildcards, VXHPatternStrings::RegexTooComplex})
    EXPECT_TRUE(search.contains(m)) << m.toStdString();
  EXPECT_TRUE(replace.contains(VXHPatternStrings::WildcardLength));
  // Dialog labels, answers and the outdated status, which the search page must name.
  for (const char* text : {"Am Dateianfang weitersuchen?", "Am Dateiende weitersuchen?", "Alle suchen", "Rückwärts suchen",
                           "Ganze Datei durchsuchen", "Regulärer Ausdruck", "Veraltet: das Dokument wurde seit der Suche geändert. Suchen Sie erneut."})
    EXPECT_TRUE(search.contains(QString::fromUtf8(text))) << text;
}
