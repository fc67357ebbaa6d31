// The print dialog, the progress dialog and the main window's print commands, printing to
// PDF files that are read back with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/MainFixture.h"
#include "app/untPrint.h"
#include "app/untPrintProgress.h"
#include "common/ScriptedPrompts.h"
#include "common/TempDir.h"
#include "hexeditor/EditorFixture.h"
#include "hexeditorex/PrintRecorder.h"
#include "hexeditorex/VXHexEditorEx.h"
#include "platform/Printers.h"

// Defines how gtest prints QString values in failure messages: as quoted UTF-8 text instead of raw
// object bytes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A PDF printer that notes the progress text at each page break and at the end of a job.
class TestPrinter : public TPrinter {
public:
  // Set by the fixture's runner only while the progress dialog is running; Note reads its label.
  TfrmPrintProgress* Dialog = nullptr;
  QStringList Progress;
  std::function<void(int Page)> AfterPage;  // called when a page is complete, before the next
  std::function<void()> BeforeEndDoc;       // called when the pages are complete, before they go out
  rlim_t FileSizeLimit = 0;                 // while the pages go out, as a nearly full disk would
  // Counts BeginDoc calls, so a test can see that a job started even when no page was rendered.
  int Jobs = 0;

  bool BeginDoc() override {
    ++Jobs;
    return TPrinter::BeginDoc();
  }
  void NewPage() override {
    // Noted before the base class moves on, so the label still names the page just completed.
    Note();
    TPrinter::NewPage();
    // PageNumber() already counts the new page, hence the minus one for the page just finished.
    if (AfterPage) AfterPage(PageNumber() - 1);
  }
  void EndDoc() override {
    Note();
    if (BeforeEndDoc) BeforeEndDoc();
    // Without a limit the pages go out with nothing changed.
    if (!FileSizeLimit) return TPrinter::EndDoc();
    // Kept so the process limit can be put back after the write-out.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised back without privileges.
    small.rlim_cur = FileSizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The destructor restores limit and handler even when EndDoc throws.
    struct Restore {
      rlimit Limit;
      void (*Handler)(int);
      ~Restore() {
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        std::signal(SIGXFSZ, Handler);
      }
    } restore{saved, oldHandler};
    TPrinter::EndDoc();
  }

private:
  void Note() {
    if (Dialog) Progress << Dialog->lblPrinting->text();
  }
};

