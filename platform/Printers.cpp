/*
 * Spools each page of a job as a QPicture into a temporary file, then at EndDoc replays the pages
 * either onto the QPrinter or into a QPdfWriter. The PDF writer's bytes pass through TOutputDevice
 * into a TReplacingFileStream that is committed over the target only after the last page. BeginDoc
 * must come first: it picks the PDF name, opens the output and the spool, and starts recording
 * page 1; NewPage and FinishPage append pages. EndDoc and Abort both end in DiscardJob, so the
 * job's state is reset however it ends. Printer() and ExecutePrinterSetup prefer an installed
 * replacement over the real printer and dialog.
 */
#include "platform/Printers.h"

#include <QPushButton>
#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>

#include "platform/Classes.h"
#include "platform/Dialogs.h"

namespace {
const QString kPrintToFileTitle = QStringLiteral("Drucken in Datei");
const QString kPdfFilter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
const QString kPrintFailed = QStringLiteral("Drucken auf \"%s\" nicht möglich.");
const QString kSpoolFailed = QStringLiteral("Der Druckauftrag kann nicht zwischengespeichert werden: %s");
const QString kNotPrinting = QStringLiteral("Es läuft kein Druckauftrag.");
const QString kAlreadyPrinting = QStringLiteral("Es läuft bereits ein Druckauftrag.");
const QString kSetupTitle = QStringLiteral("Drucker einrichten");
const QString kFileFailed = QStringLiteral("Drucken fehlgeschlagen: \"%s\" kann nicht geschrieben werden (%s).");
const QString kNotARegularFile = QStringLiteral("Drucken fehlgeschlagen: \"%s\" ist keine reguläre Datei.");

// The job's PDF file as the PDF writer sees it. The writer does not look at what its writes
// return, so the first error is kept here; its many small pieces are gathered into larger writes.
class TOutputDevice : public QIODevice {
public:
  explicit TOutputDevice(TStream& Stream) : FStream(Stream) {}
  // Writes what is gathered; false (with Error()) once a write has failed.
  bool Flush() {
    if (!FFailed && !FBuffer.isEmpty()) {
      // Cleared so that a code read after a short write belongs to this write; when the stream
      // leaves it zero, EIO is reported.
      SetLastError(0);
      if (FStream.Write(FBuffer.constData(), FBuffer.size()) != FBuffer.size()) {
        FFailed = true;
        FError = GetLastError() ? GetLastError() : EIO;
      }
      // The buffer is emptied even after a failure; later calls write nothing and keep returning
      // false.
      FBuffer.clear();
    }
    return !FFailed;
  }
  int Error() const { return FError; }

protected:
  // Write-only device: every read fails.
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* Data, qint64 Len) override {
    if (FFailed) return -1;
    FBuffer.append(Data, Len);
    // Pieces are gathered until 65536 bytes (1 << 16). The writer ignores the -1, so a failure is
    // found later through Flush.
    if (FBuffer.size() >= kChunk && !Flush()) return -1;
    return Len;
  }

private:
  static constexpr qsizetype kChunk = 1 << 16;
  TStream& FStream;
  QByteArray FBuffer;
  bool FFailed = false;
  int FError = 0;
};

// An installed printer wins over gSystem, which is made on first need.
TPrinter* gInstalled = nullptr;
TPrinter* gSystem = nullptr;
// While empty, the real dialog is shown.
TPrinterSetupDialog gSetupDialog;

bool RealPrinterSetup(TPrinter& printer) {
  QPrintDialog dlg(&printer.Device(), QApplication::activeWindow());
  dlg.setWindowTitle(kSetupTitle);
  dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  // The dialog only chooses; printing starts elsewhere, so its button must not say it prints.
  for (QDialogButtonBox* box : dlg.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  return dlg.exec() == QDialog::Accepted;
}
}  // namespace

