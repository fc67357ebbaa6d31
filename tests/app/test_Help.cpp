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

#include "MainFixture.h"
#include "app/untGoto.h"
#include "controls/HTMLLabel.h"
#include "controls/ZQHtmlHelp.h"
#include "controls/untZQHTMLHelp.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditor/VXHConvert.h"
#include "platform/SysUtils.h"

namespace {

const QString kPages = QStringLiteral("qthelp://de.olmand.zqhexeditor/hilfe/");

// The collection the build puts beside the program; the tests live one folder below it.
QString BuiltCollection() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../ZQHEXeditor.qhc"); }

QString PageText(const QString& page) {
  QHelpEngineCore engine(BuiltCollection());
  engine.setReadOnly(true);
  if (!engine.setupData()) return {};
  return QString::fromUtf8(engine.fileData(QUrl(kPages + page)));
}

// The rows of the first table after a heading, as plain cell texts; Codes holds each row's
// <code> parts per cell.
struct Row {
  QStringList Cells;
  QList<QStringList> Codes;
};
QList<Row> TableAfter(const QString& html, const QString& heading) {
  QList<Row> rows;
  const qsizetype start = html.indexOf(QStringLiteral("<h2>") + heading + QStringLiteral("</h2>"));
  if (start < 0) return rows;
  const qsizetype end = html.indexOf(QStringLiteral("</table>"), start);
  const QString table = html.mid(start, end - start);
  static const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression cellRe(QStringLiteral("<td[^>]*>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression codeRe(QStringLiteral("<code>(.*?)</code>"));
  for (const auto& r : rowRe.globalMatch(table)) {
    Row row;
    for (const auto& c : cellRe.globalMatch(r.captured(1))) {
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
  HelpBesideProgram() {
    Remove();
    const QString from = QFileInfo(BuiltCollection()).absolutePath();
    for (const QString& name : {QStringLiteral("ZQHEXeditor.qhc"), QStringLiteral("ZQHEXeditor.qch")})
      Ok = QFile::copy(from + u'/' + name, ProgramFilePath(name)) && Ok;
  }
  ~HelpBesideProgram() { Remove(); }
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
    SetUrlOpener({});
  }
};

}  // namespace

TEST_F(HelpMenu, MissingHelpIsReportedAndNothingOpens) {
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
  Main = std::make_unique<TfrmMain>(Dir.Path(QStringLiteral("test.ini")));
}

TEST_F(HelpMenu, F6OpensTheFileManagerAtTheRootWithOrWithoutADocument) {
  QList<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened << url;
    return false;  // the result is not looked at
  });
  Main->miOptionsWinExplorer->trigger();
  Main->acFileNew->trigger();
  ASSERT_EQ(Main->EditorWindows().size(), 1);
  Main->miOptionsWinExplorer->trigger();
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(QStringLiteral("/"))}));
  EXPECT_EQ(Main->miOptionsWinExplorer->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(Script.Log.isEmpty());
}

// ---------------------------------------------------------------- the pages' examples

TEST(HelpPages, OffsetFormatExamplesAreWhatTheGutterShows) {
  const QString html = PageText(QStringLiteral("offsetformat.html"));
  ASSERT_FALSE(html.isEmpty());
  const QList<Row> examples = TableAfter(html, QStringLiteral("Beispiele"));
  ASSERT_EQ(examples.size(), 8);
  int checked = 0;
  for (const Row& r : examples) {
    if (r.Codes.isEmpty() || r.Codes.first().isEmpty()) continue;  // the heading row
    const QString format = r.Codes.first().first();
    for (bool insert : {false, true}) {
      TCustomVXHexEditor ed;
      LoadBytes(ed, Counting(4090));
      ed.SetInsertMode(insert);
      ed.SetOffsetFormat(format);
      EXPECT_EQ(ed.GetOffsetText(0), r.Cells.at(1)) << format.toStdString();
      EXPECT_EQ(ed.GetOffsetText(16), r.Cells.at(2)) << format.toStdString();
      EXPECT_EQ(ed.GetOffsetText(4080), r.Cells.at(3)) << format.toStdString();
    }
    ++checked;
  }
  EXPECT_EQ(checked, 8);

  // Row numbers with eight bytes a row, as the page says below the table.
  TCustomVXHexEditor ed;
  LoadBytes(ed, Counting(100));
  ed.SetBytesPerRow(8);
  ed.SetOffsetFormat(QStringLiteral("r%a:Zeile |"));
  EXPECT_EQ(ed.GetOffsetText(16), QStringLiteral("Zeile 2"));
}

TEST(HelpPages, OffsetFormatErrorsAreTheMessagesTheEditorGives) {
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
    if (Main->EditorWindows().isEmpty()) {
      TfrmDavAru* frm = Main->CreateEditorWindow();
      LoadBytes(*frm->davaruMain, Counting(1000));
      frm->show();
      Main->MDIClient()->setActiveSubWindow(frm);
    }
    TVXHexEditorEx& ed = Active();
    ed.SetSelectionStart(100);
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
    EXPECT_EQ(GoTo(r.Codes.first().first()), 100);
    EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: ") + r.Cells.at(1)}) << r.Cells.at(0).toStdString();
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}