// The pages of a PDF file as text; empty when there is no file.
QStringList PdfPages(const QString& path) {
  // A missing file gives an empty list, so page-count checks fail cleanly instead of running
  // pdftotext on nothing.
  if (!QFile::exists(path)) return {};
  QProcess p;
  // "-layout" keeps the columns of each row in place; "-" sends the text to standard output.
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  p.waitForFinished(30000);
  // pdftotext separates pages with form feeds, so the text after the last one is empty and dropped
  // below.
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The names in a folder, hidden ones included.
QStringList Files(const TempDir& dir) {
  // Hidden and system entries are included so that leftover temporary files with a leading dot
  // show up.
  return QDir(dir.Path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Tests that read PDFs back skip when pdftotext is not on the PATH.
bool HavePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Prints through TestPrinter into a PDF in a temporary folder; the printer is installed with
// SetPrinter for ShowPrintDialog and ShowPrintProgress, and Runner takes the place of every modal
// run.
class PrintDialogTest : public ::testing::Test {
protected:
  TempDir Dir;
  ScriptedPrompts Script;
  TestPrinter Prn;
  TVXHexEditorEx Ed;
  QString Pdf;
  std::function<void(TfrmPrint&)> Step;                 // the user's actions in the print dialog
  std::function<int(TfrmPrintProgress&)> ProgressStep;  // empty: the progress dialog runs by itself
  int PrintDialogRuns = 0;
  bool LastPrintResult = false;

  void SetUp() override {
    Pdf = Dir.Path(QStringLiteral("out.pdf"));
    Prn.Device().setOutputFormat(QPrinter::PdfFormat);
    Prn.Device().setPageSize(QPageSize(QPageSize::A4));
    // 150 dpi; the expected pixel size of the print font in HeaderFooterAndFont assumes it.
    Prn.Device().setResolution(150);
    Prn.Device().setOutputFileName(Pdf);
    SetPrinter(&Prn);
  }
  // Unhooked so no later test prints through a printer this fixture has already destroyed.
  void TearDown() override { SetPrinter(nullptr); }

  // Serves both dialogs: the progress dialog opened from inside the print dialog, and the print
  // dialog itself.
  TModalRunner Runner() {
    return [this](QDialog& d) -> int {
      if (auto* progress = dynamic_cast<TfrmPrintProgress*>(&d)) {
        // Set for the length of the progress run only, so Note never reads a dialog that is gone.
        Prn.Dialog = progress;
        // Without a ProgressStep the dialog runs its own exec and thus its own event loop.
        const int r = ProgressStep ? ProgressStep(*progress) : progress->exec();
        Prn.Dialog = nullptr;
        return r;
      }
      auto& dlg = dynamic_cast<TfrmPrint&>(d);
      ++PrintDialogRuns;
      // Shown and given a round of events so the layout and preview sizes are real before the step
      // looks at them.
      dlg.show();
      QCoreApplication::processEvents();
      if (Step) Step(dlg);
      dlg.hide();
      // The dialog's result after the step: Rejected unless the step closed it with another one.
      return dlg.result();
    };
  }
  void Open(std::function<void(TfrmPrint&)> step) {
    Step = std::move(step);
    ShowPrintDialog(Ed, Runner());
  }
  // The rows one page holds, found by printing ever larger selections.
  int RowsPerPage() {
    // The data is saved so the probe leaves the document as it found it.
    const QByteArray saved(reinterpret_cast<const char*>(Ed.DataPointer()), Ed.DataSize());
    LoadBytes(Ed, Counting(16 * 1000));
    const TVXHPrintFlags flags = Ed.PrintOptions().Flags();
    // Selection-only printing makes the page count depend on the selection size alone.
    Ed.PrintOptions().SetFlags(flags + TVXHPrintFlags{pfSelectionOnly});
    int lo = 1, hi = 1000;
    while (lo < hi) {
      // Rounding mid up keeps the loop moving: with lo=5 and hi=6, mid is 6, so lo=mid still
      // changes something.
      const int mid = (lo + hi + 1) / 2;
      // The selection runs from byte 0 to the last byte of row mid, taking 16 bytes per row.
      Ed.SetSelectionRaw(0, 0, 16 * mid - 1, false);
      if (Ed.PrintPageCount() == 1) lo = mid;
      else hi = mid - 1;
    }
    // Flags and data are restored so the caller's document and print settings are unchanged.
    Ed.PrintOptions().SetFlags(flags);
    LoadBytes(Ed, saved);
    return lo;
  }
  // A document of exactly `pages` full pages; returns the rows per page.
  int LoadPages(int pages) {
    const int rows = RowsPerPage();
    // Exactly rows × pages rows of 16 bytes, so every page is full and the count equals pages.
    LoadBytes(Ed, Counting(16 * rows * pages));
    return rows;
  }
  // setText fires textChanged as typing does, so the dialog reacts as it would to the user.
  static void Type(QLineEdit* edit, const QString& text) { edit->setText(text); }
};

}  // namespace

TEST_F(PrintDialogTest, OpensOnPageOneOfTheDocument) {
  LoadPages(3);
  Open([](TfrmPrint& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Druck-Einstellungen"));
    // Three full pages from LoadPages, and the dialog starts on page 1.
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 3"));
    EXPECT_EQ(d.edPage->text(), QStringLiteral("1"));
    EXPECT_TRUE(d.udPage->isEnabled());
    EXPECT_TRUE(d.rbPrintAll->isChecked());
    EXPECT_FALSE(d.rbPrintSelection->isEnabled());  // nothing selected
    EXPECT_EQ(d.edMarginLeft->text(), QStringLiteral("20"));
    EXPECT_EQ(d.edMarginTop->text(), QStringLiteral("15"));
    EXPECT_EQ(d.edMarginRight->text(), QStringLiteral("25"));
    EXPECT_EQ(d.edMarginBottom->text(), QStringLiteral("25"));
    EXPECT_FALSE(d.cbColors->isChecked());
    EXPECT_FALSE(d.cbBack->isEnabled());
    EXPECT_TRUE(d.cbSelBold->isChecked());
    ASSERT_NE(d.PageImage(), nullptr);
    // A preview picture exists as soon as the dialog appears.
    EXPECT_FALSE(d.imgPreview->pixmap().isNull());
    // The preview fits the scroll box at 100 %, keeping the page's proportions.
    EXPECT_EQ(d.imgPreview->pos(), QPoint(8, 8));
    EXPECT_LE(d.imgPreview->width(), d.sbPreview->width() - 16);
    EXPECT_LE(d.imgPreview->height(), d.sbPreview->height() - 16);
    // The A4 proportion, 210/297, within 0.02.
    EXPECT_NEAR(double(d.imgPreview->width()) / d.imgPreview->height(), 210.0 / 297.0, 0.02);
  });
  EXPECT_EQ(PrintDialogRuns, 1);
}

TEST_F(PrintDialogTest, SelectionRangeAndCheckBoxRules) {
  LoadBytes(Ed, Counting(256));
  // Bytes 10 to 40 selected, so printing the selection is offered.
  Ed.SetSelectionRaw(10, 10, 40, false);
  Open([this](TfrmPrint& d) {
    ASSERT_TRUE(d.rbPrintSelection->isEnabled());
    EXPECT_FALSE(d.rbPrintSelection->isChecked());
    d.rbPrintSelection->click();
    EXPECT_TRUE(Ed.PrintOptions().Flags().Contains(pfSelectionOnly));
    EXPECT_FALSE(d.cbSelBold->isEnabled());
    EXPECT_FALSE(d.cbSelBold->isChecked());
    EXPECT_TRUE(Ed.PrintOptions().Flags().Contains(pfSelectionBold));  // only shown unchecked
    d.rbPrintAll->click();
    EXPECT_FALSE(Ed.PrintOptions().Flags().Contains(pfSelectionOnly));
    EXPECT_TRUE(d.cbSelBold->isEnabled());
    EXPECT_TRUE(d.cbSelBold->isChecked());

    d.cbColors->click();
    // Checking colours clears the monochrome flag and unlocks the background option.
    EXPECT_FALSE(Ed.PrintOptions().Flags().Contains(pfMonochrome));
    EXPECT_TRUE(d.cbBack->isEnabled());
    d.cbBack->click();
    EXPECT_TRUE(Ed.PrintOptions().Flags().Contains(pfUseBackgroundColor));
    d.cbColors->click();
    EXPECT_FALSE(d.cbBack->isEnabled());
    EXPECT_FALSE(d.cbBack->isChecked());
    // Unchecking colours disables and unchecks the background box, yet its flag stays set.
    EXPECT_TRUE(Ed.PrintOptions().Flags().Contains(pfUseBackgroundColor));
    d.cbSelBold->click();
    // Clicking the bold box clears the selection-bold flag even after the colour changes above.
    EXPECT_FALSE(Ed.PrintOptions().Flags().Contains(pfSelectionBold));
  });
}

TEST_F(PrintDialogTest, SelectionOnlyFromAnEarlierUse) {
  LoadPages(2);
  // Flags as left by an earlier print: selection only, monochrome.
  Ed.PrintOptions().SetFlags({pfSelectionOnly, pfMonochrome});
  Ed.SetSelectionRaw(0, 0, 15, false);
  Open([](TfrmPrint& d) {
    EXPECT_TRUE(d.rbPrintSelection->isChecked());
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 1"));
    // A single page leaves nothing to step through.
    EXPECT_FALSE(d.udPage->isEnabled());
  });
  // Without a selection the flag stays, the choice is not offered, and everything is printed.
  Ed.ResetSelection(false);
  Open([this](TfrmPrint& d) {
    EXPECT_FALSE(d.rbPrintSelection->isEnabled());
    EXPECT_FALSE(d.rbPrintSelection->isChecked());
    EXPECT_TRUE(Ed.PrintOptions().Flags().Contains(pfSelectionOnly));
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 2"));
  });
}

TEST_F(PrintDialogTest, ZoomOnlyRescalesAndPagingRendersAnew) {
  LoadPages(2);
  // Rendering asks for the offset of every row.
  int offsets = 0;
  Ed.OnGetOffsetText = [&](QObject*, int64_t n, QString& text) {
    ++offsets;
    text = QString::number(n, 16);
  };
  Open([&](TfrmPrint& d) {
    const int rendered = offsets;
    const QSize base = d.imgPreview->size();
    // Zoom steps by 50 from 150 and stops at 500, so the pass for 550 still expects 500. The
    // preview size is the 100 % size times zoom/100: 300 pixels wide at 150 % gives 450.
    for (int zoom = 150; zoom <= 550; zoom += 50) {
      d.udZoom->UpButton->click();
      const int expected = std::min(zoom, 500);
      EXPECT_EQ(d.edZoom->text(), QString::number(expected));
      EXPECT_EQ(d.imgPreview->width(), base.width() * expected / 100);
      EXPECT_EQ(d.imgPreview->height(), base.height() * expected / 100);
    }
    // Larger than the box: the box scrolls.
    EXPECT_GT(d.sbPreview->widget()->width(), d.sbPreview->viewport()->width());
    // Twelve steps down from 500 reach the lower bound of 50.
    for (int i = 0; i < 12; ++i) d.udZoom->DownButton->click();
    EXPECT_EQ(d.edZoom->text(), QStringLiteral("50"));
    EXPECT_EQ(d.imgPreview->width(), base.width() * 50 / 100);
    // No new offsets were asked for: zooming only rescales the existing picture.
    EXPECT_EQ(offsets, rendered);

    d.udPage->UpButton->click();
    EXPECT_EQ(d.edPage->text(), QStringLiteral("2"));
    // Paging, unlike zoom, renders the new page, asking for offsets again.
    EXPECT_GT(offsets, rendered);
    d.udPage->UpButton->click();
    // A second step up at the last page stays on page 2.
    EXPECT_EQ(d.edPage->text(), QStringLiteral("2"));
    // The arrow keys in the edit step as well.
    QTest::keyClick(d.edPage, Qt::Key_Down);
    EXPECT_EQ(d.edPage->text(), QStringLiteral("1"));
    QTest::keyClick(d.edZoom, Qt::Key_Up);
    EXPECT_EQ(d.edZoom->text(), QStringLiteral("100"));
  });
}

TEST_F(PrintDialogTest, MarginEdits) {
  LoadPages(2);
  Open([this](TfrmPrint& d) {
    TVXHPrintOptions& o = Ed.PrintOptions();
    Type(d.edMarginLeft, QStringLiteral("3x"));  // not a number: the margin stays
    EXPECT_EQ(o.MarginLeft(), 20);
    EXPECT_EQ(d.edMarginLeft->text(), QStringLiteral("20"));
    Type(d.edMarginLeft, QString());  // cleared: nothing happens until a digit comes
    EXPECT_EQ(o.MarginLeft(), 20);
    EXPECT_EQ(d.edMarginLeft->text(), QString());
    Type(d.edMarginLeft, QStringLiteral("3"));
    EXPECT_EQ(o.MarginLeft(), 3);
    // A second margin changes only its own field.
    Type(d.edMarginBottom, QStringLiteral("40"));
    EXPECT_EQ(o.MarginBottom(), 40);
    EXPECT_TRUE(Script.Errors().isEmpty());

    // No room for a row, or a margin outside the page: refused, the last margins come back.
    const QString bad[] = {QStringLiteral("300"), QStringLiteral("-5")};
    for (const QString& text : bad) {
      Script.Log.clear();
      Type(d.edMarginTop, text);
      EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Ungültige Seitenränder.")}) << text.toStdString();
      // The top margin falls back to 15 after each refusal, and the other margins keep their new
      // values.
      EXPECT_EQ(o.MarginTop(), 15);
      EXPECT_EQ(d.edMarginTop->text(), QStringLiteral("15"));
    }
    EXPECT_EQ(o.MarginLeft(), 3);
    EXPECT_EQ(o.MarginBottom(), 40);
  });
}

TEST_F(PrintDialogTest, HeaderFooterAndFont) {
  LoadPages(1);
  Open([this](TfrmPrint& d) {
    // The page picture's bytes, to see later that header and footer caused a new rendering.
    const QByteArray before(d.PageImage()->Picture.data(), d.PageImage()->Picture.size());
    Type(d.edPageHeader, QStringLiteral("%f|Seite %p"));
    Type(d.edPageFooter, QStringLiteral("Ende"));
    EXPECT_EQ(Ed.PrintOptions().PageHeader(), QStringLiteral("%f|Seite %p"));
    EXPECT_EQ(Ed.PrintOptions().PageFooter(), QStringLiteral("Ende"));
    EXPECT_NE(QByteArray(d.PageImage()->Picture.data(), d.PageImage()->Picture.size()), before);
    // Header and footer take rows: one page becomes two.
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 2"));

    // A cancelled font dialog leaves printing on the editor's font.
    Script.Fonts.push_back(std::nullopt);
    d.btnFont->click();
    EXPECT_TRUE(Ed.UseEditorFontForPrinting());
    TFont chosen = Ed.Font();
    chosen.SetName(QStringLiteral("DejaVu Sans Mono"));
    chosen.SetSize(9);
    Script.Fonts.push_back(chosen);
    d.btnFont->click();
    EXPECT_TRUE(Script.LastFontOptions.FixedPitchOnly);
    // The print font dialog also asks for effects, unlike the options dialog's.
    EXPECT_TRUE(Script.LastFontOptions.Effects);
    EXPECT_FALSE(Ed.UseEditorFontForPrinting());
    // The chosen font becomes the print font as given.
    EXPECT_EQ(Ed.PrintFont(), chosen);
    EXPECT_EQ(Ed.Font().Size(), 11);  // the editor keeps its own
    // The preview shows the print font, scaled from the screen to the printer.
    RecordingDevice dev(d.PageImage()->Size);
    {
      QPainter p(&dev);
      d.PageImage()->Draw(p, QRectF(QPointF(0, 0), QSizeF(d.PageImage()->Size)));
    }
    ASSERT_FALSE(dev.Engine.Texts.empty());
    EXPECT_EQ(dev.Engine.Texts.back().Font.family(), QStringLiteral("DejaVu Sans Mono"));
    // 9 pt at the 150 dpi set in SetUp is 9/72*150 = 18.75 pixels, allowing 1.5 for rounding.
    EXPECT_NEAR(dev.Engine.Texts.back().Font.pixelSize(), 9.0 / 72 * 150, 1.5);
    // A smaller font: fewer pages.
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 1"));
  });
  // Exactly two font dialog runs were logged: the cancelled one and the accepted one.
  EXPECT_EQ(Script.Log.filter(QStringLiteral("font: ")).size(), 2);
}

TEST_F(PrintDialogTest, PrintsAllPagesToPdf) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext missing";
  // Each page must hold the offsets of its first and last row and, after the first, not the last
  // offset of the page before: with rows=50, page 2 runs from offset 800 to 1584.
  const int rows = LoadPages(3);
  Open([](TfrmPrint& d) { d.btnPrint->click(); });
  const QStringList pages = PdfPages(Pdf);
  ASSERT_EQ(pages.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i].contains(Ed.GetOffsetText(16 * rows * i) + u':')) << i;
    EXPECT_TRUE(pages[i].contains(Ed.GetOffsetText(16 * (rows * (i + 1) - 1)) + u':')) << i;
    if (i > 0) {
      EXPECT_FALSE(pages[i].contains(Ed.GetOffsetText(16 * (rows * i - 1)) + u':')) << i;
    }
  }
  // One entry per page break and one at the end of the job, each naming the page just finished.
  EXPECT_EQ(Prn.Progress, QStringList({QStringLiteral("Printing page 1 of 3"), QStringLiteral("Printing page 2 of 3"),
                                       QStringLiteral("Printing page 3 of 3")}));
  // The document name under which the job was sent.
  EXPECT_EQ(Prn.Device().docName(), QStringLiteral("TVXHexEditorEx Print Job"));
  EXPECT_TRUE(Script.Errors().isEmpty());
}