TPrinter::TPrinter() : FDevice(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

// A job still running when the printer goes is dropped, not sent.
TPrinter::~TPrinter() {
  if (FPrinting) Abort();
}

int TPrinter::XDpi() const { return FDevice->logicalDpiX(); }
int TPrinter::YDpi() const { return FDevice->logicalDpiY(); }

// The printable area inside the margins, in pixels at the device's resolution.
int TPrinter::PageWidth() const { return FDevice->pageLayout().paintRectPixels(FDevice->resolution()).width(); }
int TPrinter::PageHeight() const { return FDevice->pageLayout().paintRectPixels(FDevice->resolution()).height(); }

QString TPrinter::DeviceName() const {
  // A name chosen for this job comes first; next the device's file when it prints to PDF or has a
  // file name; else the printer's name.
  if (!FJobFile.isEmpty()) return FJobFile;
  if (FDevice->outputFormat() == QPrinter::PdfFormat || !FDevice->outputFileName().isEmpty())
    return FDevice->outputFileName();
  return FDevice->printerName();
}

bool TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter(kAlreadyPrinting);
  FJobFile.clear();
  FAborted = false;
  // PDF output without a file name asks the user; cancelling or an empty name returns false with
  // no job started. A name without suffix gets one: "bericht" becomes "bericht.pdf".
  if (FDevice->outputFormat() == QPrinter::PdfFormat && FDevice->outputFileName().isEmpty()) {
    TFileDialogRequest req;
    req.Title = kPrintToFileTitle;
    req.Filter = kPdfFilter;
    req.OverwritePrompt = true;
    QString name;
    if (!Prompts().SaveFileDialog(req, name) || name.isEmpty()) return false;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
    FJobFile = name;
  }
  // A PDF file is written beside its target, which it replaces only when complete; a target
  // that is not a regular file (a device, a pipe) is neither written into nor replaced.
  const QString target = !FJobFile.isEmpty() ? FJobFile : FDevice->outputFileName();
  if (!target.isEmpty()) {
    struct stat st {};
    // A failed stat (no such file yet) is accepted; only an existing target that is not a regular
    // file is refused.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
      FJobFile.clear();
      throw EPrinter(Format(kNotARegularFile, {target}));
    }
    try {
      FOutput = std::make_unique<TReplacingFileStream>(target);
    } catch (const Exception&) {
      // Cleared so that DeviceName no longer names a file this job will not write.
      FJobFile.clear();
      throw EPrinter(Format(kFileFailed, {target, SysErrorMessage(GetLastError())}));
    }
  }
  auto spool = std::make_unique<QTemporaryFile>(GetTempDirectory() + QStringLiteral("zqprint-XXXXXX.spool"));
  if (!spool->open()) {
    // Drops the new file opened beside the target, so the target is left as it was.
    FOutput.reset();
    FJobFile.clear();
    throw EPrinter(Format(kSpoolFailed, {spool->errorString()}));
  }
  FSpool = std::move(spool);
  FSpoolStream = std::make_unique<QDataStream>(FSpool.get());
  FPrinting = true;
  FPageNumber = 1;
  FPage = QPicture();
  // The canvas records into the page picture; nothing reaches the device before EndDoc.
  FCanvas.begin(&FPage);
  return true;
}

void TPrinter::FinishPage() {
  if (FCanvas.isActive()) FCanvas.end();
  FPage.setBoundingRect(QRect(0, 0, PageWidth(), PageHeight()));
  *FSpoolStream << FPage;
  FPage = QPicture();
  // Checked after each page, so a full disk stops the job at that page rather than at EndDoc.
  if (FSpoolStream->status() != QDataStream::Ok) throw EPrinter(Format(kSpoolFailed, {FSpool->errorString()}));
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  FinishPage();
  FCanvas.begin(&FPage);
  ++FPageNumber;
}

QPainter& TPrinter::Canvas() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  return FCanvas;
}

void TPrinter::DiscardJob() {
  if (FCanvas.isActive()) FCanvas.end();
  FPage = QPicture();
  FSpoolStream.reset();
  FSpool.reset();
  FOutput.reset();  // an unfinished PDF file goes; its target stays as it was
  FPrinting = false;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  // Runs on every way out of EndDoc, returning or throwing, so Printing() is false afterwards and
  // the next job asks for its file again.
  struct Cleanup {
    TPrinter& p;
    ~Cleanup() {
      p.DiscardJob();
      p.FJobFile.clear();
    }
  } cleanup{*this};
  FinishPage();
  // The page count: the first page is 1 and each NewPage adds one, so two NewPage calls give 3
  // pages.
  const int pages = FPageNumber;
  // Every page is replayed at the printable area as it is now, whatever it was while that page was
  // recorded.
  const QSize size(PageWidth(), PageHeight());
  FDevice->setDocName(FTitle);
  // The pages are read back from the start of the spool.
  if (!FSpool->seek(0)) throw EPrinter(Format(kSpoolFailed, {FSpool->errorString()}));
  // False only when OnSendPage withdrew the job; errors leave as EPrinter.
  if (!(FOutput ? SendToFile(pages, size) : SendToDevice(pages, size))) FAborted = true;
}

bool TPrinter::SendToDevice(int Pages, const QSize& Size) {
  // Only this first answer can stop the job.
  if (OnSendPage && !OnSendPage(1, Pages)) return false;
  QPrinter& dev = *FDevice;
  QDataStream in(FSpool.get());
  QPainter painter;
  bool ok = painter.begin(&dev);
  for (int i = 0; ok && i < Pages; ++i) {
    // The printer has the pages so far: the answer no longer stops the job.
    if (i > 0 && OnSendPage) OnSendPage(i + 1, Pages);
    QPicture page;
    in >> page;
    // A page that cannot be read or a refused newPage ends the loop; the painter is still ended
    // before the error is raised.
    if (in.status() != QDataStream::Ok || (i > 0 && !dev.newPage())) {
      ok = false;
      break;
    }
    DrawPicture(painter, page, Size, QRectF(0, 0, Size.width(), Size.height()));
  }
  if (painter.isActive() && !painter.end()) ok = false;
  if (!ok) throw EPrinter(Format(kPrintFailed, {dev.printerName()}));
  return true;
}

