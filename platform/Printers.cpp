#include "platform/Printers.h"

#include <QPushButton>
#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include "platform/Dialogs.h"

namespace {
const QString kPrintToFileTitle = QStringLiteral("Drucken in Datei");
const QString kPdfFilter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf");
const QString kPrintFailed = QStringLiteral("Drucken auf \"%s\" nicht möglich.");
const QString kSpoolFailed = QStringLiteral("Der Druckauftrag kann nicht zwischengespeichert werden: %s");
const QString kNotPrinting = QStringLiteral("Es läuft kein Druckauftrag.");
const QString kAlreadyPrinting = QStringLiteral("Es läuft bereits ein Druckauftrag.");
const QString kSetupTitle = QStringLiteral("Drucker einrichten");

TPrinter* gInstalled = nullptr;
TPrinter* gSystem = nullptr;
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

TPrinter::~TPrinter() {
  if (FPrinting) Abort();
}

int TPrinter::XDpi() const { return FDevice->logicalDpiX(); }
int TPrinter::YDpi() const { return FDevice->logicalDpiY(); }

int TPrinter::PageWidth() const { return FDevice->pageLayout().paintRectPixels(FDevice->resolution()).width(); }
int TPrinter::PageHeight() const { return FDevice->pageLayout().paintRectPixels(FDevice->resolution()).height(); }

QString TPrinter::DeviceName() const {
  if (!FJobFile.isEmpty()) return FJobFile;
  if (FDevice->outputFormat() == QPrinter::PdfFormat || !FDevice->outputFileName().isEmpty())
    return FDevice->outputFileName();
  return FDevice->printerName();
}

bool TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter(kAlreadyPrinting);
  FJobFile.clear();
  FAborted = false;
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
  auto spool = std::make_unique<QTemporaryFile>(GetTempDirectory() + QStringLiteral("zqprint-XXXXXX.spool"));
  if (!spool->open()) throw EPrinter(Format(kSpoolFailed, {spool->errorString()}));
  FSpool = std::move(spool);
  FSpoolStream = std::make_unique<QDataStream>(FSpool.get());
  FPrinting = true;
  FPageNumber = 1;
  FPage = QPicture();
  FCanvas.begin(&FPage);
  return true;
}

void TPrinter::FinishPage() {
  if (FCanvas.isActive()) FCanvas.end();
  FPage.setBoundingRect(QRect(0, 0, PageWidth(), PageHeight()));
  *FSpoolStream << FPage;
  FPage = QPicture();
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
  FPrinting = false;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(kNotPrinting);
  struct Cleanup {
    TPrinter& p;
    ~Cleanup() { p.DiscardJob(); }
  } cleanup{*this};
  FinishPage();
  const int pages = FPageNumber;
  const QSize size(PageWidth(), PageHeight());
  const QString deviceName = DeviceName();

  QPrinter& dev = *FDevice;
  const QString ownFile = dev.outputFileName();
  const QPrinter::OutputFormat ownFormat = dev.outputFormat();
  if (!FJobFile.isEmpty()) dev.setOutputFileName(FJobFile);
  dev.setDocName(FTitle);
  bool ok = FSpool->seek(0);
  QDataStream in(FSpool.get());
  QPainter painter;
  ok = ok && painter.begin(&dev);
  for (int i = 0; ok && i < pages; ++i) {
    QPicture page;
    in >> page;
    if (in.status() != QDataStream::Ok || (i > 0 && !dev.newPage())) {
      ok = false;
      break;
    }
    DrawPicture(painter, page, size, QRectF(0, 0, size.width(), size.height()));
  }
  if (painter.isActive() && !painter.end()) ok = false;
  if (!FJobFile.isEmpty()) {
    // An empty name would switch the device to a printer where there is one.
    dev.setOutputFileName(ownFile);
    if (dev.outputFormat() != ownFormat) dev.setOutputFormat(ownFormat);
  }
  FJobFile.clear();
  if (!ok) throw EPrinter(Format(kPrintFailed, {deviceName}));
}

void TPrinter::Abort() {
  if (!FPrinting) return;
  DiscardJob();
  FJobFile.clear();
  FAborted = true;
}

TPrinter& Printer() {
  if (gInstalled) return *gInstalled;
  if (!gSystem) {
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
  if (PictureSize.isEmpty() || !Painter.isActive()) return;
  // A QPicture replays in units of its own resolution scaled to the device's; undo that so
  // that one picture pixel is one device pixel before stretching to the target.
  const QPaintDevice* device = Painter.device();
  const double dpiX = double(Picture.logicalDpiX()) / std::max(1, device->logicalDpiX());
  const double dpiY = double(Picture.logicalDpiY()) / std::max(1, device->logicalDpiY());
  Painter.save();
  Painter.translate(Target.topLeft());
  Painter.scale(Target.width() / PictureSize.width() * dpiX, Target.height() / PictureSize.height() * dpiY);
  Painter.drawPicture(0, 0, Picture);
  Painter.restore();
}

bool ExecutePrinterSetup(TPrinter& Printer) { return gSetupDialog ? gSetupDialog(Printer) : RealPrinterSetup(Printer); }

void SetPrinterSetupDialog(TPrinterSetupDialog dialog) { gSetupDialog = std::move(dialog); }