TEST_F(PrintDialogTest, PrintsTheCurrentPageOnly) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext missing";
  const int rows = LoadPages(3);
  Open([](TfrmPrint& d) {
    d.udPage->UpButton->click();
    d.rbPrintCurrentPage->click();
    d.btnPrint->click();
    // The dialog stays open after printing.
    EXPECT_TRUE(d.isVisible());
  });
  const QStringList pages = PdfPages(Pdf);
  ASSERT_EQ(pages.size(), 1);
  // The page printed is the one the preview shows, page 2: its first row offset is present and
  // page 1's is absent.
  EXPECT_TRUE(pages[0].contains(Ed.GetOffsetText(16 * rows) + u':'));
  EXPECT_FALSE(pages[0].contains(Ed.GetOffsetText(0) + u':'));
  EXPECT_EQ(Prn.Progress, QStringList{QStringLiteral("Printing page 2 of 2")});
}

TEST_F(PrintDialogTest, PdfHoldsThePagesOfThePreview) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext missing";
  Ed.PrintOptions().SetPageHeader(QStringLiteral("Kopf %p/%P"));
  LoadPages(2);
  // The progress dialog called directly for pages 1 to 2, without the print dialog.
  ASSERT_TRUE(ShowPrintProgress(Ed, 1, 2, Runner()));
  const QStringList pages = PdfPages(Pdf);
  ASSERT_EQ(pages.size(), 2);
  // Only the first word of each non-empty row is compared, so spacing differences between
  // pdftotext's layout and the rebuilt grid do not matter.
  auto firstWords = [](const QStringList& lines) {
    QStringList words;
    for (const QString& l : lines)
      if (!l.trimmed().isEmpty()) words << l.trimmed().section(u' ', 0, 0);
    return words;
  };
  for (int p = 1; p <= 2; ++p) {
    // The page picture of the preview, read back row by row.
    const std::unique_ptr<TVXHPageImage> image = Ed.CreatePageImage(p);
    RecordingDevice dev(image->Size);
    {
      QPainter painter(&dev);
      image->Draw(painter, QRectF(QPointF(0, 0), QSizeF(image->Size)));
    }
    QStringList previewRows;
    // The width of "w" in the last drawn font serves as the column width for rebuilding rows from
    // the recorded text positions.
    const double step = QFontMetricsF(dev.Engine.Texts.back().Font).horizontalAdvance(u'w');
    for (const QString& row : dev.GridRows(Ed.PrintArea().Left, step)) previewRows << row.simplified();
    const QStringList pdfRows = pages[p - 1].split(u'\n');
    EXPECT_EQ(firstWords(pdfRows), firstWords(previewRows)) << p;
    EXPECT_EQ(firstWords(pdfRows).front(), QStringLiteral("Kopf"));
    // "%p" and "%P" in the header expand to the page number and the page count.
    EXPECT_TRUE(pages[p - 1].contains(QStringLiteral("Kopf %1/2").arg(p)));
  }
}