bool TPrinter::SendToFile(int Pages, const QSize& Size) {
  const QString target = DeviceName();
  const QPrinter& dev = *FDevice;
  TOutputDevice out(*FOutput);
  out.open(QIODevice::WriteOnly);
  bool withdrawn = false;
  {
    // The block ends the painter and the writer before the last Flush and Commit.
    QPdfWriter writer(&out);
    writer.setPdfVersion(dev.pdfVersion());
    writer.setTitle(FTitle);
    writer.setCreator(dev.creator());
    writer.setResolution(dev.resolution());
    writer.setPageLayout(dev.pageLayout());
    QDataStream in(FSpool.get());
    QPainter painter;
    // On this throw EndDoc's cleanup drops FOutput, so the target stays as it was.
    if (!painter.begin(&writer)) throw EPrinter(Format(kPrintFailed, {target}));
    for (int i = 0; i < Pages; ++i) {
      if (OnSendPage && !OnSendPage(i + 1, Pages)) {
        withdrawn = true;
        break;
      }
      QPicture page;
      in >> page;
      if (in.status() != QDataStream::Ok) throw EPrinter(Format(kSpoolFailed, {FSpool->errorString()}));
      if (i > 0) writer.newPage();
      DrawPicture(painter, page, Size, QRectF(0, 0, Size.width(), Size.height()));
      // Stops drawing after a failed write; the Flush after the block reports it.
      if (!out.Flush()) break;
    }
    painter.end();
  }
  // Withdrawn: FOutput is dropped by EndDoc's cleanup, leaving the target untouched.
  if (withdrawn) return false;
  if (!out.Flush()) throw EPrinter(Format(kFileFailed, {target, SysErrorMessage(out.Error())}));
  // The last chance to withdraw, called with Page = Pages + 1: 4 for a 3-page job.
  if (OnSendPage && !OnSendPage(Pages + 1, Pages)) return false;
  try {
    // Only here does the complete file replace its target.
    FOutput->Commit();
  } catch (const Exception&) {
    throw EPrinter(Format(kFileFailed, {target, SysErrorMessage(GetLastError())}));
  }
  return true;
}

void TPrinter::Abort() {
  // Aborted() is set only when a job was running.
  if (!FPrinting) return;
  DiscardJob();
  FJobFile.clear();
  FAborted = true;
}

TPrinter& Printer() {
  if (gInstalled) return *gInstalled;
  if (!gSystem) {
    // Made on first call and deleted by a post routine, which runs when the application object is
    // destroyed.
    gSystem = new TPrinter;
    // The device has to go while the application still exists.
    qAddPostRoutine([] {
      delete gSystem;
      gSystem = nullptr;
    });
  }
  return *gSystem;
}

void SetPrinter(TPrinter* printer) { gInstalled = printer; }

void DrawPicture(QPainter& Painter, const QPicture& Picture, const QSize& PictureSize, const QRectF& Target) {
  // An empty size would divide by zero below; an inactive painter has no device.
  if (PictureSize.isEmpty() || !Painter.isActive()) return;
  // A QPicture replays in units of its own resolution scaled to the device's; undo that so
  // that one picture pixel is one device pixel before stretching to the target.
  const QPaintDevice* device = Painter.device();
  // The ratio of picture to device dpi cancels the picture's own scaling: 96 over 1200 gives 0.08.
  // std::max keeps a device reporting 0 from dividing by zero.
  const double dpiX = double(Picture.logicalDpiX()) / std::max(1, device->logicalDpiX());
  const double dpiY = double(Picture.logicalDpiY()) / std::max(1, device->logicalDpiY());
  Painter.save();
  Painter.translate(Target.topLeft());
  // Stretches PictureSize onto Target: a 4000-pixel-wide picture into a 2000-wide target scales by
  // 0.5 times the dpi ratio.
  Painter.scale(Target.width() / PictureSize.width() * dpiX, Target.height() / PictureSize.height() * dpiY);
  Painter.drawPicture(0, 0, Picture);
  Painter.restore();
}

// A dialog installed by tests is used in place of the real one.
bool ExecutePrinterSetup(TPrinter& Printer) { return gSetupDialog ? gSetupDialog(Printer) : RealPrinterSetup(Printer); }

void SetPrinterSetupDialog(TPrinterSetupDialog dialog) { gSetupDialog = std::move(dialog); }