TEST_F(PrintDialogTest, CancelAfterTheFirstPageAbortsTheJob) {
  LoadPages(3);
  // The click comes after page 1 is complete, so page 2 never starts.
  Prn.AfterPage = [this](int page) {
    if (page == 1) Prn.Dialog->btnCancel->click();
  };
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(Prn.Aborted());
  // An aborted job leaves no PDF behind.
  EXPECT_FALSE(QFile::exists(Pdf));
  EXPECT_EQ(Prn.Progress, QStringList{QStringLiteral("Printing page 1 of 3")});
  EXPECT_TRUE(Script.Errors().isEmpty());

  // Closing the window while printing cancels as well.
  Prn.Progress.clear();
  Prn.AfterPage = [this](int page) {
    // Closing the progress window after page 2 aborts as the button does.
    if (page == 2) Prn.Dialog->close();
  };
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(Prn.Aborted());
  EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(PrintDialogTest, AFailedPageAbortsTheJobAndSaysSo) {
  LoadPages(3);
  Prn.AfterPage = [](int page) {
    // Thrown from inside the page loop, as a failing printer would.
    if (page == 2) throw Exception(QStringLiteral("Papierstau"));
  };
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(Prn.Aborted());
  EXPECT_FALSE(QFile::exists(Pdf));
  // The page's error text, then the abort notice, in one box.
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Papierstau\nDer Druckauftrag wurde abgebrochen.")});

  // A file the printer cannot write: reported, nothing claims success.
  Script.Log.clear();
  Prn.AfterPage = nullptr;
  // A file inside a folder that does not exist, so the printer cannot create it.
  const QString unwritable = Dir.Path(QStringLiteral("missing/out.pdf"));
  Prn.Device().setOutputFileName(unwritable);
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 1, Runner()));
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Drucken fehlgeschlagen: \"") + unwritable +
                                         QStringLiteral("\" kann nicht geschrieben werden (Das System kann die "
                                                        "angegebene Datei nicht finden).\nDer Druckauftrag wurde abgebrochen.")});
  // An invalid page is not sent either.
  Script.Log.clear();
  Prn.Device().setOutputFileName(Pdf);
  // The document has three pages, so page 4 of the range is invalid and the job is refused before
  // anything is written.
  EXPECT_FALSE(ShowPrintProgress(Ed, 3, 4, Runner()));
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Ungültiger Seitenindex\nDer Druckauftrag wurde abgebrochen.")});
  EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(PrintDialogTest, WithoutAnOutputFileThePdfIsAskedFor) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext missing";
  LoadPages(1);
  Prn.Device().setOutputFileName(QString());
  Prn.Device().setOutputFormat(QPrinter::PdfFormat);
  // Cancelled: no job, no message.
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 1, Runner()));
  // With no name queued in Script.SaveNames the save prompt is cancelled: only the prompt is
  // logged, with no job and no error.
  EXPECT_EQ(Script.Log, QStringList{QStringLiteral("save: Drucken in Datei")});
  const QString chosen = Dir.Path(QStringLiteral("Ausdruck"));
  Script.SaveNames.push_back(chosen);
  EXPECT_TRUE(ShowPrintProgress(Ed, 1, 1, Runner()));
  // ".pdf" is added to a chosen name that has no extension.
  EXPECT_EQ(PdfPages(chosen + QStringLiteral(".pdf")).size(), 1);
  // The next print asks again.
  EXPECT_TRUE(Prn.Device().outputFileName().isEmpty());
  // The format stays PDF while the name is cleared again.
  EXPECT_EQ(Prn.Device().outputFormat(), QPrinter::PdfFormat);
}

TEST_F(PrintDialogTest, EmptyDocument) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext missing";
  Open([](TfrmPrint& d) {
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 0"));
    for (QWidget* w : {static_cast<QWidget*>(d.Label1), static_cast<QWidget*>(d.edPage),
                       static_cast<QWidget*>(d.udPage), static_cast<QWidget*>(d.lbPageNum)})
      EXPECT_FALSE(w->isEnabled());
    d.btnPrint->click();
  });
  // An empty job: one blank sheet.
  const QStringList pages = PdfPages(Pdf);
  ASSERT_EQ(pages.size(), 1);
  // Printing an empty document still yields one sheet, and it is blank.
  EXPECT_TRUE(pages[0].trimmed().isEmpty());
  EXPECT_TRUE(Script.Errors().isEmpty());

  // "Aktuelle Seite" has no page to name: the same empty job, no error about a page index.
  QFile::remove(Pdf);
  Open([](TfrmPrint& d) {
    d.rbPrintCurrentPage->click();
    d.btnPrint->click();
  });
  EXPECT_EQ(PdfPages(Pdf).size(), 1);
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Errors().join(u'|').toStdString();
}

TEST_F(PrintDialogTest, RenderingErrors) {
  LoadPages(2);
  // While opening: the dialog does not appear, the error reaches the caller.
  Ed.OnGetOffsetText = [](QObject*, int64_t, QString&) { throw Exception(QStringLiteral("kaputt")); };
  // The error in the first rendering propagates out of ShowPrintDialog before the runner is
  // called.
  EXPECT_THROW(Open({}), Exception);
  EXPECT_EQ(PrintDialogRuns, 0);
  Ed.OnGetOffsetText = nullptr;

  Open([this](TfrmPrint& d) {
    // The cache key identifies the shown pixmap, so the check below can tell it was not replaced.
    const qint64 shown = d.imgPreview->pixmap().cacheKey();
    Ed.OnGetOffsetText = [](QObject*, int64_t, QString&) { throw Exception(QStringLiteral("kaputt")); };
    // Paging swallows the error.
    d.udPage->UpButton->click();
    EXPECT_TRUE(Script.Errors().isEmpty());
    // A changed setting reports it; the preview keeps its last picture.
    d.cbColors->click();
    EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: kaputt")});
    // A failed rendering leaves no page image, yet the dialog stays open.
    EXPECT_EQ(d.PageImage(), nullptr);
    EXPECT_EQ(d.imgPreview->pixmap().cacheKey(), shown);
    EXPECT_TRUE(d.isVisible());
    Ed.OnGetOffsetText = nullptr;
  });
}

TEST_F(PrintDialogTest, EscapeClosesAndSizesHoldTheirTexts) {
  LoadPages(1);
  Open([](TfrmPrint& d) {
    EXPECT_GE(d.width(), 600);
    EXPECT_GE(d.height(), 470);
    EXPECT_GE(d.minimumWidth(), 600);
    EXPECT_GE(d.minimumHeight(), 470);
    for (QWidget* w : d.findChildren<QWidget*>()) {
      if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
      // Tool buttons are left out of the width check.
      if (qobject_cast<QToolButton*>(w)) continue;
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the dialog: QDialog handles Escape by rejecting, which hides it.
    QCoreApplication::sendEvent(&d, &esc);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
  });
  // Constructed but not run, to check its title, initial label and fixed size.
  TfrmPrintProgress progress(Ed, 1, 1);
  EXPECT_EQ(progress.windowTitle(), QStringLiteral("Drucke ..."));
  EXPECT_EQ(progress.lblPrinting->text(), QStringLiteral("Von:"));
  EXPECT_GE(progress.width(), 227);
  EXPECT_GE(progress.height(), 81);
  EXPECT_EQ(progress.minimumSize(), progress.maximumSize());
}

TEST_F(PrintDialogTest, APageFieldBackFromNoPagesStandsOnPageOne) {
  LoadBytes(Ed, Counting(16 * 6));
  // The smallest bottom margin at which a header leaves no room for a row.
  TVXHPrintOptions& o = Ed.PrintOptions();
  o.SetPageHeader(QStringLiteral("Kopf"));
  int margin = 0;
  while (margin < 300 && Ed.PrintPageCount() > 0) o.SetMarginBottom(++margin);
  o.SetPageHeader(QString());
  // Without the header the same margin must still leave pages, so the dialog has somewhere to come
  // back to.
  ASSERT_GT(Ed.PrintPageCount(), 0) << margin;
  const int pages = Ed.PrintPageCount();
  Open([&](TfrmPrint& d) {
    // The header drops the page count to zero; removing it must put the page field back on 1, not
    // 0.
    Type(d.edPageHeader, QStringLiteral("Kopf"));
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von 0"));
    Type(d.edPageHeader, QString());
    EXPECT_EQ(d.lbPageNum->text(), QStringLiteral("von %1").arg(pages));
    EXPECT_EQ(d.edPage->text(), QStringLiteral("1"));
    EXPECT_EQ(d.udPage->Position(), 1);
    ASSERT_NE(d.PageImage(), nullptr);
    // The preview shows page 1, not an empty sheet.
    RecordingDevice dev(d.PageImage()->Size);
    {
      QPainter p(&dev);
      d.PageImage()->Draw(p, QRectF(QPointF(0, 0), QSizeF(d.PageImage()->Size)));
    }
    EXPECT_FALSE(dev.Engine.Texts.empty());
    if (pages > 1) {
      d.udPage->UpButton->click();
      EXPECT_EQ(d.edPage->text(), QStringLiteral("2"));
      d.udPage->DownButton->click();
    }
    // Printing the current page must name page 1, not a page index left over from zero pages.
    d.rbPrintCurrentPage->click();
    d.btnPrint->click();
  });
  EXPECT_TRUE(Script.Errors().isEmpty()) << Script.Errors().join(u'|').toStdString();
  // A one-page job for the current page.
  EXPECT_EQ(Prn.Progress, QStringList{QStringLiteral("Printing page 1 of 1")});
  EXPECT_TRUE(QFile::exists(Pdf));
}

// The real font dialog behind "Schriftart...": it starts on the face the job would print with
// and its stored size and style, offers fixed-pitch families only, and OK without a change keeps
// the font as it was.
TEST_F(PrintDialogTest, TheRealFontDialogOpensOnTheFontInUseAndListsFixedPitchOnly) {
  LoadPages(1);
  TFont own = Ed.PrintFont();
  own.SetName(QStringLiteral("Courier New"));
  own.SetSize(9);
  own.SetStyle({fsBold});
  // Two starts: the editor's font while printing uses it, and an own print font.
  const TFont starts[] = {Ed.Font(), own};
  for (const TFont& start : starts) {
    SCOPED_TRACE(start.Size());
    // Only the second pass sets its own print font; the first relies on the editor font being in
    // use.
    if (&start != &starts[0]) Ed.SetPrintFont(start);
    ASSERT_EQ(Ed.UseEditorFontForPrinting() ? Ed.Font() : Ed.PrintFont(), start);
    const QString used = QFontInfo(start.ToQFont()).family();
    QFont shown;
    QString listed;
    QStringList families;
    Script.OnRealFontDialog = [&](QFontDialog& dlg) {
      shown = dlg.currentFont();
      listed = SelectedFontFamily(dlg);
      families = ListedFontFamilies(dlg);
      dlg.accept();
    };
    Open([](TfrmPrint& d) { d.btnFont->click(); });
    Script.OnRealFontDialog = {};
    ASSERT_FALSE(families.isEmpty());
    if (QFontDatabase::isFixedPitch(used)) {
      EXPECT_EQ(shown.family(), used);
      EXPECT_EQ(listed, used);
    }
    EXPECT_EQ(shown.pointSize(), start.Size());
    EXPECT_EQ(shown.bold(), start.Style().Contains(fsBold));
    for (const QString& f : families) EXPECT_TRUE(QFontDatabase::isFixedPitch(f)) << f.toStdString();
    // After OK, even unchanged, printing uses its own font, equal to the start font.
    EXPECT_FALSE(Ed.UseEditorFontForPrinting());
    EXPECT_EQ(Ed.PrintFont(), start);
  }
}

// A job that does not reach its file in full (here a file-size limit, as on a full disk) is a
// failure: reported with its reason, and the PDF that was there before stays as it was.
TEST_F(PrintDialogTest, AJobThatDoesNotFitOnTheDiskFailsAndKeepsTheOldFile) {
  // One byte: its page spools into less than its PDF takes (the PDF carries the font), so a
  // limit between the two stops the PDF only.
  LoadBytes(Ed, Counting(1));
  // A first print without a limit, to measure the real PDF size.
  ASSERT_TRUE(ShowPrintProgress(Ed, 1, 1, Runner()));
  const qint64 pdfSize = QFileInfo(Pdf).size();
  // The page picture's size plus 1024 bytes of slack stands for what the spooled page takes.
  const qint64 spoolSize = Ed.CreatePageImage(1)->Picture.size() + 1024;
  ASSERT_LT(spoolSize, pdfSize);

  const QByteArray old = "%PDF-1.4 the previous print\n%%EOF\n";
  Dir.Write(QStringLiteral("out.pdf"), old);
  // A limit between the two sizes lets the page spool but stops the PDF from being written out.
  Prn.FileSizeLimit = spoolSize;
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 1, Runner()));
  Prn.FileSizeLimit = 0;
  ASSERT_EQ(Script.Errors().size(), 1);
  const QString error = Script.Errors().front();
  EXPECT_TRUE(error.startsWith(QStringLiteral("error: Drucken fehlgeschlagen: \"") + Pdf + u'"')) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Die Datei ist zu groß"))) << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral("\nDer Druckauftrag wurde abgebrochen."))) << error.toStdString();
  // The previous file keeps its bytes, and no temporary file is left next to it.
  EXPECT_EQ(TempDir::Read(Pdf), old);
  EXPECT_EQ(Files(Dir), QStringList{QStringLiteral("out.pdf")});

  // With room the same job replaces it.
  Script.Log.clear();
  // Three pages with no limit replace the old file in full.
  LoadPages(3);
  EXPECT_TRUE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(TempDir::Read(Pdf).startsWith("%PDF-"));
  EXPECT_TRUE(TempDir::Read(Pdf).trimmed().endsWith("%%EOF"));
  EXPECT_EQ(Files(Dir), QStringList{QStringLiteral("out.pdf")});
  EXPECT_TRUE(Script.Errors().isEmpty());
  if (HavePdfToText()) {
    // Page count checked only where pdftotext exists.
    EXPECT_EQ(PdfPages(Pdf).size(), 3);
  }
}

// A target that is not a regular file is never written into or replaced.
TEST_F(PrintDialogTest, ATargetThatIsNoRegularFileIsRefused) {
  LoadPages(1);
  const QString fifo = Dir.Path(QStringLiteral("pipe.pdf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A reader, so that a writer would not wait for one; it takes whatever arrives.
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> stop{false};
  std::atomic<long> received{0};
  // The drain thread counts every byte that arrives, sleeping 1 ms whenever nothing is there.
  std::thread drain([&] {
    char buf[4096];
    while (!stop) {
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0) received += n;
      else ::usleep(1000);
    }
  });
  Prn.Device().setOutputFileName(fifo);
  const bool printed = ShowPrintProgress(Ed, 1, 1, Runner());
  // Stopped and joined only after the job has returned, so nothing arriving during it is missed.
  stop = true;
  drain.join();
  ::close(reader);
  EXPECT_FALSE(printed);
  // Not one byte reached the pipe.
  EXPECT_EQ(received, 0);
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: Drucken fehlgeschlagen: \"") + fifo +
                                         QStringLiteral("\" ist keine reguläre Datei.\nDer Druckauftrag wurde abgebrochen.")});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  // The pipe is still a pipe, not replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Files(Dir).filter(QStringLiteral(".zqtmp-")), QStringList());
  // Nothing was rendered for a job that cannot go anywhere.
  EXPECT_EQ(Prn.Jobs, 1);
  EXPECT_TRUE(Prn.Progress.isEmpty());
}

// "Abbrechen" acts until the output is final: during the last page and while the pages go out.
TEST_F(PrintDialogTest, CancelDuringTheLastPageOrTheWriteOutAbortsTheJob) {
  LoadPages(3);
  const QByteArray old = "%PDF-1.4 the previous print\n%%EOF\n";
  Dir.Write(QStringLiteral("out.pdf"), old);
  bool armed = false;
  Ed.OnGetOffsetText = [&](QObject*, int64_t n, QString& text) {
    text = QString::number(n, 16);
    // Armed once, while page 3 renders and the progress dialog exists; singleShot(0) posts the
    // click to run when events are next processed during the job.
    if (!armed && Prn.Printing() && Prn.PageNumber() == 3 && Prn.Dialog) {
      armed = true;
      QTimer::singleShot(0, Prn.Dialog->btnCancel, &QPushButton::click);
    }
  };
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(armed);
  EXPECT_TRUE(Prn.Aborted());
  // The old file is kept whole after a cancel during the last page.
  EXPECT_EQ(TempDir::Read(Pdf), old);
  EXPECT_TRUE(Script.Errors().isEmpty());
  Ed.OnGetOffsetText = nullptr;

  // While the complete pages are written out, the button still works.
  bool enabled = false;
  Prn.BeforeEndDoc = [&] {
    // Posted from BeforeEndDoc, the click lands while the complete pages are being written out,
    // and records whether the button was still enabled.
    QTimer::singleShot(0, Prn.Dialog, [&] {
      enabled = Prn.Dialog->btnCancel->isEnabled();
      Prn.Dialog->btnCancel->click();
    });
  };
  EXPECT_FALSE(ShowPrintProgress(Ed, 1, 3, Runner()));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(Prn.Aborted());
  EXPECT_EQ(TempDir::Read(Pdf), old);
  EXPECT_EQ(Files(Dir), QStringList{QStringLiteral("out.pdf")});
  EXPECT_TRUE(Script.Errors().isEmpty());
}

// ---------------------------------------------------------------- main window

class PrintCommands : public MainWindowFixture {
protected:
  // The printer for the main window's commands, writing a PDF into the fixture's folder.
  TestPrinter Prn;
  void SetUp() override {
    MainWindowFixture::SetUp();
    Prn.Device().setOutputFormat(QPrinter::PdfFormat);
    Prn.Device().setResolution(150);
    Prn.Device().setOutputFileName(Dir.Path(QStringLiteral("out.pdf")));
    SetPrinter(&Prn);
  }
  void TearDown() override {
    // The printer setup hook is cleared as well, so it does not outlive the test.
    SetPrinterSetupDialog(nullptr);
    SetPrinter(nullptr);
    MainWindowFixture::TearDown();
  }
};

TEST_F(PrintCommands, PrintOpensTheDialogForTheActiveDocument) {
  TVXHexEditorEx* shown = nullptr;
  // Records which editor the print dialog was opened for, then rejects it.
  Main->RunDialog = [&](QDialog& d) {
    shown = &dynamic_cast<TfrmPrint&>(d).Editor();
    return int(QDialog::Rejected);
  };
  Main->ApplicationIdle();
  // With no document, neither the action nor acPrintExecute opens the dialog.
  Main->acPrint->trigger();  // no document: nothing
  EXPECT_EQ(shown, nullptr);
  Main->acPrintExecute();
  EXPECT_EQ(shown, nullptr);
  TfrmDavAru* frm = Main->CreateEditorWindow();
  LoadBytes(*frm->davaruMain, Counting(100));
  frm->show();
  // Made the active subwindow, so the action prints this document.
  Main->MDIClient()->setActiveSubWindow(frm);
  Main->ApplicationIdle();
  Main->acPrint->trigger();
  EXPECT_EQ(shown, frm->davaruMain);

  // An error while it opens goes to the error box.
  shown = nullptr;
  // A throwing offset callback makes the first rendering fail while the dialog opens.
  frm->davaruMain->OnGetOffsetText = [](QObject*, int64_t, QString&) { throw Exception(QStringLiteral("kaputt")); };
  Main->acPrint->trigger();
  EXPECT_EQ(shown, nullptr);
  EXPECT_EQ(Script.Errors(), QStringList{QStringLiteral("error: kaputt")});
}

TEST_F(PrintCommands, PrinterSetupChoosesThePrinterOfTheNextPrint) {
  TPrinter* chosen = nullptr;
  SetPrinterSetupDialog([&](TPrinter& p) {
    chosen = &p;
    // A5 chosen in the setup dialog applies to the next page image.
    p.Device().setPageSize(QPageSize(QPageSize::A5));
    return true;
  });
  Main->miFilePrintSetup->trigger();
  EXPECT_EQ(chosen, &Prn);
  TVXHexEditorEx ed;
  LoadBytes(ed, Counting(100));
  // The page height follows A5's 210 mm long side, less twice 10/72 inch in millimetres (about
  // 7.06 mm), within 1 mm.
  EXPECT_NEAR(ed.CreatePageImage(1)->SizeMM.height(), 210 - 2 * 25.4 * 10 / 72, 1);
}
